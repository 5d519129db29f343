// The PCL XL encoders' golden bytes at each boundary.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/xl/XlEncoders.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tools/testkit/XlReader.h"

namespace {

using namespace Qvpf;
using QvTest::CXlTestFrame;
using QvTest::XlBytes;

// Each case runs one encoder and compares exactly the bytes it added. The pairs sit on the edges
// where an encoder changes form: lengths, counts and attribute ids up to 255 take one byte and 256
// takes the wider form, and a box uses bytes only if all four corners fit 0 to 255, so both 300
// and -1 bring signed 16-bit corners.
TEST(XlEncodersTest, GoldenBytesAtEachBoundary)
{
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    const std::vector<uint8_t> bytes256(256, 7);
    // The two bytes of 0x0102 differ, so a swapped order would show: the stream holds 02 first,
    // then 01.
    const uint16_t words[2] = {0x0102, 0xFFFF};
    const int16_t signedWords[1] = {-2};
    const struct
    {
        const char* what;
        // The call is kept for later and runs inside the loop, after the mark has been taken.
        std::function<int()> write;
        std::string expected;
    } cases[] = {
        {"byte", [&] { return WriteXlByte(p, 0x41); }, XlBytes({0x41})},
        {"ubyte", [&] { return WriteXlUByte(p, 200); }, XlBytes({0xC0, 200})},
        {"ubyte_xy", [&] { return WriteXlUByteXy(p, 1, 2); }, XlBytes({0xD0, 1, 2})},
        {"ubyte_box", [&] { return WriteXlUByteBox(p, 1, 2, 3, 4); }, XlBytes({0xE0, 1, 2, 3, 4})},
        {"uint16", [&] { return WriteXlUInt16(p, 0x1234); }, XlBytes({0xC1, 0x34, 0x12})},
        {"uint16_xy", [&] { return WriteXlUInt16Xy(p, 1, 0x100); }, XlBytes({0xD1, 1, 0, 0, 1})},
        {"sint16", [&] { return WriteXlSInt16(p, -1); }, XlBytes({0xC3, 0xFF, 0xFF})},
        {"sint16_xy", [&] { return WriteXlSInt16Xy(p, -2, 3); }, XlBytes({0xD3, 0xFE, 0xFF, 3, 0})},
        {"real32 1.0", [&] { return WriteXlReal32(p, 1.0f); },
         XlBytes({0xC5, 0x00, 0x00, 0x80, 0x3F})},
        {"real32_xy", [&] { return WriteXlReal32Xy(p, 2.0f, -0.5f); },
         XlBytes({0xD5, 0, 0, 0, 0x40, 0, 0, 0, 0xBF})},
        {"box small", [&] { return WriteXlBox(p, 10, 20, 30, 40); },
         XlBytes({0xE0, 0x0A, 0x14, 0x1E, 0x28})},
        {"box 300", [&] { return WriteXlBox(p, 10, 20, 300, 40); },
         XlBytes({0xE3, 10, 0, 20, 0, 0x2C, 0x01, 40, 0})},
        {"box negative", [&] { return WriteXlBox(p, -1, 0, 5, 5); },
         XlBytes({0xE3, 0xFF, 0xFF, 0, 0, 5, 0, 5, 0})},
        {"attribute 255", [&] { return WriteXlAttrId(p, 255); }, XlBytes({0xF8, 0xFF})},
        {"attribute 256", [&] { return WriteXlAttrId(p, 256); }, XlBytes({0xF9, 0x00, 0x01})},
        {"length 255", [&] { return WriteXlDataLength(p, 255); }, XlBytes({0xFB, 0xFF})},
        {"length 256", [&] { return WriteXlDataLength(p, 256); },
         XlBytes({0xFA, 0x00, 0x01, 0x00, 0x00})},
        {"ubyte array 255", [&] { return WriteXlUByteArray(p, 255, bytes256.data()); },
         XlBytes({0xC8, 0xC0, 0xFF}) + std::string(255, 7)},
        {"ubyte array 256", [&] { return WriteXlUByteArray(p, 256, bytes256.data()); },
         XlBytes({0xC8, 0xC1, 0x00, 0x01}) + std::string(256, 7)},
        {"uint16 array", [&] { return WriteXlUInt16Array(p, 2, words); },
         XlBytes({0xC9, 0xC0, 2, 0x02, 0x01, 0xFF, 0xFF})},
        {"sint16 array", [&] { return WriteXlSInt16Array(p, 1, signedWords); },
         XlBytes({0xCB, 0xC0, 1, 0xFE, 0xFF})},
        {"embedded", [&] { return WriteXlEmbeddedData(p, 3, "abc"); },
         XlBytes({0xFB, 3, 'a', 'b', 'c'})},
        {"raw uint32", [&] { return WriteXlUInt32(p, 0x01020304); }, XlBytes({4, 3, 2, 1})},
        {"raw uint16", [&] { return WriteXlRawUInt16(p, 0x0102); }, XlBytes({2, 1})},
        {"raw real32", [&] { return WriteXlRawReal32(p, 1.0f); }, XlBytes({0, 0, 0x80, 0x3F})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new mark for each case leaves out the frame's opening bytes and the output of the
        // cases before.
        const size_t mark = frame.Mark();
        ASSERT_EQ(c.write(), 0);
        EXPECT_EQ(frame.Since(mark), c.expected);
    }
    const size_t mark = frame.Mark();
    // 65,536 would be 0 in 16 bits. The null data shows that the count is refused before any
    // element is read.
    EXPECT_EQ(WriteXlUByteArray(p, 65536, nullptr), -1) << "counts are 16 bits wide";
    EXPECT_EQ(frame.Since(mark), "") << "nothing written";
}

// The bytes go to the sink given, whatever the record holds; a missing sink writes nothing.
TEST(XlEncodersTest, WritesIntoTheSinkGiven)
{
    CXlTestFrame frame;
    XlOutputSink* sink = frame.Sink();
    const size_t mark = frame.Mark();
    // Takes the sink out of the record without destroying it, so the pointer in sink stays usable
    // and the record has none.
    XlOutputSink* held = frame.Pdev()->outputSink.release();
    EXPECT_EQ(WriteXlUByteAttr(sink, 3, 40), 0);
    EXPECT_EQ(WriteXlUByteAttr(frame.Pdev(), 3, 40), -1) << "the record has no sink";
    // The cast picks the overload for sinks; a bare nullptr would suit the one for the device
    // record as well.
    EXPECT_EQ(WriteXlUByteAttr(static_cast<XlOutputSink*>(nullptr), 3, 40), -1);
    // The record gets its sink back before the frame is used again and torn down, so that it has
    // its owner as before.
    frame.Pdev()->outputSink.reset(held);
    // Only the first of the three calls wrote: the value 3 as a ubyte, C0 03, then the attribute
    // id 40 behind its tag F8. The two refused calls left no part of an attribute behind.
    EXPECT_EQ(frame.Since(mark), XlBytes({0xC0, 3, 0xF8, 40}));
}

} // namespace
