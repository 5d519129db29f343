// The device-data pair: the writer's files read back per kind across the format gates, stored
// strings of both kinds, the information block, and a table of malformed files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "render/devicedata/DdFile.h"
#include "render/devicedata/DdObject.h"
#include "render/shell/RmModule.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/TestFiles.h"
#include "tools/ddwriter/DdWriter.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuResources.h"

namespace {

using namespace Qvpf;
using QvTools::CDdWriter;
using QvTools::DdStoredString;
using QvTools::EDdFile;

// Builds pairs of device-data files in memory with CDdWriter, saves them under emulated Windows
// paths, then opens and reads them through the DdFile functions. A fixture holds the two DdFile
// records that its tests share; SampleWriter supplies the contents, and Open writes both files
// before opening them as one pair. Tests then either compare the objects read with the values
// written, or change the writer or the finished bytes and check the status that comes back. Within
// a test, a pair is closed before the next one is opened over the same records. The last test
// needs no files: it parses source text and checks the error messages.
constexpr char16_t kPath[] = u"C:\\Plugin\\model.DDD";

// Copies by iterator range, so zero bytes inside the file image are kept and the string's length
// equals the vector's.
std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Both numbers are 0 for literal text. A resource reference carries a DLL number and a string
// number instead, such as {"", 1, 1004} further down.
DdStoredString Text(std::string text)
{
    return {std::move(text), 0, 0};
}

// A writer with both headers at the format version and one object of each kind read here.
CDdWriter SampleWriter(uint32_t format)
{
    CDdWriter w;
    for (EDdFile f : {EDdFile::Ddd, EDdFile::Cdd}) {
        w.Header(f).identification = "test data";
        w.Header(f).version = "QVDD:2.3.45";
        w.Header(f).formatVersion = format;
        w.Header(f).deviceName = "Test device";
    }
    w.SetInfoU16s(EDdFile::Ddd, kDdInfoFontKeys, {7, 8});
    w.SetInfoStrings(EDdFile::Ddd, kDdInfoJobFile, {Text("job.bin"), Text("second")});
    // Each file gets one of the two geometries. The paper in the .ddd names geometry 2 and so can
    // be read only if the lookup also reaches the .cdd. The odd values 43 and -5 show later which
    // geometry, and which corner of it, filled a slot.
    w.AddGeometry(QvTools::kDdFileDdd, 1, {0, 0, 2100, 2970});
    w.AddGeometry(QvTools::kDdFileCdd, 2, {42, 43, 2058, -5});
    QvTools::DdPaperSpec paper;
    paper.name = Text("A4");
    paper.flag = 3;
    // Three of the four geometry keys are set here. The fourth stays at its default, which is why
    // hasSlot4 reads back false for this paper.
    paper.geometry[0] = 1;
    paper.geometry[1] = 2;
    paper.geometry[2] = 1;
    paper.mediaCode = 'Q';
    paper.valueB = 11;
    paper.flag2 = 4;
    paper.valueC = 12;
    w.AddPaper(QvTools::kDdFileDdd, 9, paper);
    QvTools::DdTraySpec tray;
    tray.name = Text("Tray 1");
    tray.geometry = 2;
    tray.valueA = 5;
    tray.papers = {9, 8};
    tray.values = {0, 1};
    tray.flag = 6;
    tray.text = Text("T1");
    w.AddTray(kDdKindTrayByNumber, 7, 1, tray); // any byte but 2: the .cdd
    QvTools::DdFontSpec font;
    font.name = Text("Sans");
    font.list1 = {Text("a"), Text("bc")};
    font.skipped = {1, 2, 3};
    // 70000 is more than a 16-bit length can hold (65535), so the length has to survive at full
    // width. These bytes go to the .cdd, which keeps the .ddd small.
    font.data.assign(70000, 0x5A);
    font.valueD = 13;
    // One list entry for each way a value is read back: type 10 is a little-endian 32-bit number
    // (0x2710 is 10000), type 1 a flag whose 9 must come back as 1, type 6 an encoded string, and
    // type 3 raw bytes.
    font.values = {{10, {0x10, 0x27, 0, 0}},
                   {1, {9}},
                   {6, Text("six").Encode()},
                   {3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    w.AddFont(QvTools::kDdFileCdd, 7, font);
    return w;
}

class DeviceDataFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(QvTest::AttachInProcess(u"C:\\Plugin\\rendplug.dll"), nullptr);
    }
    // Runs after a failed assertion too, when a pair may still be open. Closing a record that is
    // already closed only returns 1, so tests that close their own pair need no special care. The
    // files are closed before the module is detached.
    void TearDown() override
    {
        CloseDdFile(&m_cdd);
        CloseDdFile(&m_ddd);
        RmProcessDetach();
    }

    // Writes both files and opens them, returning the open status. The companion's name is the
    // path up to its last dot plus ".cdd", so model.DDD gets model.cdd. The view is copied to a
    // string first because the open call needs a terminated path.
    uint32_t Open(const CDdWriter& w, std::u16string_view path = kPath)
    {
        const std::u16string ddd(path);
        QvTest::WriteHostFile(ddd, Bytes(w.Build(EDdFile::Ddd)));
        QvTest::WriteHostFile(ddd.substr(0, ddd.rfind(u'.')) + u".cdd",
                              Bytes(w.Build(EDdFile::Cdd)));
        return OpenDeviceDataFiles(ddd.c_str(), &m_ddd, &m_cdd);
    }

    DdFile m_ddd;
    DdFile m_cdd;
};

TEST_F(DeviceDataFileTest, ObjectsReadBackAcrossTheFormatGates)
{
    // Three pairs, each one below and exactly at a gate: flag2 and the tray's flag appear from
    // 512, the tray's text and the font's value list from 1024, and the paper's valueC from 1280.
    // Below its gate a field must read as 0 or empty.
    for (uint32_t format : {511u, 512u, 1023u, 1024u, 1279u, 1280u}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(Open(SampleWriter(format)), kDdOk);
        EXPECT_EQ(m_ddd.formatVersion, format);
        EXPECT_EQ(ProcessDdFormatVersion(), format);
        // "QVDD:2.3.45" packs major and minor into the high word and the last number into the low
        // word: 2 * 256 + 3 = 515 = 0x0203, and 45 = 0x2D, giving 0x0203002D.
        EXPECT_EQ(m_ddd.dataVersion, ((2u * 256 + 3) << 16) | 45);

        std::unique_ptr<DdObject> object;
        ASSERT_EQ(GetDdValue(false, &m_ddd, &m_cdd, kDdValuePaper, nullptr, nullptr, object),
                  kDdNotFound)
            << "key 0";
        const uint16_t a4 = 9;
        uint16_t kind = 0;
        ASSERT_EQ(GetDdValue(false, &m_ddd, &m_cdd, kDdValuePaper, &a4, &kind, object), kDdOk);
        EXPECT_EQ(kind, kDdKindPaper);
        const auto& paper = std::get<DdPaperObject>(object->body);
        EXPECT_EQ(paper.name, u"A4");
        EXPECT_EQ(paper.flag, 3);
        EXPECT_EQ(paper.slots[0].second.y, 2970);
        EXPECT_EQ(paper.slots[1].second.y, -5) << "the file's third key fills slot 2";
        EXPECT_FALSE(paper.hasSlot4);
        EXPECT_EQ(paper.mediaCode, 'Q');
        EXPECT_EQ(paper.flag2, format >= 512 ? 4 : 0);
        EXPECT_EQ(paper.valueC, format >= 1280 ? 12 : 0);
        DdPair first, second;
        // The area comes from geometry 2, whose first corner is (42, 43), and not from geometry 1,
        // which starts at 0.
        EXPECT_EQ(GetDdAreaPair(object.get(), &first, &second), 0u);
        EXPECT_EQ(first.x, 42);
        // A kind that does not match the object returns 1 and leaves it in place; -1 matches
        // whatever kind it is, frees it and empties the pointer.
        EXPECT_EQ(FreeDdObject(object, kDdKindFont), 1u);
        EXPECT_EQ(FreeDdObject(object, -1), 0u);
        EXPECT_FALSE(object);

        ASSERT_EQ(ReadDdObject(false, &m_ddd, &m_cdd, kDdKindTrayByNumber, 1, object), kDdOk);
        EXPECT_EQ(object->file, 7) << "read from the .cdd";
        // The object points back to the DdFile it was read from, here the fixture's own member, so
        // that record has to stay where it is while the pointer is in use.
        EXPECT_EQ(object->source, &m_cdd);
        const auto& tray = std::get<DdTrayObject>(object->body);
        EXPECT_EQ(tray.name, u"Tray 1");
        EXPECT_EQ(tray.geometry.first.y, 43);
        EXPECT_EQ(tray.papers, (std::vector<uint16_t>{9, 8}));
        EXPECT_EQ(tray.values, (std::vector<uint16_t>{0, 1}));
        EXPECT_EQ(tray.flag, format >= 512 ? 6 : 0);
        EXPECT_EQ(tray.text, format >= 1024 ? u"T1" : u"");

        // Without loading, the font still reports its length of 70000 but holds no bytes. valueD
        // is stored behind the data, so reading 13 both ways shows that skipping and loading end
        // at the same place. The object from the loading pass is the one the list checks below
        // use.
        for (bool load : {false, true}) {
            ASSERT_EQ(ReadDdObject(load, &m_ddd, &m_cdd, kDdKindFont, 1, object), kDdOk);
            const auto& font = std::get<DdFontObject>(object->body);
            EXPECT_EQ(font.name, u"Sans");
            EXPECT_EQ(font.list1, (std::vector<std::u16string>{u"a", u"bc"}));
            EXPECT_EQ(font.dataLength, 70000u);
            EXPECT_EQ(font.hasData, load);
            EXPECT_EQ(font.data.size(), load ? 70000u : 0u);
            EXPECT_EQ(font.valueD, 13) << "the data is skipped exactly";
            EXPECT_EQ(font.values.size(), format >= 1024 ? 4u : 0u);
        }
        if (format >= 1024) {
            uint16_t length = 0, type = 0;
            const void* value = nullptr;
            // List items are numbered from 1, in the order the writer was given them.
            ASSERT_EQ(GetDdListItem(object.get(), 1, &length, &type, &value), 0u);
            EXPECT_EQ(type, 10);
            EXPECT_EQ(*static_cast<const int32_t*>(value), 10000);
            ASSERT_EQ(GetDdListItem(object.get(), 2, &length, &type, &value), 0u);
            EXPECT_EQ(*static_cast<const uint8_t*>(value), 1) << "a flag reads 0 or 1";
            ASSERT_EQ(GetDdListItem(object.get(), 3, &length, &type, &value), 0u);
            EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value)), u"six");
            ASSERT_EQ(GetDdListItem(object.get(), 4, &length, &type, &value), 0u);
            EXPECT_EQ(length, 10);
            EXPECT_EQ(static_cast<const uint8_t*>(value)[9], 10);
            // The status is 0 past the end of the list as well, so a caller can tell only by its
            // outputs being left alone. The 99 is planted to show that.
            type = 99;
            EXPECT_EQ(GetDdListItem(object.get(), 5, &length, &type, &value), 0u);
            EXPECT_EQ(type, 99) << "past the count: untouched";
        }
        EXPECT_EQ(GetDdListItem(nullptr, 1, nullptr, nullptr, nullptr), 1u);
        // ReadDdObject takes a position counted from 1, not a key: the font has key 7 but is read
        // at 1. Position 0 is a bad read, while one past the last object is merely not found.
        EXPECT_EQ(ReadDdObject(false, &m_ddd, &m_cdd, kDdKindFont, 0, object), kDdBadRead);
        EXPECT_EQ(ReadDdObject(false, &m_ddd, &m_cdd, kDdKindFont, 2, object), kDdNotFound);
        EXPECT_EQ(ReadDdObject(false, &m_ddd, &m_cdd, 2, 1, object), kDdNotFound);
        // One geometry was written to each file, yet the count asked of the .ddd is 2: it covers
        // the pair.
        EXPECT_EQ(CountDdObjects(&m_ddd, kDdKindGeometry), 2);

        DdObject header;
        ASSERT_EQ(ReadDdHeader(&m_ddd, &header), kDdOk);
        EXPECT_EQ(std::get<DdHeaderObject>(header.body).deviceName, u"Test device");
        EXPECT_EQ(std::get<DdHeaderObject>(header.body).fileName, u"model.cdd");
        EXPECT_EQ(CloseDdFile(&m_cdd), 0u);
        EXPECT_EQ(CloseDdFile(&m_ddd), 0u);
        EXPECT_EQ(CloseDdFile(&m_ddd), 1u);
    }
}

TEST_F(DeviceDataFileTest, InformationFieldsAndPaths)
{
    ASSERT_EQ(Open(SampleWriter(1280), u"C:\\Plugin\\lower.ddd"), kDdOk) << "any case";
    // Value indexes start at 0, so 1 gives the second key, 8. An index past the count falls back
    // to the first value, whereas the string lookup below returns nothing.
    EXPECT_EQ(GetInfoFieldValue(&m_ddd, kDdInfoFontKeys, 2, 1), 8u);
    EXPECT_EQ(GetInfoFieldValue(&m_ddd, kDdInfoFontKeys, 2, 2), 7u) << "past the count: first";
    EXPECT_EQ(GetInfoFieldString(&m_ddd, kDdInfoJobFile, 1), u"second");
    EXPECT_FALSE(GetInfoFieldString(&m_ddd, kDdInfoJobFile, 2));
    EXPECT_FALSE(GetInfoFieldString(&m_ddd, kDdInfoResourceDlls, 0)) << "count 0";
    // Field numbers end at 41; one beyond that reads as 0.
    EXPECT_EQ(GetInfoFieldValue(&m_ddd, 42, 2, 0), 0u);
    CloseDdFile(&m_cdd);
    CloseDdFile(&m_ddd);

    // Open writes both files here, so it is the .dat extension that is refused, not a file that
    // cannot be found.
    EXPECT_EQ(Open(SampleWriter(1280), u"C:\\Plugin\\model.dat"), kDdBadRead);
    EXPECT_EQ(OpenDeviceDataFiles(u"C:\\Plugin\\noextension", &m_ddd, &m_cdd), kDdBadRead);
    // Only the .ddd exists in this folder. The failed open must leave neither record open,
    // including the one whose file was there.
    QvTest::WriteHostFile(u"C:\\Lonely\\alone.DDD", Bytes(SampleWriter(1280).Build(EDdFile::Ddd)));
    EXPECT_EQ(OpenDeviceDataFiles(u"C:\\Lonely\\alone.DDD", &m_ddd, &m_cdd), kDdBadRead);
    EXPECT_FALSE(m_ddd.open);
    EXPECT_FALSE(m_cdd.open);
}

// A resource reference takes the primary DLL's string in the user's language; once the DLL
// cannot be loaded, that reference and every later one of the pair read as text.
TEST_F(DeviceDataFileTest, ResourceStringsAndTheirFallback)
{
    QvEmu::CResourceModuleBuilder strings;
    ASSERT_TRUE(strings.AddString(0x0407, 1004, u"A4 (deutsch)"));
    // The information block lists "QVRes.dll", but the file saved is QVRes_1031.dll: the primary
    // DLL is found by its name with the UI language number added, and 1031 is 0x0407. The second
    // DLL is found under its plain listed name.
    ASSERT_TRUE(strings.Save(u"C:\\Plugin\\QVRes_1031.dll"));
    QvEmu::CResourceModuleBuilder second;
    ASSERT_TRUE(second.AddString(0x0409, 5, u"from the second"));
    ASSERT_TRUE(second.Save(u"C:\\Plugin\\QVSecond.dll"));
    ASSERT_TRUE(QvEmu::SetUiLanguage(1031));

    for (bool primaryThere : {true, false}) {
        SCOPED_TRACE(primaryThere);
        CDdWriter w = SampleWriter(1280);
        w.SetInfoStrings(
            EDdFile::Ddd, kDdInfoResourceDlls,
            {Text(primaryThere ? "QVRes.dll" : "QVMissing.dll"), Text("QVSecond.dll")});
        // Each entry is a DLL number, counted from 1 in the list above, and a string number in
        // that DLL.
        w.SetInfoStrings(EDdFile::Ddd, kDdInfoJobFile, {{"", 1, 1004}, {"", 2, 5}, {"", 1, 1004}});
        ASSERT_EQ(Open(w), kDdOk);
        const std::u16string asText = u"\xFF\x03\x00\xEC\x03\xFF"; // the stored bytes complemented
        // Index 0 has to be read first. When the primary DLL is missing, this read is what
        // switches resource strings off for the pair, so the later read of index 1 gives text even
        // though QVSecond.dll exists.
        const auto first = GetInfoFieldString(&m_ddd, kDdInfoJobFile, 0);
        ASSERT_TRUE(first);
        if (primaryThere) {
            EXPECT_EQ(*first, u"A4 (deutsch)");
            EXPECT_EQ(GetInfoFieldString(&m_ddd, kDdInfoJobFile, 1), u"from the second");
        } else {
            EXPECT_FALSE(m_ddd.cache->resourceStrings);
            EXPECT_NE(*first, u"A4 (deutsch)");
            EXPECT_NE(GetInfoFieldString(&m_ddd, kDdInfoJobFile, 1), u"from the second");
        }
        CloseDdFile(&m_cdd);
        CloseDdFile(&m_ddd);
    }
    // The UI language is not tied to the fixture and would carry over into later tests, so it is
    // set back to 1033 (0x0409).
    ASSERT_TRUE(QvEmu::SetUiLanguage(1033));
}

// Offsets, counts and lengths that point past the file fail with status 1, never read outside.
TEST_F(DeviceDataFileTest, MalformedFilesFailWithStatusOne)
{
    const std::vector<uint8_t> good = SampleWriter(1280).Build(EDdFile::Ddd);
    const auto u32At = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The damage offsets are found by walking the good file: information length, directory, the
    // paper kind's table, then its first object. Two low bytes of each number are enough because
    // the .ddd stays below 65536 bytes, the large font data being in the .cdd.
    const uint32_t infoLength = good[224] | (good[225] << 8);
    const size_t directory = kDdDirectoryBase + infoLength;
    const size_t paperEntry = directory + kDdEntryBytes * 8; // kind 10's place
    const size_t paperTable = good[paperEntry + 3] | (good[paperEntry + 4] << 8);
    const size_t paperObject = good[paperTable + 9] | (good[paperTable + 10] << 8);
    // openStatus separates two stages. Damage to the header's size or version text fails the open
    // itself; damage further in lets the pair open and shows only when the paper is read. A major
    // number of 256 fails because it has just 8 bits in the packed version.
    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        uint32_t openStatus;
    } cases[] = {
        {"cut inside the header", [](auto& b) { b.resize(100); }, kDdBadRead},
        {"no version colon", [](auto& b) { std::fill_n(b.begin() + 64, 24, 'x'); }, kDdBadRead},
        {"major over 255", [](auto& b) { std::memcpy(&b[64], "QVDD:256.1.1\0", 13); }, kDdBadRead},
        {"information length past the end", [&](auto& b) { u32At(b, 224, 0x7FFFFFF0); }, kDdOk},
        {"table offset past the end", [&](auto& b) { u32At(b, paperEntry + 3, 0xFFFFFF00); },
         kDdOk},
        {"table count past the end",
         [&](auto& b) {
             b[paperTable + 4] = 0xFF;
             b[paperTable + 5] = 0xFF;
         },
         kDdOk},
        {"object offset past the end", [&](auto& b) { u32At(b, paperTable + 9, 0x00FFFFFF); },
         kDdOk},
        {"name length past the end",
         [&](auto& b) {
             b[paperObject + 6] = 0xFF;
             b[paperObject + 7] = 0xFF;
         },
         kDdOk},
        {"cut inside the object", [&](auto& b) { b.resize(paperObject + 9); }, kDdOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy, so faults do not add up and the offsets taken from the
        // good file still apply.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        QvTest::WriteHostFile(u"C:\\Bad\\bad.DDD", Bytes(bytes));
        QvTest::WriteHostFile(u"C:\\Bad\\bad.cdd", Bytes(SampleWriter(1280).Build(EDdFile::Cdd)));
        ASSERT_EQ(OpenDeviceDataFiles(u"C:\\Bad\\bad.DDD", &m_ddd, &m_cdd), c.openStatus);
        if (c.openStatus != kDdOk)
            continue;
        std::unique_ptr<DdObject> object;
        EXPECT_EQ(ReadDdObject(true, &m_ddd, &m_cdd, kDdKindPaper, 1, object), kDdBadRead);
        EXPECT_FALSE(object);
        CloseDdFile(&m_cdd);
        CloseDdFile(&m_ddd);
    }
    // An empty companion cannot be mapped.
    QvTest::WriteHostFile(u"C:\\Bad\\empty.DDD", Bytes(good));
    QvTest::WriteHostFile(u"C:\\Bad\\empty.cdd", "");
    // The .ddd is the undamaged one, so one unusable file is enough to fail the whole pair.
    EXPECT_EQ(OpenDeviceDataFiles(u"C:\\Bad\\empty.DDD", &m_ddd, &m_cdd), kDdBadRead);
}

TEST_F(DeviceDataFileTest, MissingGeometryFailsTheRead)
{
    CDdWriter w = SampleWriter(1280);
    QvTools::DdPaperSpec paper;
    // No geometry has key 99. A paper that names a missing geometry is not returned with an empty
    // slot; the whole read reports not found.
    paper.geometry[0] = 99;
    w.AddPaper(QvTools::kDdFileDdd, 11, paper);
    QvTools::DdPaperSpec withFourth;
    withFourth.geometry[0] = withFourth.geometry[1] = withFourth.geometry[2] = 1;
    withFourth.geometry[3] = 2;
    w.AddPaper(QvTools::kDdFileDdd, 12, withFourth);
    ASSERT_EQ(Open(w), kDdOk);
    std::unique_ptr<DdObject> object;
    EXPECT_EQ(ReadDdObjectByKey(false, &m_ddd, &m_cdd, kDdKindPaper, 11, object), kDdNotFound);
    ASSERT_EQ(ReadDdObjectByKey(false, &m_ddd, &m_cdd, kDdKindPaper, 12, object), kDdOk);
    EXPECT_TRUE(std::get<DdPaperObject>(object->body).hasSlot4);
    // Slot 4 was given geometry 2, stored as {42, 43, 2058, -5}, so its first corner has y = 43.
    EXPECT_EQ(std::get<DdPaperObject>(object->body).slots[3].first.y, 43);
}

TEST(DdSourceTest, TextSourceErrorsNameTheLine)
{
    // Lines are counted from 1, and the first case has a valid line ahead of the bad one to show
    // that the count moves on. In the last case the 0 of "@0:3" is the DLL number, which starts at
    // 1 just as in the stored references.
    const struct
    {
        const char* source;
        const char* error;
    } cases[] = {
        {"ddd format 1280\npaper ddd 9 name=\"A4\" size=3\n", "line 2: unknown paper item size"},
        {"geometry ddd 1 0 0\n", "line 1: too few words in 'geometry'"},
        {"paper ddd x\n", "line 1: not a number: x"},
        {"ddd info 42 u16 1\n", "line 1: information fields run from 1 to 41"},
        {"tray 5 ddd 1 name=@0:3\n", "line 1: resource string numbers start at 1: @0:3"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.source);
        CDdWriter w;
        std::string error;
        EXPECT_FALSE(QvTools::ParseDdSource(in, w, error));
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
