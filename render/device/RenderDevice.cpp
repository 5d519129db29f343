// The render device's enable, reset and disable.
#include "render/device/RenderDevice.h"

#include <cstring>
#include <memory>
#include <new>

#include "render/job/DdiTrace.h"
#include "render/device/HeaderPageFonts.h"
#include "render/devicedata/FontSubstitution.h"
#include "render/job/RmDocument.h"
#include "render/job/RmPageSettingOverrides.h"
#include "render/settings/RmSettingReaders.h"
#include "render/settings/RmSettings.h"
#include "render/base/RmUtil.h"
#include "render/base/COemPDEV.h"
#include "render/device/DeviceFonts.h"
#include "render/device/PaperUtility.h"
#include "render/base/RenderBridge.h"
#include "render/device/RenderPaper.h"
#include "render/base/RmLocks.h"
#include "render/base/RmResourceModule.h"
#include "platform/WinEng.h"
#include "platform/WinMemory.h"
#include "render/devicedata/DeviceData.h"

namespace Qvpf {

namespace {

constexpr uint32_t kFieldScale = 0x10;
constexpr uint32_t kInitialHeapBytes = 8192;

// The shell flags a reset carries from the old record.
constexpr uint32_t kResetCarriedFlags = 0x1094104;

// A record in a private heap of its own, or null (no heap left behind).
RmPdev* NewRenderPdev()
{
    HANDLE heap = HeapCreate(0, kInitialHeapBytes, 0);
    if (heap == nullptr)
        return nullptr;
    void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(RmPdev));
    if (block == nullptr) {
        HeapDestroy(heap);
        return nullptr;
    }
    auto* pdev = new (block) RmPdev;
    pdev->heap = heap;
    return pdev;
}

// The enable steps both the device and the surface-size record take: the record, its owners,
// the user margins, the OutputColor preset and the device data.
RmPdev* MakeRecord(HANDLE engine, HANDLE printer, COemPDEVUni* oemPdev, bool holdResources)
{
    RmPdev* pdev = NewRenderPdev();
    if (pdev == nullptr)
        return nullptr;
    pdev->engine = engine;
    pdev->printer = printer;
    pdev->oemPdev = oemPdev;
    pdev->deviceModel = oemPdev != nullptr ? oemPdev->GetDeviceModelMgr() : nullptr;
    if (holdResources)
        pdev->resourceHeld = AcquireResourceModule(oemPdev);
    pdev->userMarginsValid = GetSpecifiedMarginRecord(oemPdev, &pdev->userMargins) ? 1 : 0;
    // The enable after GetPDEVAdjustment finds the driver files read already.
    KeptDriverFiles kept =
        oemPdev != nullptr ? oemPdev->TakeDriverFiles(printer) : KeptDriverFiles{};
    pdev->outputColorEnforced = kept.deviceData
                                    ? kept.outputColorEnforced
                                    : static_cast<uint32_t>(IsOutputColorEnforced(printer));
    pdev->deviceData = std::move(kept.deviceData);
    if (!pdev->deviceData) {
        const CRmLockScope hold(ERmLock::DeviceData);
        pdev->deviceData = LoadDeviceData(printer);
    }
    if (!pdev->deviceData) {
        ReleaseRenderPdev(pdev);
        return nullptr;
    }
    return pdev;
}

// The paper the device feeds a running job stays the job's: the new record's own paper object
// goes first, the old record keeps none.
void TakeDevicePaper(RmPdev* from, RmPdev* to)
{
    std::unique_ptr<DdObject> object = std::move(from->devicePaper.paperObject);
    to->devicePaper.paperObject.reset();
    to->devicePaper = from->devicePaper;
    to->devicePaper.paperObject = std::move(object);
}

void CopyFace(LOGFONTW& font, const char16_t* face)
{
    std::memset(font.lfFaceName, 0, sizeof(font.lfFaceName));
    std::u16string_view(face).copy(font.lfFaceName, LF_FACESIZE - 1);
}

} // namespace

int InitRenderPdev(RmPdev* pdev)
{
    if (pdev == nullptr)
        return 0;
    pdev->shellFlags = 0;
    pdev->magic = pdev->closingMagic = kRmPdevMagic;
    if (GetColorDeviceKind(pdev, &pdev->colorDeviceKind) != 0)
        pdev->colorDeviceKind = 0;
    CacheRmSettings(pdev, true);
    pdev->jobWork = CHeapBlock<BYTE>(
        pdev->heap, static_cast<BYTE*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, kRmJobWorkBytes)));
    if (!pdev->jobWork || !pdev->deviceData || !SetupPaper(pdev))
        return 0;
    pdev->copies =
        static_cast<uint32_t>(static_cast<int32_t>(GetSettingShort(pdev, kRmSettingCopies)));
    // The record's own device data builds the table: reading the files again gives the same.
    pdev->fontSubstitutionTable.Reset(
        LoadFontSubstitutionTable(pdev->printer, pdev->deviceData.get()));
    if (!pdev->fontSubstitutionTable)
        return 0;
    const int32_t scale = (GetDevmodeFieldsSetting(pdev) & kFieldScale) != 0
                              ? GetSettingShort(pdev, kRmSettingScale)
                              : 100;
    pdev->effectiveResolution = GetSettingShort(pdev, kRmSettingResolution) * scale / 100;
    pdev->directFax = GetDeviceModeNumber(pdev) == 2 ? 1 : 0;
    pdev->subJobs.fonts = &LookupHeaderFont;
    return 1;
}

int FillDevInfo(RmPdev* pdev, ULONG size, DEVINFO* devInfo)
{
    if (pdev == nullptr || devInfo == nullptr)
        return 0;
    DEVINFO info{};
    info.flGraphicsCaps = GetSettingLong(pdev, kRmSettingNoJournal) != 0 ? 0x11F : 0x211F;
    if (pdev->deviceFontCount > 0) {
        if (!FillDefaultDeviceFont(pdev, &info))
            return 0;
        info.lfAnsiVarFont = info.lfDefaultFont;
        CopyFace(info.lfAnsiVarFont, u"Helvetica");
        info.lfAnsiVarFont.lfPitchAndFamily = 0x22;
        info.lfAnsiVarFont.lfCharSet = 0;
        info.lfAnsiFixFont = info.lfDefaultFont;
        CopyFace(info.lfAnsiFixFont, u"Courier");
        info.lfAnsiFixFont.lfPitchAndFamily = 0x31;
        info.lfAnsiFixFont.lfCharSet = 0;
    }
    const bool fontsOff = GetSettingShort(pdev, kRmSettingNoDeviceFonts) == 1 ||
                          QueryRmSetting(pdev, kRmSettingFontsOff, kRmTypeInt32, 4) == 1;
    info.cFonts = fontsOff ? 0 : pdev->deviceFontCount;
    info.iDitherFormat = BMF_24BPP;
    pdev->palette.Reset(EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0));
    if (!pdev->palette)
        return 0;
    info.hpalDefault = pdev->palette.Get();
    std::memcpy(devInfo, &info, std::min<size_t>(size, sizeof(info)));
    return 1;
}

RmPdev* RmEnablePdev(DEVMODEW*, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                     GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HANDLE engine, LPCWSTR,
                     HANDLE printer, COemPDEVUni* oemPdev)
{
    if (gdiInfo == nullptr || devInfo == nullptr || engine == nullptr || printer == nullptr)
        return nullptr;
    RmPdev* pdev = MakeRecord(engine, printer, oemPdev, true);
    if (pdev == nullptr)
        return nullptr;
    // Fonts that cannot be loaded leave the device without any; that is no failure.
    if (!LoadDeviceFonts(pdev))
        pdev->deviceFontCount = 0;
    if (!InitRenderPdev(pdev) ||
        !FillGdiInfo(pdev, pdev->userMarginsValid ? &pdev->userMargins : nullptr, gdiInfoSize,
                     gdiInfo) ||
        !FillDevInfo(pdev, devInfoSize, devInfo)) {
        ReleaseRenderPdev(pdev);
        return nullptr;
    }
    for (ULONG i = 0; patterns != nullptr && i < patternCount; ++i)
        patterns[i] = nullptr;
    TraceSettingsDump(kTraceDumpEnablePdev, "<OUTPUT DEVMODE>", pdev);
    return pdev;
}

int RmResetPdev(RmPdev* old, RmPdev* next)
{
    if (!IsValidRmPdev(old) || !IsValidRmPdev(next)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A running job moves to the new record; the old one must not close it. Without an open
    // document the reset is a plain swap of records.
    if ((old->shellFlags & kShellDocumentOpen) != 0) {
        // An aborted job, or one with a logical page open, cannot be carried on: the reset
        // fails, and the job stays with the old device, which the core keeps.
        const bool failed = (old->pageFlags & (kPageJobAborted | kPageLogicalOpen)) != 0;
        if (!failed) {
            const bool streamOpen = (old->pageFlags & (kPageDocumentStarted | kPageJobOpen)) ==
                                    (kPageDocumentStarted | kPageJobOpen);
            const bool takesPaper =
                streamOpen && old->oneUpOverride == 0 && old->startPageCallValue == 0;
            next->jobId = old->jobId;
            MoveRenderJob(old, next);
            if (takesPaper)
                TakeDevicePaper(old, next);
            // A carrier's drawing stays thrown away on the new record.
            next->shellFlags |= kShellTookOverJob |
                                (old->shellFlags & (kResetCarriedFlags | kShellOutputSuppressed));
            old->shellFlags |= kShellHandedOverJob;
            next->pageFlags |= kPageLayoutChanged;
        }
        next->colorDeviceKind = old->colorDeviceKind;
        if (failed)
            return 0;
    }
    // What applications set by escape stays with the device; the printer's version is the new
    // device's own.
    const RmPescRecord enabled = next->pesc;
    next->pesc = old->pesc;
    next->pesc.xlVersion = enabled.xlVersion;
    next->pesc.layoutCapability = enabled.layoutCapability;
    next->pesc.colorCapability = enabled.colorCapability;
    TraceSettingsDump(kTraceDumpResetPdev, "<OLD DEVMODE>", old);
    TraceSettingsDump(kTraceDumpResetPdev, "<NEW DEVMODE>", next);
    return 1;
}

void FreeRenderPdev(RmPdev* pdev)
{
    if (pdev == nullptr || pdev->heap == nullptr)
        return;
    HANDLE heap = pdev->heap;
    // Each field's owner frees its block as the record goes; the heap takes the rest at once.
    pdev->~RmPdev();
    HeapDestroy(heap);
}

void ReleaseRenderPdev(RmPdev* pdev)
{
    if (pdev == nullptr)
        return;
    const bool held = pdev->resourceHeld;
    FreeRenderPdev(pdev);
    // Only a reference the record took is given back: another device's stays.
    if (held)
        ReleaseResourceModule();
}

int CloseRenderJob(RmPdev* pdev)
{
    if (pdev == nullptr)
        return 0;
    pdev->jobOptions.rawJobPrinter = nullptr;
    pdev->pageFlags = pdev->spoolFlags = 0;
    (void)RestorePageSettingOverrides(pdev);
    (void)FreeJobSink(pdev);
    (void)ReleaseJobResources(pdev);
    return 0;
}

void ReloadHotSettings(RmPdev* pdev)
{
    if (pdev != nullptr)
        pdev->shellFlags &= ~kShellHotSettingsCached;
}

int GetSurfaceSize(HANDLE engine, HANDLE printer, COemPDEVUni* oemPdev, LONG* printableWidth,
                   LONG* printableHeight, SIZEL* paper)
{
    if (printableWidth == nullptr || printableHeight == nullptr || paper == nullptr)
        return 0;
    RmPdev* pdev = MakeRecord(engine, printer, oemPdev, false);
    if (pdev == nullptr)
        return 0;
    SurfaceTenths surface;
    const bool ok =
        InitRenderPdev(pdev) &&
        ComputeSurface(pdev, pdev->userMarginsValid ? &pdev->userMargins : nullptr, true, surface);
    const int32_t dpi = GetSettingShort(pdev, kRmSettingResolution);
    if (ok && dpi > 0) {
        *printableWidth = TenthsMmToPixels(surface.printableWidth, dpi);
        *printableHeight = TenthsMmToPixels(surface.printableHeight, dpi);
        *paper = {TenthsMmToPixels(surface.paperWidth, dpi),
                  TenthsMmToPixels(surface.paperHeight, dpi)};
    }
    if (oemPdev != nullptr)
        oemPdev->KeepDriverFiles({std::move(pdev->deviceData), pdev->outputColorEnforced}, printer);
    FreeRenderPdev(pdev);
    return ok && dpi > 0 ? 1 : 0;
}

} // namespace Qvpf
