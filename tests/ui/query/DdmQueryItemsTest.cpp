// The item block through the sample printer's adapters: a get read back, a set that reaches the
// stored settings, and the set rules as a table of the item writes each block makes.
#include "ui/query/CDdmQuerySession.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "core/util/CByteWriter.h"
#include "tests/ui/query/QueryTestSupport.h"
#include "ui/query/DdmItemIdMap.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;
using Writes = std::vector<std::pair<DdmItemId, int32_t>>;

// Records every integer write the session makes, then makes it.
class CRecordingManager : public CDeviceModelMgrDdm
{
public:
    // Both references point into the session that creates the manager, so the records can be read
    // from the session and need no access to the manager.
    explicit CRecordingManager(Writes& writes, int& initializations)
        : m_writes(writes), m_initializations(initializations)
    {}
    HRESULT SetDdmItemInt(DEVMODEW* devmode, DWORD size, DdmItemId item, int32_t value) override
    {
        // The write is recorded before it is forwarded, so the list shows what the session asked
        // for, whatever the base class answers.
        m_writes.emplace_back(item, value);
        return CDeviceModelMgrDdm::SetDdmItemInt(devmode, size, item, value);
    }
    HRESULT Initialize(InitMode mode) override
    {
        ++m_initializations;
        return CDeviceModelMgrDdm::Initialize(mode);
    }

private:
    Writes& m_writes;
    int& m_initializations;
};

class CRecordingSession : public CDdmQuerySession
{
public:
    using CDdmQuerySession::CDdmQuerySession;
    // Filled from the load onwards, in call order and with repeats kept. A test that wants the
    // writes of one request clears it first.
    Writes writes;
    int initializations = 0;

protected:
    // The factory is the seam: the session works with the recording manager as with its own. A
    // virtual call made inside the base constructor would not reach this override, so the manager
    // has to be created after construction.
    std::unique_ptr<CDeviceModelMgrDdm> CreateManager() override
    {
        return std::make_unique<CRecordingManager>(writes, initializations);
    }
};

struct CEntry
{
    uint16_t id;
    uint16_t type;
    int32_t value;
    // Counted from the start of the value area, not of the block. 0xFFFFFFFF is the mark for "not
    // given", so that one value cannot be tested as an offset.
    uint32_t offset = 0xFFFFFFFF; // its place in order when not given
};

// Builds an 8-byte header, 12 bytes per entry and then one 4-byte value per entry. Two entries
// give 8 + 24 + 8 = 40 bytes, with the values at 32 and 36.
std::vector<BYTE> Block(const std::vector<CEntry>& entries)
{
    CByteWriter out;
    out.WriteU16LE(static_cast<uint16_t>(entries.size()));
    out.WriteU16LE(0);
    out.WriteU32LE(static_cast<uint32_t>(4 * entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        out.WriteU16LE(entries[i].id);
        out.WriteU16LE(entries[i].type);
        out.WriteU32LE(4);
        // An explicit offset changes the entry alone; the value is still written at its place in
        // order. With two entries the value area is 8 bytes long, so offset 8 points just past its
        // end.
        out.WriteU32LE(entries[i].offset != 0xFFFFFFFF ? entries[i].offset
                                                       : static_cast<uint32_t>(4 * i));
    }
    for (const CEntry& entry : entries)
        out.WriteU32LE(static_cast<uint32_t>(entry.value));
    const auto& bytes = out.Bytes();
    return {reinterpret_cast<const BYTE*>(bytes.data()),
            reinterpret_cast<const BYTE*>(bytes.data()) + bytes.size()};
}

// The integer values of a block by request id (the first of each id).
std::map<uint16_t, int32_t> Integers(const std::vector<BYTE>& block)
{
    // Reads the layout that Block writes. The block must be complete, since neither its length nor
    // the offsets are checked here.
    std::map<uint16_t, int32_t> values;
    uint16_t count = 0;
    std::memcpy(&count, block.data(), 2);
    // The values start behind the last entry: for two entries at 8 + 12 * 2 = 32.
    const size_t valueArea = 8 + 12 * size_t{count};
    for (size_t i = 0; i < count; ++i) {
        const BYTE* entry = block.data() + 8 + 12 * i;
        uint16_t id = 0;
        uint16_t type = 0;
        uint32_t offset = 0;
        std::memcpy(&id, entry, 2);
        std::memcpy(&type, entry + 2, 2);
        std::memcpy(&offset, entry + 8, 4);
        // Entries of another type are left out of the map, so its size can be smaller than the
        // block's count.
        if (type == 1)
            values.try_emplace(id, QvTest::I32(block, valueArea + offset));
    }
    return values;
}

class DdmQueryItemsTest : public ::testing::TestWithParam<ESampleCore>
{
protected:
    void SetUp() override
    {
        m_printer = std::make_unique<QvTest::CQueryPrinter>(GetParam());
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // the printer without checking it again.
        ASSERT_TRUE(m_printer->Ok());
    }
    bool PostScript() const { return GetParam() == ESampleCore::PostScript; }
    // Goes straight to the dispatcher with a session of the test's choice, which is how the
    // recording session gets its requests. A null helper stands for the event's usual one.
    QvTest::CQueryReply Send(CDdmQuerySession& session, uint16_t category, uint16_t item,
                             uint32_t flags = 0, uint32_t size = 0,
                             const std::vector<BYTE>& data = {}, IPrintCoreHelper* helper = nullptr)
    {
        QvTest::CQueryReply reply;
        reply.buffer = QvTest::Request(category, item, flags, size, data);
        reply.handled = DispatchDdmQuery(session, helper ? helper : QvTest::EventCoreHelper(),
                                         kEscapeDdmQuery, reply.buffer, PostScript());
        // The service answers in the request buffer itself: the result replaces the first four
        // bytes, the size word stays at offset 12, and data begins at 16.
        reply.result = QvTest::I32(reply.buffer, 0);
        std::memcpy(&reply.size, reply.buffer.data() + 12, 4);
        return reply;
    }
    // The session is constructed directly, so no open request (0, 1000) is sent, just the load. A
    // function that returns a value cannot use ASSERT, hence the EXPECT.
    std::unique_ptr<CRecordingSession> Loaded()
    {
        auto session =
            std::make_unique<CRecordingSession>(m_printer->Printer(), QvTest::EventCoreHelper(), 0);
        EXPECT_EQ(Send(*session, 0, 1001).result, 1);
        return session;
    }

    std::unique_ptr<QvTest::CQueryPrinter> m_printer;
};

TEST_P(DdmQueryItemsTest, BlockGetListsEveryItemAndASetReachesThePrintersDefaults)
{
    ASSERT_TRUE(m_printer->OpenAndLoad(1));
    // The get takes the block's exact size, so it is asked for first.
    const uint32_t size = m_printer->Send(1, 1).size;
    const QvTest::CQueryReply got = m_printer->Send(2, 1, 0, size);
    ASSERT_EQ(got.result, 1);
    const std::vector<BYTE> block = got.Data();
    std::vector<DdmItemId> items;
    m_printer->Session()->Manager()->GetDdmItemList(items);
    uint16_t count = 0;
    std::memcpy(&count, block.data(), 2);
    // The count in the header must match the manager's own list, so an item dropped from the block
    // would show here.
    EXPECT_EQ(count, items.size());
    const auto values = Integers(block);
    ASSERT_TRUE(values.contains(8));
    ASSERT_TRUE(values.contains(270));
    // The whole block set back as it came changes nothing and answers 1.
    EXPECT_EQ(m_printer->Send(3, 1, 0, size, block).result, 1);

    // Two items the sample's adapters take, changed and committed as the printer's defaults.
    ASSERT_TRUE(values.contains(12));
    ASSERT_TRUE(values.contains(267));
    // Picks a value that surely differs from the current one: 0 becomes 1, and anything else
    // becomes 0. Otherwise the read at the end could pass without a write.
    const int32_t first = values.at(12) == 0 ? 1 : 0;
    const int32_t second = values.at(267) == 0 ? 1 : 0;
    const std::vector<BYTE> change = Block({{12, 1, first}, {267, 1, second}});
    ASSERT_EQ(m_printer->Send(3, 1, 0, static_cast<uint32_t>(change.size()), change).result, 1);
    // The commit's flag repeats the mode given at the open, here 1 for the printer's defaults.
    ASSERT_EQ(m_printer->Send(0, 1002, 1).result, 1);
    // The new event ends this session, so the values read below come from what the commit stored
    // and not from the session's memory.
    m_printer->NewEvent();
    ASSERT_TRUE(m_printer->OpenAndLoad(1));
    const QvTest::CQueryReply again = m_printer->Send(2, 1, 0, m_printer->Send(1, 1).size);
    ASSERT_EQ(again.result, 1);
    EXPECT_EQ(Integers(again.Data()).at(12), first);
    EXPECT_EQ(Integers(again.Data()).at(267), second);
}

// A change of 270 to 4 to 9 is written first and settled at the end. Without 9490 = 1 the value
// from the load returns: 6, then 2. With it, 29259 gets the value less 4, so 6 gives 2 and 9 gives
// 5, and 270 is not put back. 9490 itself is written as 29261 in its place in the order.
TEST_P(DdmQueryItemsTest, SetRulesWriteTheItemsOfTheirRow)
{
    // At load the sample has item 270 at 2 and the item of id 803 at 1.
    const bool ps = PostScript();
    const struct
    {
        const char* name;
        std::vector<CEntry> entries;
        // Compared in order and with duplicates. An empty list in the row that answers -10 shows
        // that the bad second entry stops the valid first one too, so offsets are checked before
        // anything is written.
        Writes writes;
        int32_t result = 1;
    } rows[] = {
        {"a page change without 9490 is undone", {{270, 1, 6}}, {{270, 6}, {270, 2}}},
        {"with 9490 = 1 it goes to 29259",
         {{270, 1, 6}, {9490, 1, 1}},
         {{270, 6}, {29261, 1}, {29259, 2}}},
        {"9490 before the change counts too",
         {{9490, 1, 1}, {270, 1, 9}},
         {{29261, 1}, {270, 9}, {29259, 5}}},
        {"9490 other than 1 undoes it",
         {{270, 1, 4}, {9490, 1, 2}},
         {{270, 4}, {29261, 2}, {270, 2}}},
        {"the current value is no change", {{270, 1, 2}}, {{270, 2}}},
        {"values outside 4 to 9 are no page change", {{270, 1, 3}}, {{270, 3}}},
        {"the last value of 8 is set once more at the end",
         {{8, 1, 3}, {17, 1, 1}, {8, 1, 5}},
         {{8, 3}, {17, 1}, {8, 5}, {8, 5}}},
        {"803 at its value", {{803, 1, 1}}, ps ? Writes{{4355, 1}} : Writes{}},
        {"803 at another value", {{803, 1, 0}}, {{4355, 0}}},
        {"836 reaches no item", {{836, 1, 7}}, {{0, 7}}},
        {"another type is skipped", {{8, 9, 1}}, {}},
        {"a value beyond the value area sets nothing", {{8, 1, 3}, {17, 1, 1, 8}}, {}, -10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh session per row brings the items back to their loaded values; a 270 left at 6
        // would change what the next row counts as a page change.
        auto session = Loaded();
        // Drops whatever the load wrote, so that the list holds the writes of the set alone.
        session->writes.clear();
        const std::vector<BYTE> block = Block(row.entries);
        EXPECT_EQ(Send(*session, 3, 1, 0, static_cast<uint32_t>(block.size()), block).result,
                  row.result);
        EXPECT_EQ(session->writes, row.writes);
    }
}

TEST_P(DdmQueryItemsTest, ANewCoreHelperReinitialisesTheManagerBeforeTheRequest)
{
    auto session = Loaded();
    // The load has already initialised the manager, so the test counts from here instead of from
    // zero.
    const int before = session->initializations;
    EXPECT_EQ(Send(*session, 1, 1).result, 1);
    EXPECT_EQ(session->initializations, before) << "the same helper";

    // The new helper works on this buffer, which is declared first and so outlives it.
    std::vector<BYTE> devmode = m_printer->Driver().Devmode();
    auto other = m_printer->Driver().Core().Helper(reinterpret_cast<DEVMODEW*>(devmode.data()),
                                                   static_cast<DWORD>(devmode.size()));
    ASSERT_TRUE(other);
    EXPECT_EQ(Send(*session, 1, 1, 0, 0, {}, other.get()).result, 1);
    EXPECT_EQ(session->initializations, before + 1);
    // The second request with the same new helper must not initialise again: the session remembers
    // the helper it saw last.
    EXPECT_EQ(Send(*session, 1, 1, 0, 0, {}, other.get()).result, 1);
    EXPECT_EQ(session->initializations, before + 1);
    // Locals are destroyed in reverse order, which would release the other helper before the
    // session that last used it. The explicit reset ends the session first.
    session.reset();
}

TEST_P(DdmQueryItemsTest, SupportedItemListsKeepThePresentIds)
{
    ASSERT_TRUE(m_printer->OpenAndLoad());
    const QvTest::CQueryReply size = m_printer->Send(1, 14, 2);
    ASSERT_EQ(size.result, 1);
    const QvTest::CQueryReply got = m_printer->Send(2, 14, 2, size.size);
    ASSERT_EQ(got.result, 1);
    std::vector<DdmItemId> items;
    m_printer->Session()->Manager()->GetDdmItemList(items);
    std::vector<uint16_t> expected;
    // The expected list keeps the order of these candidates. Each request id is mapped to the
    // manager's item id before it is looked up, since the two numberings differ.
    for (uint16_t id : {297, 299, 300, 301, 302, 303, 304, 455, 456})
        if (std::find(items.begin(), items.end(), MapRequestItemId(id)) != items.end())
            expected.push_back(id);
    // The answer is a bare array of 16-bit ids with no count, so the size gives their number.
    ASSERT_EQ(size.size, 2 * expected.size());
    std::vector<uint16_t> ids(expected.size());
    std::memcpy(ids.data(), got.buffer.data() + 16, 2 * ids.size());
    EXPECT_EQ(ids, expected);
    // Guards against a pass on two empty lists.
    EXPECT_FALSE(expected.empty());

    // This list has four ids, 8 bytes in all, under both cores and is compared without asking the
    // manager.
    const QvTest::CQueryReply fixed = m_printer->Send(2, 14, 4, 8);
    std::vector<uint16_t> four(4);
    std::memcpy(four.data(), fixed.buffer.data() + 16, 8);
    EXPECT_EQ(four, (std::vector<uint16_t>{545, 546, 547, 548}));
}

INSTANTIATE_TEST_SUITE_P(BothCores, DdmQueryItemsTest,
                         ::testing::Values(ESampleCore::Unidrv, ESampleCore::PostScript),
                         [](const auto& info) {
                             // The names become part of the test names, where gtest allows
                             // letters, digits and underscores.
                             return info.param == ESampleCore::PostScript ? "PostScript" : "Unidrv";
                         });

} // namespace
