// Dialogs: templates read within their bytes, the classic and extended forms giving one tree,
// WM_INITDIALOG and its focus rule, DWLP_MSGRESULT, the item helpers and the dialog units.
#include "platform/WinUser.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/WinSystem.h"
#include "platform/emu/EmuWindows.h"
#include "platform/user/internal/DialogTemplate.h"
#include "tests/platform/user/DialogProbe.h"

namespace {

using QvPlatform::CDialogItemTemplate;
using QvPlatform::CDialogTemplate;
using QvPlatform::ReadDialogTemplate;
using namespace QvTest;

// Writes dialog templates as byte strings and checks how they are read and turned into windows.
// The small writers append to one string, and Classic chains them, so one CDialogTemplate can go
// in both its classic form and the one WriteDialogTemplateEx gives, through the reader or through
// CreateDialogIndirectParamW. Later tests judge a dialog by its windows and by the calls
// ProbeDialogProc recorded. Where Ctl controls are needed, a CDialogFixture comes first: it
// registers that class and clears the static record and handler, which outlive a single dialog.
std::span<const std::byte> Bytes(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

// Appends the low 16 bits, low byte first, whatever the host's byte order: 0x0190 becomes 90 01.
// Higher bits are dropped.
void Word(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Low word first, so 0x12345678 is written 78 56 34 12.
void Dword(std::string& out, DWORD v)
{
    Word(out, v & 0xFFFF);
    Word(out, v >> 16);
}

// UTF-16 units and a closing zero word: u"OK" takes six bytes, and an empty text is a single zero
// word.
void Text(std::string& out, std::u16string_view text)
{
    for (char16_t c : text)
        Word(out, c);
    Word(out, 0);
}

// A nonzero ordinal wins over the text and is marked by 0xFFFF, so menu 7 becomes FF FF 07 00.
// With ordinal 0 and no text, one zero word is written, which a template reads as "none".
void Name(std::string& out, const QvPlatform::CTemplateName& name)
{
    if (name.ordinal != 0) {
        Word(out, 0xFFFF);
        Word(out, name.ordinal);
    } else {
        Text(out, name.text);
    }
}

// The classic DLGTEMPLATE of a template, written field by field as a resource compiler does.
std::string Classic(const CDialogTemplate& d)
{
    std::string out;
    Dword(out, d.style);
    Dword(out, d.exStyle);
    Word(out, static_cast<unsigned>(d.items.size()));
    // Positions may be negative; the cast keeps their two's complement bits, so -1 goes out as FF
    // FF.
    for (short v : {d.x, d.y, d.cx, d.cy})
        Word(out, static_cast<WORD>(v));
    Name(out, d.menu);
    Name(out, d.className);
    Text(out, d.title);
    // The reader learns from this style bit whether a font follows the title. Writing the font
    // without the bit, or leaving it out with the bit set, would shift every item after it. The
    // classic form has no place for the weight.
    if ((d.style & DS_SETFONT) != 0) {
        Word(out, d.pointSize);
        Text(out, d.face);
    }
    for (const CDialogItemTemplate& item : d.items) {
        // Items start at a multiple of four bytes from the template's start: after 70 bytes, two
        // zeros are added. The padding goes before an item and never after the last one, which the
        // tests that cut or patch the end of the string rely on.
        while (out.size() % 4 != 0)
            out += '\0';
        Dword(out, item.style);
        Dword(out, item.exStyle);
        for (short v : {item.x, item.y, item.cx, item.cy})
            Word(out, static_cast<WORD>(v));
        // The classic form has 16 bits for an id.
        Word(out, static_cast<WORD>(item.id));
        Name(out, item.className);
        Name(out, item.text);
        // The classic size counts its own word.
        Word(out, item.creationData.empty() ? 0 : static_cast<WORD>(item.creationData.size() + 2));
        // Data {1, 2, 3} comes out as 05 00 01 02 03. Its odd length is evened out by the padding
        // of the next item.
        out.append(reinterpret_cast<const char*>(item.creationData.data()),
                   item.creationData.size());
    }
    return out;
}

// A template that uses the variable parts of the format: a menu and an item text given by ordinal,
// creation data of odd length in the middle item, and an extended style on the last. In each item
// the second value is exStyle and the third is style. The last item has no creation data, so the
// classic bytes end with its zero size word.
CDialogTemplate Sample()
{
    CDialogTemplate d;
    d.style = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME;
    d.x = 4, d.y = 6, d.cx = 180, d.cy = 90;
    d.menu = {7, {}};
    d.title = u"Two forms";
    d.pointSize = 8;
    d.weight = 400;
    d.face = u"MS Shell Dlg";
    d.items = {
        {0,
         0,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP,
         5,
         5,
         60,
         12,
         101,
         {0, u"Ctl"},
         {0, u"&One"},
         {}},
        {0, 0, WS_CHILD | WS_VISIBLE, 5, 20, 60, 12, 102, {0, u"Ctl"}, {9, {}}, {1, 2, 3}},
        {0,
         WS_EX_CLIENTEDGE,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP,
         70,
         5,
         100,
         40,
         IDOK,
         {0, u"Ctl"},
         {0, u"OK"},
         {}},
    };
    return d;
}

// First compares what the reader gets from the two forms, then the windows made from them, so a
// difference can be placed in the reading or in the creation.
TEST(DialogTest, ClassicAndExtendedTemplatesOfOneDialogGiveOneTree)
{
    CDialogFixture fixture;
    CDialogTemplate d = Sample();
    const std::string classic = Classic(d);
    const std::string extended = QvPlatform::WriteDialogTemplateEx(d);
    const auto readClassic = ReadDialogTemplate(Bytes(classic));
    const auto readExtended = ReadDialogTemplate(Bytes(extended));
    ASSERT_TRUE(readClassic && readExtended);
    EXPECT_FALSE(readClassic->extended);
    EXPECT_TRUE(readExtended->extended);
    EXPECT_EQ(readClassic->items, readExtended->items);
    EXPECT_EQ(readClassic->menu, readExtended->menu);
    EXPECT_EQ(readExtended->items[1].creationData, (std::vector<BYTE>{1, 2, 3}));

    std::vector<std::vector<QvEmu::CWindowView>> trees;
    std::vector<RECT> rects;
    // Each dialog is destroyed before the next is made, so its children and rectangle are taken
    // while it still lives and compared after the loop.
    for (const std::string* bytes : {&classic, &extended}) {
        CTemplateBlock block(*bytes);
        const HWND dialog =
            CreateDialogIndirectParamW(nullptr, block.memory, nullptr, ProbeDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        trees.push_back(QvEmu::ListChildren(dialog));
        RECT r{};
        (void)GetWindowRect(dialog, &r);
        rects.push_back(r);
        char16_t text[32] = {};
        (void)GetWindowTextW(dialog, text, 32);
        EXPECT_EQ(std::u16string(text), u"Two forms");
        (void)GetClassNameW(dialog, text, 32);
        // The template names no class of its own, so the dialog gets the standard one.
        EXPECT_EQ(std::u16string(text), u"#32770");
        EXPECT_TRUE(DestroyWindow(dialog));
    }
    // Asserted, not expected: the loop below indexes three children in both trees.
    ASSERT_EQ(trees[0].size(), 3u);
    ASSERT_EQ(trees[1].size(), 3u);
    EXPECT_EQ(rects[0].left, rects[1].left);
    EXPECT_EQ(rects[0].bottom, rects[1].bottom);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto &a = trees[0][i], &b = trees[1][i];
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.className, b.className);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.style, b.style);
        EXPECT_EQ(a.exStyle, b.exStyle);
        EXPECT_EQ(a.windowRect.left, b.windowRect.left);
        EXPECT_EQ(a.windowRect.right, b.windowRect.right);
        EXPECT_EQ(a.windowRect.bottom, b.windowRect.bottom);
    }
    EXPECT_EQ(trees[0][0].text, u"&One");
    // The dialog manager adds WS_EX_NOPARENTNOTIFY to a control's own extended style, so the
    // template's WS_EX_CLIENTEDGE reads back with both bits.
    EXPECT_EQ(trees[0][2].exStyle, WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY);
}

// As on Windows, the dialog class is there before the first dialog is made.
TEST(DialogTest, TheDialogClassServesAWindowBeforeAnyDialog)
{
    // No fixture or probe class is made in this test, so nothing here registers the class or
    // creates a dialog beforehand.
    const HWND window = CreateWindowExW(0, u"#32770", u"Plain", WS_POPUP, 0, 0, 100, 80, nullptr,
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr) << GetLastError();
    WCHAR name[16] = {};
    // The returned length leaves out the closing zero.
    EXPECT_EQ(GetClassNameW(window, name, 16), 6);
    EXPECT_EQ(std::u16string(name), u"#32770");
    EXPECT_TRUE(DestroyWindow(window));
}

TEST(DialogTest, ReaderTakesNothingPastTheBytes)
{
    CDialogTemplate d = Sample();
    for (const std::string& whole : {Classic(d), QvPlatform::WriteDialogTemplateEx(d)}) {
        ASSERT_TRUE(ReadDialogTemplate(Bytes(whole)));
        // Every cut short of the whole falls inside a field, a string, an alignment or data.
        for (size_t n = 0; n < whole.size(); ++n) {
            SCOPED_TRACE(n);
            EXPECT_FALSE(ReadDialogTemplate(Bytes(whole).first(n)));
        }
    }
    std::string extended = QvPlatform::WriteDialogTemplateEx(d);
    // Each row overwrites bytes in place, so the length stays right and only the value is bad. In
    // the extended header the version is at 0 and the item count at 16, after version and
    // signature (2 + 2), help id, extended style and style (4 each). The strings are given their
    // length because they may hold a zero byte, which would end a plain literal.
    const struct
    {
        const char* what;
        size_t at;
        std::string bytes;
    } broken[] = {
        {"version 2", 0, std::string("\x02\x00", 2)},
        {"65535 items", 16, std::string("\xFF\xFF", 2)},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.what);
        std::string bytes = extended;
        bytes.replace(b.at, b.bytes.size(), b.bytes);
        EXPECT_FALSE(ReadDialogTemplate(Bytes(bytes)));
    }
    // A classic creation-data size of 1 cannot count its own word.
    CDialogTemplate one;
    // One item with a class ordinal, no text and no creation data, so the last two bytes are the
    // size word that is patched to 1 below.
    one.items = {{0, 0, WS_CHILD, 0, 0, 1, 1, 1, {0x80, {}}, {}, {}}};
    std::string classic = Classic(one);
    classic.replace(classic.size() - 2, 2, std::string("\x01\x00", 2));
    EXPECT_FALSE(ReadDialogTemplate(Bytes(classic)));

    // A bad template fails creation and leaves no window behind.
    CDialogFixture fixture;
    // Three bytes less takes the last item's size word and half of the zero that ends its text.
    // The block is allocated at exactly this length, which tells the creating call where the
    // template ends.
    CTemplateBlock block(extended.substr(0, extended.size() - 3));
    // Cleared first, so the code checked below must have been set by this call.
    SetLastError(0);
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, block.memory, nullptr, ProbeDialogProc, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(FindWindowW(u"#32770", nullptr), nullptr);
    // The modal form reports failure as -1, since 0 may be a dialog's own result.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, block.memory, nullptr, ProbeDialogProc, 0), -1);
}

TEST(DialogTest, InitDialogComesAfterTheFontAndItsTrueFocusesTheFirstTabStop)
{
    CDialogFixture fixture;
    const HWND dialog = fixture.Modeless();
    ASSERT_NE(dialog, nullptr);
    // The procedure is set after the window is made: it sees the font, then WM_INITDIALOG.
    EXPECT_EQ(DialogMessages({WM_CREATE, WM_NCCREATE, WM_SETFONT, WM_INITDIALOG}),
              (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG}));
    // Indexes the full record, not the filtered one, so WM_INITDIALOG must come straight after
    // WM_SETFONT. The reference points into the vector and is good only until the next message is
    // recorded, so it is read before WM_GETFONT is sent.
    const CDialogCall& init = DialogCalls()[1];
    // Item 100 comes first but has no WS_TABSTOP, so 101 is the control offered the focus.
    EXPECT_EQ(reinterpret_cast<HWND>(init.wParam), GetDlgItem(dialog, 101));
    EXPECT_EQ(init.lParam, 77);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));
    const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    EXPECT_NE(font, nullptr);
    // ControlProc leaves WM_GETFONT to DefWindowProcW, whose answer must be the dialog's font.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, IDOK, WM_GETFONT, 0, 0)), font);
    EXPECT_FALSE(IsWindowVisible(dialog)); // the template has no WS_VISIBLE
    EXPECT_TRUE(DestroyWindow(dialog));

    // FALSE leaves the focus where the procedure put it.
    DialogCalls().clear();
    // The handler's return value only says whether *answer counts. Here it returns true with FALSE
    // as the answer; returning false would make ProbeDialogProc answer TRUE, and the focus would
    // go to 101.
    DialogHandler() = [](HWND d, UINT message, WPARAM, LPARAM, INT_PTR* answer) {
        if (message != WM_INITDIALOG)
            return false;
        (void)SetFocus(GetDlgItem(d, 104));
        *answer = FALSE;
        return true;
    };
    const HWND second = fixture.Modeless();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetFocus(), GetDlgItem(second, 104));
    EXPECT_TRUE(DestroyWindow(second));
}

TEST(DialogTest, TrueAnswersGoThroughMsgResultExceptTheDirectOnes)
{
    CDialogFixture fixture;
    DialogHandler() = [](HWND d, UINT message, WPARAM, LPARAM, INT_PTR* answer) {
        if (message == WM_INITDIALOG)
            return false;
        // DWLP_MSGRESULT is set to 42 even when the answer is FALSE, and 7 differs from both 42
        // and 0, so the value that SendMessageW returns shows which path it took.
        if (message == WM_APP || message == WM_CTLCOLORDLG || message == WM_NOTIFY) {
            (void)SetWindowLongPtrW(d, DWLP_MSGRESULT, 42);
            *answer = message == WM_NOTIFY ? FALSE : 7;
            return true;
        }
        return false;
    };
    const HWND dialog = fixture.Modeless();
    ASSERT_NE(dialog, nullptr);
    const struct
    {
        UINT message;
        LRESULT answer;
    } cases[] = {
        {WM_APP, 42},        // TRUE: DWLP_MSGRESULT
        {WM_CTLCOLORDLG, 7}, // the procedure's own answer
        {WM_NOTIFY, 0},      // FALSE: the default, whatever DWLP_MSGRESULT held
        {WM_USER + 9, 0},    // not handled: the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(SendMessageW(dialog, c.message, 0, 0), c.answer);
    }
    EXPECT_TRUE(DestroyWindow(dialog));
}

TEST(DialogTest, ItemHelpersReachTheControlsById)
{
    CDialogFixture fixture;
    const HWND dialog = fixture.Modeless();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, 104)), 104);
    SetLastError(0);
    EXPECT_EQ(GetDlgItem(dialog, 999), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));

    EXPECT_TRUE(SetDlgItemTextW(dialog, 101, u"Report"));
    char16_t text[16] = {};
    // The buffer size counts the closing zero: room for 4 leaves "Rep" of "Report", and 3 is
    // returned.
    EXPECT_EQ(GetDlgItemTextW(dialog, 101, text, 4), 3u);
    EXPECT_EQ(std::u16string(text), u"Rep");

    // Spaces around the number are skipped, and a minus sign is taken only when isSigned is set.
    // The rows sit on both sides of the limits: 4294967295 is the largest UINT and one more fails;
    // signed, 2147483648 is one too many while -2147483648 still fits and comes back as
    // 0x80000000. Failure gives 0 with translated FALSE.
    const struct
    {
        std::u16string_view text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    } numbers[] = {
        {u"42", FALSE, TRUE, 42},
        {u"  -7 ", TRUE, TRUE, static_cast<UINT>(-7)},
        {u"-7", FALSE, FALSE, 0},
        {u"4294967295", FALSE, TRUE, 4294967295u},
        {u"4294967296", FALSE, FALSE, 0},
        {u"2147483648", TRUE, FALSE, 0},
        {u"-2147483648", TRUE, TRUE, 0x80000000u},
        {u"12a", FALSE, FALSE, 0},
        {u"", FALSE, FALSE, 0},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(std::string(n.text.begin(), n.text.end()));
        ASSERT_TRUE(SetDlgItemTextW(dialog, 104, std::u16string(n.text).c_str()));
        // Neither TRUE nor FALSE, so a call that leaves it unwritten fails the check.
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(dialog, 104, &translated, n.isSigned), n.value);
        EXPECT_EQ(translated, n.translated);
    }
    // As a UINT this is 4294967291; the TRUE makes it be written with a sign.
    EXPECT_TRUE(SetDlgItemInt(dialog, 104, static_cast<UINT>(-5), TRUE));
    EXPECT_EQ(GetDlgItemTextW(dialog, 104, text, 16), 2u);
    EXPECT_EQ(std::u16string(text), u"-5");

    // The check state lives in the fixture's Checks map, which ControlProc fills on BM_SETCHECK
    // and reads on BM_GETCHECK, so these helpers must work by sending messages.
    EXPECT_TRUE(CheckDlgButton(dialog, 101, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 101), static_cast<UINT>(BST_CHECKED));
    // Of the ids 101 to 104 only 103 is left checked, which clears the 101 set just above.
    EXPECT_TRUE(CheckRadioButton(dialog, 101, 104, 103));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 101), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 103), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 104), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDOK), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_TRUE(DestroyWindow(dialog));
}

TEST(DialogTest, AControlThatCannotBeMadeFailsTheDialogUnlessNoFailCreate)
{
    CDialogFixture fixture;
    CDialogTemplate d = Sample();
    // Only the middle item is spoiled, so one control precedes the failure and one follows it.
    d.items[1].className = {0, u"NoSuchClass"};
    for (bool noFail : {false, true}) {
        SCOPED_TRACE(noFail);
        // d is kept between the passes, so the bit is set or cleared outright each time.
        d.style = noFail ? (d.style | DS_NOFAILCREATE) : (d.style & ~DS_NOFAILCREATE);
        CTemplateBlock block(QvPlatform::WriteDialogTemplateEx(d));
        SetLastError(0);
        const HWND dialog =
            CreateDialogIndirectParamW(nullptr, block.memory, nullptr, ProbeDialogProc, 0);
        if (!noFail) {
            EXPECT_EQ(dialog, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
            EXPECT_EQ(FindWindowW(u"#32770", nullptr), nullptr);
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        // The bad item is skipped and the one after it is still made: two of three.
        EXPECT_EQ(QvEmu::ListChildren(dialog).size(), 2u);
        EXPECT_TRUE(DestroyWindow(dialog));
    }
    // A procedure that destroys its dialog in WM_INITDIALOG leaves nothing to use.
    DialogHandler() = [](HWND dlg, UINT message, WPARAM, LPARAM, INT_PTR*) {
        if (message == WM_INITDIALOG) {
            EXPECT_TRUE(DestroyWindow(dlg));
        }
        return false;
    };
    EXPECT_EQ(fixture.Modeless(), nullptr);
    EXPECT_EQ(DialogBoxParamW(fixture.module, MAKEINTRESOURCEW(300), nullptr, ProbeDialogProc, 0),
              -1);
}

// A dialog of one font, to read its base units.
SIZE UnitsOf(std::u16string_view face, WORD points)
{
    CDialogTemplate d;
    // No caption or border, so the client area is the whole window and can be compared with the
    // template's size.
    d.style = WS_POPUP;
    d.cx = 100;
    d.cy = 50;
    d.pointSize = points;
    d.weight = 400;
    d.face = std::u16string(face);
    const std::string bytes = QvPlatform::WriteDialogTemplateEx(d);
    CTemplateBlock block(bytes);
    const HWND dialog = CreateDialogIndirectParamW(nullptr, block.memory, nullptr, nullptr, 0);
    // An ASSERT would return without a value, which this function cannot do.
    EXPECT_NE(dialog, nullptr);
    // MapDialogRect scales x by base width / 4 and y by base height / 8, so a rectangle of 4 by 8
    // comes back as the base units themselves.
    RECT r{0, 0, 4, 8};
    EXPECT_TRUE(MapDialogRect(dialog, &r));
    RECT client{};
    (void)GetClientRect(dialog, &client);
    // The client area is the template's size in dialog units.
    EXPECT_EQ(client.right, (100 * r.right + 2) / 4);
    EXPECT_EQ(client.bottom, (50 * r.bottom + 4) / 8);
    (void)DestroyWindow(dialog);
    return SIZE{r.right, r.bottom};
}

TEST(DialogTest, DialogUnitsFollowTheTemplateFontAndTheScreenDpi)
{
    CProbeClass probe;
    // Faces that are not installed map to DejaVu Sans; its own name gives the same units.
    // DejaVu Sans is wider than Windows' faces; one size in pixels gives one pair of units.
    const struct
    {
        std::u16string_view face;
        WORD points;
        int dpi;
        LONG cx, cy;
    } cases[] = {
        {u"MS Shell Dlg", 8, 96, 7, 13},   {u"Segoe UI", 8, 96, 7, 13},
        {u"DejaVu Sans", 8, 96, 7, 13},    {u"MS Shell Dlg", 8, 120, 8, 15},
        {u"MS Shell Dlg", 8, 144, 10, 19}, {u"Segoe UI", 9, 96, 7, 14},
        {u"Segoe UI", 12, 96, 10, 19},
    };
    // The font's pixel size is points * dpi / 72: 8 points at 144 dpi and 12 points at 96 are both
    // 16 pixels, hence the same 10 by 19 in both rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.face.begin(), c.face.end()) + " " + std::to_string(c.points) +
                     " pt at " + std::to_string(c.dpi));
        ASSERT_TRUE(QvEmu::SetScreenDpi(c.dpi));
        const SIZE u = UnitsOf(c.face, c.points);
        EXPECT_EQ(u.cx, c.cx);
        EXPECT_EQ(u.cy, c.cy);
        // GetDialogBaseUnits takes no dialog and follows the screen's DPI, so only the 8 point
        // rows can be compared with it. The 96 dpi case is checked after the loop.
        if (c.points == 8 && c.dpi != 96) {
            const LONG base = GetDialogBaseUnits();
            EXPECT_EQ(LOWORD(base), c.cx);
            EXPECT_EQ(HIWORD(base), c.cy);
        }
    }
    // Set again so that the check below, and what runs later, does not depend on which row came
    // last.
    ASSERT_TRUE(QvEmu::SetScreenDpi(96));
    const LONG base = GetDialogBaseUnits();
    EXPECT_EQ(LOWORD(base), 7);
    EXPECT_EQ(HIWORD(base), 13);
}

} // namespace
