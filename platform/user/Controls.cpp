// The system controls the plain theme draws: "Static" (text, images, rectangles, frames, etched
// lines, owner-drawn), "Button" (push, default, check, radio, three-state, their auto forms, group
// box, images, owner-drawn); the edit, list, combo and scroll-bar classes register beside them.
#include "platform/user/internal/Theme.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/base/NoDestructor.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/WindowStates.h"

using namespace QvPlatform;

namespace {

constexpr char16_t kStatic[] = u"Static";
constexpr char16_t kButton[] = u"Button";

// What a control keeps beside its window record.
struct CControlState
{
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool tracking = false; // the left button went down on it
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};

// Returns a copy, so a paint works from one snapshot even when a message it sends to the parent
// changes the control meanwhile.
CControlState StateOf(HWND w)
{
    return WindowStates<CControlState>().Copy(w);
}

// Hands back whatever the callable returns, which is how callers get the old value and store the
// new one in a single access. The callables in use touch fields alone; repainting and sending wait
// until it has returned.
template <class F>
auto Change(HWND w, F&& f)
{
    return WindowStates<CControlState>().With(w, std::forward<F>(f));
}

DWORD StyleOf(HWND w)
{
    return static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE));
}

std::u16string TextOf(HWND w)
{
    // One character more than the length, because GetWindowTextW counts the terminator in its
    // buffer size but not in its result: "OK" needs a buffer of 3 and returns 2. The second call's
    // count decides the final size, so a text that shrank in between leaves no tail.
    std::u16string text(static_cast<size_t>(std::max(0, GetWindowTextLengthW(w))) + 1, u'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The brush the parent answers for the control (its colours set in the DC).
HBRUSH ColorFromParent(HWND w, HDC dc, UINT message)
{
    HWND parent = GetParent(w);
    // A control without a parent is asked for its own colours, so the message still has a
    // receiver.
    if (parent == nullptr)
        parent = w;
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w)));
    // A parent that handles the message but returns no brush gets the default answer in its place,
    // which also sets the default colours in the DC.
    if (brush == nullptr)
        brush = reinterpret_cast<HBRUSH>(DefWindowProcW(
            parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w)));
    return brush;
}

// Draws the bitmap at the rectangle's top left, or centred in it.
void DrawBitmapIn(HDC dc, HBITMAP bitmap, const RECT& r, bool center)
{
    BITMAP info{};
    // GetObjectW returns 0 for a handle that is not a bitmap; nothing is drawn then.
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(info), &info) == 0)
        return;
    const HDC memory = CreateCompatibleDC(dc);
    // The bitmap that was in the memory DC is kept so that it can go back before DeleteDC, which
    // leaves the caller's bitmap free for use in another DC.
    const HGDIOBJ old = SelectObject(memory, bitmap);
    int x = r.left, y = r.top;
    if (center) {
        // In a rectangle 100 wide a 32-pixel bitmap starts 34 in. One wider than the rectangle
        // gets a negative offset and overhangs on both sides: 32 in 20 starts at -6.
        x = r.left + (r.right - r.left - info.bmWidth) / 2;
        y = r.top + (r.bottom - r.top - info.bmHeight) / 2;
    }
    (void)BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    (void)SelectObject(memory, old);
    (void)DeleteDC(memory);
}

// Any image type other than IMAGE_BITMAP is drawn as an icon, so cursors take that path as well.
void DrawImageIn(HDC dc, const CControlState& st, const RECT& r, bool center)
{
    if (st.image == nullptr)
        return;
    if (st.imageType == IMAGE_BITMAP) {
        DrawBitmapIn(dc, static_cast<HBITMAP>(st.image), r, center);
        return;
    }
    ICONINFO info{};
    // The size serves to centre the icon and nothing else: DrawIconEx gets zero sizes without
    // DI_DEFAULTSIZE and so draws at the icon's own size. The system metrics stand when there is
    // no colour bitmap to measure, as with a monochrome icon.
    int w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
    if (GetIconInfo(static_cast<HICON>(st.image), &info)) {
        BITMAP b{};
        if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof(b), &b) != 0) {
            w = b.bmWidth;
            h = b.bmHeight;
        }
        // GetIconInfo creates new bitmaps for its caller, so both have to be deleted here or each
        // paint would leak them.
        if (info.hbmColor != nullptr)
            (void)DeleteObject(info.hbmColor);
        if (info.hbmMask != nullptr)
            (void)DeleteObject(info.hbmMask);
    }
    int x = r.left, y = r.top;
    if (center) {
        x = r.left + (r.right - r.left - w) / 2;
        y = r.top + (r.bottom - r.top - h) / 2;
    }
    (void)DrawIconEx(dc, x, y, static_cast<HICON>(st.image), 0, 0, 0, nullptr, DI_NORMAL);
}

// Passes the drawing to the parent as WM_DRAWITEM, with the control's id in wParam. Nothing is
// filled beforehand, and a control without a parent draws nothing.
void OwnerDraw(HWND w, HDC dc, UINT type, UINT state)
{
    DRAWITEMSTRUCT item{};
    item.CtlType = type;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(w));
    // A paint here covers the whole control, so focus and selection changes also arrive as a full
    // draw, with the difference in itemState.
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = w;
    item.hDC = dc;
    (void)GetClientRect(w, &item.rcItem);
    if (const HWND parent = GetParent(w))
        (void)SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

// Selects the control's font (WM_GETFONT) for the scope.
class CFontScope
{
public:
    // With no font set the DC keeps the one it has, and m_old stays null so the destructor leaves
    // the DC alone.
    CFontScope(HWND w, HDC dc) : m_dc(dc)
    {
        const auto font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
        if (font != nullptr)
            m_old = SelectObject(dc, font);
    }
    ~CFontScope()
    {
        if (m_old != nullptr)
            (void)SelectObject(m_dc, m_old);
    }
    // A copy would put the old font back a second time, possibly after the DC is gone.
    CFontScope(const CFontScope&) = delete;
    CFontScope& operator=(const CFontScope&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

// Rectangles, frames, etched lines and owner-drawn controls finish inside the switch, without
// asking the parent for colours and without the sunken edge. The remaining kinds fill their
// background first, then draw an image or text, then the edge.
void PaintStatic(HWND w, HDC dc)
{
    const DWORD style = StyleOf(w);
    // The kinds are numbers held in the low bits of the style, not flags, so they are compared for
    // equality after masking.
    const UINT kind = style & SS_TYPEMASK;
    RECT r{};
    (void)GetClientRect(w, &r);
    const CControlState st = StateOf(w);
    // GetSysColorBrush returns brushes the system owns, so neither helper deletes what it uses.
    auto solid = [&](int color) { (void)FillRect(dc, &r, GetSysColorBrush(color)); };
    auto frame = [&](int color) { (void)FrameRect(dc, &r, GetSysColorBrush(color)); };
    switch (kind) {
    case SS_BLACKRECT:
        return solid(COLOR_3DDKSHADOW);
    case SS_GRAYRECT:
        return solid(COLOR_3DSHADOW);
    case SS_WHITERECT:
        return solid(COLOR_3DHILIGHT);
    case SS_BLACKFRAME:
        return frame(COLOR_3DDKSHADOW);
    case SS_GRAYFRAME:
        return frame(COLOR_3DSHADOW);
    case SS_WHITEFRAME:
        return frame(COLOR_3DHILIGHT);
    case SS_ETCHEDHORZ:
        (void)DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
        return;
    case SS_ETCHEDVERT:
        (void)DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
        return;
    case SS_ETCHEDFRAME:
        (void)DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
        return;
    case SS_OWNERDRAW:
        OwnerDraw(w, dc, ODT_STATIC, IsWindowEnabled(w) ? 0u : ODS_DISABLED);
        return;
    default:
        break;
    }
    // Has to come before the text is drawn: the parent sets its text and background colours in the
    // DC while answering.
    const HBRUSH brush = ColorFromParent(w, dc, WM_CTLCOLORSTATIC);
    if (brush != nullptr)
        (void)FillRect(dc, &r, brush);
    if (kind == SS_ICON || kind == SS_BITMAP) {
        DrawImageIn(dc, st, r, (style & SS_CENTERIMAGE) != 0);
    } else {
        CFontScope font(w, dc);
        UINT format = DT_EXPANDTABS;
        // SS_SIMPLE replaces the format instead of adding to it, so it neither wraps, expands tabs
        // nor clips. SS_LEFTNOWORDWRAP matches no branch and keeps DT_EXPANDTABS alone, which
        // breaks lines just where the text has line ends.
        if (kind == SS_CENTER)
            format |= DT_CENTER | DT_WORDBREAK;
        else if (kind == SS_RIGHT)
            format |= DT_RIGHT | DT_WORDBREAK;
        else if (kind == SS_SIMPLE)
            format = DT_SINGLELINE | DT_NOCLIP;
        else if (kind == SS_LEFT)
            format |= DT_WORDBREAK;
        if ((style & SS_NOPREFIX) != 0)
            format |= DT_NOPREFIX;
        // The ellipsis styles are values of one two-bit field, and the word form contains the bit
        // of the end form. Testing single bits would take one for the other, hence the masked
        // comparison.
        if ((style & SS_ELLIPSISMASK) == SS_ENDELLIPSIS)
            format |= DT_END_ELLIPSIS;
        else if ((style & SS_ELLIPSISMASK) == SS_WORDELLIPSIS)
            format |= DT_WORD_ELLIPSIS;
        // DT_VCENTER works just together with DT_SINGLELINE, so a text centred this way stays on
        // one line.
        if ((style & SS_CENTERIMAGE) != 0)
            format |= DT_SINGLELINE | DT_VCENTER;
        // Comes after the parent's answer so that the gray of a disabled control wins over the
        // parent's text colour.
        if (!IsWindowEnabled(w))
            (void)SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        (void)SetBkMode(dc, TRANSPARENT);
        const std::u16string text = TextOf(w);
        (void)DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    }
    // Drawn last, so that neither the background fill nor the text covers the edge.
    if ((style & SS_SUNKEN) != 0) {
        RECT edge{};
        (void)GetClientRect(w, &edge);
        (void)DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    }
}

// Strips layout bits such as BS_LEFTTEXT and BS_MULTILINE. What remains is a number, to be
// compared with == and not tested bit by bit.
UINT ButtonKind(DWORD style)
{
    return style & BS_TYPEMASK;
}

// The kinds that carry a check mark. Painting uses this to choose the box-and-label layout,
// BM_SETCHECK to ignore the other kinds.
bool IsCheckKind(UINT kind)
{
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
           kind == BS_AUTO3STATE || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

bool IsRadio(UINT kind)
{
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// Owner-drawn buttons leave first, before any colour or font is set up. The others share the font,
// text and colour steps and then split into group box, check kinds and push buttons, the last
// being the fallback for kinds not named here.
void PaintButton(HWND w, HDC dc)
{
    const DWORD style = StyleOf(w);
    const UINT kind = ButtonKind(style);
    const CControlState st = StateOf(w);
    const bool enabled = IsWindowEnabled(w) != FALSE;
    const bool focused = GetFocus() == w;
    RECT r{};
    (void)GetClientRect(w, &r);
    if (kind == BS_OWNERDRAW) {
        UINT state = 0;
        if (st.pushed)
            state |= ODS_SELECTED;
        if (!enabled)
            state |= ODS_DISABLED;
        if (focused)
            state |= ODS_FOCUS;
        OwnerDraw(w, dc, ODT_BUTTON, state);
        return;
    }
    CFontScope font(w, dc);
    const std::u16string text = TextOf(w);
    // A button styled for an image shows its text until an image has been set.
    const bool image = (style & (BS_ICON | BS_BITMAP)) != 0 && st.image != nullptr;
    // A group box leaves its inside alone: the controls it holds show through it.
    if (IsCheckKind(kind)) {
        // Check kinds stand on the parent's background, so they ask as a static does and fill with
        // the answer. The other kinds send WM_CTLCOLORBTN for its effect on the DC and drop the
        // brush.
        const HBRUSH brush = ColorFromParent(w, dc, WM_CTLCOLORSTATIC);
        if (brush != nullptr)
            (void)FillRect(dc, &r, brush);
    } else {
        (void)ColorFromParent(w, dc, WM_CTLCOLORBTN);
    }
    (void)SetBkMode(dc, TRANSPARENT);
    (void)SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));

    if (kind == BS_GROUPBOX) {
        TEXTMETRICW tm{};
        (void)GetTextMetricsW(dc, &tm);
        // The frame's top line runs through the middle of the caption: with a text height of 16 it
        // lies 8 pixels down.
        RECT box{r.left, r.top + tm.tmHeight / 2, r.right, r.bottom};
        (void)DrawEdge(dc, &box, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            RECT label{r.left + ScaledPixels(8), r.top, r.right - ScaledPixels(8),
                       r.top + tm.tmHeight};
            // DT_CALCRECT draws nothing; it moves the right edge of this copy to where the text
            // ends.
            RECT need = label;
            (void)DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need,
                            DT_SINGLELINE | DT_CALCRECT);
            // The caption takes its own width plus a small margin, but no more than the box
            // allows. Without scaling, in a box 200 wide, the label starts as 8 to 192; a text of
            // 50 ends at 58, so the label ends at 60.
            label.right = std::min(label.right, need.right + ScaledPixels(2));
            // This strip blanks the frame line behind the caption, from 6 to 60 in the same case.
            // Asking the parent for its brush can change the DC's colours again, which is why
            // background mode and text colour are set once more afterwards.
            RECT behind{label.left - ScaledPixels(2), label.top, label.right, label.bottom};
            (void)FillRect(dc, &behind, ColorFromParent(w, dc, WM_CTLCOLORSTATIC));
            (void)SetBkMode(dc, TRANSPARENT);
            (void)SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            (void)DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label,
                            DT_SINGLELINE | DT_LEFT);
        }
        return;
    }

    if (IsCheckKind(kind)) {
        // The box shrinks with a low control so that it does not stick out, and is centred in a
        // higher one: 13 in a height of 20 starts 3 down.
        const int side = std::min<int>(ScaledPixels(13), r.bottom - r.top);
        // BS_LEFTTEXT moves the box to the right edge, and the label then takes the space left of
        // it.
        const bool right = (style & BS_LEFTTEXT) != 0;
        const int top = r.top + (r.bottom - r.top - side) / 2;
        RECT box = right ? RECT{r.right - side, top, r.right, top + side}
                         : RECT{r.left, top, r.left + side, top + side};
        UINT state = IsRadio(kind) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
        if (st.check == BST_CHECKED)
            state |= DFCS_CHECKED;
        if (st.check == BST_INDETERMINATE)
            state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
        if (st.pushed)
            state |= DFCS_PUSHED;
        if (!enabled)
            state |= DFCS_INACTIVE;
        (void)DrawFrameControl(dc, &box, DFC_BUTTON, state);
        const int gap = ScaledPixels(4);
        RECT label = right ? RECT{r.left, r.top, box.left - gap, r.bottom}
                           : RECT{box.right + gap, r.top, r.right, r.bottom};
        const UINT format =
            (style & BS_MULTILINE) != 0 ? DT_WORDBREAK | DT_VCENTER : DT_SINGLELINE | DT_VCENTER;
        if (image) {
            DrawImageIn(dc, st, label, true);
            return;
        }
        (void)DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, format);
        // A label without text gets no focus rectangle, as there would be nothing to surround.
        if (focused && !text.empty()) {
            RECT need = label;
            (void)DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need,
                            format | DT_CALCRECT);
            TEXTMETRICW tm{};
            (void)GetTextMetricsW(dc, &tm);
            // The focus rectangle is one text line high, centred in the label, with a pixel around
            // it. For a label 20 high and a text height of 16, y is 2 and the rectangle runs from
            // 1 to 19.
            const int y = label.top + (label.bottom - label.top - tm.tmHeight) / 2;
            const RECT focus{label.left - 1, y - 1, std::min(label.right, need.right) + 1,
                             y + tm.tmHeight + 1};
            (void)DrawFocusRect(dc, &focus);
        }
        return;
    }

    // Push buttons: a default one has a dark frame around its face.
    RECT face = r;
    // The dark frame takes the outermost pixel on each side, and the face moves in by one so that
    // its own edge is not drawn over it.
    if (kind == BS_DEFPUSHBUTTON) {
        (void)FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
        face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
    }
    (void)DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (st.pushed ? DFCS_PUSHED : 0u));
    RECT label = face;
    // All four sides move, so the label keeps its size and its centred content shifts by exactly
    // one pixel right and down.
    if (st.pushed) {
        ++label.left;
        ++label.top;
        ++label.right;
        ++label.bottom;
    }
    if (image) {
        DrawImageIn(dc, st, label, true);
    } else {
        const UINT format = (style & BS_MULTILINE) != 0 ? DT_CENTER | DT_WORDBREAK
                                                        : DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        (void)DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, format);
    }
    if (focused) {
        // Measured from the face and not from the label, so the focus rectangle stays put while
        // the button is pressed.
        const int in = ScaledPixels(3);
        const RECT focus{face.left + in, face.top + in, face.right - in, face.bottom - in};
        (void)DrawFocusRect(dc, &focus);
    }
}

// Sent, not posted: the parent's handler has run by the time this returns and may have destroyed
// the control. Click therefore does this last, and its callers touch nothing of the window
// afterwards.
void Notify(HWND w, WORD code)
{
    if (const HWND parent = GetParent(w))
        (void)SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code),
                           reinterpret_cast<LPARAM>(w));
}

// A click: the auto kinds change their state first, then the parent hears of it.
void Click(HWND w)
{
    const UINT kind = ButtonKind(StyleOf(w));
    if (kind == BS_AUTOCHECKBOX || kind == BS_AUTO3STATE) {
        const UINT now = StateOf(w).check;
        // A two-state box toggles. A three-state one goes from unchecked to checked to
        // indeterminate and back to unchecked. The new value travels as BM_SETCHECK, so a subclass
        // sees it and the repaint comes with it.
        UINT next = now == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED;
        if (kind == BS_AUTO3STATE)
            next = now == BST_UNCHECKED ? BST_CHECKED
                                        : (now == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED);
        (void)SendMessageW(w, BM_SETCHECK, next, 0);
    } else if (kind == BS_AUTORADIOBUTTON) {
        // The other auto radio buttons of its group go off.
        const HWND parent = GetParent(w);
        if (parent != nullptr) {
            HWND other = w;
            // The group walk wraps round, so coming back to the button itself ends it. The bound
            // ends it too if the window's handlers change the group under way and the walk does
            // not return here.
            for (int guard = 0; guard < 1000; ++guard) {
                other = GetNextDlgGroupItem(parent, other, FALSE);
                if (other == nullptr || other == w)
                    break;
                // Other kinds of control may sit in the same group; the walk passes over them
                // without changing them.
                if (ButtonKind(StyleOf(other)) == BS_AUTORADIOBUTTON)
                    (void)SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        (void)SendMessageW(w, BM_SETCHECK, BST_CHECKED, 0);
    }
    // Comes after the state change, so a parent that asks for the check state in its handler reads
    // the new one. The kinds without an auto form reach this line unchanged, and the parent
    // decides on their check mark.
    Notify(w, BN_CLICKED);
}

// Repaints just when the state really changes, so the repeated WM_KEYDOWN of a held space bar does
// not redraw the button each time.
void SetPushed(HWND w, bool pushed)
{
    const bool changed = Change(w, [&](CControlState& st) {
        const bool was = st.pushed;
        st.pushed = pushed;
        return was != pushed;
    });
    if (changed)
        (void)InvalidateRect(w, nullptr, TRUE);
}

LRESULT PaintWith(HWND w, void (*paint)(HWND, HDC))
{
    // BeginPaint marks the update region as painted; without the pair WM_PAINT would keep coming.
    // EndPaint is reached even when there was no DC to draw in.
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(w, &ps);
    if (dc != nullptr)
        paint(w, dc);
    (void)EndPaint(w, &ps);
    return 0;
}

// Stores the new handle and answers the old one, as the image messages require. No image is
// deleted here: both the old and the new one stay the sender's to free.
LRESULT SetImage(HWND w, WPARAM type, LPARAM image)
{
    const HANDLE old = Change(w, [&](CControlState& st) {
        const HANDLE was = st.image;
        st.image = reinterpret_cast<HANDLE>(image);
        st.imageType = static_cast<UINT>(type);
        return was;
    });
    (void)InvalidateRect(w, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(old);
}

// The messages the static control answers as any plain control; false for one left to it.
bool PlainControlMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam,
                         void (*paint)(HWND, HDC), LRESULT dialogCode, LRESULT& result)
{
    switch (message) {
    case WM_PAINT:
        result = PaintWith(w, paint);
        return true;
    // Claims the background is erased, because the paint function fills it itself. Erasing here as
    // well would show as flicker.
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_GETDLGCODE:
        result = dialogCode;
        return true;
    case WM_SETTEXT:
    case WM_ENABLE:
        // The default procedure stores the new text or enabled state first, so the paint that
        // follows shows it.
        result = DefWindowProcW(w, message, wParam, lParam);
        (void)InvalidateRect(w, nullptr, TRUE);
        return true;
    }
    return false;
}

// An empty result marks a message this procedure does not answer. The messages it shares with
// other plain controls are tried first, and the image messages follow.
std::optional<LRESULT> StaticProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (PlainControlMessage(w, message, wParam, lParam, PaintStatic, DLGC_STATIC, result))
        return result;
    switch (message) {
    case STM_SETIMAGE:
        return SetImage(w, wParam, lParam);
    case STM_SETICON:
        // STM_SETICON carries the icon in wParam, where STM_SETIMAGE has the image type, so it is
        // turned into the general form.
        return SetImage(w, IMAGE_ICON, static_cast<LPARAM>(wParam));
    case STM_GETIMAGE:
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(StateOf(w).image);
    }
    return std::nullopt;
}

// A press from the mouse sets both tracking and pushed, one from the space bar pushed alone. The
// release clears them and clicks if the press still holds: for the mouse when it ends inside the
// button, for the key when pushed was not cancelled by a loss of focus.
std::optional<LRESULT> ButtonProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        return PaintWith(w, PaintButton);
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        // A group box lets clicks through to the controls it holds.
        if (ButtonKind(StyleOf(w)) == BS_GROUPBOX)
            return HTTRANSPARENT;
        break;
    // The dialog code looks for its default button through this answer: DM_GETDEFID takes the
    // first child that reports DLGC_DEFPUSHBUTTON.
    case WM_GETDLGCODE: {
        const UINT kind = ButtonKind(StyleOf(w));
        if (kind == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (kind == BS_PUSHBUTTON || kind == BS_PUSHBOX || kind == BS_OWNERDRAW)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(kind))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (kind == BS_GROUPBOX)
            return DLGC_STATIC;
        return DLGC_BUTTON;
    }
    case BM_GETCHECK:
        return static_cast<LRESULT>(StateOf(w).check);
    case BM_SETCHECK: {
        const UINT kind = ButtonKind(StyleOf(w));
        if (!IsCheckKind(kind))
            return 0;
        UINT value = static_cast<UINT>(wParam);
        // Two-state kinds have no third state, so a request for it leaves them checked.
        if (value == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE)
            value = BST_CHECKED;
        // The mask keeps the value clear of BST_PUSHED (4) and BST_FOCUS (8), which BM_GETSTATE
        // combines with it: a checked, pressed button with the focus answers 1 + 4 + 8 = 13.
        Change(w, [&](CControlState& st) { st.check = value & 3u; });
        (void)InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    case BM_GETSTATE: {
        const CControlState st = StateOf(w);
        return static_cast<LRESULT>(st.check | (st.pushed ? BST_PUSHED : 0u) |
                                    (GetFocus() == w ? BST_FOCUS : 0u));
    }
    case BM_SETSTATE:
        SetPushed(w, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        // The low 16 bits hold the button's own styles and are replaced whole; the window styles
        // above them stay. A style of 0x50010000 with wParam 1 becomes 0x50010001, a default push
        // button.
        const DWORD style = StyleOf(w);
        (void)SetWindowLongPtrW(w, GWL_STYLE,
                                static_cast<LONG_PTR>((style & ~0xFFFFu) | (wParam & 0xFFFFu)));
        if (LOWORD(static_cast<DWORD>(lParam)) != 0)
            (void)InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    case BM_SETIMAGE:
        return SetImage(w, wParam, lParam);
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(StateOf(w).image);
    case BM_CLICK:
        if (IsWindowEnabled(w))
            Click(w);
        return 0;
    case WM_LBUTTONDOWN:
        if ((StyleOf(w) & WS_TABSTOP) != 0 || ButtonKind(StyleOf(w)) != BS_GROUPBOX)
            (void)SetFocus(w);
        // Kept apart from pushed, which BM_SETSTATE and the space bar set as well: a release
        // counts as a click only after a press of the mouse on this button. The capture makes the
        // release arrive here even outside the window.
        Change(w, [](CControlState& st) { st.tracking = true; });
        SetPushed(w, true);
        (void)SetCapture(w);
        return 0;
    case WM_LBUTTONUP: {
        // Reads and clears in one access, so a single press can give no more than one click.
        const bool tracking =
            Change(w, [](CControlState& st) { return std::exchange(st.tracking, false); });
        SetPushed(w, false);
        // The capture goes before the click is reported, since the parent may open a dialog or
        // destroy the button in its handler.
        if (GetCapture() == w)
            (void)ReleaseCapture();
        RECT r{};
        (void)GetClientRect(w, &r);
        // With the capture held the position can be negative, and these macros keep the sign;
        // plain LOWORD would turn -5 into 65531. The right and bottom edges are outside: in a
        // width of 75, x = 74 still clicks and 75 does not.
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (tracking && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            Click(w);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            SetPushed(w, true);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE) {
            // Read before it is cleared: a space bar released after the focus came from elsewhere
            // finds no press here and does not click.
            const bool pushed = StateOf(w).pushed;
            SetPushed(w, false);
            if (pushed)
                Click(w);
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT: {
        // Each of these messages changes how the button looks, so it is redrawn after the default
        // handling. Losing the focus also cancels a press in progress.
        const LRESULT r = DefWindowProcW(w, message, wParam, lParam);
        if (message == WM_KILLFOCUS)
            SetPushed(w, false);
        (void)InvalidateRect(w, nullptr, TRUE);
        return r;
    }
    }
    return std::nullopt;
}

bool Register(const char16_t* name, WNDPROC proc, LPCWSTR cursor)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // CS_GLOBALCLASS lets windows created by any module of the process use the class.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursorW(nullptr, cursor);
    wc.lpszClassName = name;
    return QvPlatform::EnsureSystemClass(wc);
}

} // namespace

namespace QvPlatform {

// From here on come the entry points for the other control files, which cannot reach the helpers
// in the unnamed namespace.
DWORD ControlStyle(HWND w)
{
    return StyleOf(w);
}

std::u16string ControlText(HWND w)
{
    return TextOf(w);
}

HBRUSH ControlBrush(HWND w, HDC dc, UINT message)
{
    return ColorFromParent(w, dc, message);
}

void NotifyParent(HWND w, WORD code)
{
    Notify(w, code);
}

LRESULT PaintControl(HWND w, void (*paint)(HWND, HDC))
{
    return PaintWith(w, paint);
}

CControlFont::CControlFont(HWND w, HDC dc) : m_dc(dc)
{
    const auto font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
    if (font != nullptr)
        m_old = SelectObject(dc, font);
}

CControlFont::~CControlFont()
{
    if (m_old != nullptr)
        (void)SelectObject(m_dc, m_old);
}

int ControlLineHeight(HWND w)
{
    const HDC dc = GetDC(nullptr);
    TEXTMETRICW tm{};
    {
        // The inner block ends the font's selection before the DC is released.
        CControlFont font(w, dc);
        (void)GetTextMetricsW(dc, &tm);
    }
    (void)ReleaseDC(nullptr, dc);
    // The structure stays zero if the metrics cannot be read; the lower bound keeps the height
    // usable as a divisor.
    return std::max<int>(1, tm.tmHeight);
}

int ControlTextWidth(HWND w, std::u16string_view text)
{
    if (text.empty())
        return 0;
    const HDC dc = GetDC(nullptr);
    SIZE size{};
    {
        CControlFont font(w, dc);
        (void)GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    }
    (void)ReleaseDC(nullptr, dc);
    return size.cx;
}

bool RegisterControlClass(const char16_t* name, WNDPROC proc, LPCWSTR cursor)
{
    return Register(name, proc, cursor);
}

// True means that a class of this name exists, whoever registered it. An existing one is taken as
// it is, and its procedure is not compared with the one passed in.
bool EnsureSystemClass(const WNDCLASSEXW& wc)
{
    WNDCLASSEXW existing{};
    if (GetClassInfoExW(nullptr, wc.lpszClassName, &existing))
        return true;
    // Another thread may have registered it meanwhile.
    return RegisterClassExW(&wc) != 0 || GetClassInfoExW(nullptr, wc.lpszClassName, &existing);
}

bool EnsureSystemControls()
{
    // Registered once per machine: the classes go with a reset.
    static NoDestructor<std::atomic<bool>> done(
        kSetUp, [](std::atomic<bool>* d) { OnMachineReset([d] { d->store(false); }); });
    if (done->load())
        return true;
    // Stops at the first class that fails. The flag then stays false, so the next call goes
    // through the whole list again.
    const bool ok = RegisterControl<CControlState, StaticProc>(kStatic, IDC_ARROW) &&
                    RegisterControl<CControlState, ButtonProc>(kButton, IDC_ARROW) &&
                    RegisterEditClass() && RegisterListClasses() && RegisterScrollBarClass() &&
                    RegisterDialogClass();
    done->store(ok);
    return ok;
}

} // namespace QvPlatform
