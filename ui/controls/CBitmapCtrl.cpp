// The picture controls.
#include "ui/controls/CBitmapCtrl.h"

#include <algorithm>
#include <charconv>

#include "core/constraints/CCstMessageCreator.h"
#include "core/interfaces/IDataMgr.h"
#include "core/util/TextConvert.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/WinModule.h"

namespace Qvpf {

namespace {

// Shows a feature's picture in a dialog control and, in the click classes, lets a click choose the
// next option or open a dialog. An update subclasses the window and, when something changed,
// invalidates its area of the dialog; the WM_PAINT that follows comes to WindowProc and OnPaint.
// There the picture entries are gathered, composed on a copy of the window's background at 96 DPI
// and stretched to the screen's DPI. Prepared pictures and the background copy are kept between
// paints and freed by the destructor. A mixed image draws several pictures at offsets, otherwise
// one picture sets the control's size.
constexpr int kDesignDpi = 96;

// The picture id of "*Bitmap:" values: the second of exactly two.
int32_t PictureIdOf(const std::vector<std::string>& values)
{
    // Any other count gives 0, an id that FindPictureModule and LoadPictureBitmap refuse, so
    // nothing is drawn for it.
    return values.size() == 2 ? PictureNumberOf(values[1]) : 0;
}

SIZE BitmapSize(HBITMAP bitmap)
{
    // A null or unreadable bitmap measures 0 by 0, which DrawPictures takes as nothing to draw.
    BITMAP info{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(info), &info) == 0)
        return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

SIZE ClientSize(HWND window)
{
    RECT client{};
    (void)GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

} // namespace

int32_t PictureNumberOf(const std::string& text)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12" gives 12 and "-5" gives -5, but "12a", " 12", "+12",
    // empty text and a value beyond 32 bits all give 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

void ShowHandCursor(HWND window)
{
    // A disabled or hidden control leaves the cursor as it is.
    if (IsWindowEnabled(window) && IsWindowVisible(window))
        (void)SetCursor(LoadCursorW(nullptr, IDC_HAND));
}

// The rectangle is converted as its two corner points, from screen coordinates to the dialog's
// client coordinates, which MoveWindow and RedrawWindow need for a child of the dialog.
RECT WindowRectInDialog(HWND window, HWND dialog)
{
    RECT rect{};
    (void)GetWindowRect(window, &rect);
    (void)MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void DisableDoubleClicks(HWND window)
{
    if (window == nullptr)
        return;
    // CS_DBLCLKS belongs to the window class, not to one window, so the change also reaches the
    // other windows of that class in the process.
    const ULONG_PTR style = GetClassLongPtrW(window, GCL_STYLE);
    (void)SetClassLongPtrW(window, GCL_STYLE,
                           static_cast<LONG_PTR>(style & ~ULONG_PTR{CS_DBLCLKS}));
}

bool SelectNextOption(CCtrlBase& control)
{
    CDspInfo* info = control.GetDspInfo();
    IDataMgr* data = control.GetDataMgr();
    if (info == nullptr || data == nullptr)
        return false;
    const uint32_t current = info->GetCurrentIndex();
    const uint32_t next = info->NextSelectable();
    // The only selectable option is the current one: nothing to change.
    if (next == current)
        return false;
    std::u16string strings;
    (void)data->GetDefaultResourceDll("String", strings);
    CCstMessageCreator messages(data, std::move(strings), control.GetDialogWindow());
    // The option is passed as the number CountShown gives for it, not as its raw index.
    return info->SelectOption(&messages, info->CountShown(next));
}

// ---- CBitmapCtrl

CBitmapCtrl::CBitmapCtrl(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                         std::string layoutName)
    : CCtrlBase(systemUIInfo, dataMgr, dialog, std::move(layoutName), 0)
{
    if (const HDC screen = GetDC(nullptr)) {
        // 1.0 at 96 DPI, 1.5 at 144 DPI.
        m_scaleX = GetDeviceCaps(screen, LOGPIXELSX) / static_cast<double>(kDesignDpi);
        m_scaleY = GetDeviceCaps(screen, LOGPIXELSY) / static_cast<double>(kDesignDpi);
        (void)ReleaseDC(nullptr, screen);
    }
}

CBitmapCtrl::~CBitmapCtrl()
{
    // The window procedure is put back first, so no message reaches this object while its pictures
    // are being freed.
    m_subclass.Restore(this);
    DeleteBackground();
    for (CPrepared& prepared : m_prepared)
        FreeTransparentPicture(prepared.picture);
}

const CTransparentPicture* CBitmapCtrl::PreparedPicture(int32_t id)
{
    // The same id can stand for different pictures in different modules, so both make up the key.
    // A picture that fails to load is not remembered and is tried again at the next paint.
    const HMODULE module = FindPictureModule(id);
    for (const CPrepared& prepared : m_prepared)
        if (prepared.module == module && prepared.id == id)
            return &prepared.picture;
    CTransparentPicture picture;
    if (!LoadTransparentPicture(module, id, picture))
        return nullptr;
    // The entry takes over the GDI handles, which the destructor frees. The returned pointer leads
    // into m_prepared, so it should be used up before the next call adds an entry.
    m_prepared.push_back({module, id, picture});
    return &m_prepared.back().picture;
}

void CBitmapCtrl::DeleteBackground()
{
    // The bitmap is selected out before the DC goes, since GDI does not delete a bitmap that is
    // still selected. CopyBackground also calls this with only one of the two handles made, hence
    // the separate tests.
    if (m_backgroundDc != nullptr) {
        (void)SelectObject(m_backgroundDc, m_backgroundOld);
        (void)DeleteDC(m_backgroundDc);
    }
    if (m_background != nullptr)
        (void)DeleteObject(m_background);
    m_backgroundDc = nullptr;
    m_background = nullptr;
    m_backgroundOld = nullptr;
    m_backgroundSize = {0, 0};
}

LRESULT CBitmapCtrl::InitDisplay(CMsgInfo& message)
{
    PrepareRefresh();
    return OnUpdate(message);
}

LRESULT CBitmapCtrl::OnUpdate(CMsgInfo& /*message*/)
{
    // The flags are read before the value is loaded and the state refreshed, and the redraw
    // decision below uses these saved answers.
    const uint32_t flags = GetChangeFlags();
    const bool valueChanged = GetDspInfo() != nullptr && GetDspInfo()->LoadValue();
    // Done before the redraw is asked for, so that the resulting WM_PAINT already comes to
    // WindowProc.
    Subclass();
    RefreshState();
    return NeedsRedraw(flags, valueChanged) ? Invalidate() : 0;
}

// Moves without repainting: OnPaint calls this, and a repaint here would ask for another paint
// from within the paint.
void CBitmapCtrl::MoveToRect(const RECT& rect)
{
    (void)MoveWindow(GetControlWindow(), rect.left, rect.top, rect.right - rect.left,
                     rect.bottom - rect.top, FALSE);
}

LRESULT CBitmapCtrl::WindowProc(CMsgInfo& message)
{
    // WM_PAINT ends here and the control's previous procedure does not see it; otherwise that
    // procedure would do its own painting.
    if (message.message == WM_PAINT)
        return OnPaint(message);
    return CallDefaultProc(message);
}

LRESULT CBitmapCtrl::OnPaint(CMsgInfo& /*message*/)
{
    // Entries of the last paint are dropped first, or the list would grow with every WM_PAINT.
    ClearPictures();
    if (IsImageMixed()) {
        CollectMixedPictures();
        PaintPictures();
    } else {
        // The order matters: AddPicture paints at once, and that drawing records the scaled
        // picture size from which GetRectInDialog then works out the window's new size.
        AddPicture(GetPictureId(), 0, 0);
        MoveToRect(GetRectInDialog());
    }
    RefreshState();
    return 1;
}

RECT CBitmapCtrl::GetRectInDialog()
{
    RECT rect = WindowRectInDialog(GetControlWindow(), GetDialogWindow());
    if (!IsImageMixed()) {
        // The window grows to the picture but does not shrink to it: a 100 pixel wide control
        // becomes 150 wide for a 150 pixel picture and stays at 100 for one of 80.
        rect.right = std::max<LONG>(rect.right, rect.left + m_pictureWidth);
        rect.bottom = std::max<LONG>(rect.bottom, rect.top + m_pictureHeight);
    }
    return rect;
}

LRESULT CBitmapCtrl::Invalidate()
{
    // The dialog is invalidated rather than the control, so the dialog's background under the
    // picture is erased too; RDW_ALLCHILDREN brings the control itself into the redraw.
    const RECT rect = GetRectInDialog();
    return RedrawWindow(GetDialogWindow(), &rect, nullptr,
                        RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

bool CBitmapCtrl::NeedsRedraw(uint32_t flags, bool valueChanged)
{
    return flags != 0 || valueChanged;
}

// On success the image and mask stay selected in their own DCs, ready for BitBlt, and the caller
// owns all four handles. On failure everything made so far is released and the picture is left
// empty.
bool CBitmapCtrl::LoadTransparentPicture(HMODULE module, int32_t id, CTransparentPicture& picture)
{
    picture = {};
    picture.image = LoadPictureBitmap(module, id);
    if (picture.image == nullptr)
        return false;
    const HDC screen = GetDC(nullptr);
    picture.imageDc = CreateCompatibleDC(screen);
    picture.maskDc = CreateCompatibleDC(screen);
    const SIZE size = BitmapSize(picture.image);
    picture.width = size.cx;
    picture.height = size.cy;
    // Made from the screen DC because a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would be monochrome as well.
    picture.mask = CreateCompatibleBitmap(screen, size.cx, size.cy);
    (void)ReleaseDC(nullptr, screen);
    const HBITMAP mono = CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
    const HDC monoDc = picture.imageDc != nullptr ? CreateCompatibleDC(picture.imageDc) : nullptr;
    bool done = picture.imageDc != nullptr && picture.maskDc != nullptr &&
                picture.mask != nullptr && mono != nullptr && monoDc != nullptr && size.cx > 0 &&
                size.cy > 0;
    if (done) {
        // The objects selected before are kept in the picture, since FreeTransparentPicture has to
        // select them back.
        picture.imageOld = SelectObject(picture.imageDc, picture.image);
        picture.maskOld = SelectObject(picture.maskDc, picture.mask);
        const HGDIOBJ monoOld = SelectObject(monoDc, mono);
        // 1 where the image is magenta: a colour-to-mono copy compares with the background.
        (void)SetBkColor(picture.imageDc, kPictureTransparent);
        // A magenta pixel becomes 1 in mono, black in the mask and white in the image. Any other
        // pixel becomes 0 in mono and white in the mask, and keeps its colour in the image. OR-ing
        // the mask and then AND-ing the image therefore leaves the target unchanged under magenta
        // and shows the picture elsewhere.
        done = BitBlt(monoDc, 0, 0, size.cx, size.cy, picture.imageDc, 0, 0, SRCCOPY) != FALSE &&
               BitBlt(picture.maskDc, 0, 0, size.cx, size.cy, monoDc, 0, 0, NOTSRCCOPY) != FALSE &&
               BitBlt(picture.imageDc, 0, 0, size.cx, size.cy, picture.maskDc, 0, 0, MERGEPAINT) !=
                   FALSE;
        (void)SelectObject(monoDc, monoOld);
    }
    // The monochrome DC and bitmap serve only to build the mask, so they go on success and failure
    // alike.
    if (monoDc != nullptr)
        (void)DeleteDC(monoDc);
    if (mono != nullptr)
        (void)DeleteObject(mono);
    if (!done)
        FreeTransparentPicture(picture);
    return done;
}

void CBitmapCtrl::FreeTransparentPicture(CTransparentPicture& picture)
{
    for (auto [dc, old] : {std::pair{picture.imageDc, picture.imageOld},
                           std::pair{picture.maskDc, picture.maskOld}}) {
        // Copes with a half-made picture: each handle is tested by itself. The DCs go before the
        // bitmaps, so that no bitmap is still selected when it is deleted.
        if (dc == nullptr)
            continue;
        if (old != nullptr)
            (void)SelectObject(dc, old);
        (void)DeleteDC(dc);
    }
    for (const HBITMAP bitmap : {picture.image, picture.mask})
        if (bitmap != nullptr)
            (void)DeleteObject(bitmap);
    // Clears the handles, so a second call finds nothing to free.
    picture = {};
}

void CBitmapCtrl::Subclass()
{
    m_subclass.Install(GetControlWindow(), this);
}

LRESULT CBitmapCtrl::CallDefaultProc(CMsgInfo& message)
{
    return m_subclass.CallPrevious(message);
}

void CBitmapCtrl::PaintPictures()
{
    PAINTSTRUCT paint{};
    // BeginPaint also marks the window as painted; without it Windows would keep sending WM_PAINT.
    // EndPaint is called even when no DC came back.
    const HDC dc = BeginPaint(GetControlWindow(), &paint);
    if (dc != nullptr)
        DrawPictures(dc, m_pictures);
    (void)EndPaint(GetControlWindow(), &paint);
}

void CBitmapCtrl::AddPicture(int32_t id, int32_t x, int32_t y)
{
    m_pictures.push_back({id, x, y, 1});
    // Draws the whole list gathered so far, not just the new entry. Mixed images fill the list
    // first and paint once instead.
    PaintPictures();
}

void CBitmapCtrl::DrawPictures(HDC target, const std::vector<CPictureEntry>& pictures)
{
    const bool mixed = IsImageMixed();
    // For a mixed image this is the client area in screen pixels, for a single picture its own
    // unscaled size; the scaling below differs for that reason.
    const SIZE size = GetDrawSize();
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const HDC memory = CreateCompatibleDC(target);
    const HBITMAP canvas = CreateCompatibleBitmap(target, size.cx, size.cy);
    // Either of the two may have been made, so each is released separately.
    if (memory == nullptr || canvas == nullptr) {
        if (memory != nullptr)
            (void)DeleteDC(memory);
        if (canvas != nullptr)
            (void)DeleteObject(canvas);
        return;
    }
    const HGDIOBJ old = SelectObject(memory, canvas);
    (void)CopyBackground(memory, mixed ? size.cx : ScaleX(size.cx),
                         mixed ? size.cy : ScaleY(size.cy));
    // Composed at 96 DPI: the mask whitens the picture's opaque pixels, the image is then
    // and-ed in, so transparent pixels keep the background.
    for (const CPictureEntry& entry : pictures) {
        const CTransparentPicture* picture = PreparedPicture(entry.id);
        // An entry whose picture cannot be found is passed over and the others are still drawn.
        if (picture == nullptr)
            continue;
        (void)BitBlt(memory, entry.x, entry.y, picture->width, picture->height, picture->maskDc, 0,
                     0, SRCPAINT);
        (void)BitBlt(memory, entry.x, entry.y, picture->width, picture->height, picture->imageDc,
                     0, 0, SRCAND);
        if (!mixed) {
            // GetRectInDialog reads this size after the paint to fit the control to the picture.
            m_pictureWidth = ScaleX(picture->width);
            m_pictureHeight = ScaleY(picture->height);
        }
    }
    (void)StretchPicture(target, memory, size, mixed);
    (void)SelectObject(memory, old);
    (void)DeleteDC(memory);
    (void)DeleteObject(canvas);
}

bool CBitmapCtrl::StretchPicture(HDC target, HDC source, const SIZE& size, bool mixed)
{
    // At 144 DPI a mixed image takes the top left 200 canvas pixels for a client area 300 wide,
    // while a single picture 100 wide is stretched to 150.
    if (mixed)
        return StretchBlt(target, 0, 0, size.cx, size.cy, source, 0, 0,
                          static_cast<int>(size.cx / m_scaleX),
                          static_cast<int>(size.cy / m_scaleY), SRCCOPY) != FALSE;
    return StretchBlt(target, 0, 0, ScaleX(size.cx), ScaleY(size.cy), source, 0, 0, size.cx,
                      size.cy, SRCCOPY) != FALSE;
}

HBITMAP CBitmapCtrl::LoadPictureBitmap(HMODULE module, int32_t id)
{
    // A resource id has 16 bits, so a larger number would be cut and could name another picture.
    // The bitmap is not shared: the caller must delete it.
    if (module == nullptr || id <= 0 || id > 0xFFFF)
        return nullptr;
    return static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

bool CBitmapCtrl::ReadPictureAttribute(std::vector<std::string>& values)
{
    values.clear();
    IDataMgr* data = GetDataMgr();
    const CDspInfo* info = GetDspInfo();
    if (data == nullptr)
        return false;
    const std::string feature = GetFeatureName();
    // Once the feature has options, only the current option's attribute counts; there is no fall
    // back to the feature's own when the option has none.
    if (info != nullptr && info->GetOptionCount() > 0)
        return data->GetOptionAttribute(feature, info->GetOptionKey(info->GetCurrentIndex()),
                                        "*Bitmap:", values) == S_OK;
    return data->GetFeatureAttribute(feature, "*Bitmap:", values) == S_OK;
}

int32_t CBitmapCtrl::GetPictureId()
{
    std::vector<std::string> values;
    return ReadPictureAttribute(values) ? PictureIdOf(values) : 0;
}

void CBitmapCtrl::CollectMixedPictures()
{
    IDataMgr* data = GetDataMgr();
    const CDspInfo* info = GetDspInfo();
    if (data == nullptr || info == nullptr)
        return;
    const std::string feature = GetFeatureName();
    // The first value of the option's attribute as a number; 0 when it is missing or no number,
    // which puts the picture at the left or top edge.
    const auto first = [&](const std::string& option, const char* attribute) {
        std::vector<std::string> values;
        return data->GetOptionAttribute(feature, option, attribute, values) == S_OK &&
                       !values.empty()
                   ? PictureNumberOf(values.front())
                   : 0;
    };
    for (uint32_t i = 0; i < info->GetOptionCount(); ++i) {
        if (info->GetOptionState(i) != kDspStateHidden)
            continue;
        const std::string& option = info->GetOptionKey(i);
        std::vector<std::string> bitmap;
        const int32_t id = data->GetOptionAttribute(feature, option, "*Bitmap:", bitmap) == S_OK
                               ? PictureIdOf(bitmap)
                               : 0;
        // Offsets are in 96 DPI pixels, as the canvas is stretched later: 40 lands at 60 on a 144
        // DPI screen. Entries are drawn in option order, so a later picture covers an earlier one
        // where they overlap. An id of 0 is listed too, but draws nothing.
        m_pictures.push_back({id, first(option, "*XOffset:"), first(option, "*YOffset:"), 1});
    }
}

bool CBitmapCtrl::CopyBackground(HDC target, int width, int height)
{
    if (width == 0 || height == 0)
        return true;
    const HWND window = GetControlWindow();
    SIZE needed{};
    if (IsImageMixed()) {
        needed = ClientSize(window);
    } else {
        const RECT rect = GetRectInDialog();
        // At least the requested size, so the stored copy passes the size test for the same
        // request next time.
        needed = {std::max<LONG>(rect.right - rect.left, width),
                  std::max<LONG>(rect.bottom - rect.top, height)};
    }
    // The copy is made from the window once and kept: later paints would read back the picture.
    const bool fits =
        m_background != nullptr && m_backgroundSize.cx >= width && m_backgroundSize.cy >= height;
    // A request larger than the kept copy drops it and takes a new one from the window as it then
    // looks.
    if (!fits) {
        DeleteBackground();
        const HDC shown = GetDC(window);
        if (shown == nullptr)
            return false;
        m_backgroundDc = CreateCompatibleDC(shown);
        m_background = CreateCompatibleBitmap(shown, needed.cx, needed.cy);
        // If only one of the two was made it is freed at once, leaving no copy, so the next paint
        // tries again.
        if (m_backgroundDc == nullptr || m_background == nullptr) {
            (void)ReleaseDC(window, shown);
            DeleteBackground();
            return false;
        }
        m_backgroundOld = SelectObject(m_backgroundDc, m_background);
        m_backgroundSize = needed;
        (void)BitBlt(m_backgroundDc, 0, 0, needed.cx, needed.cy, shown, 0, 0, SRCCOPY);
        (void)ReleaseDC(window, shown);
    }
    return BitBlt(target, 0, 0, width, height, m_backgroundDc, 0, 0, SRCCOPY) != FALSE;
}

HMODULE CBitmapCtrl::FindPictureModule(int32_t id)
{
    IDataMgr* data = GetDataMgr();
    if (data == nullptr || id <= 0 || id > 0xFFFF)
        return nullptr;
    std::vector<std::string> values;
    // The first value names the DLL to look in. When there is none, or it lacks the bitmap, the
    // default "Layout" DLLs are searched.
    if (ReadPictureAttribute(values) && !values.empty())
        if (const HMODULE module =
                data->FindModule(Utf8ToWide(values.front()), static_cast<UINT>(id), RT_BITMAP, 0))
            return module;
    std::u16string dlls;
    if (!data->GetDefaultResourceDll("Layout", dlls))
        return nullptr;
    return data->FindModule(dlls, static_cast<UINT>(id), RT_BITMAP, 0);
}

bool CBitmapCtrl::IsImageMixed()
{
    std::vector<std::string> values;
    // Only the exact text "True" counts; a missing attribute or "TRUE" means a single picture.
    return GetDataMgr() != nullptr &&
           GetDataMgr()->GetFeatureAttribute(GetFeatureName(), "*ImageMixed:", values) == S_OK &&
           !values.empty() && values.front() == "True";
}

SIZE CBitmapCtrl::GetDrawSize()
{
    return IsImageMixed() ? ClientSize(GetControlWindow()) : GetPictureSize();
}

int CBitmapCtrl::ScaleX(int value) const
{
    // Adding 0.5 rounds to the nearest pixel: 33 at 1.5 is 49.5 and gives 50, 25 at 1.25 is 31.25
    // and gives 31.
    return static_cast<int>(value * m_scaleX + 0.5);
}

int CBitmapCtrl::ScaleY(int value) const
{
    return static_cast<int>(value * m_scaleY + 0.5);
}

SIZE CBitmapCtrl::GetPictureSize()
{
    const int32_t id = GetPictureId();
    // Loads a bitmap just to measure it and deletes it again; the picture that is drawn comes from
    // PreparedPicture.
    const HBITMAP bitmap = LoadPictureBitmap(FindPictureModule(id), id);
    const SIZE size = BitmapSize(bitmap);
    if (bitmap != nullptr)
        (void)DeleteObject(bitmap);
    return size;
}

// ---- CClickBitmap

LRESULT CClickBitmap::InitDisplay(CMsgInfo& message)
{
    // Fast clicks each choose: without the class's double clicks every one comes as a click.
    DisableDoubleClicks(GetControlWindow());
    return OnUpdate(message);
}

LRESULT CClickBitmap::WindowProc(CMsgInfo& message)
{
    if (message.message == WM_SETCURSOR) {
        (void)OnSetCursor(message);
        // Answering 1 without the previous procedure keeps the default handling from setting the
        // cursor back to the arrow.
        return 1;
    }
    // A click that OnClick answers with 0 goes on to the control's usual handling.
    if (message.message == WM_LBUTTONDOWN && OnClick(message) != 0)
        return 1;
    return CBitmapCtrl::WindowProc(message);
}

LRESULT CClickBitmap::OnSetCursor(CMsgInfo& /*message*/)
{
    ShowHandCursor(GetControlWindow());
    return 1;
}

// ---- CSelectOptionBitmap

LRESULT CSelectOptionBitmap::OnClick(CMsgInfo& message)
{
    // Set only when the option really changed. It forces the next redraw even if the change flags
    // and the loaded value report nothing new.
    if (SelectNextOption(*this))
        m_clicked = true;
    // Asked for even when the option stayed the same.
    RequestDialogUpdate(message);
    return 1;
}

LRESULT CSelectOptionBitmap::Invalidate()
{
    // Cleared as the redraw is asked for, so one click forces one redraw and not every later
    // update.
    m_clicked = false;
    return CBitmapCtrl::Invalidate();
}

bool CSelectOptionBitmap::NeedsRedraw(uint32_t flags, bool valueChanged)
{
    return CBitmapCtrl::NeedsRedraw(flags, valueChanged) || m_clicked;
}

// ---- CActionBitmap

LRESULT CActionBitmap::OnClick(CMsgInfo& message)
{
    // Needs "OpenDialog" followed by the dialog's name. With any other action nothing opens, but
    // the click still counts as handled and the dialog is still asked to update.
    std::vector<std::string> action;
    if (GetDataMgr() != nullptr &&
        GetDataMgr()->GetFeatureAttribute(GetFeatureName(), "*Action:", action) == S_OK &&
        action.size() >= 2 && action.front() == "OpenDialog")
        (void)OpenDialogByName(action[1]);
    RequestDialogUpdate(message);
    return 1;
}

} // namespace Qvpf
