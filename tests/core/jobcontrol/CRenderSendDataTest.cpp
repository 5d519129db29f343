// Tests of the job data the user interface hands the renderer: the container's bytes, the
// job-information packet read back by the record's own packet reader, and the job-data file.
#include "core/jobcontrol/CRenderSendData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/jobcontrol/CJobInfoFileName.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/FileHelpers.h"
#include "core/util/SpoolerInfo.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuEnv.h"
#include "platform/emu/EmuFile.h"
#include "platform/emu/EmuMachine.h"
#include "tests/core/util/PrinterFixture.h"
#include "tests/support/JobDataWriter.h"

namespace {

using namespace Qvpf;

// Checks the path of job data from the user interface to the renderer: items gathered and
// serialized by CRenderSendData, job information packed by WriteJobInfoPacket, and a finished
// block stored by WriteJobDataFile. Expected bytes are spelled out by hand or built with the
// separate CJobDataWriter, and packets are also loaded back through JobInfoBlock, so writer and
// reader are held to one layout. Serialized() copies the block out of the container, since the
// pointer it gets is to the container's own block, which a later AddItem() makes out of date. The
// file tests run against a started print job, whose record determines the file name.
std::vector<BYTE> Serialized(CRenderSendData& container)
{
    uint32_t size = 0;
    const BYTE* block = nullptr;
    if (container.Serialize(&size, &block) == 0)
        return {};
    return {block, block + size};
}

// The total is 20 bytes up to the item area, 16 for the item and 8 for the end mark, 44 in all.
// The item's size field keeps the exact 5, so a reader can drop the padding.
TEST(CRenderSendDataTest, OneFiveByteItemIsFortyFourBytes)
{
    CRenderSendData container;
    const BYTE data[5] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(container.AddItem(0x2001, 5, data), 5u);
    const std::vector<BYTE> expected = {
        0xFE, 0xFF, 0xFF, 0xFF,               // prefix -2
        12,   0,    0,    0,                  // header size
        0,    0,    1,    0,                  // version 0x10000
        1,    0,    0,    0,                  // one item
        16,   0,    0,    0,                  // item bytes: 8 + 5 rounded to 8
        0x01, 0x20, 0,    0,                  // tag 0x2001
        5,    0,    0,    0,                  // exact size
        'h',  'e',  'l',  'l',  'o', 0, 0, 0, // data and three padding bytes
        0xFF, 0xFF, 0xFF, 0xFF,               // end mark -1
        0,    0,    0,    0,
    };
    EXPECT_EQ(Serialized(container), expected);
    // The same bytes as the renderer's tests write them.
    EXPECT_EQ(expected, QvTest::CJobDataWriter().Add(0x2001, {'h', 'e', 'l', 'l', 'o'}).Bytes());
}

TEST(CRenderSendDataTest, EmptyItemsAndEmptyContainersSendNothing)
{
    CRenderSendData container;
    const BYTE data[1] = {1};
    EXPECT_EQ(container.AddItem(0x2008, 0, data), 0u);
    EXPECT_EQ(container.AddItem(0x2008, 4, nullptr), 0u);
    uint32_t size = 7;
    const BYTE* block = nullptr;
    EXPECT_EQ(container.Serialize(&size, &block), 0u);
    // A null size pointer is refused by returning 0 as well.
    EXPECT_EQ(container.Serialize(nullptr, &block), 0u);
    EXPECT_EQ(container.ItemCount(), 0u);
}

TEST(CRenderSendDataTest, ItemsKeepTheirOrderAndABlockIsRemadeOnlyAfterAChange)
{
    CRenderSendData container;
    const std::vector<BYTE> a = {1, 2, 3, 4};
    // Thirteen bytes, not a multiple of eight, so the second item needs three bytes of padding to
    // reach 16.
    const std::vector<BYTE> b(13, 9);
    container.AddItem(0x1002, 4, a.data());
    uint32_t size = 0;
    const BYTE* first = nullptr;
    container.Serialize(&size, &first);
    const BYTE* again = nullptr;
    container.Serialize(&size, &again);
    // Equal pointers, not just equal bytes, show that the second call hands out the block already
    // made.
    EXPECT_EQ(first, again);
    container.AddItem(0x2009, 13, b.data());
    EXPECT_EQ(Serialized(container),
              QvTest::CJobDataWriter().Add(0x1002, a).Add(0x2009, b).Bytes());
}

TEST(CRenderSendDataTest, AContainerPastTheRenderersBoundIsRefused)
{
    CRenderSendData container;
    // Leaves 64 bytes below the bound, enough for the container's and the item's own fields. A
    // further 64 bytes of data would use all of that before any fields are counted.
    std::vector<BYTE> big(kJobDataContainerMax - 64, 1);
    EXPECT_EQ(container.AddItem(0x2005, static_cast<uint32_t>(big.size()), big.data()), big.size());
    EXPECT_EQ(container.AddItem(0x2006, 64, big.data()), 0u);
    // Rounding this size up to a multiple of eight in 32 bits wraps to 0, which would pass as a
    // tiny item. It also far exceeds the buffer behind the pointer, so it must be refused before
    // any copying.
    EXPECT_EQ(container.AddItem(0x2006, 0xFFFFFFFF, big.data()), 0u);
    EXPECT_EQ(container.ItemCount(), 1u);
}

// Only the job id set: the record's bytes with every other entry's set flag cleared.
TEST(JobInfoPacketTest, PacketOfTheJobIdAloneIsThirtyTwoBytes)
{
    JobInfoBlock info;
    const BYTE id[4] = {0x2A, 0, 0, 0};
    ASSERT_TRUE(info.SetBytes(JobInfoId::kJobId, id));
    std::vector<BYTE> record(info.Bytes().begin(), info.Bytes().end());
    // A fresh JobInfoBlock already has entries set, the user and host names among them, which
    // would add items to the packet. The flag lies 16 bytes into a slot, and the slots follow a
    // 4-byte head; slot 1 holds the job id and is left alone.
    for (uint32_t slot = 2; slot <= kJobInfoMaxId; ++slot)
        record[4 + kJobInfoSlotSize * slot + 16] = 0;
    // Larger than needed and filled with 0xCC, so a byte the writer skips within the first 32
    // shows up in the comparison. The 32 are 16 of packet header, 12 of item header and 4 of data.
    std::vector<BYTE> packet(64, 0xCC);
    ASSERT_EQ(WriteJobInfoPacket(record, packet), 32u);
    packet.resize(32);
    const std::vector<BYTE> expected = {
        'I',  'J', 'v', 'Q', // magic 0x51764A49
        2,    0,   0,   0,   // version
        1,    0,   0,   0,   // one item
        16,   0,   0,   0,   // packet size - 16
        1,    0,   0,   0,   // id 1
        2,    0,   0,   0,   // 32-bit type
        4,    0,   0,   0,   // length
        0x2A, 0,   0,   0,   // the job id
    };
    EXPECT_EQ(packet, expected);
}

TEST(JobInfoPacketTest, EveryEntryReadsBackThroughTheRenderersReader)
{
    JobInfoBlock info;
    const BYTE id[4] = {7, 0, 0, 0};
    ASSERT_TRUE(info.SetBytes(JobInfoId::kJobId, id));
    ASSERT_TRUE(info.SetText(JobInfoId::kJobType, "SecurePrint"));
    ASSERT_TRUE(info.SetText(JobInfoId::kDocumentName, "Quarterly report"));
    const BYTE pages[2] = {4, 0};
    ASSERT_TRUE(info.SetBytes(JobInfoId::kPagesPerSheet, pages));
    std::vector<BYTE> record(kAccountRecordSize, 0);
    record[0] = 0x01;
    record[4] = 'u';
    ASSERT_TRUE(info.SetBytes(JobInfoId::kAccountRecord, record));

    const uint32_t size = JobInfoPacketSize(info);
    std::vector<BYTE> packet(size);
    ASSERT_EQ(WriteJobInfoPacket(info, packet), size);
    // A buffer one byte too small gives 0 rather than a cut packet.
    EXPECT_EQ(WriteJobInfoPacket(info, std::span<BYTE>(packet).first(size - 1)), 0u);
    uint32_t count = 0;
    std::memcpy(&count, &packet[8], 4);
    uint32_t bytes = 0;
    std::memcpy(&bytes, &packet[12], 4);
    EXPECT_EQ(bytes, size - 16);
    // 1, 2, 3 (user), 5 (host), 8, 16, 17: ids in increasing order.
    EXPECT_EQ(count, 7u);

    JobInfoBlock read;
    ASSERT_TRUE(read.LoadPacket(packet));
    EXPECT_EQ(read.GetNumber(JobInfoId::kJobId), 7u);
    EXPECT_EQ(read.GetNumber(JobInfoId::kPagesPerSheet), 4u);
    EXPECT_EQ(read.GetText(JobInfoId::kJobType), "SecurePrint");
    EXPECT_EQ(read.GetText(JobInfoId::kDocumentName), "Quarterly report");
    // The test never sets the user name, so it is compared with the source record instead of a
    // fixed text.
    EXPECT_EQ(read.GetText(JobInfoId::kUserName), info.GetText(JobInfoId::kUserName));
    std::array<BYTE, kAccountRecordSize> back{};
    ASSERT_TRUE(read.GetAccountRecord(back));
    EXPECT_TRUE(std::equal(back.begin(), back.end(), record.begin()));
}

// Starts a real job on the fixture's printer and works out, from that job's own record, the path
// its data file should get. The tests compare WriteJobDataFile() with this path. A failed
// assertion in SetUp() skips the test body, but TearDown() still runs.
class JobDataFileTest : public QvTest::CPrinterTest
{
protected:
    void SetUp() override
    {
        CPrinterTest::SetUp();
        std::u16string user(25, u'u');
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, nullptr};
        m_job = StartDocPrinterW(Printer(), 1, reinterpret_cast<LPBYTE>(&doc));
        ASSERT_NE(m_job, 0u);
        JobInfoBuffer record;
        // LoadJobInfo() takes its request from the buffer itself, so printer, job and level must
        // be filled in first. Level 1 matches the JOB_INFO_1W read below.
        record.printer = Printer();
        record.jobId = m_job;
        record.level = 1;
        ASSERT_TRUE(LoadJobInfo(record));
        ASSERT_TRUE(GetTempFolderPath(m_folder));
        m_path = m_folder + QvTest::JobDataFileName(*record.As<JOB_INFO_1W>());
    }
    void TearDown() override
    {
        // Clears the faults here too, so that a test which stops early cannot leave failing writes
        // to the next one.
        QvEmu::ClearFileWriteFaults();
        EndDocPrinter(Printer());
        CPrinterTest::TearDown();
    }

    static bool Exists(const std::u16string& path)
    {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Returns an empty vector if the file cannot be opened, and at most 4096 bytes; a test with a
    // larger block would need a larger buffer.
    static std::vector<BYTE> Read(const std::u16string& path)
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        std::vector<BYTE> bytes(4096);
        DWORD read = 0;
        if (file == INVALID_HANDLE_VALUE)
            return {};
        (void)ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        CloseHandle(file);
        bytes.resize(read);
        return bytes;
    }

    DWORD m_job = 0;
    std::u16string m_folder;
    std::u16string m_path;
    const std::vector<BYTE> m_block =
        QvTest::CJobDataWriter().Add(0x1002, QvTest::JobInfoPacket({})).Bytes();
};

TEST_F(JobDataFileTest, TheJobsFileIsNamedFromItsRecordAndHoldsTheBlock)
{
    std::u16string path;
    ASSERT_TRUE(WriteJobDataFile(Printer(), m_job, m_block, &path));
    EXPECT_EQ(path, m_path);
    // The folder path ends with its separator, so cutting off its length leaves the bare file
    // name.
    EXPECT_TRUE(IsJobDataFileName(std::u16string_view(path).substr(m_folder.size())));
    EXPECT_EQ(Read(m_path), m_block);
}

TEST_F(JobDataFileTest, AFileOfThatNameIsNeverOverwritten)
{
    // CREATE_NEW fails if the file exists, so this also proves the name was free. The handle is
    // closed before the call under test, so the refusal comes from the existing file and not from
    // a sharing conflict.
    HANDLE planted = CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(planted, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(planted, "x", 1, &written, nullptr);
    CloseHandle(planted);
    EXPECT_FALSE(WriteJobDataFile(Printer(), m_job, m_block));
    EXPECT_EQ(Read(m_path), std::vector<BYTE>{'x'});
}

TEST_F(JobDataFileTest, AShortWriteLeavesNoFile)
{
    QvEmu::FailFileWrites(QvEmu::EWriteFault::Short, 0, 0, 10);
    EXPECT_FALSE(WriteJobDataFile(Printer(), m_job, m_block));
    QvEmu::ClearFileWriteFaults();
    // A partial file left behind would also block a second attempt, because an existing file is
    // not overwritten.
    EXPECT_FALSE(Exists(m_path));
}

TEST_F(JobDataFileTest, NoFileInTheWindowsFolderOrForAnUnknownJob)
{
    EXPECT_FALSE(WriteJobDataFile(Printer(), m_job + 100, m_block));
    EXPECT_FALSE(WriteJobDataFile(Printer(), m_job, {}));
    // With both variables gone GetTempFolderPath() still succeeds with a fallback folder, so the
    // writer has to refuse that folder itself; a failed lookup would not test this.
    QvEmu::SetEnvironment(u"TMP", std::nullopt);
    QvEmu::SetEnvironment(u"TEMP", std::nullopt);
    std::u16string folder;
    ASSERT_TRUE(GetTempFolderPath(folder));
    EXPECT_FALSE(WriteJobDataFile(Printer(), m_job, m_block));
    // data() is usable as a terminated string only because the view runs to the end of m_path.
    EXPECT_FALSE(Exists(folder + std::u16string_view(m_path).substr(m_folder.size()).data()));
}

} // namespace
