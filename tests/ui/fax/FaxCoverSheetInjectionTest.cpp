// The cover page's frames byte for byte, the points of a paper, and the page-description
// record's growth.
#include "ui/fax/FaxCoverSheetInjection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ByteDiff.h"
#include "ui/fax/PdlBuffer.h"

namespace {

using namespace Qvpf;

constexpr FaxPaperSize kLetter = {215900, 279400};
constexpr FaxPaperSize kA4 = {210000, 297000};

std::string Text(const PdlBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data().data()), buffer.Length());
}

TEST(FaxCoverSheetInjectionTest, PostScriptFramesAPageOfPointsAtTheResolution)
{
    const struct
    {
        const char* paper;
        FaxPaperSize size;
        int32_t dpi;
        const char* begin;
    } cases[] = {
        {"Letter", kLetter, 600,
         "%%DFax Cover Sheet\r\nsave\r\n<</PageSize [612 792]>>setpagedevice\r\n"
         "0 792 translate\r\n1.00 -1.00 scale\r\n0.12 0.12 scale\r\n"},
        {"Letter", kLetter, 300,
         "%%DFax Cover Sheet\r\nsave\r\n<</PageSize [612 792]>>setpagedevice\r\n"
         "0 792 translate\r\n1.00 -1.00 scale\r\n0.24 0.24 scale\r\n"},
        // The name is not used: the size alone sets the page.
        {"", kA4, 600,
         "%%DFax Cover Sheet\r\nsave\r\n<</PageSize [595 842]>>setpagedevice\r\n"
         "0 842 translate\r\n1.00 -1.00 scale\r\n0.12 0.12 scale\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + " " + std::to_string(c.dpi));
        CDFaxCoverSheetInjection_PS injection;
        PdlBuffer out;
        injection.Begin(c.paper, c.size, {c.dpi, c.dpi}, out);
        EXPECT_EQ(Text(out), c.begin);
        injection.End(out);
        EXPECT_EQ(Text(out), std::string(c.begin) + "showpage\r\nrestore\r\n");
    }
}

TEST(FaxCoverSheetInjectionTest, PclXlFramesAPageOnlyForA4AndLetter)
{
    const struct
    {
        const char* paper;
        std::vector<uint8_t> begin;
    } cases[] = {
        {"A4",
         {
             0xC0, 0x00, 0xF8, 0x28, // ubyte ePortraitOrientation, Orientation
             0xC0, 0x02, 0xF8, 0x25, // ubyte eA4Paper, MediaSize
             0xC0, 0x01, 0xF8, 0x26, // ubyte 1, MediaSource
             0x43,                   // BeginPage
             0x61,                   // PushGS
         }},
        {"Letter",
         {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x00, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43, 0x61}},
        {"", {0xC0, 0x00, 0xF8, 0x28}}, // orientation only
        {"Legal", {0xC0, 0x00, 0xF8, 0x28}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        CDFaxCoverSheetInjection_PCL injection;
        PdlBuffer out;
        injection.Begin(c.paper, kA4, {600, 600}, out);
        EXPECT_TRUE(QvTest::SameBytes(c.begin, out.Data()));
        injection.End(out);
        std::vector<uint8_t> all = c.begin;
        all.insert(all.end(), {0x60, 0x44}); // PopGS, EndPage: closed whatever the paper
        EXPECT_TRUE(QvTest::SameBytes(all, out.Data()));
    }
}

TEST(FaxCoverSheetInjectionTest, LengthsGoThroughSinglePrecisionToPoints)
{
    const struct
    {
        int32_t microns, points;
    } cases[] = {{0, 0},        {215900, 612}, {279400, 792}, {210000, 595},
                 {297000, 842}, {176, 0},      {177, 1},      {355600, 1008}};
    for (const auto& c : cases)
        EXPECT_EQ(MicronsToPoints(c.microns), c.points) << c.microns;
    EXPECT_NE(MakeFaxCoverSheetInjection("PS"), nullptr);
    EXPECT_NE(MakeFaxCoverSheetInjection("PCL"), nullptr);
    EXPECT_EQ(MakeFaxCoverSheetInjection("RDK"), nullptr);
    EXPECT_EQ(MakeFaxCoverSheetInjection(""), nullptr);
}

TEST(PdlBufferTest, GrowsByTheRoundedCountPlusOneKilobyteAndStaysEnded)
{
    PdlBuffer buffer;
    EXPECT_EQ(buffer.Length(), 0u);
    EXPECT_EQ(buffer.Capacity(), 1024u);
    ASSERT_EQ(buffer.Record().size(), 1036u);
    EXPECT_EQ(buffer.Record()[8], 0);

    // Growth when the count is not below the free space: + the count rounded down to 1,024
    // + 1,024.
    const struct
    {
        size_t append;
        uint32_t length, capacity;
    } steps[] = {
        {1023, 1023, 1024},                     // below the 1,024 free: no growth
        {1, 1024, 2048},                        // not below the 1 free
        {2048, 3072, 5120},                     // 2,048 + 1,024 more
        {0, 3072, 5120},    {2048, 5120, 8192}, // exactly the free space grows too
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.append);
        ASSERT_TRUE(AppendPdlBuffer(buffer, std::string(s.append, 'a')));
        EXPECT_EQ(buffer.Length(), s.length);
        EXPECT_EQ(buffer.Capacity(), s.capacity);
        EXPECT_EQ(buffer.Record().size(), s.capacity + 12u);
        EXPECT_EQ(buffer.Record()[8 + s.length], 0); // the data stays ended
    }

    // The spooler leaves its buffer empty and ended.
    CXSpooler spooler;
    ASSERT_TRUE(AppendPdlBuffer(spooler.Buffer(), std::string_view("abc")));
    spooler.Buffer().Clear();
    EXPECT_EQ(spooler.Buffer().Length(), 0u);
    EXPECT_EQ(spooler.Buffer().Record()[8], 0);
}

} // namespace
