// Tests of the DEVMODE-emulation rules of the .cfg file and their global-heap helpers.
#include "core/config/DmeRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WinMemory.h"
#include "platform/emu/EmuMachine.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace Qvpf;

constexpr std::u16string_view kConfigPath = u"C:\\drv\\dme.cfg";

// Each call overwrites the same file, so a test sees only its latest text. The number 1 selects
// the section [DME,1], and the returned owner holds the rules for as long as the test uses them.
CDmeRulesOwner LoadText(const std::string& text)
{
    QvTest::WriteHostFile(kConfigPath, text);
    return LoadDmeRules(std::u16string(kConfigPath).c_str(), 1);
}

std::vector<DmeMapping> Mappings(const DmeItem& item)
{
    // An item without mappings has a count of 0 and gives an empty vector.
    return std::vector<DmeMapping>(item.mappings, item.mappings + item.mappingCount);
}

TEST(DmeRulesTest, FileWithoutTheSectionKeepsTheInitialItems)
{
    // The line would be valid in the right section. The second row below still expects merge 1 for
    // collate, so it was not read.
    const CDmeRulesOwner rules = LoadText("[Other]\r\ncollate.merge=2\r\n");
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->present, 0);
    EXPECT_EQ(rules->formdbMode, 0);
    ASSERT_EQ(rules->itemCount, 6);
    // The rows follow the order of the items, so the index constants such as kDmeMedia rely on it.
    // A default of 0xFFFF is -1 in the unsigned field and means that no default is set.
    const struct
    {
        int16_t id;
        int16_t merge;
        uint16_t defaultValue;
        int16_t mode;
        int16_t windowsValue;
        uint16_t mappings;
    } expected[] = {
        {6, -1, 0xFFFF, -1, -1, 18}, {18, 1, 0, -1, -1, 2}, {14, 1, 0, 0, -1, 0},
        {13, 1, 0, -1, 0, 20},       {24, 0, 0, -1, 0, 9},  {15, -1, 0xFFFF, 0, -1, 0},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const DmeItem& item = rules->items[i];
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.changed, 0);
        EXPECT_EQ(item.merge, expected[i].merge);
        EXPECT_EQ(item.defaultValue, expected[i].defaultValue);
        EXPECT_EQ(item.mode, expected[i].mode);
        EXPECT_EQ(item.windowsValue, expected[i].windowsValue);
        EXPECT_EQ(item.mappingCount, expected[i].mappings);
        for (const DmeMapping& m : Mappings(item))
            EXPECT_EQ(m.differs, 0);
    }
    // "fields" maps each bit from Windows value 0; "media" starts with identity mappings.
    EXPECT_EQ(rules->items[kDmeFields].mappings[9].driverValue, 0x1000);
    EXPECT_EQ(rules->items[kDmeFields].mappings[9].windowsValue, 0);
    EXPECT_EQ(rules->items[kDmeMedia].mappings[8].driverValue, 530);
    EXPECT_EQ(rules->items[kDmeMedia].mappings[8].windowsValue, 530);
    // The name is looked up by the item's id, here 24, not by its index 4. No item has the id 7.
    std::u16string name;
    EXPECT_TRUE(GetDmeItemName(24, name));
    EXPECT_EQ(name, u"media");
    EXPECT_FALSE(GetDmeItemName(7, name));
}

TEST(DmeRulesTest, MissingPathOrFileGivesNoRules)
{
    // Without a file the owner is empty, whereas a file that merely lacks the section still gives
    // the initial rules.
    EXPECT_FALSE(LoadDmeRules(nullptr, 1));
    EXPECT_FALSE(LoadDmeRules(u"C:\\drv\\missing.cfg", 1));
}

TEST(DmeRulesTest, SectionRewritesFieldsAndValues)
{
    // Bits of dmFields. The resolution value joins two of them, 0x2000 for the vertical resolution
    // and 0x400 for the print quality.
    constexpr DWORD kCollate = 0x8000, kMedia = 0x2000000, kSource = 0x200, kDuplex = 0x1000;
    constexpr DWORD kResolution = 0x2400;
    // A merge of 0 clears the item's bit and 1 sets it. With 2, collate is set when dmCollate is 0
    // and cleared when it is 1. The last line for a key wins. A blank before '=' keeps the line
    // from matching, so that row shows the default merge of 1. For a name under fields, 1 clears
    // the bit, 2 sets it and 3 keeps it.
    const struct
    {
        const char* section; // lines of [DME,1], CRLF-separated
        DWORD fieldsIn;
        int16_t collate;
        DWORD fieldsOut;
        int16_t sourceIn, sourceOut;
        DWORD mediaIn, mediaOut;
        uint8_t formdb;
    } cases[] = {
        // Defaults: collate, resolution and bin forced on, media cleared.
        {"", kMedia, 0, kCollate | kResolution | kSource, 14, 14, 2, 2, 0},
        {"collate.merge=2", 0, 0, kCollate | kResolution | kSource, 1, 1, 1, 1, 0},
        {"collate.merge=2", kCollate, 1, kResolution | kSource, 1, 1, 1, 1, 0},
        {"collate.merge=1\r\ncollate.merge=0", kCollate, 1, kResolution | kSource, 1, 1, 1, 1, 0},
        {"collate.merge = 2", 0, 1, kCollate | kResolution | kSource, 1, 1, 1, 1, 0},
        {"bin.WindowsValue=1", 0, 0, kCollate | kResolution | kSource, 14, 1, 1, 1, 0},
        {"bin.WindowsValue=1", 0, 0, kCollate | kResolution | kSource, 11, 4, 1, 1, 0},
        {"bin.WindowsValue=1\r\nbin.LARGECAPACITY=11", 0, 0, kCollate | kResolution | kSource, 11,
         11, 1, 1, 0},
        {"bin.TRAY1=14\r\nbin.TRAY1=15", 0, 0, kCollate | kResolution | kSource, 15, 1, 1, 1, 0},
        {"bin.TRAY1=14\r\nbin.TRAY1=15", 0, 0, kCollate | kResolution | kSource, 14, 1, 1, 1, 0},
        {"bin.default=7", 0, 0, kCollate | kResolution | kSource, 99, 7, 1, 1, 0},
        {"media.WindowsValue=1\r\nmedia.merge=1", 0, 0, kCollate | kResolution | kSource | kMedia,
         1, 1, 2, 515, 0},
        {"fields.DUPLEX=1", kDuplex, 0, kCollate | kResolution | kSource, 1, 1, 1, 1, 0},
        {"fields.DUPLEX=2", 0, 0, kDuplex | kCollate | kResolution | kSource, 1, 1, 1, 1, 0},
        {"fields.DUPLEX=3", kDuplex, 0, kDuplex | kCollate | kResolution | kSource, 1, 1, 1, 1, 0},
        {"resolution.merge=0\r\nbin.merge=0x0", 0, 0, kCollate, 1, 1, 1, 1, 0},
        {"formdb.mode=0x101", 0, 0, kCollate | kResolution | kSource, 1, 1, 1, 1, 1},
        {"formdb.mode=-1\r\nformdb.mode=", 0, 0, kCollate | kResolution | kSource, 1, 1, 1, 1, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << i << ": " << c.section);
        // The section is written in lower case here and in capitals elsewhere, and both are found.
        const CDmeRulesOwner rules = LoadText(std::string("[dme,1]\r\n") + c.section + "\r\n");
        ASSERT_TRUE(rules);
        EXPECT_EQ(rules->present, 1);
        EXPECT_EQ(rules->formdbMode, c.formdb);
        // A start value that no case expects, so a result that was never written would fail.
        DWORD fields = 0xDEAD;
        // The collate setting is passed separately because a merge of 2 depends on it as well as
        // on the bits.
        EXPECT_EQ(ApplyDmeFieldRules(rules.get(), c.fieldsIn, c.collate, &fields), kDmeOk);
        EXPECT_EQ(fields, c.fieldsOut);

        DEVMODEW devmode{};
        devmode.dmCollate = c.collate;
        devmode.dmDefaultSource = c.sourceIn;
        devmode.dmMediaType = c.mediaIn;
        // WindowsValue=1 switches to the built-in Windows numbers, so source 14 becomes 1 and 11
        // becomes 4. A line such as bin.LARGECAPACITY=11 replaces the built-in mapping of that
        // number, and 11 then stays 11. A source without a mapping takes the item's default if
        // there is one: 99 becomes 7 with bin.default=7.
        EXPECT_EQ(MapDmeDevmodeValues(rules.get(), &devmode), kDmeOk);
        EXPECT_EQ(devmode.dmDefaultSource, c.sourceOut);
        EXPECT_EQ(devmode.dmMediaType, c.mediaOut);
        // Collate only steers its field bit, and its value is not mapped here.
        EXPECT_EQ(devmode.dmCollate, c.collate);
    }
}

TEST(DmeRulesTest, ValueNamesMarkTheirItemChanged)
{
    const CDmeRulesOwner rules =
        LoadText("[DME,1]\r\ncollate.COLLATE_TRUE=5\r\nbin.TRAY1=14\r\nbin.TRAY1=x\r\n");
    ASSERT_TRUE(rules);
    const DmeItem& collate = rules->items[kDmeCollate];
    EXPECT_EQ(collate.changed, 1);
    EXPECT_EQ(collate.mappings[1].windowsValue, 5);
    EXPECT_EQ(collate.mappings[1].differs, 0); // a single-valued name leaves differs alone
    int32_t mapped = 0;
    // The lookup goes from the Windows value to the driver value: 5 is found in the second
    // mapping, whose driver value is 1.
    EXPECT_EQ(MapDmeValue(&collate, 5, &mapped), kDmeOk);
    EXPECT_EQ(mapped, 1);

    const DmeItem& bin = rules->items[kDmeBin];
    EXPECT_EQ(bin.changed, 1);
    // The bin item starts with 20 mappings, and none of them has the Windows value 14, so the new
    // one is appended at index 20.
    ASSERT_EQ(bin.mappingCount, 21);
    EXPECT_EQ(bin.mappings[20].driverValue, 1);
    EXPECT_EQ(bin.mappings[20].windowsValue, 14);
    // Set because the driver value 1 and the Windows value 14 are not the same.
    EXPECT_EQ(bin.mappings[20].differs, 1);
    EXPECT_EQ(rules->items[kDmeMedia].changed, 0);
}

TEST(DmeRulesTest, OperationsReportMissingArgumentsAndBadIndexes)
{
    const CDmeRulesOwner rules = LoadText("[DME,1]\r\nmedia.merge=3\r\n");
    ASSERT_TRUE(rules);
    int16_t merge = 0;
    // Only indexes 1 to 4 have a merge to read, so the first and the last item are refused. The
    // rows share one variable, so a refused index must leave the previous row's value: 0 at the
    // start and 3 after media.
    const struct
    {
        size_t index;
        int32_t result;
        int16_t merge;
    } cases[] = {{0, kDmeBadIndex, 0}, {1, kDmeOk, 1}, {4, kDmeOk, 3}, {5, kDmeBadIndex, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetDmeItemMerge(rules.get(), c.index, &merge), c.result);
        EXPECT_EQ(merge, c.merge);
    }
    EXPECT_EQ(GetDmeItemMerge(nullptr, 1, &merge), kDmeMissing);

    DWORD fields = 7;
    EXPECT_EQ(ApplyDmeFieldRules(nullptr, 1, 0, &fields), kDmeMissing);
    // A failed call leaves the caller's fields as they were.
    EXPECT_EQ(fields, 7u);
    EXPECT_EQ(MapDmeDevmodeValues(rules.get(), nullptr), kDmeMissing);
    int32_t mapped = 3;
    // The color item has no mappings, which is reported like a missing argument, and the output
    // keeps its 3.
    EXPECT_EQ(MapDmeValue(&rules->items[kDmeColor], 1, &mapped), kDmeMissing);
    EXPECT_EQ(mapped, 3);
}

TEST(DmeRulesTest, SamplePrinterConfigurationHasTheSection)
{
    // The loader takes a Windows path, so the sample's path on the host has to be converted first.
    const std::u16string path =
        QvEmu::WindowsPathOf(QvTest::SourceDir() / "samples" / "QVVantorC7.cfg");
    const CDmeRulesOwner rules = LoadDmeRules(path.c_str(), 1);
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->present, 1);
    DWORD fields = 0;
    EXPECT_EQ(ApplyDmeFieldRules(rules.get(), 0x800000 | 0x1, 1, &fields), kDmeOk);
    // The lowest bit belongs to no rule and passes through, while resolution and bin are forced
    // on.
    EXPECT_EQ(fields, 0x1u | 0x2400 | 0x200); // ICM method cleared, collate 1 clears collate
    DEVMODEW devmode{};
    devmode.dmDefaultSource = 15;
    devmode.dmMediaType = 3;
    EXPECT_EQ(MapDmeDevmodeValues(rules.get(), &devmode), kDmeOk);
    // These two results come from the mappings in the sample file and must change along with it.
    EXPECT_EQ(devmode.dmDefaultSource, 1);
    EXPECT_EQ(devmode.dmMediaType, 514u);
}

TEST(DmeHelpersTest, ParseNumberAcceptsDecimalAndHexOnly)
{
    // 4294967297 is 2^32 + 1 and wraps to 1 without being refused. A sign, a leading blank, a
    // stray letter at the end or a prefix without digits makes the whole text invalid, and the
    // output then keeps its 77.
    const struct
    {
        std::u16string_view text;
        int32_t result;
        uint32_t value;
    } cases[] = {
        {u"0", 1, 0},          {u"42", 1, 42},  {u"0x1F", 1, 31}, {u"0XaB", 1, 0xAB},
        {u"4294967297", 1, 1}, {u"", 0, 77},    {u"0x", 0, 77},   {u"-1", 0, 77},
        {u" 1", 0, 77},        {u"12a", 0, 77}, {u"0x1G", 0, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text.begin(), c.text.end()));
        uint32_t value = 77;
        EXPECT_EQ(ParseNumberW(c.text, &value), c.result);
        EXPECT_EQ(value, c.value);
    }
}

TEST(DmeHelpersTest, DottedKeyIsAGlobalText)
{
    WCHAR* key = FormatDottedKey(u"bin", u"TRAY1");
    ASSERT_NE(key, nullptr);
    // The '=' is part of the key, so a line matches only when the sign follows the name directly.
    EXPECT_EQ(std::u16string_view(key), u"bin.TRAY1=");
    // The text comes from the global heap and belongs to the caller. GlobalFree returns null on
    // success.
    EXPECT_EQ(GlobalFree(key), nullptr);
    EXPECT_EQ(FormatDottedKey(nullptr, u"x"), nullptr);
    EXPECT_EQ(FormatDottedKey(u"x", nullptr), nullptr);
}

TEST(DmeHelpersTest, FieldMappingUpdatesInPlaceOrGrowsByOne)
{
    uint16_t count = 0;
    DmeMapping* mappings = nullptr;
    // The arguments are the driver value and then the Windows value. A count of 0 with a null
    // array is a valid start, and the first call allocates the array.
    EXPECT_EQ(SetFieldMapping(1, 14, &count, &mappings), 1);
    EXPECT_EQ(SetFieldMapping(4, 11, &count, &mappings), 1);
    ASSERT_EQ(count, 2);
    const DmeMapping* before = mappings;
    // The Windows value is the key. 11 is already in the second mapping, so its driver value
    // changes from 4 to 11, and since both are now equal, differs goes back to 0.
    EXPECT_EQ(SetFieldMapping(11, 11, &count, &mappings), 1);
    EXPECT_EQ(count, 2);
    // An update in place must not move the array. Only a new Windows value makes it grow, and the
    // pointer may change then.
    EXPECT_EQ(mappings, before);
    EXPECT_EQ(mappings[1].driverValue, 11);
    EXPECT_EQ(mappings[1].differs, 0);
    EXPECT_EQ(mappings[0].driverValue, 1);
    EXPECT_EQ(mappings[0].differs, 1);
    EXPECT_EQ(GlobalFree(mappings), nullptr);
    // Without a count the call reports 0, and success is 1.
    EXPECT_EQ(SetFieldMapping(1, 1, nullptr, &mappings), 0);
}

TEST(DmeHelpersTest, ItemInitialisersSetBinAndColorDefaults)
{
    DmeItem bin{};
    // Returns 1 on success and -1 for a null item, unlike SetFieldMapping, which reports failure
    // as 0.
    ASSERT_EQ(InitDmeBinItem(&bin), 1);
    EXPECT_EQ(bin.id, 13);
    EXPECT_EQ(bin.merge, 1);
    EXPECT_EQ(bin.mode, -1);
    EXPECT_EQ(bin.windowsValue, 0);
    ASSERT_EQ(bin.mappingCount, 20);
    EXPECT_EQ(bin.mappings[0].driverValue, 7);
    EXPECT_EQ(bin.mappings[4].windowsValue, 257);
    EXPECT_EQ(bin.mappings[19].driverValue, 271);
    // The initialiser allocates the mappings on the global heap, and an item used on its own has
    // to be freed by the caller.
    EXPECT_EQ(GlobalFree(bin.mappings), nullptr);

    DmeItem color{};
    ASSERT_EQ(InitDmeColorItem(&color), 1);
    EXPECT_EQ(color.id, 15);
    EXPECT_EQ(color.merge, -1);
    // The field is unsigned and holds 0xFFFF, so the cast is needed to compare it with -1.
    EXPECT_EQ(static_cast<int16_t>(color.defaultValue), -1);
    EXPECT_EQ(color.mode, 0);
    EXPECT_EQ(color.windowsValue, -1);
    // Nothing is allocated for this item, so there is nothing to free.
    EXPECT_EQ(color.mappings, nullptr);
    EXPECT_EQ(InitDmeBinItem(nullptr), -1);
    EXPECT_EQ(InitDmeColorItem(nullptr), -1);
}

} // namespace
