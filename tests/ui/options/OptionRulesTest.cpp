// The device-answer rules: finisher types, punch combinations, mailbox permissions, numbers
// that must fit their room, the custom paper and colour tables, and unmatched tray sizes.
#include "ui/options/OptionRules.h"

#include <gtest/gtest.h>

#include "tests/ui/caps/CapsTestManager.h"

namespace {

// Type 5 depends on the fold answer and type 13 on the pinless one. For type 5 an empty answer
// counts the same as "False". Types 3 and 0 have no finisher and give "None", not an empty text.
TEST(OptionRulesTest, FinisherTypesGiveTheirOptions)
{
    const struct
    {
        int32_t type;
        const char* fold;
        const char* pinless;
        const char* option;
    } cases[] = {
        {2, "", "", "BFinisher"},
        {4, "", "", "CFinisher"},
        {5, "True", "", "DFinisherFold"},
        {5, "False", "", "DFinisher"},
        {5, "", "", "DFinisher"},
        {6, "", "", "AFinisher"},
        {7, "", "", "SBFinisher"},
        {8, "", "", "AFinisher"},
        {9, "", "", "C3Finisher"},
        {10, "", "", "GAFinisher"},
        {11, "", "", "D2GFinisher"},
        {12, "", "", "GA4Finisher"},
        {13, "", "True", "GB4Finisher"},
        {13, "", "False", "GB3Finisher"},
        {3, "", "", "None"},
        {0, "", "", "None"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Qvpf::FinisherOption(c.type, c.fold, c.pinless), c.option);
    }
}

// The combined answers outrank the single ones: with all five "True" the result is "2_4_Holes".
// Without them the single flags are combined, so 2 and 3 give "2_3_Holes" just as the combined
// flag does. An empty answer counts as not set.
TEST(OptionRulesTest, PunchCombinationsGiveTheirOptions)
{
    const struct
    {
        const char* h2;
        const char* h3;
        const char* h4;
        const char* h24;
        const char* h23;
        const char* option;
    } cases[] = {
        {"True", "True", "True", "True", "True", "2_4_Holes"},
        {"False", "False", "False", "False", "True", "2_3_Holes"},
        {"False", "True", "True", "False", "False", "3_4Holes"},
        {"", "True", "", "", "", "3_Holes"},
        {"False", "False", "True", "False", "False", "4_Holes"},
        {"", "", "", "", "", "None"},
        {"True", "True", "False", "False", "False", "2_3_Holes"},
        {"True", "False", "False", "False", "False", "2_Holes"},
        {"True", "", "True", "", "", "2_4_Holes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h2 << c.h3 << c.h4 << c.h24 << c.h23);
        EXPECT_EQ(Qvpf::PunchOption(c.h2, c.h3, c.h4, c.h24, c.h23), c.option);
    }
}

// The number is read as bits, the lowest for mailbox 1: 5 is 1 + 4, so the first and third bits
// are set. A set bit gives "False", meaning that the permission is withheld.
TEST(OptionRulesTest, MonopolyBinsFiveLockMailboxesOneAndThree)
{
    for (int mailbox = 1; mailbox <= 10; ++mailbox) {
        SCOPED_TRACE(mailbox);
        EXPECT_EQ(Qvpf::MailboxPermission(5, mailbox),
                  mailbox == 1 || mailbox == 3 ? "False" : "True");
    }
}

// The room counts characters, and the minus sign takes one of them: -999 fills a room of 4 and
// -1000 needs 5. A number that is too long gives no value at all and is not cut short.
TEST(OptionRulesTest, ANumberThatDoesNotFitItsRoomGivesNoText)
{
    const struct
    {
        int32_t value;
        size_t room;
        const char* text; // null: left out
    } cases[] = {
        {9999, 4, "9999"}, {-999, 4, "-999"},  {10000, 4, nullptr}, {-1000, 4, nullptr},
        {99, 2, "99"},     {-9, 2, "-9"},      {100, 2, nullptr},   {-10, 2, nullptr},
        {999, 3, "999"},   {1000, 3, nullptr}, {0, 2, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.room);
        const std::optional<std::string> text = Qvpf::DecimalInRoom(c.value, c.room);
        if (c.text == nullptr) {
            EXPECT_FALSE(text.has_value());
        } else {
            // Stops the test here when there is no value, because reading an empty optional is
            // undefined.
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(*text, c.text);
        }
    }
}

// The number after the prefix runs from 1 to 40, has no leading zero and must end the text, so
// "customtype01" and "customtype1x" are both refused. The option pads it to two digits: 7 becomes
// "Custom_Paper07". Letter case counts.
TEST(OptionRulesTest, TheCustomPaperAndColourTables)
{
    const struct
    {
        const char* device;
        const char* option; // null: not in the table
    } papers[] = {
        {"customtype1", "Custom_Paper01"},  {"customtype40", "Custom_Paper40"},
        {"custompaper7", "Custom_Paper07"}, {"custompaper40", "Custom_Paper40"},
        {"customtype41", nullptr},          {"customtype0", nullptr},
        {"customtype01", nullptr},          {"CustomType1", nullptr},
        {"custompaper", nullptr},           {"customtype1x", nullptr},
    };
    for (const auto& c : papers) {
        SCOPED_TRACE(c.device);
        const std::optional<std::string> option = Qvpf::CustomPaperOption(c.device);
        // Turning a missing value into "(none)" lets one comparison cover both outcomes and print
        // readable text when it fails.
        EXPECT_EQ(option.value_or("(none)"), c.option != nullptr ? c.option : "(none)");
    }
    // The colour table also matches by exact case, so "white" is found and "White" is not. Its
    // custom colours pad their number too, but "custom6" is already outside the table.
    const struct
    {
        const char* device;
        const char* option;
    } colours[] = {
        {"white", "White"}, {"transparent", "Clear"}, {"custom5", "Custom05"}, {"xxxxx", "Auto"},
        {"other", "Other"}, {"White", nullptr},       {"custom6", nullptr},
    };
    for (const auto& c : colours) {
        SCOPED_TRACE(c.device);
        const std::optional<std::string> option = Qvpf::ColourTableOption(c.device);
        EXPECT_EQ(option.value_or("(none)"), c.option != nullptr ? c.option : "(none)");
    }
}

TEST(OptionRulesTest, AnUnmatchedTrayTakesItsShorterSideFirstAndANearSquareFeedsShortEdge)
{
    // Both orders of the sides give one text, so a tray has the same size name whichever way the
    // paper lies.
    EXPECT_EQ(Qvpf::UnmatchedSizeText(2970, 2100), "*Size:2100,2970");
    EXPECT_EQ(Qvpf::UnmatchedSizeText(2100, 2970), "*Size:2100,2970");
    // A width at least as large as the length gives "SEF", and so does a square. A smaller width
    // gives "LEF", except for an unmatched size whose sides are close: 2100 by 2970 still gives
    // "SEF", 1000 by 2970 does not. A named size such as A4 does not get this exception.
    const struct
    {
        const char* size;
        int32_t width;
        int32_t length;
        const char* direction;
    } cases[] = {
        {"*Size:2100,2970", 2970, 2100, "SEF"},
        {"*Size:2100,2970", 2100, 2970, "SEF"},
        {"*Size:1000,2970", 1000, 2970, "LEF"},
        {"*Size:1000,2970", 2970, 1000, "SEF"},
        {"A4", 2100, 2970, "LEF"},
        {"A4", 2970, 2100, "SEF"},
        {"A4", 2100, 2100, "SEF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.width << "x" << c.length);
        EXPECT_EQ(Qvpf::TrayDirection(c.size, c.width, c.length), c.direction);
    }
}

} // namespace

namespace {

// Both arguments count. 8 with 1 gives "2Tray", but 2 with the same 1 gives an empty text, and a 0
// in the second place gives the cabinet with 0 but "2Tray" with 3.
TEST(OptionRulesTest, TheTwoTrayModuleAnswer)
{
    EXPECT_EQ(Qvpf::StmComposition(0, 0), "2TrayCabinet");
    EXPECT_EQ(Qvpf::StmComposition(8, 1), "2Tray");
    EXPECT_EQ(Qvpf::StmComposition(3, 0), "2Tray");
    EXPECT_EQ(Qvpf::StmComposition(2, 1), "");
}

// The second flag outranks the first: rows with both set give a four-tray name, and the first
// decides when the second is "False". "1Tray" is left for the case with no flag set, and needs
// exactly 2 input trays and a visible option.
TEST(OptionRulesTest, CompositionAFollowsTheFirstTrayFlagThatIsSet)
{
    const struct
    {
        Qvpf::CompositionAFlags flags;
        // When this is false, a result that would be "3Tray" moves up to "4Tray", so a hidden
        // option is not chosen.
        bool threeTrayVisible;
        // An empty value means that the number of trays is not known; it gives no composition,
        // just as a number other than 2 does.
        std::optional<int32_t> inputTrays;
        bool oneTrayVisible;
        const char* composition;
    } cases[] = {
        {{"True", "True", "", "True", "True"}, true, 2, true, "4TrayHC"},
        {{"", "True", "True", "", ""}, true, 2, true, "4TrayHC"},
        {{"True", "True", "False", "True", "False"}, true, 2, true, "4Tray"},
        {{"", "True", "", "", ""}, true, 2, true, "3Tray"},
        // "3Tray" hidden by a constraint.
        {{"", "True", "", "", ""}, false, 2, true, "4Tray"},
        {{"True", "False", "", "", ""}, true, 2, true, "2TrayCabinet"},
        {{"", "", "", "", ""}, true, 2, true, "1Tray"},
        {{"", "", "", "", ""}, true, 2, false, ""},
        {{"", "", "", "", ""}, true, 3, true, ""},
        {{"", "", "", "", ""}, true, std::nullopt, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.composition);
        // The last argument is the text that the first flag leads to, in the form StmComposition
        // gives it.
        EXPECT_EQ(Qvpf::CompositionA(c.flags, c.threeTrayVisible, c.inputTrays, c.oneTrayVisible,
                                     "2TrayCabinet"),
                  c.composition);
    }
}

// Feeders and the interposer are taken off the count first, and the name then has one tray less
// than what is left: 2 left give "1Tray" and 6 left give "5Tray". Counts of 1 and 7 fall outside
// and give an empty text.
TEST(OptionRulesTest, CompositionBCountsTheTraysLeftAfterInterposerAndFeeders)
{
    using Flags = Qvpf::CompositionBFlags;
    const Flags none{};
    Flags firstFeederAndInterposer{};
    firstFeederAndInterposer.hcfA3 = "True";
    firstFeederAndInterposer.interposer = "True";
    // These two flags together take two trays off: 6 becomes 4, which gives "3Tray".
    Flags secondFeeder{};
    secondFeeder.hcf = "True";
    secondFeeder.hcfPf32 = "True";
    // This feeder is taken off the count and also adds the "_HCF" ending: 3 trays leave 2 and give
    // "1Tray_HCF".
    Flags gpf{};
    gpf.htmA4Gpf = "True";
    // This flag leaves the count alone and turns "4Tray" into "4TrayHC".
    Flags ttm{};
    ttm.ttm = "True";
    const struct
    {
        int32_t trays;
        Flags flags;
        const char* composition;
    } cases[] = {
        {2, none, "1Tray"},
        // 5 trays, one feeder of the first group and an interposer: 3 left.
        {5, firstFeederAndInterposer, "2Tray"},
        {3, gpf, "1Tray_HCF"},
        {6, secondFeeder, "3Tray"},
        {4, gpf, "2Tray_HCF"},
        {5, none, "4Tray"},
        {5, ttm, "4TrayHC"},
        {6, none, "5Tray"},
        {7, none, ""},
        {1, none, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.composition);
        EXPECT_EQ(Qvpf::CompositionB(c.trays, c.flags, "2Tray"), c.composition);
    }
}

// The text has to begin with one of the two prefixes, otherwise it stays whole and gives no name.
// After a match it is cut at the first parenthesis even when no name results, as with "()" or a
// missing closing one.
TEST(OptionRulesTest, ACustomNameIsSplitOffBetweenTheFirstAndLastParenthesis)
{
    const struct
    {
        const char* text;
        bool ignoreCase;
        const char* kept;
        const char* name; // null: none
    } cases[] = {
        {"customPaper1(My (thick) paper)", true, "customPaper1", "My (thick) paper"},
        {"CUSTOM TYPE2(Name)", true, "CUSTOM TYPE2", "Name"},
        {"customPaper3()", true, "customPaper3", nullptr},
        {"customPaper3(open", true, "customPaper3", nullptr},
        {"customPaper3", true, "customPaper3", nullptr},
        {"Plain(Name)", true, "Plain(Name)", nullptr},
        {"Custom1(Rose)", false, "Custom1(Rose)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The function shortens the text in place, so it needs a string of its own and not the
        // table's literal.
        std::string text = c.text;
        const std::optional<std::string> name =
            Qvpf::SplitCustomName(text, "customPaper", "Custom Type", c.ignoreCase);
        EXPECT_EQ(text, c.kept);
        EXPECT_EQ(name.value_or("(none)"), c.name != nullptr ? c.name : "(none)");
    }
    // The colour form of the call, which compares with letter case: "custom2(Rose)" is split into
    // "custom2" and "Rose".
    std::string colour = "custom2(Rose)";
    EXPECT_EQ(Qvpf::SplitCustomName(colour, "custom", "", false).value_or(""), "Rose");
    EXPECT_EQ(colour, "custom2");
}

} // namespace

namespace {

// The order of the list is the priority: HCF2 and HCF1A3 are both "True", and the earlier one
// wins. An empty flag counts as not set, and the fallback is returned when no flag is set.
TEST(OptionRulesTest, TheFirstSetFeederFlagNamesTheFeeder)
{
    EXPECT_EQ(
        Qvpf::FirstSetOption({{"False", "HCF1"}, {"True", "HCF2"}, {"True", "HCF1A3"}}, "None"),
        "HCF2");
    EXPECT_EQ(Qvpf::FirstSetOption({{"", "HCF1"}, {"False", "HCF2"}}, "None"), "None");
}

// The three numbers are packed into one, 16 bits and 8 bits up for the first two, so 1.2.3 becomes
// 0x010203. A missing, empty or extra part, or one that is no number, gives no value.
TEST(OptionRulesTest, RomLimitsAreThreeNumbersPartedByFullStops)
{
    const struct
    {
        const char* limit;
        std::optional<uint32_t> value;
    } cases[] = {
        {"1.2.3", 0x010203},
        {"20.0.255", (20u << 16) | 255u},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1..3", std::nullopt},
        {"1.2.", std::nullopt},
        {"1.2.x", std::nullopt},
        {"", std::nullopt},
        {"00000000000000000000000001.2.3", 0x010203},  // 30 characters
        {"000000000000000000000000001.2.3", 0x010203}, // 31 characters
        {"0000000000000000000000000001.2.3", std::nullopt},
        {"70000.0.0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(Qvpf::RomLimit(c.limit), c.value);
    }
    // A device's version is packed the same way as a limit, so the two can be compared as plain
    // numbers.
    EXPECT_EQ(Qvpf::RomVersionNumber(1, 2, 3), 0x010203u);
}

TEST(OptionRulesTest, SmallNumberedOptionsAndTheirRoom)
{
    // -1 is turned into "0", while other values have to fit two characters: 99 does, but 100 and
    // -10 need three.
    EXPECT_EQ(Qvpf::ScreeningText(-1).value_or("(none)"), "0");
    EXPECT_EQ(Qvpf::ScreeningText(99).value_or("(none)"), "99");
    EXPECT_EQ(Qvpf::ScreeningText(100).value_or("(none)"), "(none)");
    EXPECT_EQ(Qvpf::ScreeningText(-10).value_or("(none)"), "(none)");
    // The two values differ just in their low byte, where 2 gives "On" and 1 gives "Off".
    EXPECT_EQ(Qvpf::DualColorPrintOption(0x102), "On");
    EXPECT_EQ(Qvpf::DualColorPrintOption(0x101), "Off");
    // The smaller of number and limit is used, and the three-digit room is checked after that:
    // 1000 fails with no limit but passes as 999 when limited to 999.
    EXPECT_EQ(Qvpf::BookletNumberOption(50, 20).value_or("(none)"), "MaxBookletNum_20");
    EXPECT_EQ(Qvpf::BookletNumberOption(15, 20).value_or("(none)"), "MaxBookletNum_15");
    EXPECT_EQ(Qvpf::BookletNumberOption(1000, std::nullopt).value_or("(none)"), "(none)");
    EXPECT_EQ(Qvpf::BookletNumberOption(1000, 999).value_or("(none)"), "MaxBookletNum_999");
    // The position in the array is the group number; 0 and 6 lie just outside the known groups and
    // give no option.
    const char* const groups[] = {"(none)", "Mm", "Inch", "Legal13", "Kai", "Legal", "(none)"};
    for (int32_t group = 0; group <= 6; ++group)
        EXPECT_EQ(Qvpf::RegionalPaperOption(group).value_or("(none)"), groups[group]);
    // 0 to 2 have answers of their own, and the other values tried, 3, 4 and -1, give "Both".
    const char* const prompts[] = {"None", "UserID", "AccountID", "Both", "Both"};
    for (int32_t prompt = 0; prompt <= 4; ++prompt)
        EXPECT_EQ(Qvpf::AccountingIdOption(prompt), prompts[prompt]);
    EXPECT_EQ(Qvpf::AccountingIdOption(-1), "Both");
    // The creaser counts just together with the trimmer: without a trimmer the result is "False"
    // even when the creaser is "True".
    EXPECT_EQ(Qvpf::TwoSidedTrimmerOption("True", "True"), "TrueWithCreaser");
    EXPECT_EQ(Qvpf::TwoSidedTrimmerOption("True", ""), "True");
    EXPECT_EQ(Qvpf::TwoSidedTrimmerOption("False", "True"), "False");
    EXPECT_EQ(Qvpf::TwoSidedTrimmerOption("", ""), "False");
}

} // namespace

namespace {

// The index is the tray's place in the device's list and the number is what its settings are named
// by; the two drift apart. In "4TrayHC" indexes 2 and 3 take numbers 5 and 6. Index 4 is left out
// unless the composition is "5Tray", so 6 trays give five entries there.
TEST(OptionRulesTest, TheFifthTrayIsReadOnlyForFiveTraysAndEachTrayTakesItsNumber)
{
    using Trays = std::vector<std::pair<uint16_t, uint32_t>>;
    const struct
    {
        const char* composition;
        int32_t count;
        Trays trays;
    } cases[] = {
        {"4TrayHC", 4, {{0, 1}, {1, 2}, {2, 5}, {3, 6}}},
        {"4TrayHC", 6, {{0, 1}, {1, 2}, {2, 5}, {3, 6}, {5, 7}}},
        {"5Tray", 6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 9}, {5, 6}}},
        {"3Tray", 2, {{0, 1}, {1, 2}}},
        {"3Tray", 0, {}},
        {"3Tray", -3, {}},
        // Counted as a signed 16-bit number.
        {"3Tray", 0x10002, {{0, 1}, {1, 2}}},
        {"3Tray", 0x8000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.composition << " " << c.count);
        Trays trays;
        // The results are copied into plain pairs, which can be compared and printed as a whole
        // list.
        for (const Qvpf::InputTrayNumber& tray : Qvpf::InputTrayNumbers(c.composition, c.count))
            trays.emplace_back(tray.index, tray.number);
        EXPECT_EQ(trays, c.trays);
    }
}

TEST(OptionRulesTest, ATraysSettingsAreNamedByItsNumber)
{
    // The width is larger than the length here, while the size text puts the shorter side first;
    // the expected entries keep both as given.
    const Qvpf::TraySettings tray{"*Size:2100,2970", "SEF", "Plain", "White", 2970, 2100};
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"PaperSize_Tray6", "*Size:2100,2970"}, {"PaperDirection_Tray6", "SEF"},
        {"PaperType_Tray6", "Plain"},           {"PaperColor_Tray6", "White"},
        {"PaperWidth_Tray6", "2970"},           {"PaperLength_Tray6", "2100"},
    };
    // The entries are compared as a list, so their order counts as well as their names.
    EXPECT_EQ(Qvpf::TraySettingEntries(6, tray), expected);
}

} // namespace

namespace {

// Paper types and colours as the description names them for the device.
class CPaperManager : public QvTest::CCapsTestManager
{
public:
    // "White" has no device name, so the colour table alone can find it. "Lilac" is in no table
    // and has to be found by its device name. "Custom_Paper02" has a name with a capital P, which
    // the lowercase table does not match.
    CPaperManager()
    {
        options["PaperType"] = {"Plain", "Thick1", "Custom_Paper02"};
        text[{"PaperType", "Plain", "*QuillonName:"}] = "plain";
        text[{"PaperType", "Thick1", "*QuillonName:"}] = "heavyweight@1";
        text[{"PaperType", "Custom_Paper02", "*QuillonName:"}] = "customPaper2";
        options["PaperColor"] = {"White", "Lilac"};
        text[{"PaperColor", "Lilac", "*QuillonName:"}] = "lilac";
    }
};

// A table match is taken even when the option is not in the model's list: "customtype3" gives
// "Custom_Paper03" though only "Custom_Paper02" is listed. When neither way matches, the option is
// "*Undefined" and a custom name that was split off is dropped.
TEST(OptionRulesTest, PaperTypesAndColoursMatchByTableThenByTheirDeviceNames)
{
    CPaperManager manager;
    const struct
    {
        bool colour;
        const char* text;
        const char* option;
        const char* customName; // null: none
    } cases[] = {
        {false, "plain", "Plain", nullptr},
        {false, "heavyweight 1", "Thick1", nullptr},
        {false, "heavyweight@1", "*Undefined", nullptr},
        {false, "customtype3", "Custom_Paper03", nullptr},
        {false, "custompaper40", "Custom_Paper40", nullptr},
        // A custom name goes with the option found by its device name.
        {false, "customPaper2(Letterhead)", "Custom_Paper02", "Letterhead"},
        {false, "customPaper9(Letterhead)", "*Undefined", nullptr},
        {false, "glossy", "*Undefined", nullptr},
        {true, "white", "White", nullptr},
        {true, "custom3(Rose)", "Custom03", "Rose"},
        {true, "lilac", "Lilac", nullptr},
        {true, "Lilac", "*Undefined", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Qvpf::PaperMatch match = c.colour ? Qvpf::MatchPaperColour(manager, c.text)
                                                : Qvpf::MatchPaperType(manager, c.text);
        EXPECT_EQ(match.option, c.option);
        EXPECT_EQ(match.customName.value_or("(none)"),
                  c.customName != nullptr ? c.customName : "(none)");
    }
}

} // namespace
