// Tests of the image-quality makers: each case's settings over the real manager, every other
// feature unknown to it; and the dimmed features of the sample printer with one more rule.
#include "core/jobcontrol/ImageQualityMakers.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::MakerSettings;
using QvTest::OwnKey;
using QvTest::SetLine;
using QvTest::With;

// Runs the whole family in one fixed order, which the expected strings have to follow: render
// mode, toner and enhancement first, then the colour balance, and transparency last. A maker added
// here needs its lines at the matching place in the cases.
std::string ImageQuality(Qvpf::IDeviceModelMgr& manager, int32_t pdlKind, std::string_view jobType)
{
    return QvTest::RunMakers<CRenderModeMaker, CEconoModeMaker, CReductionRateMaker,
                             CImageEnhancementMaker, CColorBalanceMaker, CBitmapSmoothingMaker,
                             CTrappingMaker, CSharpnessMaker, CTextSmoothingMaker,
                             CLineSmoothingMaker, CSkipBlankMaker, CBarcodeMaker, CPrintAsGrayMaker,
                             CGrayGuaranteeMaker, CTransparencyMaker>(manager, pdlKind, jobType);
}

// Expected for Auto and for a dual colour such as DualColorMagenta. The option "Color" gives no
// render mode line at all in the cases below.
const std::string kColor = SetLine("RENDERMODE", "COLOR");
const std::string kGray = SetLine("RENDERMODE", "GRAYSCALE"); // also when OutputColor is unknown

// The colour-balance rows from the first given, each with its value ("0" to "6").
std::string Balance(std::string_view keys, std::string_view values)
{
    // The keys are packed without separators, four characters each, and each value is one digit.
    // Balance(kBalanceKeys, "05") therefore gives AJCH=0 and AJCM=5 and stops, as the number of
    // values decides how many rows come out.
    std::string lines;
    for (size_t i = 0; i < values.size(); ++i)
        lines += OwnKey(keys.substr(4 * i, 4), values.substr(i, 1));
    return lines;
}
// Twelve keys in four groups of three, high, middle and low density for each colour. The black
// group starts at character 36, which is where the monochrome case cuts the string.
constexpr std::string_view kBalanceKeys = "AJCHAJCMAJCLAJMHAJMMAJMLAJYHAJYMAJYLAJKHAJKMAJKL";

// Each case gives the job language, job kind, settings and expected lines. Features a case does
// not name are unknown to the manager, so their makers have to stay silent or use their fallback,
// as the render mode does with grayscale.
TEST(ImageQualityMakersTest, LinesPerLanguageJobAndSettings)
{
    // "Unlisted" stands for a value the makers do not know, and they differ in how they take it:
    // BitmapSmoothing and SkipBlankPages write OFF, while ImageEnhancement writes no line.
    const MakerSettings smoothing = {
        {"OutputColor", "Auto"},        {"TextSmoothing", "On"},
        {"LineSmoothing", "Off"},       {"Trapping", "On"},
        {"MTFCorrection", "Off"},       {"BitmapSmoothing", "Unlisted"},
        {"ImageEnhancement", "On"},     {"PrintAsGray", "Off"},
        {"SkipBlankPages", "Unlisted"}, {"TransparentProcessing", "ROP"}};
    // A density from -3 to 3 is written as itself plus 3. Cyan at -3, 2 and 0 becomes 0, 5 and 3,
    // and the four densities missing here count as 0 and become 3, which gives 053433336234 for
    // the twelve rows.
    const MakerSettings balance = {
        {"AdjustColorBalance", "On"}, {"HighDensity_Cyan", "-3"},   {"MiddleDensity_Cyan", "2"},
        {"LowDensity_Cyan", "0"},     {"HighDensity_Magenta", "1"}, {"LowDensity_Yellow", "3"},
        {"HighDensity_Black", "-1"},  {"MiddleDensity_Black", "0"}, {"LowDensity_Black", "1"}};
    // Toner saving shows how two makers share a setting: with CustomSet a rate of 0 turns
    // ECONOMODE off, 20 turns it on, and a missing rate suppresses both lines. In the colour
    // balance a value of 4 in the third row leaves just the two rows before it, and -4 in the
    // first leaves none.
    const QvTest::MakerCase cases[] = {
        // PostScript gets the render mode and the reduction rate only, in its terminator.
        {kPdlPostScript, "",
         With(smoothing, {{"TonerSave", "CustomSet"}, {"TonerSaveReductionRate", "20"}}),
         kColor + SetLine("REDUCTIONRATE", "20")},
        {kPdlPostScript, "", {}, kGray},
        // Fax: blank pages, transparency and the colour balance with its colour rows unread.
        {kPdlPclXl, "Fax", With(smoothing, {{"SkipBlankPages", "On"}}),
         OwnKey("SBKP", "ON") + OwnKey("FSCM", "ROP")},
        {kPdlPclXl, "Fax", balance, Balance(kBalanceKeys, "333333333234")},
        // Form: the render mode only.
        {kPdlRdk, "Form", With(smoothing, balance), kColor},
        {kPdlPclXl, "", smoothing,
         kColor + SetLine("RET", "ON") + OwnKey("IREC", "OFF") + OwnKey("TRAP", "ON") +
             OwnKey("DSHP", "OFF") + OwnKey("TGRT", "ON") + OwnKey("GGRT", "OFF") +
             OwnKey("SBKP", "OFF") + OwnKey("PBLK", "OFF") + OwnKey("FSCM", "ROP")},
        {kPdlPclXl,
         "",
         {{"OutputColor", "Color"},
          {"BitmapSmoothing", "On"},
          {"ImageEnhancement", "Unlisted"},
          {"TransparentProcessing", "Automatic"}},
         OwnKey("IREC", "ON") + OwnKey("FSCM", "BOTH")},
        {kPdlPclXl,
         "",
         {{"OutputColor", "DualColorMagenta"}, {"TransparentProcessing", "Other"}},
         kColor},
        // Toner saving and its reduction rate, which the driver switch can leave out.
        {kPdlPclXl,
         "",
         {{"TonerSave", "CustomSet"}, {"TonerSaveReductionRate", "0"}},
         kGray + SetLine("ECONOMODE", "OFF") + SetLine("REDUCTIONRATE", "0")},
        {kPdlPclXl,
         "",
         {{"TonerSave", "CustomSet"}, {"TonerSaveReductionRate", "20"}, {"pfsst_TonerSave", "Off"}},
         kGray + SetLine("ECONOMODE", "ON")},
        {kPdlPclXl,
         "",
         {{"TonerSave", "Lighter"}, {"TonerSaveReductionRate", "20"}},
         kGray + SetLine("ECONOMODE", "MODE2") + SetLine("REDUCTIONRATE", "0")},
        {kPdlPclXl, "", {{"TonerSave", "CustomSet"}}, kGray},
        {kPdlPclXl,
         "",
         {{"TonerSave", "Unlisted"}, {"TonerSaveReductionRate", "5"}},
         kGray + SetLine("REDUCTIONRATE", "0")},
        // The colour balance: all twelve rows, black alone for monochrome, and a value outside
        // -3..3 ends the rows there.
        {kPdlPclXl, "", balance, kGray + Balance(kBalanceKeys, "053433336234")},
        {kPdlPclXl, "", With(balance, {{"ColorSwitch", "Mono"}}),
         kGray + Balance(kBalanceKeys.substr(36), "234")},
        {kPdlPclXl, "", With(balance, {{"LowDensity_Cyan", "4"}}),
         kGray + Balance(kBalanceKeys, "05")},
        {kPdlPclXl, "", With(balance, {{"HighDensity_Cyan", "-4"}}), kGray},
        {kPdlPclXl, "", {{"AdjustColorBalance", "Off"}, {"HighDensity_Cyan", "1"}}, kGray},
        // Barcodes: outside RDK only with the driver switch on.
        {kPdlPclXl, "", {{"OutputColor", "Gray"}, {"BarcodeMode", "On"}}, kGray},
        {kPdlPclXl,
         "",
         {{"OutputColor", "Gray"}, {"BarcodeMode", "On"}, {"pfsst_BarcodeMode", "On"}},
         kGray + OwnKey("AOTB", "ON")},
        {kPdlRdk,
         "",
         {{"OutputColor", "Gray"}, {"BarcodeMode", "Off"}},
         kGray + OwnKey("AOTB", "OFF")},
        {kPdlRdk, "Fax", {{"BarcodeMode", "Off"}}, ""},
        // Guaranteed gray: for the imagers that can, off for grayscale jobs and some qualities.
        {kPdlPclXl,
         "",
         {{"OutputColor", "Auto"}, {"GrayGuaranteed", "TextGraphic"}, {"pfsst_ImagerType", "Nolt"}},
         kColor + OwnKey("GRGU", "TEXTGRAPHICS")},
        {kPdlPclXl,
         "",
         {{"OutputColor", "Gray"}, {"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "Kelos"}},
         kGray + OwnKey("GRGU", "OFF")},
        {kPdlPclXl, "", {{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "Other"}}, kGray},
        {kPdlPclXl,
         "",
         {{"OutputColor", "Auto"},
          {"GrayGuaranteed", "GraphicOnly"},
          {"pfsst_ImagerType", "Vesker"},
          {"ImageQuality", "Standard"},
          {"GuaranteePrint", "Off"}},
         kColor + OwnKey("GRGU", "OFF")},
        {kPdlPclXl,
         "",
         {{"OutputColor", "Auto"},
          {"GrayGuaranteed", "GraphicOnly"},
          {"pfsst_ImagerType", "Vesker"},
          {"ImageQuality", "Standard"},
          {"GuaranteePrint", "On"}},
         kColor + OwnKey("GRGU", "GRAPHICS")},
        {kPdlPclXl,
         "",
         {{"OutputColor", "Auto"},
          {"GrayGuaranteed", "Unlisted"},
          {"pfsst_ImagerType", "Vesker"},
          {"ImageQuality", "HighQuality"}},
         kColor + OwnKey("GRGU", "OFF")},
    };
    // The function itself is handed over, so each case runs through the complete family and also
    // proves that the other makers add nothing.
    QvTest::ExpectFamilyLines(cases, ImageQuality);
}

// The sample printer with the three features that constraints may dim, and a rule that dims
// them for monochrome output.
constexpr std::string_view kDimmableFeatures = R"(
*Feature: PrintAsGray
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: On
    *Option: Off
    {
        *Value: 1
    }
    *Option: On
    {
        *Value: 2
    }
}
*Feature: ImageEnhancement
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: On
    *Option: Off
    {
        *Value: 1
    }
    *Option: On
    {
        *Value: 2
    }
}
*Feature: BitmapSmoothing
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: On
    *Option: Off
    {
        *Value: 1
    }
    *Option: On
    {
        *Value: 2
    }
}
*ConstraintsArray: GrayNeedsColor
{
    *Constraint: LIST(OutputColor.Monochrome, NORMAL, NONE)
    *Constraint: LIST(PrintAsGray, DIMOUT, NONE)
    *Constraint: LIST(ImageEnhancement, DIMOUT, NONE)
    *Constraint: LIST(BitmapSmoothing, HIDE, NONE)
}
)";

// Unlike the cases above, this runs on an opened sample printer, because the outcome depends on
// constraints and not just on stored options. The three features are never set here; their default
// is On, and the makers still have to write OFF once the rule applies.
TEST(ImageQualityMakersTest, OnWritesOffWhileTheConstraintsDimOrHideTheFeature)
{
    QvTest::CSampleDevice device;
    std::string error;
    // Without the added features and their rule the expectations below mean nothing, so a failure
    // to open ends the test and prints the reason.
    ASSERT_TRUE(QvTest::OpenSampleWith(kDimmableFeatures, device, error)) << error;
    CDeviceModelMgr& manager = *device.manager;

    const struct
    {
        // Only Monochrome meets the condition of the rule, so Color serves as the control in which
        // all three features keep their On.
        const char* output;
        // The rule dims PrintAsGray and ImageEnhancement but hides BitmapSmoothing, so the second
        // row covers both states with the same result.
        std::string lines;
    } cases[] = {
        {"Color", SetLine("RET", "ON") + OwnKey("IREC", "ON") + OwnKey("PBLK", "ON")},
        {"Monochrome", SetLine("RET", "OFF") + OwnKey("IREC", "OFF") + OwnKey("PBLK", "OFF")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // Both rows use the same manager. The option is changed before the constraint handler is
        // created, so that the handler is built for the output colour of this row.
        ASSERT_EQ(manager.SetCurrentOptionString("OutputColor", c.output), S_OK);
        // As the composer does before its makers run.
        ASSERT_TRUE(manager.CreateCstHandler());
        // The extra parentheses are needed: the preprocessor would take the commas between the
        // template arguments as separators of macro arguments.
        EXPECT_EQ(
            (QvTest::RunMakers<CImageEnhancementMaker, CBitmapSmoothingMaker, CPrintAsGrayMaker>(
                manager, kPdlRdk, "")),
            c.lines);
    }
    // The test closes the printer handle itself, after the last use of the manager that was opened
    // with it.
    ClosePrinter(device.printer);
}

} // namespace
