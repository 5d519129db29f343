// The render settings: the lookup's widths, defaults of both device kinds,
// core answers, derived values, applicability, the hot cache and the setting writer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "tests/render/CoreAnswers.h"

namespace {

using namespace Qvpf;

using CCoreAnswers = QvTest::CCoreAnswers;

// A device with just enough set for settings reads. The pdev holds a pointer to the core member
// beside it, so an object must stay where it was built; a copy would still point at the first
// one's core.
struct CSettingsDevice
{
    RmPdev pdev;
    CCoreAnswers core;
    explicit CSettingsDevice(uint8_t kind, bool withCore = true)
    {
        pdev.magic = pdev.closingMagic = kRmPdevMagic;
        pdev.colorDeviceKind = kind;
        // Without a core, reads can only be answered from the defaults, which is how the default
        // tests isolate them.
        pdev.deviceModel = withCore ? &core : nullptr;
        // Loads the cache template unfilled, so answers a test sets after construction are still
        // seen.
        CacheRmSettings(&pdev, false);
    }
};

constexpr uint8_t kColour = 2;
constexpr uint8_t kMono = 1;

struct CRead
{
    uint32_t status;
    uint16_t type;
    uint32_t width;
    uint64_t value;
};

// Type and width go in as a request and come back as what was used. Zero for both leaves the
// choice to the setting itself.
CRead Read(RmPdev& pdev, uint16_t id, uint16_t type = 0, uint32_t width = 0)
{
    // The value must start at 0, because a narrow result may overwrite only its low bytes, as the
    // ZeroSettingValue test shows.
    CRead r{0, type, width, 0};
    r.status = GetRmSetting(id, &pdev, &r.type, &r.width, &r.value);
    return r;
}

// String values travel as an address inside the 64-bit value. The text is copied up to its
// terminator, so the reference must not be null; a record setting's value cannot be passed here.
std::u16string Text(uint64_t reference)
{
    return reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(reference));
}

// The rows themselves are checked against their source by the generated-files test; here the
// lookup answers every row with the width of its type.
TEST(RmSettingsTest, LookupGivesEachRowTheWidthOfItsType)
{
    const RmPdev pdev;
    size_t rows = 0;
    // The counter is wider than the id on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        const DefaultSettingLookup found = LookupDefaultSetting(&pdev, static_cast<uint16_t>(id));
        if (!found.found)
            continue;
        ++rows;
        const uint32_t width = found.type == 6 || found.type == 9   ? 8
                               : found.type == 8                    ? 1
                               : found.type == 2 || found.type == 3 ? 2
                                                                    : 4;
        EXPECT_EQ(found.width, width) << id;
        // A capacity is present exactly for the two 8-byte types, whose value is a reference and
        // not the number itself.
        EXPECT_EQ(found.capacity != 0, found.type == 6 || found.type == 9) << id;
    }
    // The exact row count catches a row lost from or added to the table, which the width checks
    // alone would pass.
    EXPECT_EQ(rows, 1165u);
}

TEST(RmSettingsTest, DefaultsFollowTheDeviceKind)
{
    // Rows with two different values depend on the device kind; rows with equal values check that
    // the kind leaves them alone.
    const struct
    {
        uint16_t id;
        uint64_t colour, mono;
    } cases[] = {
        {270, 0, 1},
        {20, 300, 600},
        {21, 300, 600},
        {15, 2, 1},
        {261, 0x20086940, 0x20080940},
        {8205, 0x01020008, 0x01010904},
        {341, 200, 300},
        {450, 3, 0},
        {5137, 1, 3},
        {8, 9, 9},
        {362, 0x80000000, 0x80000000},
        {5908, 2100, 2100},
        {6311, 17, 17},
        {29253, 0, 0},
        {29244, 10000, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        for (uint8_t kind : {kColour, kMono}) {
            CSettingsDevice d(kind, false);
            const CRead r = Read(d.pdev, c.id);
            ASSERT_EQ(r.status, kRmSettingOk);
            EXPECT_EQ(r.value, kind == kMono ? c.mono : c.colour);
        }
    }
}

TEST(RmSettingsTest, StringDefaultsReportTheirByteLength)
{
    CSettingsDevice colour(kColour, false);
    CSettingsDevice mono(kMono, false);
    CRead r = Read(colour.pdev, 1);
    ASSERT_EQ(r.status, kRmSettingOk);
    EXPECT_EQ(Text(r.value), u"QV Vantor Color 7");
    EXPECT_EQ(r.type, kRmTypeString);
    // The width counts bytes with the terminator: 17 characters plus one, times two, is 36.
    EXPECT_EQ(r.width, 36u);
    EXPECT_EQ(Text(Read(mono.pdev, 259).value), u"QV Vantor 5");
    EXPECT_EQ(Text(Read(mono.pdev, 5121).value), u"UnknownUser");
    EXPECT_EQ(Text(Read(colour.pdev, 1829).value), u"C:\\Halden Morvik\\form");
    EXPECT_EQ(Text(Read(colour.pdev, 5948).value), u"ユーザー定義20");
    EXPECT_EQ(Text(Read(colour.pdev, 436).value), std::u16string(1, u'\x0001'));
    // A numeric default reports width 0.
    r = Read(colour.pdev, 8);
    EXPECT_EQ(r.width, 0u);
    // A string nothing answers and without a row fails, leaving the shared empty string.
    r = Read(colour.pdev, 29300, kRmTypeString, 8);
    EXPECT_EQ(r.status, kRmSettingUnavailable);
    EXPECT_EQ(Text(r.value), u"");
    // The width is still the 8 that was passed in, so only the status tells this failure from an
    // empty string.
    EXPECT_EQ(r.width, 8u);
}

TEST(RmSettingsTest, CoreAnswersComeFirst)
{
    CSettingsDevice d(kColour);
    d.core.ints[8] = 8;
    d.core.ints[29253] = 0x12345;
    d.core.ints[1289] = 1;
    d.core.strings[1] = u"Core name";
    EXPECT_EQ(Read(d.pdev, 8).value, 8u);
    const CRead wide = Read(d.pdev, 29253);
    EXPECT_EQ(wide.value, 0x2345u) << "no row: asked as a 16-bit value";
    // Naming a 32-bit type recovers the whole 0x12345 that the untyped read above cut to 0x2345.
    EXPECT_EQ(Read(d.pdev, 29253, kRmTypeUInt32, 4).value, 0x12345u);
    EXPECT_EQ(Read(d.pdev, 1289).value, 1u);
    EXPECT_EQ(Text(Read(d.pdev, 1).value), u"Core name");
    // A bit the core does not answer reads 0, whatever the image's flag word holds.
    EXPECT_EQ(Read(d.pdev, 1290).value, 0u);
    EXPECT_EQ(Read(d.pdev, 1290).status, kRmSettingOk);
    // Record settings always give a null reference.
    d.core.ints[304] = 77;
    // The core does hold 77 for this id, so the zero shows that the answer is ignored and not
    // merely absent.
    const CRead font = Read(d.pdev, 304);
    EXPECT_EQ(font.status, kRmSettingOk);
    EXPECT_EQ(font.value, 0u);
    EXPECT_EQ(font.width, 8u);
}

TEST(RmSettingsTest, DerivedSettings)
{
    CSettingsDevice d(kColour);
    EXPECT_EQ(Read(d.pdev, 346).value, 0u) << "the image holds 1, resolution is 300";
    // Setting 346 is worked out from the resolution in setting 20 at each read: 600 gives 1, while
    // 300 and 1200 give 0. Both read functions must agree on it.
    d.core.ints[20] = 600;
    EXPECT_EQ(Read(d.pdev, 346).value, 1u);
    EXPECT_EQ(QueryRmSetting(&d.pdev, 346, kRmTypeByte, 1), 1u);
    d.core.ints[20] = 1200;
    EXPECT_EQ(QueryRmSetting(&d.pdev, 346, kRmTypeByte, 1), 0u);
    // Setting 336 switches 8205 away from the colour default, and clearing it brings that default
    // back, so nothing derived is kept between reads.
    d.core.ints[336] = 1;
    EXPECT_EQ(Read(d.pdev, 8205).value, 0x01010802u);
    EXPECT_EQ(QueryRmSetting(&d.pdev, 8205, kRmTypeUInt32, 4), 0x01010802u);
    d.core.ints[336] = 0;
    EXPECT_EQ(QueryRmSetting(&d.pdev, 8205, kRmTypeUInt32, 4), 0x01020008u);
}

// QueryRmSetting answers 0 for a setting whose controlling setting rules it out, even when the
// core holds a value. Every id read here has a nonzero answer or must fail, so a zero can only
// come from the rule.
TEST(RmSettingsTest, ApplicabilityRules)
{
    CSettingsDevice d(kMono);
    d.core.ints[270] = 1;
    d.core.ints[392] = 5;
    d.core.ints[454] = 7;
    d.core.ints[293] = 3;
    d.core.ints[275] = 9;
    d.core.ints[289] = 4;
    d.core.ints[271] = 0x108;
    d.core.ints[1307] = 1;
    // Settings 392 and 454 depend on 270 in opposite ways: with 270 at 1 only 454 is readable,
    // with 270 at 0 only 392.
    EXPECT_EQ(QueryRmSetting(&d.pdev, 392, kRmTypeUInt32, 4), 0u);
    EXPECT_EQ(QueryRmSetting(&d.pdev, 454, kRmTypeByte, 1), 7u);
    // Setting 275 is ruled out while 293 is 3 and returns its 9 once 293 is 4; 289 already applies
    // at 3.
    EXPECT_EQ(QueryRmSetting(&d.pdev, 275, kRmTypeInt16, 2), 0u);
    EXPECT_EQ(QueryRmSetting(&d.pdev, 289, kRmTypeInt16, 2), 4u);
    EXPECT_EQ(QueryRmSetting(&d.pdev, 1307, kRmTypeBool, 4), 1u) << "low byte of 271 is 8";
    d.core.ints[293] = 4;
    EXPECT_EQ(QueryRmSetting(&d.pdev, 275, kRmTypeInt16, 2), 9u);
    d.core.ints[270] = 0;
    EXPECT_EQ(QueryRmSetting(&d.pdev, 454, kRmTypeByte, 1), 0u);
    EXPECT_EQ(QueryRmSetting(&d.pdev, 392, kRmTypeUInt32, 4), 5u);
    EXPECT_EQ(CheckSettingApplies(1308, &d.pdev), 2);
    // A string setting that does not apply cannot be zeroed: the read fails.
    d.core.ints[293] = 1;
    // The failure code comes back in place of the value, so a caller reading strings must compare
    // with it before using the result as an address.
    EXPECT_EQ(QueryRmSetting(&d.pdev, 1832, kRmTypeString, 8), kRmSettingMissing);
    // GetRmSettingValue folds its failures into 0: a setting that does not apply, a null device
    // and a type that does not suit the setting look the same as a true zero.
    EXPECT_EQ(GetRmSettingValue(&d.pdev, 275, kRmTypeInt16), 0u);
    EXPECT_EQ(GetRmSettingValue(nullptr, 8, kRmTypeInt16), 0u);
    EXPECT_EQ(GetRmSettingValue(&d.pdev, 8, 9), 0u);
}

TEST(RmSettingsTest, HotCacheWidthsAndReset)
{
    CSettingsDevice d(kColour);
    // The value needs two bytes so that narrowing shows: 0x0201 is stored as 0x01, and a later
    // 16-bit read cannot bring the high byte back.
    d.core.ints[455] = 0x0201;
    d.core.ints[20] = 600;
    CacheRmSettings(&d.pdev, true);
    EXPECT_NE(d.pdev.shellFlags & kShellHotSettingsCached, 0u);
    d.core.ints[455] = 0x55;
    d.core.ints[20] = 300;
    // The count is taken after the fill, so an unchanged count below proves that the reads never
    // reached the core, whose answers have just been changed.
    const int asks = d.core.intAsks;
    // Cached as a byte: the low byte only, and a fixed width of 2 copies two bytes of the word.
    CRead r = Read(d.pdev, 455);
    EXPECT_EQ(r.value, 0x01u);
    EXPECT_EQ(r.type, kRmTypeByte);
    EXPECT_EQ(r.width, 1u);
    r = Read(d.pdev, 455, kRmTypeUInt16, 2);
    EXPECT_EQ(r.value, 0x01u);
    EXPECT_EQ(Read(d.pdev, 20).value, 600u);
    EXPECT_EQ(d.core.intAsks, asks);
    // A reset reloads the template without filling: reads go to the core again.
    CacheRmSettings(&d.pdev, false);
    EXPECT_EQ(d.pdev.shellFlags & kShellHotSettingsCached, 0u);
    EXPECT_EQ(Read(d.pdev, 455).value, 0x55u);
    EXPECT_EQ(Read(d.pdev, 20).value, 300u);
}

TEST(RmSettingsTest, SetterWritesNumbersThroughTheCore)
{
    CSettingsDevice d(kColour);
    d.core.ints[270] = 0;
    CacheRmSettings(&d.pdev, true);
    // A write goes to the core only. With the cache filled, reads keep giving the old value until
    // CacheRmSettings runs again.
    EXPECT_EQ(SetRmSetting(270, &d.pdev, 1), kRmSettingOk);
    EXPECT_EQ(d.core.written[270], 1);
    EXPECT_EQ(Read(d.pdev, 270).value, 0u) << "the hot cache is left alone";
    EXPECT_EQ(SetRmSetting(1, &d.pdev, 5), kRmSettingOk) << "strings are not written";
    // Records, like strings, report success without a write, so an OK status does not prove that
    // anything was stored.
    EXPECT_EQ(SetRmSetting(304, &d.pdev, 5), kRmSettingOk);
    EXPECT_FALSE(d.core.written.contains(1));
    EXPECT_EQ(SetRmSetting(29253, &d.pdev, 1), kRmSettingUnavailable) << "no row";
    // Setting 8 has a row but was given no answer in this core, so the refusal comes from the core
    // and not from the lookup.
    EXPECT_EQ(SetRmSetting(8, &d.pdev, 1), kRmSettingUnavailable) << "the core refuses";
    CSettingsDevice bare(kColour, false);
    EXPECT_EQ(SetRmSetting(270, &bare.pdev, 1), kRmSettingUnavailable);
}

TEST(RmSettingsTest, ZeroValuesAndDefaultGaps)
{
    uint64_t value = ~0ull;
    // A string has no zero to write, so the call fails and leaves the value untouched; this is why
    // a string that does not apply cannot be read.
    EXPECT_EQ(ZeroSettingValue(1, &value, kRmTypeString, 8), kRmSettingUnavailable);
    EXPECT_EQ(value, ~0ull);
    EXPECT_EQ(ZeroSettingValue(5, &value, kRmTypeInt16, 2), kRmSettingOk);
    // Only the two bytes of the requested width are cleared. The upper six keep their old content,
    // so callers must initialise the whole value.
    EXPECT_EQ(value, 0xFFFFFFFFFFFF0000ull);
    CSettingsDevice d(kColour, false);
    // 14 and 392-403 have no default; they read the zero of their type.
    EXPECT_EQ(Read(d.pdev, 14).value, 0u);
    // Asked directly, the reader of defaults reports the gap as unavailable instead of supplying a
    // zero. Type and width are copied from the row because the call takes them by pointer.
    const DefaultSettingLookup row = LookupDefaultSetting(&d.pdev, 400);
    uint16_t type = row.type;
    uint32_t width = row.width;
    EXPECT_EQ(ReadDefaultSetting(400, &d.pdev, &type, &width, row.capacity, &value, row.location),
              kRmSettingUnavailable);
}

} // namespace
