// Description features over the real description model and core stand-in: option lists, values
// and attributes mapped onto core features in both directions, under each core.
#include "core/features/CFeature_PlugIn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/description/CDDAttribute.h"
#include "core/model/CDeviceModel.h"
#include "tests/core/model/ModelTestSupport.h"
#include "tests/core/storage/StorageTestSupport.h"

namespace {

using namespace Qvpf;
using QvEmu::EPrintCoreKind;
using QvSample::ESampleCore;

// Builds the feature on its node in the context's description, which must be found under the
// keyword. A missing keyword records a test failure and returns null, so tests assert on the
// pointer before using it. The feature gets pointers into the context's manager and container, so
// the context has to outlive it; the tests declare the context first for that.
std::unique_ptr<CFeature_PlugIn> MakeFeature(QvTest::CModelContext& context, const char* keyword)
{
    DxdNodeRef entry;
    if (context.Description().FindNode(nullptr, &entry, "*Feature:", keyword) != S_OK) {
        ADD_FAILURE() << "no feature " << keyword;
        return nullptr;
    }
    return std::make_unique<CFeature_PlugIn>(&context.Manager(), &context.Container(), keyword,
                                             entry, false);
}

// Copies the names into strings, so the result does not depend on how long the feature keeps its
// array. A failed call becomes the single entry "<failed>", which keeps it apart from a successful
// call with no options.
std::vector<std::string> Options(CFeature& feature)
{
    const char* const* names = nullptr;
    DWORD count = 0;
    if (feature.GetOptions(&names, &count) != S_OK)
        return {"<failed>"};
    return std::vector<std::string>(names, names + count);
}

// A status other than S_OK and a null option both read as "<failed>", so one comparison covers the
// status and the value.
std::string Current(CFeature& feature)
{
    const char* option = nullptr;
    const HRESULT status = feature.GetCurrentOption(&option);
    return status == S_OK && option != nullptr ? option : "<failed>";
}

using Names = std::vector<std::string>;

// Each case lists the options, reads the default, writes another option and reads it back, then
// looks at where the write landed. For OutputColor, writing "Monochrome" must leave ColorMode at
// "MONO" in the core, while the feature still reads "Monochrome". The cases share one context, so
// a write made by one case is still in place when the next one runs.
TEST(CFeature_PlugInTest, SampleFeaturesUnderTheUnidrvCore)
{
    QvTest::CModelContext context(ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    const struct
    {
        const char* feature;
        Names options;
        const char* current;
        const char* set;     // then set this
        const char* core;    // the core feature it lands in ("": the settings storage)
        const char* coreSet; // its core option afterwards
    } cases[] = {
        {"OutputColor", {"Color", "Monochrome"}, "Color", "Monochrome", "ColorMode", "MONO"},
        {"Duplex",
         {"None", "DuplexLongEdge", "DuplexShortEdge"},
         "None",
         "DuplexShortEdge",
         "Duplex",
         "HORIZONTAL"},
        {"Orientation",
         {"Portrait", "Landscape"},
         "Portrait",
         "Landscape",
         "Orientation",
         "LANDSCAPE_CC90"},
        {"JobType",
         {"NormalPrint", "SecurePrint", "SamplePrint", "SaveToMailBox", "DelayedPrint", "Fax",
          "Form"},
         "NormalPrint",
         "SamplePrint",
         "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        auto feature = MakeFeature(context, c.feature);
        ASSERT_NE(feature, nullptr);
        EXPECT_EQ(Options(*feature), c.options);
        EXPECT_EQ(Current(*feature), c.current);
        DWORD result = 99;
        ASSERT_EQ(feature->SetCurrentOption(c.set, &result), S_OK);
        EXPECT_EQ(Current(*feature), c.set);
        const char* stored = nullptr;
        // An empty core name marks a feature kept outside the core, such as JobType. The two
        // branches are opposites: a value lives either in the core or in the settings storage, and
        // a mapped one must be absent from the storage.
        if (*c.core != 0) {
            EXPECT_EQ(context.CoreOption(c.core), c.coreSet);
            // The settings storage does not keep a mapped feature.
            EXPECT_EQ(context.Model(kDescriptionModel).GetCurrentOption(c.feature, &stored),
                      E_FAIL);
        } else {
            ASSERT_EQ(context.Model(kDescriptionModel).GetCurrentOption(c.feature, &stored), S_OK);
            EXPECT_STREQ(stored, c.set);
        }
    }
}

// The same description features as under Unidrv with the same option names, but landing in
// differently named core features: "Monochrome" becomes "Gray" in ColorModel here, where it was
// "MONO" in ColorMode. Callers of the feature see no difference between the cores.
TEST(CFeature_PlugInTest, SampleFeaturesUnderThePostScriptCore)
{
    QvTest::CModelContext context(ESampleCore::PostScript);
    ASSERT_TRUE(context.Ready());
    const struct
    {
        const char* feature;
        Names options;
        const char* current;
        const char* set;
        const char* core;
        const char* coreSet;
    } cases[] = {
        {"OutputColor", {"Color", "Monochrome"}, "Color", "Monochrome", "ColorModel", "Gray"},
        // "None" has no map of its own: the PPD's option of the same name.
        {"Duplex",
         {"None", "DuplexLongEdge", "DuplexShortEdge"},
         "None",
         "DuplexLongEdge",
         "Duplex",
         "DuplexNoTumble"},
        // Mapped onto a feature of the PostScript core's own.
        {"Orientation",
         {"Portrait", "Landscape"},
         "Portrait",
         "Landscape",
         "%PageOrientation",
         "Landscape"},
        {"JobType",
         {"NormalPrint", "SecurePrint", "SamplePrint", "SaveToMailBox", "DelayedPrint", "Fax",
          "Form"},
         "NormalPrint",
         "SecurePrint",
         "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        auto feature = MakeFeature(context, c.feature);
        ASSERT_NE(feature, nullptr);
        EXPECT_EQ(Options(*feature), c.options);
        EXPECT_EQ(Current(*feature), c.current);
        DWORD result = 99;
        ASSERT_EQ(feature->SetCurrentOption(c.set, &result), S_OK);
        EXPECT_EQ(Current(*feature), c.set);
        // JobType has no core feature to look at, so reading the option back through the feature
        // is its check here.
        if (*c.core != 0) {
            EXPECT_EQ(context.CoreOption(c.core), c.coreSet);
        }
    }
}

// A description mapped onto a small GPD: an unmapped option, two options on one core option, a
// feature without options of its own, and the core's own option names.
constexpr char kUnidrvDescription[] =
    "*Feature: OutputColor\n{\n*GPDKeywordMap: ColorMode\n"
    "*Option: Color\n{\n*rcNameID: \"Colour\"\n*GPDKeywordMap: COLOR\n}\n"
    "*Option: Monochrome\n{\n*GPDKeywordMap: MONO\n}\n"
    "*Option: Sepia\n{\n}\n"
    "*Option: Gray\n{\n*GPDKeywordMap: MONO\n}\n}\n"
    "*Feature: Bin\n{\n*GPDKeywordMap: InputBin\n}\n"
    "*Feature: Ghost\n{\n*GPDKeywordMap: NoSuchCoreFeature\n*Option: A\n{\n}\n}\n";
// The core side of the description above. SEPIA exists here but no description option maps to it,
// InputBin has the options that Bin leaves out, and nothing is named NoSuchCoreFeature, so Ghost's
// mapping leads nowhere.
constexpr char kGpd[] = "*Feature: ColorMode\n{\n*Name: \"Color\"\n*DefaultOption: COLOR\n"
                        "*Option: COLOR\n{\n*Name: \"Color\"\n}\n"
                        "*Option: MONO\n{\n*Name: \"Mono\"\n}\n"
                        "*Option: SEPIA\n{\n*Name: \"Sepia\"\n}\n}\n"
                        "*Feature: InputBin\n{\n*Name: \"Source\"\n*DefaultOption: AUTO\n"
                        "*Option: AUTO\n{\n*Name: \"Auto\"\n}\n"
                        "*Option: MANUAL\n{\n*Name: \"Manual\"\n}\n}\n";

// Follows one mapping in both directions: description names go to core names on a write, and core
// names back to description names on a read. The later parts cover a mapped feature with no
// options of its own and one whose core feature does not exist.
TEST(CFeature_PlugInTest, UnidrvMappingTranslatesBothWaysAndDropsUnmappedOptions)
{
    QvTest::CModelContext context(EPrintCoreKind::Unidrv, kUnidrvDescription, kGpd);
    ASSERT_TRUE(context.Ready());
    auto color = MakeFeature(context, "OutputColor");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->GetMappedKeyword(), "ColorMode");
    // Sepia is the one option without a *GPDKeywordMap, so four options in the description give
    // three here. The core's SEPIA does not bring it back.
    EXPECT_EQ(Options(*color), (Names{"Color", "Monochrome", "Gray"}));

    // Monochrome and Gray both map to MONO, so the write has one target but the read has two
    // candidates. "Gray" sorts before "Monochrome" and wins, although Monochrome comes first in
    // the description. An option that was just written may therefore read back under another name.
    DWORD result = 0;
    ASSERT_EQ(color->SetCurrentOption("Monochrome", &result), S_OK);
    EXPECT_EQ(context.CoreOption("ColorMode"), "MONO");
    // Two options on MONO: the first in byte order reads back.
    EXPECT_EQ(Current(*color), "Gray");
    // A core option that no map entry yields reads untranslated.
    const PRINT_FEATURE_OPTION sepia{"ColorMode", "SEPIA"};
    // Goes to the core through the helper, past the feature, because no listed option of the
    // feature leads to SEPIA. The read that follows shows that the current option can be a name
    // missing from the feature's own option list.
    ASSERT_EQ(context.Helper()->SetOptions(nullptr, 0, TRUE, &sepia, 1, nullptr, nullptr), S_OK);
    EXPECT_EQ(Current(*color), "SEPIA");

    // Without options of its own the core's options are listed, under their names.
    auto bin = MakeFeature(context, "Bin");
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(Options(*bin), (Names{"AUTO", "MANUAL"}));
    EXPECT_EQ(Current(*bin), "AUTO");

    // A core feature that does not exist gives no options.
    auto ghost = MakeFeature(context, "Ghost");
    ASSERT_NE(ghost, nullptr);
    const char* const* names = nullptr;
    DWORD count = 0;
    // Ghost has option A in the description, yet the call fails outright: it gives neither that
    // option nor an empty list.
    EXPECT_EQ(ghost->GetOptions(&names, &count), E_FAIL);

    // Option attributes come from the description first.
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // The description spells this name "Colour" and the GPD spells it "Color", so the text shows
    // which of the two answered.
    ASSERT_EQ(color->GetOptionAttribute("Color", "DisplayName", &type, &data, &size, 0), S_OK);
    EXPECT_EQ(QvTest::TypedText(type, data, size), "Colour");
}

constexpr char kPostScriptDescription[] =
    "*Feature: OutputColor\n{\n*PPDKeywordMap: ColorModel\n"
    "*Option: Color\n{\n*PPDKeywordMap: CMYK\n}\n"
    "*Option: Gray\n{\n}\n"
    "*Option: Sepia\n{\n}\n}\n"
    "*Feature: Pages\n{\n*OEMDataType: TEMPORARY\n*DataType: BYTE\n*InputType: PickOne\n"
    "*DefaultOption: One\n*Option: One\n{\n*Value: 1\n}\n*Option: Two\n{\n*Value: 2\n}\n}\n";
// Holds CMYK, which Color maps to, and Gray, which matches a description option by name. It has
// nothing for Sepia.
constexpr char kPpd[] = "*PPD-Adobe: \"4.3\"\n*OpenUI *ColorModel/Color: PickOne\n"
                        "*DefaultColorModel: CMYK\n*ColorModel CMYK/Color: \"\"\n"
                        "*ColorModel Gray/Black and White: \"\"\n*CloseUI: *ColorModel\n";

// An option without a *PPDKeywordMap can still count under PostScript if the PPD has an option of
// the same name. The last part uses a feature with no mapping at all.
TEST(CFeature_PlugInTest, PostScriptMappingKeepsOwnNamesTheCoreHas)
{
    QvTest::CModelContext context(EPrintCoreKind::PostScript, kPostScriptDescription, kPpd);
    ASSERT_TRUE(context.Ready());
    auto color = MakeFeature(context, "OutputColor");
    ASSERT_NE(color, nullptr);
    // Gray has no map but the PPD knows the name, so it stays. Sepia has neither a map nor a PPD
    // option and drops out.
    EXPECT_EQ(Options(*color), (Names{"Color", "Gray"}));
    // The PPD's default is CMYK, which the map turns back into Color.
    EXPECT_EQ(Current(*color), "Color");
    DWORD result = 0;
    ASSERT_EQ(color->SetCurrentOption("Gray", &result), S_OK);
    EXPECT_EQ(context.CoreOption("ColorModel"), "Gray");
    EXPECT_EQ(Current(*color), "Gray");
    // A write the core refuses is the answer under PostScript.
    EXPECT_LT(color->SetCurrentOption("Sepia", &result), 0);

    // The description lacks a display name of its own: the PPD's under the mapped names.
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // Accepts any failing HRESULT, since a negative value means failure; Gray has no *Value: in
    // the description.
    ASSERT_EQ(color->GetOptionAttribute("Gray", "*Value:", &type, &data, &size, 0) < 0, true);
    ASSERT_EQ(color->GetOptionAttribute("Gray", "DisplayName", &type, &data, &size, 0), S_OK);
    EXPECT_EQ(QvTest::TypedText(type, data, size), "unknown");

    // Unmapped: the ordinary search, the settings storage first.
    auto pages = MakeFeature(context, "Pages");
    ASSERT_NE(pages, nullptr);
    // Pages has no *PPDKeywordMap, hence the empty keyword. Its write succeeds although the PPD
    // knows only ColorModel.
    EXPECT_TRUE(pages->GetMappedKeyword().empty());
    ASSERT_EQ(pages->SetCurrentOption("Two", &result), S_OK);
    EXPECT_EQ(Current(*pages), "Two");
}

// A mapped feature depends on the core model for reading, listing and writing. Without one, all
// three fail, and none of them falls back to the Color option that the description does have.
TEST(CFeature_PlugInTest, AMappedFeatureWithoutCoreModelFails)
{
    // Without a core model the mapping keyword is the PostScript one.
    auto description = QvTest::MakeTextDescription(
        "*Feature: OutputColor\n{\n*PPDKeywordMap: ColorModel\n*Option: Color\n{\n}\n}\n");
    QvTest::CTestModelMgr manager;
    manager.description = description.get();
    CDeviceModelContainer container;
    // Adds the description's model alone, which leaves the container without a core model.
    container.CreatePlugInModel(description.get(), {}, nullptr);
    DxdNodeRef entry;
    ASSERT_EQ(description->FindNode(nullptr, &entry, "*Feature:", "OutputColor"), S_OK);
    CFeature_PlugIn feature(&manager, &container, "OutputColor", entry, false);
    EXPECT_EQ(feature.GetMappedKeyword(), "ColorModel");
    const char* option = nullptr;
    EXPECT_EQ(feature.GetCurrentOption(&option), E_FAIL);
    const char* const* names = nullptr;
    DWORD count = 0;
    EXPECT_EQ(feature.GetOptions(&names, &count), E_FAIL);
    DWORD result = 0;
    // Color is an option in the description, so the failure does not come from an unknown name.
    EXPECT_EQ(feature.SetCurrentOption("Color", &result), E_FAIL);
}

TEST(CFeature_PlugInTest, FeatureAndInputTypesFromTheDescription)
{
    QvTest::CModelContext context(
        EPrintCoreKind::Unidrv,
        "*Feature: A\n{\n*Featuretype: PRINTER_PROPERTY\n"
        "*InputType: Integer\n}\n"
        "*Feature: B\n{\n*Featuretype: DOC_PROPERTY\n*InputType: Text\n}\n"
        "*Feature: C\n{\n*InputType: Slider\n}\n"
        "*Feature: D\n{\n*Action: OpenDialog\n}\n"
        "*Feature: E\n{\n*CodeRange:\n{\n*MinMaxSb: 1\n}\n}\n",
        kGpd);
    ASSERT_TRUE(context.Ready());
    // An absent *Featuretype: gives 1, the same as DOC_PROPERTY, and PRINTER_PROPERTY gives 2. For
    // the input type, C's "Slider" gives 6, just like E, which names no type at all. D has no
    // *InputType: either, but its *Action: makes it 8.
    const struct
    {
        const char* feature;
        int32_t featureType;
        uint8_t inputType;
    } cases[] = {{"A", 2, 2}, {"B", 1, 7}, {"C", 1, 6}, {"D", 1, 8}, {"E", 1, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        auto feature = MakeFeature(context, c.feature);
        ASSERT_NE(feature, nullptr);
        EXPECT_EQ(feature->GetFeatureType(), c.featureType);
        EXPECT_EQ(feature->GetInputType(), c.inputType);
    }
    auto withBlock = MakeFeature(context, "E");
    CDDAttribute reader;
    // *CodeRange: is a block and not a single value, so the feature hands out a reader for it, and
    // *MinMaxSb: is then looked up inside the block.
    ASSERT_EQ(withBlock->GetAttributeReader("*CodeRange:", &reader), S_OK);
    std::string value;
    EXPECT_EQ(reader.GetValue("*MinMaxSb:", value), S_OK);
    EXPECT_EQ(value, "1");
}

} // namespace
