// Public DEVMODE synchronisation: each rule reads a few features and writes one.
#include "core/devmode/CModifyDevmode.h"

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CDMLiteAccess.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/DeviceCodes.h"
#include "core/util/HostInfo.h"
#include "core/util/PrinterData.h"

namespace Qvpf {

namespace {

// Brings the public DEVMODE settings and the plug-in's own settings into agreement by reading a
// few of them as text or numbers and writing back the one that differs. The rules reach the
// settings through the same small get and set methods, which pick the manager or the light
// accessor. Nothing is cached between rules, so a later rule sees what an earlier one wrote and
// their order matters. Several rules share DMFields and change it by reading the mask, altering
// one bit and writing the whole value back. SyncCollate is not part of ApplyPublicDevmode and has
// to be called separately.
struct ProgramOverride
{
    const char16_t* program;
    const char* feature;
    const char* option;
};

// Host programs whose output needs these settings whatever the user chose.
constexpr ProgramOverride kProgramOverrides[] = {
    {u"FrameMaker.exe", "TrueTypeFont", "UseTrueTypeFont"},
    {u"FrameMaker.exe", "TTOption", "Bitmap"},
};

// Folds A to Z and nothing else, so the result does not depend on the locale: "FRAMEMAKER.EXE"
// matches "FrameMaker.exe", while accented letters must be identical.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    // Must come first, because the loop indexes b with the length of a.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char16_t y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

constexpr WCHAR kCollateCapabilityKey[] = u"DriverSettings\\Capabilities\\DC_COLLATE_LOCALMACHINE";

} // namespace

HRESULT CModifyDevmode::GetSetting(const std::string& feature, std::string& value)
{
    value.clear();
    HRESULT status = E_FAIL;
    if (m_manager != nullptr)
        status = m_manager->GetCurrentOptionString(feature, value);
    else if (m_light != nullptr)
        status = m_light->GetSetting(feature, value);
    // The source may have written something before it failed, so the output is reset here as well
    // as on entry.
    if (status != S_OK)
        value.clear();
    // Success codes other than S_OK, such as S_FALSE, become E_FAIL, so testing for S_OK and
    // testing FAILED give a caller the same answer.
    return status == S_OK ? S_OK : (FAILED(status) ? status : E_FAIL);
}

HRESULT CModifyDevmode::GetSettingInt(const std::string& feature, int32_t& value)
{
    value = 0;
    HRESULT status = E_FAIL;
    if (m_manager != nullptr)
        status = m_manager->GetCurrentOptionInt(feature, value);
    else if (m_light != nullptr)
        status = m_light->GetSettingInt(feature, value);
    // 0 is also a legitimate value, so a caller has to look at the status to tell it from a failed
    // read.
    if (status != S_OK)
        value = 0;
    return status == S_OK ? S_OK : (FAILED(status) ? status : E_FAIL);
}

// Unlike the getters, the setters return the source's status unchanged. S_FALSE can therefore come
// back, and a rule that compares with S_OK counts it as a failure.
HRESULT CModifyDevmode::SetSetting(const std::string& feature, const std::string& value)
{
    if (m_manager != nullptr)
        return m_manager->SetCurrentOptionString(feature, value);
    if (m_light != nullptr)
        return m_light->SetSetting(feature, value);
    return E_FAIL;
}

HRESULT CModifyDevmode::SetSettingInt(const std::string& feature, int32_t value)
{
    if (m_manager != nullptr)
        return m_manager->SetCurrentOptionInt(feature, value);
    if (m_light != nullptr)
        return m_light->SetSettingInt(feature, value);
    return E_FAIL;
}

// The flag separates an empty value from a failed read. Many callers ignore it, because empty text
// simply matches none of the option names they compare with.
std::string CModifyDevmode::ReadOr(const std::string& feature, bool& read)
{
    std::string value;
    read = GetSetting(feature, value) == S_OK;
    return value;
}

bool CModifyDevmode::IsPclInCyrillicGreekCountry()
{
    bool read = false;
    return ReadOr("PDLKind", read) == "PCL" && IsCyrillicGreekCountry();
}

bool CModifyDevmode::CameFromPrintTicket()
{
    bool read = false;
    return ReadOr("IsSetByPrintTicket", read) == "True";
}

bool CModifyDevmode::ApplyPublicDevmode()
{
    if (m_manager == nullptr)
        return false;
    bool ok = SyncTrueType("TrueTypeFont");
    // The call stands to the left of the &&, so each rule still runs after an earlier one has
    // failed and only the combined result turns false.
    ok = SyncInputBin("InputBin") && ok;
    ok = SyncIcmMethod() && ok;
    ok = SyncColorMode() && ok;
    ok = SyncApplyZoom() && ok;
    // Runs last so that its presets replace what SyncTrueType has just written to TrueTypeFont and
    // TTOption.
    if (IsPostScriptCore() == kUnidrvCore)
        ok = ApplyProgramOverrides() && ok;
    return ok;
}

bool CModifyDevmode::SyncTrueType(const std::string& feature)
{
    const bool isTTOption = feature == "TTOption";
    if (!isTTOption && feature != "TrueTypeFont")
        return false;
    const std::string partner = isTTOption ? "TrueTypeFont" : "TTOption";
    // Has to precede the reads below: with TTOption at "Bitmap" the partner is no longer "SubDev",
    // and TrueTypeFont ends as "UseTrueTypeFont".
    if (!isTTOption && IsPclInCyrillicGreekCountry())
        (void)SetSetting("TTOption", "Bitmap");

    std::string value;
    std::string partnerValue;
    if (GetSetting(feature, value) != S_OK || GetSetting(partner, partnerValue) != S_OK)
        return false;

    std::string target;
    if (isTTOption) {
        target = partnerValue == "UseTrueTypeFont" || IsPclInCyrillicGreekCountry() ? "Bitmap"
                                                                                    : "SubDev";
    } else if (partnerValue != "SubDev") {
        // For example, TTOption "Bitmap" gives "UseTrueTypeFont", while "SubDev" turns
        // "UseTrueTypeFont" into "UseTrueTypeFontReplacePrinterFont". Syncing TTOption from that
        // last value gives "SubDev" again outside the PCL country case, so the two directions
        // agree.
        target = "UseTrueTypeFont";
    } else if (value != "UsePrinterFont") {
        target = "UseTrueTypeFontReplacePrinterFont";
    } else {
        // Printer fonts substituted and asked for: already in agreement. (Taking the TTOption
        // value here would write "SubDev" into TrueTypeFont.)
        return true;
    }
    if (target == value)
        return true;
    return SetSetting(feature, target) == S_OK;
}

bool CModifyDevmode::SyncInputBin(const std::string& feature)
{
    std::string method;
    if (GetSetting("PaperTraySelectionMethod", method) != S_OK)
        return false;
    // Tested before the feature name, so any other selection method succeeds without touching
    // either tray setting.
    if (method != "Application")
        return true;
    if (feature != "InputBin" && feature != "DefaultSource")
        return false;
    const std::string partner = feature == "InputBin" ? "DefaultSource" : "InputBin";
    std::string value;
    std::string partnerValue;
    if (GetSetting(feature, value) != S_OK || GetSetting(partner, partnerValue) != S_OK)
        return false;
    // The public "FormSource" is not copied into InputBin. In the other direction DefaultSource
    // takes whatever InputBin holds.
    if (value == partnerValue || (feature == "InputBin" && partnerValue == "FormSource"))
        return true;
    return SetSetting(feature, partnerValue) == S_OK;
}

bool CModifyDevmode::SyncIcmMethod()
{
    std::string current;
    // The value itself is not used; the read makes the rule fail before any write when ICMMethod
    // is unavailable.
    if (GetSetting("ICMMethod", current) != S_OK)
        return false;
    bool read = false;
    const char* method = "None";
    // This case is tested first, so RDK with "General" graphics gives "None" even when the
    // adjustment mode is "ICMAdjustment".
    if (ReadOr("PDLKind", read) == "RDK" && ReadOr("GraphicsMode", read) == "General")
        method = "None";
    else if (ReadOr("ImageAdjustmentMode", read) == "ICMAdjustment")
        method = "System";
    if (SetSetting("ICMMethod", method) != S_OK)
        return false;
    int32_t fields = 0;
    if (GetSettingInt("DMFields", fields) != S_OK)
        return false;
    // The bit is set for "None" too, since it marks the ICM field as valid rather than ICM as
    // active.
    return SetSettingInt("DMFields", static_cast<int32_t>(static_cast<uint32_t>(fields) |
                                                          DM_ICMMETHOD)) == S_OK;
}

bool CModifyDevmode::SyncApplyZoom()
{
    std::string zoom;
    int32_t fields = 0;
    if (GetSetting("ApplyZoomToApplication", zoom) != S_OK ||
        GetSettingInt("DMFields", fields) != S_OK)
        return false;
    auto mask = static_cast<uint32_t>(fields);
    // Only the scale bit (0x10) changes: a mask of 0x13 becomes 0x03 when zoom is not "On", and
    // 0x03 becomes 0x13 when it is.
    mask = zoom == "On" ? mask | DM_SCALE : mask & ~uint32_t{DM_SCALE};
    return SetSettingInt("DMFields", static_cast<int32_t>(mask)) == S_OK;
}

// Decides which side wins. Either the plug-in's colour is pushed to ColorMode through
// SyncPublicColor, or the application's ColorMode is pulled into OutputColor.
bool CModifyDevmode::SyncColorMode()
{
    std::string appColor;
    if (GetSetting("ApplicationSpecifyDmColor", appColor) != S_OK)
        return SyncPublicColor();
    bool read = false;
    if (ReadOr("LimitColorMode", read) == "On") {
        // Written before the call because SyncPublicColor reads this setting again to choose how
        // it derives ColorMode.
        if (SetSetting("ApplicationSpecifyDmColor", "Off") != S_OK)
            return false;
        return SyncPublicColor();
    }
    const std::string output = ReadOr("OutputColor", read);
    int32_t fields = 0;
    (void)GetSettingInt("DMFields", fields);
    const std::string colorSwitch = ReadOr("ColorSwitch", read);
    // Keeps the OutputColor found on entry, before the end of this rule may replace it.
    if (colorSwitch == "Color")
        (void)SetSetting("OutputColorOnUiSetting", output);
    const std::string grayColor = ReadOr("AppSpecifiedColorWhenOutputColorGray", read);

    // A colour output needs just the DM_COLOR bit; a "Gray" output also needs both application
    // switches "On". If DMFields could not be read it stays 0 and the application's colour does
    // not apply.
    const bool appColorApplies = ((appColor == "On" && grayColor == "On") || output != "Gray") &&
                                 (static_cast<uint32_t>(fields) & DM_COLOR) != 0;
    // With the switch "Off" the plug-in's colour wins, except for settings from a print ticket
    // that carry DM_COLOR and a non-gray output.
    if (appColor == "Off" && !(CameFromPrintTicket() && appColorApplies))
        return SyncPublicColor();
    if (!appColorApplies)
        return true;

    std::string colorMode;
    if (GetSetting("ColorMode", colorMode) != S_OK)
        return true;
    // With OutputColor "Auto", "Mono" writes "Gray". "Color" writes "Auto" only over "Gray" with
    // ColorSwitch "Color"; other combinations leave OutputColor alone.
    const char* next = nullptr;
    if (colorMode == "Mono")
        next = "Gray";
    else if (colorMode == "Color" && output == "Gray" && colorSwitch == "Color")
        next = "Auto";
    return next == nullptr || SetSetting("OutputColor", next) == S_OK;
}

bool CModifyDevmode::SyncPublicColor()
{
    bool outputRead = false;
    std::string output = ReadOr("OutputColor", outputRead);
    if (!outputRead)
        output = "Gray";
    bool limitRead = false;
    const std::string limit = ReadOr("LimitColorMode", limitRead);
    // The limit is also written back to OutputColor, so the plug-in's setting and the public one
    // both end up gray.
    if (outputRead && limitRead && limit == "On" && output != "Gray") {
        output = "Gray";
        if (SetSetting("OutputColor", "Gray") != S_OK)
            return false;
    }
    const char* mode = "Color";
    bool read = false;
    // While the application does not specify colour, "Gray" gives "Mono" only if HalftonePrint is
    // "Off"; with another halftone value ColorMode stays "Color". When the application does
    // specify it, "Gray" is enough.
    if (ReadOr("ApplicationSpecifyDmColor", read) != "On") {
        std::string halftone;
        if (GetSetting("HalftonePrint", halftone) != S_OK)
            return false;
        if (output == "Gray" && halftone == "Off")
            mode = "Mono";
    } else if (output == "Gray") {
        mode = "Mono";
    }
    return SetSetting("ColorMode", mode) == S_OK;
}

bool CModifyDevmode::SyncCollate(IPrintCoreHelper* coreHelper, HANDLE printer)
{
    std::string collate;
    if (GetSetting("Collate", collate) != S_OK)
        return false;
    if (collate == "Off")
        return true;

    std::string spooling;
    if (coreHelper != nullptr) {
        const DEVMODEW* devmode = m_manager != nullptr ? m_manager->GetPublicDevmode()
                                  : m_light != nullptr ? m_light->GetPublicDevmode()
                                                       : nullptr;
        const char* option = nullptr;
        // The size passed covers the public part plus the driver's extra bytes. If the option
        // cannot be read, spooling stays empty and the checks go on, whereas a failed
        // MetafileSpool read ends the rule.
        if (devmode != nullptr &&
            coreHelper->GetOption(devmode, DWORD{devmode->dmSize} + devmode->dmDriverExtra,
                                  "%MetafileSpooling", &option) == S_OK &&
            option != nullptr)
            spooling = option;
    } else if (GetSetting("MetafileSpool", spooling) != S_OK) {
        return false;
    }
    if (spooling == "True")
        return true;

    DWORD deviceCollates = 0;
    if (printer != nullptr &&
        GetPrinterDataDword(printer, kCollateCapabilityKey, u"Result", deviceCollates) &&
        deviceCollates != 0)
        return true;

    int32_t fields = 0;
    if (GetSettingInt("DMFields", fields) != S_OK)
        return false;
    // Clears the field bit alone; the Collate setting keeps its value.
    return SetSettingInt("DMFields", static_cast<int32_t>(static_cast<uint32_t>(fields) &
                                                          ~uint32_t{DM_COLLATE})) == S_OK;
}

bool CModifyDevmode::ApplyProgramOverrides()
{
    std::u16string program;
    if (!GetProgramName(program) || m_manager == nullptr)
        return true;
    // The loop does not stop at a match, because one program may have several rows, as
    // FrameMaker.exe does. Failed writes are ignored.
    for (const ProgramOverride& row : kProgramOverrides) {
        if (EqualsIgnoringAsciiCase(program, row.program))
            (void)m_manager->SetCurrentOptionString(row.feature, row.option);
    }
    return true;
}

} // namespace Qvpf
