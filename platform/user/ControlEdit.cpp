// The "Edit" control: single and multi-line text with a selection and caret, a limit, one undo
// step, read-only and password forms, and the notifications its parent hears as on Windows.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/BoundaryGuard.h"
#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuWindows.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/Theme.h"
#include "platform/user/internal/WindowStates.h"
#include "platform/user/internal/WindowTree.h"

using namespace QvPlatform;

namespace {

constexpr char16_t kEdit[] = u"Edit";
constexpr size_t kDefaultLimit = 30000;
constexpr size_t kMostLimit = 0x7FFFFFFE;
constexpr char16_t kMask = u'\x25CF';

// Per-window editing state without the text itself, which stays in the window record. Replace is
// the central path for edits: it reads text and state, settles the new text, updates the state,
// stores the text and then notifies the parent. Positions are UTF-16 indices into that text.
struct CEditState
{
    // The fixed end of the selection, while `caret` is the moving end. Either may be the larger,
    // so readers take min and max; equal values mean there is no selection.
    size_t anchor = 0;
    size_t caret = 0;
    // Enforced by Replace alone. WM_SETTEXT may store a longer text, and lowering the limit does
    // not cut what is already there.
    size_t limit = kDefaultLimit;
    // Shared, not copied, as the state is read: a keystroke costs the same in a long text.
    std::shared_ptr<const std::u16string> undo;
    // Goes with `undo`: Replace sets both, and WM_SETTEXT and EM_EMPTYUNDOBUFFER clear both. An
    // undo to an empty text is still possible, which is why the string alone could not tell.
    bool canUndo = false;
    bool typing = false; // a run of typed characters is one undo step
    // Takes effect only while the window also has ES_PASSWORD; EM_SETPASSWORDCHAR changes the two
    // together.
    char16_t password = 0;
    bool rectSet = false;
    RECT format{};
    size_t first = 0; // the first character shown by a single-line edit
    bool modified = false;
};

// Shared by all edits of the process: cut and copy write here under `lock`, so text copied in one
// edit can be pasted in another.
struct CEdits
{
    std::mutex lock;
    std::u16string clipboard; // what cut and copy leave for paste
};

CEdits& Edits()
{
    // The reset callback keeps a raw pointer to this object, so it has to live as long as a
    // machine reset can happen.
    static NoDestructor<CEdits> state(kSetUp, [](CEdits* s) {
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->clipboard.clear();
        });
    });
    return *state;
}

// A snapshot: writing to the returned value changes nothing in the window. Lasting changes go
// through Change, which hands the stored state to its callback.
CEditState StateOf(HWND w)
{
    return WindowStates<CEditState>().Copy(w);
}

template <class F>
auto Change(HWND w, F&& f)
{
    return WindowStates<CEditState>().With(w, std::forward<F>(f));
}

bool IsMultiLine(HWND w)
{
    return (ControlStyle(w) & ES_MULTILINE) != 0;
}

// Read-only is kept as a style bit, not in CEditState, so EM_SETREADONLY takes effect at the next
// call. The editing keys, paste, cut and clear ask here first; Replace itself does not.
bool IsReadOnly(HWND w)
{
    return (ControlStyle(w) & ES_READONLY) != 0;
}

// The text in the window record, read as the control's own storage: one copy, no message.
std::u16string EditText(HWND w)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    const auto record = FindWindowRecord(s, w);
    return record != nullptr ? record->text : std::u16string();
}

// Keeps the text in the window record without coming back through this procedure, its length
// known: a keystroke does not count the whole text again.
void StoreText(HWND w, const std::u16string& text)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    if (const auto record = FindWindowRecord(s, w))
        (void)GuardBool([&] {
            record->text = text;
            return TRUE;
        });
}

RECT FormatRect(HWND w, const CEditState& st)
{
    // A rectangle from EM_SETRECT is used exactly as given, without margins or border.
    if (st.rectSet)
        return st.format;
    RECT r{};
    (void)GetClientRect(w, &r);
    // Margins are only left and right; a border takes 2 more on each side. If ScaledPixels(2) is
    // 2, a client width of 100 gives 2 to 98, or 4 to 96 with WS_BORDER.
    r.left += ScaledPixels(2);
    r.right -= ScaledPixels(2);
    if ((ControlStyle(w) & WS_BORDER) != 0) {
        r.left += 2;
        r.right -= 2;
        r.top += 2;
        r.bottom -= 2;
    }
    return r;
}

std::u16string Shown(const std::u16string& text, const CEditState& st, DWORD style)
{
    // One mask character stands for each UTF-16 unit, so caret, selection and `first` mean the
    // same in the masked string as in the real one.
    if ((style & ES_PASSWORD) != 0 && st.password != 0)
        return std::u16string(text.size(), st.password);
    return text;
}

// The same as a view: of the text itself unless a mask stands for it (kept in `mask`).
std::u16string_view ShownView(const std::u16string& text, const CEditState& st, DWORD style,
                              std::u16string& mask)
{
    // The view returned points into `mask` or `text`, so the caller must keep both alive and
    // unchanged for as long as it uses the view.
    if ((style & ES_PASSWORD) != 0 && st.password != 0) {
        mask.assign(text.size(), st.password);
        return mask;
    }
    return text;
}

// Reads the size under the lock without copying the text, for callers that only need a bound. A
// window without a record counts as empty.
size_t EditLength(HWND w)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    const auto record = FindWindowRecord(s, w);
    return record != nullptr ? record->text.size() : 0;
}

// Moves the first shown character of a single-line edit so the caret stays in view.
void KeepCaretInView(HWND w, const std::u16string& text, CEditState& st)
{
    // Only a single-line edit with ES_AUTOHSCROLL scrolls; the others show their text from the
    // first character.
    if (IsMultiLine(w) || (ControlStyle(w) & ES_AUTOHSCROLL) == 0) {
        st.first = 0;
        return;
    }
    const RECT f = FormatRect(w, st);
    const int width = std::max<int>(1, f.right - f.left);
    std::u16string mask;
    const std::u16string_view shown = ShownView(text, st, ControlStyle(w), mask);
    // The first character at or after the old first from which the text up to the caret fits
    // (the fewer characters, the narrower). A step on is the common case; a caret far ahead is
    // found back from it, doubling then halving, at the cost of the visible text, not the whole.
    const size_t oldFirst = std::min(st.first, st.caret);
    // Needs from <= st.caret <= text size, since substr throws for a start past the end. Callers
    // therefore pass the text the caret belongs to, which may not be stored yet.
    auto fits = [&](size_t from) {
        return ControlTextWidth(w, shown.substr(from, st.caret - from)) <= width;
    };
    if (fits(oldFirst)) {
        st.first = oldFirst;
        return;
    }
    // The first test also covers a single character wider than the field: the start then moves
    // past it, to the caret.
    if (oldFirst + 1 >= st.caret || fits(oldFirst + 1)) {
        st.first = oldFirst + 1;
        return;
    }
    // Example with room for 6 equal characters, old first 0 and caret 20: 19 and 17 fit, 13 does
    // not, leaving bad 13 and good 17. Halving tries 15 and 14, both fit, so the view starts at 14
    // and shows characters 14 to 19.
    size_t bad = oldFirst + 1; // does not fit
    size_t good = st.caret;    // fits
    for (size_t step = 1; good - bad > step; step *= 2) {
        if (!fits(good - step)) {
            bad = good - step;
            break;
        }
        good -= step;
    }
    // Keeps `bad` not fitting and `good` fitting until they are neighbours. It also covers a
    // doubling loop that ran out of distance without meeting a misfit.
    while (good - bad > 1) {
        const size_t mid = bad + (good - bad) / 2;
        (fits(mid) ? good : bad) = mid;
    }
    st.first = good;
}

// Call this after the new text is stored and with no lock held: the parent may read or change the
// edit from inside either notification.
void Changed(HWND w)
{
    (void)InvalidateRect(w, nullptr, TRUE);
    NotifyParent(w, EN_UPDATE);
    NotifyParent(w, EN_CHANGE);
}

// Text a user or caller puts in place of the selection: filtered for the style, cut to the limit
// (and, for a single-line edit that does not scroll, to its width).
bool Replace(HWND w, std::u16string insert, bool user, bool canUndo, bool typed)
{
    const DWORD style = ControlStyle(w);
    // One character that is not a digit refuses the whole insert, so "12a" enters nothing rather
    // than "12". Text from EM_REPLACESEL is not tested.
    if (user && (style & ES_NUMBER) != 0 &&
        std::any_of(insert.begin(), insert.end(), [](char16_t c) { return c < u'0' || c > u'9'; }))
        return false;
    // A single-line edit takes only what comes before the first line break: "ab\r\ncd" becomes
    // "ab".
    if ((style & ES_MULTILINE) == 0) {
        const size_t line = insert.find_first_of(u"\r\n");
        if (line != std::u16string::npos)
            insert.resize(line);
    }
    // Only the letters A to Z change case, by their fixed distance of 0x20; accented and other
    // letters stay as they are.
    for (char16_t& c : insert) {
        if ((style & ES_UPPERCASE) != 0 && c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 0x20);
        else if ((style & ES_LOWERCASE) != 0 && c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 0x20);
    }
    const std::u16string old = EditText(w);
    CEditState st = StateOf(w);
    // The state and the text are read separately, so the selection is clamped to the text's
    // present size before it is used as an index.
    const size_t lo = std::min({st.anchor, st.caret, old.size()});
    const size_t hi = std::min(std::max(st.anchor, st.caret), old.size());
    bool maxed = false;
    const size_t kept = old.size() - (hi - lo);
    // With limit 10, 8 characters and 3 of them selected, 5 are kept and 5 may enter; an insert of
    // 7 is cut to 5. A text already over the limit gives 0 instead of an unsigned wrap.
    const size_t room = st.limit > kept ? st.limit - kept : 0;
    if (insert.size() > room) {
        insert.resize(room);
        maxed = true;
    }
    auto joined = [&] {
        std::u16string t;
        t.reserve(lo + insert.size() + (old.size() - hi));
        t.append(old, 0, lo).append(insert).append(old, hi);
        return t;
    };
    std::u16string text = joined();
    // Without scrolling, user text must fit the visible width. Characters come off the end of the
    // insert until the result fits; the text already there is never shortened, so the loop also
    // ends when the insert is used up.
    if (user && (style & (ES_MULTILINE | ES_AUTOHSCROLL)) == 0) {
        const RECT f = FormatRect(w, st);
        while (!insert.empty() && ControlTextWidth(w, Shown(text, st, style)) > f.right - f.left) {
            insert.pop_back();
            text = joined();
            maxed = true;
        }
    }
    // Nothing to insert and nothing selected leaves the text and undo alone. The parent hears
    // EN_MAXTEXT if a limit caused this, but no EN_CHANGE. With a selection, an empty insert goes
    // on and deletes it.
    if (insert.empty() && lo == hi) {
        if (maxed)
            NotifyParent(w, EN_MAXTEXT);
        return false;
    }
    Change(w, [&](CEditState& s) {
        // Only the first character of a typing run saves the old text. Typing "c" and "d" after
        // "ab" keeps "ab", so one undo removes both characters.
        if (canUndo && !(typed && s.typing)) {
            s.undo = std::make_shared<const std::u16string>(old);
            s.canUndo = true;
        }
        s.typing = typed;
        s.anchor = s.caret = lo + insert.size();
        s.modified = true;
        // Uses the new `text` directly, because the window record still holds the old one until
        // StoreText below.
        KeepCaretInView(w, text, s);
    });
    // Text and state must both be in place before the notifications, so that a parent handling
    // EN_CHANGE reads the new content.
    StoreText(w, text);
    Changed(w);
    if (maxed)
        NotifyParent(w, EN_MAXTEXT);
    return true;
}

// Takes the two ends in any order and clamps them to the text. It also ends the typing run, so
// characters typed after a caret move form a new undo step. The text is unchanged, so the parent
// is not notified.
void Select(HWND w, size_t anchor, size_t caret)
{
    const std::u16string text = EditText(w);
    Change(w, [&](CEditState& s) {
        s.anchor = std::min(anchor, text.size());
        s.caret = std::min(caret, text.size());
        s.typing = false;
        KeepCaretInView(w, text, s);
    });
    (void)InvalidateRect(w, nullptr, TRUE);
}

std::u16string Selected(HWND w)
{
    const std::u16string text = EditText(w);
    const CEditState st = StateOf(w);
    const size_t lo = std::min({st.anchor, st.caret, text.size()});
    const size_t hi = std::min(std::max(st.anchor, st.caret), text.size());
    return text.substr(lo, hi - lo);
}

// A password's characters are never copied out.
void Copy(HWND w)
{
    if ((ControlStyle(w) & ES_PASSWORD) != 0)
        return;
    const std::u16string part = Selected(w);
    // Copying without a selection keeps the earlier clipboard content.
    if (part.empty())
        return;
    CEdits& e = Edits();
    std::lock_guard guard(e.lock);
    e.clipboard = part;
}

void Paste(HWND w)
{
    // The clipboard is copied out and its lock released before Replace runs. Replace notifies the
    // parent, whose handler may copy or paste in turn and would otherwise lock the same mutex
    // twice on this thread.
    std::u16string text;
    {
        CEdits& e = Edits();
        std::lock_guard guard(e.lock);
        text = e.clipboard;
    }
    if (!text.empty())
        (void)Replace(w, text, true, true, false);
}

void Undo(HWND w)
{
    const std::u16string now = EditText(w);
    std::u16string before;
    const bool can = Change(w, [&](CEditState& s) {
        if (!s.canUndo)
            return false;
        before = s.undo != nullptr ? *s.undo : std::u16string();
        // The present text takes the place of the restored one and canUndo stays set, so a second
        // undo brings back what the first removed.
        s.undo = std::make_shared<const std::u16string>(now);
        s.typing = false;
        s.anchor = s.caret = before.size();
        KeepCaretInView(w, before, s);
        return true;
    });
    if (!can)
        return;
    StoreText(w, before);
    Changed(w);
}

// Deletes the selection, or the character before (backward) or after the caret.
void Erase(HWND w, bool backward)
{
    const CEditState st = StateOf(w);
    if (st.anchor == st.caret) {
        const size_t size = EditLength(w);
        if (backward && st.caret == 0)
            return;
        if (!backward && st.caret >= size)
            return;
        // With no selection, the one character to delete is selected and Replace removes it like
        // any selection. Backspace at caret 3 selects 2 to 3 and leaves the caret at 2. The
        // returns above keep the range inside the text.
        const size_t at = backward ? st.caret - 1 : st.caret;
        Change(w, [&](CEditState& s) {
            s.anchor = at;
            s.caret = at + 1;
        });
    }
    (void)Replace(w, {}, true, true, false);
}

bool ControlHeld()
{
    return GetKeyState(VK_CONTROL) < 0;
}

bool ShiftHeld()
{
    return GetKeyState(VK_SHIFT) < 0;
}

void MoveCaret(HWND w, size_t to)
{
    const CEditState st = StateOf(w);
    // With Shift the anchor stays and the selection grows or shrinks; without it both ends meet at
    // `to`. From anchor 2 and caret 5, moving to 6 selects 2 to 6 with Shift and nothing without.
    Select(w, ShiftHeld() ? st.anchor : to, to);
}

bool KeyDown(HWND w, WPARAM key)
{
    // A combo's edit leaves its list's keys to the combo.
    bool dropped = false;
    // Up, Down and F4 go to the combo at any time, Enter and Escape only while its list is open.
    // Returning true keeps the edit from acting on them too.
    if (IsComboEdit(w, &dropped) && (key == VK_UP || key == VK_DOWN || key == VK_F4 ||
                                     (dropped && (key == VK_RETURN || key == VK_ESCAPE)))) {
        (void)SendMessageW(GetParent(w), WM_KEYDOWN, key, 0);
        return true;
    }
    const CEditState st = StateOf(w);
    const size_t size = EditLength(w);
    switch (key) {
    case VK_LEFT:
        MoveCaret(w, st.caret > 0 ? st.caret - 1 : 0);
        return true;
    case VK_RIGHT:
        MoveCaret(w, std::min(size, st.caret + 1));
        return true;
    case VK_HOME:
        MoveCaret(w, 0);
        return true;
    case VK_END:
        MoveCaret(w, size);
        return true;
    case VK_DELETE:
        // A read-only edit still consumes the key, so it gets no further handling.
        if (IsReadOnly(w))
            return true;
        if (ShiftHeld()) {
            Copy(w);
            // Shift+Delete is a cut. Copy refuses a password, so the deletion is skipped as well;
            // otherwise the text would be gone without a copy.
            if ((ControlStyle(w) & ES_PASSWORD) == 0)
                (void)Replace(w, {}, true, true, false);
        } else {
            Erase(w, false);
        }
        return true;
    case VK_INSERT:
        if (ControlHeld())
            Copy(w);
        else if (ShiftHeld() && !IsReadOnly(w))
            Paste(w);
        return true;
    }
    return false;
}

// Handles keys that arrive as characters: Ctrl with a letter comes as a control code, and
// Backspace as '\b'. Delete and Insert produce no character and are handled in KeyDown. Select all
// and copy work in a read-only edit; the rest do not.
void Char(HWND w, char16_t c)
{
    const bool readOnly = IsReadOnly(w);
    switch (c) {
    case 0x01: // Ctrl+A
        Select(w, 0, EditLength(w));
        return;
    case 0x03: // Ctrl+C
        Copy(w);
        return;
    case 0x16: // Ctrl+V
        if (!readOnly)
            Paste(w);
        return;
    case 0x18: // Ctrl+X
        if (!readOnly && (ControlStyle(w) & ES_PASSWORD) == 0) {
            Copy(w);
            (void)Replace(w, {}, true, true, false);
        }
        return;
    case 0x1A: // Ctrl+Z
        if (!readOnly)
            Undo(w);
        return;
    case u'\b':
        if (!readOnly)
            Erase(w, true);
        return;
    case u'\r':
        // Enter goes in as a CR LF pair and not as typed text, so it is an undo step of its own
        // and ends the typing run.
        if (!readOnly && IsMultiLine(w))
            (void)Replace(w, u"\r\n", true, true, false);
        return;
    default:
        break;
    }
    // Control codes without a case above, such as Tab and Escape, are dropped here and never enter
    // the text.
    if (readOnly || c < 0x20)
        return;
    (void)Replace(w, std::u16string(1, c), true, true, true);
}

// The character nearest a point of a single-line edit.
size_t CharAt(HWND w, int x)
{
    const std::u16string text = EditText(w);
    const CEditState st = StateOf(w);
    const std::u16string shown = Shown(text, st, ControlStyle(w));
    const RECT f = FormatRect(w, st);
    // Finds the last position whose left edge is at most one pixel right of x. With the field at 2
    // and characters 10 wide, the edges are 2, 12 and 22, so x = 14 gives the second position. The
    // loop includes the text's end, so a click beyond the text puts the caret after it.
    size_t best = st.first;
    for (size_t i = st.first; i <= shown.size(); ++i) {
        const int at =
            f.left + ControlTextWidth(w, std::u16string_view(shown).substr(st.first, i - st.first));
        if (at > x + 1)
            break;
        best = i;
    }
    return best;
}

void PaintEdit(HWND w, HDC dc)
{
    const DWORD style = ControlStyle(w);
    const CEditState st = StateOf(w);
    RECT r{};
    (void)GetClientRect(w, &r);
    // Disabled and read-only edits ask the parent for colours with WM_CTLCOLORSTATIC, as Windows
    // does, so a parent can colour them apart from editable ones.
    const bool field = IsWindowEnabled(w) && (style & ES_READONLY) == 0;
    const HBRUSH brush = ControlBrush(w, dc, field ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    if (brush != nullptr)
        (void)FillRect(dc, &r, brush);
    // BF_ADJUST shrinks `r` to the inside of the edge, and the rectangles taken from `r` below
    // rely on that.
    if ((style & WS_BORDER) != 0)
        (void)DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    CControlFont font(w, dc);
    const std::u16string whole = EditText(w);
    std::u16string mask;
    const std::u16string_view text = ShownView(whole, st, style, mask);
    if (!IsWindowEnabled(w))
        (void)SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    (void)SetBkMode(dc, TRANSPARENT);
    RECT f = FormatRect(w, st);
    // Without a rectangle from the program, the text uses the full height inside the border, so
    // DT_VCENTER centres it there.
    if (!st.rectSet) {
        f.top = r.top;
        f.bottom = r.bottom;
    }
    if ((style & ES_MULTILINE) != 0) {
        (void)DrawTextW(dc, text.data(), static_cast<int>(text.size()), &f,
                        DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
        return;
    }
    UINT align = DT_LEFT;
    // The low two bits of the style hold one alignment value, not separate flags, so they are
    // compared as a whole.
    if ((style & 3u) == ES_CENTER)
        align = DT_CENTER;
    else if ((style & 3u) == ES_RIGHT)
        align = DT_RIGHT;
    const std::u16string visible(text.substr(std::min(st.first, text.size())));
    const size_t lo = std::min(st.anchor, st.caret);
    const size_t hi = std::max(st.anchor, st.caret);
    // The highlight is placed by measuring from the left edge, which matches the drawn text only
    // when it is left-aligned.
    const bool showSel =
        hi > lo && (GetFocus() == w || (style & ES_NOHIDESEL) != 0) && align == DT_LEFT;
    const UINT format = align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (!showSel) {
        (void)DrawTextW(dc, visible.c_str(), static_cast<int>(visible.size()), &f, format);
        return;
    }
    // Before, inside and after the selection, the inside in the highlight colours.
    const size_t first = std::min(st.first, text.size());
    // Selection ends become offsets into `visible`. With first 4, a selection of 2 to 7 and 10
    // characters, a is 0 and b is 3: the part scrolled out on the left is left out. A selection
    // that ends at `first` gives two zeros and highlights nothing.
    const size_t a = std::clamp(lo, first, text.size()) - first;
    const size_t b = std::clamp(hi, first, text.size()) - first;
    const int xa = f.left + ControlTextWidth(w, std::u16string_view(visible).substr(0, a));
    const int xb = f.left + ControlTextWidth(w, std::u16string_view(visible).substr(0, b));
    // Holds the parent's colour, or grey when disabled, so the text after the selection looks like
    // the text before it.
    const COLORREF normal = GetTextColor(dc);
    RECT part = f;
    (void)DrawTextW(dc, visible.c_str(), static_cast<int>(a), &part, format);
    // The right side is held to the field, so a selection running out of view does not paint the
    // highlight over the margin.
    RECT inside{xa, f.top, std::min<int>(xb, f.right), f.bottom};
    RECT band{xa, r.top + 1, inside.right, r.bottom - 1};
    (void)FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
    (void)SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    (void)DrawTextW(dc, visible.c_str() + a, static_cast<int>(b - a), &inside, format);
    (void)SetTextColor(dc, normal);
    RECT after{xb, f.top, f.right, f.bottom};
    (void)DrawTextW(dc, visible.c_str() + b, static_cast<int>(visible.size() - b), &after, format);
}

// Returns a result for messages that are finished here; nullopt leaves the message to the caller,
// including keys that KeyDown did not take.
std::optional<LRESULT> EditProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const DWORD style = ControlStyle(w);
        Change(w, [&](CEditState& s) {
            s = CEditState{};
            if ((style & ES_PASSWORD) != 0)
                s.password = kMask;
        });
        break;
    }
    case WM_PAINT:
        return PaintControl(w, PaintEdit);
    case WM_ERASEBKGND:
        // PaintEdit fills the whole client area itself, so erasing first would only add flicker.
        return 1;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        bool dropped = false;
        // Asks for all keys so that a dialog does not use Enter or Escape for its own buttons: a
        // multi-line edit with ES_WANTRETURN needs Enter for a new line, and an open combo list
        // needs both, which KeyDown passes on.
        if ((IsMultiLine(w) && (ControlStyle(w) & ES_WANTRETURN) != 0) ||
            (IsComboEdit(w, &dropped) && dropped))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT: {
        // The default procedure stores the text first; then the selection, scrolling and undo that
        // belonged to the old text are reset, and only then is the parent told. The limit and the
        // password character stay.
        const LRESULT r = DefWindowProcW(w, message, wParam, lParam);
        Change(w, [](CEditState& s) {
            s.anchor = s.caret = s.first = 0;
            s.undo = nullptr;
            s.canUndo = false;
            s.typing = false;
            s.modified = false;
        });
        Changed(w);
        return r;
    }
    case WM_SETFONT:
    case WM_ENABLE:
    case WM_STYLECHANGED:
    case WM_SIZE: {
        const LRESULT r = DefWindowProcW(w, message, wParam, lParam);
        (void)InvalidateRect(w, nullptr, TRUE);
        return r;
    }
    case WM_SETFOCUS:
        (void)InvalidateRect(w, nullptr, TRUE);
        NotifyParent(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Ends the typing run, so characters typed after the focus returns are undone separately.
        Change(w, [](CEditState& s) { s.typing = false; });
        (void)InvalidateRect(w, nullptr, TRUE);
        NotifyParent(w, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        if (GetFocus() != w)
            (void)SetFocus(w);
        // The click goes through MoveCaret, so Shift+click extends the selection. CharAt measures
        // a single line, so a multi-line edit only takes the focus.
        if (!IsMultiLine(w))
            MoveCaret(w, CharAt(w, GET_X_LPARAM(lParam)));
        return 0;
    case WM_KEYDOWN:
        if (KeyDown(w, wParam))
            return 0;
        break;
    case WM_CHAR: {
        bool dropped = false;
        if ((wParam == u'\r' || wParam == 0x1B) && IsComboEdit(w, &dropped))
            return 0;
        Char(w, static_cast<char16_t>(wParam));
        return 0;
    }
    case WM_SYSKEYDOWN:
        if ((wParam == VK_DOWN || wParam == VK_UP) && IsComboEdit(w, nullptr)) {
            (void)SendMessageW(GetParent(w), WM_SYSKEYDOWN, wParam, lParam);
            return 0;
        }
        break;
    case EM_GETSEL: {
        const CEditState st = StateOf(w);
        // The pointers receive the full positions, while the return value has only 16 bits for
        // each and is capped. A selection of 10 to 70000 is written exactly but returned as 10 and
        // 65535.
        const auto lo = static_cast<DWORD>(std::min(st.anchor, st.caret));
        const auto hi = static_cast<DWORD>(std::max(st.anchor, st.caret));
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = lo;
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = hi;
        return static_cast<LRESULT>(
            MAKELONG(std::min<DWORD>(lo, 0xFFFF), std::min<DWORD>(hi, 0xFFFF)));
    }
    case EM_SETSEL: {
        const size_t size = EditLength(w);
        const auto start = static_cast<int>(wParam);
        const auto end = static_cast<int>(lParam);
        // A negative start drops the selection at the caret, and a negative end means the end of
        // the text, so 0 and -1 select everything. A start beyond the end is kept that way: 5 and
        // 2 put the caret at 2 with the anchor at 5.
        if (start < 0) {
            const size_t caret = StateOf(w).caret;
            Select(w, caret, caret);
            return 0;
        }
        Select(w, static_cast<size_t>(start), end < 0 ? size : static_cast<size_t>(end));
        return 0;
    }
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        (void)Replace(w, text != nullptr ? std::u16string(text) : std::u16string(), false,
                      wParam != 0, false);
        return 0;
    }
    case EM_LIMITTEXT:
        Change(w, [&](CEditState& s) {
            // Zero asks for the largest limit, and larger requests are capped to it.
            s.limit = wParam == 0 ? kMostLimit : std::min<size_t>(wParam, kMostLimit);
        });
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(StateOf(w).limit);
    case EM_CANUNDO:
        return StateOf(w).canUndo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: {
        // Asked beforehand, since Undo reports nothing back to say whether it changed the text.
        const bool can = StateOf(w).canUndo;
        Undo(w);
        return can ? TRUE : FALSE;
    }
    case EM_EMPTYUNDOBUFFER:
        Change(w, [](CEditState& s) {
            s.undo = nullptr;
            s.canUndo = false;
            s.typing = false;
        });
        return 0;
    case EM_SETREADONLY: {
        const DWORD style = ControlStyle(w);
        (void)SetWindowLongPtrW(
            w, GWL_STYLE,
            static_cast<LONG_PTR>(wParam != 0 ? style | ES_READONLY : style & ~ES_READONLY));
        (void)InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
        const auto c = static_cast<char16_t>(wParam);
        // Character and style bit change together because masking needs both, while Copy looks at
        // the style alone. Zero removes the mask and lets the text be copied again.
        Change(w, [&](CEditState& s) { s.password = c; });
        const DWORD style = ControlStyle(w);
        (void)SetWindowLongPtrW(
            w, GWL_STYLE,
            static_cast<LONG_PTR>(c != 0 ? style | ES_PASSWORD : style & ~ES_PASSWORD));
        (void)InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    case EM_GETPASSWORDCHAR:
        return (ControlStyle(w) & ES_PASSWORD) != 0 ? StateOf(w).password : 0;
    case EM_GETRECT:
        if (lParam != 0)
            *reinterpret_cast<RECT*>(lParam) = FormatRect(w, StateOf(w));
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP: {
        const auto* r = reinterpret_cast<const RECT*>(lParam);
        Change(w, [&](CEditState& s) {
            // A null rectangle goes back to the one computed from the client area. EM_SETRECTNP
            // differs only in not asking for a repaint.
            s.rectSet = r != nullptr;
            if (r != nullptr)
                s.format = *r;
        });
        if (message == EM_SETRECT)
            (void)InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    case EM_GETMODIFY:
        return StateOf(w).modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        Change(w, [&](CEditState& s) { s.modified = wParam != 0; });
        return 0;
    case EM_GETLINECOUNT: {
        const std::u16string text = EditText(w);
        if (!IsMultiLine(w))
            return 1;
        // Counts line feeds, so "a\r\nb" gives 2 and an empty text gives 1.
        return 1 + static_cast<LRESULT>(std::count(text.begin(), text.end(), u'\n'));
    }
    case WM_COPY:
        Copy(w);
        return 0;
    case WM_CUT:
        // A password is not cut at all, because Copy would refuse it and the deletion would lose
        // the text. WM_CLEAR has no such test, since it copies nothing.
        if (!IsReadOnly(w) && (ControlStyle(w) & ES_PASSWORD) == 0) {
            Copy(w);
            (void)Replace(w, {}, false, true, false);
        }
        return 0;
    case WM_PASTE:
        if (!IsReadOnly(w))
            Paste(w);
        return 0;
    case WM_CLEAR:
        if (!IsReadOnly(w))
            (void)Replace(w, {}, false, true, false);
        return 0;
    }
    return std::nullopt;
}

} // namespace

namespace QvPlatform {

bool RegisterEditClass()
{
    return RegisterControl<CEditState, EditProc>(kEdit, IDC_IBEAM);
}

} // namespace QvPlatform

namespace QvEmu {

// A handle that is not a window gives a default view. The selection is reported in ascending
// order, so compare `caret` with its two ends to see which one moves.
CEditView ReadEdit(HWND edit)
{
    CEditView v;
    if (!IsWindow(edit))
        return v;
    const CEditState st = StateOf(edit);
    v.text = ControlText(edit);
    v.selStart = std::min(st.anchor, st.caret);
    v.selEnd = std::max(st.anchor, st.caret);
    v.caret = st.caret;
    v.readOnly = IsReadOnly(edit);
    v.passwordChar = (ControlStyle(edit) & ES_PASSWORD) != 0 ? st.password : 0;
    v.canUndo = st.canUndo;
    v.undoText = st.undo != nullptr ? *st.undo : std::u16string();
    v.limit = st.limit;
    return v;
}

std::u16string ClipboardText()
{
    CEdits& e = Edits();
    std::lock_guard guard(e.lock);
    return e.clipboard;
}

void SetClipboardText(std::u16string_view text)
{
    CEdits& e = Edits();
    std::lock_guard guard(e.lock);
    e.clipboard = std::u16string(text);
}

} // namespace QvEmu
