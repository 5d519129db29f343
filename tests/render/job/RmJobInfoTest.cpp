// The job-information record: page entries, the job items and the trailer lines, whole and in
// pieces that fit a small buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/job/RmJobInfo.h"
#include "render/layout/RmJobLayout.h"
#include "tests/render/RmJobFixture.h"

namespace {

using namespace Qvpf;

// Splits at the newlines and drops them. A last line without a newline still counts, and a text
// that ends in one adds no empty line.
std::vector<std::string> Lines(std::string text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        // Without a further newline `end` is npos, and end + 1 would wrap to 0 and start the text
        // over, so the position is set to the end instead.
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// All lines, taken through a buffer of `size` bytes.
std::string Trailer(RmJobInfo& record, size_t size, int* calls = nullptr,
                    uint32_t* warnings = nullptr)
{
    std::string text;
    std::vector<char> buffer(size);
    int more = 1;
    int n = 0;
    uint32_t bits = 0;
    // The formatter keeps its place in the record between calls and clears `more` after the last
    // line. The limit of 1000 calls ends the loop if it never does.
    while (more && n < 1000) {
        const int written = FormatJobInfoLines(record, buffer.data(), buffer.size(), more, bits);
        if (written < 0)
            return "error";
        text.append(buffer.data(), static_cast<size_t>(written));
        ++n;
    }
    if (calls != nullptr)
        *calls = n;
    if (warnings != nullptr)
        *warnings = bits;
    return text;
}

struct CJob
{
    RmJobOptions options;
    RmLayoutState layout;
    RmJobInfo record;
    RmJobInfoJobFacts facts;
    // A one-page, one-up monochrome job with one copy. The record is created here, so a test can
    // add pages at once; options, layout and facts can still be changed until Fill reads them.
    CJob()
    {
        options.xlVersion = 0x02010000;
        options.colorMode = 1;
        options.copies = 1;
        layout.nupCells = 1;
        CreateJobInfoRecord(record);
        facts.logicalPages = 1;
        facts.logicalPagesValid = true;
        facts.sheetsCounted = 1;
    }
    // Sizes are in tenths of a millimetre, so the default 2100 by 2970 is printed as 210.0X297.0.
    // Colour and duplex mode are copied from the options and layout as they stand now, so a test
    // has to change those before it calls this.
    RmJobInfoPageFacts Page(int16_t width = 2100, int16_t height = 2970) const
    {
        RmJobInfoPageFacts page;
        page.paperWidth = width;
        page.paperHeight = height;
        page.pageModeWord = 2;
        page.colorMode = options.colorMode;
        page.bin = 7;
        page.duplexMode = layout.duplexMode;
        return page;
    }
    std::string Fill()
    {
        FillJobInfoRecord(record, options, layout, facts);
        return Trailer(record, 2048);
    }
};

TEST(RmJobInfoTest, OnePageMonochromeA4JobGivesTheListedLines)
{
    CJob job;
    ASSERT_EQ(AddPageJobInfo(job.record, job.Page()), 0);
    // Trailer overwrites this only when it succeeds, so a 9 left at the end would show that
    // formatting failed.
    uint32_t warnings = 9;
    FillJobInfoRecord(job.record, job.options, job.layout, job.facts);
    const std::string text = Trailer(job.record, 2048, nullptr, &warnings);
    EXPECT_EQ(text, QvTest::OnePageJobInfoLines("1.0.0"));
    EXPECT_EQ(warnings, 0u);
}

TEST(RmJobInfoTest, SmallBufferTakesWholeLinesAndResumes)
{
    CJob job;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(AddPageJobInfo(job.record, job.Page()), 0);
    const std::string whole = job.Fill();
    int calls = 0;
    // The same record is read a second time: once all lines have been given out, the next call
    // starts again from the first.
    const std::string pieces = Trailer(job.record, 100, &calls);
    EXPECT_EQ(pieces, whole);
    EXPECT_GT(calls, 10);

    // Every piece ends at a line end.
    std::vector<char> buffer(100);
    int more = 1;
    uint32_t warnings = 0;
    while (more) {
        const int n = FormatJobInfoLines(job.record, buffer.data(), buffer.size(), more, warnings);
        // A piece of no bytes with `more` still set would keep this loop running, and the index n
        // - 1 below would wrap.
        ASSERT_GT(n, 0);
        EXPECT_EQ(buffer[static_cast<size_t>(n) - 1], '\n');
    }
    // A buffer smaller than one line ends with an error instead of asking again for ever.
    int more2 = 0;
    EXPECT_EQ(FormatJobInfoLines(job.record, buffer.data(), 30, more2, warnings), -1);
}

TEST(RmJobInfoTest, PageEntriesDescribeSizeModeTrayAndDuplex)
{
    struct CCase
    {
        // The smaller side is printed first, with a star before a custom size: 1485 by 1000
        // becomes *100.0X148.5, and 2970 by 2100 becomes 210.0X297.0.
        int16_t width, height;
        bool custom;
        uint32_t modeWord;
        int32_t colorMode;
        // This decides when colorMode is 0: the same mode gives COLOR with class 2 and MONOCHROME
        // with class 1.
        uint32_t colorClass;
        // Bins are translated, not copied: 7 becomes 0 and 261 becomes 3, while 277 and 999 both
        // come out as 32768.
        uint16_t bin;
        int32_t duplexMode;
        // A booklet is reported as TUMBLE even with duplexMode 0, which otherwise gives SIMPLEX.
        bool booklet;
        std::string line;
    };
    const CCase cases[] = {
        {1485, 1000, true, 2, 1, 0, 7, 0, false,
         "PAGEINFO=SIZE[*100.0X148.5]:MODE[MONOCHROME]:INTRAY[0]:DUPLEX[SIMPLEX]"},
        {2970, 2100, false, 0, 1, 0, 277, 2, false,
         "PAGEINFO=SIZE[210.0X297.0]:MODE[EMPTY]:INTRAY[32768]:DUPLEX[DUPLEX]"},
        {2100, 2970, false, 2, 0, 2, 261, 1, false,
         "PAGEINFO=SIZE[210.0X297.0]:MODE[COLOR]:COLORS[0]:INTRAY[3]:DUPLEX[TUMBLE]"},
        {2100, 2970, false, 2, 0, 1, 1, 0, true,
         "PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[1]:DUPLEX[TUMBLE]"},
        {2100, 2970, false, 2, 3, 0, 999, 0, false,
         "PAGEINFO=SIZE[210.0X297.0]:MODE[UNKNOWN]:INTRAY[32768]:DUPLEX[SIMPLEX]"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CJob job;
        RmJobInfoPageFacts page = job.Page(cases[i].width, cases[i].height);
        page.customSize = cases[i].custom;
        page.pageModeWord = cases[i].modeWord;
        page.colorMode = cases[i].colorMode;
        page.pageColorClass = cases[i].colorClass;
        page.bin = cases[i].bin;
        page.duplexMode = cases[i].duplexMode;
        page.booklet = cases[i].booklet;
        ASSERT_EQ(AddPageJobInfo(job.record, page), 0);
        const std::string text = job.Fill();
        EXPECT_NE(text.find("QVJOBINFO " + cases[i].line + "\n"), std::string::npos) << text;
        // An empty page keeps its PAGEINFO line but isn't counted as a physical page.
        if (cases[i].modeWord == 0) {
            EXPECT_NE(text.find("PHYSICALPAGES=0\n"), std::string::npos);
        }
    }
}

TEST(RmJobInfoTest, JobItemsFollowTheOptions)
{
    struct CCase
    {
        void (*set)(CJob&);
        std::vector<std::string> present, absent;
    };
    const CCase cases[] = {
        {[](CJob& j) {
             // Zero copies drop the JOBCOPIES line, while PAGECOPIES is still written as 1.
             j.options.copies = 0;
             j.options.collateOn = 1;
         },
         {"PAGECOPIES=1"},
         {"JOBCOPIES"}},
        {[](CJob& j) {
             // Collated copies count as repeats of the job, so the one counted sheet is estimated
             // as 1 x 3 = 3. Without collation, as in the next case, the 3 moves to PAGECOPIES.
             j.options.copies = 3;
             j.options.collateOn = 1;
         },
         {"JOBCOPIES=3", "PAGECOPIES=1", "ESTIMATEDSHEETS=3"},
         {}},
        {[](CJob& j) { j.options.copies = 3; }, {"JOBCOPIES=1", "PAGECOPIES=3"}, {}},
        {[](CJob& j) {
             j.options.copies = 3;
             j.options.driverCollate = 1;
         },
         {"JOBCOPIES=1", "PAGECOPIES=1"},
         {}},
        {[](CJob& j) {
             j.options.booklet = 1;
             j.options.bookletKind = 2;
             j.options.bookletSubsetSheets = 0;
         },
         {"DUPLEXTYPE=TUMBLE"},
         {"BOOKLETTYPE"}},
        {[](CJob& j) {
             j.options.booklet = 1;
             j.options.bookletKind = 1;
             j.options.bookletSubsetSheets = 5;
             // The estimate follows the sides and not the one sheet counted: nine sides at four to
             // a sheet round up to 3.
             j.facts.sidesWritten = 9;
         },
         {"BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[5]", "ESTIMATEDSHEETS=3"},
         {}},
        {[](CJob& j) {
             j.options.colorMode = 0;
             j.options.dualColor = 2;
         },
         {"COLORMODE=BICOLOR"},
         {}},
        {[](CJob& j) {
             j.options.colorMode = 2;
             j.layout.duplexMode = 2;
             j.options.reverseOrder = 1;
         },
         {"COLORMODE=COLOR", "DUPLEXTYPE=DUPLEX", "PAGEORDER=NTO1"},
         {}},
        {[](CJob& j) {
             j.options.poster = 1;
             j.options.posterColumns = j.options.posterRows = 2;
         },
         {"POSTER=4", "ESTIMATEDSHEETS=4"},
         {}},
        {[](CJob& j) {
             j.options.jobType = kJobTypeSecure;
             j.options.stapleInMenu = 1;
         },
         {"STOREDJOBTYPE=SECURITY", "STAPLE=ON"},
         {}},
        {[](CJob& j) {
             j.options.jobType = kJobTypeFax;
             j.options.stapleInMenu = 1;
         },
         {"JOBTYPE=DIRECTFAX"},
         {"STAPLE=", "PUNCH="}},
        {[](CJob& j) { j.options.formCreation = 1; },
         {"JOBTYPE=FORMREGISTRATION", "ESTIMATEDSHEETS=0", "BEGIN"},
         {"VERSION=", "NUP=", "PAGEORDER"}},
        {[](CJob& j) {
             j.facts.logicalPagesValid = false;
             j.facts.passThrough = true;
         },
         {"PASSTHROUGH=ON"},
         {"LOGICALPAGES"}},
        {[](CJob& j) {
             j.options.jobInfoExtension = 1;
             j.layout.nupCells = 4;
             j.layout.nupOrder = 5;
             j.options.infoStapleCode = 0x0A0A;
             j.options.punchInMenu = 1;
             j.options.infoSetting445 = 2;
             j.options.infoPunchCode = 0x0404;
             j.options.mixedSizeMode = 3;
             j.layout.marginShiftEdge = 3;
             j.facts.jobFeedCode = 4;
         },
         {"ORIENTATION=REVLANDSCAPE", "NUPEX=LEFTTHENDOWN", "STAPLEEX=BOTTOMQUAD",
          "SADDLESTAPLE=OFF", "PUNCHEX=HOLES[THREE]:LOCATION[RIGHT]", "MIXEDSIZETYPE=TYPE2",
          "BINDMARGIN=TOP", "CUD=OFF"},
         {}},
        {[](CJob& j) {
             j.options.jobInfoExtension = 1;
             j.layout.nupCells = 4;
             j.layout.nupOrder = 1;
             j.options.infoStapleCode = 0x0505;
         },
         {"ORIENTATION=UNKNOWN", "BINDMARGIN=OFF"},
         {"NUPEX", "STAPLEEX", "PUNCHEX"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CJob job;
        cases[i].set(job);
        ASSERT_EQ(AddPageJobInfo(job.record, job.Page()), 0);
        const std::string text = job.Fill();
        // The leading space ties a match to the start of an item, so JOBTYPE isn't found inside
        // STOREDJOBTYPE. The end is left open, which lets an entry such as STAPLE= stand for the
        // item with whatever value.
        for (const std::string& line : cases[i].present)
            EXPECT_NE(text.find(" " + line), std::string::npos) << line;
        for (const std::string& line : cases[i].absent)
            EXPECT_EQ(text.find(" " + line), std::string::npos) << line;
    }
}

TEST(RmJobInfoTest, MissingItemsAndSizesAreWarnedAbout)
{
    RmJobInfo record;
    CreateJobInfoRecord(record);
    uint32_t warnings = 0;
    EXPECT_EQ(Lines(Trailer(record, 512, nullptr, &warnings)).size(), 3u); // VERSION, BEGIN, END
    EXPECT_EQ(warnings, kJobInfoMissingItem);

    CJob job;
    uint32_t sheets = 0;
    // A size code without a size isn't refused: the entry is added and its sheet counted, and only
    // the SIZE part is left out of its line further down.
    ASSERT_EQ(AddBannerPageJobInfo(job.record, 7, sheets), 0); // no size for this code
    ASSERT_EQ(AddBannerPageJobInfo(job.record, 2, sheets), 0);
    EXPECT_EQ(sheets, 2u);
    ASSERT_EQ(AddPageJobInfo(job.record, job.Page()), 0);
    FillJobInfoRecord(job.record, job.options, job.layout, job.facts);
    const std::string text = Trailer(job.record, 2048, nullptr, &warnings);
    EXPECT_NE(text.find(" PAGEINFO=MODE[MONOCHROME]:INTRAY[0]:DUPLEX[SIMPLEX]\n"),
              std::string::npos);
    EXPECT_NE(text.find(" PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]"), std::string::npos);
    // Trailer collects warnings from zero on each run, so this flag isn't left over from the first
    // record. The items have been filled by now, and it comes from the banner without a size.
    EXPECT_EQ(warnings, kJobInfoMissingItem);
}

TEST(RmJobInfoTest, PageListGrowsPastItsBlocks)
{
    CJob job;
    job.options.formCreation = 0;
    for (int i = 0; i < 3300; ++i)
        ASSERT_EQ(AddPageJobInfo(job.record, job.Page(static_cast<int16_t>(1000 + i % 7))), 0);
    EXPECT_EQ(JobInfoPageCount(job.record), 3300u);
    // Three elements for 3300 entries: each element of `pages` is a block of many entries, and the
    // index used below runs on across the blocks.
    EXPECT_EQ(job.record.pages.size(), 3u);
    // The last index is 3299, and 3299 % 7 is 2, so the width is 1002, printed as 100.2.
    EXPECT_STREQ(JobInfoPageAt(job.record, 3299)->size, "100.2X297.0");
    EXPECT_EQ(JobInfoPageAt(job.record, 3300), nullptr);
    // A form job keeps its one page entry.
    CJob form;
    form.options.formCreation = 1;
    RmJobInfoPageFacts page = form.Page();
    // AddPageJobInfo is given no options, so the form has to be marked in the page facts. The
    // second call also answers 0, though it adds no entry.
    page.formCreation = true;
    ASSERT_EQ(AddPageJobInfo(form.record, page), 0);
    ASSERT_EQ(AddPageJobInfo(form.record, page), 0);
    EXPECT_EQ(JobInfoPageCount(form.record), 1u);
}

} // namespace
