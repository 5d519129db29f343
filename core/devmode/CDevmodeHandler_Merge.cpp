// The DEVMODE handler's merge-time pushes into the core driver's own features: region paper,
// administrator presets and a customised edition's defaults and locks.
#include "core/devmode/CDevmodeHandler.h"

#include <string>
#include <vector>

#include "core/config/CPreConfigInfo.h"
#include "core/devmode/CModifyDevmode.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CCustomizeInfo.h"
#include "core/model/CCustomizeState.h"
#include "core/model/CDMLiteAccess.h"
#include "core/model/CDriverCustomizeInfo.h"
#include "core/util/CoreCallGuard.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/DeviceCodes.h"
#include "core/util/NumberText.h"

namespace Qvpf {

namespace {

// Pushed on the first merge of a new part, when the edition gives them a customised default.
constexpr const char* kFirstMergeFeatures[] = {
    "PaperSize", "PaperType",    "Resolution", "Duplex", "Collate",   "Orientation", "ColorMode",
    "InputBin",  "AppZoomValue", "TTOption",   "Copies", "ICMMethod", "ICMIntent",
};
// Pushed on every other merge, when the edition locks them.
constexpr const char* kLockedFeatures[] = {"InputBin", "ColorMode", "TTOption", "PaperType"};
// Pushed in addition under the PostScript core.
constexpr const char* kPostScriptFeatures[] = {
    "MetafileSpool",  "MirroringImage",   "NegativeImage", "Orientation",
    "OutputPSFormat", "OutputPSLevel",    "PageOrder",     "MultipleUp",
    "PSErrorHandler", "TTDownloadFormat", "ImageOrder",
};
// A customised edition's PostScript printer features.
constexpr const char* kPostScriptPrinterFeatures[] = {
    "AddEuro",         "SendCtrlDAfter", "SendCtrlDBefore",     "ConvertGraphicsTrueGray",
    "InstalledMemory", "JobTimeOut",     "MaxFontSizeAsBitmap", "MinFontSizeAsOutline",
    "OutputProtocol",  "UsedPSMemory",   "ConvertTextTrueGray", "WaitTimeOut",
};

// Maps a resolution option's exact, case-sensitive keyword to the number PushResolution writes
// into the public fields.
struct ResolutionRow
{
    const char* option;
    int32_t dpi;
};
constexpr ResolutionRow kUnidrvResolutions[] = {
    {"dpi1200", 1200}, {"dpi200", 200}, {"dpi300", 300}, {"dpi600", 600}};
constexpr ResolutionRow kPostScriptResolutions[] = {{"DPI1200", 1200}, {"DPI600", 600}};

// One administrator preset and the Duplex option it becomes under each core.
struct DuplexRow
{
    const char* preset;
    const char* unidrv;
    const char* postScript;
};
constexpr DuplexRow kDuplexPresets[] = {
    {"DuplexLongEdge", "VERTICAL", "DuplexNoTumble"},
    {"DuplexShortEdge", "HORIZONTAL", "DuplexTumble"},
};

// IsPostScriptCore() returns a kind, not a truth value, so it is compared with the constant.
// Callers that test only this function treat every other kind as PostScript.
bool IsUnidrv()
{
    return IsPostScriptCore() == kUnidrvCore;
}

// The public part plus the driver-extra bytes behind it, the size handed to the core with the
// buffer: dmSize 220 and dmDriverExtra 1000 give 1220.
DWORD WholeSize(const DEVMODEW* devmode)
{
    return devmode == nullptr ? 0 : DWORD{devmode->dmSize} + devmode->dmDriverExtra;
}

// One feature/option pair into the core, resolving conflicts. A fault of the core counts as a
// failure.
HRESULT SetCoreOption(IPrintCoreHelper* core, DEVMODEW* devmode, const std::string& feature,
                      const std::string& option)
{
    if (core == nullptr || devmode == nullptr)
        return E_FAIL;
    const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
    DWORD written = 0;
    DWORD result = 0;
    return GuardedCoreCall(
        core->SetOptions(devmode, WholeSize(devmode), TRUE, &pair, 1, &written, &result));
}

// The list is taken by reference, so a caller may fill it in the same call expression: both
// arguments are evaluated before the body looks at it. A failed status hides whatever the list
// holds.
std::string FirstValue(HRESULT status, const std::vector<std::string>& values)
{
    return status == S_OK && !values.empty() ? values.front() : std::string();
}

// The option's `*DdmMap:` number; false when it has none.
bool DdmNumber(CDMLiteAccess& light, const std::string& feature, const std::string& option,
               int32_t& number)
{
    std::vector<std::string> values;
    return light.GetOptionAttribute(feature, option, "*DdmMap:", values) == S_OK &&
           !values.empty() && ParseDecimalInt(values.front(), number);
}

// Chooses the test for the kind of merge: a customised default counts on the first one, a lock on
// later ones. A feature with a default but no lock is therefore pushed once and not forced again.
bool IsCustomizedFor(const std::string& feature, CDMLiteAccess& light, bool firstMerge)
{
    CCustomizeInfo info(&light);
    return firstMerge ? info.HasCustomizedDefault(feature) : info.IsNotChangeable(feature);
}

// Translates a customised default into the core's own feature and option names and sets it there.
// A feature the edition does not customise is a success with nothing done. The name is taken by
// value because it may be replaced below.
bool PushFeatureToCore(CDMLiteAccess& light, std::string feature, IPrintCoreHelper* core,
                       bool firstMerge, bool postScriptList)
{
    const bool unidrv = IsUnidrv();
    if (unidrv && feature == "InputBin")
        feature = "DefaultSource";
    // Tested after the renaming, so under Unidrv the customisation of "DefaultSource" decides, not
    // that of "InputBin".
    if (!IsCustomizedFor(feature, light, firstMerge))
        return true;
    std::string option;
    if (!CCustomizeInfo(&light).GetDefaultOption(feature, option))
        return false;

    // The attribute that holds the core's name differs by core; it is read once for the feature
    // and once for the option.
    const char* map = unidrv ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
    std::vector<std::string> values;
    std::string coreFeature =
        FirstValue(light.GetFeatureAttributeRaw(feature, map, values), values);
    values.clear();
    std::string coreOption =
        FirstValue(light.GetOptionAttribute(feature, option, map, values), values);
    if (!unidrv) {
        int32_t number = 0;
        // These two features have fixed core names that override the keyword map. A MultipleUp
        // option whose `*DdmMap:` is 4 is sent as "%PagePerSheet" = "4"; without a number the text
        // stays empty and the fallback below sends the option's own keyword.
        if (feature == "MultipleUp") {
            coreFeature = "%PagePerSheet";
            coreOption = DdmNumber(light, feature, option, number) ? IntToString(number) : "";
        } else if (feature == "InputBin") {
            coreFeature = "InputSlot";
        }
        if (coreOption.empty())
            coreOption = option;
    }
    // Any success code counts as accepted, S_FALSE included. The target is the DEVMODE the light
    // accessor was last pointed at, so PointLightAccess must have run for this call.
    if (SUCCEEDED(SetCoreOption(core, light.GetPublicDevmode(), coreFeature, coreOption)))
        return true;

    // The core refused: keep the customised value in our own copy of the feature.
    if (int32_t number = 0; coreFeature == "InputBin" && DdmNumber(light, feature, option, number))
        option = IntToString(number);
    // For paper type and the PostScript tray a refusal is tolerated: nothing is stored and the
    // merge does not count as failed.
    if (feature == "PaperType" || coreFeature == "InputSlot")
        return true;
    if (postScriptList)
        return false;
    return light.SetSetting(feature, option) == S_OK;
}

// Copies the resolution currently set in the plug-in's own feature into both public resolution
// fields, without asking the core: "dpi600" under Unidrv sets PrintQuality and YResolution to 600.
// An unreadable setting is not a failure.
bool PushResolution(CDMLiteAccess& light, bool firstMerge)
{
    const bool unidrv = IsUnidrv();
    const std::string feature = unidrv ? "DriverResolution" : "Resolution";
    if (!IsCustomizedFor(feature, light, firstMerge))
        return true;
    std::string value;
    if (light.GetSetting(feature, value) != S_OK)
        return true;
    // "Auto" stands for no single number, so the public fields keep what they have.
    if (unidrv && value == "Auto")
        return true;
    const std::span<const ResolutionRow> rows =
        unidrv ? std::span<const ResolutionRow>(kUnidrvResolutions)
               : std::span<const ResolutionRow>(kPostScriptResolutions);
    for (const ResolutionRow& row : rows) {
        if (value == row.option)
            return light.SetSettingInt("PrintQuality", row.dpi) == S_OK &&
                   light.SetSettingInt("YResolution", row.dpi) == S_OK;
    }
    // A keyword missing from the table for this core fails, with neither field written.
    return false;
}

// Forces the customised tray under Unidrv, but only while the tray selection method is
// "Application"; otherwise it succeeds without touching anything.
bool PushPaperTraySelection(DEVMODEW* devmode, CDMLiteAccess& light, IPrintCoreHelper* core,
                            bool firstMerge)
{
    if (!IsUnidrv())
        return true;
    std::string method;
    if (light.GetSetting("PaperTraySelectionMethod", method) != S_OK || method != "Application")
        return true;
    CCustomizeInfo info(&light);
    CCustomizeState state;
    std::string option;
    // A locked tray passes on every merge, one with only a customised default on the first alone.
    // Failing to read the state or the default ends the step as a success.
    if (!info.GetCustomizeState("InputBin", state) ||
        !((firstMerge && state.HasCustomizedDefault()) || state.IsLocked()) ||
        !info.GetDefaultOption("InputBin", option))
        return true;
    if (SetCoreOption(core, devmode, "InputBin", option) == S_OK)
        return true;
    // When the core does not answer S_OK, the tray's `*DdmMap:` number is stored through the light
    // accessor instead; a tray without a number is left alone.
    int32_t number = 0;
    if (!DdmNumber(light, "InputBin", option, number))
        return true;
    return light.SetSettingInt("InputBin", number) == S_OK;
}

bool PushCustomizedFeatures(CDMLiteAccess& light, IPrintCoreHelper* core, bool firstMerge)
{
    bool ok = true;
    const std::span<const char* const> list =
        firstMerge ? std::span<const char* const>(kFirstMergeFeatures)
                   : std::span<const char* const>(kLockedFeatures);
    // The call stands left of && so that it runs even after an earlier failure; swapping the
    // operands would skip every feature after the first one refused.
    for (const char* feature : list)
        ok = PushFeatureToCore(light, feature, core, firstMerge, false) && ok;
    if (IsUnidrv()) {
        ok = PushResolution(light, firstMerge) && ok;
        if (IsCustomizedFor("TrueTypeFont", light, firstMerge))
            ok = CModifyDevmode(nullptr, &light).SyncTrueType("TTOption") && ok;
    } else {
        // This list is walked on first and later merges alike; IsCustomizedFor inside the push
        // picks out the features that apply.
        for (const char* feature : kPostScriptFeatures)
            ok = PushFeatureToCore(light, feature, core, firstMerge, true) && ok;
        ok = PushResolution(light, firstMerge) && ok;
    }
    return ok;
}

// The preset "DuplexLongEdge" becomes "VERTICAL" under Unidrv and "DuplexNoTumble" under
// PostScript. A preset not in the table changes nothing, and so does a core of neither kind.
void ApplyPresetDuplex(HANDLE printer, DEVMODEW* devmode, IPrintCoreHelper* core)
{
    const CPreConfigInfo presets(printer, nullptr);
    std::string preset;
    const int32_t kind = IsPostScriptCore();
    if (!presets.GetDefaultOption("Duplex", preset) ||
        (kind != kUnidrvCore && kind != kPostScriptCore))
        return;
    for (const DuplexRow& row : kDuplexPresets) {
        if (preset == row.preset)
            (void)SetCoreOption(core, devmode, "Duplex",
                                kind == kUnidrvCore ? row.unidrv : row.postScript);
    }
}

// Gives TTOption a regional default for PCL only, and only when nothing stronger has spoken: a
// customised TrueTypeFont default, or an administrator's default or enforced option, ends the step
// first.
void ApplyPresetTrueType(HANDLE printer, CDMLiteAccess& light)
{
    std::string pdl;
    if (light.GetSetting("PDLKind", pdl) != S_OK || pdl != "PCL")
        return;
    if (light.IsCustomizedDriver() && CCustomizeInfo(&light).HasCustomizedDefault("TrueTypeFont"))
        return;
    const CPreConfigInfo presets(printer, nullptr);
    std::string option;
    if (presets.GetDefaultOption("TrueTypeFont", option) ||
        presets.GetEnforcedOption("TrueTypeFont", option))
        return;
    (void)light.SetSetting("TTOption", IsCyrillicGreekCountry() ? "Bitmap" : "SubDev");
}

} // namespace

// The order matters: presets first, then the edition's customised values over them, then the rules
// that bring the fields into agreement. The result is that of the last rule alone.
bool CDevmodeHandler::UpdatePublicDevmode(DEVMODEW* publicDevmode, SettingsBlob privatePart,
                                          IPrintCoreHelper* coreHelper)
{
    if (publicDevmode == nullptr || privatePart.size() < kPrivatePartHeaderSize)
        return false;
    CDMLiteAccess* light = PointLightAccess(publicDevmode, privatePart, coreHelper, true);
    if (light == nullptr)
        return false;
    const bool unidrv = IsUnidrv();
    // Read before any push and cleared only at the end, so an early return leaves the part marked
    // as new and the next merge applies the presets again.
    const bool firstMerge = privatePart[kPartFirstMergeOffset] != 0;

    // The presets of a new part; their results do not count.
    if (firstMerge) {
        (void)SetCoreOption(coreHelper, publicDevmode, unidrv ? "PaperSize" : "PageSize",
                            privatePart[kPartLetterRegionOffset] != 0 ? "Letter" : "A4");
        ApplyPresetDuplex(m_printer, publicDevmode, coreHelper);
        ApplyPresetTrueType(m_printer, *light);
        // dmICMIntent is written only when dmSize reaches past it, because a shorter DEVMODE ends
        // before that field and the write would land in other data.
        if (!unidrv)
            (void)SetCoreOption(coreHelper, publicDevmode, "%MetafileSpooling", "False");
        else if (publicDevmode->dmSize >= offsetof(DEVMODEW, dmICMIntent) + sizeof(DWORD))
            publicDevmode->dmICMIntent = DMICM_SATURATE;
    }

    // The pushes must not change which public fields the application set.
    if (light->IsCustomizedDriver()) {
        // Saved after the presets, so the field bits those set are kept, while bits changed by the
        // customised pushes are undone.
        const DWORD fields = publicDevmode->dmFields;
        (void)PushCustomizedFeatures(*light, coreHelper, firstMerge);
        if (unidrv)
            (void)PushPaperTraySelection(publicDevmode, *light, coreHelper, firstMerge);
        publicDevmode->dmFields = fields;
    }

    // Runs after dmFields is restored; done earlier, a bit cleared by the rules, such as
    // DM_COLLATE, would come back.
    CModifyDevmode rules(nullptr, light);
    bool result = false;
    if (unidrv) {
        (void)rules.SyncIcmMethod();
        result = rules.SyncApplyZoom();
    } else {
        result = rules.SyncCollate(coreHelper, m_printer);
    }
    privatePart[kPartFirstMergeOffset] = 0;
    return result;
}

bool CDevmodeHandler::ApplyCustomizedSettings(DEVMODEW* publicDevmode, SettingsBlob privatePart,
                                              IPrintCoreHelper* coreHelper)
{
    // The printer data answers without loading the description: most editions stop here.
    bool detected = false;
    CDriverCustomizeInfo byPrinter(nullptr, m_printer);
    // Only a definite "not customised" stops here. When the printer data could not tell,
    // `detected` stays false and the description is asked through the light accessor.
    if (!byPrinter.IsCustomizedDriver(&detected) && detected)
        return false;
    if (publicDevmode == nullptr || privatePart.size() < kPrivatePartHeaderSize)
        return false;
    CDMLiteAccess* light = PointLightAccess(publicDevmode, privatePart, coreHelper, false);
    if (light == nullptr || !light->IsCustomizedDriver())
        return true;
    // Passing false limits this side to locked features; the first-merge flag in the private part
    // is neither read nor cleared.
    const bool pushed = PushCustomizedFeatures(*light, coreHelper, false);
    if (IsUnidrv())
        return PushPaperTraySelection(publicDevmode, *light, coreHelper, false);
    return pushed;
}

// Sets the customised printer features through the manager, under the PostScript core alone; with
// no manager, another core or an ordinary edition there is nothing to do and that is a success.
bool CDevmodeHandler::ApplyCustomizedPrinterFeatures(IDeviceModelMgr* manager)
{
    if (manager == nullptr || IsPostScriptCore() != kPostScriptCore ||
        !manager->IsCustomizedDriver())
        return true;
    CCustomizeInfo info(manager);
    bool anySet = false;
    HRESULT last = S_OK;
    for (const char* feature : kPostScriptPrinterFeatures) {
        std::string option;
        // Unlike the document features, either a customised default or a lock is enough here,
        // since there is no first merge to tell apart.
        if ((info.HasCustomizedDefault(feature) || info.IsNotChangeable(feature)) &&
            info.GetDefaultOption(feature, option)) {
            anySet = true;
            last = manager->SetCurrentOptionString(feature, option);
        }
    }
    return !anySet || last == S_OK;
}

} // namespace Qvpf
