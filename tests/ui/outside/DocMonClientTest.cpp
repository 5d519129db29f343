// The document-monitor client: found through the suite's key, loaded while sessions are open,
// refused without a required entry, and the job record converted for an older client.
#include "ui/outside/DocMonClient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/outside/DocMonStandIn.h"
#include "platform/emu/EmuUser.h"

namespace {

using namespace Qvpf;
using QvpfTest::CDocMonStandIn;

void PutU32(std::vector<BYTE>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

uint32_t U32(const std::vector<BYTE>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void PutText(std::vector<BYTE>& bytes, size_t at, const std::string& text)
{
    std::memcpy(bytes.data() + at, text.data(), text.size());
}

std::string TextAt(const std::vector<BYTE>& bytes, size_t at, size_t size)
{
    const auto* start = reinterpret_cast<const char*>(bytes.data() + at);
    return std::string(start, strnlen(start, size));
}

TEST(DocMonClientTest, SessionsKeepTheClientLoadedUntilTheLastOneEnds)
{
    CDocMonStandIn client;
    ASSERT_NE(client.module, nullptr);
    const HANDLE first = DocMonInitialize(0);
    const HANDLE second = DocMonInitialize(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(DocMonUseCount(), 2);
    EXPECT_EQ(DocMonUninitialize(first), 0);
    EXPECT_TRUE(client.HeldByClient());
    EXPECT_EQ(DocMonUseCount(), 1);
    EXPECT_EQ(DocMonUninitialize(second), 0);
    EXPECT_EQ(DocMonUseCount(), 0);
    EXPECT_FALSE(client.HeldByClient());
    // Unloaded, every wrapper is inert.
    char id[64] = {};
    EXPECT_EQ(DocMonCreateJobId(first, id), 0);
    EXPECT_EQ(DocMonUninitialize(first), 0);
}

TEST(DocMonClientTest, ANullSessionOrAMissingRequiredEntryKeepsNothingLoaded)
{
    {
        CDocMonStandIn client;
        client.Script("HdmInitializeDocMon", 0);
        EXPECT_EQ(DocMonInitialize(0), nullptr);
        EXPECT_EQ(DocMonUseCount(), 0);
        EXPECT_FALSE(client.HeldByClient());
    }
    {
        CDocMonStandIn client("variants/QvDocMonNoSetJobId.dll");
        EXPECT_EQ(DocMonInitialize(0), nullptr);
        EXPECT_EQ(DocMonLoadStatus(), kDocMonMissingEntry);
        EXPECT_EQ(DocMonUseCount(), 0);
        EXPECT_FALSE(client.HeldByClient());
        EXPECT_TRUE(client.Entries().empty()) << "HdmInitializeDocMon was never called";
        std::vector<BYTE> record(kDocMonHeaderSize + kDocMonDestinationSize);
        EXPECT_EQ(DocMonSetData(nullptr, record), 0);
    }
    // Nothing tells the user about the missing entry.
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());
}

TEST(DocMonClientTest, ClientIsFoundOnlyThroughARegisteredFileThatExists)
{
    CDocMonStandIn client("system/QvDocMon.dll", false);
    EXPECT_EQ(DocMonInitialize(0), nullptr) << "no suite key";
    CDocMonStandIn::Register(client.path);
    ASSERT_TRUE(DeleteFileW(u"C:\\Harborline\\Harborline.exe"));
    EXPECT_EQ(DocMonInitialize(0), nullptr) << "the registered file is gone";
    CDocMonStandIn::Register("C:\\Harborline\\NoSuchClient.dll");
    EXPECT_EQ(DocMonInitialize(0), nullptr);
    EXPECT_EQ(DocMonLoadStatus(), -1);
    CDocMonStandIn::Register(client.path);
    const HANDLE session = DocMonInitialize(0);
    EXPECT_NE(session, nullptr);
    (void)DocMonUninitialize(session);
}

// A job record of two destinations, the second of type 6, with texts that fill their fields.
std::vector<BYTE> TwoDestinationRecord()
{
    std::vector<BYTE> record(kDocMonHeaderSize + 2 * kDocMonDestinationSize, 0);
    PutU32(record, 0, 608);
    PutU32(record, 4, 2);
    PutU32(record, 8, 3);
    PutU32(record, 12, 11);
    PutText(record, 16, "IP_10.0.0.7");
    PutText(record, 276, std::string(256, 'P')); // fills its field: no NUL
    PutText(record, 532, "alice");
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = kDocMonHeaderSize + i * kDocMonDestinationSize;
        PutU32(record, at, 812);
        PutU32(record, at + 4, i == 0 ? 1 : 6);
        PutU32(record, at + 8, 0x11223344 + static_cast<uint32_t>(i));
        PutText(record, at + 12, "IP_10.0.0.7");
        PutText(record, at + 272, std::string(64, 'J'));
        PutText(record, at + 336, "Report " + std::to_string(i));
        PutText(record, at + 596, "first");
        PutText(record, at + 628, std::string(32, 'S'));
        PutU32(record, at + 660, 1);
        PutText(record, at + 732, "box 3");
    }
    return record;
}

TEST(DocMonClientTest, OlderClientGetsTheConvertedRecordByteForByte)
{
    CDocMonStandIn client("variants/QvDocMonNoDataEx.dll");
    const HANDLE session = DocMonInitialize(0);
    ASSERT_NE(session, nullptr);
    client.Script("HdmSetHdmData", 1);
    std::vector<BYTE> record = TwoDestinationRecord();
    EXPECT_EQ(DocMonSetData(session, record), 1);
    (void)DocMonUninitialize(session);

    const std::vector<std::string> entries = client.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1], "HdmSetHdmData");
    const std::vector<BYTE> sent = client.BytesOf(1);
    ASSERT_EQ(sent.size(), 536u + 2 * 660);

    std::vector<BYTE> expected(536 + 2 * 660, 0);
    PutU32(expected, 0, 2);
    PutU32(expected, 4, 2);
    PutU32(expected, 8, 11);
    PutText(expected, 12, "IP_10.0.0.7");
    PutText(expected, 272, std::string(256, 'P'));
    std::memcpy(expected.data() + 528, sent.data() + 528, 8);
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = 536 + i * 660;
        PutU32(expected, at, 660);
        PutU32(expected, at + 4, i == 0 ? 0 : 1);
        PutU32(expected, at + 8, 0x11223344 + static_cast<uint32_t>(i));
        PutText(expected, at + 12, "IP_10.0.0.7");
        PutText(expected, at + 272, std::string(64, 'J'));
        PutText(expected, at + 336, "Report " + std::to_string(i));
        PutText(expected, at + 596, "first");
        PutText(expected, at + 628, std::string(32, 'S'));
    }
    EXPECT_EQ(sent, expected);
    // The block pointed at its own first destination.
    uint64_t first = 0;
    std::memcpy(&first, sent.data() + 528, 8);
    EXPECT_EQ(first, static_cast<uint64_t>(client.ArgOf(1, 1)) + 536);
}

TEST(DocMonClientTest, NewerClientGetsTheRecordAsItIsAndTheConversionReadsOnlyWhatIsThere)
{
    CDocMonStandIn client;
    const HANDLE session = DocMonInitialize(0);
    ASSERT_NE(session, nullptr);
    std::vector<BYTE> record = TwoDestinationRecord();
    EXPECT_EQ(DocMonSetData(session, record), 0);
    (void)DocMonUninitialize(session);
    EXPECT_EQ(client.Entries()[1], "HdmSetHdmDataEx");
    EXPECT_EQ(client.BytesOf(1), record);

    // A count beyond the record's bytes converts only the destinations it holds.
    PutU32(record, 4, 1000);
    const std::vector<BYTE> converted = ConvertDocMonRecord(record);
    EXPECT_EQ(converted.size(), 536u + 2 * 660);
    EXPECT_EQ(U32(converted, 0), 2u);
    EXPECT_EQ(TextAt(converted, 272, 256), std::string(256, 'P'));
    EXPECT_TRUE(ConvertDocMonRecord(std::span(record).first(607)).empty());
}

} // namespace
