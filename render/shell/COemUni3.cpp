// The rendering plug-in object.
#include "render/shell/COemUni3.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "core/config/CLog.h"
#include "core/config/LogDumps.h"
#include "core/ddm/CDeviceModelMgrDdm.h"
#include "core/description/CDXDSingleton.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/devmode/CDevmodeHandler.h"
#include "core/model/CDeviceModel_PlugIn.h"
#include "platform/base/BoundaryGuard.h"
#include "core/util/CDriverInfo.h"
#include "core/util/CoreDriverKind.h"
#include "render/job/DdiTrace.h"
#include "render/base/RmPdev.h"
#include "render/base/RmUtil.h"
#include "render/shell/DdiHooks.h"
#include "render/base/DocumentInfoUni.h"
#include "render/device/RenderDevice.h"
#include "render/shell/RmModule.h"
#include "platform/WinEng.h"

namespace Qvpf {

namespace {

// Null both for a missing device object and for one without an OEM PDEV, so callers test one
// result.
COemPDEVUni* OemPdevOf(PDEVOBJ devobj)
{
    return devobj != nullptr ? static_cast<COemPDEVUni*>(devobj->pdevOEM) : nullptr;
}

// The settings of a private part as the description lays them out, for the merge log.
void LogPrivatePart(CLog& log, const CDeviceDescription_PlugIn* description, HANDLE printer,
                    PVOID part, DWORD size)
{
    if (description == nullptr || part == nullptr || size == 0)
        return;
    // A temporary model laid over the part turns its raw bytes into settings that can be listed.
    CDeviceModel_PlugIn model(description, SettingsBlob(static_cast<BYTE*>(part), size), printer);
    (void)model.LoadSettings(printer, 0);
    DumpPrivateDevmodeFromModel(log, model);
}

// dmTTOption and dmICMMethod lie inside a public DEVMODE of the full 220 bytes.
constexpr WORD kFullPublicDevmode = 220;

} // namespace

COemUni3::COemUni3() = default;

COemUni3::~COemUni3() = default;

HRESULT STDMETHODCALLTYPE COemUni3::GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed)
{
    return GuardHr([&] { return AnswerOemGetInfo(mode, buffer, size, needed); });
}

// Fetched on first use and kept, so the printer matters only until a fetch succeeds. The result
// stays owned by m_description. An invalid_argument gives null and caches nothing, so the next
// call tries again; other exceptions go on to the caller.
const CDeviceDescription_PlugIn_bin* COemUni3::Description(HANDLE printer)
{
    if (!m_description) {
        try {
            m_description = CDXDSingleton::GetInstance().Get(printer);
        } catch (const std::invalid_argument&) {
            return nullptr;
        }
    }
    return m_description.get();
}

// The driver scope is set up before the handler is made and lasts for the whole request. The
// handler is made once, with the printer of the first request, and Defaults, Convert and Merge
// rely on it being there. Unknown modes succeed without touching the parameters.
HRESULT STDMETHODCALLTYPE COemUni3::DevMode(DWORD mode, POEMDMPARAM param)
{
    if (param == nullptr)
        return S_OK;
    return GuardHr([&]() -> HRESULT {
        const CDriverInfoScope driver(param->hPrinter);
        if (!m_devmodeHandler)
            m_devmodeHandler =
                std::make_unique<CDevmodeHandler>(param->hPrinter, CDevmodeHandler::kCallerRender);
        switch (mode) {
        case OEMDM_SIZE:
            param->cbBufSize = m_devmodeHandler->GetDevmodeSize();
            return S_OK;
        case OEMDM_DEFAULT:
            return Defaults(*param);
        case OEMDM_CONVERT:
            return Convert(*param);
        case OEMDM_MERGE:
            return Merge(*param);
        default:
            return S_OK;
        }
    });
}

HRESULT COemUni3::Defaults(OEMDMPARAM& param)
{
    if (m_devmodeHandler->GetDefaultDevmode(&param, false) == S_OK)
        return S_OK;
    // No stored default: one built from the printer's settings, which becomes the stored one.
    CDeviceModelMgrDdm model;
    // The model gets its printer, empty DEVMODE parts, core helper and description before
    // Initialize, and its settings are loaded after it; CreateDefaultDevmode then takes the
    // finished model, which lives only for this call.
    model.SetPrinter(param.hPrinter);
    model.SetPrivateDevmode({});
    model.SetPublicDevmode(nullptr);
    model.SetCoreHelperUni(m_coreHelper.get());
    model.SetDeviceDescription(Description(param.hPrinter));
    (void)model.Initialize(kInitModeRender);
    model.LoadSettings(param.hPrinter, 0, false, false);
    return m_devmodeHandler->CreateDefaultDevmode(&param, &model);
}

HRESULT COemUni3::Convert(OEMDMPARAM& param)
{
    // Logged before the conversion so that the input is shown as it arrived. The private settings
    // need their own switch on top of this one.
    if (IsLogEntryOn(kLogRenderConvert)) {
        CLog log;
        log << "<COemUni3::DevMode OEMDM_CONVERT> in\n";
        LogDevmode(log, param.pPublicDMIn);
        if (IsLogEntryOn(kLogPrivateSettings))
            LogPrivatePart(log, Description(param.hPrinter), param.hPrinter, param.pOEMDMIn,
                           param.cbBufSize);
    }
    return m_devmodeHandler->ConvertDevmode(&param);
}

// The order matters: the rules follow the merge, the customized settings go over the output after
// both, and the log at the end shows the result of all three.
HRESULT COemUni3::Merge(OEMDMPARAM& param)
{
    const HRESULT merged = m_devmodeHandler->MergeDevmode(&param);
    const HRESULT rules = m_devmodeHandler->ApplyDmeRules(&param);
    // A missing private part becomes an empty blob, so the buffer size is not paired with a null
    // pointer.
    const SettingsBlob part(static_cast<BYTE*>(param.pOEMDMOut),
                            param.pOEMDMOut != nullptr ? param.cbBufSize : 0);
    (void)m_devmodeHandler->ApplyCustomizedSettings(param.pPublicDMOut, part, m_coreHelper.get());
    if (IsLogEntryOn(kLogRenderMerge)) {
        CLog log;
        log << "<COemUni3::DevMode OEMDM_MERGE> out\n";
        LogDevmode(log, param.pPublicDMOut);
        if (IsLogEntryOn(kLogPrivateSettings)) {
            const CDeviceDescription_PlugIn* description = Description(param.hPrinter);
            log << "OEMDMIn:\n";
            LogPrivatePart(log, description, param.hPrinter, param.pOEMDMIn, param.cbBufSize);
            log << "OEMDMOut:\n";
            LogPrivatePart(log, description, param.hPrinter, param.pOEMDMOut, param.cbBufSize);
        }
    }
    // S_OK is 0, so the OR gives S_OK only when both calls did, and a failure's top bit survives
    // from either one. The outcome of the customized settings is not part of it.
    return merged | rules;
}

HRESULT STDMETHODCALLTYPE COemUni3::EnableDriver(DWORD, DWORD, PDRVENABLEDATA data)
{
    if (data == nullptr)
        return E_FAIL;
    return GuardHr([&] {
        // Asked at each call: the same module may serve several host programs over its life.
        const std::span<const DRVFN> table = HookTable(IsListedHostApplication() != 0);
        data->iDriverVersion = PRINTER_OEMINTF_VERSION;
        data->c = static_cast<ULONG>(table.size());
        // The core uses this pointer after the call returns, so the table must lie in storage that
        // outlives it. The cast is needed because DRVENABLEDATA holds a non-const pointer.
        data->pdrvfn = const_cast<DRVFN*>(table.data());
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE COemUni3::DisableDriver()
{
    return GuardHr([&] {
        const CTraceScope trace("DrvDisableDriver");
        // The parked PDEV goes first, while the driver helper is still held. Afterwards
        // FilterGraphics answers S_FALSE until PublishDriverInterface supplies a new helper.
        DropParkedOemPdev();
        m_driverHelper.reset();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE COemUni3::EnablePDEV(PDEVOBJ devobj, PWSTR printerName,
                                               ULONG patternCount, HSURF* patterns,
                                               ULONG gdiInfoSize, GDIINFO* gdiInfo,
                                               ULONG devInfoSize, DEVINFO* devInfo, DRVENABLEDATA*,
                                               PDEVOEM* devOem)
{
    return GuardHr([&]() -> HRESULT {
        const CDriverInfoScope driver(devobj != nullptr ? devobj->hPrinter : nullptr);
        COemPDEVUni* pdev =
            EnableOemPdev(devobj, printerName, patternCount, patterns, gdiInfoSize, gdiInfo,
                          devInfoSize, devInfo, m_coreHelper.get(), m_adjustCache);
        // The caller's slot is also written when EnableOemPdev returns null, so it does not keep
        // an old pointer.
        if (devOem != nullptr)
            *devOem = pdev;
        return pdev != nullptr ? S_OK : E_FAIL;
    });
}

// Ends the render PDEV first and the OEM PDEV that refers to it last, when its owner goes out of
// scope. A device without an OEM PDEV counts as already disabled.
HRESULT STDMETHODCALLTYPE COemUni3::DisablePDEV(PDEVOBJ devobj)
{
    if (OemPdevOf(devobj) == nullptr)
        return S_OK;
    // The core forgets the OEM PDEV whatever happens here, so it ends even when the end of its
    // render PDEV throws.
    const COemPdevOwner pdev(OemPdevOf(devobj));
    const HRESULT hr = GuardHr([&] {
        const CTraceScope trace("DrvDisablePDEV");
        RmPdev* render = pdev->RenderPdev();
        if (IsValidRmPdev(render)) {
            // A job handed over to another device belongs to that one, so closing it here would
            // end it under its new holder. Closing comes before the release because it works on
            // the record being released.
            if ((render->shellFlags & kShellHandedOverJob) == 0)
                (void)CloseRenderJob(render);
            ReleaseRenderPdev(render);
        } else {
            // The error code is the only sign of an invalid record: the call still returns S_OK.
            SetLastError(ERROR_INVALID_PARAMETER);
        }
        // Unlinks the released record so that the OEM PDEV, still alive here, does not point at
        // it.
        pdev->SetRenderPdev(nullptr);
        return S_OK;
    });
    // Follows the guarded block whatever its result, so the device object is not left pointing to
    // a PDEV about to be destroyed.
    devobj->pdevOEM = nullptr;
    return hr;
}

// Carries a document from the old device to the new one: two DEVMODE fields, render state, OEM
// state, hot cache, then the colour option. If either device lacks an OEM PDEV there is nothing to
// carry, which counts as success.
HRESULT STDMETHODCALLTYPE COemUni3::ResetPDEV(PDEVOBJ oldDevobj, PDEVOBJ newDevobj)
{
    COemPDEVUni* oldPdev = OemPdevOf(oldDevobj);
    COemPDEVUni* newPdev = OemPdevOf(newDevobj);
    if (oldPdev == nullptr || newPdev == nullptr)
        return S_OK;
    return GuardHr([&]() -> HRESULT {
        DEVMODEW* oldDm = oldDevobj->pPublicDM;
        DEVMODEW* newDm = newDevobj->pPublicDM;
        // A shorter DEVMODE may end before these fields, so both sizes are tested before either
        // structure is touched.
        if (oldDm != nullptr && newDm != nullptr && oldDm->dmSize >= kFullPublicDevmode &&
            newDm->dmSize >= kFullPublicDevmode) {
            newDm->dmTTOption = oldDm->dmTTOption;
            newDm->dmICMMethod = oldDm->dmICMMethod;
        }
        TraceIn("DrvResetPDEV");
        const int reset = RmResetPdev(oldPdev->RenderPdev(), newPdev->RenderPdev());
        TraceOut("DrvResetPDEV RetValue = %d", reset);
        TraceCallTime("DrvResetPDEV");
        if (reset == 0)
            return E_FAIL;
        if (!newPdev->TakeOver(oldPdev))
            return E_FAIL;
        // The hot cache is reloaded only after the takeover, so that it is read from the state the
        // new device ends up with.
        if (newPdev->RenderPdev() != nullptr)
            ReloadHotSettings(newPdev->RenderPdev());
        const DocumentInfoUni* info = newPdev->GetDocumentInfo();
        // The saved colour goes back only while no page has started, and a failure to set it does
        // not fail the reset.
        if (info != nullptr && !info->pageStarted && !newPdev->SavedOutputColor().empty())
            (void)newPdev->GetDeviceModelMgr()->SetCurrentOptionString("OutputColor",
                                                                       newPdev->SavedOutputColor());
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE COemUni3::PublishDriverInterface(IUnknown* core)
{
    if (core == nullptr)
        return E_FAIL;
    return GuardHr([&] {
        // The core helper is optional: a failed query does not change the method's result.
        // QueryInterface has already added a reference, which m_coreHelper takes over.
        if (!m_coreHelper) {
            void* helper = nullptr;
            if (SUCCEEDED(core->QueryInterface(IID_IPrintCoreHelper, &helper)) &&
                helper != nullptr) {
                m_coreHelper.reset(static_cast<IPrintCoreHelperUni*>(helper));
                SetIsPostScriptCore(kUnidrvCore);
            }
        }
        // A driver helper already held is kept. Otherwise its query decides the result of the
        // whole method, unlike that of the core helper.
        if (m_driverHelper)
            return S_OK;
        void* driver = nullptr;
        const HRESULT hr = core->QueryInterface(IID_IPrintOemDriverUni, &driver);
        m_driverHelper.reset(SUCCEEDED(hr) ? static_cast<IPrintOemDriverUni*>(driver) : nullptr);
        return hr;
    });
}

HRESULT STDMETHODCALLTYPE COemUni3::GetImplementedMethod(PSTR)
{
    // The name is not looked at, so the answer is the same for each method.
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE COemUni3::DriverDMS(PVOID devobj, PVOID buffer, DWORD size, PDWORD needed)
{
    // A caller without room for a DWORD learns the size needed, 4 bytes, but gets E_NOTIMPL rather
    // than success.
    if (buffer == nullptr || size < sizeof(DWORD)) {
        if (needed != nullptr)
            *needed = sizeof(DWORD);
        return E_NOTIMPL;
    }
    return GuardHr([&]() -> HRESULT {
        // A listed host gets the full set. Others start from the reduced set, to which the option
        // may add hooks; a missing model or another option value leaves it as it is.
        DWORD hooks = kHooksFull;
        if (IsListedHostApplication() == 0) {
            hooks = kHooksReduced;
            COemPDEVUni* pdev = OemPdevOf(static_cast<PDEVOBJ>(devobj));
            IDeviceModelMgr* model = pdev != nullptr ? pdev->GetDeviceModelMgr() : nullptr;
            std::string method;
            if (model != nullptr &&
                model->GetCurrentOptionString("TransparentProcessMethod", method) == S_OK) {
                // Adding works like setting bits only while kHooksReduced holds neither of them; a
                // bit already there would carry into the next.
                if (method == "Type1")
                    hooks += HOOK_ALPHABLEND;
                else if (method == "Type2")
                    hooks += HOOK_ALPHABLEND | HOOK_TRANSPARENTBLT;
                else if (method == "Type3")
                    hooks += HOOK_TRANSPARENTBLT;
            }
        }
        std::memcpy(buffer, &hooks, sizeof(hooks));
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE COemUni3::CommandCallback(PDEVOBJ, DWORD, DWORD, PDWORD, INT* result)
{
    if (result != nullptr)
        *result = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE COemUni3::FilterGraphics(PDEVOBJ devobj, PBYTE buffer, DWORD length)
{
    return GuardHr([&] {
        // The data goes to the spooler unchanged. A short write gives S_FALSE just as a missing
        // helper or a failed call does, so S_OK means the full length was taken.
        DWORD written = 0;
        if (!m_driverHelper ||
            FAILED(m_driverHelper->DrvWriteSpoolBuf(devobj, buffer, length, &written)) ||
            written != length)
            return S_FALSE;
        return S_OK;
    });
}

// This and the stubs down to DownloadPattern ignore their arguments; E_NOTIMPL leaves the work to
// the core.
HRESULT STDMETHODCALLTYPE COemUni3::ImageProcessing(PDEVOBJ, PBYTE, PBITMAPINFOHEADER, PBYTE, DWORD,
                                                    PIPPARAMS, PBYTE*)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE COemUni3::Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE COemUni3::HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD,
                                                    PBYTE, DWORD)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE COemUni3::MemoryUsage(PDEVOBJ, POEMMEMORYUSAGE)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE COemUni3::TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE COemUni3::DownloadFontHeader(PDEVOBJ, PUNIFONTOBJ, DWORD*)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE COemUni3::DownloadCharGlyph(PDEVOBJ, PUNIFONTOBJ, HGLYPH, PDWORD, DWORD*)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE COemUni3::TTDownloadMethod(PDEVOBJ, PUNIFONTOBJ, DWORD*)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE COemUni3::OutputCharStr(PDEVOBJ, PUNIFONTOBJ, DWORD, DWORD, PVOID)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE COemUni3::SendFontCmd(PDEVOBJ, PUNIFONTOBJ, PFINVOCATION)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE COemUni3::TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*,
                                                    RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE COemUni3::WritePrinter(PDEVOBJ, PVOID, DWORD, PDWORD)
{
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE COemUni3::DownloadPattern(PDEVOBJ, SURFOBJ*, BRUSHOBJ*, XLATEOBJ*, DWORD,
                                                    DWORD*)
{
    return E_NOTIMPL;
}

// Replaces the core's printable area or paper size with the driver's own figures. A change sets
// adjustmentDone to TRUE; otherwise the flag stays as the caller had it, so the caller must clear
// it first.
HRESULT STDMETHODCALLTYPE COemUni3::GetPDEVAdjustment(PDEVOBJ devobj, DWORD adjustType,
                                                      PVOID buffer, DWORD size,
                                                      BOOL* adjustmentDone)
{
    if (devobj == nullptr || buffer == nullptr || adjustmentDone == nullptr ||
        (adjustType != PDEV_ADJUST_IMAGEABLE_AREA_TYPE &&
         adjustType != PDEV_ADJUST_PAPER_SIZE_TYPE))
        return S_FALSE;
    // The buffer must hold what the request writes.
    if (size < (adjustType == PDEV_ADJUST_IMAGEABLE_AREA_TYPE ? sizeof(PDEV_IMAGEABLE_AREA)
                                                              : sizeof(PDEV_PAPER_SIZE)))
        return S_FALSE;
    return GuardHr([&]() -> HRESULT {
        const CDriverInfoScope driver(devobj->hPrinter);
        LONG width = 0, height = 0;
        SIZEL paper{};
        // EnablePDEV passes this same cache to EnableOemPdev; while it is valid the sizes are not
        // worked out again.
        if (m_adjustCache.valid) {
            width = m_adjustCache.printableWidth;
            height = m_adjustCache.printableHeight;
            paper = {m_adjustCache.paperWidth, m_adjustCache.paperHeight};
        } else if (!GetSurfaceAdjustment(devobj, devobj->hEngine, devobj->hPrinter,
                                         m_coreHelper.get(), &width, &height, &paper,
                                         m_adjustCache)) {
            return S_OK;
        }
        if (adjustType == PDEV_ADJUST_IMAGEABLE_AREA_TYPE) {
            auto* area = static_cast<PDEV_IMAGEABLE_AREA*>(buffer);
            // Equal sizes report no change: a core that already holds 4800 by 6700 against the
            // same figures here keeps its buffer and flag as they were.
            if (area->cx != width || area->cy != height) {
                area->cx = width;
                area->cy = height;
                *adjustmentDone = TRUE;
            }
        } else {
            auto* sheet = static_cast<PDEV_PAPER_SIZE*>(buffer);
            if (sheet->cx != paper.cx || sheet->cy != paper.cy) {
                sheet->cx = paper.cx;
                sheet->cy = paper.cy;
                *adjustmentDone = TRUE;
            }
        }
        return S_OK;
    });
}

} // namespace Qvpf
