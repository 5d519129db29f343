// The sheet's first-open work and its opening checks.
#include "ui/sheet/SheetInit.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/config/CPreConfigInfo.h"
#include "core/constraints/CCstMessage.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/interfaces/IDataMgr.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/model/CCustomizeInfo.h"
#include "core/model/CForm.h"
#include "core/model/CPaperInfo.h"
#include "core/storage/CGmbInfo.h"
#include "core/util/SpoolerInfo.h"
#include "ui/messages/FixedTextMessages.h"
#include "ui/options/CADCInfomationControl.h"
#include "ui/printer/CDocPropFile.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/settings/CModifyDevmodeUi.h"
#include "ui/settings/SecurePrintRules.h"
#include "ui/settings/UiQueries.h"
#include "ui/sheet/CDspBase.h"
#include "ui/sheet/CMsgInfo.h"
#include "ui/sheet/SheetSeams.h"
#include "platform/WinNls.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// Prepares a sheet when it opens. InitSheet loads the settings for the way the sheet was opened,
// refreshes marking, device and form data, and then runs checks that write repaired options back
// through IDataMgr. The checks hand results to one another only through the current settings and
// the CSystemUIInfo record, so their order matters. The "AllProp" pass runs whatever the sheet
// kind; the job type, paper, passcode and margin checks run for a document sheet only, and the
// last of them are skipped once the document turns out to conflict with the printer.
constexpr SettingsStoreKind kStoreDocPropIni = 3;

// A failed read and a stored empty value look the same to callers: both give an empty string, so a
// comparison with a named option is simply false for an unset feature.
std::string Current(IDataMgr& data, const std::string& feature)
{
    std::string value;
    return data.GetSetting(feature, value) == S_OK ? value : std::string();
}

std::u16string StringDll(IDataMgr& data)
{
    std::u16string dlls;
    (void)data.GetDefaultResourceDll("String", dlls);
    return dlls;
}

// Writes in list order, so a later pair for the same feature replaces an earlier one. A pair that
// cannot be written does not stop the rest.
void WritePairs(IDataMgr& data, const CFinalSolutionsInfo& finals)
{
    for (const auto& entry : finals.GetList())
        (void)data.SetCurrentOptionString(entry.feature, entry.option);
}

std::string FirstAttribute(IDataMgr& data, const std::string& feature, const char* attribute)
{
    std::vector<std::string> values;
    return data.GetFeatureAttribute(feature, attribute, values) == S_OK && !values.empty()
               ? values.front()
               : std::string();
}

// The printer's own value of an application-set feature; false when it cannot be told.
bool PrinterValue(IDataMgr& data, HANDLE printer, const std::string& feature, std::string& value)
{
    CCustomizeInfo customize(data.GetDeviceModelMgr());
    // A customized default wins over the printer's DEVMODE. If one is announced but cannot be
    // read, the search goes on to the DEVMODE.
    if (customize.HasCustomizedDefault(feature) && customize.GetDefaultOption(feature, value))
        return true;
    PrinterInfoBuffer info;
    info.printer = printer;
    // Level 2 is the PRINTER_INFO_2 record, which carries the pDevMode pointer read below. The
    // info buffer has to stay in scope while record is used.
    info.level = 2;
    const PRINTER_INFO_2W* record = LoadPrinterInfo(info) ? info.As<PRINTER_INFO_2W>() : nullptr;
    if (record != nullptr && record->pDevMode != nullptr) {
        const DEVMODEW* devmode = record->pDevMode;
        const char* option = nullptr;
        // The size covers the public part plus the driver's private part behind it. An option that
        // cannot be read from an existing DEVMODE ends the search with false; the description's
        // default below serves only when there is no DEVMODE.
        if (data.GetCurrentOptionEx(devmode, devmode->dmSize + devmode->dmDriverExtra,
                                    feature.c_str(), &option) != S_OK ||
            option == nullptr)
            return false;
        value = option;
        return true;
    }
    value = FirstAttribute(data, feature, "DefaultOption");
    return !value.empty();
}

void CheckApplicationValues(IDataMgr& data, HANDLE printer, HWND owner)
{
    IDeviceModelMgr* manager = data.GetDeviceModelMgr();
    // Gathers refusals over the whole loop, so several refused features still lead to one message.
    bool messageDue = false;
    // Features are handled in table order, and what is written for one is already in the settings
    // when the next is judged.
    for (const char* feature : kApplicationValueFeatures) {
        std::string current;
        if (data.GetSetting(feature, current) != S_OK)
            continue;
        std::string own;
        // Nothing is done when the printer's value is unknown or the application asked for the
        // same one.
        if (!PrinterValue(data, printer, feature, own) || own == current)
            continue;
        // A rule acting on the application's value is a conflict.
        CWhyCstInfo why;
        (void)data.ResolveChangeQuiet(feature, current, why);
        // No action and no conflict means the rules accept the application's value, so it stays as
        // loaded.
        if (why.GetMaxAction() == 0 && why.GetConflicts().empty())
            continue;
        (void)data.SetCurrentOptionString(feature, own);
        // The printer's value was written first, so the application's value is now requested as a
        // change away from it. With "A3" from the application and "A4" from the printer, A4 is set
        // and A3 requested: if granted, the resulting pairs are written; if refused, none are
        // written here and A4 is left in place.
        CFinalSolutionsInfo finals;
        if (data.ApplyConstrainedChange(feature, current, finals))
            WritePairs(data, finals);
        else if (manager != nullptr && manager->GetInitMode() == kInitModeUserInterface &&
                 finals.GetWarning())
            messageDue = true;
    }
    if (messageDue) {
        CCstMessage_113 message(&data, StringDll(data), owner);
        (void)message.Show();
    }
}

// The job type's data is missing: a sample print of one copy under the simple accounting, or a
// sample or secure print without its user id.
bool SamplePrintNeedsNormal(IDataMgr& data)
{
    const bool kind = SettingEquals(data, "pfsst_AccountingType", "Simple") ||
                      SettingEquals(data, "pfsst_OEM", "Orsolo") ||
                      SettingEquals(data, "PDLKind", "RDK");
    return kind && SettingEquals(data, "JobType", "SamplePrint") &&
           SettingEquals(data, "Copies", "1");
}

bool UserIdMissing(IDataMgr& data, CSystemUIInfo& info)
{
    IDeviceModelMgr* manager = data.GetDeviceModelMgr();
    if (manager == nullptr)
        return false;
    CCustomizeInfo customize(manager);
    const CPreConfigInfo preConfig(info.printer, nullptr);
    // These three loops run before the user id is looked at. A job type that is locked, or that is
    // current because the customization or the pre-configuration selects it, ends the test with
    // false, so a missing id does not count against it.
    for (const char* type : {"SamplePrint", "SecurePrint"})
        if (customize.IsLockedToOption("JobType", type))
            return false;
    for (const char* type : {"SamplePrint", "SecurePrint"})
        if (IsCurrentAndDefaultOption(customize, *manager, "JobType", type))
            return false;
    for (const char* type : {"SamplePrint", "SecurePrint"})
        if (IsCurrentAndPreConfigDefault(preConfig, "JobType", type, data) ||
            IsCurrentAndPreConfigEnforced(preConfig, "JobType", type, data))
            return false;
    if (!SettingEquals(data, "PDLKind", "RDK"))
        return false;
    const std::string job = Current(data, "JobType");
    std::u16string user;
    (void)data.GetCurrentOptionW("SecurePrintUserID", user);
    // The read's result is ignored, so an id that yields no text counts as missing.
    return (job == "SamplePrint" || job == "SecurePrint") && user.empty();
}

void CheckJobType(CDspBase& display, IDataMgr& data, CSystemUIInfo& info)
{
    IDeviceModelMgr* manager = data.GetDeviceModelMgr();
    // The remedy below changes JobType, so a customized driver that forbids changing it leaves
    // before the tests.
    if (manager != nullptr && manager->IsCustomizedDriver() &&
        CCustomizeInfo(manager).IsNotChangeable("JobType"))
        return;
    if (!SamplePrintNeedsNormal(data) && !UserIdMissing(data, info))
        return;
    // Queued, not shown: RunOpeningChecks posts the message that displays it. JobType is not
    // written here, so later checks such as CheckPasscode can still see the old job type.
    display.AddPendingMessage(std::make_unique<CCstMessage_16>(
        &data, StringDll(data), info.window, CstSettingList{{"JobType", "NormalPrint"}}));
}

void CheckEcoPaper(IDataMgr& data)
{
    if (Current(data, "PDLKind") != "RDK" || Current(data, "FernlowPrint") != "On")
        return;
    std::vector<std::string> allowed;
    const std::string output = Current(data, "OutputPaperSize");
    // If the macro cannot be evaluated, the output size is not judged and the check goes on. An
    // output size outside the list resets both the size and FernlowPrint.
    if (data.EvaluateMacro("@CM_OutputPaperSize_CanSelectPaperSize", "OutputPaperSize", allowed) &&
        std::find(allowed.begin(), allowed.end(), output) == allowed.end()) {
        (void)data.SetCurrentOptionString("OutputPaperSize",
                                          FirstAttribute(data, "OutputPaperSize", "DefaultOption"));
        (void)data.SetCurrentOptionString("FernlowPrint", "Off");
        // Stops here because output now holds the replaced size and FernlowPrint is already "Off".
        return;
    }
    if (output == "SameAsPaperSize")
        return;
    std::vector<std::string> forced;
    const std::string paper = Current(data, "PaperSize");
    // This list works the other way round from the one above: a paper size found in it is the one
    // that gets reset.
    if (data.EvaluateMacro("@CM_PaperSize_ForcePaperType_CannotSelectBy_BypassPaperType",
                           "PaperSize", forced) &&
        std::find(forced.begin(), forced.end(), paper) != forced.end())
        (void)data.SetCurrentOptionString("PaperSize",
                                          FirstAttribute(data, "PaperSize", "DefaultOption"));
}

void CheckInputBin(IDataMgr& data)
{
    IDeviceModelMgr* manager = data.GetDeviceModelMgr();
    // Applies only to settings last loaded from store kind 3; a PS driver or a missing manager
    // leaves the input bin alone.
    if (Current(data, "PDLKind") == "PS" || manager == nullptr ||
        manager->GetLastStoreKind() != kStoreDocPropIni)
        return;
    if (Current(data, "PaperTraySelectionMethod") == "Application" &&
        Current(data, "DefaultSource") == "FormSource")
        (void)data.SetCurrentOptionString("InputBin", "Auto");
}

// A feature the event touches is a printer property the document may not change.
bool ConflictsWithPrinterProperties(IDataMgr& data, const std::string& feature,
                                    const std::string& option)
{
    CWhyCstInfo why;
    (void)data.EvaluateEvent(feature, option, why);
    const auto isPrinterProperty = [&](const CWhyCstInfo::Entry& entry) {
        // rfind with position 0 matches only at the start of the name, so "pfsst_OEM" is exempt
        // while a name with "pfsst_" further in is not. PDLKind is exempt by name.
        return FirstAttribute(data, entry.first, "*Featuretype:") == "PRINTER_PROPERTY" &&
               entry.first.rfind("pfsst_", 0) != 0 && entry.first != "PDLKind";
    };
    // Both lists are searched, since a rule may report the property as a conflict or as something
    // it would change.
    return std::any_of(why.GetConflicts().begin(), why.GetConflicts().end(), isPrinterProperty) ||
           std::any_of(why.GetSolutions().begin(), why.GetSolutions().end(), isPrinterProperty);
}

// False when the document's settings conflict with the printer's: the sheet is then read-only.
bool CheckDocumentOpen(IDataMgr& data, CSystemUIInfo& info)
{
    CFinalSolutionsInfo finals;
    // A refusal without a warning counts as an opened document too, and its pairs are written as
    // for a granted change.
    if (data.ApplyConstrainedChange("DocProp", "OPEN", finals) || !finals.GetWarning()) {
        WritePairs(data, finals);
        return true;
    }
    CCustomizeInfo customize(data.GetDeviceModelMgr());
    bool conflict = false;
    // After a refusal with a warning, only features the customization locks are examined, each
    // with its current option; the first hit decides.
    for (const auto& entry : finals.GetList())
        if (customize.IsNotChangeable(entry.feature) &&
            ConflictsWithPrinterProperties(data, entry.feature, Current(data, entry.feature))) {
            conflict = true;
            break;
        }
    // With no locked feature to blame, the open event itself is tested for touching a printer
    // property.
    if (!conflict)
        conflict = ConflictsWithPrinterProperties(data, "DocProp", "OPEN");
    // A refusal that touches no printer property does not make the sheet read-only; its pairs are
    // left unwritten and the remaining checks still run.
    if (!conflict)
        return true;
    CCstMessage_114 message(&data, StringDll(data), info.window);
    (void)message.Show();
    info.mayChange = 0;
    return false;
}

void CheckPasscode(IDataMgr& data, CSystemUIInfo& info)
{
    if (Current(data, "JobType") != "SecurePrint")
        return;
    std::u16string passcode;
    (void)data.GetCurrentOptionW("SecurePrintPasscode", passcode);
    // A passcode of exactly the minimum length passes: with a minimum of 4, "1234" keeps
    // SecurePrint and "123" goes on to the reset. The cast keeps the comparison signed.
    if (static_cast<int32_t>(passcode.size()) >= GetMinDigitPasscode(data))
        return;
    const CPreConfigInfo preConfig(info.printer, nullptr);
    std::string enforced;
    // Any enforced job type blocks the reset; which one it is does not matter.
    if (preConfig.GetEnforcedOption("JobType", enforced))
        return;
    (void)data.SetCurrentOptionString("JobType", "NormalPrint");
}

void CheckMargins(IDataMgr& data)
{
    if (Current(data, "PDLKind") == "PS")
        return;
    for (const SheetSeams::MarginsEntry& entry : SheetSeams::MarginsEntries(data)) {
        if (entry.paperSize == "NotDefined")
            continue;
        const std::unique_ptr<CPaperInfo> paper =
            CPaperInfo::Create(data.GetDeviceModelMgr(), entry.paperSize);
        if (paper == nullptr)
            continue;
        const int32_t width = paper->Width();
        const int32_t height = paper->Length();
        // Paper sizes are in hundredths of the margin unit, and adding 50 rounds to the nearest
        // whole unit. A width of 21049 gives 210, and 21050 gives 211. With 210, left plus right
        // of 209 stands, while 210 resets the entry because no printable width would remain.
        if (entry.left + entry.right >= (width + 50) / 100 ||
            entry.top + entry.bottom >= (height + 50) / 100)
            SheetSeams::ResetMarginsEntry(data, entry.index);
    }
}

void RunOpeningChecks(CDspBase& display, IDataMgr& data, CSystemUIInfo& info)
{
    CFinalSolutionsInfo all;
    (void)data.ApplyConstrainedChange("AllProp", "OPEN", all);
    // The pairs are written whether or not the change was granted.
    WritePairs(data, all);
    if (info.sheetKind != kDocumentSheet)
        return;
    // Must come before the post below, which asks the window to show what was queued. Posting
    // returns at once, so the following checks do not wait for the user's answer.
    CheckJobType(display, data, info);
    (void)PostMessageW(info.window, kWmShowMessages, 0, 0);
    CheckEcoPaper(data);
    CheckInputBin(data);
    // A read-only sheet gets no passcode, margin or poster repair.
    if (!CheckDocumentOpen(data, info))
        return;
    CheckPasscode(data, info);
    CheckMargins(data);
    SheetSeams::CheckPosterOnOpen(data, "DocProp", "OPEN");
}

// Without the printer's administration (or from an application's document properties) a
// limited header and footer may not be changed.
void CheckHeaderFooterPermission(IDataMgr& data, CSystemUIInfo& info)
{
    if (Current(data, "PDLKind") == "PS")
        return;
    bool administers = false;
    // Opening the printer with full access serves as the test for administration rights; the
    // handle is closed at once and not used otherwise.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    // A copy, because OpenPrinterW takes a non-const name pointer.
    std::u16string name = info.printerName;
    if (!name.empty() && OpenPrinterW(name.data(), &printer, &access)) {
        administers = true;
        (void)ClosePrinter(printer);
    }
    IDeviceModelMgr* manager = data.GetDeviceModelMgr();
    const bool fromDocument = manager != nullptr && manager->GetLastStoreKind() == kStoreDocPropIni;
    if ((fromDocument || !administers) && Current(data, "HeaderFooterLimit") == "On")
        (void)data.SetCurrentOptionString("IsEnableChangeHF", "True");
}

// The user's decimal separator, when it is one character that is no lead byte.
void SetDecimalComma(IDataMgr& data)
{
    WCHAR separator[8] = {};
    // The returned count includes the terminating null, so 2 means exactly one character. A
    // failure gives 0 and leaves as well.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) != 2)
        return;
    char narrow[4] = {};
    // The ANSI form is needed only for the lead-byte test; the wide character is what gets stored.
    if (WideCharToMultiByte(CP_ACP, 0, separator, 1, narrow, sizeof(narrow), nullptr, nullptr) <
            1 ||
        IsDBCSLeadByte(static_cast<BYTE>(narrow[0])))
        return;
    (void)data.SetCurrentOptionW("DecimalComma", std::u16string(separator, 1));
}

} // namespace

bool IsBidiCommunicationEnabled(IDataMgr& data)
{
    if (Current(data, "IsIEProtectedProcess") == "True")
        return false;
    std::string feature;
    if (GetBidiCommandFeature(data, feature) != S_OK)
        return false;
    // A feature that cannot be read gives an empty string and so counts as disabled.
    return Current(data, feature) == "On";
}

void CDspBase::InitSheet(bool once, HWND window)
{
    IDataMgr* data = m_dataMgr;
    CSystemUIInfo* info = m_systemUIInfo;
    // With once set, a repeated call does nothing after the settings are loaded; without it,
    // everything is loaded and checked again.
    if (data == nullptr || info == nullptr || (once && data->IsSettingsLoaded()))
        return;
    // Set before the checks, which use this window as message owner and as target of the posted
    // message.
    info->window = window;
    const int32_t host = info->GetHostKind(window);
    const HANDLE printer = data->GetPrinter();
    if (printer != nullptr)
        CDocPropFile(printer).Cleanup();
    // The host kind is the store kind the settings load from.
    data->LoadSettings(printer, host, true, false);
    IDeviceModelMgr* manager = data->GetDeviceModelMgr();
    // The host number also selects the marking location, so its values have to agree with
    // EGmbLocation.
    if (CGmbInfo* marking = manager != nullptr ? manager->GetGmbInfo() : nullptr)
        (void)marking->Load(printer, static_cast<EGmbLocation>(host));
    // Comes after LoadSettings because the answer is read from the loaded settings. The address
    // the query returns is not used.
    if (IsBidiCommunicationEnabled(*data)) {
        CADCInfomationControl query(window, data, 0, true);
        std::string address;
        (void)query.Run(kAdcModeQuick, address);
    }
    // The forms stores live under the printer's keys; a record without a printer has none.
    if (CForm* forms =
            manager != nullptr && printer != nullptr ? CForm::GetInstance(manager) : nullptr)
        (void)forms->RefreshAll();
    if (host == kHostApplicationDocument) {
        // The cast gives null for a null manager or another implementation, and the sync is then
        // skipped. It runs before CheckApplicationValues, which compares the paper settings with
        // the printer's.
        if (auto* full = dynamic_cast<CDeviceModelMgr*>(manager))
            (void)CModifyDevmodeUi(full).SyncPaperSettingsFromDevmode();
        CheckApplicationValues(*data, printer, window);
    }
    RunOpeningChecks(*this, *data, *info);
    CheckHeaderFooterPermission(*data, *info);
    SetDecimalComma(*data);
}

} // namespace Qvpf
