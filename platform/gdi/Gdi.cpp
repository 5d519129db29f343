// GDI for applications: device contexts, objects, attributes, coordinates, print jobs and
// escapes, and the reference-picture controls.
#include "platform/WinGdi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/WinDocEvent.h"
#include "platform/WinEng.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuRender.h"
#include "platform/engine/internal/DdiDescribe.h"
#include "platform/engine/internal/DdiDevice.h"
#include "platform/engine/internal/PrinterDriver.h"
#include "platform/gdi/internal/GdiContext.h"
#include "platform/gdi/internal/GdiFontList.h"
#include "platform/gdi/internal/Screen.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/spooler/internal/DocEvents.h"

using namespace QvPlatform;

namespace {

// Sets the last error and gives back the failure value, so that a refusal is one return statement.
// T is deduced from the value, which is why callers cast nullptr to the handle type they return.
template <class T>
T Fail(DWORD error, T value)
{
    SetLastError(error);
    return value;
}

// The table of stock objects is built on the first call and kept for the life of the process. An
// index outside 0..DC_BRUSH, or one with no object assigned below, gives null, which
// GetStockObject passes on as a null handle.
std::shared_ptr<CGdiObject> Stock(int index)
{
    static std::shared_ptr<CGdiObject> objects[DC_BRUSH + 1];
    static std::once_flag once;
    // Threads that arrive during the first call wait here until the table is complete, so none
    // sees a half-filled one.
    std::call_once(once, [] {
        auto brush = [](UINT style, COLORREF color) {
            auto b = std::make_shared<CGdiBrush>();
            b->style = style;
            b->color = color;
            return b;
        };
        auto pen = [](DWORD style, COLORREF color) {
            auto p = std::make_shared<CGdiPen>();
            p->style = style;
            p->color = color;
            return p;
        };
        auto font = [](const char16_t* face, BYTE pitchAndFamily, BYTE precision) {
            auto f = std::make_shared<CGdiFont>();
            std::u16string_view name(face);
            // Neither length nor terminator is handled by the copy: a face given here must be
            // shorter than lfFaceName, which has room for 32 characters with the terminator.
            std::copy(name.begin(), name.end(), f->lf.lfFaceName);
            f->lf.lfPitchAndFamily = pitchAndFamily;
            f->lf.lfOutPrecision = precision;
            f->lf.lfWeight = FW_NORMAL;
            return f;
        };
        objects[WHITE_BRUSH] = brush(BS_SOLID, RGB(255, 255, 255));
        objects[LTGRAY_BRUSH] = brush(BS_SOLID, RGB(192, 192, 192));
        objects[GRAY_BRUSH] = brush(BS_SOLID, RGB(128, 128, 128));
        objects[DKGRAY_BRUSH] = brush(BS_SOLID, RGB(64, 64, 64));
        objects[BLACK_BRUSH] = brush(BS_SOLID, RGB(0, 0, 0));
        objects[NULL_BRUSH] = brush(BS_NULL, 0);
        objects[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
        objects[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
        objects[NULL_PEN] = pen(PS_NULL, 0);
        objects[ANSI_FIXED_FONT] = font(u"DejaVu Sans Mono", FIXED_PITCH | FF_MODERN, 0);
        objects[ANSI_VAR_FONT] = font(u"DejaVu Sans", VARIABLE_PITCH | FF_SWISS, 0);
        objects[SYSTEM_FONT] = font(u"DejaVu Sans", VARIABLE_PITCH | FF_SWISS, 0);
        // No face is named; OUT_DEVICE_PRECIS asks for a font of the device instead.
        // SelectDefaults gives this font to printer DCs.
        objects[DEVICE_DEFAULT_FONT] = font(u"", 0, OUT_DEVICE_PRECIS);
        objects[DEFAULT_GUI_FONT] = font(u"DejaVu Sans", VARIABLE_PITCH | FF_SWISS, 0);
        // The twenty static colours of an 8-bit screen.
        auto palette = std::make_shared<CGdiPalette>();
        static constexpr BYTE kStatic[20][3] = {
            {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
            {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
            {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
            {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        for (const auto& c : kStatic)
            palette->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
        objects[DEFAULT_PALETTE] = palette;
        auto dcBrush = brush(BS_SOLID, RGB(255, 255, 255));
        // Style and colour equal those of WHITE_BRUSH; this flag is what tells the two brushes
        // apart.
        dcBrush->dcColor = true;
        objects[DC_BRUSH] = dcBrush;
        // Indexes without an object are skipped. Each object is marked as stock, so that
        // DeleteObject leaves it in place, and is registered; the new handle is not kept, since
        // HandleOfGdiObject finds it again from the object.
        for (int i = 0; i <= DC_BRUSH; ++i)
            if (objects[i]) {
                objects[i]->stock = true;
                (void)NewGdiObject(objects[i]);
            }
    });
    return index >= 0 && index <= DC_BRUSH ? objects[index] : nullptr;
}

// Selects the defaults into a new DC.
void SelectDefaults(CDc& dc)
{
    // A new DC has nothing selected yet, so nothing is unselected first. The DC's kind must
    // already be set, because the choice of font depends on it.
    dc.pen = std::static_pointer_cast<CGdiPen>(Stock(BLACK_PEN));
    dc.brush = std::static_pointer_cast<CGdiBrush>(Stock(WHITE_BRUSH));
    dc.font = std::static_pointer_cast<CGdiFont>(
        Stock(dc.kind == CDc::EKind::Printer ? DEVICE_DEFAULT_FONT : SYSTEM_FONT));
    // The handles are kept beside the objects because SelectObject has to return the handle that
    // was selected before.
    dc.penHandle = HandleOfGdiObject(dc.pen.get());
    dc.brushHandle = HandleOfGdiObject(dc.brush.get());
    dc.fontHandle = HandleOfGdiObject(dc.font.get());
    // Counts the selections just as SelectObject does, so that the Unselect made when another
    // object takes the slot has a matching count.
    for (CGdiObject* o :
         {static_cast<CGdiObject*>(dc.pen.get()), static_cast<CGdiObject*>(dc.brush.get()),
          static_cast<CGdiObject*>(dc.font.get())})
        ++o->selections;
}

// True only when there is a renderer to call, the driver or the scripted one. Callers rely on
// this: once it holds, a null printer means that scripted is set. An information context that only
// lists fonts is of the printer kind but fails here, so job calls, ResetDCW and ExtEscape refuse
// it.
bool IsPrinterDc(const CDc& dc)
{
    return dc.kind == CDc::EKind::Printer && (dc.printer || dc.scripted);
}

// The default detail of Deliver, for events that have nothing to add to their record.
std::string NoDetail()
{
    return {};
}

// The DC's event to its printer's handler; DOCUMENTEVENT_UNSUPPORTED when it has none or does not
// want it. The record's text is written only for an event delivered.
template <class F = std::string (*)()>
int Deliver(CDc& dc, HDC hdc, int event, ULONG inSize = 0, PVOID in = nullptr, ULONG outSize = 0,
            PVOID out = nullptr, F&& detail = NoDetail)
{
    // Callers compare the result with DOCUMENTEVENT_FAILURE alone, so a missing or uninterested
    // handler lets the call go on as if it had agreed.
    if (!dc.events || !dc.events->Wants(event))
        return DOCUMENTEVENT_UNSUPPORTED;
    return dc.events->Deliver(hdc, event, inSize, in, outSize, out, detail());
}

// A null text is written as a pair of quotes with nothing between, so callers can pass optional
// strings such as a document name unchecked.
std::string Quoted(LPCWSTR text)
{
    return "\"" + Utf16ToUtf8(text != nullptr ? text : u"") + "\"";
}

// Ends the job unfinished, in the renderer and in the spooler.
bool AbortJob(CDc& dc)
{
    // The caller must have checked IsPrinterDc, as scripted is used without a test when there is
    // no driver. The unfinished reference page is dropped first, so an aborted page leaves no
    // picture.
    dc.DropReferencePage();
    return dc.printer ? dc.printer->AbortDoc() : dc.scripted->AbortDoc();
}

// A document that a failed event ends after its job started: GDI aborts it as AbortDoc does,
// ABORTDOC told first, and the call keeps the failed event's last error.
void AbortAfterFailedEvent(CDc& dc, HDC hdc)
{
    // Both the delivery and the abort may change the last error, so it is saved before them. Their
    // results are ignored because the calling function fails in either case.
    const DWORD error = GetLastError();
    (void)Deliver(dc, hdc, DOCUMENTEVENT_ABORTDOC);
    (void)AbortJob(dc);
    SetLastError(error);
}

// CreateDCW and CreateICW. The handler hears of the DC before its renderer is loaded (and may give
// the DEVMODE to load it with) and again once it exists or has failed.
HDC CreatePrinterDc(LPCWSTR driver, LPCWSTR device, const DEVMODEW* devMode, bool information)
{
    // The driver name may be null, empty or WINSPOOL in any letter case; the printer is found by
    // the device name alone.
    if (device == nullptr ||
        (driver != nullptr && driver[0] != 0 && !EqualsNoCase(driver, u"WINSPOOL")))
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HDC>(nullptr));
    std::unique_ptr<CDocEvents> events = CDocEvents::Open(device);
    const DEVMODEW* used = devMode;
    PDEVMODEW replaced = nullptr;
    if (events) {
        // The record points at the caller's own strings and DEVMODE. The casts only satisfy its
        // non-const pointer types.
        DOCEVENT_CREATEDCPRE pre{const_cast<PWSTR>(driver), const_cast<PWSTR>(device),
                                 const_cast<PDEVMODEW>(devMode), information ? TRUE : FALSE};
        // There is no DC yet, so the event goes straight to the handler with a null HDC instead of
        // through Deliver. On failure no renderer has been loaded and there is nothing to undo.
        if (events->Deliver(nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre, sizeof(replaced),
                            &replaced, information ? "bIC=1" : "bIC=0") == DOCUMENTEVENT_FAILURE)
            return nullptr;
        if (replaced != nullptr)
            used = replaced;
    }
    auto dc = std::make_shared<CDc>(CDc::EKind::Printer);
    dc->informationOnly = information;
    std::string why;
    // The printer's driver is tried first; the scripted renderer is opened only when that fails,
    // so at most one of the two is set in a DC.
    dc->printer = OpenPrinterDriver(device, used, why);
    if (!dc->printer) {
        // Opening the scripted renderer may change the last error, so the driver's error is put
        // back for the case that neither opens. An error of zero becomes ERROR_INVALID_PARAMETER,
        // so that a failed call does not report success.
        const DWORD error = GetLastError();
        dc->scripted = CScriptedRenderer::Open(device);
        SetLastError(error == ERROR_SUCCESS ? ERROR_INVALID_PARAMETER : error);
    }
    // An information context of a printer whose fonts a test set serves its font queries alone.
    const bool listedOnly =
        information && !dc->printer && !dc->scripted && HasListedPrinterFonts(device);
    if (!dc->printer && !dc->scripted && !listedOnly) {
        if (events) {
            // The handler has heard CREATEDCPRE and is now told of the failure, with a null
            // DEVMODE. Saving the error around the delivery keeps the cause of the failure for the
            // caller.
            const DWORD error = GetLastError();
            PDEVMODEW none = nullptr;
            (void)events->Deliver(nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof(none), &none, 0,
                                  nullptr, "failed");
            SetLastError(error);
        }
        return nullptr;
    }
    SelectDefaults(*dc);
    // The handler now belongs to the DC. From here on Deliver reaches it, and DeleteDC can
    // announce the end of the DC to it.
    dc->events = std::move(events);
    HDC hdc = NewDc(dc);
    NoteListedPrinterDc(hdc, dc, device);
    // The handler gets back the DEVMODE it supplied in CREATEDCPRE, or null when it supplied none;
    // the application's own DEVMODE is not passed here.
    if (Deliver(*dc, hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof(replaced), &replaced) ==
        DOCUMENTEVENT_FAILURE) {
        // DeleteDC sends DELETEDC and removes the handle, but the local dc still holds the object.
        // Both that and the release of the renderer may change the last error, so it is read
        // before them and restored after.
        const DWORD error = GetLastError();
        DeleteDC(hdc);
        dc.reset(); // the renderer goes now, before the error is given back
        SetLastError(error);
        return nullptr;
    }
    return hdc;
}

// The Set*ExtEx calls: the old extent out; the new one is kept only in the scaled modes.
BOOL SetExtent(HDC hdc, SIZE CDc::*extent, int x, int y, SIZE* previous)
{
    // The member pointer lets the window and viewport extents share this code. A zero extent is
    // refused in every mode, as no scale can be formed from it.
    auto dc = Dc(hdc);
    if (!dc || x == 0 || y == 0)
        return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (previous != nullptr)
        *previous = (*dc).*extent;
    // In the other modes the call still succeeds and reports the old extent but changes nothing:
    // in MM_TEXT, setting 100 by 100 returns TRUE and leaves the stored extent as it was.
    if (dc->mapMode == MM_ISOTROPIC || dc->mapMode == MM_ANISOTROPIC)
        (*dc).*extent = {x, y};
    return TRUE;
}

// The Set*OrgEx calls: the old origin out, the new one in.
BOOL SetOrigin(HDC hdc, POINT CDc::*origin, int x, int y, POINT* previous)
{
    auto dc = Dc(hdc);
    if (!dc)
        return FALSE;
    // Written before the new origin is stored, so that the caller can pass the result back later
    // to restore it. Window, viewport and brush origins all come through here, and unlike extents
    // they are kept in every map mode.
    if (previous != nullptr)
        *previous = (*dc).*origin;
    (*dc).*origin = {x, y};
    return TRUE;
}

} // namespace

extern "C" {

HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const DEVMODEW* devMode)
{
    return CreatePrinterDc(driver, device, devMode, false);
}

// Differs from CreateDCW in that the DC is marked informationOnly, which makes StartDocW refuse
// it, and in that a printer with nothing but listed fonts is accepted.
HDC WINAPI CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const DEVMODEW* devMode)
{
    return CreatePrinterDc(driver, device, devMode, true);
}

// The DC given as a model is ignored. The new one starts with a monochrome bitmap of one pixel, so
// its drawing surface is that small until the application selects a bitmap.
HDC WINAPI CreateCompatibleDC(HDC)
{
    auto dc = std::make_shared<CDc>(CDc::EKind::Memory);
    SelectDefaults(*dc);
    dc->bitmap = NewGdiBitmap(1, 1, 1);
    if (!dc->bitmap)
        return Fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<HDC>(nullptr));
    // The stock mark keeps DeleteObject from removing the default bitmap and lets SelectObject
    // take it back without the one-DC check.
    dc->bitmap->stock = true;
    ++dc->bitmap->selections;
    // Two copies of the handle are kept because bitmapHandle changes with each bitmap selected,
    // while defaultBitmap goes on naming this one.
    dc->bitmapHandle = dc->defaultBitmap = NewGdiObject(dc->bitmap);
    return NewDc(std::move(dc));
}

BOOL WINAPI DeleteDC(HDC dc)
{
    // The event is sent while the handle still names the DC, so the handler can use it. The result
    // is ignored: a handler cannot prevent the deletion.
    if (auto found = FindDc(dc))
        (void)Deliver(*found, dc, DOCUMENTEVENT_DELETEDC);
    auto removed = RemoveDc(dc);
    if (!removed)
        return Fail(ERROR_INVALID_HANDLE, FALSE);
    // The DC goes with its driver; a document still open is aborted first.
    removed.reset();
    return TRUE;
}

HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* devMode)
{
    auto dc = Dc(hdc);
    if (!dc)
        return nullptr;
    if (!IsPrinterDc(*dc))
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HDC>(nullptr));
    // The event's input is a pointer to the DEVMODE pointer, hence sizeof(given) is the size of a
    // pointer and not of the structure.
    auto given = const_cast<PDEVMODEW>(devMode);
    PDEVMODEW replaced = nullptr;
    // A failure here returns before the device is touched, so the DC keeps its earlier settings.
    if (Deliver(*dc, hdc, DOCUMENTEVENT_RESETDCPRE, sizeof(given), &given, sizeof(replaced),
                &replaced) == DOCUMENTEVENT_FAILURE)
        return nullptr;
    // A DEVMODE supplied by the handler takes precedence over the application's. The same choice
    // is then used for the reset and reported in RESETDCPOST.
    PDEVMODEW used = replaced != nullptr ? replaced : given;
    // The scripted renderer has no device to make anew.
    if (dc->printer) {
        std::string why;
        if (!dc->printer->Reset(used, why))
            return nullptr;
        // The fonts read from the device before the reset may no longer apply. Clearing the list
        // and the flag together makes the next use read them anew.
        dc->deviceFonts.clear();
        dc->deviceFontsRead = false;
    }
    if (Deliver(*dc, hdc, DOCUMENTEVENT_RESETDCPOST, sizeof(used), &used) == DOCUMENTEVENT_FAILURE)
        return nullptr;
    return hdc;
}

// A printer DC with a driver answers from the GDIINFO and DEVINFO that the driver filled in; any
// other DC, one with the scripted renderer included, answers from its surface and resolution. An
// unknown index and a bad handle both give 0.
int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    auto dc = Dc(hdc);
    if (!dc)
        return 0;
    if (dc->kind == CDc::EKind::Printer && dc->printer) {
        const GDIINFO& g = dc->printer->Device().gdi;
        const DEVINFO& d = dc->printer->Device().dev;
        switch (index) {
        case DRIVERVERSION:
            return static_cast<int>(g.ulVersion);
        case TECHNOLOGY:
            return static_cast<int>(g.ulTechnology);
        case HORZSIZE:
            return static_cast<int>(g.ulHorzSize);
        case VERTSIZE:
            return static_cast<int>(g.ulVertSize);
        case HORZRES:
            return static_cast<int>(g.ulHorzRes);
        case VERTRES:
            return static_cast<int>(g.ulVertRes);
        case BITSPIXEL:
            return static_cast<int>(g.cBitsPixel);
        case PLANES:
            return static_cast<int>(g.cPlanes);
        case NUMCOLORS:
            return static_cast<int>(g.ulNumColors);
        case NUMFONTS:
            return static_cast<int>(d.cFonts);
        case TEXTCAPS:
            return static_cast<int>(g.flTextCaps);
        case ASPECTX:
            return static_cast<int>(g.ulAspectX);
        case ASPECTY:
            return static_cast<int>(g.ulAspectY);
        case ASPECTXY:
            return static_cast<int>(g.ulAspectXY);
        case LOGPIXELSX:
            return static_cast<int>(g.ulLogPixelsX);
        case LOGPIXELSY:
            return static_cast<int>(g.ulLogPixelsY);
        case PHYSICALWIDTH:
            return g.szlPhysSize.cx;
        case PHYSICALHEIGHT:
            return g.szlPhysSize.cy;
        case PHYSICALOFFSETX:
            return g.ptlPhysOffset.x;
        case PHYSICALOFFSETY:
            return g.ptlPhysOffset.y;
        default:
            return 0;
        }
    }
    const SIZEL size = dc->SurfaceSize();
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZRES:
    case PHYSICALWIDTH:
        return size.cx;
    case VERTRES:
    case PHYSICALHEIGHT:
        return size.cy;
    case HORZSIZE:
        // Pixels to millimetres at 96 to the inch, 25.4 / 96 being 254 / 960: a width of 1920
        // gives 508. Multiplying before dividing keeps the precision in whole numbers; 1024 gives
        // 270, the fraction dropped.
        return size.cx * 254 / 960;
    case VERTSIZE:
        return size.cy * 254 / 960;
    case BITSPIXEL:
        return dc->bitmap ? dc->bitmap->bitsPerPixel : 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
        return dc->DpiX();
    case LOGPIXELSY:
        return dc->DpiY();
    default:
        return 0;
    }
}

int WINAPI StartDocW(HDC hdc, const DOCINFOW* docInfo)
{
    auto dc = Dc(hdc);
    if (!dc)
        return SP_ERROR;
    // An information context cannot print. The structure must be at least as large as the DOCINFOW
    // known here; a larger one is accepted, and a negative size fails the signed comparison.
    if (!IsPrinterDc(*dc) || dc->informationOnly || docInfo == nullptr ||
        docInfo->cbSize < static_cast<int>(sizeof(DOCINFOW)))
        return Fail(ERROR_INVALID_PARAMETER, SP_ERROR);
    const DOCINFOW* info = docInfo;
    // A handler that fails here stops the call before any job exists, so unlike a failure of
    // STARTDOCPOST it needs no abort.
    if (Deliver(*dc, hdc, DOCUMENTEVENT_STARTDOC, sizeof(info), &info, 0, nullptr,
                [&] { return "doc=" + Quoted(docInfo->lpszDocName); }) == DOCUMENTEVENT_FAILURE)
        return SP_ERROR;
    const DWORD job = dc->printer
                          ? dc->printer->StartDoc(docInfo->lpszDocName, docInfo->lpszOutput,
                                                  docInfo->lpszDatatype)
                          : dc->scripted->StartDoc(docInfo->lpszDocName, docInfo->lpszOutput,
                                                   docInfo->lpszDatatype);
    if (job == 0)
        return SP_ERROR;
    auto id = static_cast<LONG>(job);
    // The job is already running in the renderer and spooler at this point, so a handler's failure
    // has to abort it as well as fail the call.
    if (Deliver(*dc, hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof(id), &id, 0, nullptr,
                [&] { return "job=" + std::to_string(job); }) == DOCUMENTEVENT_FAILURE) {
        AbortAfterFailedEvent(*dc, hdc);
        return SP_ERROR;
    }
    return static_cast<int>(job);
}

int WINAPI StartPage(HDC hdc)
{
    auto dc = Dc(hdc);
    if (!dc || !IsPrinterDc(*dc))
        return Fail(ERROR_INVALID_HANDLE, SP_ERROR);
    if (Deliver(*dc, hdc, DOCUMENTEVENT_STARTPAGE) == DOCUMENTEVENT_FAILURE)
        return SP_ERROR;
    if (!(dc->printer ? dc->printer->StartPage() : dc->scripted->StartPage()))
        return SP_ERROR;
    // The reference page begins only after the renderer has accepted the page, so a refused
    // StartPage leaves none open.
    dc->BeginReferencePage();
    return 1;
}

int WINAPI EndPage(HDC hdc)
{
    auto dc = Dc(hdc);
    if (!dc || !IsPrinterDc(*dc))
        return Fail(ERROR_INVALID_HANDLE, SP_ERROR);
    // The handler may still draw on the page; when it fails, the page stays open.
    if (Deliver(*dc, hdc, DOCUMENTEVENT_ENDPAGE) == DOCUMENTEVENT_FAILURE)
        return SP_ERROR;
    // Comes after the event, so that what the handler draws during ENDPAGE still reaches the
    // reference picture, and before the renderer closes the page.
    dc->EndReferencePage();
    return (dc->printer ? dc->printer->EndPage() : dc->scripted->EndPage()) ? 1 : SP_ERROR;
}

int WINAPI EndDoc(HDC hdc)
{
    auto dc = Dc(hdc);
    if (!dc || !IsPrinterDc(*dc))
        return Fail(ERROR_INVALID_HANDLE, SP_ERROR);
    // Unlike EndPage, where a failed event leaves the page open, a failure here ends the whole
    // document by aborting it.
    if (Deliver(*dc, hdc, DOCUMENTEVENT_ENDDOC) == DOCUMENTEVENT_FAILURE) {
        AbortAfterFailedEvent(*dc, hdc);
        return SP_ERROR;
    }
    // An application may call EndDoc without a last EndPage, so the reference page is ended here
    // too.
    dc->EndReferencePage();
    const bool ended = dc->printer ? dc->printer->EndDoc() : dc->scripted->EndDoc();
    // ENDDOCPOST is sent only for a job that really ended. Its result cannot undo that and is
    // ignored, and the last error is restored so that the handler leaves no trace in it.
    if (ended) {
        const DWORD error = GetLastError();
        (void)Deliver(*dc, hdc, DOCUMENTEVENT_ENDDOCPOST);
        SetLastError(error);
    }
    return ended ? 1 : SP_ERROR;
}

// The handler is told first but cannot stop the abort. The event is sent even if no job was
// started; whether there was one to abort is for the renderer to say through its result.
int WINAPI AbortDoc(HDC hdc)
{
    auto dc = Dc(hdc);
    if (!dc || !IsPrinterDc(*dc))
        return Fail(ERROR_INVALID_HANDLE, SP_ERROR);
    (void)Deliver(*dc, hdc, DOCUMENTEVENT_ABORTDOC);
    return AbortJob(*dc) ? 1 : SP_ERROR;
}

int WINAPI ExtEscape(HDC hdc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output)
{
    auto dc = Dc(hdc);
    if (!dc)
        return 0;
    // Returns 0, the answer for an escape that is not supported, and sets no last error. A null
    // buffer is allowed as long as its size is 0.
    if (!IsPrinterDc(*dc) || inputSize < 0 || outputSize < 0 ||
        (inputSize > 0 && input == nullptr) || (outputSize > 0 && output == nullptr))
        return 0;
    DOCEVENT_ESCAPE announced{escape, inputSize, const_cast<LPSTR>(input)};
    // The handler sees the caller's output buffer before the renderer gets the same one. Its
    // failure returns SP_ERROR, which is negative and so differs from the 0 of an unsupported
    // escape.
    if (Deliver(*dc, hdc, DOCUMENTEVENT_ESCAPE, sizeof(announced), &announced,
                static_cast<ULONG>(outputSize), output, [&] {
                    return "escape=" + Hex(static_cast<ULONG>(escape)) +
                           " in=" + std::to_string(inputSize) +
                           " out=" + std::to_string(outputSize);
                }) == DOCUMENTEVENT_FAILURE)
        return SP_ERROR;
    if (dc->scripted)
        return dc->scripted->Escape(escape, inputSize, input, outputSize, output);
    // IsPrinterDc has passed and there is no scripted renderer, so the driver must be present
    // here.
    CPrinterDevice& d = dc->printer->Device();
    return static_cast<int>(d.ddi->Escape(d.so, static_cast<ULONG>(escape),
                                          static_cast<ULONG>(inputSize), const_cast<LPSTR>(input),
                                          static_cast<ULONG>(outputSize), output));
}

HGDIOBJ WINAPI GetStockObject(int index)
{
    auto object = Stock(index);
    return object ? HandleOfGdiObject(object.get()) : nullptr;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ handle)
{
    auto dc = Dc(hdc);
    auto object = FindGdiObject(handle);
    if (!dc || !object)
        return Fail(ERROR_INVALID_HANDLE, static_cast<HGDIOBJ>(nullptr));
    // Serves every kind that has a slot in the DC. The next object is held by value, so it stays
    // alive while the old one is released, even when both are the same object. The old handle is
    // returned for the caller to select back later.
    auto swap = [&](auto& slot, HGDIOBJ& slotHandle, auto next) {
        HGDIOBJ previous = slotHandle;
        if (slot)
            slot->Unselect();
        slot = next;
        ++slot->selections;
        slotHandle = handle;
        return previous;
    };
    switch (object->kind) {
    case EGdiKind::Pen:
        return swap(dc->pen, dc->penHandle, std::static_pointer_cast<CGdiPen>(object));
    case EGdiKind::Brush:
        return swap(dc->brush, dc->brushHandle, std::static_pointer_cast<CGdiBrush>(object));
    case EGdiKind::Font:
        return swap(dc->font, dc->fontHandle, std::static_pointer_cast<CGdiFont>(object));
    case EGdiKind::Bitmap: {
        auto bitmap = std::static_pointer_cast<CGdiBitmap>(object);
        // A bitmap is selected into one memory DC at a time.
        if (dc->kind != CDc::EKind::Memory ||
            (bitmap->selections > 0 && bitmap != dc->bitmap && !bitmap->stock))
            return Fail(ERROR_INVALID_PARAMETER, static_cast<HGDIOBJ>(nullptr));
        return swap(dc->bitmap, dc->bitmapHandle, bitmap);
    }
    case EGdiKind::Palette:
        break; // SelectPalette's
    case EGdiKind::Region:
        // Selecting a region returns the complexity of the new clip as a number dressed as a
        // handle, not the previous object, and the DC keeps no region handle.
        return reinterpret_cast<HGDIOBJ>(
            static_cast<LONG_PTR>(SelectClipRgn(hdc, reinterpret_cast<HRGN>(handle))));
    }
    return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ handle)
{
    auto object = FindGdiObject(handle);
    if (!object)
        return Fail(ERROR_INVALID_HANDLE, FALSE);
    // Deleting a stock object reports success and does nothing, so applications may delete
    // whatever SelectObject gave back.
    if (object->stock)
        return TRUE;
    // An object still selected into some DC stays, and its handle remains valid; the caller has to
    // select another in its place first. No last error is set.
    if (object->selections > 0)
        return FALSE;
    return RemoveGdiObject(handle) ? TRUE : FALSE;
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color)
{
    // The styles from PS_SOLID to PS_INSIDEFRAME are consecutive numbers, so two comparisons cover
    // them. PS_USERSTYLE and PS_ALTERNATE lie above and need ExtCreatePen.
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HPEN>(nullptr));
    auto pen = std::make_shared<CGdiPen>();
    // Only the three colour bytes are kept; the top byte, which can mark a palette reference, is
    // cleared.
    pen->color = color & 0xFFFFFF;
    pen->width = std::max(width, 0);
    pen->geometric = width > 0;
    // GDI draws wide pens solid, with round ends and joins.
    pen->style = static_cast<DWORD>(pen->geometric && style != PS_NULL ? PS_SOLID : style);
    return reinterpret_cast<HPEN>(NewGdiObject(pen));
}

HPEN WINAPI ExtCreatePen(DWORD penStyle, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                         const DWORD* style)
{
    const DWORD kind = penStyle & PS_TYPE_MASK;
    const DWORD lineStyle = penStyle & PS_STYLE_MASK;
    // Cosmetic pens must be 1 wide, and PS_ALTERNATE is for them alone. PS_USERSTYLE needs 1 to 16
    // lengths and other styles must come with none: PS_DASH with a count of 2 is refused, as is
    // PS_USERSTYLE with 0. Only solid brushes are taken.
    if (brush == nullptr || (kind != PS_COSMETIC && kind != PS_GEOMETRIC) ||
        lineStyle > PS_ALTERNATE || (kind == PS_COSMETIC && width != 1) ||
        (lineStyle == PS_USERSTYLE) != (styleCount > 0) || styleCount > 16 ||
        (styleCount > 0 && style == nullptr) || brush->lbStyle != BS_SOLID ||
        (lineStyle == PS_ALTERNATE && kind != PS_COSMETIC) || width > 0x10000)
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HPEN>(nullptr));
    auto pen = std::make_shared<CGdiPen>();
    // The whole value is stored, end cap and join bits included, where CreatePen stores a bare
    // line style.
    pen->style = penStyle;
    pen->geometric = kind == PS_GEOMETRIC;
    pen->width = static_cast<LONG>(width);
    pen->color = brush->lbColor & 0xFFFFFF;
    // The lengths are copied, so the caller's array need not outlive the call.
    if (styleCount > 0)
        pen->userStyle.assign(style, style + styleCount);
    return reinterpret_cast<HPEN>(NewGdiObject(pen));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    auto brush = std::make_shared<CGdiBrush>();
    brush->color = color & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(NewGdiObject(brush));
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HBRUSH>(nullptr));
    auto brush = std::make_shared<CGdiBrush>();
    brush->style = BS_HATCHED;
    brush->hatch = static_cast<ULONG>(hatch);
    brush->color = color & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(NewGdiObject(brush));
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap)
{
    auto source = FindGdiObjectAs<CGdiBitmap>(bitmap, EGdiKind::Bitmap);
    if (!source || source->so == nullptr)
        return Fail(ERROR_INVALID_HANDLE, static_cast<HBRUSH>(nullptr));
    // The brush gets its own copy of the pixels, so the application may draw on the source bitmap
    // or delete it without changing the brush.
    auto copy =
        NewGdiBitmap(source->so->sizlBitmap.cx, source->so->sizlBitmap.cy, source->bitsPerPixel);
    if (!copy)
        return Fail(ERROR_NOT_ENOUGH_MEMORY, static_cast<HBRUSH>(nullptr));
    SurfaceOf(copy->so)->format = FormatOf(source->so);
    // One 32-bit value per pixel whatever the depth. Copying by ReadRow and WriteRow also makes
    // the copy independent of how either bitmap lays out its rows in memory.
    std::vector<uint32_t> row(static_cast<size_t>(source->so->sizlBitmap.cx));
    for (LONG y = 0; y < source->so->sizlBitmap.cy; ++y) {
        ReadRow(source->so, y, 0, source->so->sizlBitmap.cx, row.data());
        WriteRow(copy->so, y, 0, source->so->sizlBitmap.cx, row.data());
    }
    auto brush = std::make_shared<CGdiBrush>();
    brush->style = BS_PATTERN;
    brush->pattern = std::move(copy);
    return reinterpret_cast<HBRUSH>(NewGdiObject(brush));
}

HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packedDib, UINT usage)
{
    // A packed DIB is header, colour table and pixels in one block without gaps. No length is
    // passed, so the caller must provide all the bytes that the header describes.
    const auto* info = static_cast<const BITMAPINFO*>(packedDib);
    if (info == nullptr || usage != DIB_RGB_COLORS)
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HBRUSH>(nullptr));
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const size_t bits = DibBitsSize(h);
    if (bits == 0)
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HBRUSH>(nullptr));
    // Counts the four-byte entries between header and pixels. With 4 bits per pixel and biClrUsed
    // 0 there are 16, so after a 40-byte header the pixels start at 40 + 64 = 104. BI_BITFIELDS
    // has three colour masks there instead.
    size_t colors = 0;
    if (h.biBitCount <= 8)
        colors = h.biClrUsed != 0 ? h.biClrUsed : (1u << h.biBitCount);
    else if (h.biCompression == BI_BITFIELDS)
        colors = 3;
    const auto* data = reinterpret_cast<const BYTE*>(info) + h.biSize + colors * 4;
    auto pattern = NewGdiBitmap(info, data, bits);
    if (!pattern)
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HBRUSH>(nullptr));
    auto brush = std::make_shared<CGdiBrush>();
    brush->style = BS_DIBPATTERNPT;
    brush->pattern = std::move(pattern);
    return reinterpret_cast<HBRUSH>(NewGdiObject(brush));
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    // Sides from 1 to 32768 are accepted, which also keeps the row arithmetic below small. The
    // depth is not checked here but left to NewGdiBitmap.
    if (planes != 1 || width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000)
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HBITMAP>(nullptr));
    auto bitmap = NewGdiBitmap(width, height, static_cast<int>(bitsPerPixel));
    if (!bitmap)
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HBITMAP>(nullptr));
    if (bits != nullptr) {
        // Rows top down of whole WORDs, as device-dependent bitmaps are given.
        const size_t row = (static_cast<size_t>(width) * bitsPerPixel + 15) / 16 * 2;
        // Only the bytes that hold pixels are copied, not the padding. Three pixels of 24 bits
        // fill 9 bytes in a source row of 10. The destination steps by its own lDelta, which is
        // signed because rows may run upwards in memory.
        const size_t used = (static_cast<size_t>(width) * bitsPerPixel + 7) / 8;
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<BYTE*>(bitmap->so->pvScan0) +
                            static_cast<ptrdiff_t>(y) * bitmap->so->lDelta,
                        static_cast<const BYTE*>(bits) + static_cast<size_t>(y) * row, used);
    }
    return reinterpret_cast<HBITMAP>(NewGdiObject(bitmap));
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD)
{
    if (info == nullptr || usage != DIB_RGB_COLORS)
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HBITMAP>(nullptr));
    // No pixels are given, as the application will write them itself through the returned pointer.
    // The file mapping and offset arguments are ignored.
    auto bitmap = NewGdiBitmap(info, nullptr, 0);
    if (!bitmap)
        return Fail(ERROR_INVALID_PARAMETER, static_cast<HBITMAP>(nullptr));
    if (info->bmiHeader.biHeight < 0) {
        // The caller's rows are top down: the bitmap takes that order.
        SURFOBJ* so = bitmap->so;
        // Row 0 now starts at the lowest address and the step changes sign, so a step of -400
        // becomes 400. All three fields must change together, or drawing would disagree with the
        // caller about which row is the top one.
        so->pvScan0 = so->pvBits;
        so->lDelta = -so->lDelta;
        so->fjBitmap |= BMF_TOPDOWN;
    }
    bitmap->dibSection = true;
    // The start of the memory, not the address of the top row: in a bottom-up bitmap the caller
    // finds the lowest row of the picture here.
    if (bits != nullptr)
        *bits = bitmap->so->pvBits;
    return reinterpret_cast<HBITMAP>(NewGdiObject(bitmap));
}

// Returns the previous mode, or 0 on failure, which is not a mode since MM_TEXT is 1. The extents
// are not touched by a change of mode.
int WINAPI SetMapMode(HDC hdc, int mode)
{
    auto dc = Dc(hdc);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    const int previous = dc->mapMode;
    dc->mapMode = mode;
    return previous;
}

BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous)
{
    return SetExtent(hdc, &CDc::windowExt, x, y, previous);
}

BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous)
{
    return SetExtent(hdc, &CDc::viewportExt, x, y, previous);
}

BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return SetOrigin(hdc, &CDc::windowOrg, x, y, previous);
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return SetOrigin(hdc, &CDc::viewportOrg, x, y, previous);
}

// Converts the points in place with the DC's current mapping. A count of 0 succeeds even with a
// null array.
BOOL WINAPI LPtoDP(HDC hdc, POINT* points, int count)
{
    auto dc = Dc(hdc);
    if (!dc || (points == nullptr && count > 0) || count < 0)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        const POINTL d = dc->ToDevice(points[i]);
        points[i] = {d.x, d.y};
    }
    return TRUE;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
    auto dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    // The top byte is cleared before storing, so 0x02FF0000 is kept as 0xFF0000. A stored colour
    // can therefore not be mistaken for CLR_INVALID, which has all bits set.
    return std::exchange(dc->textColor, color & 0xFFFFFF);
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    auto dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->bkColor, color & 0xFFFFFF);
}

int WINAPI SetBkMode(HDC hdc, int mode)
{
    auto dc = Dc(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->bkMode, mode);
}

int WINAPI SetROP2(HDC hdc, int rop2)
{
    auto dc = Dc(hdc);
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    return std::exchange(dc->rop2, rop2);
}

int WINAPI SetPolyFillMode(HDC hdc, int mode)
{
    auto dc = Dc(hdc);
    if (!dc || (mode != ALTERNATE && mode != WINDING))
        return 0;
    return std::exchange(dc->fillMode, mode);
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align)
{
    auto dc = Dc(hdc);
    if (!dc)
        return GDI_ERROR;
    // The flags are stored as given, without a check, unlike the modes above and below that refuse
    // values out of range.
    return std::exchange(dc->textAlign, align);
}

int WINAPI SetStretchBltMode(HDC hdc, int mode)
{
    auto dc = Dc(hdc);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return std::exchange(dc->stretchMode, mode);
}

BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    return SetOrigin(hdc, &CDc::brushOrg, x, y, previous);
}

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom)
{
    auto region = std::make_shared<CGdiRegion>();
    // The corners may come in any order: (10, 10, 0, 5) becomes left 0, top 5, right 10, bottom
    // 10. A region without area is still a valid object, with an empty list of rectangles.
    const RECTL r{std::min(left, right), std::min(top, bottom), std::max(left, right),
                  std::max(top, bottom)};
    if (r.left < r.right && r.top < r.bottom)
        region->rects.push_back(r);
    return reinterpret_cast<HRGN>(NewGdiObject(region));
}

int WINAPI CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode)
{
    auto out = FindGdiObjectAs<CGdiRegion>(destination, EGdiKind::Region);
    auto a = FindGdiObjectAs<CGdiRegion>(source1, EGdiKind::Region);
    // RGN_COPY uses the first source only, and callers may pass null for the second. The first
    // stands in for it, so that the check below does not refuse the call.
    auto b = mode == RGN_COPY ? a : FindGdiObjectAs<CGdiRegion>(source2, EGdiKind::Region);
    if (!out || !a || !b || mode < RGN_AND || mode > RGN_COPY)
        return Fail(ERROR_INVALID_PARAMETER, RGN_ERROR);
    // The destination must already exist and its old contents are replaced. It may also be one of
    // the sources, since the combination is worked out before it is assigned.
    out->rects = CombineRects(a->rects, b->rects, mode);
    return RegionComplexity(out->rects);
}

int WINAPI SelectClipRgn(HDC hdc, HRGN handle)
{
    auto dc = Dc(hdc);
    if (!dc)
        return RGN_ERROR;
    if (handle == nullptr) {
        // Having no clip is a different state from an empty one: this removes the limit, while a
        // region without rectangles lets nothing be drawn.
        dc->clip.reset();
        return SIMPLEREGION;
    }
    auto region = FindGdiObjectAs<CGdiRegion>(handle, EGdiKind::Region);
    if (!region)
        return Fail(ERROR_INVALID_HANDLE, RGN_ERROR);
    // The rectangles are copied, so the region may be changed or deleted afterwards without effect
    // on the DC. They are taken as device coordinates, with no mapping applied.
    dc->clip = region->rects;
    return RegionComplexity(region->rects);
}

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = Dc(hdc);
    if (!dc)
        return RGN_ERROR;
    const POINTL a = dc->ToDevice({left, top});
    const POINTL b = dc->ToDevice({right, bottom});
    // The corners are sorted after the conversion because a mapping may turn an axis round, which
    // swaps left with right or top with bottom.
    const std::vector<RECTL> rect{
        {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}};
    const SIZEL size = dc->SurfaceSize();
    const std::vector<RECTL> whole{{0, 0, size.cx, size.cy}};
    // A DC without a clip is limited by its whole surface, so that is what the rectangle is cut
    // from. The DC has a clip from here on, possibly an empty one, until SelectClipRgn removes it
    // with a null region.
    dc->clip = CombineRects(dc->clip ? *dc->clip : whole, rect, RGN_AND);
    return RegionComplexity(*dc->clip);
}

} // extern "C"

// Unlike a memory DC it gets no bitmap here. The handle is given back with ReleaseDC, which
// accepts DCs of this kind only.
HDC QvPlatform::NewScreenDc()
{
    auto dc = std::make_shared<CDc>(CDc::EKind::Screen);
    SelectDefaults(*dc);
    return NewDc(std::move(dc));
}

// user32: the screen's DCs given back.
extern "C" {

int WINAPI ReleaseDC(HWND, HDC hdc)
{
    auto dc = FindDc(hdc);
    // Printer and memory DCs are refused and stay as they are; they end with DeleteDC.
    if (!dc || dc->kind != CDc::EKind::Screen)
        return 0;
    RemoveDc(hdc);
    return 1;
}

} // extern "C"

namespace QvEmu {

// Tests only the kind of DC, not whether it has a renderer, so a DC that IsPrinterDc refuses may
// still be accepted here.
bool KeepReferencePictures(HDC printerDc)
{
    auto dc = FindDc(printerDc);
    if (!dc || dc->kind != CDc::EKind::Printer)
        return false;
    dc->keepReferences = true;
    return true;
}

std::vector<CPicture> TakeReferencePictures(HDC printerDc)
{
    auto dc = FindDc(printerDc);
    if (!dc)
        return {};
    // Takes the pictures out of the DC and leaves its list empty, so each is handed over once. An
    // empty result can also mean that the handle is unknown.
    return std::exchange(dc->pictures, {});
}

} // namespace QvEmu
