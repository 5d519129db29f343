// The screening, colour-processing and resolution makers: the settings reduced to condition
// codes, the table of the imager type, the lines of the first matching rule.
#include "core/jobcontrol/ImageProcessingMakers.h"

#include <optional>

namespace Qvpf {
namespace {

using namespace ImageCode;

// ReadMode uses these rows for the PDL kinds other than RDK, and in RDK jobs only the expert rows
// below.
constexpr ImageCodeRow kAdjustmentModes[] = {
    {"Recommended", kRecommended},
    {"ICMAdjustment", kIcm},
    {"CMSAdjustment", kCms},
    {"ComplementaryColorConversion", kComplementary},
};
// Under "Expert" graphics the recommended adjustment is no mode at all.
constexpr ImageCodeRow kExpertModes[] = {
    {"ICMAdjustment", kIcm},
    {"CMSAdjustment", kCms},
    {"ComplementaryColorConversion", kComplementary},
};
// The six dual colours share one code, so the rules cannot tell which second colour is chosen. An
// output colour without a row gets 0 from CodeOf.
constexpr ImageCodeRow kOutputColors[] = {
    {"Auto", kAuto},
    {"Gray", kGray},
    {"DualColorRed", kDualColor},
    {"DualColorGreen", kDualColor},
    {"DualColorBlue", kDualColor},
    {"DualColorCyan", kDualColor},
    {"DualColorMagenta", kDualColor},
    {"DualColorYellow", kDualColor},
};
constexpr ImageCodeRow kQualities[] = {
    {"Standard", kStandard},
    {"HighQuality", kHighQuality},
    {"HighResolution", kHighResolution},
    {"HalfSpeed", kHalfSpeed},
};
constexpr ImageCodeRow kImageTypes[] = {
    {"Standard", kTypeStandard},
    {"Photo", kPhoto},
    {"Presentation", kPresentation},
    {"Web", kWeb},
    {"CAD", kCad},
    {"POP", kPop},
    {"Off", kTypeOff},
};
// "Auto" is not final: CScreeningMaker::ReadCondition may turn its code into the one for
// "Fineness".
constexpr ImageCodeRow kScreens[] = {
    {"Auto", kScreenAuto},     {"Fineness", kFineness},   {"Standard", kScreenStandard},
    {"Gradation", kGradation}, {"Original1", kOriginal1}, {"Original2", kOriginal2},
};
// Shared by the guarantee, halftone and natural-picture settings.
constexpr ImageCodeRow kOnOff[] = {{"On", kOn}, {"Off", kOff}};
constexpr ImageCodeRow kDualColorModes[] = {{"LightNess", kLightness}, {"Saturation", kSaturation}};

// Matches exactly and returns 0 for a word without a row. Since the readers below also return 0
// for a failed read, the rules see both cases alike.
uint16_t CodeOf(std::string_view option, std::span<const ImageCodeRow> rows)
{
    for (const ImageCodeRow& row : rows)
        if (row.option == option)
            return row.code;
    return 0;
}

// Imager names are grouped anew for each of the three makers, so a new imager has to be placed in
// this function and in the two below. A name without a table makes the maker write nothing, except
// in barcode mode.
std::optional<EScreeningTable> ScreeningTableOf(std::string_view imager)
{
    if (imager == "Kelos" || imager == "VARIRA")
        return EScreeningTable::Kelos;
    if (imager == "VUDLaser")
        return EScreeningTable::Laser;
    if (imager == "ZUVO")
        return EScreeningTable::Zero;
    if (imager == "Mono")
        return EScreeningTable::Mono;
    if (imager == "KelosV2")
        return EScreeningTable::KelosV2;
    return std::nullopt;
}

// "Mono" is left out, so such an imager gets no keys from the colour-processing tables. "VUDLaser"
// and "KelosV2", which have screening tables of their own, share one here.
std::optional<EColorProcessingTable> ColorProcessingTableOf(std::string_view imager)
{
    if (imager == "Kelos" || imager == "VARIRA" || imager == "VUDLaser" || imager == "KelosV2")
        return EColorProcessingTable::Kelos;
    if (imager == "ZUVO")
        return EColorProcessingTable::Zero;
    return std::nullopt;
}

// Here "VARIRA" goes with "VUDLaser" and no longer with "Kelos", so the grouping of the other two
// functions cannot be reused.
std::optional<EResolutionTable> ResolutionTableOf(std::string_view imager)
{
    if (imager == "Kelos")
        return EResolutionTable::Kelos;
    if (imager == "VARIRA" || imager == "VUDLaser")
        return EResolutionTable::Vud;
    if (imager == "ZUVO")
        return EResolutionTable::Zero;
    if (imager == "Mono")
        return EResolutionTable::Mono;
    if (imager == "KelosV2")
        return EResolutionTable::KelosV2;
    return std::nullopt;
}

} // namespace

uint16_t CImageConditionMaker::ReadCodeOrDefault(const std::string& feature,
                                                 std::span<const ImageCodeRow> rows) const
{
    std::string option;
    // Goes through GetDefaultOption, where ReadCurrentCode goes through ReadOption. Screening and
    // colour processing use this reader and resolution the other, so moving a setting from one to
    // the other changes the call its value comes from.
    return GetDefaultOption(feature, option) ? CodeOf(option, rows) : 0;
}

uint16_t CImageConditionMaker::ReadCurrentCode(const std::string& feature,
                                               std::span<const ImageCodeRow> rows) const
{
    std::string option;
    return ReadOption(feature, option) ? CodeOf(option, rows) : 0;
}

uint16_t CImageConditionMaker::ReadMode() const
{
    // Only RDK jobs have the graphics mode in front of the adjustment mode; for the others the
    // adjustment setting decides alone.
    if (PdlKind() != kPdlRdk)
        return ReadCodeOrDefault("ImageAdjustmentMode", kAdjustmentModes);
    std::string graphics;
    if (!GetDefaultOption("GraphicsMode", graphics))
        return 0;
    // "General" settles the mode without looking at the adjustment setting. Under "Expert" an
    // adjustment of "Recommended" has no row and gives 0, while the same word in a job of another
    // PDL kind gives kRecommended.
    if (graphics == "General")
        return kRecommended;
    if (graphics == "Expert")
        return ReadCodeOrDefault("ImageAdjustmentMode", kExpertModes);
    return 0;
}

bool CImageConditionMaker::IsSkipped() const
{
    return PdlKind() == kPdlPostScript || IsFaxOrFormJob();
}

// ---- Screening ----------------------------------------------------------------------------

ScreeningCondition CScreeningMaker::ReadCondition() const
{
    ScreeningCondition c;
    c.mode = ReadMode();
    // Output that cannot be read screens as gray.
    std::string colour;
    // Gray stands in only for a failed read. A colour that reads but has no row still becomes 0.
    c.outputColor = GetDefaultOption("OutputColor", colour) ? CodeOf(colour, kOutputColors) : kGray;
    c.quality = ReadCodeOrDefault("ImageQuality", kQualities);
    c.imageType = ReadCodeOrDefault("ImageType", kImageTypes);
    if (std::string screen; GetDefaultOption("Screen", screen)) {
        c.screen = CodeOf(screen, kScreens);
        std::string fernlow;
        // Only the automatic screen gives way: "Auto" with "FernlowPrint" on becomes kFineness,
        // while "Gradation" with it on stays kGradation. An unreadable "FernlowPrint" changes
        // nothing.
        if (c.screen == kScreenAuto && GetDefaultOption("FernlowPrint", fernlow) && fernlow == "On")
            c.screen = kFineness;
    }
    // High quality and high resolution screen as without the guarantee.
    c.guarantee = c.quality == kHighQuality || c.quality == kHighResolution
                      ? kOff
                      : ReadCodeOrDefault("GuaranteePrint", kOnOff);
    c.halftone = ReadCodeOrDefault("HalftonePrint", kOnOff);
    return c;
}

void CScreeningMaker::Make(std::string& out)
{
    if (IsSkipped())
        return;
    // Barcode mode fixes all three screens and needs neither the settings nor the imager type, so
    // it is handled before both are read.
    if (IsOption("BarcodeMode", "On")) {
        for (const char* key : {"TSCR", "GSCR", "ISCR"})
            WriteOwnKey(out, key, "12");
        return;
    }
    // The condition is the same whichever imager the model has; the imager only selects the table
    // it is matched against.
    const ScreeningCondition condition = ReadCondition();
    std::string imager;
    if (!ReadOption("pfsst_ImagerType", imager))
        return;
    if (const auto table = ScreeningTableOf(imager))
        EmitScreeningCommands(out, ScreeningTable(*table), condition);
}

void CScreeningMaker::EmitScreeningCommands(std::string& out, std::span<const ScreeningRule> rules,
                                            const ScreeningCondition& condition) const
{
    // Settings that no rule covers are no error: the job simply goes without screening keys.
    const ScreeningRule* rule = FindRule(rules, condition);
    if (rule == nullptr)
        return;
    const std::pair<const char*, uint32_t> values[] = {
        {"TSCR", rule->tscr}, {"GSCR", rule->gscr}, {"ISCR", rule->iscr}};
    // A zero in the rule means that its key is left out, not sent as "0". A rule with 3, 0 and 5
    // writes "TSCR" and "ISCR" but no "GSCR".
    for (const auto& [key, value] : values)
        if (value != 0)
            WriteOwnKey(out, key, std::to_string(value));
}

// ---- Colour processing --------------------------------------------------------------------

ColorProcessingCondition CColorProcessingMaker::ReadCondition() const
{
    ColorProcessingCondition c;
    c.mode = ReadMode();
    // Unlike screening, output that cannot be read matches no rule.
    c.outputColor = ReadCodeOrDefault("OutputColor", kOutputColors);
    c.quality = ReadCodeOrDefault("ImageQuality", kQualities);
    c.imageType = ReadCodeOrDefault("ImageType", kImageTypes);
    // Taken as it is set. Screening forces this code to kOff for high quality and high resolution,
    // so the two conditions can differ for the same job and must not be merged.
    c.guarantee = ReadCodeOrDefault("GuaranteePrint", kOnOff);
    c.dualColorMode = ReadCodeOrDefault("DualColorMode", kDualColorModes);
    c.naturalPicture = ReadCodeOrDefault("TreatImageAsNaturalPicture", kOnOff);
    return c;
}

void CColorProcessingMaker::Make(std::string& out)
{
    if (IsSkipped())
        return;
    if (IsOption("BarcodeMode", "On")) {
        std::string colour;
        // Unlike screening, barcode mode writes here only for output known not to be gray; gray or
        // unreadable output gets none of these keys. The three "UCR" keys are not written in this
        // mode at all.
        if (ReadOption("OutputColor", colour) && colour != "Gray")
            for (const char* key : {"TCPR", "GCPR", "ICPR"})
                WriteOwnKey(out, key, "14");
        return;
    }
    const ColorProcessingCondition condition = ReadCondition();
    std::string imager;
    if (!ReadOption("pfsst_ImagerType", imager))
        return;
    // An imager outside the tables ends here without output, after the condition was read for
    // nothing; the reads themselves write no lines.
    if (const auto table = ColorProcessingTableOf(imager))
        EmitColorProcessingCommands(out, ColorProcessingTable(*table), condition);
}

void CColorProcessingMaker::EmitColorProcessingCommands(
    std::string& out, std::span<const ColorProcessingRule> rules,
    const ColorProcessingCondition& condition) const
{
    const ColorProcessingRule* rule = FindRule(rules, condition);
    if (rule == nullptr)
        return;
    const std::pair<const char*, uint32_t> values[] = {{"TCPR", rule->tcpr}, {"GCPR", rule->gcpr},
                                                       {"ICPR", rule->icpr}, {"TUCR", rule->tucr},
                                                       {"GUCR", rule->gucr}, {"IUCR", rule->iucr}};
    // The array fixes the order in which the keys go out, the three "CPR" keys before the three
    // "UCR" ones. As in screening, a zero leaves its key out.
    for (const auto& [key, value] : values)
        if (value != 0)
            WriteOwnKey(out, key, std::to_string(value));
}

// ---- Resolution ---------------------------------------------------------------------------

ResolutionCondition CResolutionMaker::ReadCondition() const
{
    ResolutionCondition c;
    // These reads go through ReadOption, so this condition is built apart from the other two even
    // where it asks for the same settings.
    c.quality = ReadCurrentCode("ImageQuality", kQualities);
    std::string colour;
    // An unreadable output colour counts as gray, as in screening and unlike colour processing.
    c.outputColor = ReadOption("OutputColor", colour) ? CodeOf(colour, kOutputColors) : kGray;
    c.halftone = ReadCurrentCode("HalftonePrint", kOnOff);
    c.guarantee = ReadCurrentCode("GuaranteePrint", kOnOff);
    return c;
}

void CResolutionMaker::Make(std::string& out)
{
    if (IsSkipped())
        return;
    // Read before the barcode test because the barcode lines depend on it too. An unreadable
    // imager type therefore silences barcode jobs here, while the other two makers still write
    // theirs.
    std::string imager;
    if (!ReadOption("pfsst_ImagerType", imager))
        return;
    if (IsOption("BarcodeMode", "On")) {
        WriteSetLine(out, "RESOLUTION", "600", false);
        WriteSetLine(out, "BITSPERPIXEL", "1", false);
        WriteSetLine(out, "IMAGEADAPT", "ON", false);
        WriteOwnKey(out, "DRDM", "RASTER");
        // Only these two imagers get the "DDQM" key in barcode mode; the lines above go to them
        // all.
        if (imager == "ZUVO" || imager == "KelosV2")
            WriteOwnKey(out, "DDQM", "STANDARD");
        return;
    }
    const ResolutionCondition condition = ReadCondition();
    if (const auto table = ResolutionTableOf(imager))
        EmitResolutionCommands(out, ResolutionTable(*table), condition);
}

void CResolutionMaker::EmitResolutionCommands(std::string& out,
                                              std::span<const ResolutionRule> rules,
                                              const ResolutionCondition& condition) const
{
    const ResolutionRule* rule = FindRule(rules, condition);
    // Without a rule nothing is written, "IMAGEADAPT" included, although its value comes from the
    // condition. Once a rule matches, high quality gives "ON" even with the guarantee on, while
    // high resolution with the guarantee on gives "OFF".
    if (rule == nullptr)
        return;
    // Resolution and bit depth are left out separately, so a rule can set one and leave the other
    // unsaid.
    if (rule->resolution != 0)
        WriteSetLine(out, "RESOLUTION", std::to_string(rule->resolution), false);
    if (rule->bitsPerPixel != 0)
        WriteSetLine(out, "BITSPERPIXEL", std::to_string(rule->bitsPerPixel), false);
    // Image adaptation follows the settings, not the rule.
    if (condition.quality == kHighQuality || condition.guarantee == kOff)
        WriteSetLine(out, "IMAGEADAPT", "ON", false);
    else if (condition.guarantee == kOn)
        WriteSetLine(out, "IMAGEADAPT", "OFF", false);
    // Only 1, 2 and 4 have a word. Another number, 0 included, leaves "DRDM" out, so a new number
    // in the tables needs a case here before it has an effect.
    switch (rule->drdm) {
    case 1:
        WriteOwnKey(out, "DRDM", "RASTER");
        break;
    case 2:
        WriteOwnKey(out, "DRDM", "QCIFAST");
        break;
    case 4:
        WriteOwnKey(out, "DRDM", "QCIQUALITY");
        break;
    default:
        break;
    }
    // As with "DRDM", a number without a word, such as 0, writes no key.
    if (rule->ddqm == 1)
        WriteOwnKey(out, "DDQM", "STANDARD");
    else if (rule->ddqm == 2)
        WriteOwnKey(out, "DDQM", "HIGHQUALITY");
}

} // namespace Qvpf
