// The job-data container applied to the document information: what is refused, what each item
// does, which render escapes it is handed to, and that one failing item keeps the others.
#include "render/job/JobDataContainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/jobcontrol/JobInfoBlock.h"
#include "render/base/DocumentInfoUni.h"
#include "tests/support/JobDataWriter.h"

namespace {

using namespace Qvpf;
using QvTest::BytesOf;
using QvTest::CJobDataWriter;

struct CEscapeCallRecord
{
    ULONG code;
    std::vector<BYTE> input;
    // Kept only to compare addresses with the sender's buffer. The memory behind it belongs to the
    // caller of the escape, so read the bytes from input instead.
    const BYTE* at;
};

// The escape is a plain function pointer with no context argument, so its record and its answer
// have to be globals. SetUp resets both, which keeps one test's calls out of the next.
std::vector<CEscapeCallRecord> g_calls;
ULONG g_answer = 1;

// Copies the input during the call, because the buffer need not outlive it, and returns whatever
// g_answer holds at that moment. A test picks the device's reply by setting g_answer before it
// loads.
ULONG RecordEscape(SURFOBJ*, ULONG code, ULONG cjIn, PVOID pvIn, ULONG, PVOID)
{
    const auto* in = static_cast<const BYTE*>(pvIn);
    g_calls.push_back({code, std::vector<BYTE>(in, in + cjIn), in});
    return g_answer;
}

std::vector<BYTE> SideOf(const DocumentInfoUni& info, EJobInfoSide side)
{
    const auto bytes = info.jobInfo.SideBuffer(side);
    return {bytes.begin(), bytes.end()};
}

class JobDataContainerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_answer = 1;
    }
    // Loads into the fixture's one m_info, so successive calls in a test build on each other.
    // Cases that need untouched information declare their own DocumentInfoUni.
    uint32_t Load(const std::vector<BYTE>& bytes)
    {
        return LoadRenderData(m_info, nullptr, bytes, m_route);
    }

    DocumentInfoUni m_info;
    SURFOBJ m_surface{};
    // Points at this fixture's own surface. RecordEscape ignores the surface, so only its being
    // non-null matters here.
    RenderEscapeRoute m_route{&m_surface, &RecordEscape};
};

// Builds just the 20 bytes of five 32-bit fields, the last one zero, with no items and no end
// item. The usual header value of 12 equals the size of the three fields after it.
std::vector<BYTE> Header(uint32_t prefix, uint32_t header, uint32_t version, uint32_t count)
{
    std::vector<BYTE> out;
    for (uint32_t v : {prefix, header, version, count, 0u})
        QvTest::PutU32(out, v);
    return out;
}

} // namespace

TEST_F(JobDataContainerTest, MalformedContainersAreRefusedWhole)
{
    const std::vector<BYTE> empty = CJobDataWriter().Bytes();
    // 20 bytes of header plus an end item of 8 bytes, a tag and a length. The offsets used below
    // to damage containers rest on this layout.
    ASSERT_EQ(empty.size(), 28u);
    std::vector<BYTE> cutItem = CJobDataWriter().Add(kJobDataTagFaxCover, BytesOf("cover")).Bytes();
    // Keeps the header, the item's tag and length, and 4 of the 5 bytes of "cover", so the stated
    // length runs one byte past the end.
    cutItem.resize(20 + 8 + 4);
    std::vector<BYTE> hugeItem = CJobDataWriter().Add(kJobDataTagFaxCover, BytesOf("c")).Bytes();
    std::memset(hugeItem.data() + 24, 0xFF, 4); // its length: the walk must not wrap around
    std::vector<BYTE> noEnd = CJobDataWriter().Add(kJobDataTagFaxCover, BytesOf("c")).Bytes();
    // Cuts off the 8-byte end item and leaves the item before it whole.
    noEnd.resize(noEnd.size() - 8);
    // The header length is so large that adding it to an offset in 32 bits would wrap round to a
    // small one.
    std::vector<BYTE> farItems = Header(0xFFFFFFFE, 0xFFFFFFF0, 0x10000, 0);
    const struct
    {
        const char* what;
        std::vector<BYTE> bytes;
        uint32_t result;
    } cases[] = {
        {"the empty container", empty, 28},
        {"15 bytes", std::vector<BYTE>(empty.begin(), empty.begin() + 15), kJobDataFailed},
        {"wrong prefix", Header(0xFFFFFFFF, 12, 0x10000, 0), kJobDataFailed},
        {"header length 11", Header(0xFFFFFFFE, 11, 0x10000, 0), kJobDataFailed},
        {"version 0xFFFF", Header(0xFFFFFFFE, 12, 0xFFFF, 0), kJobDataFailed},
        {"negative item count", Header(0xFFFFFFFE, 12, 0x10000, 0x80000000), kJobDataFailed},
        {"items past the end", farItems, kJobDataFailed},
        {"an item cut short", cutItem, kJobDataFailed},
        {"an item longer than all", hugeItem, kJobDataFailed},
        {"no end item", noEnd, kJobDataFailed},
    };
    for (const auto& c : cases) {
        DocumentInfoUni info;
        EXPECT_EQ(LoadRenderData(info, nullptr, c.bytes, m_route), c.result) << c.what;
    }
    EXPECT_EQ(LoadRenderData(m_info, nullptr, {}, m_route), kJobDataFailed) << "no bytes";
    // Beyond any real document's data: refused before it is copied.
    std::vector<BYTE> big = empty;
    // The added bytes are zero and the front is still the valid empty container, so the header
    // gives no reason for refusal.
    big.resize(kJobDataMaxSize + 1);
    EXPECT_EQ(Load(big), kJobDataFailed);
}

TEST_F(JobDataContainerTest, EachItemLandsInItsPlace)
{
    const std::vector<BYTE> packet =
        QvTest::JobInfoPacket({{JobInfoId::kJobType, 4, BytesOf("SecurePrint")}});
    std::vector<BYTE> values;
    QvTest::PutU32(values, 7);
    QvTest::PutU32(values, 0x12345678);
    const std::vector<BYTE> status(12, 0x5A);
    const std::vector<BYTE> owner(850, 0x11);
    const std::vector<BYTE> headerFooter(768, 0x22);
    // The literal adds its own terminator, so sizeof counts 6+1+7+1+1 = 16 bytes and the list ends
    // in two nulls. The comparison below expects both to be stored.
    const char pairs[] = "Staple\0TopLeft\0";
    const std::vector<BYTE> bytes =
        CJobDataWriter()
            .Add(kJobDataTagSkipped, BytesOf("skip"))
            .Add(kJobDataTagPacket, packet)
            .Add(kJobDataTagFeaturePairs, {pairs, pairs + sizeof(pairs)})
            .Add(kJobDataTagFaxCover, BytesOf("cover"))
            .Add(0x3000, BytesOf("unknown"))
            .Add(kJobDataTagHeaderFooter, headerFooter)
            .Add(kJobDataTagMarkingA, BytesOf("mark A"))
            .Add(kJobDataTagMarkingB, BytesOf("mark B!"))
            .Add(kJobDataTagMarkingValues, values)
            .Add(kJobDataTagPescStatus, status)
            .Add(kJobDataTagJobOwner, owner)
            .Bytes();
    // Success returns the container's full size, which shows that the skipped and unknown items
    // were stepped over without ending the walk.
    ASSERT_EQ(Load(bytes), bytes.size());

    EXPECT_TRUE(m_info.packetReceived);
    EXPECT_EQ(m_info.jobInfo.GetText(JobInfoId::kJobType), "SecurePrint");
    EXPECT_EQ(SideOf(m_info, EJobInfoSide::FeaturePairs),
              std::vector<BYTE>(pairs, pairs + sizeof(pairs)));
    EXPECT_EQ(SideOf(m_info, EJobInfoSide::FaxCoverSheet), BytesOf("cover"));
    EXPECT_EQ(SideOf(m_info, EJobInfoSide::MarkingData), BytesOf("mark A"));
    EXPECT_EQ(SideOf(m_info, EJobInfoSide::MarkingData2), BytesOf("mark B!"));
    EXPECT_EQ(m_info.markingValues[0], 7u);
    EXPECT_EQ(m_info.markingValues[1], 0x12345678u);
    // The status is held for the escape route; header/footer and owner go to the device now.
    EXPECT_TRUE(m_info.pendingEscape);
    EXPECT_EQ(m_info.pendingEscapeCode, kRdkEscSetPescStatus);
    EXPECT_EQ(m_info.pendingEscapeData, status);
    // Two calls, not three: the status item must not reach the device during the load. The calls
    // follow the order of the items in the container.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].code, kRdkEscSetHeaderFooter);
    EXPECT_EQ(g_calls[0].input, headerFooter);
    EXPECT_EQ(g_calls[1].code, kRdkEscSetJobOwnerInfo);
    EXPECT_EQ(g_calls[1].input, owner);
    // The device reads a private copy, never the sender's buffer.
    for (const auto& call : g_calls)
        EXPECT_TRUE(call.at < bytes.data() || call.at >= bytes.data() + bytes.size());
}

TEST_F(JobDataContainerTest, AFailingItemFailsTheContainerButTheOthersStay)
{
    const std::vector<BYTE> headerFooter(768, 0x22);
    const char pairs[] = "Duplex\0Long\0";
    const std::vector<BYTE> bytes =
        CJobDataWriter()
            .Add(kJobDataTagHeaderFooter, headerFooter)
            .Add(kJobDataTagFeaturePairs, {pairs, pairs + sizeof(pairs)})
            .Add(kJobDataTagPacket, BytesOf("no packet at all"))
            .Add(kJobDataTagFaxCover, BytesOf("cover"))
            .Bytes();
    g_answer = 0; // the device refuses the header/footer record
    // Two items fail here, the refused header/footer and the malformed packet. The feature pairs
    // and the cover each follow one of them, so both are stored only if the walk goes on after a
    // failure.
    EXPECT_EQ(Load(bytes), kJobDataFailed);
    EXPECT_EQ(SideOf(m_info, EJobInfoSide::FeaturePairs).size(), sizeof(pairs));
    EXPECT_EQ(SideOf(m_info, EJobInfoSide::FaxCoverSheet), BytesOf("cover"));
    EXPECT_FALSE(m_info.packetReceived);

    // An owner record fails only on the device's error; without a surface the header/footer
    // record cannot be set.
    const struct
    {
        uint32_t tag;
        ULONG answer;
        bool surface;
        // 0 stands for success, where the expected value is the container's own size, known only
        // once it is built in the loop.
        uint32_t result;
    } cases[] = {
        {kJobDataTagJobOwner, 0, true, 0},
        {kJobDataTagJobOwner, kJobDataFailed, true, kJobDataFailed},
        {kJobDataTagHeaderFooter, 1, true, 0},
        {kJobDataTagHeaderFooter, 1, false, kJobDataFailed},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> one = CJobDataWriter().Add(c.tag, BytesOf("record")).Bytes();
        g_answer = c.answer;
        DocumentInfoUni info;
        const RenderEscapeRoute route{c.surface ? &m_surface : nullptr, &RecordEscape};
        EXPECT_EQ(LoadRenderData(info, nullptr, one, route), c.result == 0 ? one.size() : c.result)
            << "tag " << c.tag << " answer " << c.answer;
    }
}

TEST_F(JobDataContainerTest, ALaterContainerReplacesWhatItsItemsStoredBefore)
{
    ASSERT_NE(Load(CJobDataWriter()
                       .Add(kJobDataTagFaxCover, BytesOf("first cover"))
                       .Add(kJobDataTagPescStatus, std::vector<BYTE>(12, 1))
                       .Bytes()),
              kJobDataFailed);
    // The short marking item does not fail the container, unlike a bad packet. Its 3 bytes cannot
    // fill a 32-bit value, so the 9 must not show up in markingValues.
    ASSERT_NE(Load(CJobDataWriter()
                       .Add(kJobDataTagFaxCover, BytesOf("second"))
                       .Add(kJobDataTagPescStatus, std::vector<BYTE>(5, 2))
                       .Add(kJobDataTagMarkingValues, std::vector<BYTE>{9, 0, 0}) // short
                       .Bytes()),
              kJobDataFailed);
    // Both replacements are shorter than what they replace, 6 bytes after 11 and 5 after 12, so a
    // leftover tail of the old data would make these comparisons fail.
    EXPECT_EQ(SideOf(m_info, EJobInfoSide::FaxCoverSheet), BytesOf("second"));
    EXPECT_EQ(m_info.pendingEscapeData, std::vector<BYTE>(5, 2));
    EXPECT_EQ(m_info.markingValues[0], 0u) << "a short item gives no value";
}
