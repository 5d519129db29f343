// Tests of the paper-type and paper-colour makers over the real manager, and of the paper-type
// table they share.
#include "core/jobcontrol/PaperMakers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/jobcontrol/internal/MakerTables.h"
#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::MakerSettings;
using QvTest::OwnKey;

// Runs the bypass paper type, paper type and paper colour makers over one manager and compares
// their joined lines for each language, job type and group of settings. The order of the template
// arguments is the order of the expected lines: MSIP, APSP, then the colour comment. A second test
// checks that the key tables are in order.
std::string Paper(Qvpf::IDeviceModelMgr& manager, int32_t pdlKind, std::string_view jobType)
{
    return QvTest::RunMakers<CBypassPaperTypeMaker, CPaperTypeMaker, CPaperColorMaker>(
        manager, pdlKind, jobType);
}

// The colour always comes as three lines, so a colour without a match has to remove the begin and
// end lines too.
std::string Colour(std::string_view word)
{
    return "@PJL COMMENT BVKbegin\n@PJL COMMENT OID_ATT_DEFAULT_MEDIUM_COLOUR \"" +
           std::string(word) + "\";\n@PJL COMMENT BVKend\n";
}

TEST(PaperMakersTest, LinesPerLanguageJobAndSettings)
{
    // All three settings are valid here, so the empty rows below can only come from the language
    // or the job type.
    const MakerSettings plain = {
        {"PaperType", "Plain"}, {"BypassPaperType", "Plain"}, {"PaperColor", "White"}};
    // Thick2 in the bypass gives MSIP SUPERTHICK and Thick1 in the tray gives APSP THICK, which
    // shows that each key reads its own setting. Colour options must match exactly: Custom03
    // becomes Custom3, but the option Custom3 itself gives nothing.
    const QvTest::MakerCase cases[] = {
        {kPdlPostScript, "", plain, ""},
        {kPdlPclXl, "Fax", plain, ""},
        {kPdlRdk, "Form", plain, ""},
        {kPdlPclXl, "", plain,
         OwnKey("MSIP", "NORMAL") + OwnKey("APSP", "NORMAL") + Colour("White")},
        {kPdlRdk,
         "",
         {{"PaperType", "Thick1"}, {"BypassPaperType", "Thick2"}},
         OwnKey("MSIP", "SUPERTHICK") + OwnKey("APSP", "THICK")},
        {kPdlPclXl,
         "",
         {{"PaperType", "Coated1"}, {"BypassPaperType", "Coated"}},
         OwnKey("MSIP", "COATEDPAPER") + OwnKey("APSP", "COATEDPAPER")},
        // Rows of one key only.
        {kPdlPclXl,
         "",
         {{"PaperType", "EnvelopeBackside"}, {"BypassPaperType", "EnvelopeBackside"}},
         OwnKey("MSIP", "ENVELOPEREV")},
        {kPdlPclXl,
         "",
         {{"PaperType", "BondA"}, {"BypassPaperType", "BondA"}},
         OwnKey("APSP", "HIGHQUALITYA")},
        {kPdlPclXl, "", {{"PaperType", "Transparency"}, {"BypassPaperType", "Labels"}}, ""},
        // A job saved to a mailbox: no tray paper type, whatever is set; the bypass as usual.
        {kPdlPclXl,
         "SaveToMailBox",
         {{"BypassPaperType", "OHP"}},
         OwnKey("MSIP", "TRANSPARENCY") + OwnKey("APSP", "OFF")},
        // Colours: kept, renamed, or none of the three lines.
        {kPdlPclXl, "", {{"PaperColor", "Auto"}}, Colour("Unspecified")},
        {kPdlPclXl, "", {{"PaperColor", "Custom03"}}, Colour("Custom3")},
        {kPdlPclXl, "", {{"PaperColor", "Goldenrod"}}, Colour("Goldenrod")},
        {kPdlPclXl, "", {{"PaperColor", "Custom3"}}, ""},
    };
    QvTest::ExpectFamilyLines(cases, Paper);
}

TEST(MakerTablesTest, KeyedTablesAreSortedWithoutDuplicates)
{
    // Looks for the first neighbouring pair that does not ascend; finding none means the table is
    // in order.
    const auto strictlyAscending = [](const auto& rows) {
        return std::adjacent_find(std::begin(rows), std::end(rows),
                                  [](const auto& a, const auto& b) {
                                      // Equal options count as a failure too, so one pass checks
                                      // order and duplicates: A, C, C stops at the two Cs.
                                      return !(a.option < b.option);
                                  }) == std::end(rows);
    };
    // A new row has to go in at its sorted place, or this check fails.
    EXPECT_TRUE(strictlyAscending(MakerTables::kFoldKeys));
    EXPECT_TRUE(strictlyAscending(MakerTables::kPaperTypes));
}

} // namespace
