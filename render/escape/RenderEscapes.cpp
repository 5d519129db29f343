// The render-device escapes.
#include "render/escape/RenderEscapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "core/interfaces/IDeviceModelMgr.h"
#include "render/base/RenderBridge.h"
#include "render/base/RmPdev.h"
#include "render/job/RmDocument.h"
#include "render/job/RmPageLayers.h"
#include "render/job/RmPageStates.h"
#include "render/job/RmSpoolReplay.h"
#include "render/image/ImageBands.h"
#include "render/layout/RmBookletPlacement.h"
#include "render/layout/RmPlacement.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlJobResources.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlPassThrough.h"
#include "render/xl/XlStateCache.h"

namespace Qvpf {

namespace {

// Carries out the render device's escapes: copy count, pass-through data, page information, stamp
// and header drawing, header and footer texts, and the state that private escapes leave in pdev.
// Records go in and out as little-endian fields at fixed offsets, while the owner record is copied
// as a whole. The drawing escapes work as a sequence: EscGetPageInfo tells what is due on the
// page, stamp mode saves the page transform where the sheet's space is needed, EscSetPaperOffset
// moves the drawing, and header mode brings the saved transform back. The get and set pairs share
// their state through pdev, so what one stores the other reports.
struct CEscapeName
{
    ULONG code;
    const char* name;
};

// In the order the trace has always listed them.
constexpr CEscapeName kEscapeNames[] = {
    {0x0014, "GETTECHNOLOGY"},
    {0x1071, "PESC_PRIVATEGATE"},
    {0x1072, "PESC_DIRECT_BLT"},
    {0x1073, "PESC_SET_PAGE_COLORMODE"},
    {0x1074, "PESC_LAYOUT"},
    {0x1078, "PESC_GMB_INTERACTION"},
    {0x1080, "PESC_JOBOWNER"},
    {0x1081, "PESC_ACCOUNTID"},
    {0x1082, "PESC_JOBOWNERPASSWORD"},
    {0x1083, "PESC_BILLINGID"},
    {0x1084, "PESC_BILLINGIDPASSWORD"},
    {0x1085, "PESC_LOGINNAME"},
    {0x1086, "PESC_DOCNAME"},
    {0x0011, "SETCOPYCOUNT"},
    {0x5001, "RDKESC_GETPAGEINFO"},
    {0x5003, "RDKESC_GETSETSTAMPMODE"},
    {0x5004, "RDKESC_SETPAPEROFFSET"},
    {0x5006, "RDKESC_GETHEADERFOOTER"},
    {0x5007, "RDKESC_SETHEADERFOOTER"},
    {0x5008, "RDKESC_GETSETHEADERMODE"},
    {0x500D, "RDKESC_GETHEADERFOOTERPAGENUM"},
    {0x5028, "RDKESC_GETPESC_STATUS"},
    {0x5029, "RDKESC_SETPESC_STATUS"},
    {0x502B, "RDKESC_DISABLEFORMFILE"},
    {0x502E, "RDKESC_GET_GMBDATA"},
    {0x5033, "RDKESC_SET_JOBOWNERINFO"},
    {0x5034, "RDKESC_GET_JOBOWNERINFO"},
    {0x5044, "RDKESC_GETSETCALLSTARTPAGE"},
    {0x5043, "RDKESC_GET_JOBID"},
    {0x0013, "PASSTHROUGH"},
};

// All three flags must be set before EscGetPageInfo works anything out.
constexpr uint32_t kOpenPage = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen;
constexpr uint32_t kOwnerRecordBytes = sizeof(JobOwnerInfo);
// Header/footer record: where each item lies in it.
constexpr size_t kHeaderFooterItemAt[6] = {16, 144, 210, 0, 734, 756};
constexpr size_t kHeaderFooterPageNumberAt = 732;
constexpr size_t kDocumentNameBytes = 520;
// 210 + 520 = 730: the terminator follows the document name directly, and the page number at 732
// comes right after it.
constexpr size_t kDocumentNameEndAt = 730;
// Item 3 has no text in the record. Its offset above is 0, where the record's first word lies, so
// loops over the texts must use this list.
constexpr int kHeldItems[] = {0, 1, 2, 4, 5};

// Reads byte by byte, so the pointer needs no alignment. The top byte is made unsigned before the
// shift, as a value of 0x80 or more would otherwise reach the sign bit of an int.
uint32_t LoadU32(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
uint16_t LoadU16(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
void StoreU32(void* p, uint32_t v)
{
    auto* b = static_cast<uint8_t*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
}
void StoreU16(void* p, uint16_t v)
{
    auto* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}
// Stores the float's bit pattern, not its rounded value: 1.0 becomes the bytes 00 00 80 3F.
void StoreF32(void* p, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    StoreU32(p, bits);
}

ULONG Answer(bool ok)
{
    return ok ? 1 : kEscFailed;
}

// Holds at 0xFFFF, as wrapping to 0 would give a number that divides by any count of pages per
// sheet and so looks like a full sheet.
uint16_t Saturated(uint16_t v)
{
    return v == 0xFFFF ? v : static_cast<uint16_t>(v + 1);
}

// Paper units (1/18432 inch) of a 0.1 mm length.
int64_t TenthsToUnits(int64_t tenths)
{
    // Multiplies before dividing to keep the precision: 254 tenths, one inch, give 254 * 100 *
    // 18432 / 25400 = 18432.
    return tenths * 100 * 18432 / 25400;
}

struct CRect
{
    float left = 0, top = 0, right = 0, bottom = 0;
};

// Positive offsets move the edges inwards, so they are added at the left and top and taken off at
// the right and bottom. The integer division drops fractions of a dot: 4608 units at 600 dpi are
// 150 dots.
CRect PrintableDots(const RmPaperRecord& paper, int64_t resolution, const int64_t (&offsets)[4])
{
    const int64_t edges[4] = {
        static_cast<int64_t>(paper.printableLeft) + offsets[0],
        static_cast<int64_t>(paper.printableTop) + offsets[1],
        static_cast<int64_t>(paper.printableRight) - offsets[2],
        static_cast<int64_t>(paper.printableBottom) - offsets[3],
    };
    return {static_cast<float>(edges[0] * resolution / 18432),
            static_cast<float>(edges[1] * resolution / 18432),
            static_cast<float>(edges[2] * resolution / 18432),
            static_cast<float>(edges[3] * resolution / 18432)};
}

// The logical page's margins against its centred ones: left, top, right, bottom offsets.
void LogicalPageOffsets(const RmLayoutState& l, int64_t (&offsets)[4])
{
    const PageGeometry& g = l.logicalPage;
    // Both margins of an axis are measured against the same centred margin, so a page placed in
    // the centre gives offsets of 0 when its two margins equal it.
    const int64_t left = g.marginLeft - g.centredLeft, right = g.marginRight - g.centredLeft;
    const int64_t top = g.marginTop - g.centredTop, bottom = g.marginBottom - g.centredTop;
    // Orientation 1 turns the margins a quarter: the left edge takes the bottom offset, the top
    // the left one, the right the top one and the bottom the right one.
    const int64_t tenths[4] = {l.orientation == 1 ? bottom : left, l.orientation == 1 ? left : top,
                               l.orientation == 1 ? top : right,
                               l.orientation == 1 ? right : bottom};
    for (int i = 0; i < 4; ++i)
        offsets[i] = TenthsToUnits(tenths[i]);
}

float Whole(float v)
{
    return std::isfinite(v) ? std::trunc(v) : 0.0f;
}

// A computed edge as a clip coordinate; out of range and undefined edges are held at the range.
int32_t ClipDots(float v)
{
    // The range of 1.0e9 fits an int32_t, which keeps the conversion defined; converting a float
    // beyond the type's range is not.
    return std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -1.0e9f, 1.0e9f)) : 0;
}

bool SpoolingPages(const RmPdev* pdev)
{
    constexpr uint32_t kSpooled = kSpoolActive | kSpoolPageOpen;
    return (pdev->spoolFlags & kSpooled) == kSpooled;
}

// A logical-page transform recorded with the marks for the call only.
bool RecordMarkedCtm(RmPdev* pdev, const RmMatrix& m, uint32_t marks)
{
    // The whole flag word is put back afterwards, on failure too. A change that the recording
    // itself made to the word would be lost with the marks.
    const uint32_t flags = pdev->spoolFlags;
    pdev->spoolFlags |= marks;
    const int result = RecordLogicalPageCtm(pdev, m);
    pdev->spoolFlags = flags;
    return result == 0;
}

const char16_t* SettingText(RmPdev* pdev, uint16_t id)
{
    // The setting's value is a pointer carried in an integer. The text is not copied here, so
    // callers read it at once.
    return reinterpret_cast<const char16_t*>(
        static_cast<uintptr_t>(GetRmSettingValue(pdev, id, kRmTypeString)));
}

// The user text that replaces item 1 on devices that print it from the device's own settings;
// null keeps the record's text.
const char16_t* HeaderUserText(RmPdev* pdev)
{
    std::string kta;
    const bool ktaDevice =
        pdev->deviceData != nullptr && pdev->deviceModel != nullptr &&
        pdev->deviceModel->GetDescriptionValue("*CapSupport_KTA:", kta) == S_OK && kta == "True";
    const auto byteSetting = [&](uint16_t id) { return GetRmSettingValue(pdev, id, kRmTypeByte); };
    const auto shortSetting = [&](uint16_t id) {
        return GetRmSettingValue(pdev, id, kRmTypeUInt16);
    };
    const char16_t* text = nullptr;
    if (ktaDevice) {
        const bool alt = byteSetting(kRmSettingHeaderUserAlt) != 0;
        // The two mode settings have neighbouring ids, so adding 1 picks the alternative one. Mode
        // 1 takes the KTA text; otherwise user mode 7 takes the user's own text.
        if (byteSetting(static_cast<uint16_t>(kRmSettingFirstHeaderKtaMode + (alt ? 1 : 0))) == 1)
            text = SettingText(pdev, kRmSettingHeaderKtaText);
        else if (shortSetting(alt ? kRmSettingHeaderUserModeAlt : kRmSettingHeaderUserMode) == 7)
            text = SettingText(pdev, alt ? kRmSettingHeaderUserTextAlt : kRmSettingHeaderUserText);
    } else {
        const uint64_t alt = byteSetting(kRmSettingHeaderUserAlt);
        // Here an alternative value above 1 gives no replacement, whereas a KTA device takes any
        // value but 0 as the alternative.
        if (alt <= 1 &&
            shortSetting(alt ? kRmSettingHeaderUserModeAlt : kRmSettingHeaderUserMode) == 7)
            text = SettingText(pdev, alt ? kRmSettingHeaderUserTextAlt : kRmSettingHeaderUserText);
    }
    // An empty setting counts as none, so it cannot blank the record's text.
    return text != nullptr && text[0] != 0 ? text : nullptr;
}

} // namespace

const char* RenderEscapeName(ULONG code)
{
    for (const CEscapeName& row : kEscapeNames)
        if (row.code == code)
            return row.name;
    return nullptr;
}

ULONG EscSetCopyCount(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out)
{
    if (QueryRmSetting(pdev, kRmSettingNoJournal, kRmTypeBool, 4) != 0)
        return kEscFailed;
    if (in == nullptr || cjIn < 4)
        return kEscFailed;
    char text[32] = {};
    uint16_t most = 0;
    if (GetModelAttributeA(pdev->deviceModel, "Copies", "*MaxValue:", sizeof(text), text))
        most = static_cast<uint16_t>(std::strtoul(text, nullptr, 10));
    // The request is held at the model's maximum: 150 with a maximum of 99 gives 99. Without a
    // maximum from the model the present count stays.
    if (most != 0)
        pdev->copies = std::min<uint32_t>(LoadU32(in), most);
    // A request of 0 becomes one copy, before the count is reported and stored as a setting.
    if (pdev->copies == 0)
        pdev->copies = 1;
    // Reports the count in force, which may differ from the one asked for.
    if (out != nullptr && cjOut >= 4)
        StoreU32(out, pdev->copies);
    (void)SetRmSetting(kRmSettingCopies, pdev, static_cast<uint16_t>(pdev->copies));
    return 1;
}

ULONG EscPassThrough(RmPdev* pdev, ULONG cjIn, const void* in)
{
    if (QueryRmSetting(pdev, kRmSettingPassThrough, kRmTypeBool, 4) == 0)
        return 0;
    if (in == nullptr || cjIn < 2)
        return kEscFailed;
    // The data goes into a page, so one is started unless a logical page is already open.
    if ((pdev->pageFlags & kPageLogicalOpen) == 0 && EnsurePageStarted(pdev) != 0)
        return kEscFailed;
    return static_cast<ULONG>(WriteXlPassThrough(pdev, cjIn, in));
}

ULONG EscGetTechnology(ULONG cjIn, const void* in, ULONG cjOut, void* out)
{
    (void)cjIn;
    if (in == nullptr || out == nullptr)
        return 0;
    // "PCL6" and its terminator need 5 bytes. A smaller buffer sets the last error; a null pointer
    // gives 0 without one.
    if (cjOut <= 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memcpy(out, "PCL6", 5);
    return 1;
}

// Works out whether a page stamp, a sheet stamp and header or footer items are due, and the areas
// to draw them in. An input of 0, or none, asks about the page in progress; another value asks
// about the pages already done, to find a last sheet left partly filled. The output is written in
// one piece at the end, so a failure leaves it alone.
ULONG EscGetPageInfo(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out)
{
    if (out == nullptr || cjOut != kPageInfoBytes)
        return kEscFailed;
    uint8_t record[kPageInfoBytes] = {};
    // Without an open page the answer is a record of zeros, and the call succeeds.
    if ((pdev->pageFlags & kOpenPage) != kOpenPage) {
        std::memcpy(out, record, sizeof(record));
        return 1;
    }
    const RmJobOptions& o = pdev->jobOptions;
    const uint16_t cells = o.pagesPerSheet;
    // Refused because the page numbers below are divided by it.
    if (cells == 0)
        return kEscFailed;
    const uint32_t asked = in != nullptr && cjIn == 4 ? LoadU32(in) : 0;
    const bool outputStarted = (pdev->pageFlags & kPageLogicalOpen) != 0;
    // The pages and sheets done before this one.
    const uint16_t pagesBefore = pdev->logicalPages;
    const uint16_t sheetsBefore =
        pdev->physicalPageNumber > 0 ? static_cast<uint16_t>(pdev->physicalPageNumber - 1) : 0;
    uint16_t page = pagesBefore;
    uint16_t sheet = sheetsBefore;
    uint16_t tested = pagesBefore;
    // With 4 pages per sheet and 7 pages done, this page is number 8 and completes a sheet, so the
    // sheet number goes up. With 6 done, page 7 leaves it alone.
    if (asked == 0) {
        page = Saturated(pagesBefore);
        tested = page;
        if (page % cells == 0)
            sheet = Saturated(sheetsBefore);
    } else if (pagesBefore % cells != 0) {
        sheet = Saturated(sheetsBefore);
    }
    // When blank pages are skipped, a sheet counts as ending only if the page has put something
    // out.
    const bool sheetEnds = tested % cells == 0 && (o.skipBlankPages == 0 || outputStarted);
    // The second question turns the test round: after 6 pages at 4 per sheet the sheet is
    // unfinished and its stamp is still due; after 8 nothing is left.
    uint32_t sheetStamp = asked == 0 ? sheetEnds : !sheetEnds;
    uint32_t pageStamp = asked == 0 ? 1 : 0;
    if (!(o.StampPerPage && outputStarted && (!o.StampFirstPageOnly || page == 1)))
        pageStamp = 0;
    if ((pdev->pageFlags & kPageDrawingStarted) == 0)
        sheetStamp = 0;
    // Must come before the options below clear sheetStamp, because a finished sheet can carry
    // header or footer items without having a stamp.
    uint32_t headerFooter = sheetStamp;
    if (sheetStamp == 1) {
        if (!o.StampPerSheet || (o.StampFirstPageOnly && sheet != 1))
            sheetStamp = 0;
        headerFooter = static_cast<uint32_t>(o.HeaderFooterItemsSet);
    }

    const int64_t resolution =
        static_cast<int16_t>(GetRmSettingValue(pdev, kRmSettingResolution, kRmTypeInt16));
    // The offsets stay 0 unless a page stamp or booklet headers need the area of the logical page
    // rather than that of the paper.
    int64_t offsets[4] = {};
    if (pageStamp == 1 || o.BookletHeaderFooterSwitch)
        LogicalPageOffsets(pdev->layout, offsets);
    const CRect current = PrintableDots(pdev->currentPaper, resolution, offsets);
    const int64_t none[4] = {};
    CRect device = PrintableDots(pdev->devicePaper, resolution, none);

    const RmLayoutState& l = pdev->layout;
    // In a two-up booklet the items are drawn at the reduced scale of a cell, so the device area
    // is enlarged by the same factor to come out at the right size.
    if (l.bookletTwoUp && pdev->headerFooterSwitch) {
        float w = 0, h = 0;
        (void)TenthMmToDots(&l, &w, l.physicalPage.printableWidth, true);
        (void)TenthMmToDots(&l, &h, l.physicalPage.printableHeight, false);
        // The scale is the smaller of the two fits of a turned page in half the sheet. With 4800
        // by 6600 dots these are 0.727 and 0.6875, so k is 0.6875. A width or height of 0 gives 0,
        // which skips the divisions by k.
        const float k = w > 0 && h > 0 ? std::min(w / h, h * 0.5f / w) : 0;
        if (k > 0) {
            // Both new edges are computed from the old area, since the bottom depends on the old
            // width and the right edge on the old height.
            const CRect before = device;
            device.bottom = (before.right - before.left) / k + before.left;
            device.right = ((before.bottom + before.top) * 0.5f - before.top) / k + before.top;
            float margin = 0;
            // Binding and creep margins are divided by k too, because the area is now measured in
            // dots before the reduction.
            if (l.bindingMarginOn && TenthMmToDots(&l, &margin, l.bindingMargin, true) == 0)
                device.right -= margin / k;
            margin = 0;
            if (l.creepOn && l.creepMarginOn &&
                TenthMmToDots(&l, &margin, l.creepMargin, true) == 0)
                device.right -= margin / k;
        }
    }
    // On a turned page the axes change places, after the booklet adjustment, which works on the
    // unturned area.
    if (IsLogicalPageRotated(pdev)) {
        std::swap(device.left, device.top);
        std::swap(device.right, device.bottom);
    }

    StoreU32(record + 0, sheetStamp);
    StoreU32(record + 4, pageStamp);
    StoreU32(record + 8, headerFooter);
    const float edges[8] = {current.left, current.top, current.right, current.bottom,
                            device.left,  device.top,  device.right,  device.bottom};
    // The eight edges follow the three words as floats from byte 12 to 43, cut to whole dots, with
    // 0 for values that are not finite.
    for (int i = 0; i < 8; ++i)
        StoreF32(record + 12 + 4 * i, Whole(edges[i]));
    std::memcpy(out, record, sizeof(record));
    return 1;
}

ULONG EscGetSetStampMode(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out)
{
    // Written before the mode changes, so a call with both buffers gets the former state.
    if (out != nullptr && cjOut == 4)
        StoreU32(out, static_cast<uint32_t>(IsStampOrHeaderMode(pdev)));
    if (in == nullptr || cjIn != 4)
        return 1;
    // Any value but 1 ends stamp and header drawing alike.
    if (LoadU32(in) != 1)
        return Answer(SetStampDrawing(pdev, false, false) == 0);
    const RmJobOptions& o = pdev->jobOptions;
    const RmLayoutState& l = pdev->layout;
    bool ok = true;
    // A stamp on the whole sheet is drawn in the sheet's space, clipped to the logical page.
    if ((o.BookletHeaderFooterSwitch && o.StampPerSheet) ||
        (o.StampPerPage && (o.booklet || o.pagesPerSheet >= 2))) {
        // Kept for EscGetSetHeaderMode, which puts this transform back after the stamp. It must be
        // saved before later steps replace the page's transform.
        pdev->stampSavedCtm = pdev->pageState.ctm.m;
        // Tenths of a millimetre to dots, 254 to the inch: 2000 at 600 dpi are 4724 dots.
        int32_t width = l.logicalPage.printableWidth * l.resolutionX / 254;
        int32_t height = l.logicalPage.printableHeight * l.resolutionY / 254;
        if (l.orientation == 1)
            std::swap(width, height);
        ok = WriteXlSetClipToPage(pdev) == 0 &&
             WriteXlSetClipRectangle(pdev, 0, 0, width, height) == 0;
    }
    // Stamp drawing is switched on even if the clip failed. The call stands before "&& ok" so that
    // it is not skipped, and the failure is still reported.
    ok = SetStampDrawing(pdev, true, false) == 0 && ok;
    return Answer(ok);
}

ULONG EscGetSetHeaderMode(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out)
{
    if (out != nullptr && cjOut == 4)
        StoreU32(out, pdev->headerFooterSwitch);
    if (in == nullptr || cjIn != 4)
        return 1;
    if (LoadU32(in) != 1)
        return Answer(SetStampDrawing(pdev, false, false) == 0);
    const RmJobOptions& o = pdev->jobOptions;
    bool ok = true;
    // Needs the transform that stamp mode saved. The condition is one of those under which stamp
    // mode saves it, so stamp mode has to be set first.
    if (o.BookletHeaderFooterSwitch && o.StampPerSheet)
        ok = RecordLogicalPageCtm(pdev, pdev->stampSavedCtm) == 0;
    ok = SetStampDrawing(pdev, false, true) == 0 && ok;
    return Answer(ok);
}

ULONG EscSetPaperOffset(RmPdev* pdev, ULONG cjIn, const void* in)
{
    // Without an input of exactly two words there is nothing to move, and the call succeeds.
    if (in == nullptr || cjIn != 8)
        return 1;
    // The offsets are signed: a negative one moves the drawing left or up.
    const auto x = static_cast<int32_t>(LoadU32(in));
    const auto y = static_cast<int32_t>(LoadU32(static_cast<const uint8_t*>(in) + 4));
    if ((pdev->pageFlags & kPageLogicalOpen) == 0 && StartPageOutput(pdev) != 0)
        return kEscFailed;
    // Bands already waiting go out before the transform changes, as they belong to the old
    // position. From here failures are gathered in ok and the remaining steps still run.
    bool ok = FlushPendingBands(pdev, 0) == 0;
    const RmJobOptions& o = pdev->jobOptions;
    const RmLayoutState& l = pdev->layout;
    const bool spooling = SpoolingPages(pdev);
    const bool sheetStamp = l.bookletTwoUp && o.StampPerSheet && pdev->stampSwitch;
    // The sheet's transform and the clip to the cell come first, because the clip rectangle is
    // given in the sheet's space; the page's own transform follows below.
    if (sheetStamp) {
        RmMatrix sheet;
        RmFloatRect cell;
        RmFloatSize size;
        ok = ComputeSheetCtm(pdev, &sheet) == 0 &&
             RecordMarkedCtm(pdev, sheet, spooling ? 0x1C0 : 0x180) && ok;
        ComputeTwoUpCell(l.resolutionX, l.physicalPage, l.physicalPage.centredLeft,
                         l.physicalPage.centredTop, 0, 0, false, &cell, &size);
        ok = WriteXlSetClipRectangle(pdev, ClipDots(cell.x0), ClipDots(cell.y0), ClipDots(cell.x1),
                                     ClipDots(cell.y1)) == 0 &&
             ok;
    }
    // The offset comes in 0.1 mm; the page transform takes it in dots.
    RmMatrix shifted;
    // 254 tenths, one inch, become 600 dots at 600 dpi.
    const float dx = static_cast<float>(x) * l.resolutionX / 254;
    const float dy = static_cast<float>(y) * l.resolutionY / 254;
    if (ComputeShiftedPageCtm(pdev, &shifted, dx, dy, IsLogicalPageRotated(pdev) != 0) != 0) {
        // Without a transform the old one stays, but the clip below is still written.
        ok = false;
    } else if (l.bookletTwoUp && pdev->headerFooterSwitch) {
        // While pages are spooled the marks gain the bit 0x40, here as in the sheet's transform
        // above.
        ok = RecordMarkedCtm(pdev, shifted, spooling ? 0xC0 : 0x80) && ok;
    } else if (spooling) {
        ok = RecordMarkedCtm(pdev, shifted, kSpoolCtmMarkA) && ok;
    } else {
        // Outside spooling and two-up headers nothing has to be recorded, so the transform goes
        // straight into the page state.
        ok = SetPageCtm(&pdev->pageState, shifted) == 0 && ok;
    }
    // The clip is renewed after the new transform. A sheet stamp writes it as a spool record or
    // straight to the output and needs an open job; with booklet headers and a sheet stamp but no
    // such drawing in progress, the present clip is left alone.
    if (sheetStamp) {
        if ((pdev->pageFlags & kPageJobOpen) == 0)
            ok = false;
        else if (spooling)
            ok =
                WriteSpoolRecord(pdev->outputSink.get(), kSpoolRecordClipToPage, 0, nullptr) == 0 &&
                ok;
        else
            ok = WriteSinkBlock(pdev->outputSink.get(), 1, &XlOp::SetClipToPage) == 1 && ok;
    } else if (!(o.BookletHeaderFooterSwitch && o.StampPerSheet)) {
        ok = WriteXlSetClipToPage(pdev) == 0 && ok;
    }
    return Answer(ok);
}

ULONG EscSetHeaderFooter(RmPdev* pdev, ULONG cjIn, const void* in)
{
    if (in == nullptr)
        return kEscFailed;
    // The record is accepted but not kept in this mode, and its size is not looked at.
    if ((pdev->jobOptions.modeWord & kJobModeNoOwnerRecords) != 0)
        return 1;
    if (cjIn != kHeaderFooterRecordBytes)
        return kEscFailed;
    if (pdev->headerFooter == nullptr)
        pdev->headerFooter = std::make_unique<RmHeaderFooterStore>();
    RmHeaderFooterStore& store = *pdev->headerFooter;
    const auto* record = static_cast<const uint8_t*>(in);
    for (const int item : kHeldItems) {
        const uint8_t* from = record + kHeaderFooterItemAt[item];
        // A text that starts with 0 is not given: the one stored earlier stays, and item 1 is not
        // replaced by the user's text either.
        if (LoadU16(from) == 0)
            continue;
        const size_t bytes = kHeaderFooterItemBytes[item];
        // Allocated once for each item and used again, as an item's size is fixed.
        if (store.items[item] == nullptr)
            store.items[item] = std::make_unique<uint8_t[]>(bytes);
        std::memcpy(store.items[item].get(), from, bytes);
        if (item != 1)
            continue;
        if (const char16_t* text = HeaderUserText(pdev)) {
            // Zeros first, then at most bytes / 2 - 1 characters, so a long user text is cut and
            // the last character remains 0.
            std::fill_n(store.items[1].get(), bytes, uint8_t{0});
            for (size_t i = 0; i + 1 < bytes / 2 && text[i] != 0; ++i)
                StoreU16(store.items[1].get() + 2 * i, text[i]);
        }
    }
    store.cleared = 0;
    return 1;
}

ULONG EscGetHeaderFooter(RmPdev* pdev, ULONG cjOut, void* out)
{
    if (out == nullptr || cjOut != kHeaderFooterRecordBytes)
        return kEscFailed;
    auto* record = static_cast<uint8_t*>(out);
    const RmHeaderFooterStore* store = pdev->headerFooter.get();
    // Nothing has been set yet: the caller gets empty items and the number of finished sheets, and
    // still a failure as the result.
    if (store == nullptr) {
        StoreU32(record, 0);
        for (const int item : kHeldItems)
            StoreU16(record + kHeaderFooterItemAt[item], 0);
        const uint16_t sheets =
            pdev->physicalPageNumber > 0 ? static_cast<uint16_t>(pdev->physicalPageNumber - 1) : 0;
        StoreU16(record + kHeaderFooterPageNumberAt, sheets);
        return kEscFailed;
    }
    const RmJobOptions& o = pdev->jobOptions;
    StoreU32(record, static_cast<uint32_t>(o.HeaderFooterItemsSet));
    // Six 16-bit values fill bytes 4 to 15, right up to item 0 at 16.
    for (int i = 0; i < 6; ++i)
        StoreU16(record + 4 + 2 * i, static_cast<uint16_t>(o.HeaderFooterItems[i]));
    StoreU16(record + kHeaderFooterPageNumberAt, pdev->physicalPageNumber);
    for (const int item : kHeldItems) {
        uint8_t* to = record + kHeaderFooterItemAt[item];
        // 0xFFFF switches an item off, even if a text is stored for it.
        if (static_cast<uint16_t>(o.HeaderFooterItems[item]) == 0xFFFF) {
            StoreU16(to, 0);
        } else if (item == 2) {
            // The document name comes from the job options, not from the store. All 260 characters
            // are copied whatever they hold, and the terminator is added behind them.
            const char16_t* name = o.rawJobDocument;
            for (size_t i = 0; i < kDocumentNameBytes / 2; ++i)
                StoreU16(to + 2 * i, name[i]);
            StoreU16(record + kDocumentNameEndAt, 0);
        } else if (store->items[item] != nullptr) {
            std::memcpy(to, store->items[item].get(), kHeaderFooterItemBytes[item]);
        } else {
            std::fill_n(to, kHeaderFooterItemBytes[item], uint8_t{0});
        }
    }
    return 1;
}

ULONG EscGetHeaderFooterPageNum(RmPdev* pdev, ULONG cjOut, void* out)
{
    if (out == nullptr || cjOut < 4)
        return kEscFailed;
    // The number printed is that of the sheet being drawn, counted from 1.
    StoreU32(out, pdev->physicalPageNumber);
    return 1;
}

// The record is two 32-bit words and a 16-bit one at offset 8; EscSetPescStatus reads the same
// layout, so a status taken here can be put back later.
ULONG EscGetPescStatus(RmPdev* pdev, ULONG cjOut, void* out)
{
    if (out == nullptr || cjOut != kPescStatusBytes)
        return kEscFailed;
    auto* record = static_cast<uint8_t*>(out);
    StoreU32(record, pdev->pesc.gateOpen);
    StoreU32(record + 4, pdev->pesc.pageColorModeSet);
    StoreU16(record + 8, pdev->pesc.pageColorMode);
    return 1;
}

ULONG EscSetPescStatus(RmPdev* pdev, ULONG cjIn, const void* in)
{
    if (in == nullptr || cjIn != kPescStatusBytes)
        return kEscFailed;
    const auto* record = static_cast<const uint8_t*>(in);
    // This opens or closes the same gate that RmPescEscape tests, without a gate escape.
    pdev->pesc.gateOpen = LoadU32(record);
    pdev->pesc.pageColorModeSet = LoadU32(record + 4);
    pdev->pesc.pageColorMode = LoadU16(record + 8);
    return 1;
}

ULONG EscDisableFormFile(RmPdev* pdev, ULONG cjIn, const void* in)
{
    if (in == nullptr || cjIn != 4)
        return kEscFailed;
    // The job's own option: the spooled form then goes to the printer instead of its file.
    pdev->jobOptions.formFileDisabled = static_cast<int32_t>(LoadU32(in));
    return 1;
}

// Meant for two calls: request 0 gives the size in 4 bytes, request 1 the block into a buffer of
// exactly that size. With no block held, the first gives 0 and the second fails.
ULONG EscGetGmbData(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out)
{
    if (in == nullptr || cjIn != 2 || out == nullptr)
        return kEscFailed;
    const std::vector<uint8_t>& data = pdev->pesc.gmbData;
    const uint16_t request = LoadU16(in);
    if (request == 0 && cjOut == 4) {
        StoreU32(out, static_cast<uint32_t>(data.size()));
        return 1;
    }
    if (request == 1 && !data.empty() && cjOut == data.size()) {
        std::memcpy(out, data.data(), data.size());
        return 1;
    }
    return kEscFailed;
}

ULONG EscSetJobOwnerInfo(RmPdev* pdev, ULONG cjIn, const void* in)
{
    if (in == nullptr || cjIn != kOwnerRecordBytes ||
        (pdev->jobOptions.modeWord & kJobModeNoOwnerRecords) != 0)
        return kEscFailed;
    // Replaces the whole record, flags included, so texts set before by single escapes are lost.
    std::memcpy(&pdev->pesc.owner, in, kOwnerRecordBytes);
    return 1;
}

// Request 0 gives the record's size and request 1 the record itself, as it lies in memory, with
// the passwords in their scrambled form where OwnerText stored them.
ULONG EscGetJobOwnerInfo(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out)
{
    if (in == nullptr || cjIn != 2 || out == nullptr)
        return kEscFailed;
    const uint16_t request = LoadU16(in);
    if (request == 0 && cjOut == 4) {
        StoreU32(out, kOwnerRecordBytes);
        return 1;
    }
    if (request == 1 && cjOut == kOwnerRecordBytes) {
        std::memcpy(out, &pdev->pesc.owner, kOwnerRecordBytes);
        return 1;
    }
    return kEscFailed;
}

ULONG EscGetJobId(RmPdev* pdev, ULONG cjOut, void* out)
{
    if (out == nullptr || cjOut < 4)
        return kEscFailed;
    StoreU32(out, pdev->jobId);
    return 1;
}

// Reads out the old value before taking the new one, so one call with both buffers exchanges them:
// with 5 stored and 7 sent, the caller gets 5 and 7 is kept. Buffers of another size are ignored.
ULONG EscGetSetCallStartPage(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out)
{
    if (out != nullptr && cjOut == 4)
        StoreU32(out, pdev->startPageCallValue);
    if (in != nullptr && cjIn == 4)
        pdev->startPageCallValue = LoadU32(in);
    return 1;
}

} // namespace Qvpf
