// The painting cycle: update regions, WM_NCPAINT, WM_ERASEBKGND and WM_PAINT, the DCs of windows
// on their top-level window's surface, and pictures of those surfaces.
#include "platform/user/internal/WindowSurface.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/WinSystem.h"
#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuWindows.h"
#include "platform/engine/internal/EngObjects.h"
#include "platform/gdi/internal/GdiContext.h"
#include "platform/gdi/internal/Screen.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/IconStore.h"
#include "platform/user/internal/Theme.h"

using namespace QvPlatform;

namespace {

// Gives each top-level window one 32-bit bitmap and runs the painting that fills it. Redraw notes
// in the window records what is out of date, as update rectangles and due flags, and NextToPaint
// and PaintNow act on those notes. BeginPaint takes the region out of the record, and NewWindowDc
// ties a DC to the root's bitmap, shifted to the window and clipped to what shows. PictureOfWindow
// later reads the same bitmap. Window records are guarded by the window system's lock and the
// bitmap map by its own; the code here sends messages only after letting go of both.
struct CSurfaces
{
    std::mutex lock;
    std::unordered_map<HWND, std::shared_ptr<CGdiBitmap>> byRoot;
};

// The first call also registers a reset hook that empties the map. Clearing drops only the map's
// own references, so a DC that still shares a bitmap keeps it alive.
CSurfaces& Surfaces()
{
    static NoDestructor<CSurfaces> state(kSetUp, [](CSurfaces* s) {
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->byRoot.clear();
        });
    });
    return *state;
}

// Right and bottom edges are exclusive, so left 5 with right 5 holds no pixel. Inverted edges
// count as empty too.
bool Empty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

RECT Moved(RECT r, LONG dx, LONG dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// An empty rectangle becomes an empty list, so CombineRects is not handed a rectangle without area
// from here.
std::vector<RECT> Rects(const RECT& r)
{
    return Empty(r) ? std::vector<RECT>{} : std::vector<RECT>{r};
}

// The window's top left corner on its root's surface; caller holds the lock.
POINT SurfaceOrigin(CWindowSystem& s, const CWindow& w)
{
    POINT at{0, 0};
    const CWindow* c = &w;
    // The root's own position is never added, so its window corner is 0,0 on the surface. A child
    // at 10,20 in a root whose insets are 8 left and 31 top lands at 18,51; a deeper window adds
    // one such step for each parent.
    while (c->parent != nullptr) {
        auto p = FindWindowRecord(s, c->parent);
        if (!p)
            break;
        const RECT in = FrameInsets(*p, ScreenDpi());
        at.x += c->rect.left + in.left;
        at.y += c->rect.top + in.top;
        c = p.get();
    }
    return at;
}

// The result is not clamped: a window smaller than its own frame gives inverted edges, which Rects
// then turns into no area.
RECT ClientOnSurface(CWindowSystem& s, const CWindow& w)
{
    const POINT at = SurfaceOrigin(s, w);
    const RECT in = FrameInsets(w, ScreenDpi());
    return RECT{at.x + in.left, at.y + in.top, at.x + (w.rect.right - w.rect.left) - in.right,
                at.y + (w.rect.bottom - w.rect.top) - in.bottom};
}

RECT WindowOnSurface(CWindowSystem& s, const CWindow& w)
{
    const POINT at = SurfaceOrigin(s, w);
    return RECT{at.x, at.y, at.x + (w.rect.right - w.rect.left),
                at.y + (w.rect.bottom - w.rect.top)};
}

// If a parent's record is gone, the climb ends at the last window found, so the result is null
// only when the argument was.
std::shared_ptr<CWindow> RootOf(CWindowSystem& s, std::shared_ptr<CWindow> w)
{
    while (w && w->parent != nullptr) {
        auto p = FindWindowRecord(s, w->parent);
        if (!p)
            break;
        w = p;
    }
    return w;
}

// Where the window shows on its root's surface: its own rectangle inside every parent's client
// area, less its visible children (WS_CLIPCHILDREN) and the siblings above it (WS_CLIPSIBLINGS).
// The root shows whether it is visible or not: nothing is on a screen. Caller holds the lock.
std::vector<RECT> VisibleOnSurface(CWindowSystem& s, const CWindow& w, bool whole)
{
    std::vector<RECT> shown = Rects(whole ? WindowOnSurface(s, w) : ClientOnSurface(s, w));
    const CWindow* c = &w;
    while (c->parent != nullptr) {
        // Tested for the window and for each parent below the root, so one hidden ancestor hides
        // the whole branch. The loop ends before the root is tested.
        if ((c->style & WS_VISIBLE) == 0)
            return {};
        auto p = FindWindowRecord(s, c->parent);
        if (!p)
            return {};
        shown = CombineRects(shown, Rects(ClientOnSurface(s, *p)), RGN_AND);
        if ((c->style & WS_CLIPSIBLINGS) != 0)
            for (HWND above : p->children) {
                // The list runs from the top of the stacking order down, so only the siblings
                // listed before this window can cover it.
                if (above == c->handle)
                    break;
                auto a = FindWindowRecord(s, above);
                if (a && (a->style & WS_VISIBLE) != 0)
                    shown = CombineRects(shown, Rects(WindowOnSurface(s, *a)), RGN_DIFF);
            }
        c = p.get();
    }
    // Only a client DC leaves the children out; a DC for the whole window may draw across them.
    if (!whole && (w.style & WS_CLIPCHILDREN) != 0)
        for (HWND child : w.children) {
            auto k = FindWindowRecord(s, child);
            if (k && (k->style & WS_VISIBLE) != 0)
                shown = CombineRects(shown, Rects(WindowOnSurface(s, *k)), RGN_DIFF);
        }
    return shown;
}

// The root's surface at its window size, made or remade; null past the bound (the last error
// set).
std::shared_ptr<CGdiBitmap> SurfaceFor(HWND root, SIZE size)
{
    // Refused before the map is touched, so a size past the bound neither adds an entry nor
    // replaces a surface already there.
    if (size.cx > QVPF_MAX_SURFACE_SIDE || size.cy > QVPF_MAX_SURFACE_SIDE) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A window of no width or height still gets a 1 by 1 bitmap, so a DC can be made for it.
    size.cx = std::max<LONG>(size.cx, 1);
    size.cy = std::max<LONG>(size.cy, 1);
    CSurfaces& all = Surfaces();
    std::lock_guard guard(all.lock);
    auto& slot = all.byRoot[root];
    // The same size keeps the bitmap and its pixels. Any other size makes a new bitmap and copies
    // nothing over; DCs opened earlier go on sharing the old one.
    if (slot && slot->so != nullptr && slot->so->sizlBitmap.cx == size.cx &&
        slot->so->sizlBitmap.cy == size.cy)
        return slot;
    // Surfaces of windows gone are dropped when another is made.
    std::erase_if(all.byRoot,
                  [&](const auto& entry) { return entry.first != root && !IsWindow(entry.first); });
    // The reference stays good after the erase above, because an unordered_map keeps references to
    // the entries that remain. A failed allocation leaves null in the slot, which the size test
    // treats as no surface, so the next call tries again.
    slot = NewGdiBitmap(size.cx, size.cy, 32);
    if (!slot)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return slot;
}

// Must follow every change to update or internalPaint, since PaintOrder and PaintNow look only at
// needsPaint.
void MarkPaint(CWindow& w)
{
    w.needsPaint = !w.update.empty() || w.internalPaint;
}

RECT ClientRectOf(CWindowSystem&, const CWindow& w)
{
    const RECT in = FrameInsets(w, ScreenDpi());
    return RECT{0, 0, std::max<LONG>(0, w.rect.right - w.rect.left - in.left - in.right),
                std::max<LONG>(0, w.rect.bottom - w.rect.top - in.top - in.bottom)};
}

// Invalidates or validates the part (client coordinates; null: all) of the window and of the
// children the flags take in; caller holds the lock.
void Redraw(CWindowSystem& s, CWindow& w, const std::vector<RECT>* part, UINT flags, bool top)
{
    // A hidden child ends the walk for its whole branch. The window named by the caller goes on
    // even when hidden, so that it can still be validated and its children reached.
    if ((w.style & WS_VISIBLE) == 0 && !top)
        return;
    const RECT client = ClientRectOf(s, w);
    // Null means the whole client area, while a list with nothing in it means no area at all.
    // Callers have to keep the two apart.
    const std::vector<RECT> area =
        part != nullptr ? CombineRects(*part, Rects(client), RGN_AND) : Rects(client);
    if ((flags & RDW_INVALIDATE) != 0) {
        if ((w.style & WS_VISIBLE) != 0) {
            // The new area is added to what is already due. An erase is noted only when some area
            // is left after the cut to the client, but a frame is noted whatever the area.
            w.update = CombineRects(w.update, area, RGN_OR);
            if ((flags & RDW_ERASE) != 0 && !area.empty())
                w.eraseDue = true;
            if ((flags & RDW_FRAME) != 0)
                w.frameDue = true;
        }
    } else if ((flags & RDW_VALIDATE) != 0) {
        // Taking away a part leaves the erase due for the rest; it is dropped only once nothing
        // remains to be painted.
        w.update = CombineRects(w.update, area, RGN_DIFF);
        if (w.update.empty())
            w.eraseDue = false;
        if ((flags & RDW_NOFRAME) != 0)
            w.frameDue = false;
    }
    if ((flags & RDW_INTERNALPAINT) != 0 && (w.style & WS_VISIBLE) != 0)
        w.internalPaint = true;
    if ((flags & RDW_NOINTERNALPAINT) != 0)
        w.internalPaint = false;
    if ((flags & RDW_NOERASE) != 0)
        w.eraseDue = false;
    MarkPaint(w);

    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither given, a parent with WS_CLIPCHILDREN
    // leaves its children alone, and one without it passes the area on because its drawing runs
    // over them.
    const bool children = (flags & RDW_ALLCHILDREN) != 0 ||
                          ((flags & RDW_NOCHILDREN) == 0 && (w.style & WS_CLIPCHILDREN) == 0);
    if (!children)
        return;
    for (HWND h : w.children) {
        auto c = FindWindowRecord(s, h);
        if (!c)
            continue;
        std::vector<RECT> mapped;
        const RECT in = FrameInsets(*c, ScreenDpi());
        // From the parent's client coordinates to the child's: for a child at x 10 with a left
        // inset of 2, dx is -12, so x 30 becomes 18. The child's own call cuts the result to its
        // client area.
        const LONG dx = -(c->rect.left + in.left), dy = -(c->rect.top + in.top);
        for (const RECT& r : area)
            mapped.push_back(Moved(r, dx, dy));
        Redraw(s, *c, &mapped, flags & ~(RDW_NOCHILDREN), false);
    }
}

// Searches depth first, a parent before its children and the children from the bottom of the
// stacking order up. A window of another thread is passed over but its children are still
// searched; a window no longer alive ends its branch.
bool PaintOrder(CWindowSystem& s, const CWindow& w, DWORD thread, HWND& found)
{
    if (w.life != EWindowLife::Alive)
        return false;
    if (w.threadId == thread && w.needsPaint) {
        found = w.handle;
        return true;
    }
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it)
        if (auto c = FindWindowRecord(s, *it); c && PaintOrder(s, *c, thread, found))
            return true;
    return false;
}

// Paints the window now, then its children: WM_NCPAINT for a frame due, WM_PAINT for an update.
void PaintNow(HWND window, bool children)
{
    bool frame = false, paint = false;
    std::vector<HWND> kids;
    {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        auto w = FindWindowRecord(s, window);
        if (!w || w->life != EWindowLife::Alive)
            return;
        // The flag is taken under the lock before the message goes out, so a BeginPaint reached
        // later does not send WM_NCPAINT again for the same request. needsPaint is only read here;
        // BeginPaint or a validation clears it.
        frame = std::exchange(w->frameDue, false);
        paint = w->needsPaint;
        // The handles are copied because a message handler may change the tree. A child destroyed
        // in the meantime fails the record and life test when its turn comes.
        kids.assign(w->children.rbegin(), w->children.rend());
    }
    if (frame)
        (void)SendMessageW(window, WM_NCPAINT, 1, 0);
    if (paint)
        (void)SendMessageW(window, WM_PAINT, 0, 0);
    if (children)
        for (HWND k : kids)
            PaintNow(k, true);
}

} // namespace

namespace QvPlatform {

// Takes no lock itself, so the caller must hold the window system's. Trees are tried in topLevel
// order, and null means that nothing of this thread needs painting.
HWND NextToPaint(CWindowSystem& s, DWORD thread)
{
    HWND found = nullptr;
    for (HWND h : s.topLevel)
        if (auto w = FindWindowRecord(s, h); w && PaintOrder(s, *w, thread, found))
            return found;
    return nullptr;
}

void DropSurface(HWND window)
{
    std::shared_ptr<CGdiBitmap> gone; // freed outside the lock
    CSurfaces& all = Surfaces();
    // Declared after the pointer above, so it is destroyed first and the lock is already free when
    // the bitmap's last reference may go.
    std::lock_guard guard(all.lock);
    if (const auto it = all.byRoot.find(window); it != all.byRoot.end()) {
        gone = std::move(it->second);
        all.byRoot.erase(it);
    }
}

// The frame is marked by hand because Redraw marks it only on a visible window; a hidden one would
// otherwise lose it. Caller holds the lock.
void InvalidateWhole(CWindowSystem& s, CWindow& w)
{
    w.frameDue = true;
    Redraw(s, w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN, true);
}

// Works out origin, size and visible part under the window system's lock, then finds the surface,
// and only then makes the DC. Null for the region means no cut beyond what is visible; an empty
// list means that nothing may be drawn.
HDC NewWindowDc(HWND window, bool whole, const std::vector<RECT>* only)
{
    std::shared_ptr<CGdiBitmap> surface;
    POINT origin{};
    std::vector<RECT> visible;
    {
        CWindowSystem& s = WindowSystem();
        std::unique_lock guard(s.lock);
        auto w = FindWindowOrFail(s, window);
        if (!w)
            return nullptr;
        auto root = RootOf(s, w);
        const SIZE size{root->rect.right - root->rect.left, root->rect.bottom - root->rect.top};
        const HWND rootHandle = root->handle;
        const RECT at = whole ? WindowOnSurface(s, *w) : ClientOnSurface(s, *w);
        origin = POINT{at.left, at.top};
        visible = VisibleOnSurface(s, *w, whole);
        // Let go before SurfaceFor takes the surfaces' lock, so the two are not nested here. The
        // values needed afterwards have been copied out.
        guard.unlock();
        surface = SurfaceFor(rootHandle, size);
        if (!surface)
            return nullptr;
    }
    // The visible part in the DC's own coordinates, cut to the paint's region.
    for (RECT& r : visible)
        r = Moved(r, -origin.x, -origin.y);
    // Both lists are in the DC's coordinates by now; cutting before the move would compare surface
    // positions with client ones.
    if (only != nullptr)
        visible = CombineRects(visible, *only, RGN_AND);
    // A screen DC with GDI's defaults, then what makes it the window's.
    const HDC hdc = NewScreenDc();
    auto dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    // The DC shares ownership, so it can go on drawing on this bitmap after a resize or
    // DropSurface has taken it out of the map.
    dc->windowSurface = std::move(surface);
    dc->windowOrigin = POINTL{origin.x, origin.y};
    // A DC that may draw nowhere keeps one empty rectangle, so it clips everything.
    dc->visible = visible.empty() ? std::vector<RECTL>{RECTL{0, 0, 0, 0}} : visible;
    dc->window = window;
    return hdc;
}

// True means the message was dealt with and the answer is set; false leaves the answer untouched
// for the caller.
bool DefaultPaint(HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT& answer)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        // BeginPaint validates the window even though nothing is drawn, which keeps the same
        // update from asking for WM_PAINT again.
        if (BeginPaint(window, &ps) != nullptr)
            (void)EndPaint(window, &ps);
        answer = 0;
        return true;
    }
    case WM_NCPAINT: {
        const HDC dc = GetWindowDC(window);
        if (dc != nullptr) {
            DrawWindowFrame(window, dc);
            (void)ReleaseDC(window, dc);
        }
        answer = 0;
        return true;
    }
    case WM_ERASEBKGND: {
        auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND));
        const auto value = reinterpret_cast<ULONG_PTR>(brush);
        // COLOR_ index + 1 stands for that system colour's brush.
        if (value != 0 && value <= COLOR_MAX_INDEX + 1)
            brush = GetSysColorBrush(static_cast<int>(value - 1));
        // Without a brush nothing is filled, and the 0 makes BeginPaint report through fErase that
        // the background is still to be erased.
        if (brush == nullptr) {
            answer = 0;
            return true;
        }
        RECT client{};
        (void)GetClientRect(window, &client);
        answer = FillRect(reinterpret_cast<HDC>(wParam), &client, brush) != 0 ? 1 : 0;
        return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        const auto dc = reinterpret_cast<HDC>(wParam);
        // Edit and list boxes get the window colours, the other controls the button face. The text
        // background is set to the same colour as the brush, so text does not stand out in a box
        // of its own.
        const bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
        const int back = field ? COLOR_WINDOW : COLOR_3DFACE;
        (void)SetTextColor(dc, GetSysColor(field ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
        (void)SetBkColor(dc, GetSysColor(back));
        answer = reinterpret_cast<LRESULT>(GetSysColorBrush(back));
        return true;
    }
    }
    return false;
}

// The dialog itself is asked for the brush, so its handler can choose the background. With no
// brush the answer is 0, meaning not erased.
LRESULT EraseDialogBackground(HWND dialog, HDC dc)
{
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dialog)));
    if (brush == nullptr)
        return 0;
    RECT client{};
    (void)GetClientRect(dialog, &client);
    return FillRect(dc, &client, brush) != 0 ? 1 : 0;
}

// Only reads what has already been drawn and sends no message. The picture comes back empty when
// the window has no record, its root has no surface, or no part of it lies on the surface.
QvEmu::CPicture PictureOfWindow(HWND window)
{
    QvEmu::CPicture picture;
    RECT at{};
    HWND rootHandle = nullptr;
    {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        auto w = FindWindowRecord(s, window);
        if (!w)
            return picture;
        at = WindowOnSurface(s, *w);
        rootHandle = RootOf(s, w)->handle;
    }
    std::shared_ptr<CGdiBitmap> surface;
    {
        CSurfaces& all = Surfaces();
        std::lock_guard guard(all.lock);
        const auto it = all.byRoot.find(rootHandle);
        if (it != all.byRoot.end())
            surface = it->second;
    }
    if (!surface || surface->so == nullptr)
        return picture;
    const SIZEL size = surface->so->sizlBitmap;
    // A child may reach past its root: edges from -5 to 120 on a surface 100 wide become 0 to 100.
    // The row reads below rely on this cut.
    at = RECT{std::max<LONG>(at.left, 0), std::max<LONG>(at.top, 0), std::min(at.right, size.cx),
              std::min(at.bottom, size.cy)};
    if (Empty(at))
        return picture;
    picture.width = at.right - at.left;
    picture.height = at.bottom - at.top;
    picture.dpi = ScreenDpi();
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    const CColorFormat format = FormatOf(surface->so);
    std::vector<uint32_t> row(static_cast<size_t>(picture.width));
    for (LONG y = 0; y < picture.height; ++y) {
        ReadRow(surface->so, at.top + y, at.left, picture.width, row.data());
        // Pixels are turned from the bitmap's own format into RGB, and the mask clears the top
        // byte so that only the 24 colour bits remain.
        for (LONG x = 0; x < picture.width; ++x)
            picture.pixels[static_cast<size_t>(y) * picture.width + x] =
                format.ToRgb(row[static_cast<size_t>(x)]) & 0xFFFFFF;
    }
    return picture;
}

} // namespace QvPlatform

namespace {

// Runs the step on the window's record under the window system's lock; false, with the last
// error set, when there is no such window.
template <class Step>
bool UnderWindowLock(HWND window, Step&& step)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowOrFail(s, window);
    if (!w)
        return false;
    // The step runs with the lock held, so it should only change records; messages and DC work
    // belong after the return.
    step(s, *w);
    return true;
}

} // namespace

extern "C" {

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags)
{
    std::vector<RECT> part;
    bool some = false;
    // A region takes precedence over the rectangle. The flag keeps an empty region, which touches
    // nothing, apart from no region and no rectangle, which means the whole client area.
    if (hrgnUpdate != nullptr) {
        auto region = FindGdiObjectAs<CGdiRegion>(hrgnUpdate, EGdiKind::Region);
        if (!region) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        part = region->rects;
        some = true;
    } else if (lprcUpdate != nullptr) {
        part = Rects(*lprcUpdate);
        some = true;
    }
    if (!UnderWindowLock(hWnd, [&](CWindowSystem& s, CWindow& w) {
            Redraw(s, w, some ? &part : nullptr, flags, true);
        }))
        return FALSE;
    // Done after the lock is released, because PaintNow takes it again and runs the window's
    // handlers.
    if ((flags & RDW_UPDATENOW) != 0)
        PaintNow(hWnd, (flags & RDW_NOCHILDREN) == 0);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    const bool found = UnderWindowLock(hWnd, [&](CWindowSystem& s, CWindow& w) {
        std::vector<RECT> part;
        if (lpRect != nullptr)
            part = Rects(*lpRect);
        // For a hidden window the call succeeds but marks nothing, its children included.
        if ((w.style & WS_VISIBLE) != 0)
            Redraw(s, w, lpRect != nullptr ? &part : nullptr,
                   RDW_INVALIDATE | (bErase ? RDW_ERASE : 0u), true);
    });
    return found ? TRUE : FALSE;
}

BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase)
{
    return RedrawWindow(hWnd, nullptr, hRgn, RDW_INVALIDATE | (bErase ? RDW_ERASE : 0u));
}

// Children keep their own regions. Only a null rectangle, which validates the whole client area,
// also cancels a pending internal paint.
BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect)
{
    const bool found = UnderWindowLock(hWnd, [&](CWindowSystem& s, CWindow& w) {
        std::vector<RECT> part;
        if (lpRect != nullptr)
            part = Rects(*lpRect);
        Redraw(s, w, lpRect != nullptr ? &part : nullptr,
               RDW_VALIDATE | RDW_NOCHILDREN | (lpRect == nullptr ? RDW_NOINTERNALPAINT : 0u),
               true);
    });
    return found ? TRUE : FALSE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase)
{
    RECT box{};
    bool erase = false;
    if (!UnderWindowLock(hWnd, [&](CWindowSystem&, CWindow& w) {
            // Grows one box around all the rectangles: 0,0,10,10 and 20,5,30,15 give 0,0,30,15.
            // The first is taken as it is, since joining it to the zero box would wrongly pull in
            // the corner at 0,0.
            for (const RECT& r : w.update)
                box = Empty(box)
                          ? r
                          : RECT{std::min(box.left, r.left), std::min(box.top, r.top),
                                 std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
            // The due erase is claimed under the lock and carried out below, so a later BeginPaint
            // does not repeat it.
            erase = bErase && w.eraseDue;
            if (erase)
                w.eraseDue = false;
        }))
        return FALSE;
    if (erase) {
        const HDC dc = NewWindowDc(hWnd, false);
        if (dc != nullptr) {
            (void)SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            (void)ReleaseDC(hWnd, dc);
        }
    }
    if (lpRect != nullptr)
        *lpRect = box;
    return Empty(box) ? FALSE : TRUE;
}

BOOL WINAPI UpdateWindow(HWND hWnd)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only this window is painted, not its children, and a message goes out only if a frame or an
    // update is due.
    PaintNow(hWnd, false);
    return TRUE;
}

// The frame comes first, then the region is taken and validated, then the DC is made and the
// background erased. The record is looked up again after WM_NCPAINT, because that handler may have
// changed or destroyed the window.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    if (lpPaint == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *lpPaint = PAINTSTRUCT{};
    bool frame = false;
    if (!UnderWindowLock(
            hWnd, [&](CWindowSystem&, CWindow& w) { frame = std::exchange(w.frameDue, false); }))
        return nullptr;
    if (frame)
        (void)SendMessageW(hWnd, WM_NCPAINT, 1, 0);
    std::vector<RECT> update;
    bool erase = false;
    // The region is validated whether anything is drawn or not.
    if (!UnderWindowLock(hWnd, [&](CWindowSystem&, CWindow& w) {
            // The region is moved out before any drawing, so whatever is invalidated during the
            // paint starts a new region and brings another WM_PAINT.
            update = std::exchange(w.update, {});
            erase = std::exchange(w.eraseDue, false);
            w.internalPaint = false;
            MarkPaint(w);
        }))
        return nullptr;
    RECT box{};
    for (const RECT& r : update)
        box = Empty(box) ? r
                         : RECT{std::min(box.left, r.left), std::min(box.top, r.top),
                                std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
    lpPaint->rcPaint = box;
    // Clipped to the region just taken; if that was empty, the DC is still made but clips
    // everything.
    const HDC dc = NewWindowDc(hWnd, false, &update);
    lpPaint->hdc = dc;
    if (dc == nullptr)
        return nullptr;
    // Stays TRUE only when an erase was due and the handler answered 0, which leaves the
    // background to the caller.
    lpPaint->fErase = TRUE;
    if (erase && SendMessageW(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0)
        lpPaint->fErase = FALSE;
    if (!erase)
        lpPaint->fErase = FALSE;
    return dc;
}

// Only gives back the DC, as BeginPaint has already validated the region.
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    if (lpPaint == nullptr || lpPaint->hdc == nullptr)
        return TRUE;
    (void)ReleaseDC(hWnd, lpPaint->hdc);
    return TRUE;
}

// The address of a static serves as a unique handle that is not null. GetDC and GetWindowDC
// compare against it and give a plain screen DC.
HWND WINAPI GetDesktopWindow()
{
    static int desktop = 0;
    return reinterpret_cast<HWND>(&desktop);
}

HDC WINAPI GetDC(HWND window)
{
    // A window's DC draws on its surface; the desktop's serves metrics only.
    if (window != nullptr && window != GetDesktopWindow())
        return NewWindowDc(window, false);
    return NewScreenDc();
}

HDC WINAPI GetWindowDC(HWND hWnd)
{
    if (hWnd == nullptr || hWnd == GetDesktopWindow())
        return GetDC(nullptr);
    return NewWindowDc(hWnd, true);
}

} // extern "C"

namespace QvEmu {

CPicture SnapshotWindow(HWND window)
{
    if (!IsWindow(window))
        return {};
    // The whole tree, frame and all, repainted through its messages.
    {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        if (auto w = FindWindowRecord(s, window)) {
            const DWORD style = w->style;
            // The style is lent and put back under one lock, so no other holder of the lock sees
            // the change. Redraw needs it to mark a hidden root, while PaintNow does not ask about
            // visibility.
            w->style |= WS_VISIBLE; // the root paints whether it is shown or not
            InvalidateWhole(s, *w);
            w->style = style;
        }
    }
    PaintNow(window, true);
    return PictureOfWindow(window);
}

CGdiCounts LiveGdiCounts()
{
    return CGdiCounts{CountGdiObjects(), LiveIcons(), CountDcs()};
}

CPicture WindowPicture(HWND window)
{
    return PictureOfWindow(window);
}

// An empty picture gives false before SavePng is called.
bool SaveWindowPng(HWND window, const std::filesystem::path& file)
{
    const CPicture picture = SnapshotWindow(window);
    return !picture.Empty() && SavePng(picture, file);
}

} // namespace QvEmu
