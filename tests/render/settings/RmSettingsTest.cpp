// The render settings: the table against the transcribed list, defaults of both device kinds,
// core answers, derived values, applicability, the hot cache and the setting writer.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "tests/render/CoreAnswers.h"

namespace {

using namespace Qvpf;

using CCoreAnswers = QvTest::CCoreAnswers;

struct CSettingsDevice
{
    RmPdev pdev;
    CCoreAnswers core;
    explicit CSettingsDevice(uint8_t kind, bool withCore = true)
    {
        pdev.magic = pdev.closingMagic = kRmPdevMagic;
        pdev.colorDeviceKind = kind;
        pdev.deviceModel = withCore ? &core : nullptr;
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

CRead Read(RmPdev& pdev, uint16_t id, uint16_t type = 0, uint32_t width = 0)
{
    CRead r{0, type, width, 0};
    r.status = GetRmSetting(id, &pdev, &r.type, &r.width, &r.value);
    return r;
}

std::u16string Text(uint64_t reference)
{
    return reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(reference));
}

// The list of IDs with rows, their types and string capacities, as the design lists them.
constexpr const char* kTranscribedRows =
    "1: 6 (64); 2-5: 3; 6: 5; 7-13: 2; 14: 5; 15-18: 2; 19: 6 (64); 20-21: 2; 22-25: 5; "
    "257-258: 3; 259: 6 (64); 260-261: 5; 262-272: 3; 273: 5; 274-285: 2; 286-288: 3; "
    "291-296: 3; 297-298: 6 (66); 299: 6 (130); 300: 3; 301: 5; 302-303: 3; 304: 9 (92); "
    "305: 6 (64); 306-307: 10; 308: 8; 309-311: 10; 312-318: 8; 319: 10; 320-328: 3; "
    "329: 6 (49); 330-336: 3; 338: 6 (18); 339: 3; 340: 6 (18); 341-345: 3; 346: 8; "
    "348-356: 3; 357: 9 (92); 358: 6 (64); 359-360: 10; 361: 8; 362-364: 10; 365-371: 8; "
    "372: 10; 373: 5; 374-375: 6 (258); 376-377: 3; 379-391: 3; 392-403: 5; 404-414: 3; "
    "435-436: 6 (10); 437-452: 8; 453: 3; 454-455: 8; 456: 3; 457-459: 8; 460-461: 2; "
    "462: 5; 463-467: 8; 468-470: 3; 471: 8; 472: 3; 473-474: 8; 475: 3; 476: 8; 477: 5; "
    "478: 3; 479-480: 8; 481-483: 3; 492-497: 8; 498: 5; 1281-1283: 1; 1284: 5; 1285-1295: 1; "
    "1296-1302: 8; 1303-1321: 1; 1322: 3; 1323-1331: 1; 1332: 3; 1333-1376: 1; 1793-1794: 3; "
    "1795: 6 (258); 1796: 3; 1797: 6 (82); 1798: 6 (166); 1799: 6 (522); 1800-1804: 3; "
    "1805: 6 (10); 1806: 6 (58); 1807-1812: 3; 1813: 6 (10); 1814-1815: 3; 1816: 6 (120); "
    "1817-1818: 6 (42); 1819-1820: 6 (82); 1821: 6 (418); 1822-1823: 6 (62); 1824: 3; "
    "1825-1828: 4; 1829: 6 (256); 1830: 6 (258); 1831: 6 (50); 1832-1833: 6 (258); "
    "1834-1853: 3; 1854: 6 (2); 1855: 5; 1856: 3; 1857: 6 (522); 1858: 6 (58); 1859-1860: 3; "
    "1861-1862: 8; 1863-1864: 2; 1865: 6 (58); 1866-1867: 3; 1868: 6 (62); 1869-1875: 5; "
    "1876: 6 (258); 1877: 6 (50); 1878: 2; 1879: 5; 1880: 8; 2305-2560: 1; 4097-4160: 1; "
    "4353-4363: 8; 4364-4366: 3; 4367-4369: 8; 4370-4371: 3; 4609-4640: 1; 5121: 6 (66); "
    "5123: 3; 5126-5127: 3; 5129: 6 (50); 5130: 6 (10); 5131-5132: 3; 5134-5137: 3; 5138: 8; "
    "5141: 6 (12); 5142: 3; 5143: 6 (12); 5144-5146: 3; 5147: 6 (258); 5148: 6 (26); 5149: 8; "
    "5150: 6 (66); 5152: 6 (26); 5153: 8; 5155-5157: 3; 5159-5161: 6 (34); 5162-5165: 8; "
    "5166-5167: 6 (66); 5168-5173: 1; 5174: 6 (66); 5175: 6 (34); 5176: 6 (66); 5177: 8; "
    "5178: 3; 5179-5180: 6 (50); 5181-5182: 6 (34); 5183: 8; 5184: 6 (50); 5185: 6 (34); "
    "5186: 1; 5187-5198: 3; 5199-5201: 1; 5202: 8; 5203: 1; 5204-5206: 8; 5207: 6 (26); "
    "5208-5209: 6 (346); 5633-5642: 3; 5643-5647: 6 (30); 5648: 1; 5649: 3; 5650: 1; 5651: 3; "
    "5652: 8; 5653-5654: 3; 5889-5928: 3; 5929-5948: 6 (64); 6145-6324: 3; 6401-6420: 6 (50); "
    "8201: 1; 8202-8204: 3; 8205: 5; 8206: 1; 8207: 5; 8208: 3; 8209: 6 (44); 8210: 3; "
    "8211: 8; 8212: 6 (66); 8213: 6 (84); 8214: 8; 8215: 3";

TEST(RmSettingsTest, TableHoldsExactlyTheListedRows)
{
    struct CRow
    {
        uint16_t type;
        uint16_t capacity;
    };
    std::map<uint16_t, CRow> expected;
    std::stringstream list(kTranscribedRows);
    std::string item;
    while (std::getline(list, item, ';')) {
        unsigned first = 0, last = 0, type = 0, capacity = 0;
        const char* text = item.c_str();
        if (std::sscanf(text, " %u-%u: %u (%u)", &first, &last, &type, &capacity) < 3) {
            ASSERT_GE(std::sscanf(text, " %u: %u (%u)", &first, &type, &capacity), 2) << item;
            last = first;
        }
        for (unsigned id = first; id <= last; ++id)
            expected[static_cast<uint16_t>(id)] = {static_cast<uint16_t>(type),
                                                   static_cast<uint16_t>(capacity)};
    }
    ASSERT_EQ(expected.size(), 1165u);
    const RmPdev pdev;
    size_t rows = 0;
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        const DefaultSettingLookup found = LookupDefaultSetting(&pdev, static_cast<uint16_t>(id));
        const auto it = expected.find(static_cast<uint16_t>(id));
        ASSERT_EQ(found.found, it != expected.end()) << id;
        if (!found.found)
            continue;
        ++rows;
        EXPECT_EQ(found.type, it->second.type) << id;
        EXPECT_EQ(found.capacity, it->second.capacity) << id;
        const uint32_t width = found.type == 6 || found.type == 9   ? 8
                               : found.type == 8                    ? 1
                               : found.type == 2 || found.type == 3 ? 2
                                                                    : 4;
        EXPECT_EQ(found.width, width) << id;
    }
    EXPECT_EQ(rows, 1165u);
}

TEST(RmSettingsTest, DefaultsFollowTheDeviceKind)
{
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
    EXPECT_EQ(Read(d.pdev, 29253, kRmTypeUInt32, 4).value, 0x12345u);
    EXPECT_EQ(Read(d.pdev, 1289).value, 1u);
    EXPECT_EQ(Text(Read(d.pdev, 1).value), u"Core name");
    // A bit the core does not answer reads 0, whatever the image's flag word holds.
    EXPECT_EQ(Read(d.pdev, 1290).value, 0u);
    EXPECT_EQ(Read(d.pdev, 1290).status, kRmSettingOk);
    // Record settings always give a null reference.
    d.core.ints[304] = 77;
    const CRead font = Read(d.pdev, 304);
    EXPECT_EQ(font.status, kRmSettingOk);
    EXPECT_EQ(font.value, 0u);
    EXPECT_EQ(font.width, 8u);
}

TEST(RmSettingsTest, DerivedSettings)
{
    CSettingsDevice d(kColour);
    EXPECT_EQ(Read(d.pdev, 346).value, 0u) << "the image holds 1, resolution is 300";
    d.core.ints[20] = 600;
    EXPECT_EQ(Read(d.pdev, 346).value, 1u);
    EXPECT_EQ(QueryRmSetting(&d.pdev, 346, kRmTypeByte, 1), 1u);
    d.core.ints[20] = 1200;
    EXPECT_EQ(QueryRmSetting(&d.pdev, 346, kRmTypeByte, 1), 0u);
    d.core.ints[336] = 1;
    EXPECT_EQ(Read(d.pdev, 8205).value, 0x01010802u);
    EXPECT_EQ(QueryRmSetting(&d.pdev, 8205, kRmTypeUInt32, 4), 0x01010802u);
    d.core.ints[336] = 0;
    EXPECT_EQ(QueryRmSetting(&d.pdev, 8205, kRmTypeUInt32, 4), 0x01020008u);
}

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
    EXPECT_EQ(QueryRmSetting(&d.pdev, 392, kRmTypeUInt32, 4), 0u);
    EXPECT_EQ(QueryRmSetting(&d.pdev, 454, kRmTypeByte, 1), 7u);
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
    EXPECT_EQ(QueryRmSetting(&d.pdev, 1832, kRmTypeString, 8), kRmSettingMissing);
    EXPECT_EQ(GetRmSettingValue(&d.pdev, 275, kRmTypeInt16), 0u);
    EXPECT_EQ(GetRmSettingValue(nullptr, 8, kRmTypeInt16), 0u);
    EXPECT_EQ(GetRmSettingValue(&d.pdev, 8, 9), 0u);
}

TEST(RmSettingsTest, HotCacheWidthsAndReset)
{
    CSettingsDevice d(kColour);
    d.core.ints[455] = 0x0201;
    d.core.ints[20] = 600;
    CacheRmSettings(&d.pdev, true);
    EXPECT_NE(d.pdev.shellFlags & kShellHotSettingsCached, 0u);
    d.core.ints[455] = 0x55;
    d.core.ints[20] = 300;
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
    EXPECT_EQ(SetRmSetting(270, &d.pdev, 1), kRmSettingOk);
    EXPECT_EQ(d.core.written[270], 1);
    EXPECT_EQ(Read(d.pdev, 270).value, 0u) << "the hot cache is left alone";
    EXPECT_EQ(SetRmSetting(1, &d.pdev, 5), kRmSettingOk) << "strings are not written";
    EXPECT_EQ(SetRmSetting(304, &d.pdev, 5), kRmSettingOk);
    EXPECT_FALSE(d.core.written.contains(1));
    EXPECT_EQ(SetRmSetting(29253, &d.pdev, 1), kRmSettingUnavailable) << "no row";
    EXPECT_EQ(SetRmSetting(8, &d.pdev, 1), kRmSettingUnavailable) << "the core refuses";
    CSettingsDevice bare(kColour, false);
    EXPECT_EQ(SetRmSetting(270, &bare.pdev, 1), kRmSettingUnavailable);
}

TEST(RmSettingsTest, ZeroValuesAndDefaultGaps)
{
    uint64_t value = ~0ull;
    EXPECT_EQ(ZeroSettingValue(1, &value, kRmTypeString, 8), kRmSettingUnavailable);
    EXPECT_EQ(value, ~0ull);
    EXPECT_EQ(ZeroSettingValue(5, &value, kRmTypeInt16, 2), kRmSettingOk);
    EXPECT_EQ(value, 0xFFFFFFFFFFFF0000ull);
    CSettingsDevice d(kColour, false);
    // 14 and 392-403 have no default; they read the zero of their type.
    EXPECT_EQ(Read(d.pdev, 14).value, 0u);
    const DefaultSettingLookup row = LookupDefaultSetting(&d.pdev, 400);
    uint16_t type = row.type;
    uint32_t width = row.width;
    EXPECT_EQ(ReadDefaultSetting(400, &d.pdev, &type, &width, row.capacity, &value, row.location),
              kRmSettingUnavailable);
}

} // namespace
