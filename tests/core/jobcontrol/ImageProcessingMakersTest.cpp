// Tests of the resolution, screening and colour-processing makers: settings to lines under each
// imager type and job language, with the barcode block and the fields that match nothing.
#include "core/jobcontrol/ImageProcessingMakers.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "core/jobcontrol/JobInfoBlock.h"
#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;

// Builds a line for one of the driver's own keys, which travel inside JOBATTR: Own("DRDM",
// "RASTER") gives @PJL SET JOBATTR="@DRDM=RASTER" and a newline.
std::string Own(std::string_view key, std::string_view value)
{
    return "@PJL SET JOBATTR=\"@" + std::string(key) + "=" + std::string(value) + "\"\n";
}
// Builds a plain PJL variable line, with the value left unquoted.
std::string Set(std::string_view key, std::string_view value)
{
    return "@PJL SET " + std::string(key) + "=" + std::string(value) + "\n";
}
// The same own key for text, graphics and images.
std::string Three(std::string_view prefix, std::string_view value)
{
    // The part letter goes in front of the given name, so Three("SCR", "5") yields @TSCR=5,
    // @GSCR=5 and @ISCR=5 in that order. Rows where images differ from text spell their lines out
    // with Own instead.
    std::string lines;
    for (const char* part : {"T", "G", "I"})
        lines += Own(std::string(part) + std::string(prefix), value);
    return lines;
}
std::string Resolution(std::string_view dpi, std::string_view bits, std::string_view adapt,
                       std::string_view drdm, std::string_view ddqm = {})
{
    // The order is fixed, and the two optional lines are left out when their value is empty. In
    // the tables below DDQM is expected for the ZUVO and KelosV2 imagers, not for Kelos, VUDLaser
    // or Mono.
    std::string lines = Set("RESOLUTION", dpi) + Set("BITSPERPIXEL", bits);
    if (!adapt.empty())
        lines += Set("IMAGEADAPT", adapt);
    lines += Own("DRDM", drdm);
    if (!ddqm.empty())
        lines += Own("DDQM", ddqm);
    return lines;
}

using Changes = std::initializer_list<std::pair<const char*, const char*>>;

// Holds the settings and the job record that the makers read. A test changes the settings, calls
// Lines and compares the joined text.
class ImageProcessingMakersTest : public testing::Test
{
protected:
    // Assigning the whole map drops whatever an earlier case added as well as restoring what it
    // removed, so the table loops call this again before each row. The feature attributes and the
    // record are not reset.
    void SetUp() override
    {
        m_settings.options = {
            {"pfsst_ImagerType", "Kelos"},  {"ImageAdjustmentMode", "Recommended"},
            {"OutputColor", "Auto"},        {"ImageQuality", "Standard"},
            {"ImageType", "Standard"},      {"Screen", "Auto"},
            {"GuaranteePrint", "Off"},      {"HalftonePrint", "On"},
            {"DualColorMode", "LightNess"}, {"TreatImageAsNaturalPicture", "Off"},
        };
    }
    void Apply(Changes changes)
    {
        // A null option removes the feature, which is different from giving it a value the makers
        // do not know, such as "Maybe". The baseline has to be in place first, since a removal
        // needs something to remove.
        for (const auto& [feature, option] : changes) {
            if (option == nullptr)
                m_settings.options.erase(feature);
            else
                m_settings.options[feature] = option;
        }
    }
    // The three makers in header order.
    std::string Lines(int32_t pdlKind = kPdlPclXl)
    {
        // The order of the template arguments is the order of the output: resolution lines, then
        // screening, then colour processing. The expected strings are put together in the same
        // order.
        return QvTest::RunMakers<CResolutionMaker, CScreeningMaker, CColorProcessingMaker>(
            m_settings, m_record, pdlKind);
    }

    // Passed to the makers by each call to Lines, so anything a test changes here stays in force
    // until it is changed again.
    QvTest::CJobSettingsMgr m_settings;
    JobInfoBlock m_record;
};

// Each row states only what differs from the baseline, and its expected text shows which of the
// three makers fall silent. A feature that one maker needs may not matter to another: without
// Screen, the resolution and colour lines remain.
TEST_F(ImageProcessingMakersTest, SettingsToLinesPerImagerType)
{
    // The baseline result. Text and graphics share the value 24 while images get 25, so the colour
    // lines cannot be built with Three.
    const std::string kelosDefault = Resolution("600", "8", "ON", "RASTER") + Three("SCR", "5") +
                                     Own("TCPR", "24") + Own("GCPR", "24") + Own("ICPR", "25") +
                                     Own("TUCR", "24") + Own("GUCR", "24") + Own("IUCR", "25");
    const struct
    {
        // An initializer_list does not own its pairs. The arrays behind these lists live as long
        // as the table, so a copy of one must not be kept beyond it.
        Changes changes;
        // FernlowPrint, for example, moves the screening value from 5 to 3 and leaves the other
        // lines alone. With the barcode block, screening is 12 and colour processing 14, even when
        // the imager type is missing and no resolution lines are written.
        std::string expected;
    } cases[] = {
        {{}, kelosDefault},
        // The guarantee: one bit, no image adaptation, no under-colour removal.
        {{{"GuaranteePrint", "On"}},
         Resolution("600", "1", "OFF", "RASTER") + Three("SCR", "1") + Own("TCPR", "3") +
             Own("GCPR", "3") + Own("ICPR", "4")},
        // High quality screens as without the guarantee and always adapts images.
        {{{"ImageQuality", "HighQuality"}, {"GuaranteePrint", "On"}},
         Resolution("600", "8", "ON", "RASTER") + Three("SCR", "5")},
        {{{"ImageQuality", "HighResolution"}},
         Resolution("1200", "1", "ON", "RASTER") + Three("SCR", "2") + Own("TCPR", "3") +
             Own("GCPR", "3") + Own("ICPR", "4")},
        // FernlowPrint turns the screen Auto into Fineness.
        {{{"FernlowPrint", "On"}},
         Resolution("600", "8", "ON", "RASTER") + Three("SCR", "3") + Own("TCPR", "24") +
             Own("GCPR", "24") + Own("ICPR", "25") + Own("TUCR", "24") + Own("GUCR", "24") +
             Own("IUCR", "25")},
        // Read only when Screen was: without Screen nothing screens.
        {{{"FernlowPrint", "On"}, {"Screen", nullptr}},
         Resolution("600", "8", "ON", "RASTER") + Own("TCPR", "24") + Own("GCPR", "24") +
             Own("ICPR", "25") + Own("TUCR", "24") + Own("GUCR", "24") + Own("IUCR", "25")},
        // Image type Off: no screening, no colour processing.
        {{{"ImageType", "Off"}}, Resolution("600", "8", "ON", "RASTER")},
        // An unreadable output colour is gray for screening and resolution, nothing for colour.
        {{{"OutputColor", nullptr}}, Resolution("600", "8", "ON", "RASTER") + Three("SCR", "5")},
        {{{"OutputColor", "Gray"}}, Resolution("600", "8", "ON", "RASTER") + Three("SCR", "5")},
        {{{"OutputColor", "DualColorRed"}, {"DualColorMode", "Saturation"}},
         Resolution("600", "8", "ON", "RASTER") + Three("SCR", "5") + Three("CPR", "24") +
             Three("UCR", "24")},
        // A missing field matches no rule, not even a mask of any.
        {{{"HalftonePrint", nullptr}},
         Own("TCPR", "24") + Own("GCPR", "24") + Own("ICPR", "25") + Own("TUCR", "24") +
             Own("GUCR", "24") + Own("IUCR", "25")},
        {{{"DualColorMode", nullptr}}, Resolution("600", "8", "ON", "RASTER") + Three("SCR", "5")},
        {{{"TreatImageAsNaturalPicture", "Maybe"}},
         Resolution("600", "8", "ON", "RASTER") + Three("SCR", "5")},
        // Half speed: no Kelos resolution; no colour processing in the adjustment groups.
        {{{"ImageQuality", "HalfSpeed"}, {"ImageAdjustmentMode", "ICMAdjustment"}},
         Three("SCR", "5")},
        {{{"pfsst_ImagerType", "VUDLaser"}},
         Resolution("300", "8", "ON", "QCIFAST") + Three("SCR", "4") + Own("TCPR", "24") +
             Own("GCPR", "24") + Own("ICPR", "25") + Own("TUCR", "24") + Own("GUCR", "24") +
             Own("IUCR", "25")},
        {{{"pfsst_ImagerType", "ZUVO"}, {"ImageQuality", "HalfSpeed"}},
         Resolution("600", "8", "ON", "RASTER", "HIGHQUALITY") + Three("SCR", "5") +
             Own("TCPR", "3") + Own("GCPR", "3") + Own("ICPR", "4") + Own("TUCR", "3") +
             Own("GUCR", "3") + Own("IUCR", "4")},
        {{{"pfsst_ImagerType", "KelosV2"}, {"ImageType", "Presentation"}},
         Resolution("600", "8", "ON", "RASTER", "STANDARD") + Own("TSCR", "3") + Own("GSCR", "6") +
             Own("ISCR", "5") + Own("TCPR", "26") + Own("GCPR", "26") + Own("ICPR", "27") +
             Own("TUCR", "26") + Own("GUCR", "26") + Own("IUCR", "27")},
        // Mono: gray screening only, never colour processing.
        {{{"pfsst_ImagerType", "Mono"}}, ""},
        {{{"pfsst_ImagerType", "Mono"}, {"OutputColor", "Gray"}},
         Resolution("600", "1", "ON", "RASTER") + Three("SCR", "1")},
        {{{"pfsst_ImagerType", "Other"}}, ""},
        {{{"pfsst_ImagerType", nullptr}}, ""},
        // The barcode block: without reading the rest, colour processing unless gray.
        {{{"BarcodeMode", "On"}, {"HalftonePrint", nullptr}},
         Resolution("600", "1", "ON", "RASTER") + Three("SCR", "12") + Three("CPR", "14")},
        {{{"BarcodeMode", "On"}, {"pfsst_ImagerType", "ZUVO"}, {"OutputColor", "Gray"}},
         Resolution("600", "1", "ON", "RASTER", "STANDARD") + Three("SCR", "12")},
        {{{"BarcodeMode", "On"}, {"pfsst_ImagerType", "Other"}, {"OutputColor", nullptr}},
         Set("RESOLUTION", "600") + Set("BITSPERPIXEL", "1") + Set("IMAGEADAPT", "ON") +
             Own("DRDM", "RASTER") + Three("SCR", "12")},
        {{{"BarcodeMode", "On"}, {"pfsst_ImagerType", nullptr}},
         Three("SCR", "12") + Three("CPR", "14")},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The rows have no names, so a failure reports the index of the row, counted from 0.
        SCOPED_TRACE(i);
        // The test framework calls SetUp once for the whole test, not once per row, so the loop
        // restores the baseline itself.
        SetUp();
        m_settings.options.erase("BarcodeMode");
        Apply(cases[i].changes);
        EXPECT_EQ(Lines(), cases[i].expected);
    }
}

// Runs the makers one by one, because the same missing feature has to produce lines from one of
// them and none from another.
TEST_F(ImageProcessingMakersTest, DefaultsStandInForUnsetScreeningFeatures)
{
    // Screening and colour processing fall back to "DefaultOption"; resolution does not.
    m_settings.options.erase("HalftonePrint");
    // The attribute is filed under feature and attribute name and holds a list, here with one
    // option.
    m_settings.featureAttributes["HalftonePrint/DefaultOption"] = {"On"};
    // The result is the same as with HalftonePrint set to On in the baseline, so the default is
    // treated like a chosen option.
    EXPECT_EQ(QvTest::RunMakers<CScreeningMaker>(m_settings, m_record), Three("SCR", "5"));
    EXPECT_EQ(QvTest::RunMakers<CResolutionMaker>(m_settings, m_record), "");
}

// For the RDK job language the colour lines depend on GraphicsMode and ImageAdjustmentMode
// together. The resolution lines are the same in each row, so only screening and colour processing
// respond to the mode.
TEST_F(ImageProcessingMakersTest, RdkModeComesFromTheGraphicsMode)
{
    // The same values as the baseline gets under PCL XL; General mode with ICMAdjustment leads to
    // them as well.
    const std::string colour = Own("TCPR", "24") + Own("GCPR", "24") + Own("ICPR", "25") +
                               Own("TUCR", "24") + Own("GUCR", "24") + Own("IUCR", "25");
    const std::string resolution = Resolution("600", "8", "ON", "RASTER");
    const struct
    {
        Changes changes;
        // Expert mode with ICMAdjustment keeps screening at 5 but moves text and graphics from 24
        // to 29 and images from 25 to 22.
        std::string expected;
    } cases[] = {
        // Without GraphicsMode the RDK mode is 0 whatever the adjustment says.
        {{}, resolution},
        {{{"GraphicsMode", "General"}, {"ImageAdjustmentMode", "ICMAdjustment"}},
         resolution + Three("SCR", "5") + colour},
        {{{"GraphicsMode", "Expert"}, {"ImageAdjustmentMode", "ICMAdjustment"}},
         resolution + Three("SCR", "5") + Own("TCPR", "29") + Own("GCPR", "29") +
             Own("ICPR", "22") + Own("TUCR", "29") + Own("GUCR", "29") + Own("IUCR", "22")},
        // Expert with the recommended adjustment: no mode, not even for dual colour.
        {{{"GraphicsMode", "Expert"}, {"OutputColor", "DualColorBlue"}}, resolution},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        SetUp();
        Apply(cases[i].changes);
        // The only table here that runs under the RDK language; leaving the argument out would
        // select PCL XL.
        EXPECT_EQ(Lines(kPdlRdk), cases[i].expected);
    }
}

// Checks that the job language and the job kind are tested ahead of any setting, by using settings
// that would otherwise be sure to write lines.
TEST_F(ImageProcessingMakersTest, PostScriptFaxAndFormJobsGetNone)
{
    // The barcode block writes lines without reading most other features, so silence below can
    // only come from the language or the job kind.
    m_settings.options["BarcodeMode"] = "On";
    // The record has no job kind at this point, so PostScript alone suppresses the lines.
    EXPECT_EQ(Lines(kPdlPostScript), "");
    for (const char* type : {"Fax", "Form"}) {
        ASSERT_TRUE(m_record.SetText(JobInfoId::kJobType, type));
        EXPECT_EQ(Lines(), "") << type;
    }
    // The counter-check: the same settings and record write lines again once the job kind is an
    // ordinary one.
    ASSERT_TRUE(m_record.SetText(JobInfoId::kJobType, "SamplePrint"));
    EXPECT_NE(Lines(), "");
}

} // namespace
