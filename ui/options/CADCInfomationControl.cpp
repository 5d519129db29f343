// The installed-options query.
#include "ui/options/CADCInfomationControl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/interfaces/IDataMgr.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CCustomizeInfo.h"
#include "core/util/DeviceCodes.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"
#include "ui/messages/FixedTextMessages.h"
#include "ui/options/OptionRules.h"
#include "ui/settings/UiQueries.h"
#include "platform/WinNls.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// Character-set numbers of the device.
constexpr int32_t kCharSetUtf8 = 106;
// GetDeviceCodePage turns the number the device reports into a Windows code page. For example, 17
// becomes 932 and 106 becomes CP_UTF8, while a number not listed here falls back to the system's
// ANSI code page.
constexpr int32_t kCharSetShiftJis = 17;
constexpr int32_t kCharSetAnsi = 3;
constexpr UINT kCodePageShiftJis = 932;

// The text of this string resource is itself a decimal language id, which Prepare parses and
// OpenSession hands to the library.
constexpr UINT kLanguageIdString = 8308;
// QueryAndReport loads one of these two strings and stores it in "ADCResult".
constexpr UINT kQuerySucceeded = 30107;
constexpr UINT kQueryFailed = 30108;
constexpr DWORD kAllOptions = 1;
// Flag answers with one of these two texts, or with an empty string when the device gave no
// answer. The mapping code therefore handles three states, not two.
constexpr const char* kTrue = "True";
constexpr const char* kFalse = "False";
// The device counts its trays and output trays itself; more than this many is no real device
// and only multiplies library calls.
constexpr int32_t kMaxDeviceTrays = 99;

// The settings that make the capability cache rebuild, in the order they are written.
constexpr const char* kCapsChanged[] = {"CapsOtherChanged", "CapsPapersChanged",
                                        "CapsInputBinsChanged", "CapsExtentChanged"};

// Installable options whose value is one device answer.
enum class ERowKind
{
    Known,   // the device flag as "True" or "False"
    IsOne,   // "True" when the device number is 1
    NonZero, // "True" when the device number is not 0
};
// One device value decides one option. If the device does not answer, the row writes nothing, so
// the option gets no entry in m_options and its stored setting is not overwritten from here.
struct SimpleRow
{
    std::string_view option;
    ERowKind kind;
    const char* device;
};
// MapInstalledOptions scans this table from start to end, so the sorting only helps the reader. It
// is searched before the handler table and the named branches, so a name listed here never reaches
// them.
constexpr SimpleRow kSimpleRows[] = {
    // sorted by option
    {"BookletTray", ERowKind::Known, "FinisherBooklet"},
    {"CancelGlossLimitation", ERowKind::NonZero, "PrintLimitedOffCoating1"},
    {"CancelTabStockSpecificationLimitation", ERowKind::NonZero, "PrintLimitedOffTabPaper"},
    {"CoilPunch", ERowKind::Known, "GBCPuncher"},
    {"CoilPunchPro", ERowKind::Known, "GBCSpartaPunch"},
    {"DuplexOption", ERowKind::Known, "DuplexModule"},
    {"EnvelopeFuser", ERowKind::IsOne, "UseEnvelopeAsPaperType"},
    {"EnvelopeTraySetting", ERowKind::IsOne, "EnvelopeTraySetting"},
    {"FaxModule", ERowKind::Known, "FAXUnit"},
    {"PerfectBinder", ERowKind::Known, "PerfectBinder"},
    {"RamDisk", ERowKind::Known, "RamDisk"},
    {"SeparatorsCoversTray", ERowKind::Known, "FinisherInterposer"},
    {"SideOutputTray", ERowKind::Known, "OutTraySide"},
    {"SmallSizeFeederSetting", ERowKind::IsOne, "SmallTraySetting"},
    {"SpeedModeSetting", ERowKind::NonZero, "SpeedModeSetting"},
    {"Stacker", ERowKind::Known, "OutTrayHCS"},
    {"TriFoldOutputTray", ERowKind::Known, "FinisherFolder"},
    {"TrimmerSquareFold", ERowKind::Known, "TrimmerSquareFold"},
    {"UseSpecialPaper", ERowKind::IsOne, "LongSizePrintDetection"},
};

// The screening values, device value and key.
constexpr std::pair<const char*, const char*> kScreening[] = {
    {"DiffusionValueOfInitialLightK", "Config_DiffusionValue_BlackLow"},
    {"DiffusionValueOfInitialLightC", "Config_DiffusionValue_CyanLow"},
    {"DiffusionValueOfInitialLightM", "Config_DiffusionValue_MagentaLow"},
    {"DiffusionValueOfInitialNormalK", "Config_DiffusionValue_BlackMid"},
    {"DiffusionValueOfInitialNormalC", "Config_DiffusionValue_CyanMid"},
    {"DiffusionValueOfInitialNormalM", "Config_DiffusionValue_MagentaMid"},
    {"DiffusionValueOfInitialDarkK", "Config_DiffusionValue_BlackHigh"},
    {"DiffusionValueOfInitialDarkC", "Config_DiffusionValue_CyanHigh"},
    {"DiffusionValueOfInitialDarkM", "Config_DiffusionValue_MagentaHigh"},
};

// The custom-name settings the tray read clears first.
constexpr const char* kCustomNames[] = {
    "Custom01_CustomName",           "Custom02_CustomName",
    "Custom03_CustomName",           "Custom04_CustomName",
    "Custom05_CustomName",           "Custom_PaperType01_CustomName",
    "Custom_PaperType02_CustomName", "Custom_PaperType03_CustomName",
    "Custom_PaperType04_CustomName", "Custom_PaperType05_CustomName",
};

constexpr std::string_view kPermissionMailbox = "PermissionMailbox";
// The most digits MailboxNumberOf accepts after the prefix; two are enough for the highest
// mailbox, 10.
constexpr size_t kMailboxRoom = 2;
constexpr size_t kPhonebookRoom = 4;
constexpr size_t kPasscodeRoom = 2;
// The largest difference allowed on each side when PaperSizeMatch compares dimensions, in the unit
// of the "PaperDimension" values. The limit is inclusive: 210000 against 209000 still matches,
// 208999 does not.
constexpr int32_t kNearSize = 1000;

// Both "False" and the empty "no answer" text give false here. Code that must tell a denial from
// silence has to compare with kFalse or test for an empty string instead.
bool IsTrue(std::string_view flag)
{
    return flag == kTrue;
}

// The mailbox number of "PermissionMailbox"n: 1 to 10, written in at most two digits.
std::optional<int> MailboxNumberOf(std::string_view name)
{
    // A name shorter than the prefix is harmless: substr returns what there is and the comparison
    // fails.
    if (name.substr(0, kPermissionMailbox.size()) != kPermissionMailbox)
        return std::nullopt;
    const std::string_view digits = name.substr(kPermissionMailbox.size());
    uint32_t number = 0;
    // "PermissionMailbox10" gives 10. "PermissionMailbox01" is refused for its leading zero,
    // "PermissionMailbox11" for its range and "PermissionMailbox100" for its length, so each
    // mailbox has exactly one accepted spelling.
    if (digits.empty() || digits.size() > kMailboxRoom || digits[0] == '0' ||
        !ParseDecimalUInt(digits, number) || number < 1 || number > 10)
        return std::nullopt;
    return static_cast<int>(number);
}

// A library text the library may have filled to its end.
std::string TextOf(const char* text, size_t room)
{
    // The length is bounded by the buffer size, so a text without a terminating zero is cut at the
    // end of the buffer instead of being read past it.
    return std::string(text, strnlen(text, room));
}

} // namespace

// Collects what OpenSession needs: address, language, driver and port names, library path and
// community name. It fails when there is no data manager, the string library cannot be found, the
// printer record cannot be read or no library path can be formed. The other values are optional,
// and a failed read of the address, language or community name leaves the member as it was.
bool CADCInfomationControl::Prepare()
{
    if (m_data == nullptr)
        return false;
    std::u16string stringDll;
    if (!m_data->GetDefaultResourceDll("String", stringDll))
        return false;
    std::string address;
    if (SUCCEEDED(m_data->GetSetting("NetworkAddress", address)))
        m_networkAddress = address;
    std::u16string language;
    uint32_t languageId = 0;
    // The library takes a 16-bit language id, so a larger number is dropped rather than truncated.
    // m_languageId then keeps its value, and OpenSession skips the attribute when that is 0.
    if (m_data->LoadStringFromDlls(stringDll, kLanguageIdString, language) &&
        ParseDecimalUInt(WideToAnsi(language), languageId) && languageId <= 0xFFFF)
        m_languageId = static_cast<uint16_t>(languageId);

    // The library lies beside the driver's files, which the first dependent file names.
    const HANDLE printer = m_data->GetPrinter();
    // The first call passes no buffer and is expected to fail; it only reports the size needed.
    DWORD needed = 0;
    (void)GetPrinterW(printer, 2, nullptr, 0, &needed);
    // The buffer holds at least one whole record, even if the size query failed and left needed at
    // 0.
    std::vector<BYTE> info(std::max<DWORD>(needed, sizeof(PRINTER_INFO_2A)));
    if (!GetPrinterA(printer, 2, info.data(), static_cast<DWORD>(info.size()), &needed)) {
        // Only a buffer that is too small is worth a second try. The failed call has already put
        // the size it wants into needed.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return false;
        // The ANSI record can be longer than the wide one in a multi-byte code page.
        info.resize(needed);
        if (!GetPrinterA(printer, 2, info.data(), needed, &needed))
            return false;
    }
    // The pointers in the record lead into this same buffer, so the names are copied into members
    // before the buffer goes out of scope.
    const auto& printerInfo = *reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
    // Either pointer may be null, and a std::string must not be built from a null pointer.
    m_driverName = printerInfo.pDriverName != nullptr ? printerInfo.pDriverName : "";
    m_portName = printerInfo.pPortName != nullptr ? printerInfo.pPortName : "";

    // An empty path is the one sign of failure tested below, so the path of an earlier run has to
    // be removed first.
    m_libraryPath.clear();
    needed = 0;
    (void)GetPrinterDriverA(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> driver(std::max<DWORD>(needed, sizeof(DRIVER_INFO_3A)));
    std::string library;
    if (GetPrinterDriverA(printer, nullptr, 3, driver.data(), static_cast<DWORD>(driver.size()),
                          &needed) &&
        SUCCEEDED(m_data->GetDescriptionValue("*DriverADCDLL:", library))) {
        const auto& driverInfo = *reinterpret_cast<const DRIVER_INFO_3A*>(driver.data());
        // The dependent files form a list of zero-terminated names, one after another. Building a
        // string from the pointer stops at the first zero and so takes just the first name.
        const std::string first =
            driverInfo.pDependentFiles != nullptr ? driverInfo.pDependentFiles : "";
        // Everything up to and including the last separator is kept as the folder. With
        // "C:\drv\a.dll" as the first file and "b.dll" as the keyword value, the path becomes
        // "C:\drv\b.dll".
        const size_t folderEnd = first.find_last_of("\\/:");
        // The keyword names a file beside the driver's, never one elsewhere.
        if (folderEnd != std::string::npos && !library.empty() &&
            library.find_first_of("\\/:") == std::string::npos)
            m_libraryPath = first.substr(0, folderEnd + 1) + library;
    }
    if (m_libraryPath.empty())
        return false;
    // The results of the three reads below are ignored because the keywords are optional. Clearing
    // first keeps values of an earlier run from standing in for a keyword that cannot be read.
    m_resourceLibrary.clear();
    m_deviceLibrary.clear();
    m_objectId.clear();
    (void)m_data->GetDescriptionValue("*AddResoDLL:", m_resourceLibrary);
    (void)m_data->GetDescriptionValue("*DeviceDLL:", m_deviceLibrary);
    (void)m_data->GetDescriptionValue("*SysObjectID:", m_objectId);
    std::string community;
    // The setting holds UTF-8 while the member holds ANSI text, the form handed to the library.
    // Code that writes the name back to the setting converts it with AnsiToUtf8.
    if (SUCCEEDED(m_data->GetSetting("CommunityName", community)))
        m_communityName = WideToAnsi(Utf8ToWide(community));
    return true;
}

// Opens the device library and selects the printer, using the members Prepare filled in. Each step
// runs only if the one before it succeeded, so the returned code belongs to the first required
// step that failed. m_device is non-null on return only when the whole sequence succeeded.
int32_t CADCInfomationControl::OpenSession()
{
    m_device = nullptr;
    // The path has to be set before AdcOpenDevice, the first call that needs the library.
    if (!SetAdcLibraryPath(m_libraryPath.c_str()))
        return kAdcMissing;
    m_device = AdcOpenDevice(m_resourceLibrary.c_str(), m_deviceLibrary.c_str());
    if (m_device == nullptr)
        return kAdcMissing;
    int32_t result = 0;
    // A language id of 0 means none is known, and the attribute is then not set at all.
    if (m_languageId != 0)
        result = AdcSetAttribute(m_device, "_QVZADC_LangId", &m_languageId);
    if (AdcSucceeded(result))
        result = AdcSetAttribute(m_device, "_QVZADC_Mode", &m_mode);
    // The stored address is offered only in these two modes. An explicit query does not pass it
    // on, even when one is stored.
    if (AdcSucceeded(result) && (m_mode == kAdcModeAddressOnly || m_mode == kAdcModeQuick) &&
        !m_networkAddress.empty())
        result = AdcSetAttribute(m_device, "_QVZADC_EWSTryAddress", m_networkAddress.c_str());
    // A quick query sets the timeout to 1 and the retries to 0, so that a device that does not
    // answer holds up the caller as little as possible.
    if (AdcSucceeded(result) && m_mode == kAdcModeQuick) {
        const int32_t timeout = 1;
        const int32_t retries = 0;
        result = AdcSetAttribute(m_device, "_QVZADC_RetrTimeout", &timeout);
        if (AdcSucceeded(result))
            result = AdcSetAttribute(m_device, "_QVZADC_RetrRetries", &retries);
    }
    if (AdcSucceeded(result))
        result = AdcSetAttribute(m_device, "_QVZADC_CommunityName", m_communityName.c_str());
    if (AdcSucceeded(result)) {
        // The connection type is optional: 0 means it is not set, and a refusal by the library
        // does not stop the device from being selected.
        if (m_connectType != 0)
            (void)AdcSetAttribute(m_device, "_QVZADC_ADCConnectType", &m_connectType);
        result = AdcSelectDevice(m_device, m_owner, m_portName.c_str(), m_driverName.c_str(),
                                 m_objectId.c_str());
    }
    // The handle is given back here on any failure, and the code still goes to the caller.
    // Resetting the pointer keeps the later CloseDevice in Run from closing it a second time.
    if (!AdcSucceeded(result)) {
        (void)AdcCloseDevice(m_device);
        m_device = nullptr;
    }
    return result;
}

// The common path of all queries: prepare, open the session, read the address, apply the options
// and close. The mode is stored first because the later steps read it from m_mode. The text in out
// is changed only when the address step passes, so callers must not count on it after a failure.
int32_t CADCInfomationControl::Run(uint16_t mode, std::string& out)
{
    m_mode = mode;
    int32_t result = kAdcMissing;
    if (Prepare())
        result = OpenSession();
    // A quick query of the sheet start keeps the stored address: the device is not asked for it.
    if ((mode == kAdcModeQuick && m_addressGiven == 0) || ReadDeviceAddress(result)) {
        out = m_networkAddress;
        // Options are applied only on a result of exactly 0 and never for an address-only query.
        // If a locked option stops the apply, the caller gets kAdcMissing although the device did
        // answer.
        if (result == 0 && mode != kAdcModeAddressOnly && !ApplyInstalledOptions())
            result = kAdcMissing;
    }
    // This runs on every path. It does nothing if OpenSession failed or ReadDeviceAddress has
    // already closed the handle.
    CloseDevice();
    return result;
}

// Runs an explicit query and leaves its outcome in the settings: the message text in "ADCResult"
// and, where asked for, the state of the two-way communication feature.
void CADCInfomationControl::QueryAndReport(std::string& out)
{
    const int32_t result = Run(kAdcModeExplicit, out);
    if (m_data == nullptr)
        return;
    // Failure is assumed until a result of exactly 0 replaces the message.
    UINT message = kQueryFailed;
    if (result == 0) {
        // The flags are raised only on success, so a failed query does not cause the capability
        // cache to be rebuilt.
        for (const char* name : kCapsChanged)
            (void)m_data->SetCurrentOptionString(name, "On");
        message = kQuerySucceeded;
    }
    std::string feature;
    // The feature's name comes from the data manager, and nothing is written when there is none.
    // "On" depends on AdcSucceeded, whereas the message above depends on the result being 0.
    if (m_bidiUpdate && SUCCEEDED(GetBidiCommandFeature(*m_data, feature)))
        (void)m_data->SetCurrentOptionString(feature, AdcSucceeded(result) ? "On" : "Off");
    std::u16string text;
    if (m_data->LoadString(message, text))
        (void)m_data->SetCurrentOptionW("ADCResult", text);
}

// Tries a given address and community name with a quick query. Prepare takes both from the
// settings, so they are placed there for the length of the run and the old values are kept aside.
int32_t CADCInfomationControl::QueryDevice(const std::string& address, const std::string& community)
{
    if (m_data == nullptr)
        return kAdcMissing;
    // While this is set, Run asks the device for its address even in quick mode. It has to be
    // reset before returning, or later quick queries would no longer keep the stored address.
    m_addressGiven = 1;
    std::string oldAddress;
    std::string oldCommunity;
    (void)m_data->GetSetting("NetworkAddress", oldAddress);
    (void)m_data->GetSetting("CommunityName", oldCommunity);
    (void)m_data->SetCurrentOptionString("NetworkAddress", address);
    (void)m_data->SetCurrentOptionString("CommunityName", AnsiToUtf8(community));
    std::string out;
    const int32_t result = Run(kAdcModeQuick, out);
    // A failed try puts the old address back, while a successful one stores the address Run handed
    // out. The old community name is restored in both cases, so the one given here serves this
    // query only.
    if (result != 0) {
        (void)m_data->SetCurrentOptionString("NetworkAddress", oldAddress);
    } else {
        (void)m_data->SetCurrentOptionString("NetworkAddress", out);
        for (const char* name : kCapsChanged)
            (void)m_data->SetCurrentOptionString(name, "On");
    }
    (void)m_data->SetCurrentOptionString("CommunityName", oldCommunity);
    m_addressGiven = 0;
    return result;
}

// Gathers the device's answers in m_options, checks them against the locked options and only then
// writes them to the settings. The trays follow, since their reading depends on the tray
// composition found before. The session must still be open. A return of false means that a locked
// option was in the way or that there is no data manager.
bool CADCInfomationControl::ApplyInstalledOptions()
{
    if (m_data == nullptr)
        return false;
    std::list<std::string> names;
    (void)m_data->GetOptionNameList("InstallableOptionList", names, kAllOptions);
    m_options.clear();
    std::string value;
    // The pattern decides which device flags MapTrayComposition and MapHighCapacityFeeder ask for.
    // If the setting cannot be read, the member keeps its value.
    if (SUCCEEDED(m_data->GetSetting("pfsst_ADCInputTrayPattern", value)))
        m_trayPatternB = value == "PatternB" ? 1 : 0;
    if (SUCCEEDED(m_data->GetSetting("FaxKit3_SC50113", value)))
        m_faxKit3 = value == kTrue ? 1 : 0;
    // The extended call is tried first and the plain one only if it fails. Both results are kept
    // because ReadInputTrays must read the tray records with the call that matches the count.
    m_trayCountExResult = AdcGetNumberOfInputTrayInfoEx(m_device, &m_trayCount);
    if (!AdcSucceeded(m_trayCountExResult))
        m_trayCountResult = AdcGetNumberOfInputTrayInfo(m_device, &m_trayCount);

    // This fills in "TrayComposition", among others, so it has to come before ReadInputTrays,
    // which looks that entry up.
    MapInstalledOptions(names);
    MapDualColorPrint();
    // This value goes straight to the settings instead of through m_options, so the lock check
    // below does not look at it.
    if (const std::optional<int32_t> volume = Integer("AddressDataMaxVolume")) {
        if (const std::optional<std::string> text = DecimalInRoom(*volume, kPhonebookRoom))
            (void)m_data->SetCurrentOptionString("PhonebookAddressMax", *text);
    }
    MapScreeningValues();

    // One locked option the device would move stops the whole apply.
    CCustomizeInfo customize(m_data->GetDeviceModelMgr());
    // The check runs over all entries before the second loop writes the first one, so a refusal
    // leaves none of the map's entries written. A locked option passes if the device's answer
    // equals the value it is locked to.
    for (const auto& [name, option] : m_options) {
        if (customize.IsNotChangeable(name) && !customize.IsLockedToOption(name, option)) {
            std::u16string stringDll;
            if (m_data->GetDefaultResourceDll("String", stringDll))
                (void)CCstMessage_116(m_data, stringDll, m_owner).Show();
            // The refused values are dropped so that nothing can pick them up from the map later.
            m_options.clear();
            return false;
        }
    }
    for (const auto& [name, option] : m_options)
        (void)m_data->SetCurrentOptionString(name, option);
    // The tray values are collected apart and written only if all the trays could be read. A
    // failure here does not fail the apply; the options written above stay.
    OptionMap trays;
    if (ReadInputTrays(trays) == S_OK) {
        for (const auto& [name, option] : trays)
            (void)m_data->SetCurrentOptionString(name, option);
    }
    // Only an explicit query has the constraints worked out again. This comes last, after the new
    // options and trays are in the settings, and the solutions found are written over them.
    if (m_mode == kAdcModeExplicit) {
        CFinalSolutionsInfo finals;
        (void)m_data->ApplyConstrainedChange("AllProp", "OPEN", finals);
        for (const CFinalSolutionsInfo::Entry& entry : finals.GetList())
            (void)m_data->SetCurrentOptionString(entry.feature, entry.option);
    }
    return true;
}

// May be called any number of times, because the handle is set to null after it is closed.
void CADCInfomationControl::CloseDevice()
{
    if (m_device != nullptr)
        (void)AdcCloseDevice(m_device);
    m_device = nullptr;
}

// Takes the address from the device into m_networkAddress and returns whether Run may go on. An
// address-only query needs a result of exactly 0. In the other modes a failed session still
// returns true, but with an empty address, and QueryDevice then puts the old setting back.
bool CADCInfomationControl::ReadDeviceAddress(int32_t result)
{
    if (m_mode == kAdcModeAddressOnly && result != 0)
        return false;
    std::string address;
    if (AdcSucceeded(result)) {
        char text[kAdcTextBytes] = {};
        // Without an address the session is closed at once, and the false return keeps Run from
        // applying options through the closed handle.
        if (!AdcSucceeded(AdcGetValueString(m_device, "_QVZADC_NetworkAddress", 0, text))) {
            CloseDevice();
            return false;
        }
        address = text;
        // The device is asked for its community name only in an explicit query; the other modes
        // keep the name Prepare read.
        if (m_mode == kAdcModeExplicit) {
            char community[kAdcTextBytes] = {};
            if (!AdcSucceeded(AdcGetValueString(m_device, "_QVZADC_CommunityName", 0, community))) {
                CloseDevice();
                return false;
            }
            // The setting is written only when the device's name differs from the one already
            // held.
            if (m_communityName != community) {
                m_communityName = community;
                if (m_data != nullptr)
                    (void)m_data->SetCurrentOptionString("CommunityName",
                                                         AnsiToUtf8(m_communityName));
            }
        }
    }
    // Only an explicit query writes the address itself. In quick mode QueryDevice decides which
    // address stays in the settings.
    if (m_mode == kAdcModeExplicit && m_data != nullptr)
        (void)m_data->SetCurrentOptionString("NetworkAddress", address);
    m_networkAddress = address;
    return true;
}

// The code page for the names the device sends. If the device does not tell its character set, the
// device model decides, and without a model the system's ANSI code page is used.
UINT CADCInfomationControl::GetDeviceCodePage()
{
    int32_t charSet = 0;
    if (!AdcSucceeded(AdcGetCharSet(m_device, 0, &charSet))) {
        IDeviceModelMgr* manager = m_data != nullptr ? m_data->GetDeviceModelMgr() : nullptr;
        return manager != nullptr ? GetFeatureSetCodePage(*manager) : GetACP();
    }
    switch (charSet) {
    case kCharSetUtf8:
        return CP_UTF8;
    case kCharSetShiftJis:
        return kCodePageShiftJis;
    case kCharSetAnsi:
        return CP_ACP;
    default:
        return GetACP();
    }
}

// Returns "True", "False" or, when the call fails, an empty string. Any flag value other than 0
// counts as "True".
std::string CADCInfomationControl::Flag(const char* name, uint16_t index)
{
    uint16_t flag = 0;
    if (!AdcSucceeded(AdcGetValueBoolean(m_device, name, index, &flag)))
        return "";
    return flag != 0 ? kTrue : kFalse;
}

// A failed call gives no value rather than 0, because several callers treat 0 as a real answer.
std::optional<int32_t> CADCInfomationControl::Integer(const char* name, uint16_t index)
{
    int32_t value = 0;
    if (!AdcSucceeded(AdcGetValueInteger(m_device, name, index, &value)))
        return std::nullopt;
    return value;
}

std::optional<std::string> CADCInfomationControl::Text(const char* name, uint16_t index)
{
    char text[kAdcTextBytes] = {};
    if (!AdcSucceeded(AdcGetValueString(m_device, name, index, text)))
        return std::nullopt;
    return TextOf(text, sizeof(text));
}

// Without an answer the map is left untouched, so an existing entry survives. MapInnerOutputTray
// relies on this to see whether its first question was answered.
void CADCInfomationControl::SetIfKnown(const std::string& key, const char* name)
{
    std::string flag = Flag(name);
    if (!flag.empty())
        m_options[key] = std::move(flag);
}

// The option names of a feature without those the current constraints hide. If the constraint
// check returns false, the full list is returned.
std::vector<std::string> CADCInfomationControl::VisibleOptions(const std::string& feature)
{
    std::vector<std::string> options;
    if (FAILED(m_data->GetOptionNames(feature, options, kAllOptions)))
        return {};
    CCstOptionsInfo actions;
    if (m_data->CheckArraysEx(feature, actions)) {
        for (const CCstOptionsInfo::Entry& entry : actions.GetList()) {
            // Other constraint levels do not remove an option; only hiding does.
            if (entry.level == kActionHide)
                std::erase(options, entry.key);
        }
    }
    return options;
}

// Tells whether the feature has the option at all. Unlike VisibleOptions, it pays no heed to
// constraints.
bool CADCInfomationControl::HasOption(const std::string& feature, const std::string& option)
{
    std::vector<std::string> options;
    return SUCCEEDED(m_data->GetOptionNames(feature, options, kAllOptions)) &&
           std::find(options.begin(), options.end(), option) != options.end();
}

std::string CADCInfomationControl::DefaultOption(const std::string& feature)
{
    std::vector<std::string> values;
    if (FAILED(m_data->GetFeatureAttribute(feature, "DefaultOption", values)) || values.empty())
        return "";
    return values.front();
}

// m_trayCount may be used only when this is true, because otherwise neither count call succeeded.
bool CADCInfomationControl::TrayCountKnown() const
{
    return AdcSucceeded(m_trayCountExResult) || AdcSucceeded(m_trayCountResult);
}

// Gives each option name to one handler at most, trying the simple rows first, then the handler
// table and then the branches at the end. A name that none of them knows is skipped. Handlers
// write to m_options only, so nothing reaches the settings before the lock check.
void CADCInfomationControl::MapInstalledOptions(const std::list<std::string>& names)
{
    using Row = void (CADCInfomationControl::*)(const std::string&);
    static constexpr std::pair<std::string_view, Row> kRows[] = {
        // sorted by option
        {"C3FinTopTray_Offset", &CADCInfomationControl::MapTopTrayOffset},
        {"FaxKit2", &CADCInfomationControl::MapFaxKit2},
        {"Finisher", &CADCInfomationControl::MapFinisher},
        {"HCFTray", &CADCInfomationControl::MapHighCapacityFeeder},
        {"HolePunchingSettings", &CADCInfomationControl::MapPunch},
        {"InnerOutputTray", &CADCInfomationControl::MapInnerOutputTray},
        {"InstalledMemory", &CADCInfomationControl::MapInstalledMemory},
        {"MailboxTray", &CADCInfomationControl::MapMailbox},
        {"MaxBookletNumber", &CADCInfomationControl::MapBookletNumber},
        {"OffsetCatchTray", &CADCInfomationControl::MapOffsetCatchTray},
        {"ROMVersion", &CADCInfomationControl::MapRomVersion},
        {"TrayComposition", &CADCInfomationControl::MapTrayComposition},
        {"TwosidedTrimmer", &CADCInfomationControl::MapTwoSidedTrimmer},
    };
    for (const std::string& name : names) {
        if (const auto row = std::find_if(std::begin(kSimpleRows), std::end(kSimpleRows),
                                          [&](const SimpleRow& r) { return r.option == name; });
            row != std::end(kSimpleRows)) {
            if (row->kind == ERowKind::Known) {
                SetIfKnown(name, row->device);
            } else if (const std::optional<int32_t> number = Integer(row->device)) {
                // For a device number of 2, an IsOne row gives "False" and a NonZero row gives
                // "True".
                const bool set = row->kind == ERowKind::IsOne ? *number == 1 : *number != 0;
                m_options[name] = set ? kTrue : kFalse;
            }
            continue;
        }
        if (const auto row = std::find_if(std::begin(kRows), std::end(kRows),
                                          [&](const auto& r) { return r.first == name; });
            row != std::end(kRows)) {
            (this->*row->second)(name);
            continue;
        }
        if (const std::optional<int> mailbox = MailboxNumberOf(name)) {
            MapMailboxPermission(name, *mailbox);
        } else if (name == "HardDisk") {
            SetIfKnown(name, "HardDisk");
            // The same device flag is stored under a second key as well, even if that key is not
            // in the list of names.
            SetIfKnown("HardDisk_ADC", "HardDisk");
        } else if (name == "UseBlackAndWhiteFreeMode") {
            const std::optional<int32_t> mode = Integer("MonochromeFreemodeSetting");
            // An empty optional equals neither number, so a missing answer writes nothing, just
            // like any value other than 1 or 2.
            if (mode == 1 || mode == 2)
                m_options[name] = mode == 1 ? "On" : "Off";
        } else if (name == "PhonebookExpansion") {
            // 998 still gives "False" and 999 is the first value that gives "True".
            if (const std::optional<int32_t> dials = Integer("FAXMaxSpeedDial"))
                m_options[name] = *dials > 998 ? kTrue : kFalse;
        } else if (name == "RegionalPaperSetting") {
            if (const std::optional<int32_t> group = Integer("PaperSizeGroupSetting")) {
                if (std::optional<std::string> option = RegionalPaperOption(*group))
                    m_options[name] = std::move(*option);
            }
        } else if (name == "SwitchPaperSize") {
            // Any answer other than 1 selects "GCO"; only a failed call leaves the option alone.
            if (const std::optional<int32_t> setting = Integer("PaperSize8KSetting"))
                m_options[name] = *setting == 1 ? "Taiwan" : "GCO";
        } else if (name == "MinDigitPasscode") {
            if (const std::optional<int32_t> length = Integer("MinPasswordLength")) {
                if (std::optional<std::string> text = DecimalInRoom(*length, kPasscodeRoom))
                    m_options[name] = std::move(*text);
            }
        } else if (name == "SelectAccountingID") {
            if (const std::optional<int32_t> prompt = Integer("UserPromptSetting"))
                m_options[name] = AccountingIdOption(*prompt);
        } else if (name == "NormalPaperCreepSize") {
            MapCreepSize(name, "TrimmingShiftValueStationaryPaper");
        } else if (name == "ThickPaperCreepSize") {
            MapCreepSize(name, "TrimmingShiftValueThickPaper");
        }
    }
}

// Picks the first option whose limit lies above the device's version, which requires the options
// to be listed by rising limits. With limits 200 and 300 and a third, last option, version 250
// gives the second option and version 300 gives the last.
void CADCInfomationControl::MapRomVersion(const std::string& key)
{
    const std::optional<int32_t> major = Integer("PrinterRomVersionMajor");
    const std::optional<int32_t> minor = Integer("PrinterRomVersionMinor");
    const std::optional<int32_t> revision = Integer("PrinterRomVersionRevision");
    // A version made of only some of its parts would compare wrongly, so all three must be known.
    if (!major || !minor || !revision)
        return;
    const uint32_t version =
        RomVersionNumber(static_cast<uint32_t>(*major), static_cast<uint32_t>(*minor),
                         static_cast<uint32_t>(*revision));
    std::vector<std::string> options;
    if (version == 0 || FAILED(m_data->GetOptionNames(key, options, kAllOptions)) ||
        options.empty())
        return;
    // The last option is left out because it has no upper limit to compare and serves as the
    // fallback. The list is known not to be empty here.
    for (size_t i = 0; i + 1 < options.size(); ++i) {
        std::vector<std::string> limits;
        if (FAILED(m_data->GetOptionAttribute(key, options[i], "*Quillon_ROMLimit:", limits)) ||
            limits.empty())
            return;
        const std::optional<uint32_t> limit = RomLimit(limits.front());
        if (!limit)
            return;
        // The limit itself is excluded: a version equal to it moves on to the next option.
        if (*limit > version) {
            m_options[key] = options[i];
            return;
        }
    }
    m_options[key] = options.back();
}

// Finds the option whose "*DdmMap:" value is the memory size written as plain decimal text. The
// texts must be equal, so 2048 matches "2048" but not "02048". Without a match the option gets no
// entry.
void CADCInfomationControl::MapInstalledMemory(const std::string& key)
{
    const std::optional<int32_t> memory = Integer("MemorySizeInMByte");
    std::vector<std::string> options;
    if (!memory || FAILED(m_data->GetOptionNames(key, options, kAllOptions)))
        return;
    const std::string wanted = std::to_string(*memory);
    for (const std::string& option : options) {
        std::vector<std::string> maps;
        if (SUCCEEDED(m_data->GetOptionAttribute(key, option, "*DdmMap:", maps)) && !maps.empty() &&
            maps.front() == wanted) {
            m_options[key] = option;
            return;
        }
    }
}

// Passes on the call's result together with the flag, because StmComposition takes both and Flag
// would merge them into one text.
std::string CADCInfomationControl::StmValue()
{
    uint16_t flag = 0;
    const int32_t result = AdcGetValueBoolean(m_device, "InTrayExistSTM", 0, &flag);
    return StmComposition(result, flag);
}

// Works out the tray composition from one of two sets of device flags, chosen by the tray pattern.
// It writes an entry in every case, and ReadInputTrays later uses that entry to list the trays.
void CADCInfomationControl::MapTrayComposition(const std::string& key)
{
    std::string value;
    if (m_trayPatternB == 0) {
        const std::string ex1 = Flag("InTrayEx1");
        const std::string ex2 = Flag("InTrayEx2");
        const std::string ex2Hcf = Flag("InTrayEx2HCF");
        const std::string ex3 = Flag("InTrayEx3");
        const std::string ex3Hcf = Flag("InTrayEx3HCF");
        const std::vector<std::string> visible = VisibleOptions(key);
        const auto isVisible = [&](std::string_view option) {
            return std::find(visible.begin(), visible.end(), option) != visible.end();
        };
        // Remembers whether at least one flag was true. Only when none was may the default option
        // replace an empty composition below.
        const bool told =
            IsTrue(ex1) || IsTrue(ex2) || IsTrue(ex2Hcf) || IsTrue(ex3) || IsTrue(ex3Hcf);
        std::optional<int32_t> inputTrays;
        std::string stm;
        // The extra device calls are made only where they can matter. If only "InTrayEx1" is true
        // the STM flag is asked for, if no flag is true the number of trays is, and with any
        // larger flag set neither is.
        if (!IsTrue(ex2Hcf) && !IsTrue(ex3Hcf) && !IsTrue(ex3) && !IsTrue(ex2)) {
            if (IsTrue(ex1))
                stm = StmValue();
            else
                inputTrays = Integer("NumberOfInputTray");
        }
        value = CompositionA({ex1, ex2, ex2Hcf, ex3, ex3Hcf}, isVisible("3Tray"), inputTrays,
                             isVisible("1Tray"), stm);
        if (!told && value.empty())
            value = DefaultOption(key);
    } else {
        // Without a tray count the value stays empty and ends up as the default option below.
        if (TrayCountKnown()) {
            const std::string hcf = Flag("InTrayExistHCF");
            const std::string hcf2 = Flag("InTrayExistHCF2");
            const std::string hcfA3 = Flag("InTrayExistHCFA3");
            const std::string pf35 = Flag("InTrayExistHCFPF35");
            const std::string pf32 = Flag("InTrayExistHCFPF32");
            const std::string pf31 = Flag("InTrayExistHCFPF31");
            const std::string hcf21 = Flag("InTrayExistHCF21");
            const std::string interposer = Flag("FinisherInterposer");
            const std::string htm = Flag("InTrayExistHTMA4GPF");
            const std::string ttm = Flag("InTrayExistTTM");
            // The flags are handed over by position, so their order here must not be changed on
            // its own.
            value = CompositionB(m_trayCount,
                                 {hcf, hcf2, hcfA3, pf35, pf32, pf31, hcf21, interposer, htm, ttm},
                                 StmValue());
        }
        const std::vector<std::string> visible = VisibleOptions(key);
        // A composition the feature does not currently offer is thrown away, and the default
        // option takes its place.
        if (std::find(visible.begin(), visible.end(), value) == visible.end())
            value.clear();
        if (value.empty())
            value = DefaultOption(key);
    }
    m_options[key] = value;
}

// Says "True" only for finisher type 9 with a right top tray that can stack with an offset. Any
// missing answer on the way gives "False", so an entry is always written.
void CADCInfomationControl::MapTopTrayOffset(const std::string& key)
{
    std::string value = kFalse;
    if (Integer("FinisherType") == 9) {
        // An unknown count becomes 0 and skips the loop. The upper bound limits the library calls
        // and keeps the index within 16 bits.
        const int32_t trays = std::min(Integer("NumberOfOutputTray").value_or(0), kMaxDeviceTrays);
        std::optional<uint16_t> selected;
        for (int32_t i = 0; i < trays; ++i) {
            const std::optional<std::string> name =
                Text("OutputTrayName", static_cast<uint16_t>(i));
            // Two spellings of the tray's name are accepted. The loop runs on after a hit, so the
            // last matching tray counts.
            if (name == "Right Top Tray" || name == "Right-Top Tray")
                selected = static_cast<uint16_t>(i);
        }
        if (selected && IsTrue(Flag("OutputOffsetStacking", *selected)))
            value = kTrue;
    }
    m_options[key] = value;
}

void CADCInfomationControl::MapHighCapacityFeeder(const std::string& key)
{
    // The flags are asked in the order listed: a braced list is evaluated from left to right.
    if (m_trayPatternB == 0) {
        // The list is built before FirstSetOption is called, so all five flags are asked for even
        // when the first one is set.
        m_options[key] = FirstSetOption({{Flag("InTrayHCF"), "HCF1"},
                                         {Flag("InTrayHCF2"), "HCF2"},
                                         {Flag("InTrayHCFA3"), "HCF1A3"},
                                         {Flag("InTrayHCFA3_2"), "HCF2A3"},
                                         {Flag("InTrayHCF3_1"), "HCF1A3_31"}},
                                        "None");
        return;
    }
    // Pattern B has its own flag names. Two of them, PF35 and PF32, lead to the same option,
    // "HCF2A3".
    m_options[key] = FirstSetOption({{Flag("InTrayExistHCF"), "HCF1"},
                                     {Flag("InTrayExistHCF2"), "HCF2"},
                                     {Flag("InTrayExistHCFA3"), "HCF1A3"},
                                     {Flag("InTrayExistHCFPF35"), "HCF2A3"},
                                     {Flag("InTrayExistHCFPF32"), "HCF2A3"},
                                     {Flag("InTrayExistHCFPF31"), "HCF1A3_31"},
                                     {Flag("InTrayExistHCF21"), "HCF1_PF21"}},
                                    "None");
}

void CADCInfomationControl::MapFinisher(const std::string& key)
{
    const std::optional<int32_t> type = Integer("FinisherType");
    if (!type)
        return;
    std::optional<std::string> fold;
    // The folder is asked for only if the feature has an option that depends on it. An empty
    // optional therefore means "not asked", while an empty text means "asked without an answer".
    if (HasOption(key, "DFinisherFold"))
        fold = Flag("FinisherFolder");
    const std::string pinless = Flag("FinisherPinlessStapler");
    m_options[key] = FinisherOption(*type, fold.value_or(""), pinless);
    // The folder's answer also sets the tri-fold tray, even if that option is not in the list. The
    // simple row for it uses the same device flag, so the two agree whichever runs first.
    if (fold && !fold->empty())
        m_options["TriFoldOutputTray"] = *fold;
}

void CADCInfomationControl::MapPunch(const std::string& key)
{
    // Reading the flags into locals fixes the order of the device calls; C++ leaves the order open
    // when calls are written as function arguments.
    const std::string h2 = Flag("FinisherPunchHole2");
    const std::string h3 = Flag("FinisherPunchHole3");
    const std::string h4 = Flag("FinisherPunchHole4");
    const std::string h24 = Flag("FinisherPunchHole2_4");
    const std::string h23 = Flag("FinisherPunchHole2_3");
    m_options[key] = PunchOption(h2, h3, h4, h24, h23);
}

void CADCInfomationControl::MapBookletNumber(const std::string& key)
{
    const std::optional<int32_t> impressions = Integer("FinisherBookletImpression");
    if (!impressions)
        return;
    // The maximum stays empty if the feature has no "*MaxValue:" or its text is not a number, and
    // BookletNumberOption is then called without a limit.
    std::optional<int32_t> maximum;
    std::vector<std::string> values;
    int32_t number = 0;
    if (SUCCEEDED(m_data->GetFeatureAttribute(key, "*MaxValue:", values)) && !values.empty() &&
        ParseDecimalInt(values.front(), number))
        maximum = number;
    if (std::optional<std::string> option = BookletNumberOption(*impressions, maximum))
        m_options[key] = std::move(*option);
}

void CADCInfomationControl::MapInnerOutputTray(const std::string& key)
{
    SetIfKnown(key, "OutTrayCenter2");
    // The second flag is asked for only if the first gave no answer. A "False" from the first is
    // an answer and stands.
    if (m_options.find(key) == m_options.end())
        SetIfKnown(key, "OutTrayHCCT");
}

void CADCInfomationControl::MapMailbox(const std::string& key)
{
    // If the feature has an option named "False", it is a plain yes-or-no option and takes the
    // flag as it is. Otherwise its options name the number of bins.
    if (HasOption(key, kFalse)) {
        SetIfKnown(key, "OutTrayMailBox");
        return;
    }
    std::string value = "None";
    // A missing answer counts as no mailbox, giving "None". With a mailbox, a finisher that is
    // absent or unknown gives "4bin".
    if (IsTrue(Flag("OutTrayMailBox")))
        value = IsTrue(Flag("Finisher")) ? "10bin" : "4bin";
    m_options[key] = value;
}

void CADCInfomationControl::MapTwoSidedTrimmer(const std::string& key)
{
    const std::string trimmer = Flag("FinSheetTrimmer");
    const std::string creaser = Flag("FinCreaser");
    m_options[key] = TwoSidedTrimmerOption(trimmer, creaser);
}

void CADCInfomationControl::MapOffsetCatchTray(const std::string& key)
{
    const std::string offset = Flag("OffsetCatch");
    const std::string finisher = Flag("Finisher");
    // The finisher must be denied outright: an unanswered finisher flag is empty, not "False", and
    // so gives "False" for the tray.
    m_options[key] = IsTrue(offset) && finisher == kFalse ? kTrue : kFalse;
}

void CADCInfomationControl::MapFaxKit2(const std::string& key)
{
    const std::optional<int32_t> type = Integer("FAXType");
    // Without the third kit the fax type alone decides, and type 2 gives "True".
    if (m_faxKit3 == 0) {
        if (type)
            m_options[key] = *type == 2 ? kTrue : kFalse;
        return;
    }
    const std::optional<int32_t> service = Integer("EmbeddedFAXServiceStatus");
    // Here both answers are needed, otherwise nothing is written. Type 2 with service status 1
    // gives "True", type 2 with status 2 gives "False".
    if (type && service)
        m_options[key] = *type == 2 && *service != 2 ? kTrue : kFalse;
}

void CADCInfomationControl::MapCreepSize(const std::string& key, const char* name)
{
    std::string trimmer;
    std::optional<int32_t> shift;
    // The device is asked for the shift only if the stored setting says the trimmer is there.
    // Otherwise, or if the device does not answer, the feature's default is entered.
    if (SUCCEEDED(m_data->GetSetting("TrimmerSquareFold", trimmer)) && trimmer == kTrue)
        shift = Integer(name);
    m_options[key] = shift ? std::to_string(*shift) : DefaultOption(key);
}

void CADCInfomationControl::MapMailboxPermission(const std::string& key, int mailbox)
{
    if (const std::optional<int32_t> bins = Integer("MonopolyMailboxBin"))
        m_options[key] = MailboxPermission(*bins, mailbox);
}

// Called for every apply, whether or not the option is in the list of names. If the device does
// not answer, the default option is used, and an empty default leaves no entry.
void CADCInfomationControl::MapDualColorPrint()
{
    if (const std::optional<int32_t> limit = Integer("PrintLimitedColorSetting")) {
        m_options["DualColorPrint"] = DualColorPrintOption(*limit);
        return;
    }
    if (std::string option = DefaultOption("DualColorPrint"); !option.empty())
        m_options["DualColorPrint"] = std::move(option);
}

void CADCInfomationControl::MapScreeningValues()
{
    // Each value stands on its own: one that the device does not report, or that ScreeningText
    // gives no text for, is skipped without affecting the others.
    for (const auto& [device, key] : kScreening) {
        if (const std::optional<int32_t> value = Integer(device)) {
            if (std::optional<std::string> text = ScreeningText(*value))
                m_options[key] = std::move(*text);
        }
    }
}

// Finds the paper size option for what a tray reports. A medium code of 1 or more is compared with
// the options' codes, and the dimensions are not used. A code of 0 compares dimensions, and a
// negative code matches no option. Without a match the result is a text built from the two
// dimensions.
std::string CADCInfomationControl::PaperSizeMatch(int32_t width, int32_t length, int32_t medium)
{
    constexpr const char* kUndefinedSize = "*Undefined";
    std::vector<std::string> options;
    if (width < 1 || length < 1 ||
        FAILED(m_data->GetOptionNames("PaperSize", options, kAllOptions)))
        return kUndefinedSize;
    // "SpecifySize" is taken out first so that it can never be returned as the match.
    std::erase(options, std::string("SpecifySize"));
    // Sorting the sides makes the match independent of how the paper lies in the tray. The 64-bit
    // type keeps the subtractions below from overflowing.
    const int64_t shorter = std::min(width, length);
    const int64_t longer = std::max(width, length);
    std::vector<std::string> hidden;
    CCstOptionsInfo actions;
    if (m_data->CheckArraysEx("PaperSize", actions)) {
        for (const CCstOptionsInfo::Entry& entry : actions.GetList()) {
            if (entry.level == kActionHide)
                hidden.push_back(entry.key);
        }
    }
    for (const std::string& option : options) {
        std::vector<std::string> values;
        bool matches = false;
        if (medium >= 1) {
            int32_t code = 0;
            matches = SUCCEEDED(m_data->GetOptionAttribute("PaperSize", option,
                                                           "*pfvMediumSize:", values)) &&
                      !values.empty() && ParseDecimalInt(values.front(), code) && code == medium;
        } else if (medium == 0) {
            // The option's first value is compared with the shorter side. A tray of 297000 by
            // 210500 is sorted to 210500 and 297000, so an option of 210000 and 297000 matches
            // with differences of 500 and 0.
            int32_t first = 0;
            int32_t second = 0;
            matches = SUCCEEDED(m_data->GetOptionAttribute("PaperSize", option, "PaperDimension",
                                                           values)) &&
                      values.size() == 2 && ParseDecimalInt(values[0], first) &&
                      ParseDecimalInt(values[1], second) &&
                      std::abs(shorter - first) <= kNearSize &&
                      std::abs(longer - second) <= kNearSize;
        }
        // A hidden option is passed over and the search goes on, so a later visible option with
        // the same size can still be found.
        if (matches && std::find(hidden.begin(), hidden.end(), option) == hidden.end())
            return option;
    }
    return UnmatchedSizeText(width, length);
}

// Stores the name as wide text, decoded with the device's own code page. That is asked from the
// device on each call, so the session must still be open.
void CADCInfomationControl::WriteCustomName(const std::string& option, const std::string& name)
{
    (void)m_data->SetCurrentOptionW(option + "_CustomName",
                                    MultiByteToWideString(name, GetDeviceCodePage()));
}

// Reads each tray's record and turns it into settings in trays, keyed by setting name. It is all
// or nothing: on E_FAIL the map holds no trays from this call. Only the custom names are written
// directly to the settings.
HRESULT CADCInfomationControl::ReadInputTrays(OptionMap& trays)
{
    // Names from an earlier query are removed first, because the loop below writes only those the
    // device reports now. This happens even if the tray count turns out to be unknown.
    for (const char* name : kCustomNames)
        (void)m_data->SetCurrentOptionString(name, "");
    std::string composition;
    // The composition just worked out takes precedence, and the stored setting serves only when
    // there is none or it is empty.
    if (const auto found = m_options.find("TrayComposition");
        found != m_options.end() && !found->second.empty())
        composition = found->second;
    else
        (void)m_data->GetSetting("TrayComposition", composition);
    if (!TrayCountKnown())
        return E_FAIL;
    // The extended and plain calls fill the record differently, so the same choice decides both
    // the call and the way ReadAdcTrayRecord reads it.
    const bool ex = AdcSucceeded(m_trayCountExResult);
    IDeviceModelMgr* manager = m_data->GetDeviceModelMgr();
    for (const InputTrayNumber& tray :
         InputTrayNumbers(composition, std::min(m_trayCount, kMaxDeviceTrays))) {
        unsigned char record[kAdcTrayRecordBytes] = {};
        const int32_t result = ex ? AdcGetInputTrayInfoEx(m_device, tray.index, record)
                                  : AdcGetInputTrayInfo(m_device, tray.index, record);
        // One unreadable tray discards those already read, so the caller never stores a partial
        // set.
        if (!AdcSucceeded(result)) {
            trays.clear();
            return E_FAIL;
        }
        const AdcTray read = ReadAdcTrayRecord(record, ex);
        TraySettings settings;
        // These values remain when there is no device model to match the type and colour against.
        settings.type = "*Undefined";
        settings.colour = "*Undefined";
        settings.width = read.width;
        settings.length = read.length;
        // The size has to be found first, because the direction is worked out from it.
        settings.size = PaperSizeMatch(read.width, read.length, read.medium);
        settings.direction = TrayDirection(settings.size, read.width, read.length);
        if (manager != nullptr) {
            const PaperMatch type = MatchPaperType(*manager, read.type);
            const PaperMatch colour = MatchPaperColour(*manager, read.colour);
            settings.type = type.option;
            settings.colour = colour.option;
            // A custom name is present only for some matches, and it is stored under the name of
            // the matched option.
            if (type.customName)
                WriteCustomName(type.option, *type.customName);
            if (colour.customName)
                WriteCustomName(colour.option, *colour.customName);
        }
        // The device knows the tray by tray.index, while its settings are named after tray.number;
        // the two must not be swapped.
        for (auto& [name, value] : TraySettingEntries(tray.number, settings))
            trays[name] = std::move(value);
    }
    return S_OK;
}

} // namespace Qvpf
