// The user-interface plug-in object.
#include "ui/shell/IOemUI.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/config/CLog.h"
#include "core/config/LogDumps.h"
#include "core/config/LogEnabler.h"
#include "core/description/CDXDSingleton.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/devmode/CDevmodeHandler.h"
#include "core/model/CDeviceModel_PlugIn.h"
#include "core/model/CDriverCustomizeInfo.h"
#include "platform/base/BoundaryGuard.h"
#include "core/util/CHandleOwner.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/OemGetInfo.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "ui/docevent/DocEventDispatcher.h"
#include "ui/fonts/CFontSubstitute.h"
#include "ui/printer/PrinterState.h"
#include "ui/process/UiCallTrace.h"
#include "platform/WinDocEvent.h"
#include "platform/WinNls.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// Store kinds of the settings this object loads and saves.
constexpr SettingsStoreKind kStoreDefault = 0;
constexpr SettingsStoreKind kStoreJobAttributes = 4;
constexpr SettingsStoreKind kStoreInitialize = 7;
constexpr SettingsStoreKind kStoreUpgrade = 8;
// Only compared with GetLastStoreKind in Upgrade; no load or save is made with it.
constexpr SettingsStoreKind kStoreNoneLoaded = 10;

// The one lock of every DevMode call in the process, the handler's creation included.
std::mutex& DevModeLock()
{
    // The mutex is not recursive: code that holds it must not call DevMode or lock it again on the
    // same thread.
    static std::mutex lock;
    return lock;
}

// Every method answers through here, once: inside the boundary guard, so nothing thrown leaves
// it, and for a traced method between its trace lines.
template <class TWork>
HRESULT Guarded(TWork&& work)
{
    return GuardHr(std::forward<TWork>(work));
}
template <class TWork>
HRESULT Guarded(const CUiTracedCall& call, TWork&& work)
{
    return GuardHr([&] { return TraceUiCall(call, work); });
}

} // namespace

IOemUI::IOemUI() = default;

// A description given here stays: EnsureDescription returns at once when one is set, so none is
// looked up for the printer.
IOemUI::IOemUI(std::shared_ptr<const CDeviceDescription_PlugIn> description)
    : m_description(std::move(description))
{}

IOemUI::~IOemUI() = default;

// The PostScript helper comes first, then the Unidrv one; null while neither has been published.
// The object keeps ownership.
IPrintCoreHelper* IOemUI::CoreHelper() const
{
    if (m_helperPS)
        return m_helperPS.get();
    return m_helperUni.get();
}

HRESULT STDMETHODCALLTYPE IOemUI::GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed)
{
    return Guarded([&] { return AnswerOemGetInfo(mode, buffer, size, needed); });
}

HRESULT STDMETHODCALLTYPE IOemUI::PublishDriverInterface(IUnknown* core)
{
    return Guarded([&] { return core != nullptr ? Publish(*core) : E_FAIL; });
}

// Takes at most one interface per call, in the order PostScript helper, Unidrv helper,
// IPrintCoreUI2. A core that offers a helper and IPrintCoreUI2 therefore needs two calls: the
// first stores the helper, the second skips the helper block and stores the UI interface. Once
// both are held, a further call answers E_FAIL.
HRESULT IOemUI::Publish(IUnknown& core)
{
    if (!m_helperPS && !m_helperUni) {
        void* helper = nullptr;
        if (SUCCEEDED(core.QueryInterface(IID_IPrintCoreHelperPS, &helper)) && helper != nullptr) {
            // SetIsPostScriptCore serves code that has no access to this object, such as
            // CPropSheet::RefreshCapabilities; m_postScript serves the methods here. The two must
            // be set together.
            SetIsPostScriptCore(kPostScriptCore);
            // QueryInterface has already added the reference that the member takes over. The
            // manager gets the bare pointer, so the member must live as long as the manager uses
            // it.
            m_helperPS.reset(static_cast<IPrintCoreHelperPS*>(helper));
            m_manager.SetCoreHelperPS(m_helperPS.get());
            m_postScript = true;
            return S_OK;
        }
        // Cleared so that the null test below judges the second query alone.
        helper = nullptr;
        if (SUCCEEDED(core.QueryInterface(IID_IPrintCoreHelperUni, &helper)) && helper != nullptr) {
            SetIsPostScriptCore(kUnidrvCore);
            m_helperUni.reset(static_cast<IPrintCoreHelperUni*>(helper));
            m_manager.SetCoreHelperUni(m_helperUni.get());
            m_postScript = false;
            return S_OK;
        }
    }
    if (m_coreUI)
        return E_FAIL;
    void* ui = nullptr;
    if (FAILED(core.QueryInterface(IID_IPrintCoreUI2, &ui)) || ui == nullptr)
        return E_FAIL;
    m_coreUI.reset(static_cast<IPrintCoreUI2*>(ui));
    return S_OK;
}

// Makes one handler and keeps it; it stays bound to the printer of the first call, and a later
// call's handle is ignored. Both callers hold DevModeLock, which keeps two threads from making it
// at once. Out of memory gives null; other exceptions reach the boundary guard.
CDevmodeHandler* IOemUI::EnsureDevmodeHandler(HANDLE printer)
{
    if (m_devmodeHandler)
        return m_devmodeHandler.get();
    try {
        // m_description may still be null here, as DevMode makes the handler before any
        // description is looked up.
        m_devmodeHandler = std::make_unique<CDevmodeHandler>(
            printer, CDevmodeHandler::kCallerUserInterface, m_description);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The handler has started the debug log for its printer: the trace switch can be read.
    NoteDevmodeHandlerMade();
    return m_devmodeHandler.get();
}

HRESULT STDMETHODCALLTYPE IOemUI::DevMode(DWORD mode, POEMDMPARAM param)
{
    return Guarded([&]() -> HRESULT {
        // Held to the end of the call, so the model work in Defaults and Merge is serialised as
        // well as the handler's.
        const std::lock_guard hold(DevModeLock());
        if (param == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return E_FAIL;
        }
        // Without a handler the call answers S_OK and leaves the caller's record as it was.
        if (EnsureDevmodeHandler(param->hPrinter) == nullptr)
            return S_OK;
        // The trace's switch is known once a handler exists: only the call's own work is traced.
        const CUiTracedCall call{
            "IOemUI::DevMode", {}, DevModeTraceText(mode), EUiTraceResult::RetValueOkFalse};
        return TraceUiCall(call, [&] { return ServeDevMode(mode, *param); });
    });
}

HRESULT IOemUI::ServeDevMode(DWORD mode, OEMDMPARAM& param)
{
    // The convert dump comes before the work and shows what arrived, while Merge dumps afterwards
    // and shows what goes out. An unknown mode answers S_OK and changes nothing.
    switch (mode) {
    case OEMDM_SIZE:
        param.cbBufSize = m_devmodeHandler->GetDevmodeSize();
        return S_OK;
    case OEMDM_DEFAULT:
        return Defaults(param);
    case OEMDM_CONVERT:
        if (IsLogEntryOn(kLogUiConvert))
            DumpDevmode("<IOemUI::DevMode OEMDM_CONVERT> in", param.hPrinter, param.pPublicDMIn,
                        param.pOEMDMIn, param.cbBufSize);
        return m_devmodeHandler->ConvertDevmode(&param);
    case OEMDM_MERGE:
        return Merge(param);
    default:
        return S_OK;
    }
}

// Tries three sources in turn: the handler's own default, then one built from the model with the
// printer's settings loaded, and, if the model cannot be initialised, one built without a model.
HRESULT IOemUI::Defaults(OEMDMPARAM& param)
{
    if (m_devmodeHandler->GetDefaultDevmode(&param, true) == S_OK)
        return S_OK;
    EnsureDescription(param.hPrinter);
    m_manager.SetPrinter(param.hPrinter);
    // A model that cannot be made leaves the handler its header-only default.
    if (InitializeModel({}) != S_OK)
        return m_devmodeHandler->CreateDefaultDevmode(&param, nullptr);
    // Must run before CreateDefaultDevmode, which is handed the manager and so builds from what
    // was loaded.
    m_manager.LoadSettings(param.hPrinter, kStoreDefault, false, false);
    return m_devmodeHandler->CreateDefaultDevmode(&param, &m_manager);
}

HRESULT IOemUI::Merge(OEMDMPARAM& param)
{
    const HRESULT merged = m_devmodeHandler->MergeDevmode(&param);
    // Only a successful merge is carried over to the public part. A null private output becomes a
    // blob of size 0 instead of a null pointer with a length.
    if (merged == S_OK) {
        const SettingsBlob part(static_cast<BYTE*>(param.pOEMDMOut),
                                param.pOEMDMOut != nullptr ? param.cbBufSize : 0);
        (void)m_devmodeHandler->UpdatePublicDevmode(param.pPublicDMOut, part, CoreHelper());
    }
    // Done even when the merge failed, as long as there is a public output. dmPaperSize is valid
    // only with DM_PAPERSIZE set in dmFields, so the masked bit goes along: nonzero means valid, 0
    // means ignore.
    if (param.pPublicDMOut != nullptr)
        m_manager.SetPublicPaperSize(param.pPublicDMOut->dmPaperSize,
                                     param.pPublicDMOut->dmFields & DM_PAPERSIZE);
    if (IsLogEntryOn(kLogUiMerge))
        DumpDevmode("<IOemUI::DevMode OEMDM_MERGE> out", param.hPrinter, param.pPublicDMOut,
                    param.pOEMDMOut, param.cbBufSize);
    return merged;
}

// The private part is read through a temporary model of its own, so logging does not disturb the
// settings held in m_manager. It is left out when its log entry is off, no description was found,
// or the part is null or empty.
void IOemUI::DumpDevmode(const char* title, HANDLE printer, const DEVMODEW* devmode, PVOID part,
                         DWORD partSize)
{
    EnsureDescription(printer);
    CLog log;
    log << title << '\n';
    DumpDevmodeGroup(log, devmode);
    if (IsLogEntryOn(kLogPrivateSettings) && m_description && part != nullptr && partSize != 0) {
        CDeviceModel_PlugIn model(m_description.get(),
                                  SettingsBlob(static_cast<BYTE*>(part), partSize), printer);
        (void)model.LoadSettings(printer, 0);
        DumpPrivateDevmodeFromModel(log, model);
        log << '\n';
    }
}

// The core first calls without an item array to learn how many items to allow for; that call gets
// the count 0. A call that brings an array leaves the count alone.
HRESULT STDMETHODCALLTYPE IOemUI::CommonUIProp(DWORD mode, POEMCUIPPARAM param)
{
    return Guarded([&]() -> HRESULT {
        if ((mode != 1 && mode != 2) || param == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return E_FAIL;
        }
        // The plug-in adds no items of its own.
        if (param->pOEMOptItems == nullptr)
            param->cOEMOptItems = 0;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE IOemUI::DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    const CUiTracedCall call{"IOemUI::DocumentPropertySheets", {}, {}, EUiTraceResult::IsOkFalse};
    return Guarded(call, [&] { return static_cast<HRESULT>(Sheets(info, lParam, true)); });
}

HRESULT STDMETHODCALLTYPE IOemUI::DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    return Guarded([&] { return static_cast<HRESULT>(Sheets(info, lParam, false)); });
}

// The first record with an lParamInit makes the sheet handler, and later calls with any reason go
// to that same handler, so the kind chosen then stays. If the model cannot be initialised no
// handler is made, the call answers 0, and the next record with an lParamInit tries again.
LONG_PTR IOemUI::Sheets(PPROPSHEETUI_INFO info, LPARAM lParam, bool document)
{
    if (!m_sheet && info != nullptr && info->lParamInit != 0) {
        const auto& sheet = *reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
        EnsureDescription(sheet.hPrinter);
        // The document sheet starts from the caller's public DEVMODE; the device sheet instead
        // gets the core's UI interface, if one was published, with the object that belongs to it.
        if (document)
            m_manager.SetPublicDevmode(sheet.pPublicDM);
        else if (m_coreUI)
            m_dataMgr.SetCoreUIHelper(m_coreUI.get(), sheet.poemuiobj);
        m_manager.SetPrinter(sheet.hPrinter);
        // The record brings a pointer without a length, so the handler's DEVMODE size is used.
        // With no pointer or no handler yet, the blob is empty and the model starts without the
        // caller's private settings.
        const SettingsBlob part(
            static_cast<BYTE*>(sheet.pOEMDM),
            sheet.pOEMDM != nullptr && m_devmodeHandler ? m_devmodeHandler->GetDevmodeSize() : 0);
        if (InitializeModel(part) == S_OK) {
            // The sheets keep a reference to m_dataMgr and read tabs and settings through it, so
            // it must be wired before one is made.
            WireDataManager();
            if (document)
                m_sheet = std::make_unique<CDocumentPropSheet>(info, m_dataMgr, m_manager);
            else
                m_sheet = std::make_unique<CDevicePropSheet>(info, m_dataMgr, m_manager);
        }
    }
    if (!m_sheet)
        return 0;
    // Read once, so an "in" dump gets its "out" dump even if the switch changes while the call
    // runs.
    const bool dumped = document && IsLogEntryOn(kLogUiDocumentSheets);
    if (dumped)
        DumpSheetState("<IOemUI::DocumentPropertySheets> in", info);
    const LONG_PTR result = PropSheetCallback(*m_sheet, info, lParam);
    if (dumped)
        DumpSheetState("<IOemUI::DocumentPropertySheets> out", info);
    return result;
}

// Prints the private settings from m_manager itself, not from the record's bytes as DumpDevmode
// does, so the "in" and "out" dumps show what the call changed in memory. Without an lParamInit
// the public part is dumped as null.
void IOemUI::DumpSheetState(const char* title, PPROPSHEETUI_INFO info)
{
    const auto* sheet = info != nullptr && info->lParamInit != 0
                            ? reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit)
                            : nullptr;
    CLog log;
    log << title << '\n';
    DumpDevmodeGroup(log, sheet != nullptr ? sheet->pPublicDM : nullptr);
    if (IsLogEntryOn(kLogPrivateSettings)) {
        DumpPrivateDevmode(log, m_manager);
        log << '\n';
    }
}

HRESULT STDMETHODCALLTYPE IOemUI::DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID)
{
    return Guarded([] { return E_NOTIMPL; });
}

HRESULT STDMETHODCALLTYPE IOemUI::DeviceCapabilities(POEMUIOBJ, HANDLE printer, PWSTR,
                                                     WORD capability, PVOID output,
                                                     PDEVMODEW publicDevmode, PVOID privatePart,
                                                     DWORD oldValue, DWORD* result)
{
    // The name only feeds the trace line; a capability without one is traced as "UNKNOWN" and
    // still goes through the check below.
    const char* name = CapabilityName(capability);
    const CUiTracedCall call{"IOemUI::DeviceCapabilities",
                             "Capability = ", name != nullptr ? name : "UNKNOWN",
                             EUiTraceResult::RetValueHex};
    return Guarded(call, [&] {
        return IsCapabilityAnswered(capability, m_postScript)
                   ? AnswerCapability(printer, capability, output, publicDevmode, privatePart,
                                      oldValue, result)
                   : E_NOTIMPL;
    });
}

// Finds the object for the capability, asks it for a stored answer, and only if there is none
// loads the model and settings and asks again. Every way out without an answer is E_NOTIMPL.
HRESULT IOemUI::AnswerCapability(HANDLE printer, WORD capability, PVOID output,
                                 PDEVMODEW publicDevmode, PVOID privatePart, DWORD oldValue,
                                 DWORD* result)
{
    if (result == nullptr)
        return E_NOTIMPL;
    // A handler an initialisation made works through that event's handle, which the spooler
    // closes after it: a query through another handle gets a handler of its own.
    if (!m_capsHandler || (printer != nullptr && m_capsHandler->Printer() != printer))
        m_capsHandler = std::make_unique<CDevCaps_Handler>(&m_manager, m_postScript, printer, true);
    CDevCaps* object = m_capsHandler->FindCapability(capability);
    // An object whose success code is E_NOTIMPL declines the capability as if there were none, and
    // no settings are loaded for it.
    if (object == nullptr || object->GetSuccessCode() == E_NOTIMPL)
        return E_NOTIMPL;
    // A successful query returns the object's own code, which need not be S_OK.
    const HRESULT answered = object->GetSuccessCode();
    // Stored answers first: loading the settings is what the cache saves.
    if (m_capsHandler->Query(false, capability, output, oldValue, result))
        return answered;
    // With a null printer the manager keeps the printer and description of an earlier call; if
    // there is no description at all, InitializeModel fails and the query ends as E_NOTIMPL.
    if (printer != nullptr) {
        EnsureDescription(printer);
        m_manager.SetPrinter(printer);
    }
    if (publicDevmode != nullptr)
        m_manager.SetPublicDevmode(publicDevmode);
    // The length rule is the one in Sheets: the handler's DEVMODE size, or an empty blob without a
    // pointer or a handler.
    const SettingsBlob part(
        static_cast<BYTE*>(privatePart),
        privatePart != nullptr && m_devmodeHandler ? m_devmodeHandler->GetDevmodeSize() : 0);
    if (InitializeModel(part) != S_OK)
        return E_NOTIMPL;
    m_manager.LoadSettings(printer, kStoreDefault, false, false);
    // The first argument is now true, as the settings are loaded and the answer can be worked out
    // instead of read back.
    return m_capsHandler->Query(true, capability, output, oldValue, result) ? answered : E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE IOemUI::UpgradePrinter(DWORD, PBYTE upgradeInfo)
{
    (void)Guarded([&] {
        Upgrade(reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(upgradeInfo));
        return S_OK;
    });
    // The answer is the same whether the upgrade ran, was skipped or threw.
    return E_NOTIMPL;
}

// Does nothing unless settings were loaded through this object before and the record names a
// printer.
void IOemUI::Upgrade(const DRIVER_UPGRADE_INFO_1* info)
{
    if (m_manager.GetLastStoreKind() == kStoreNoneLoaded || info == nullptr ||
        info->pPrinterName == nullptr)
        return;
    // Full access is needed because the steps below write and delete the printer's data.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    CPrinterHandle printer;
    if (!OpenPrinterW(info->pPrinterName, printer.Out(), &access))
        return;
    // Loading and saving under the same kind rewrites the stored settings. The cache refresh must
    // stay last: it loads the default store into the same manager, which would replace the
    // settings before they were saved.
    m_manager.LoadSettings(printer.Get(), kStoreUpgrade, false, false);
    (void)m_manager.SaveSettings(printer.Get(), kStoreUpgrade);
    (void)DeletePrinterDataValue(printer.Get(), u"", u"DeviceFontTable");
    RefreshCapabilityCache(printer.Get());
}

HRESULT STDMETHODCALLTYPE IOemUI::PrinterEvent(PWSTR printerName, INT event, DWORD, LPARAM)
{
    // Events other than these three answer E_NOTIMPL. These three answer S_OK even when the
    // printer cannot be opened or the work throws.
    if (event != PRINTER_EVENT_DELETE_CONNECTION && event != PRINTER_EVENT_DELETE &&
        event != PRINTER_EVENT_INITIALIZE)
        return E_NOTIMPL;
    (void)Guarded([&] {
        if (printerName == nullptr)
            return S_OK;
        CPrinterHandle printer;
        // Initialisation writes printer data and so asks for full access; the two delete events
        // open the printer with default access and run only the per-printer cleanup.
        if (event == PRINTER_EVENT_INITIALIZE) {
            PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
            if (OpenPrinterW(printerName, printer.Out(), &access))
                InitializePrinter(printer.Get());
        } else if (OpenPrinterW(printerName, printer.Out(), nullptr)) {
            (void)CPerPrinterCleanup(printer.Get());
        }
        return S_OK;
    });
    return S_OK;
}

// Sets up a printer in order: registry path, stored default DEVMODE, settings, fonts and, last,
// the capability cache. A failed step does not stop the ones after it, but the settings and font
// steps need an initialised model.
void IOemUI::InitializePrinter(HANDLE printer)
{
    // The driver's key and the printer's id are joined by a backslash: key A and id B are stored
    // as A\B. Without an id the value is not written.
    if (std::u16string prnId; GetOrCreatePrnId(printer, &prnId))
        (void)SetPrinterDataString(printer, u"", u"UserEntrySubPath",
                                   GetDriverRegistryKey(printer) + u"\\" + prnId);

    // Emptied first, so that without a handler the model starts from an empty private part and not
    // from an earlier printer's bytes.
    m_initPart.clear();
    {
        // Held only while the handler is made and its defaults are read; the slower model work
        // below runs without it.
        const std::lock_guard hold(DevModeLock());
        if (CDevmodeHandler* handler = EnsureDevmodeHandler(printer); handler != nullptr) {
            (void)handler->EnsureStoredDefaults();
            // The span only views bytes held elsewhere. The copy in m_initPart outlives this block
            // and can be handed to the model after the lock is released.
            const std::span<const BYTE> image = handler->ReadStoredDefaults();
            m_initPart.assign(image.begin(), image.end());
        }
    }
    WriteLogEnablerFileName(printer);

    EnsureDescription(printer);
    m_manager.SetPrinter(printer);
    if (InitializeModel(m_initPart) == S_OK) {
        m_manager.LoadSettings(printer, kStoreInitialize, false, false);
        (void)m_manager.SaveSettings(printer, kStoreInitialize);
        // SeedFontSubstitution reads through m_dataMgr, so the wiring has to come first.
        WireDataManager();
        SeedFontSubstitution(printer);
        CDriverCustomizeInfo customize(&m_manager, printer);
        (void)StoreCustomizedDriverFlag(customize, printer);
        bool detected = false;
        if (m_postScript && customize.IsCustomizedDriver(&detected) && m_devmodeHandler)
            (void)m_devmodeHandler->ApplyCustomizedPrinterFeatures(&m_manager);
    }

    if (std::u16string dlls;
        GetDescriptionResourceDll(m_manager.GetDeviceDescription(), "String", dlls)) {
        // Only the part after the last comma is stored: "a.dll,b.dll" gives "b.dll", and "a.dll"
        // is stored whole.
        const size_t comma = dlls.find_last_of(u',');
        (void)SetPrinterDataString(printer, u"", u"ResourseStringdll",
                                   comma == std::u16string::npos ? dlls : dlls.substr(comma + 1));
    }
    // Runs even when the model could not be initialised, and after the settings are saved, because
    // it loads them again from the default store.
    RefreshCapabilityCache(printer);
}

HRESULT STDMETHODCALLTYPE IOemUI::DriverEvent(DWORD, DWORD, LPBYTE, LPARAM)
{
    return Guarded([] { return E_NOTIMPL; });
}

HRESULT STDMETHODCALLTYPE IOemUI::QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG,
                                                    VOID*, ULONG*, FLONG*)
{
    return Guarded([] { return E_NOTIMPL; });
}

HRESULT STDMETHODCALLTYPE IOemUI::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return Guarded([] { return E_NOTIMPL; });
}

HRESULT STDMETHODCALLTYPE IOemUI::UpdateExternalFonts(HANDLE, HANDLE, PWSTR)
{
    return Guarded([] { return E_NOTIMPL; });
}

HRESULT STDMETHODCALLTYPE IOemUI::QueryJobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level,
                                                     LPBYTE attributeInfo)
{
    return Guarded([&] { return JobAttributes(printer, devmode, level, attributeInfo); });
}

// Handles level 4's own fields first, then for the levels that go on loads the settings and lets
// CheckCopiesByDevice fill the copy count. For level 5, for example, attributes is null: the
// settings are still checked, but nothing is written to the caller's buffer.
HRESULT IOemUI::JobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE info)
{
    // Levels 1 to 4 share the layout up to the copy counts; another level's is not known.
    auto* attributes =
        level >= 1 && level <= 4 ? reinterpret_cast<ATTRIBUTE_INFO_4*>(info) : nullptr;
    if (level == 4) {
        HRESULT hr = E_NOTIMPL;
        if (attributes != nullptr) {
            attributes->dwDuplexFlags |= DONT_SEND_EXTRA_PAGES_FOR_DUPLEX;
            attributes->dwColorOptimization = 0;
            hr = S_OK;
        }
        // With the Unidrv core level 4 ends here: S_OK if there was a buffer, else E_NOTIMPL. With
        // the PostScript core hr is dropped and the answer comes from the copy check.
        if (!m_postScript)
            return hr;
    }
    EnsureDescription(printer);
    m_manager.SetPrinter(printer);
    m_manager.SetPublicDevmode(devmode);
    if (InitializeModel({}) != S_OK)
        return E_NOTIMPL;
    WireDataManager();
    // Settings already loaded through this object are used again, so only the first query pays for
    // the load.
    if (!m_dataMgr.IsSettingsLoaded())
        m_dataMgr.LoadSettings(printer, kStoreJobAttributes, false, false);
    return CheckCopiesByDevice(attributes);
}

// Sets the driver's copy count to 1 when collating is on and the device has neither disk. With
// Collate "On", HardDisk "False" and RamDisk "False" the count becomes 1; with HardDisk "True", or
// either disk setting unreadable, it stays as it was and the answer is still S_OK. Only an
// unreadable Collate gives E_NOTIMPL.
HRESULT IOemUI::CheckCopiesByDevice(ATTRIBUTE_INFO_4* info)
{
    std::string collate;
    if (m_dataMgr.GetSetting("Collate", collate) != S_OK)
        return E_NOTIMPL;
    if (collate != "Off") {
        std::string hardDisk, ramDisk;
        if (m_dataMgr.GetSetting("HardDisk", hardDisk) == S_OK &&
            m_dataMgr.GetSetting("RamDisk", ramDisk) == S_OK && hardDisk == "False" &&
            ramDisk == "False" && info != nullptr)
            info->dwDrvNumberOfCopies = 1;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE IOemUI::HideStandardUI(DWORD)
{
    return Guarded([] { return S_OK; });
}

HRESULT STDMETHODCALLTYPE IOemUI::DocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG inSize,
                                                PVOID in, ULONG outSize, PVOID out, INT* result)
{
    // An event that throws fails the application's GDI call; the method itself answers S_OK.
    int32_t answer = DOCUMENTEVENT_FAILURE;
    (void)Guarded([&] {
        // The kind depends on the PostScript helper alone: before any helper is published the
        // event goes out as Unidrv with a null helper.
        answer = DispatchDocumentEvent(printer, dc, escape, inSize, in, outSize, out, CoreHelper(),
                                       m_helperPS ? kDocEventKindPostScript : kDocEventKindUnidrv);
        return S_OK;
    });
    if (result != nullptr)
        *result = answer;
    return S_OK;
}

// The first description found is kept for the object's life, whatever printer is passed later. An
// invalid_argument leaves it null, so the next call tries again; other exceptions go on to the
// caller.
void IOemUI::EnsureDescription(HANDLE printer)
{
    if (m_description)
        return;
    try {
        m_description = CDXDSingleton::GetInstance().Get(printer);
    } catch (const std::invalid_argument&) {
        m_description = nullptr;
    }
}

// Needs EnsureDescription to have run; without a description it fails before touching the manager.
// The private part and the description must be set before Initialize, which works from them. An
// empty blob means no private settings from the caller.
HRESULT IOemUI::InitializeModel(SettingsBlob privatePart)
{
    if (!m_description)
        return E_FAIL;
    m_manager.SetPrivateDevmode(privatePart);
    m_manager.SetDeviceDescription(m_description.get());
    return m_manager.Initialize(kInitModeUserInterface);
}

// Called only after InitializeModel has succeeded, so the description is set and the manager is
// ready for the handlers that keep a pointer to it. Each handler is made once; later calls only
// pass the same pointers again.
void IOemUI::WireDataManager()
{
    if (!m_layoutHandler) {
        m_layoutHandler = std::make_unique<CLayoutHandler>();
        (void)m_layoutHandler->Initialize(m_description.get(), &m_manager);
    }
    if (!m_cstHandler)
        m_cstHandler = CCstHandler::Create(m_description.get(), &m_manager);
    if (!m_resourceHandler)
        m_resourceHandler = std::make_unique<CResourceHandler>(
            m_description ? m_description->GetBaseDirectory() : std::u16string());
    // The data manager gets bare pointers; the handlers stay owned by this object and must not be
    // replaced without wiring again.
    m_dataMgr.SetDeviceModelMgr(&m_manager);
    m_dataMgr.SetLayoutHandler(m_layoutHandler.get());
    m_dataMgr.SetCstHandler(m_cstHandler.get());
    m_dataMgr.SetResourceHandler(m_resourceHandler.get());
}

// Replaces the handler if there is none or it belongs to another printer handle. Later capability
// queries then use the new one until a different handle arrives. With a null printer an existing
// handler is kept.
void IOemUI::RefreshCapabilityCache(HANDLE printer)
{
    // A handler made for an application's query holds that handle, which may not write the
    // printer's data: the event's own handle does the rebuild.
    if (!m_capsHandler || (printer != nullptr && m_capsHandler->Printer() != printer))
        m_capsHandler =
            std::make_unique<CDevCaps_HandlerForDevice>(&m_manager, m_postScript, printer);
    // Capabilities are worked out from the manager's settings, so the default store is loaded
    // before the refresh.
    m_manager.LoadSettings(printer, kStoreDefault, false, false);
    m_capsHandler->RefreshCapabilities(kCapsPrinterRefresh, kCapsRefreshPrinter, false);
}

void IOemUI::SeedFontSubstitution(HANDLE printer)
{
    // The Japanese faces whose JIS2004 glyphs no device font has are never substituted.
    static constexpr const char16_t* kJis2004Faces[] = {
        u"\uFF2D\uFF33 \u660E\u671D", u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF",
        u"@\uFF2D\uFF33 \u660E\u671D", u"@\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF",
        u"MS Mincho", u"MS Gothic", u"@MS Mincho", u"@MS Gothic",
    };
    // Made for both cores, but used differently: Unidrv gets the default table and is done, while
    // PostScript goes on to the faces listed above.
    const std::unique_ptr<CFontSubstitute> fonts = CFontSubstitute::Create(m_dataMgr, printer);
    if (!m_postScript) {
        (void)fonts->SetDefaults();
        return;
    }
    std::string jis2004;
    // An unreadable option counts as off, and no table is saved then.
    if (m_manager.GetCurrentOptionString("pfsst_RQ6931_JIS2004", jis2004) != S_OK ||
        jis2004 != "On")
        return;
    // The marker for "do not substitute" is entered for each of the eight names: Japanese and
    // English, with and without the "@" that Windows puts before the vertical-writing form. The
    // table is saved once, after the loop.
    const std::u16string none = fonts->DontSubstituteText();
    for (const char16_t* face : kJis2004Faces)
        (void)fonts->SetSubstitute(face, none);
    (void)fonts->SaveTable();
}

// Derives the name from the driver name alone, so printers with the same driver get the same
// value. Changing the order of the steps, Rot47 then UTF-8 then MD5, would give another name. If
// the hash fails nothing is written.
void IOemUI::WriteLogEnablerFileName(HANDLE printer)
{
    std::string hex;
    if (!Md5HexString(WideToUtf8(Rot47Wide(GetPrinterDriverName(printer))), hex))
        return;
    std::unique_ptr<char16_t[]> wide;
    // Hex digits are plain ASCII, so the result does not depend on the system's code page; 0 means
    // the conversion failed and the value is left as it was.
    if (MultiByteToWideAlloc(hex, CP_ACP, wide) == 0)
        return;
    (void)SetPrinterDataString(printer, u"", u"LogEnablerFileName", wide.get());
}

} // namespace Qvpf
