// EnablePDEV's and GetPDEVAdjustment's builders of the OEM PDEV.
#include "render/shell/OemPdevEnable.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "core/config/CLog.h"
#include "core/config/LogDumps.h"
#include "core/ddm/CDeviceModelMgrDdm.h"
#include "core/description/CCriticalSection2.h"
#include "core/description/CDXDSingleton.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/devmode/CDevmodeHandler.h"
#include "core/devmode/CModifyDevmode.h"
#include "core/features/SettingAdjustments.h"
#include "core/features/SettingSwitches.h"
#include "core/storage/PrivateDevmodePart.h"
#include "core/util/CQvFile.h"
#include "core/util/SpoolerInfo.h"
#include "render/job/DdiTrace.h"
#include "render/base/RmUtil.h"
#include "render/base/COemPDEV.h"
#include "render/base/DocumentInfoUni.h"
#include "render/device/RenderDevice.h"
#include "render/shell/RmModule.h"
#include "platform/WinSync.h"

namespace Qvpf {

namespace {

// Prepares the OEM PDEV and its device model for two core calls that come one after the other on a
// thread. GetSurfaceAdjustment computes the surface sizes and parks an OEM PDEV it had to create
// in a thread-local slot; EnableOemPdev takes that object over, or makes one, applies the job's
// settings and enables the render PDEV. The slot owns what is parked in it, so each object is
// either taken by EnableOemPdev or deleted by DropParkedOemPdev on the same thread.
void LogEnable(const char* line, const DEVOBJ& devobj, COemPDEVUni& pdev)
{
    if (!IsLogEntryOn(kLogRenderEnable))
        return;
    CLog log;
    log << line << "\n";
    LogDevmode(log, devobj.pPublicDM);
    if (IsLogEntryOn(kLogPrivateSettings))
        if (IDeviceModelMgr* model = pdev.GetDeviceModelMgr())
            DumpPrivateDevmode(log, *model);
}

// Ownership passes to the caller. The slot is cleared in the same step, otherwise a later call
// would find a pointer to an object that someone else deletes.
COemPDEVUni* TakeParkedOemPdev()
{
    const DWORD slot = GetPdevTlsSlot();
    if (slot == kNoTlsSlot)
        return nullptr;
    auto* parked = static_cast<COemPDEVUni*>(TlsGetValue(slot));
    if (parked != nullptr)
        (void)TlsSetValue(slot, nullptr);
    return parked;
}

// Leaves the slot as it is, so the result is borrowed and must not be deleted by the caller.
COemPDEVUni* PeekParkedOemPdev()
{
    const DWORD slot = GetPdevTlsSlot();
    return slot == kNoTlsSlot ? nullptr : static_cast<COemPDEVUni*>(TlsGetValue(slot));
}

} // namespace

COemPDEVUni* EnableOemPdev(PDEVOBJ devobj, PWSTR printerName, ULONG patternCount, HSURF* patterns,
                           ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                           IPrintCoreHelperUni* coreHelper, SurfaceAdjustCache& cache)
{
    if (devobj == nullptr)
        return nullptr;
    // Owned until the core takes it, so that a failed set-up does not lose it.
    COemPdevOwner pdev(TakeParkedOemPdev());
    // GetPDEVAdjustment has just looked the description up for the PDEV it parked.
    const bool parked = pdev != nullptr;
    // Nothing was parked on this thread, so a fresh object is made. The nothrow form turns lack of
    // memory into a null return instead of an exception.
    if (pdev == nullptr)
        pdev.reset(new (std::nothrow) COemPDEVUni);
    if (pdev == nullptr)
        return nullptr;
    pdev->SetUpModel(*devobj, coreHelper, parked);
    LogEnable("<COemUni3::EnablePDEV> in", *devobj, *pdev);
    IDeviceModelMgr* model = pdev->GetDeviceModelMgr();
    // Watermarks and headers are drawn in the print host, which needs the job as a metafile.
    if (IsSplwow64Host() && !IsPrinterRawOnly(pdev->PrinterHandle()) &&
        (HasWatermark(model) || HasHeaderFooterPrint(model)))
        (void)model->SetCurrentOptionString("MetafileSpool", "True");
    // The public devmode and the application's colour choice go into the model before
    // RmEnablePdev, which is handed this OEM PDEV.
    CModifyDevmode modify(model, nullptr);
    (void)modify.ApplyPublicDevmode();
    pdev->ApplyApplicationColor();
    LoadTraceConfig(pdev->PrinterHandle());
    TraceIn("DrvEnablePDEV");
    // The render PDEV receives a plain pointer to the OEM PDEV while the local owner still holds
    // it; that pointer stays good after the release at the end, which deletes nothing.
    RmPdev* render =
        RmEnablePdev(devobj->pPublicDM, patternCount, patterns, gdiInfoSize, gdiInfo, devInfoSize,
                     devInfo, devobj->hEngine, printerName, pdev->PrinterHandle(), pdev.get());
    TraceOut("DrvEnablePDEV RetValue = 0x%08X",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(render)));
    TraceCallTime("DrvEnablePDEV");
    // Null is stored too when the render enable failed, so users of RenderPdev must check it.
    pdev->SetRenderPdev(render);
    // Driver files kept by GetPDEVAdjustment that the render enable did not take go now.
    (void)pdev->TakeDriverFiles(nullptr);
    LogEnable("<COemUni3::EnablePDEV> out", *devobj, *pdev);
    // The cached sizes belong to the adjustment made before this enable and must not be taken for
    // those of the next one.
    if (cache.valid)
        cache = SurfaceAdjustCache{};
    return pdev.release();
}

int GetSurfaceAdjustment(PDEVOBJ devobj, HANDLE engine, HANDLE printer,
                         IPrintCoreHelperUni* coreHelper, LONG* printableWidth,
                         LONG* printableHeight, SIZEL* paper, SurfaceAdjustCache& cache)
{
    if (devobj == nullptr)
        return 0;
    // Three sources in order: the device object's own OEM PDEV, the one parked on this thread,
    // then a new one. Only the last is owned here, through madeHere; the other two must survive
    // this call.
    auto* pdev = static_cast<COemPDEVUni*>(devobj->pdevOEM);
    COemPdevOwner madeHere;
    if (pdev == nullptr)
        pdev = PeekParkedOemPdev();
    if (pdev == nullptr) {
        madeHere.reset(new (std::nothrow) COemPDEVUni);
        if (madeHere == nullptr)
            return 0;
        pdev = madeHere.get();
    }
    pdev->SetUpModel(*devobj, coreHelper);
    LogEnable("<COemUni3::GetPDEVAdjustment> in", *devobj, *pdev);
    TraceIn("GetSurfaceSize");
    const int result =
        GetSurfaceSize(engine, printer, pdev, printableWidth, printableHeight, paper);
    TraceOut("GetSurfaceSize RetValue = %d", result);
    TraceCallTime("GetSurfaceSize");
    // Only an OEM PDEV headed for EnablePDEV keeps what the surface record read.
    if (devobj->pdevOEM != nullptr)
        (void)pdev->TakeDriverFiles(nullptr);
    // Ownership moves to the slot only if storing succeeded; otherwise madeHere deletes the object
    // on return. The slot held nothing before, since a parked object would have been used above.
    // Parking does not depend on the result, so EnableOemPdev also gets the object after a failed
    // size query.
    if (madeHere) {
        const DWORD slot = GetPdevTlsSlot();
        if (slot != kNoTlsSlot && TlsSetValue(slot, pdev))
            (void)madeHere.release();
    }
    // The sizes are cached only when all three outputs were asked for, as the entry needs every
    // one of them.
    if (result != 0 && printableWidth != nullptr && printableHeight != nullptr && paper != nullptr)
        cache = {1, *printableWidth, *printableHeight, paper->cx, paper->cy};
    return result;
}

void DropParkedOemPdev()
{
    // The owner deletes the object when it goes out of scope; with nothing parked it holds null
    // and nothing happens.
    const COemPdevOwner parked(TakeParkedOemPdev());
}

} // namespace Qvpf
