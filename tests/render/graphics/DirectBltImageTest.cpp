// JPEGs an application sends with the direct-blit escape: one image over its chunks, placed by
// rotation, clipped, declared gray or sRGB, the JPEG marker scan, and hostile requests refused
// before a byte is written.
#include "render/graphics/DirectBltImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/graphics/RmClip.h"
#include "render/settings/RmSettings.h"
#include "tests/render/CoreAnswers.h"
#include "tests/render/graphics/DirectBltRequest.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinMemory.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<uint8_t>;

using QvTest::PutLe16;
using QvTest::PutLe32;

// The shared request, the chunk's place given as first (0) or following (1).
struct CRequest : QvTest::CDirectBltRequest
{
    // The sequence number is fixed at 0, which lets Write say through the device's own count
    // whether more chunks follow. The continuation value goes where the base stores the chunk's
    // offset, at byte 16 of the header. These tests pass 0 or 1 there, not a byte position.
    CRequest(const Bytes& chunk, uint32_t total, uint32_t continuation, uint16_t rotation = 0,
             bool clip = false)
        : CDirectBltRequest(chunk, total, continuation, 0, rotation, clip)
    {
    }
};
Bytes MakeJpeg(int components, int width, int height)
{
    return QvTest::MakeTestJpeg(components, width, height);
}

// A device on an open frame page at 600 dpi.
struct CDirectDevice
{
    QvTest::CXlTestFrame frame;
    // The render device keeps a pointer to this member, so a CDirectDevice has to stay where it
    // was built for as long as it is used.
    QvTest::CCoreAnswers core;

    CDirectDevice()
    {
        RmPdev* p = frame.Pdev();
        p->deviceModel = &core;
        // The answers are filled in before CacheRmSettings runs, so the settings are cached from
        // these numbers. Changing core.ints afterwards would come too late for them.
        core.ints = {{20, 600}, {21, 600}, {270, 0}, {348, 300}};
        CacheRmSettings(p, false);
        p->heap = HeapCreate(0, 0, 0);
        EXPECT_EQ(frame.BeginPage(600), 0);
        // BeginPage opens the page in the stream. The logical-page flag is added by hand on top of
        // the flags already set there.
        p->pageFlags |= kPageLogicalOpen;
    }
    ~CDirectDevice()
    {
        // The clip state goes first, while the heap still exists. The pointer is then cleared,
        // because frame is destroyed after this body and must not find a heap that is gone.
        ForgetClipState(Pdev());
        HeapDestroy(Pdev()->heap);
        Pdev()->heap = nullptr;
    }
    [[nodiscard]] RmPdev* Pdev() { return frame.Pdev(); }
    // `more`: the escape has more chunks of the image to come.
    int Write(const CRequest& r, bool more = false)
    {
        // The requests carry sequence 0, so a count of 0 here marks the chunk as the image's last
        // and 1 leaves the image open for another call.
        Pdev()->pesc.currentSequence = more ? 1 : 0;
        // The buffer begins with its four-byte stated size, and the second pointer has to be
        // exactly 4 bytes in. The refusal test passes 8 instead and gets kDirectBltInvalid.
        return WriteDirectBltImage(Pdev(), r.bytes.data(), r.bytes.data() + 4,
                                   static_cast<ULONG>(r.bytes.size()));
    }
};

std::vector<std::string> Lines(const QvTest::XlStream& stream)
{
    std::vector<std::string> lines;
    for (const QvTest::XlOperator& op : stream.operators)
        lines.push_back(QvTest::FormatXlOperator(op));
    // A reader error becomes the last line, so a failure message shows both how far the stream
    // could be read and why it stopped there.
    if (!stream.error.empty())
        lines.push_back("error: " + stream.error);
    return lines;
}

size_t Count(const QvTest::XlStream& stream, uint8_t op)
{
    size_t n = 0;
    for (const QvTest::XlOperator& o : stream.operators)
        n += o.op == op ? 1 : 0;
    return n;
}

// The result points into stream.operators, so the stream must be a named variable that outlives
// it. Null means no such operator, and callers assert on that before they read attributes.
const QvTest::XlOperator* First(const QvTest::XlStream& stream, const std::string& name)
{
    for (const QvTest::XlOperator& o : stream.operators)
        if (QvTest::XlOperatorName(o.op) == name)
            return &o;
    return nullptr;
}

TEST(DirectBltImageTest, AJpegInThreeChunksIsOneImage)
{
    const Bytes jpeg = MakeJpeg(3, 16, 8);
    // The division rounds down and the last part takes the rest: 631 bytes would split into 210,
    // 210 and 211. The cuts ignore marker boundaries, so a chunk may end in the middle of a
    // segment.
    const size_t third = jpeg.size() / 3;
    const Bytes parts[] = {Bytes(jpeg.begin(), jpeg.begin() + third),
                           Bytes(jpeg.begin() + third, jpeg.begin() + 2 * third),
                           Bytes(jpeg.begin() + 2 * third, jpeg.end())};
    CDirectDevice d;
    // The mark is taken after the device has opened its page, so the stream read back holds only
    // what the image calls wrote.
    const size_t mark = d.frame.Mark();
    const auto total = static_cast<uint32_t>(jpeg.size());
    // All three requests announce the whole image's length, not their own. The first has
    // continuation 0 and the others 1, and only the last call is made without `more`, which closes
    // the image.
    EXPECT_EQ(d.Write(CRequest(parts[0], total, 0), true), 0);
    EXPECT_EQ(d.Write(CRequest(parts[1], total, 1), true), 0);
    EXPECT_EQ(d.Write(CRequest(parts[2], total, 1)), 0);
    const QvTest::XlStream stream = QvTest::ReadXlStream(d.frame.Since(mark));
    ASSERT_TRUE(stream.error.empty()) << stream.error;
    // These are the tags of BeginImage, ReadImage and EndImage. One of each after three calls
    // shows that the later chunks add data to the read already open instead of starting their own.
    EXPECT_EQ(Count(stream, 0xB0), 1u);
    EXPECT_EQ(Count(stream, 0xB1), 1u);
    EXPECT_EQ(Count(stream, 0xB2), 1u);
    const QvTest::XlOperator* read = First(stream, "ReadImage");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->data, jpeg) << "the chunks in order are the JPEG";
    EXPECT_EQ(read->Number(101), 2) << "CompressMode JPEG";
    // The block height equals the source height of 8, so the single read covers the whole picture.
    EXPECT_EQ(read->Number(99), 8) << "BlockHeight";
    const QvTest::XlOperator* begin = First(stream, "BeginImage");
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->Number(108), 16);
    EXPECT_EQ(begin->Number(107), 8);
    EXPECT_EQ(d.Pdev()->sheetColorState, 2) << "a colour JPEG makes the page colour";
}

TEST(DirectBltImageTest, GrayJpegsAreDeclaredGrayAndColourOnesSrgb)
{
    for (int components : {1, 3}) {
        SCOPED_TRACE(components);
        // The colour state stays with the device, so each turn needs a new one. Otherwise the gray
        // or colour result of one turn could show up in the next.
        CDirectDevice d;
        const Bytes jpeg = MakeJpeg(components, 16, 8);
        const size_t mark = d.frame.Mark();
        EXPECT_EQ(d.Write(CRequest(jpeg, static_cast<uint32_t>(jpeg.size()), 0)), 0);
        const QvTest::XlStream stream = QvTest::ReadXlStream(d.frame.Since(mark));
        const QvTest::XlOperator* space = First(stream, "SetColorSpace");
        ASSERT_NE(space, nullptr) << testing::PrintToString(Lines(stream));
        // Attribute 3 is ColorSpace, where 1 is gray and 6 is sRGB.
        EXPECT_EQ(space->Number(3), components == 1 ? 1 : 6);
        EXPECT_EQ(d.Pdev()->sheetColorState, components == 1 ? 0 : 2);
    }
    // Data whose markers cannot be read is taken for colour.
    CDirectDevice d;
    // No byte here is 0xFF, so there is no start-of-image marker to find. The request itself is
    // well formed, and it is still written and answered with 0.
    const Bytes junk(64, 0x55);
    const size_t mark = d.frame.Mark();
    EXPECT_EQ(d.Write(CRequest(junk, 64, 0)), 0);
    const QvTest::XlStream stream = QvTest::ReadXlStream(d.frame.Since(mark));
    const QvTest::XlOperator* space = First(stream, "SetColorSpace");
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->Number(3), 6);
}

TEST(DirectBltImageTest, RotationsPlaceTheImageAndTurnThePageBack)
{
    // x 100, y 200, width 300, height 150.
    const struct
    {
        // The expected corner is the box's corner in the turned page. At 90 it is (y, -(x +
        // height)) = (200, -(100 + 150)); at 180, (-(x + width), -(y + height)) = (-400, -350); at
        // 270, (-(y + width), x) = (-(200 + 300), 100). On quarter turns the height therefore runs
        // along the page's x and the width along its y.
        uint16_t rotation;
        int x, y;
    } cases[] = {{0, 100, 200}, {90, 200, -250}, {180, -400, -350}, {270, -500, 100}};
    const Bytes jpeg = MakeJpeg(1, 16, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        CDirectDevice d;
        const size_t mark = d.frame.Mark();
        EXPECT_EQ(d.Write(CRequest(jpeg, static_cast<uint32_t>(jpeg.size()), 0, c.rotation)), 0);
        const QvTest::XlStream stream = QvTest::ReadXlStream(d.frame.Since(mark));
        const QvTest::XlOperator* cursor = First(stream, "SetCursor");
        ASSERT_NE(cursor, nullptr);
        const QvTest::XlValue* point = cursor->Find(76);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->numbers, (std::vector<double>{double(c.x), double(c.y)}));
        // The turns are gathered in stream order, since the order matters as much as the angles.
        std::vector<double> turns;
        for (const QvTest::XlOperator& op : stream.operators)
            if (QvTest::XlOperatorName(op.op) == "SetPageRotation")
                turns.push_back(op.attributes.at(0).value.numbers.at(0));
        // An upright image writes no turn at all. For 90 the stream has 270 and then 90, which add
        // up to 360, so whatever follows on the page finds it as it was.
        if (c.rotation == 0)
            EXPECT_TRUE(turns.empty());
        else
            EXPECT_EQ(turns, (std::vector<double>{double(360 - c.rotation), double(c.rotation)}));
    }
}

TEST(DirectBltImageTest, TheClipRecordOrTheLogicalPageClipsTheImage)
{
    const Bytes jpeg = MakeJpeg(1, 16, 8);
    for (bool withClip : {true, false}) {
        SCOPED_TRACE(withClip);
        CDirectDevice d;
        const size_t mark = d.frame.Mark();
        // Without a clip the header's offset at byte 36 is 0, which stands for no clip record. The
        // writer then has to fall back on the page.
        EXPECT_EQ(d.Write(CRequest(jpeg, static_cast<uint32_t>(jpeg.size()), 0, 0, withClip)), 0);
        const QvTest::XlStream stream = QvTest::ReadXlStream(d.frame.Since(mark));
        const QvTest::XlOperator* clip = First(stream, "SetClipRectangle");
        ASSERT_NE(clip, nullptr) << testing::PrintToString(Lines(stream));
        const QvTest::XlValue* box = clip->Find(66);
        ASSERT_NE(box, nullptr);
        if (withClip) {
            // The numbers come back in the record's own order of left, top, right, bottom.
            EXPECT_EQ(box->numbers, (std::vector<double>{10, 20, 500, 400}));
        } else {
            // A4 at 600 dpi.
            ASSERT_EQ(box->numbers.size(), 4u);
            EXPECT_EQ(box->numbers[0], 0);
            EXPECT_EQ(box->numbers[1], 0);
            // A4 is 210 x 297 mm: 210 / 25.4 * 600 is about 4960.6 and 297 / 25.4 * 600 about
            // 7015.7. The margin of 2 allows for either way of rounding.
            EXPECT_NEAR(box->numbers[2], 4960, 2);
            EXPECT_NEAR(box->numbers[3], 7016, 2);
        }
    }
}

TEST(DirectBltImageTest, AChunkPastTheAnnouncedLimitIsStillWrittenWhole)
{
    Bytes big(kDirectBltChunkLimit + 100);
    // Multiplying by 13 runs through all 256 byte values before repeating, so a dropped, doubled
    // or shifted piece would show in the comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 13);
    // The first two bytes are replaced by the JPEG start-of-image marker; the rest is no real
    // picture.
    big[0] = 0xFF;
    big[1] = 0xD8;
    CDirectDevice d;
    const size_t mark = d.frame.Mark();
    EXPECT_EQ(d.Write(CRequest(big, static_cast<uint32_t>(big.size()), 0)), 0);
    const QvTest::XlStream stream = QvTest::ReadXlStream(d.frame.Since(mark));
    ASSERT_TRUE(stream.error.empty()) << stream.error;
    const QvTest::XlOperator* read = First(stream, "ReadImage");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->data, big);
    EXPECT_EQ(Count(stream, 0xB2), 1u);
}

TEST(DirectBltImageTest, HostileRequestsAreRefusedBeforeAByteIsWritten)
{
    const Bytes jpeg = MakeJpeg(1, 16, 8);
    const auto total = static_cast<uint32_t>(jpeg.size());
    // This is the request's full length, the same number the builder states in its first four
    // bytes.
    const uint32_t size = static_cast<uint32_t>(CRequest::kData + jpeg.size());
    // Each case spoils one field of a good request. The records have their own lengths: the image
    // record fills 32 bytes, from 40 to 72, so one placed at size - 16 starts inside the request
    // but runs 16 bytes past it. The header is 40 bytes, which makes a stated size of 39 the
    // largest that is too small.
    const struct
    {
        const char* name;
        std::function<void(Bytes&)> change;
        int expected;
    } cases[] = {
        {"rotation 45", [](Bytes& b) { PutLe16(b, 26, 45); }, kDirectBltInvalid},
        {"no image record", [](Bytes& b) { PutLe32(b, 8, 0); }, kDirectBltInvalid},
        {"image record past the size", [&](Bytes& b) { PutLe32(b, 8, size); }, kDirectBltInvalid},
        {"image record across the end", [&](Bytes& b) { PutLe32(b, 8, size - 16); },
         kDirectBltInvalid},
        {"image record offset wraps", [](Bytes& b) { PutLe32(b, 8, 0xFFFFFFF0u); },
         kDirectBltInvalid},
        {"data past the size", [&](Bytes& b) { PutLe32(b, CRequest::kImage + 20, size - 4); },
         kDirectBltInvalid},
        {"chunk longer than the request", [&](Bytes& b) { PutLe32(b, 20, total + 1); },
         kDirectBltInvalid},
        {"chunk length wraps", [](Bytes& b) { PutLe32(b, 20, 0xFFFFFFFFu); }, kDirectBltInvalid},
        {"format record past the size", [&](Bytes& b) { PutLe32(b, CRequest::kImage + 24, size - 8); },
         kDirectBltInvalid},
        {"clip record past the size", [&](Bytes& b) { PutLe32(b, 36, size - 4); },
         kDirectBltInvalid},
        {"stated size beyond the buffer", [&](Bytes& b) { PutLe32(b, 0, size + 1); },
         kDirectBltInvalid},
        {"stated size below the header", [](Bytes& b) { PutLe32(b, 0, 39); }, kDirectBltInvalid},
        {"reserved field set", [](Bytes& b) { PutLe16(b, CRequest::kImage + 14, 1); },
         kDirectBltInvalid},
        {"format width differs", [](Bytes& b) { PutLe32(b, CRequest::kFormat + 4, 17); },
         kDirectBltInvalid},
        {"format height differs", [](Bytes& b) { PutLe32(b, CRequest::kFormat + 8, 7); },
         kDirectBltInvalid},
        {"not JPEG", [](Bytes& b) { PutLe32(b, CRequest::kFormat + 16, 5); }, kDirectBltWriteFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDirectDevice d;
        // The request is built anew for each case, because the change is made in place and would
        // otherwise add to the one before.
        CRequest r(jpeg, total, 0);
        c.change(r.bytes);
        const size_t mark = d.frame.Mark();
        EXPECT_EQ(d.Write(r), c.expected);
        // The error code alone is not enough: a refusal that had already written part of an image
        // would leave the page's stream broken.
        EXPECT_EQ(d.frame.Since(mark), "");
    }
    // A buffer shorter than its header, and a header elsewhere than at 4.
    CDirectDevice d;
    CRequest r(jpeg, total, 0);
    // With the stated size at 0 the length argument decides, so the 39 passed next is what fails,
    // one byte short of the header.
    PutLe32(r.bytes, 0, 0);
    EXPECT_EQ(WriteDirectBltImage(d.Pdev(), r.bytes.data(), r.bytes.data() + 4, 39),
              kDirectBltInvalid);
    EXPECT_EQ(WriteDirectBltImage(d.Pdev(), r.bytes.data(), r.bytes.data() + 8,
                                  static_cast<ULONG>(r.bytes.size())),
              kDirectBltInvalid);
    // A stated size of 0 is the buffer's.
    EXPECT_EQ(d.Write(r), 0);
}

TEST(DirectBltImageTest, TheMarkerScanFindsTheFrameHeader)
{
    const Bytes gray = MakeJpeg(1, 8, 8), colour = MakeJpeg(3, 8, 8);
    // SOI, APP0 of 4 bytes, fill bytes, a restart marker, SOF0 with 3 components.
    const Bytes handMade = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x11, 0x22, 0x00, 0xFF, 0xFF,
                            0xFF, 0xD0, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x08, 0x03};
    const struct
    {
        const char* name;
        Bytes data;
        // A result of 0 means a frame header was found, 1 that the markers ended without one, and
        // -1 that the data is malformed or cut off. The component count is compared only for 0.
        int result, components;
    } cases[] = {
        {"gray", gray, 0, 1},
        {"colour", colour, 0, 3},
        {"by hand", handMade, 0, 3},
        {"progressive frame", {0xFF, 0xD8, 0xFF, 0xC2, 0, 11, 8, 0, 8, 0, 8, 1}, 0, 1},
        {"no start of image", {0xFF, 0xD9}, -1, 0},
        {"ends without a frame", {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x03, 0x41, 0xFF, 0xD9}, 1, 0},
        {"a second start of image", {0xFF, 0xD8, 0xFF, 0xD8, 0xFF, 0xC0}, 1, 0},
        {"frame header cut short", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00}, -1, 0},
        {"segment past the end", {0xFF, 0xD8, 0xFF, 0xE1, 0x40, 0x00, 0x00}, -1, 0},
        {"segment length below 2", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xD9}, -1, 0},
        {"only the start", {0xFF, 0xD8}, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int components = 0;
        // The count is the sixth byte after a frame header's length field. The progressive case
        // and the one made by hand stop right at that byte, although their lengths of 11 and 17
        // promise more, so the scan must not demand the whole segment.
        EXPECT_EQ(FindJpegComponents(c.data.data(), &components,
                                     static_cast<uint32_t>(c.data.size())),
                  c.result);
        if (c.result == 0) {
            EXPECT_EQ(components, c.components);
        }
    }
}

} // namespace
