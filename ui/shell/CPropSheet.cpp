// The sheet handlers.
#include "ui/shell/CPropSheet.h"

#include <list>

#include "core/constraints/CCstHandler_OutputBin.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/interfaces/IDataMgr.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/CGmbInfo.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/FileHelpers.h"
#include "core/util/TextConvert.h"
#include "ui/caps/CDevCapsHandler.h"
#include "ui/printer/CDocPropFile.h"
#include "ui/printer/PrinterState.h"
#include "ui/process/HostDetection.h"
#include "ui/settings/CModifyDevmodeUi.h"
#include "platform/WinCom.h"

namespace Qvpf {

namespace {

constexpr char16_t kBidiSubKey[] = u"Printer Bidi";
constexpr char16_t kReferenceCounter[] = u"ReferenceCounter";
// The common UI shows this as the header's title; it only reads it.
constexpr WCHAR kHeaderTitle[] = u"OEM UI Page";

} // namespace

void BidiReferenceCounter::Increment()
{
    // A missing or unreadable counter reads as 0, so the first sheet stores 1.
    const DWORD count = Read(m_printer);
    (void)WritePerPrinterUserDword(m_printer, kBidiSubKey, kReferenceCounter, count + 1);
}

void BidiReferenceCounter::Decrement()
{
    // Clamped because the count is unsigned: 0 - 1 would wrap to 4294967295 and leave the printer
    // looking as if sheets were open.
    const DWORD count = Read(m_printer);
    (void)WritePerPrinterUserDword(m_printer, kBidiSubKey, kReferenceCounter,
                                   count > 0 ? count - 1 : 0);
}

DWORD BidiReferenceCounter::Read(HANDLE printer)
{
    DWORD count = 0;
    if (!ReadPerPrinterUserDword(printer, kBidiSubKey, kReferenceCounter, count))
        return 0;
    return count;
}

CPropSheet::CPropSheet(const PROPSHEETUI_INFO* info, int32_t sheetKind, IDataMgr& data,
                       CDeviceModelMgr& manager)
    : m_info(info, sheetKind), m_data(data), m_manager(manager)
{}

CPropSheet::~CPropSheet() = default;

// The sheet handle and callback are taken from each record. The parameters and the printer change
// only when the record carries an lParamInit; otherwise the earlier ones stay in use, and
// SetResult still finds its printer through them.
void CPropSheet::Refresh(const PROPSHEETUI_INFO& info)
{
    m_info.comPropSheet = info.hComPropSheet;
    m_info.comPropSheetCallback = info.pfnComPropSheet;
    if (info.lParamInit != 0) {
        m_info.parameters = reinterpret_cast<const OEMUIPSPARAM*>(info.lParamInit);
        m_info.printer = m_info.parameters->hPrinter;
    }
}

LONG_PTR CPropSheet::Init()
{
    (void)CoInitialize(nullptr);
    // COM is opened before the first tab is made; Destroy closes it.
    return AddPages();
}

LONG_PTR CPropSheet::AddPages()
{
    const std::string root = m_info.sheetKind == kDocumentSheet ? "DOCPROP" : "DEVPROP";
    std::list<std::string> names;
    try {
        (void)m_data.EnumTabs(root, names);
    } catch (const std::invalid_argument&) {
        // The throwing call may have filled part of the list. Cleared, it gives a sheet without
        // tabs instead of an error.
        names.clear();
    }
    for (const std::string& name : names) {
        std::unique_ptr<CDspTab> tab =
            CDspCreator::CreateTab(&m_info, &m_data, m_info.mayChange != 0, name);
        if (!tab)
            continue;
        (void)tab->Create();
        // Kept whatever Create answered, so TabCount counts the tabs made, not the pages that
        // succeeded.
        m_tabs.push_back(std::move(tab));
    }
    return 0;
}

LONG_PTR CPropSheet::Destroy()
{
    // The tabs go first: a COM object held by a tab must be released before CoUninitialize.
    m_tabs.clear();
    CoUninitialize();
    return 0;
}

// Keeps the name already in the settings while its file can still be found. An empty or unreadable
// name, or one whose file is gone, is replaced by a new temporary file's path.
void CPropSheet::MakeDocPropFile(HANDLE printer)
{
    std::string current;
    if (m_data.GetSetting("DocPropFileName", current) == S_OK && !current.empty()) {
        WIN32_FIND_DATAW found{};
        if (GetFileFindData(Utf8ToWide(current), found))
            return;
    }
    CDocPropFile files(printer);
    const std::u16string path = files.CreateTempFile(m_info.window);
    (void)m_data.SetCurrentOptionString("DocPropFileName", WideToUtf8(path));
}

// The host kind picks the handler class, its last argument and the refresh mode. Other kinds make
// no handler and refresh nothing; the device sheet also skips it when changes are not allowed or
// the cache needs no rebuild.
void CPropSheet::RefreshCapabilities(HANDLE printer, int32_t hostKind)
{
    const bool postScript = IsPostScriptCore() == kPostScriptCore;
    std::unique_ptr<CDevCaps_Handler> handler;
    DWORD mode = kCapsRefreshPrinter;
    if (hostKind == kHostDeviceSheet && m_info.mayChange != 0) {
        if (NeedsCapabilityCacheRebuild(printer, m_manager))
            handler = std::make_unique<CDevCaps_HandlerForDevice>(&m_manager, postScript, printer);
    } else if (hostKind == kHostPrintUiDefaults) {
        handler = std::make_unique<CDevCaps_Handler>(&m_manager, postScript, printer, false);
    } else if (hostKind == kHostUserDefaults) {
        handler = std::make_unique<CDevCaps_Handler>(&m_manager, postScript, printer, true);
        mode = kCapsRefreshUser;
    }
    if (handler)
        RunCapsRefresh(*handler, mode);
}

void CPropSheet::RunCapsRefresh(CDevCaps_Handler& handler, DWORD mode)
{
    handler.RefreshCapabilities(kCapsApplyRefresh, mode, true);
}

// Applies the rule with an empty feature and option, so no particular change triggers it, and only
// collects the resulting pairs; SetResult decides whether they are written. Without a constraint
// handler the list is empty.
std::vector<std::pair<std::string, std::string>> CPropSheet::ResolveOutputBin()
{
    std::vector<std::pair<std::string, std::string>> changes;
    ICstHandler* constraints = m_data.GetCstHandler();
    if (constraints == nullptr)
        return changes;
    CCstHandler_OutputBin outputBin(constraints, &m_manager);
    CFinalSolutionsInfo finals;
    (void)outputBin.ApplyChange("", "", finals);
    for (const auto& entry : finals.GetList())
        changes.emplace_back(entry.feature, entry.option);
    return changes;
}

LONG_PTR CPropSheet::SetResult(PROPSHEETUI_INFO& info, const SETRESULT_INFO* result)
{
    const HANDLE printer = m_info.parameters != nullptr ? m_info.parameters->hPrinter : nullptr;
    if (result != nullptr)
        info.Result = static_cast<ULONG_PTR>(result->Result);
    const int32_t hostKind = m_info.HostKind();

    if (hostKind == kHostApplicationDocument)
        MakeDocPropFile(printer);
    else if (hostKind == kHostUserDefaults)
        (void)m_data.SetCurrentOptionString("PrinterPreference", "True");

    const auto changes = ResolveOutputBin();
    // 0 or 1 change goes on, 2 or more stop here. The file name or preference set above stays in
    // the settings in memory, though it is not saved by this call.
    if (changes.size() > 1)
        return E_FAIL;
    if (changes.size() == 1)
        (void)m_data.SetCurrentOptionString(changes.front().first, changes.front().second);

    // Runs after the last setting has changed and before SaveSettings, so the saved settings
    // include its effect.
    CModifyDevmodeUi reconcile(&m_manager);
    (void)reconcile.ApplyPublicDevmodeUi();

    (void)m_data.SaveSettings(printer, hostKind);
    // The host kind is cast straight to the location, so the two numberings must agree.
    if (CGmbInfo* marking = m_manager.GetGmbInfo(); marking != nullptr)
        (void)marking->Save(printer, static_cast<EGmbLocation>(hostKind));

    // Comes after both saves, so that a refresh reading stored settings finds the new ones.
    RefreshCapabilities(printer, hostKind);
    return 0;
}

CDocumentPropSheet::~CDocumentPropSheet() = default;

LONG_PTR CDocumentPropSheet::Init()
{
    const HANDLE printer = m_data.GetPrinter();
    if (IsIEProtectedMode()) {
        (void)m_data.SetCurrentOptionString("IsIEProtectedProcess", "True");
        (void)CPerPrinterCleanup(printer);
        (void)DeleteUserWaterMarkKey(printer);
        (void)DeleteUserCustomFormsKey(printer);
    } else {
        (void)m_data.SetCurrentOptionString("IsIEProtectedProcess", "False");
    }
    // Counted once per handler: a second INIT finds m_bidi set and does not raise the counter
    // again.
    if (!m_bidi) {
        m_bidi = std::make_unique<BidiReferenceCounter>(printer);
        m_bidi->Increment();
    }
    (void)CoInitialize(nullptr);
    // This override opens COM itself and does not call the base Init, so the single CoUninitialize
    // in the base Destroy has one CoInitialize to match.
    return AddPages();
}

LONG_PTR CDocumentPropSheet::Destroy()
{
    // Lowers the counter only if this handler raised it. The reset keeps a second DESTROY from
    // counting down twice.
    if (m_bidi) {
        m_bidi->Decrement();
        m_bidi.reset();
    }
    return CPropSheet::Destroy();
}

LONG_PTR PropSheetCallback(CPropSheet& sheet, PROPSHEETUI_INFO* info, LPARAM lParam)
{
    if (info == nullptr || info->Version != PROPSHEETUI_INFO_VERSION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Must precede the dispatch, so that the handler works with this call's sheet handle and
    // callback.
    sheet.Refresh(*info);
    LONG_PTR result = 0;
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        result = sheet.Init();
        break;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        // lParam depends on the reason: a header record here, a SETRESULT_INFO for SET_RESULT, and
        // unused for the others.
        if (auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam); header != nullptr)
            header->pTitle = const_cast<LPWSTR>(kHeaderTitle);
        break;
    case PROPSHEETUI_REASON_DESTROY:
        result = sheet.Destroy();
        break;
    case PROPSHEETUI_REASON_SET_RESULT:
        result = sheet.SetResult(*info, reinterpret_cast<const SETRESULT_INFO*>(lParam));
        break;
    // Reasons not handled here answer 0.
    default:
        break;
    }
    info->Result = static_cast<ULONG_PTR>(result);
    return result;
}

} // namespace Qvpf
