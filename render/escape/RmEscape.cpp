// The render device's escape dispatch: the support query, the trace of each escape by its name,
// and the handlers.
#include "render/escape/RmEscape.h"

#include "render/base/COemPDEV.h"
#include "render/base/RmPdev.h"
#include "render/base/RmTraceLog.h"
#include "render/settings/RmSettings.h"
#include "render/escape/PescEscapes.h"
#include "render/escape/RenderEscapes.h"
#include "platform/WinOemUni.h"

namespace Qvpf {

namespace {

// Answers the device's escapes in two ways: a support query goes to QuerySupport, which reports
// what a code would get, and other codes go to Dispatch, which runs the handler. RmDrvEscape is
// the entry and finds the RmPdev behind the surface first. Both paths share IsPescCode, and both
// pass such codes to RmPescEscape, whose last argument is true for a query and false for a real
// call. Dispatch runs only with a valid RmPdev, while a query is answered even without one.
RmPdev* RenderPdevOf(SURFOBJ* so)
{
    auto* devobj = reinterpret_cast<PDEVOBJ>(so->dhpdev);
    if (devobj == nullptr || devobj->pdevOEM == nullptr)
        return nullptr;
    RmPdev* pdev = static_cast<COemPDEVUni*>(devobj->pdevOEM)->RenderPdev();
    return IsValidRmPdev(pdev) ? pdev : nullptr;
}

bool IsPescCode(ULONG code)
{
    // The name test rejects gaps: a code inside 0x1071 to 0x1086 that has no name is not taken as
    // one of these.
    return code >= kEscPescFirst && code <= kEscPescLast && RenderEscapeName(code) != nullptr;
}

bool IsRenderDeviceCode(ULONG code)
{
    // No upper bound is needed because the name table decides; the lower bound keeps out the
    // standard and PESC codes, which are named too.
    return code >= kEscGetPageInfo && RenderEscapeName(code) != nullptr;
}

ULONG QuerySupport(RmPdev* pdev, ULONG code)
{
    switch (code) {
    case kEscSetCopyCount:
        // The setting counts against support here: non-zero gives 0, zero gives 999. Pass-through
        // below works the other way round.
        return QueryRmSetting(pdev, kRmSettingNoJournal, kRmTypeBool, 4) != 0 ? 0 : 999;
    case kEscPassThrough:
        return QueryRmSetting(pdev, kRmSettingPassThrough, kRmTypeBool, 4) == 0 ? 0 : 1;
    case kEscGetTechnology:
        return 0x1071;
    default:
        break;
    }
    // A query carries no buffers for the escape itself, so sizes of 0 and null pointers go along
    // with the query flag.
    if (IsPescCode(code))
        return RmPescEscape(pdev, code, 0, nullptr, 0, nullptr, true);
    return IsRenderDeviceCode(code) ? 1 : 0;
}

ULONG Dispatch(RmPdev* pdev, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    // Must come before the switch, which has no PESC case and would answer 0.
    if (IsPescCode(code))
        return RmPescEscape(pdev, code, cjIn, pvIn, cjOut, pvOut, false);
    switch (code) {
    case kEscSetCopyCount:
        return EscSetCopyCount(pdev, cjIn, pvIn, cjOut, pvOut);
    case kEscPassThrough:
        return EscPassThrough(pdev, cjIn, pvIn);
    case kEscGetTechnology:
        return EscGetTechnology(cjIn, pvIn, cjOut, pvOut);
    case kEscGetPageInfo:
        return EscGetPageInfo(pdev, cjIn, pvIn, cjOut, pvOut);
    case kEscGetSetStampMode:
        return EscGetSetStampMode(pdev, cjIn, pvIn, cjOut, pvOut);
    case kEscSetPaperOffset:
        return EscSetPaperOffset(pdev, cjIn, pvIn);
    case kEscGetHeaderFooter:
        return EscGetHeaderFooter(pdev, cjOut, pvOut);
    case kEscSetHeaderFooter:
        return EscSetHeaderFooter(pdev, cjIn, pvIn);
    case kEscGetSetHeaderMode:
        return EscGetSetHeaderMode(pdev, cjIn, pvIn, cjOut, pvOut);
    case kEscGetHeaderFooterPageNum:
        return EscGetHeaderFooterPageNum(pdev, cjOut, pvOut);
    case kEscGetPescStatus:
        return EscGetPescStatus(pdev, cjOut, pvOut);
    case kEscSetPescStatus:
        return EscSetPescStatus(pdev, cjIn, pvIn);
    case kEscDisableFormFile:
        return EscDisableFormFile(pdev, cjIn, pvIn);
    case kEscGetGmbData:
        return EscGetGmbData(pdev, cjIn, pvIn, cjOut, pvOut);
    case kEscSetJobOwnerInfo:
        return EscSetJobOwnerInfo(pdev, cjIn, pvIn);
    case kEscGetJobOwnerInfo:
        return EscGetJobOwnerInfo(pdev, cjIn, pvIn, cjOut, pvOut);
    case kEscGetJobId:
        return EscGetJobId(pdev, cjOut, pvOut);
    case kEscGetSetCallStartPage:
        return EscGetSetCallStartPage(pdev, cjIn, pvIn, cjOut, pvOut);
    default:
        return 0;
    }
}

} // namespace

ULONG RmDrvEscape(SURFOBJ* so, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    if (so == nullptr)
        return kEscFailed;
    RmPdev* pdev = RenderPdevOf(so);
    // The query names the escape in the low half of its DWORD.
    if (code == kEscQueryEscSupport) {
        (void)WriteTraceLine("Escape = QUERYESCSUPPORT");
        // Two bytes are enough, as only the low half is read.
        if (pvIn == nullptr || cjIn < 2)
            return kEscFailed;
        const auto* queried = static_cast<const uint8_t*>(pvIn);
        // Built byte by byte, low byte first: 01 50 gives 0x5001.
        return QuerySupport(pdev, static_cast<ULONG>(queried[0] | (queried[1] << 8)));
    }
    (void)WriteTraceLine("Escape != QUERYESCSUPPORT");
    if (pdev == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The high half is dropped, so 0x00015001 runs as 0x5001; the trace for an unknown code still
    // shows the full value.
    const ULONG escape = code & 0xFFFF;
    if (const char* name = RenderEscapeName(escape))
        (void)WriteTraceLine("Escape = %s", name);
    else
        (void)WriteTraceLine("DrvEscape 0x%x not supported.", static_cast<unsigned>(code));
    return Dispatch(pdev, escape, cjIn, pvIn, cjOut, pvOut);
}

} // namespace Qvpf
