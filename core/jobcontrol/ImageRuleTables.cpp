// The decision tables, laid out at compile time from the device's compact sources: the six-rule
// screening block per group, the per-image-type colour-processing numbers, the resolution rows.
#include "core/jobcontrol/ImageRuleTables.h"

#include <array>
#include <cstddef>

namespace Qvpf {
namespace {

using namespace ImageCode;

// Quality masks used throughout.
constexpr uint16_t kNotHighResolution = kStandard | kHighQuality | kHalfSpeed;
// Leaves out kHalfSpeed, so the colour-processing groups built with this mask have no rule for
// that quality, while those built with kNotHighResolution answer it when the guarantee is Off.
constexpr uint16_t kStandardOrHighQuality = kStandard | kHighQuality;

// A table of at most N rules, filled in order.
template <class Rule, size_t N>
struct RuleList
{
    // Value-initialised because a constexpr object must be fully initialised. Slots from size
    // onwards hold no rule, and View leaves them out.
    std::array<Rule, N> rules{};
    size_t size = 0;

    // There is no run-time bound check. The tables below are constexpr, so adding more than N
    // rules to one of them stops the build; raise the capacity together with the rules.
    constexpr void Add(const Rule& rule) { rules[size++] = rule; }
    // The span points into this list, so the list must outlive it. The tables handed out below are
    // namespace constants and last as long as the program.
    [[nodiscard]] std::span<const Rule> View() const { return {rules.data(), size}; }
};

// ---- Screening ----------------------------------------------------------------------------

constexpr size_t kMaxScreeningRules = 72;
using ScreeningList = RuleList<ScreeningRule, kMaxScreeningRules>;

// The block's three numbers for the guarantee-Off rules with the screens Auto/Standard,
// Fineness and Gradation.
struct BlockNumbers
{
    uint32_t x, y, z;
};

// How a table bends the block of one group.
struct BlockVariant
{
    bool cad = false;              // the screen Auto belongs with Fineness
    bool presentationAuto = false; // the screen Auto of Presentation has its own rule
    bool halftoneSplit = false;    // B1 to B3 need halftone On; halftone Off gives 1
};

// Fills all three numbers of a rule with one value, for rules that do not tell text, graphics and
// images apart.
constexpr ScreeningRule Same(ScreeningCondition mask, uint32_t value)
{
    return {mask, value, value, value};
}

// Appends the rules of one group: guarantee Off by screen, then guarantee On for kStandard, then
// kHighResolution. With n = {5, 3, 6} and no variant, kStandard with kGradation gives 6 when the
// guarantee is Off and 1 when it is On, and kHighResolution with kGradation gives 2. The block has
// no rule for kHighQuality or kHalfSpeed with the guarantee On.
constexpr void AddBlock(ScreeningList& list, uint16_t mode, uint16_t colour, uint16_t imageType,
                        BlockNumbers n, BlockVariant variant)
{
    auto mask = [&](uint16_t quality, uint16_t screen, uint16_t guarantee, uint16_t halftone) {
        return ScreeningCondition{mode, colour, quality, imageType, screen, guarantee, halftone};
    };
    // With the split, the first three rules stop matching halftone Off, and the extra rule further
    // down answers that case for kStandard only.
    const uint16_t b13Halftone = variant.halftoneSplit ? kOn : kAnyCode;
    // These three masks share out the screens: b1Screen and fineScreen serve the guarantee-Off
    // rules beside kGradation, b5Screen and fineScreen the two kHighResolution rules. A screen
    // moved out of one mask has to appear in another rule, or it finds none.
    uint16_t b1Screen = kScreenAuto | kScreenStandard;
    uint16_t fineScreen = kFineness;
    uint16_t b5Screen = kScreenAuto | kScreenStandard | kGradation;
    // Auto moves out of both b1Screen and b5Screen into fineScreen, so with {5, 3, 6} Auto gives 3
    // instead of 5 at kStandard, and 11 instead of 2 at kHighResolution.
    if (variant.cad) {
        b1Screen = kScreenStandard;
        fineScreen = kScreenAuto | kFineness;
        b5Screen = kScreenStandard | kGradation;
    }
    // Only b1Screen gives up Auto here; b5Screen keeps it, so Auto at kHighResolution still gives
    // 2.
    if (variant.presentationAuto) {
        b1Screen = kScreenStandard;
        // This is the one screening rule whose three numbers differ, which is why it does not go
        // through Same.
        list.Add({mask(kNotHighResolution, kScreenAuto, kOff, kAnyCode), 3, 6, 5});
    }
    list.Add(Same(mask(kNotHighResolution, b1Screen, kOff, b13Halftone), n.x));
    list.Add(Same(mask(kNotHighResolution, fineScreen, kOff, b13Halftone), n.y));
    list.Add(Same(mask(kNotHighResolution, kGradation, kOff, b13Halftone), n.z));
    // Without this rule, kStandard with both guarantee and halftone Off would match nothing, since
    // the three rules above now ask for halftone On.
    if (variant.halftoneSplit)
        list.Add(Same(mask(kStandard, kAnyCode, kOff, kOff), 1));
    list.Add(Same(mask(kStandard, kAnyCode, kOn, kAnyCode), 1));
    // The two kHighResolution rules accept either guarantee and either halftone, so only the
    // screen decides between 2 and 11.
    list.Add(Same(mask(kHighResolution, b5Screen, kAnyCode, kAnyCode), 2));
    list.Add(Same(mask(kHighResolution, fineScreen, kAnyCode, kAnyCode), 11));
}

// The six groups, in table order.
constexpr ScreeningList BuildScreeningTable(BlockNumbers n, bool presentationAuto,
                                            bool grayHalftoneSplit)
{
    // Eleven blocks of six rules make 66. The Presentation rule and the halftone rule add one
    // each, so the fullest table holds 68 of the 72 slots.
    ScreeningList list;
    // Gray has a block for kRecommended only, and that block does not look at the image type.
    AddBlock(list, kRecommended, kGray, kAnyCode, n, {.halftoneSplit = grayHalftoneSplit});
    // The Presentation variant is switched on for that one type; the other four get the plain
    // block even when the table asks for presentationAuto.
    for (const uint16_t type : {kTypeStandard, kPhoto, kPresentation, kWeb, kPop})
        AddBlock(list, kRecommended, kAuto, type, n,
                 {.presentationAuto = presentationAuto && type == kPresentation});
    AddBlock(list, kRecommended, kAuto, kCad, n, {.cad = true});
    for (const uint16_t mode : {kIcm, kCms, kComplementary})
        AddBlock(list, mode, kAuto, kAnyCode, n, {});
    // Dual colour uses one block for all modes, so neither mode nor image type changes its
    // numbers.
    AddBlock(list, kAnyCode, kDualColor, kAnyCode, n, {});
    return list;
}

// Covers only kRecommended with gray output. The guarantee matters for kHighQuality alone, where
// the rows ask for Off; kFineness gives 3 there, but 2 at kStandard. The two kOriginal screens
// have rows at kHighResolution only, giving 13 and 14.
constexpr ScreeningList BuildScreeningTableMono()
{
    struct Row
    {
        uint16_t quality, screen, guarantee;
        uint32_t value;
    };
    constexpr uint16_t kStandardOrHalfSpeed = kStandard | kHalfSpeed;
    constexpr uint16_t kAutoOrStandard = kScreenAuto | kScreenStandard;
    constexpr Row kRows[] = {
        {kStandardOrHalfSpeed, kAutoOrStandard, kAnyCode, 1},
        {kStandardOrHalfSpeed, kFineness, kAnyCode, 2},
        {kStandardOrHalfSpeed, kGradation, kAnyCode, 1},
        {kHighQuality, kAutoOrStandard, kOff, 5},
        {kHighQuality, kFineness, kOff, 3},
        {kHighQuality, kGradation, kOff, 6},
        {kHighResolution, kAutoOrStandard | kGradation, kAnyCode, 2},
        {kHighResolution, kFineness, kAnyCode, 11},
        {kHighResolution, kOriginal1, kAnyCode, 13},
        {kHighResolution, kOriginal2, kAnyCode, 14},
    };
    ScreeningList list;
    for (const Row& row : kRows)
        list.Add(
            Same({kRecommended, kGray, row.quality, kAnyCode, row.screen, row.guarantee, kAnyCode},
                 row.value));
    return list;
}

constexpr ScreeningList kScreeningKelos = BuildScreeningTable({5, 3, 6}, false, false);
// Differs from kScreeningKelos only with the guarantee Off: Auto and Standard screens give 4
// instead of 5, and Fineness gives 4 instead of 3.
constexpr ScreeningList kScreeningLaser = BuildScreeningTable({4, 4, 6}, false, false);
// Same numbers as kScreeningKelos, plus the separate Auto rule for Presentation.
constexpr ScreeningList kScreeningKelosV2 = BuildScreeningTable({5, 3, 6}, true, false);
// As kScreeningKelosV2, but gray output also depends on the halftone: Off at kStandard gives 1
// instead of 5, 3 or 6.
constexpr ScreeningList kScreeningZero = BuildScreeningTable({5, 3, 6}, true, true);
constexpr ScreeningList kScreeningMono = BuildScreeningTableMono();

// ---- Colour processing --------------------------------------------------------------------

constexpr size_t kMaxColorProcessingRules = 54;
using ColorProcessingList = RuleList<ColorProcessingRule, kMaxColorProcessingRules>;

// The numbers of one image type under mode Recommended/General and output colour Auto.
struct ImageTypeNumbers
{
    uint16_t imageType;
    // l and li are the numbers used with under-colour removal, s and si those without; the i of
    // each pair is for images. The Zero table takes only s and si and uses them in both cases.
    uint32_t l, li, s, si;
};
constexpr ImageTypeNumbers kImageTypeNumbers[] = {
    {kTypeStandard, 24, 25, 3, 4}, {kPresentation, 26, 27, 5, 6}, {kPhoto, 22, 22, 1, 1},
    {kWeb, 23, 23, 2, 2},          {kPop, 32, 32, 11, 11},        {kCad, 36, 36, 13, 13},
};

// The three rules every group shares: guarantee Off with under-colour removal (a for text and
// graphics, b for images), then guarantee On and HighResolution without it (c and d).
struct TripleNumbers
{
    uint32_t a, b, c, d;
};

// The mask comes by value and is reused for three rules, with quality and guarantee overwritten
// each time. For {29, 22, 8, 1} the first rule holds 29, 29, 22 for processing and the same again
// for removal; the other two hold 8, 8, 1 and leave the removal numbers at the rule's defaults.
constexpr void AddTriple(ColorProcessingList& list, ColorProcessingCondition mask,
                         uint16_t offQuality, TripleNumbers n)
{
    mask.quality = offQuality;
    mask.guarantee = kOff;
    list.Add({mask, n.a, n.a, n.b, n.a, n.a, n.b});
    mask.quality = kStandard;
    mask.guarantee = kOn;
    list.Add({mask, n.c, n.c, n.d});
    mask.quality = kHighResolution;
    mask.guarantee = kAnyCode;
    list.Add({mask, n.c, n.c, n.d});
}

// Quality and guarantee are 0 here, and a 0 mask matches nothing. The result is usable only after
// AddTriple has filled them in.
constexpr ColorProcessingCondition Group(uint16_t mode, uint16_t colour, uint16_t imageType,
                                         uint16_t dualColorMode, uint16_t naturalPicture)
{
    return {mode, colour, 0, imageType, 0, dualColorMode, naturalPicture};
}

// Six image types with six rules each make 36, and the six triples after them add 18. That is
// exactly the 54 slots of the list, so another rule needs a larger kMaxColorProcessingRules.
constexpr ColorProcessingList BuildColorProcessingKelos()
{
    ColorProcessingList list;
    for (const ImageTypeNumbers& t : kImageTypeNumbers) {
        auto mask = [&](uint16_t quality, uint16_t guarantee, uint16_t natural) {
            return ColorProcessingCondition{kRecommended, kAuto,    quality, t.imageType,
                                            guarantee,    kAnyCode, natural};
        };
        list.Add({mask(kNotHighResolution, kOff, kOff), t.l, t.l, t.li, t.l, t.l, t.li});
        // With naturalPicture On, images take the Photo numbers, 22 here and 1 in the rules
        // without removal, while text and graphics keep their own. Presentation thus goes from 26,
        // 26, 27 to 26, 26, 22.
        list.Add({mask(kNotHighResolution, kOff, kOn), t.l, t.l, 22, t.l, t.l, 22});
        list.Add({mask(kStandard, kOn, kOff), t.s, t.s, t.si});
        list.Add({mask(kStandard, kOn, kOn), t.s, t.s, 1});
        list.Add({mask(kHighResolution, kAnyCode, kOff), t.s, t.s, t.si});
        list.Add({mask(kHighResolution, kAnyCode, kOn), t.s, t.s, 1});
    }
    for (const uint16_t mode : {kIcm, kCms})
        AddTriple(list, Group(mode, kAuto, kAnyCode, kAnyCode, kAnyCode), kStandardOrHighQuality,
                  {29, 22, 8, 1});
    AddTriple(list, Group(kComplementary, kAuto, kAnyCode, kAnyCode, kOff), kStandardOrHighQuality,
              {28, 28, 7, 7});
    // Compared with naturalPicture Off just above, only the image numbers change: 28 becomes 22
    // and 7 becomes 1.
    AddTriple(list, Group(kComplementary, kAuto, kAnyCode, kAnyCode, kOn), kStandardOrHighQuality,
              {28, 22, 7, 1});
    // Dual colour is split by dualColorMode, so a condition that holds neither kLightness nor
    // kSaturation finds no rule.
    AddTriple(list, Group(kAnyCode, kDualColor, kAnyCode, kLightness, kAnyCode),
              kStandardOrHighQuality, {28, 28, 7, 7});
    AddTriple(list, Group(kAnyCode, kDualColor, kAnyCode, kSaturation, kAnyCode),
              kStandardOrHighQuality, {24, 24, 3, 3});
    return list;
}

// Each triple repeats its first pair as its second, so the guarantee changes only whether removal
// numbers are given. For kTypeStandard both cases process with 3, 3, 4. The table holds 30 rules.
constexpr ColorProcessingList BuildColorProcessingZero()
{
    ColorProcessingList list;
    for (const ImageTypeNumbers& t : kImageTypeNumbers)
        AddTriple(list, Group(kRecommended, kAuto, t.imageType, kAnyCode, kAnyCode),
                  kNotHighResolution, {t.s, t.si, t.s, t.si});
    for (const uint16_t mode : {kIcm, kCms})
        AddTriple(list, Group(mode, kAuto, kAnyCode, kAnyCode, kAnyCode), kStandardOrHighQuality,
                  {8, 1, 8, 1});
    AddTriple(list, Group(kComplementary, kAuto, kAnyCode, kAnyCode, kAnyCode),
              kStandardOrHighQuality, {7, 7, 7, 7});
    AddTriple(list, Group(kAnyCode, kDualColor, kAnyCode, kAnyCode, kAnyCode),
              kStandardOrHighQuality, {7, 7, 7, 7});
    return list;
}

constexpr ColorProcessingList kColorProcessingKelos = BuildColorProcessingKelos();
constexpr ColorProcessingList kColorProcessingZero = BuildColorProcessingZero();

// ---- Resolution ---------------------------------------------------------------------------

constexpr size_t kResolutionConditions = 9;
using ResolutionList = RuleList<ResolutionRule, kResolutionConditions>;

// One table's answer to one condition row; a resolution of 0 means the table has no rule.
struct ResolutionAnswer
{
    uint32_t resolution, bitsPerPixel, drdm, ddqm;
};

// Only the second answer column uses the two Qci values, and only in its 300 rows; all other
// answers carry kRaster.
constexpr uint32_t kRaster = 1, kQciFast = 2, kQciQuality = 4;
// Only the third and fifth columns set these, and kDdqmHighQuality appears in the kHalfSpeed row
// alone.
constexpr uint32_t kDdqmStandard = 1, kDdqmHighQuality = 2;
constexpr uint16_t kColour = kAuto | kDualColor;

// The condition rows every table shares and each table's answer, in the order of
// EResolutionTable: Kelos, VARIRA/VUDLaser, ZUVO, Mono, KelosV2.
struct ResolutionRow
{
    ResolutionCondition mask;
    std::array<ResolutionAnswer, 5> answers;
};
constexpr ResolutionAnswer kNoRule{0, 0, 0, 0};
// The four gray rows for kStandard stay apart because of the third column: with the last two codes
// kOn, kOff it answers 8 bits, with kOff, kOff only 1, where the other columns answer the same for
// both. The last three rows depend on quality alone.
constexpr ResolutionRow kResolutionRows[kResolutionConditions] = {
    {{kStandard, kColour, kAnyCode, kOff},
     {{{600, 8, kRaster, 0},
       {300, 8, kQciFast, 0},
       {600, 8, kRaster, kDdqmStandard},
       kNoRule,
       {600, 8, kRaster, kDdqmStandard}}}},
    {{kStandard, kColour, kAnyCode, kOn},
     {{{600, 1, kRaster, 0},
       {600, 1, kRaster, 0},
       {600, 1, kRaster, kDdqmStandard},
       kNoRule,
       {600, 1, kRaster, kDdqmStandard}}}},
    {{kStandard, kGray, kOn, kOff},
     {{{600, 8, kRaster, 0},
       {300, 8, kQciFast, 0},
       {600, 8, kRaster, kDdqmStandard},
       {600, 1, kRaster, 0},
       {600, 8, kRaster, kDdqmStandard}}}},
    {{kStandard, kGray, kOn, kOn},
     {{{600, 1, kRaster, 0},
       {600, 1, kRaster, 0},
       {600, 1, kRaster, kDdqmStandard},
       {600, 1, kRaster, 0},
       {600, 1, kRaster, kDdqmStandard}}}},
    {{kStandard, kGray, kOff, kOff},
     {{{600, 8, kRaster, 0},
       {300, 8, kQciFast, 0},
       {600, 1, kRaster, kDdqmStandard},
       {600, 1, kRaster, 0},
       {600, 8, kRaster, kDdqmStandard}}}},
    {{kStandard, kGray, kOff, kOn},
     {{{600, 1, kRaster, 0},
       {600, 1, kRaster, 0},
       {600, 1, kRaster, kDdqmStandard},
       {600, 1, kRaster, 0},
       {600, 1, kRaster, kDdqmStandard}}}},
    {{kHighQuality, kAnyCode, kAnyCode, kAnyCode},
     {{{600, 8, kRaster, 0},
       {300, 8, kQciQuality, 0},
       {600, 8, kRaster, kDdqmStandard},
       {600, 8, kRaster, 0},
       {600, 8, kRaster, kDdqmStandard}}}},
    {{kHighResolution, kAnyCode, kAnyCode, kAnyCode},
     {{{1200, 1, kRaster, 0},
       {1200, 1, kRaster, 0},
       {1200, 1, kRaster, kDdqmStandard},
       {1200, 1, kRaster, 0},
       {1200, 1, kRaster, kDdqmStandard}}}},
    {{kHalfSpeed, kAnyCode, kAnyCode, kAnyCode},
     {{kNoRule,
       kNoRule,
       {600, 8, kRaster, kDdqmHighQuality},
       kNoRule,
       {600, 8, kRaster, kDdqmHighQuality}}}},
};

// Takes one column of kResolutionRows and keeps the row order. The Mono column has no answer for
// the two colour rows and the kHalfSpeed row, so its table ends up with six rules.
constexpr ResolutionList BuildResolutionTable(EResolutionTable table)
{
    ResolutionList list;
    for (const ResolutionRow& row : kResolutionRows) {
        // The enumerator's value is the column index, so a new table needs its enumerator and its
        // column at the same position.
        const ResolutionAnswer& a = row.answers[static_cast<size_t>(table)];
        if (a.resolution != 0)
            list.Add({row.mask, a.resolution, a.bitsPerPixel, a.drdm, a.ddqm});
    }
    return list;
}

// ResolutionTable picks by enumerator value, so this order must follow EResolutionTable. A swapped
// pair would still compile and hand out the wrong table.
constexpr ResolutionList kResolutionTables[] = {
    BuildResolutionTable(EResolutionTable::Kelos),   BuildResolutionTable(EResolutionTable::Vud),
    BuildResolutionTable(EResolutionTable::Zero),    BuildResolutionTable(EResolutionTable::Mono),
    BuildResolutionTable(EResolutionTable::KelosV2),
};

// One common bit is enough, so a mask may list several codes. A field of 0 meets no mask, not even
// kAnyCode: a setting that gave code 0 rules out every rule, including those that do not care
// about it.
constexpr bool Meets(uint16_t mask, uint16_t field)
{
    return (mask & field) != 0;
}

// The first match wins, so where two masks overlap their order in the table decides. The pointer
// refers to the rule inside the table; nothing is copied.
template <class Rule, class Condition>
const Rule* FindFirst(std::span<const Rule> rules, const Condition& condition)
{
    for (const Rule& rule : rules)
        if (Matches(rule.mask, condition))
            return &rule;
    return nullptr;
}

} // namespace

std::span<const ScreeningRule> ScreeningTable(EScreeningTable table)
{
    switch (table) {
    case EScreeningTable::Kelos:
        return kScreeningKelos.View();
    case EScreeningTable::Laser:
        return kScreeningLaser.View();
    case EScreeningTable::Zero:
        return kScreeningZero.View();
    case EScreeningTable::Mono:
        return kScreeningMono.View();
    case EScreeningTable::KelosV2:
        return kScreeningKelosV2.View();
    }
    // Reached only for a value that is no enumerator. FindRule on the empty span then returns
    // null.
    return {};
}

std::span<const ColorProcessingRule> ColorProcessingTable(EColorProcessingTable table)
{
    // Every value other than Zero gets the Kelos table.
    return table == EColorProcessingTable::Zero ? kColorProcessingZero.View()
                                                : kColorProcessingKelos.View();
}

std::span<const ResolutionRule> ResolutionTable(EResolutionTable table)
{
    // The index is not checked, so the argument must be one of the enumerators in
    // kResolutionTables.
    return kResolutionTables[static_cast<size_t>(table)].View();
}

// All seven fields must meet, so a single failing one rejects the rule.
bool Matches(const ScreeningCondition& m, const ScreeningCondition& c)
{
    return Meets(m.mode, c.mode) && Meets(m.outputColor, c.outputColor) &&
           Meets(m.quality, c.quality) && Meets(m.imageType, c.imageType) &&
           Meets(m.screen, c.screen) && Meets(m.guarantee, c.guarantee) &&
           Meets(m.halftone, c.halftone);
}

bool Matches(const ColorProcessingCondition& m, const ColorProcessingCondition& c)
{
    return Meets(m.mode, c.mode) && Meets(m.outputColor, c.outputColor) &&
           Meets(m.quality, c.quality) && Meets(m.imageType, c.imageType) &&
           Meets(m.guarantee, c.guarantee) && Meets(m.dualColorMode, c.dualColorMode) &&
           Meets(m.naturalPicture, c.naturalPicture);
}

// There is no mode or image type here, so neither can change the resolution.
bool Matches(const ResolutionCondition& m, const ResolutionCondition& c)
{
    return Meets(m.quality, c.quality) && Meets(m.outputColor, c.outputColor) &&
           Meets(m.halftone, c.halftone) && Meets(m.guarantee, c.guarantee);
}

// Returns null when no rule fits, for example when a field of the condition is 0, so callers must
// test the result before using it.
const ScreeningRule* FindRule(std::span<const ScreeningRule> rules,
                              const ScreeningCondition& condition)
{
    return FindFirst(rules, condition);
}

const ColorProcessingRule* FindRule(std::span<const ColorProcessingRule> rules,
                                    const ColorProcessingCondition& condition)
{
    return FindFirst(rules, condition);
}

const ResolutionRule* FindRule(std::span<const ResolutionRule> rules,
                               const ResolutionCondition& condition)
{
    return FindFirst(rules, condition);
}

} // namespace Qvpf
