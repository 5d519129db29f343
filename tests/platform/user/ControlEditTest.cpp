// The "Edit" control as a user and its parent see it: typing, selection, limits, undo, read-only
// and password forms, and the notifications in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/WinUser.h"
#include "platform/emu/EmuUser.h"
#include "platform/emu/EmuWindows.h"
#include "tests/platform/user/WindowProbe.h"

using namespace QvTest;

namespace {

constexpr int kEditId = 7;

// A visible parent with one edit; the parent's probe records the notifications.
struct CEditFixture
{
    explicit CEditFixture(DWORD style = ES_AUTOHSCROLL | WS_BORDER, LPCWSTR text = u"")
    {
        parent = probe.Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 300});
        edit = CreateWindowExW(0, u"Edit", text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 24,
                               parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)),
                               nullptr, nullptr);
        (void)SetFocus(edit);
        (void)QvEmu::PumpMessages();
        Seen().clear();
    }
    ~CEditFixture() { (void)DestroyWindow(parent); }

    std::vector<WORD> Notes() const
    {
        std::vector<WORD> out;
        for (const CSeen& s : Seen())
            if (s.window == parent && s.message == WM_COMMAND &&
                reinterpret_cast<HWND>(s.lParam) == edit)
                out.push_back(HIWORD(static_cast<DWORD>(s.wParam)));
        return out;
    }
    void Type(std::u16string_view text) const
    {
        ASSERT_TRUE(QvEmu::TypeText(text));
        (void)QvEmu::PumpMessages();
    }
    void Key(UINT key, unsigned modifiers = QvEmu::kNoKeys) const
    {
        ASSERT_TRUE(QvEmu::PressKey(key, modifiers));
        (void)QvEmu::PumpMessages();
    }
    std::u16string Text() const { return QvEmu::ReadEdit(edit).text; }

    CProbeClass probe;
    HWND parent = nullptr;
    HWND edit = nullptr;
};

} // namespace

TEST(ControlEditTest, TypingEditsAtTheCaretAndTellsTheParentUpdateThenChange)
{
    CEditFixture f;
    f.Type(u"abd");
    f.Key(VK_LEFT);
    f.Type(u"c");
    EXPECT_EQ(f.Text(), u"abcd");
    f.Key(VK_END);
    f.Key(VK_BACK);
    f.Key(VK_HOME);
    f.Key(VK_DELETE);
    EXPECT_EQ(f.Text(), u"bc");
    const std::vector<WORD> perEdit{EN_UPDATE, EN_CHANGE};
    std::vector<WORD> expected;
    for (int i = 0; i < 6; ++i)
        expected.insert(expected.end(), perEdit.begin(), perEdit.end());
    EXPECT_EQ(f.Notes(), expected);

    // Shift extends the selection; typing replaces it; cut and paste go through the clipboard.
    f.Key(VK_END, QvEmu::kShift);
    QvEmu::CEditView v = QvEmu::ReadEdit(f.edit);
    EXPECT_EQ(v.selStart, 0u);
    EXPECT_EQ(v.selEnd, 2u);
    f.Key('X', QvEmu::kControl);
    EXPECT_EQ(f.Text(), u"");
    EXPECT_EQ(QvEmu::ClipboardText(), u"bc");
    f.Key('V', QvEmu::kControl);
    f.Key('V', QvEmu::kControl);
    EXPECT_EQ(f.Text(), u"bcbc");
    DWORD start = 9, end = 9;
    (void)SendMessageW(f.edit, EM_SETSEL, 1, 3);
    (void)SendMessageW(f.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 3u);
    (void)SendMessageW(f.edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(LOWORD(SendMessageW(f.edit, EM_GETSEL, 0, 0)), 0);
    EXPECT_EQ(HIWORD(SendMessageW(f.edit, EM_GETSEL, 0, 0)), 4);
}

TEST(ControlEditTest, UndoSwapsWithTheTextBeforeTheLastEdit)
{
    struct CCase
    {
        const char* name;
        void (*act)(const CEditFixture&);
        std::u16string after;
        std::u16string undone;
        bool canUndo; // after the action
    };
    const CCase cases[] = {
        {"a run of typing is one step", [](const CEditFixture& f) { f.Type(u"xyz"); }, u"startxyz",
         u"start", true},
        {"replacing the selection with undo",
         [](const CEditFixture& f) {
             (void)SendMessageW(f.edit, EM_SETSEL, 0, 5);
             (void)SendMessageW(f.edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"new"));
         },
         u"new", u"start", true},
        {"replacing without undo keeps no step",
         [](const CEditFixture& f) {
             (void)SendMessageW(f.edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"!"));
         },
         u"start!", u"start!", false},
        {"WM_SETTEXT empties the buffer",
         [](const CEditFixture& f) {
             f.Type(u"q");
             (void)SetWindowTextW(f.edit, u"set");
         },
         u"set", u"set", false},
        {"EM_EMPTYUNDOBUFFER empties it",
         [](const CEditFixture& f) {
             f.Type(u"q");
             (void)SendMessageW(f.edit, EM_EMPTYUNDOBUFFER, 0, 0);
         },
         u"startq", u"startq", false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CEditFixture f(ES_AUTOHSCROLL, u"start");
        (void)SendMessageW(f.edit, EM_SETSEL, 5, 5);
        c.act(f);
        EXPECT_EQ(f.Text(), c.after);
        EXPECT_EQ(SendMessageW(f.edit, EM_CANUNDO, 0, 0), c.canUndo ? TRUE : FALSE);
        (void)SendMessageW(f.edit, EM_UNDO, 0, 0);
        EXPECT_EQ(f.Text(), c.undone);
        if (c.canUndo) {
            // An undo of the undo brings the edit back.
            EXPECT_EQ(QvEmu::ReadEdit(f.edit).undoText, c.after);
            (void)SendMessageW(f.edit, EM_UNDO, 0, 0);
            EXPECT_EQ(f.Text(), c.after);
        }
    }
}

TEST(ControlEditTest, LimitsNumbersAndReadOnlyRefuseWhatTheyMust)
{
    CEditFixture f(ES_AUTOHSCROLL | ES_NUMBER);
    (void)SendMessageW(f.edit, EM_LIMITTEXT, 3, 0);
    f.Type(u"1a2");
    EXPECT_EQ(f.Text(), u"12");
    f.Type(u"34");
    EXPECT_EQ(f.Text(), u"123");
    const std::vector<WORD> notes = f.Notes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), EN_MAXTEXT);
    EXPECT_EQ(SendMessageW(f.edit, EM_GETLIMITTEXT, 0, 0), 3);

    EXPECT_EQ(SendMessageW(f.edit, EM_SETREADONLY, TRUE, 0), TRUE);
    EXPECT_TRUE(QvEmu::ReadEdit(f.edit).readOnly);
    (void)SendMessageW(f.edit, EM_SETSEL, 0, -1);
    f.Key(VK_DELETE);
    f.Type(u"9");
    EXPECT_EQ(f.Text(), u"123");
    // A single-line edit that does not scroll takes no more than it can show.
    CEditFixture narrow(0);
    (void)MoveWindow(narrow.edit, 10, 10, 40, 24, TRUE);
    narrow.Type(u"wwwwwwwwwwwwwwwwwwww");
    EXPECT_LT(narrow.Text().size(), 20u);
    EXPECT_FALSE(narrow.Text().empty());
}

TEST(ControlEditTest, APasswordEditShowsItsMaskAndGivesItsTextOnlyToItsOwner)
{
    CEditFixture secret(ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER, u"abc");
    WCHAR text[8]{};
    EXPECT_EQ(GetWindowTextW(secret.edit, text, 8), 3);
    EXPECT_EQ(std::u16string(text), u"abc");
    EXPECT_EQ(QvEmu::ReadEdit(secret.edit).passwordChar, u'\x25CF');
    // Nothing is copied out of it.
    QvEmu::SetClipboardText(u"before");
    (void)SendMessageW(secret.edit, EM_SETSEL, 0, -1);
    (void)SendMessageW(secret.edit, WM_COPY, 0, 0);
    (void)SendMessageW(secret.edit, WM_CUT, 0, 0);
    EXPECT_EQ(QvEmu::ClipboardText(), u"before");
    EXPECT_EQ(QvEmu::ReadEdit(secret.edit).text, u"abc");
    (void)SendMessageW(secret.edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    (void)SetFocus(nullptr);

    // Its picture is the one of a plain edit holding the mask characters.
    CEditFixture plain(ES_AUTOHSCROLL | WS_BORDER, u"\x25CF\x25CF\x25CF");
    (void)SetFocus(nullptr);
    const QvEmu::CPicture a = QvEmu::SnapshotWindow(secret.parent);
    const QvEmu::CPicture b = QvEmu::SnapshotWindow(plain.parent);
    ASSERT_FALSE(a.Empty());
    EXPECT_TRUE(a.pixels == b.pixels);
    (void)SendMessageW(secret.edit, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_EQ(QvEmu::ReadEdit(secret.edit).passwordChar, 0);
    EXPECT_FALSE(QvEmu::SnapshotWindow(secret.parent).pixels == b.pixels);
}

TEST(ControlEditTest, FocusLeavingForAMessageBoxTellsTheParentOnce)
{
    CEditFixture f;
    QvEmu::ScriptBoxAnswers({{IDOK, false}});
    (void)MessageBoxW(f.parent, u"Text", u"Caption", MB_OK);
    const std::vector<WORD> notes = f.Notes();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), EN_KILLFOCUS), 1);
    EXPECT_EQ(GetFocus(), f.edit);
    EXPECT_EQ(notes, (std::vector<WORD>{EN_KILLFOCUS, EN_SETFOCUS}));
}

// A single-line edit scrolls so that the caret stays in view: its first shown character is the
// first one, at or after the one shown before, from which the text up to the caret fits the
// format rectangle. A caret sent far ahead and one typed on a character at a time give it alike.
TEST(ControlEditTest, TheFirstShownCharacterKeepsTheCaretJustInView)
{
    CEditFixture f;
    RECT format{};
    (void)SendMessageW(f.edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const int width = format.right - format.left;
    const HDC screen = GetDC(nullptr);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(f.edit, WM_GETFONT, 0, 0));
    const HGDIOBJ old = font != nullptr ? SelectObject(screen, font) : nullptr;
    auto widthOf = [&](std::u16string_view s) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32W(screen, s.data(), static_cast<int>(s.size()), &size));
        return static_cast<int>(size.cx);
    };
    // Widths only grow with the characters taken: counted back from the caret.
    auto expectedFirst = [&](const std::u16string& text, size_t from, size_t caret) {
        size_t first = caret;
        while (first > std::min(from, caret) &&
               widthOf(std::u16string_view(text).substr(first - 1, caret - first + 1)) <= width)
            --first;
        return first;
    };
    // The first shown character is where a click at the rectangle's left edge puts the caret.
    auto shownFirst = [&] {
        POINT at{format.left, (format.top + format.bottom) / 2};
        (void)ClientToScreen(f.edit, &at);
        EXPECT_TRUE(QvEmu::ClickAt(at));
        (void)QvEmu::PumpMessages();
        return QvEmu::ReadEdit(f.edit).caret;
    };
    const std::u16string texts[] = {
        std::u16string(600, u'W'),
        std::u16string(2000, u'i'),
        [] {
            std::u16string mixed;
            for (int i = 0; i < 400; ++i)
                mixed += u"Mil w\u00E9 ";
            return mixed;
        }(),
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(std::string(text.begin(), text.begin() + 8));
        (void)SetWindowTextW(f.edit, text.c_str());
        // Far ahead at once.
        (void)SendMessageW(f.edit, EM_SETSEL, text.size(), text.size());
        size_t first = expectedFirst(text, 0, text.size());
        EXPECT_EQ(shownFirst(), first);
        // Typed on, a character at a time.
        (void)SendMessageW(f.edit, EM_SETSEL, text.size(), text.size());
        std::u16string now = text;
        for (char16_t c : std::u16string(u"WiW m")) {
            f.Type(std::u16string(1, c));
            now += c;
            first = expectedFirst(now, first, now.size());
        }
        EXPECT_EQ(shownFirst(), first);
        // Back before the first shown character, and ahead again from there.
        (void)SendMessageW(f.edit, EM_SETSEL, 10, 10);
        EXPECT_EQ(shownFirst(), 10u);
        (void)SendMessageW(f.edit, EM_SETSEL, 300, 300);
        EXPECT_EQ(shownFirst(), expectedFirst(now, 10, 300));
    }
    if (old != nullptr)
        (void)SelectObject(screen, old);
    (void)ReleaseDC(nullptr, screen);
}
