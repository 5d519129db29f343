// The single-value, extent and resolution capabilities over scripted models and the sample.
#include "ui/caps/CapsOther.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "tests/core/features/SpecialFeatureTestSupport.h"
#include "tests/ui/caps/CapsTestManager.h"

namespace {

using namespace Qvpf;
using Settings = std::map<std::string, std::string>;

// Runs each capability class against a scripted model holding a few settings or options, then
// against the sample printer under both cores. Answer turns one query into an optional value, so
// the table test can tell a refused query from one that succeeds without writing a result. The
// later tests build their own models, because they compare packed words, output buffers or the
// number of option list reads. Results mostly start from a marker or a different value, so an
// answer that was never written shows up as a mismatch.
constexpr DWORD kOld = 0xABCD; // the result a query starts with

// The answer of the index under these settings; nullopt when it is not answered.
std::optional<DWORD> Answer(WORD index, const Settings& settings, bool postScript = false)
{
    // A new model for each call, so no setting leaks from one table row into the next.
    QvTest::CCapsTestManager model;
    model.settings = settings;
    // The marker must be set before the query: "staple unreadable" succeeds without writing, and
    // 0xABCD coming back is what proves it.
    DWORD result = kOld;
    bool ok = false;
    switch (index) {
    case kDcDuplex:
        ok = CDevCap_Duplex(model).Compute(index, result);
        break;
    case kDcStaple:
        ok = CDevCap_Staple(model).Compute(index, result);
        break;
    case kDcColorDevice:
        ok = CDevCap_ColorDevice(model).Compute(index, result);
        break;
    case kDcCollate:
        // The same index goes to two classes: the PostScript one reads the model's settings, while
        // the other is built without a model and answers 1 even with no settings.
        ok = postScript ? CDevCap_CollateCaps_PS(model).Compute(index, result)
                        : CDevCap_CollateCaps().Compute(index, result);
        break;
    case kDcOrientation:
        ok = CDevCap_OrientationCaps().Compute(index, result);
        break;
    case kDcTrueType:
        ok = CDevCap_TrueType().Compute(index, result);
        break;
    case kDcNup:
        // With a null output the N-up query still gives its count through result.
        ok = CDevCap_NupCaps().Compute(index, nullptr, result);
        break;
    default:
        break;
    }
    // A refused query drops result altogether, so a row expecting nullopt says nothing about what
    // was left in it.
    return ok ? std::optional<DWORD>(result) : std::nullopt;
}

TEST(CapsOtherTest, SingleValuesFromTheirSettings)
{
    // All three settings are spelled out because a missing HardDisk counts as present: dropping
    // that one entry turns the answer from 0 to 1, as a row below shows.
    const Settings allFalse = {
        {"%MetafileSpooling", "False"}, {"HardDisk", "False"}, {"RamDisk", "False"}};
    const struct
    {
        const char* name;
        WORD index;
        bool postScript;
        Settings settings;
        // nullopt means Compute returned false, kOld means it returned true and left the result
        // alone. An unreadable duplex setting gives the first, unreadable staple and colour
        // settings the second.
        std::optional<DWORD> answer;
    } cases[] = {
        {"duplex on", kDcDuplex, false, {{"DuplexOption", "True"}}, 1},
        {"duplex other text", kDcDuplex, false, {{"DuplexOption", "true"}}, 0},
        {"duplex unreadable", kDcDuplex, false, {}, std::nullopt},
        {"staple none", kDcStaple, false, {{"Finisher", "None"}}, 0},
        {"staple finisher", kDcStaple, false, {{"Finisher", "FS1"}}, 1},
        // An unreadable setting keeps the result the query started with.
        {"staple unreadable", kDcStaple, false, {}, kOld},
        {"colour mono", kDcColorDevice, false, {{"pfsst_ImagerType", "Mono"}}, 0},
        {"colour", kDcColorDevice, false, {{"pfsst_ImagerType", "Color"}}, 1},
        {"colour unreadable", kDcColorDevice, false, {}, kOld},
        {"collate Unidrv", kDcCollate, false, {}, 1},
        {"collate PS all false", kDcCollate, true, allFalse, 0},
        {"collate PS hard disk missing",
         kDcCollate,
         true,
         {{"%MetafileSpooling", "False"}, {"RamDisk", "False"}},
         1},
        {"collate PS metafile spooling",
         kDcCollate,
         true,
         {{"%MetafileSpooling", "True"}, {"HardDisk", "False"}, {"RamDisk", "False"}},
         1},
        {"collate PS RAM disk",
         kDcCollate,
         true,
         {{"%MetafileSpooling", "False"}, {"HardDisk", "False"}, {"RamDisk", "True"}},
         1},
        {"orientation", kDcOrientation, false, {}, 90},
        {"TrueType", kDcTrueType, false, {}, 7},
        {"N-up", kDcNup, false, {}, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Answer(test.index, test.settings, test.postScript), test.answer);
    }
}

// The first row has metafile spooling on and both disks off: ComputeDeviceCollate gives 0 where
// Compute gives 1 for the same settings. The last two rows show that the disks differ when
// missing: no HardDisk entry counts as a disk, no RamDisk entry does not.
TEST(CapsOtherTest, DeviceCollateLooksAtTheDisksOnly)
{
    const struct
    {
        Settings settings;
        DWORD value;
    } cases[] = {
        {{{"%MetafileSpooling", "True"}, {"HardDisk", "False"}, {"RamDisk", "False"}}, 0},
        {{{"HardDisk", "True"}, {"RamDisk", "False"}}, 1},
        {{{"RamDisk", "False"}}, 1},
        {{{"HardDisk", "False"}}, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QvTest::CCapsTestManager model;
        model.settings = cases[i].settings;
        DWORD value = kOld;
        ASSERT_TRUE(CDevCap_CollateCaps_PS(model).ComputeDeviceCollate(value));
        EXPECT_EQ(value, cases[i].value);
    }
}

TEST(CapsOtherTest, NupFillsOneDwordWhenGivenAnOutput)
{
    // The second element is a guard: it must still be 0xEEEE afterwards, so the query may write
    // one DWORD and no more.
    DWORD output[2] = {0, 0xEEEE};
    DWORD result = 0;
    ASSERT_TRUE(CDevCap_NupCaps().Compute(kDcNup, output, result));
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(output[0], 1u);
    EXPECT_EQ(output[1], 0xEEEEu);
}

TEST(CapsOtherTest, ExtentsPackTheLow16BitsOfTheSmallestAndLargest)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> papers; // micrometres; {-1, -1}: no dimension
        // Length sits in the high word and width in the low word, both in tenths of a millimetre.
        // A4 is 210000 by 297000 micrometres, so 2100 by 2970 and packed 2970 * 65536 + 2100. With
        // no dimension at all, the minimum comes out with all bits set and the maximum as 0.
        DWORD min, max;
    } cases[] = {
        {"A4 and A3",
         {{210000, 297000}, {297000, 420000}},
         2970u * 65536 + 2100,
         4200u * 65536 + 2970},
        {"no dimensions", {{-1, -1}}, 65535u * 65536 + 65535, 0},
        // 7000 mm is 70000 tenths: its low 16 bits are 4464.
        {"past 16 bits",
         {{7000000, 297000}, {210000, 297000}},
         2970u * 65536 + 2100,
         2970u * 65536 + 4464},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QvTest::CCapsTestManager model;
        model.options["PaperSize"];
        for (size_t i = 0; i < test.papers.size(); ++i) {
            const std::string option = "P" + std::to_string(i);
            model.options["PaperSize"].push_back(option);
            // A negative width leaves the option listed but without a dimension, which is how the
            // second row gets a paper that adds nothing to the extents.
            if (test.papers[i].first >= 0)
                model.SetDimension(option, test.papers[i].first, test.papers[i].second);
        }
        // One object answers both queries, otherwise the read count checked at the end of the loop
        // would say nothing about reuse of the list.
        CDevCap_xxxExtentCaps extents(model);
        DWORD min = 0;
        DWORD max = 0;
        ASSERT_TRUE(extents.Compute(kDcMinExtent, min));
        ASSERT_TRUE(extents.Compute(kDcMaxExtent, max));
        EXPECT_EQ(min, test.min);
        EXPECT_EQ(max, test.max);
        // A list that stayed empty is read again by the next query.
        EXPECT_EQ(model.optionListReads, test.min == 65535u * 65536 + 65535 ? 2 : 1);
    }
    // A model without any PaperSize feature makes the query fail, unlike a feature whose options
    // merely lack dimensions.
    QvTest::CCapsTestManager none;
    DWORD result = 0;
    EXPECT_FALSE(CDevCap_xxxExtentCaps(none).Compute(kDcMaxExtent, result));
}

TEST(CapsOtherTest, ResolutionsByKeywordAndNoneForOthers)
{
    QvTest::CCapsTestManager model;
    // "Fine" and "DPI6000" are no known keywords. The second also shows that a keyword must match
    // as a whole, since it begins with "DPI600". The other four come out in option order, not
    // sorted.
    model.options["Resolution"] = {"DPI1200", "Fine", "DPI300", "DPI600", "DPI200", "DPI6000"};
    CDevCap_EnumResolutions resolutions(model);
    DWORD count = 0;
    ASSERT_TRUE(resolutions.Compute(kDcEnumResolutions, nullptr, count));
    ASSERT_EQ(count, 4u);
    // Each resolution takes two values, x and y, so four need eight. The ninth is a guard that
    // must stay -1.
    std::vector<int32_t> output(2 * count + 1, -1);
    ASSERT_TRUE(resolutions.Compute(kDcEnumResolutions, output.data(), count));
    EXPECT_EQ(output, (std::vector<int32_t>{1200, 1200, 300, 300, 600, 600, 200, 200, -1}));

    // No Resolution feature at all is a failure, whereas a feature with no known keyword succeeds
    // with a count of 0, as the sample shows.
    QvTest::CCapsTestManager none;
    EXPECT_FALSE(CDevCap_EnumResolutions(none).Compute(kDcEnumResolutions, nullptr, count));
}

TEST(CapsOtherTest, SampleAnswersUnderBothCores)
{
    for (const auto core : {QvSample::ESampleCore::Unidrv, QvSample::ESampleCore::PostScript}) {
        const bool unidrv = core == QvSample::ESampleCore::Unidrv;
        SCOPED_TRACE(unidrv ? "Unidrv" : "PostScript");
        QvTest::CSpecialMgr sample(core);
        ASSERT_TRUE(sample.Ready());
        CDeviceModelMgr& manager = sample.Manager();
        DWORD min = 0;
        DWORD max = 0;
        ASSERT_TRUE(CDevCap_xxxExtentCaps(manager).Compute(kDcMinExtent, min));
        ASSERT_TRUE(CDevCap_xxxExtentCaps(manager).Compute(kDcMaxExtent, max));
        // Only the halves where the cores differ are compared: the smallest width, from A6, and
        // the largest length, from A3.
        EXPECT_EQ(min & 0xFFFF, unidrv ? 1049u : 1047u);
        EXPECT_EQ(max >> 16, unidrv ? 4200u : 4201u);
        DWORD count = 0;
        CDevCap_EnumResolutions resolutions(manager);
        ASSERT_TRUE(resolutions.Compute(kDcEnumResolutions, nullptr, count));
        // The sample's Resolution is the core's, whose options "600dpi" and "1200dpi" are none
        // of the four keywords.
        EXPECT_EQ(count, 0u);
        std::vector<std::string> options;
        ASSERT_EQ(manager.GetOptionNames("Resolution", options, 0), S_OK);
        EXPECT_EQ(options, (std::vector<std::string>{"600dpi", "1200dpi"}));
        // The sample has its duplex unit installed, ships without a finisher, prints in colour,
        // and counts its missing hard disk as one for collation.
        DWORD value = kOld;
        ASSERT_TRUE(CDevCap_Duplex(manager).Compute(kDcDuplex, value));
        EXPECT_EQ(value, 1u);
        ASSERT_TRUE(CDevCap_Staple(manager).Compute(kDcStaple, value));
        EXPECT_EQ(value, 0u);
        ASSERT_TRUE(CDevCap_ColorDevice(manager).Compute(kDcColorDevice, value));
        EXPECT_EQ(value, 1u);
        // The colour query has just left 1 here, so without the reset an unwritten collation
        // answer would pass.
        value = kOld;
        ASSERT_TRUE(CDevCap_CollateCaps_PS(manager).Compute(kDcCollate, value));
        EXPECT_EQ(value, 1u);
    }
}

} // namespace
