// Tests of the screening, colour-processing and resolution tables: over every condition no two
// rules of a table match, and the laid-out tables answer as the device's rows say.
#include "core/jobcontrol/ImageRuleTables.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace Qvpf;
using namespace Qvpf::ImageCode;

// Every value a field can take: 0 (unread or unlisted) or one of its bits.
std::vector<uint16_t> Codes(int bits)
{
    // Codes(3) gives {0, 1, 2, 4}: one more value than there are bits, and never two bits joined.
    // A condition holds one value per field, while a rule's mask may join several.
    std::vector<uint16_t> codes{0};
    for (int i = 0; i < bits; ++i)
        codes.push_back(static_cast<uint16_t>(1u << i));
    return codes;
}

// Counts on past the first match instead of stopping there, so an overlap shows up as 2 or more.
// FindRule hands back a single rule and could not reveal it.
template <class Rule, class Condition>
int MatchCount(std::span<const Rule> rules, const Condition& condition)
{
    int count = 0;
    for (const Rule& rule : rules)
        count += Matches(rule.mask, condition) ? 1 : 0;
    return count;
}

// Walks the full product of field values for each table and keeps the highest match count seen.
// The cost stays small because each field adds just one value per bit: the screening sweep tries 5
// * 4 * 5 * 8 * 7 * 3 * 3 = 50400 conditions per table.
TEST(ImageRuleTablesTest, NoTwoRulesOfATableMatchOneCondition)
{
    // Each count equals the number of constants that the cases further down use for that field,
    // such as four modes and six screens. A field that gains a bit needs its count raised here, or
    // conditions with the new bit go untested without any failure.
    const auto modes = Codes(4), colours = Codes(3), qualities = Codes(4), types = Codes(7),
               screens = Codes(6), onOff = Codes(2);
    // The tables are listed by hand, so a new enumerator has to be added here to be swept.
    for (const EScreeningTable table :
         {EScreeningTable::Kelos, EScreeningTable::Laser, EScreeningTable::Zero,
          EScreeningTable::Mono, EScreeningTable::KelosV2}) {
        // Names the table by its enum number in a failure message, since the check after the loops
        // knows nothing but the worst count.
        SCOPED_TRACE(static_cast<int>(table));
        const auto rules = ScreeningTable(table);
        // Reset for each table, so that one table's overlap is not reported against the next.
        int worst = 0;
        // The loops run in the field order of ScreeningCondition, because the braces fill it by
        // position: mode, colour, quality, type, screen, guarantee, halftone. The last two both
        // run over onOff, so swapping them would still compile.
        for (const uint16_t m : modes)
            for (const uint16_t c : colours)
                for (const uint16_t q : qualities)
                    for (const uint16_t t : types)
                        for (const uint16_t s : screens)
                            for (const uint16_t g : onOff)
                                for (const uint16_t h : onOff)
                                    worst = std::max(
                                        worst,
                                        MatchCount(rules, ScreeningCondition{m, c, q, t, s, g, h}));
        // Exactly 1 guards both sides: 2 or more means that two rules overlap and the answer would
        // depend on their order, and 0 means that no condition reached a rule, as with an empty
        // table. It does not say that every condition has a rule; many have none.
        EXPECT_EQ(worst, 1);
    }
    // Same sweep with another condition: no screen and no halftone, but dual-colour mode and
    // natural picture in their place. That makes 5 * 4 * 5 * 8 * 3 * 3 * 3 = 21600 conditions per
    // table.
    for (const EColorProcessingTable table :
         {EColorProcessingTable::Kelos, EColorProcessingTable::Zero}) {
        SCOPED_TRACE(static_cast<int>(table));
        const auto rules = ColorProcessingTable(table);
        int worst = 0;
        for (const uint16_t m : modes)
            for (const uint16_t c : colours)
                for (const uint16_t q : qualities)
                    for (const uint16_t t : types)
                        for (const uint16_t g : onOff)
                            for (const uint16_t d : onOff)
                                for (const uint16_t n : onOff)
                                    worst = std::max(worst,
                                                     MatchCount(rules, ColorProcessingCondition{
                                                                           m, c, q, t, g, d, n}));
        // A lookup for gray must come back empty, which the mask check that follows pins down for
        // each rule and the kGray case of the colour-processing test shows from outside.
        EXPECT_EQ(worst, 1);
        // No rule names gray output.
        for (const ColorProcessingRule& rule : rules)
            EXPECT_EQ(rule.mask.outputColor & kGray, 0);
    }
    // The resolution tables depend on four fields, so 5 * 4 * 3 * 3 = 180 conditions cover one of
    // them.
    for (const EResolutionTable table :
         {EResolutionTable::Kelos, EResolutionTable::Vud, EResolutionTable::Zero,
          EResolutionTable::Mono, EResolutionTable::KelosV2}) {
        SCOPED_TRACE(static_cast<int>(table));
        const auto rules = ResolutionTable(table);
        int worst = 0;
        // Quality comes before colour here, unlike in the two sweeps above, because
        // ResolutionCondition starts with the quality. Halftone then precedes guarantee, again the
        // reverse of ScreeningCondition.
        for (const uint16_t q : qualities)
            for (const uint16_t c : colours)
                for (const uint16_t h : onOff)
                    for (const uint16_t g : onOff)
                        worst = std::max(worst, MatchCount(rules, ResolutionCondition{q, c, h, g}));
        EXPECT_EQ(worst, 1);
    }
}

// The sweep above cannot notice a row that was dropped, since fewer rules never cause an overlap;
// the sizes can. The loop at the end checks the screen masks: a rule outside the mono table either
// takes any screen, and so has both original bits, or has neither of them.
TEST(ImageRuleTablesTest, TablesHoldTheirRuleCounts)
{
    // Eleven blocks of six; KelosV2 splits the Presentation screen Auto off, ZUVO as well and
    // splits the gray block by halftone.
    EXPECT_EQ(ScreeningTable(EScreeningTable::Kelos).size(), 66u);
    EXPECT_EQ(ScreeningTable(EScreeningTable::Laser).size(), 66u);
    // 11 * 6 = 66 rows, and one more for the Presentation screen Auto.
    EXPECT_EQ(ScreeningTable(EScreeningTable::KelosV2).size(), 67u);
    // 66 rows, one for the Presentation screen Auto and one for gray at standard quality with
    // halftone Off, which makes 68.
    EXPECT_EQ(ScreeningTable(EScreeningTable::Zero).size(), 68u);
    EXPECT_EQ(ScreeningTable(EScreeningTable::Mono).size(), 10u);
    EXPECT_EQ(ColorProcessingTable(EColorProcessingTable::Kelos).size(), 54u);
    EXPECT_EQ(ColorProcessingTable(EColorProcessingTable::Zero).size(), 30u);
    EXPECT_EQ(ResolutionTable(EResolutionTable::Kelos).size(), 8u);
    EXPECT_EQ(ResolutionTable(EResolutionTable::Vud).size(), 8u);
    EXPECT_EQ(ResolutionTable(EResolutionTable::Zero).size(), 9u);
    EXPECT_EQ(ResolutionTable(EResolutionTable::KelosV2).size(), 9u);
    EXPECT_EQ(ResolutionTable(EResolutionTable::Mono).size(), 6u);
    // The original screens are the mono imager's only.
    for (const EScreeningTable table : {EScreeningTable::Kelos, EScreeningTable::Laser,
                                        EScreeningTable::Zero, EScreeningTable::KelosV2})
        for (const ScreeningRule& rule : ScreeningTable(table))
            EXPECT_EQ(rule.mask.screen & (kOriginal1 | kOriginal2),
                      rule.mask.screen == kAnyCode ? (kOriginal1 | kOriginal2) : 0);
}

// The screen numbers of a condition; {0, 0, 0} when no rule matches.
std::array<uint32_t, 3> Screens(EScreeningTable table, ScreeningCondition condition)
{
    // Goes through the same lookup as a caller would, so the cases test table and search together.
    const ScreeningRule* rule = FindRule(ScreeningTable(table), condition);
    // Zeros stand for no match so that hits and misses fit in one list of expected values. This
    // works as long as no row under test really holds three zeros, because the two could not be
    // told apart.
    if (rule == nullptr)
        return {0, 0, 0};
    // The order is tscr, gscr, iscr. Most cases expect three equal numbers, so a mix-up of the
    // fields would show up just in those that expect {3, 6, 5}.
    return {rule->tscr, rule->gscr, rule->iscr};
}

// Many cases come in near pairs that change few fields, to show which one decides. With KelosV2
// and Presentation at standard quality, kScreenAuto gives {3, 6, 5} and kScreenStandard gives {5,
// 5, 5}; the same kScreenAuto condition in Kelos gives {5, 5, 5}.
TEST(ImageRuleTablesTest, ScreeningRowsAnswerAsTheBlockSays)
{
    using T = EScreeningTable;
    const struct
    {
        T table;
        // The last two values are filled from the same kOff and kOn, so a swapped pair compiles
        // and quietly tests another condition.
        ScreeningCondition condition; // mode, colour, quality, type, screen, guarantee, halftone
        std::array<uint32_t, 3> expected;
    } cases[] = {
        // B1 to B6 of the gray group, Kelos and the laser.
        {T::Kelos, {kRecommended, kGray, kStandard, kPhoto, kScreenAuto, kOff, kOn}, {5, 5, 5}},
        {T::Kelos, {kRecommended, kGray, kHalfSpeed, kPhoto, kFineness, kOff, kOff}, {3, 3, 3}},
        {T::Kelos, {kRecommended, kGray, kHighQuality, kWeb, kGradation, kOff, kOn}, {6, 6, 6}},
        {T::Kelos, {kRecommended, kGray, kStandard, kWeb, kOriginal1, kOn, kOn}, {1, 1, 1}},
        {T::Kelos, {kRecommended, kGray, kHighResolution, kCad, kGradation, kOn, kOn}, {2, 2, 2}},
        {T::Kelos,
         {kRecommended, kGray, kHighResolution, kCad, kFineness, kOff, kOn},
         {11, 11, 11}},
        {T::Laser, {kRecommended, kAuto, kStandard, kPhoto, kScreenStandard, kOff, kOn}, {4, 4, 4}},
        {T::Laser, {kRecommended, kAuto, kStandard, kPhoto, kFineness, kOff, kOn}, {4, 4, 4}},
        // CAD: the screen Auto goes with Fineness.
        {T::Kelos, {kRecommended, kAuto, kStandard, kCad, kScreenAuto, kOff, kOn}, {3, 3, 3}},
        {T::Kelos, {kRecommended, kAuto, kStandard, kCad, kScreenStandard, kOff, kOn}, {5, 5, 5}},
        {T::Kelos,
         {kRecommended, kAuto, kHighResolution, kCad, kScreenAuto, kOff, kOn},
         {11, 11, 11}},
        // Image type Off has no block; the original screens only B4 takes.
        {T::Kelos, {kRecommended, kAuto, kStandard, kTypeOff, kScreenAuto, kOff, kOn}, {0, 0, 0}},
        {T::Kelos, {kRecommended, kAuto, kStandard, kPhoto, kOriginal2, kOff, kOn}, {0, 0, 0}},
        {T::Kelos, {kIcm, kAuto, kStandard, kTypeOff, kFineness, kOff, kOn}, {3, 3, 3}},
        {T::Kelos,
         {kComplementary, kDualColor, kStandard, kPhoto, kScreenAuto, kOff, kOn},
         {5, 5, 5}},
        // Presentation's screen Auto in KelosV2 and ZUVO; Kelos keeps B1.
        {T::KelosV2,
         {kRecommended, kAuto, kStandard, kPresentation, kScreenAuto, kOff, kOn},
         {3, 6, 5}},
        {T::KelosV2,
         {kRecommended, kAuto, kStandard, kPresentation, kScreenStandard, kOff, kOn},
         {5, 5, 5}},
        {T::Zero,
         {kRecommended, kAuto, kHighQuality, kPresentation, kScreenAuto, kOff, kOff},
         {3, 6, 5}},
        {T::Kelos,
         {kRecommended, kAuto, kStandard, kPresentation, kScreenAuto, kOff, kOn},
         {5, 5, 5}},
        // ZUVO's gray block: B1 to B3 need halftone On; Standard with halftone Off gives 1.
        {T::Zero, {kRecommended, kGray, kStandard, kPhoto, kScreenAuto, kOff, kOn}, {5, 5, 5}},
        {T::Zero, {kRecommended, kGray, kStandard, kPhoto, kScreenAuto, kOff, kOff}, {1, 1, 1}},
        {T::Zero, {kRecommended, kGray, kHighQuality, kPhoto, kScreenAuto, kOff, kOff}, {0, 0, 0}},
        {T::Zero, {kRecommended, kAuto, kHighQuality, kPhoto, kScreenAuto, kOff, kOff}, {5, 5, 5}},
        // Mono: gray only, the original screens at high resolution.
        {T::Mono, {kRecommended, kGray, kHalfSpeed, kPhoto, kFineness, kOn, kOn}, {2, 2, 2}},
        {T::Mono, {kRecommended, kGray, kHighQuality, kPhoto, kGradation, kOff, kOn}, {6, 6, 6}},
        {T::Mono,
         {kRecommended, kGray, kHighResolution, kPhoto, kOriginal1, kOff, kOn},
         {13, 13, 13}},
        {T::Mono,
         {kRecommended, kGray, kHighResolution, kPhoto, kOriginal2, kOff, kOn},
         {14, 14, 14}},
        {T::Mono, {kRecommended, kAuto, kStandard, kPhoto, kScreenAuto, kOff, kOn}, {0, 0, 0}},
        // A field left 0 matches nothing, not even a mask of any.
        {T::Kelos, {kRecommended, kGray, kStandard, kPhoto, kScreenAuto, kOff, 0}, {0, 0, 0}},
        {T::Kelos, {0, kDualColor, kStandard, kPhoto, kScreenAuto, kOff, kOn}, {0, 0, 0}},
    };
    // The index, counted from 0, is the one thing that tells failing cases apart, as many of them
    // expect the same numbers.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Screens(cases[i].table, cases[i].condition), cases[i].expected);
    }
}

// Flattens the matching rule to six numbers: the three cpr values, then the three ucr values, each
// in the order t, g, i. No match gives six zeros, which the cases write as empty braces.
std::array<uint32_t, 6> Processing(EColorProcessingTable table, ColorProcessingCondition condition)
{
    const ColorProcessingRule* rule = FindRule(ColorProcessingTable(table), condition);
    if (rule == nullptr)
        return {};
    // In the cases that find a rule, the last three numbers repeat the first three while the
    // guarantee is off and the quality is not kHighResolution; otherwise they are 0. Zero with
    // kTypeStandard shows it: {3, 3, 4, 3, 3, 4} at standard quality becomes {3, 3, 4, 0, 0, 0} at
    // high resolution.
    return {rule->tcpr, rule->gcpr, rule->icpr, rule->tucr, rule->gucr, rule->iucr};
}

// Besides the numbers, the cases pin which conditions stay without a rule. In Kelos, kTypeOff
// finds none with kRecommended but gives {29, 29, 22, 29, 29, 22} with kCms, and kIcm at half
// speed finds none for kPhoto.
TEST(ImageRuleTablesTest, ColorProcessingRowsAnswerAsTheImageTypeNumbersSay)
{
    using T = EColorProcessingTable;
    const struct
    {
        T table;
        // Guarantee and natural picture share kOff and kOn, with the dual-colour mode between
        // them; keep to this order when adding a case.
        ColorProcessingCondition condition; // mode, colour, quality, type, guarantee, dual, natural
        std::array<uint32_t, 6> expected;
    } cases[] = {
        {T::Kelos,
         {kRecommended, kAuto, kStandard, kTypeStandard, kOff, kLightness, kOff},
         {24, 24, 25, 24, 24, 25}},
        {T::Kelos,
         {kRecommended, kAuto, kHalfSpeed, kPresentation, kOff, kSaturation, kOn},
         {26, 26, 22, 26, 26, 22}},
        {T::Kelos,
         {kRecommended, kAuto, kStandard, kPresentation, kOn, kLightness, kOff},
         {5, 5, 6, 0, 0, 0}},
        {T::Kelos,
         {kRecommended, kAuto, kHighResolution, kCad, kOn, kLightness, kOn},
         {13, 13, 1, 0, 0, 0}},
        {T::Kelos, {kRecommended, kAuto, kHighQuality, kPop, kOn, kLightness, kOn}, {}},
        {T::Kelos, {kRecommended, kAuto, kStandard, kTypeOff, kOff, kLightness, kOff}, {}},
        {T::Kelos,
         {kCms, kAuto, kHighQuality, kTypeOff, kOff, kLightness, kOn},
         {29, 29, 22, 29, 29, 22}},
        {T::Kelos, {kIcm, kAuto, kHalfSpeed, kPhoto, kOff, kLightness, kOn}, {}},
        {T::Kelos,
         {kComplementary, kAuto, kStandard, kWeb, kOff, kSaturation, kOff},
         {28, 28, 28, 28, 28, 28}},
        {T::Kelos,
         {kComplementary, kAuto, kHighResolution, kWeb, kOff, kSaturation, kOn},
         {7, 7, 1, 0, 0, 0}},
        {T::Kelos, {kIcm, kDualColor, kStandard, kWeb, kOn, kSaturation, kOn}, {3, 3, 3, 0, 0, 0}},
        {T::Kelos,
         {kRecommended, kDualColor, kHighQuality, kWeb, kOff, kLightness, kOn},
         {28, 28, 28, 28, 28, 28}},
        {T::Kelos, {kRecommended, kGray, kStandard, kPhoto, kOff, kLightness, kOff}, {}},
        {T::Zero,
         {kRecommended, kAuto, kHalfSpeed, kPop, kOff, kLightness, kOn},
         {11, 11, 11, 11, 11, 11}},
        {T::Zero,
         {kRecommended, kAuto, kStandard, kTypeStandard, kOff, kLightness, kOn},
         {3, 3, 4, 3, 3, 4}},
        {T::Zero,
         {kRecommended, kAuto, kHighResolution, kTypeStandard, kOff, kLightness, kOn},
         {3, 3, 4, 0, 0, 0}},
        {T::Zero, {kCms, kAuto, kStandard, kCad, kOff, kLightness, kOn}, {8, 8, 1, 8, 8, 1}},
        {T::Zero, {kCms, kDualColor, kStandard, kCad, kOn, kLightness, kOn}, {7, 7, 7, 0, 0, 0}},
        // Missing dual-colour mode or natural picture matches nothing.
        {T::Zero, {kCms, kAuto, kStandard, kCad, kOff, 0, kOn}, {}},
        {T::Kelos, {kIcm, kAuto, kStandard, kCad, kOff, kLightness, 0}, {}},
    };
    // A failure prints this index and both arrays, so the six numbers can be compared place by
    // place.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Processing(cases[i].table, cases[i].condition), cases[i].expected);
    }
}

// Puts like conditions to different tables, since the tables differ in few places. Gray at
// standard quality with halftone and guarantee off gives 1 bit per pixel in Zero and 8 in KelosV2,
// and half speed has a rule in Zero but none in Kelos.
TEST(ImageRuleTablesTest, ResolutionRowsAnswerPerTable)
{
    using T = EResolutionTable;
    const struct
    {
        T table;
        ResolutionCondition condition; // quality, colour, halftone, guarantee
        // Resolution, bits per pixel, drdm and ddqm; empty braces mean that no rule matches. In
        // Vud, turning the guarantee on for dual colour with halftone off moves the answer from
        // {300, 8, 2, 0} to {600, 1, 1, 0}.
        std::array<uint32_t, 4> expected;
    } cases[] = {
        {T::Kelos, {kStandard, kAuto, kOn, kOff}, {600, 8, 1, 0}},
        {T::Vud, {kStandard, kDualColor, kOff, kOff}, {300, 8, 2, 0}},
        {T::Vud, {kStandard, kDualColor, kOff, kOn}, {600, 1, 1, 0}},
        {T::Vud, {kHighQuality, kGray, kOn, kOn}, {300, 8, 4, 0}},
        {T::Zero, {kStandard, kGray, kOff, kOff}, {600, 1, 1, 1}},
        {T::KelosV2, {kStandard, kGray, kOff, kOff}, {600, 8, 1, 1}},
        {T::Zero, {kHalfSpeed, kAuto, kOn, kOn}, {600, 8, 1, 2}},
        {T::Kelos, {kHalfSpeed, kAuto, kOn, kOn}, {}},
        {T::Mono, {kStandard, kAuto, kOn, kOff}, {}},
        {T::Mono, {kStandard, kGray, kOff, kOff}, {600, 1, 1, 0}},
        {T::Mono, {kHighResolution, kAuto, kOn, kOff}, {1200, 1, 1, 0}},
        {T::KelosV2, {kHighResolution, kGray, kOn, kOff}, {1200, 1, 1, 1}},
        {T::Kelos, {kStandard, kAuto, 0, kOff}, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const ResolutionRule* rule = FindRule(ResolutionTable(cases[i].table), cases[i].condition);
        // Both arms must have one type, so the empty one is spelled out. The other deduces its
        // type from the members, which compiles as long as all four are uint32_t.
        const std::array<uint32_t, 4> got =
            rule == nullptr
                ? std::array<uint32_t, 4>{}
                : std::array{rule->resolution, rule->bitsPerPixel, rule->drdm, rule->ddqm};
        EXPECT_EQ(got, cases[i].expected);
    }
}

} // namespace
