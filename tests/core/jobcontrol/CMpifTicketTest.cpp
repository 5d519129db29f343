// Tests of the special-pages ticket: the parse of the setting, the value maps, the groups and the
// text of each kind of page, to the byte.
#include "core/jobcontrol/CMpifTicket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/jobcontrol/MpifSettingsMgr.h"
#include "tests/support/SpecialPagesSummaryWriter.h"

namespace {

using namespace Qvpf;
using QvTest::CSpecialPagesSummaryWriter;
using QvTest::SummaryMedia;

// A4 plain white paper from the tray, not the interposer.
constexpr SummaryMedia kA4Plain = {2, 1, 1, 0, 0, 0, 0};

// One line of the ticket: CR LF, a tab a level, the text.
std::string Line(int level, const std::string& text)
{
    // The line break leads, so a text built from these lines never ends with one. The level must
    // not be negative, because the cast would turn it into a huge count of tabs.
    return "\r\n" + std::string(static_cast<size_t>(level), '\t') + text;
}

// The media-col of kA4Plain at `level`: eight lines.
std::string A4PlainMediaCol(int level)
{
    // The values follow from kA4Plain through the options that SetUp adds: size 2 is the A4 of
    // 21000 by 29700, and the 1s for colour and type give white and stationery.
    return Line(level, R"(<media-col syntax="collection">)") +
           Line(level + 1, R"(<media-type syntax="keyword">stationery</media-type>)") +
           Line(level + 1, R"(<media-color syntax="keyword">white</media-color>)") +
           Line(level + 1, R"(<media-size syntax="collection">)") +
           Line(level + 2, R"(<x-dimension syntax="integer">21000</x-dimension>)") +
           Line(level + 2, R"(<y-dimension syntax="integer">29700</y-dimension>)") +
           Line(level + 1, "</media-size>") + Line(level, "</media-col>");
}

// The XML declaration is the one line without a break before it. The pages text must bring its own
// breaks and start at level 2, inside job-template-attributes.
std::string Document(const std::string& pages)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>)" +
           Line(0, R"(<mpif version="1.0" cpss-version="2.06" xml:lang="en-US">)") +
           Line(1, "<job-template-attributes>") + pages + Line(1, "</job-template-attributes>") +
           Line(0, "</mpif>");
}

// Tests describe pages with the summary writer and compare the ticket built from its bytes.
// Ticket() gives the full text for byte comparisons, and Groups() reduces it to the names of the
// page groups where just their order matters.
class CMpifTicketTest : public testing::Test
{
protected:
    void SetUp() override { m_settings.AddTicketOptions(); }

    // The ticket of the bytes; "(none)" when no ticket results.
    std::string Ticket(const std::vector<BYTE>& summary)
    {
        MpifTicketHolder holder{&m_settings, nullptr};
        std::string ticket = "(none)";
        // A failed build must leave the caller's text as it was. The marker set above shows this,
        // and it also tells a failure from an empty ticket.
        if (!BuildMpifTicket(holder, ticket, summary)) {
            EXPECT_EQ(ticket, "(none)");
        }
        return ticket;
    }
    // The element names the ticket opens at level 2, in order.
    std::vector<std::string> Groups(const std::vector<BYTE>& summary)
    {
        const std::string ticket = Ticket(summary);
        std::vector<std::string> groups;
        // The pattern asks for exactly two tabs before the bracket, so deeper and shallower lines
        // do not match. It is five characters long, hence the name starts at offset 5; a slash
        // there marks a closing tag.
        for (size_t at = ticket.find("\r\n\t\t<"); at != std::string::npos;
             at = ticket.find("\r\n\t\t<", at + 1)) {
            const size_t start = at + 5;
            if (ticket[start] != '/')
                groups.push_back(ticket.substr(start, ticket.find_first_of(" >", start) - start));
        }
        return groups;
    }

    QvTest::CMpifSettingsMgr m_settings;
};

TEST_F(CMpifTicketTest, CoverInsertAndPageOverrideGiveTheFiftyFiveLines)
{
    // The writer takes an insert's option, then its count, then its page: 2 sheets after page 5.
    // An override takes its sides, first page and last page, so 1, 3, 4 means two-sided on pages 3
    // to 4.
    const std::vector<BYTE> summary = CSpecialPagesSummaryWriter()
                                          .Cover(true, 1, 1, kA4Plain)
                                          .Insert(0, 2, 5, kA4Plain)
                                          .PageOverride(1, 3, 4, kA4Plain)
                                          .Bytes();
    // The input-documents range of 1 to 1 is not an argument of the override above; the ticket
    // adds it by itself.
    const std::string range1 = Line(5, R"(<value syntax="rangeOfInteger">)") +
                               Line(6, R"(<lower-bound syntax="integer">1</lower-bound>)") +
                               Line(6, R"(<upper-bound syntax="integer">1</upper-bound>)") +
                               Line(5, "</value>");
    const std::string range34 = Line(5, R"(<value syntax="rangeOfInteger">)") +
                                Line(6, R"(<lower-bound syntax="integer">3</lower-bound>)") +
                                Line(6, R"(<upper-bound syntax="integer">4</upper-bound>)") +
                                Line(5, "</value>");
    const std::string expected = Document(
        Line(2, R"(<cover-front syntax="collection">)") +
        Line(3, R"(<cover-type syntax="keyword">print-front</cover-type>)") + A4PlainMediaCol(3) +
        Line(2, "</cover-front>") + Line(2, R"(<insert-sheet syntax="1setOf">)") +
        Line(3, R"(<value syntax="collection">)") +
        Line(4, R"(<insert-after-page-number syntax="integer">5</insert-after-page-number>)") +
        Line(4, R"(<insert-count syntax="integer">2</insert-count>)") + A4PlainMediaCol(4) +
        Line(3, "</value>") + Line(2, "</insert-sheet>") +
        Line(2, R"(<page-overrides syntax="1setOf">)") + Line(3, R"(<value syntax="collection">)") +
        Line(4, R"(<input-documents syntax="1setOf">)") + range1 + Line(4, "</input-documents>") +
        Line(4, R"(<pages syntax="1setOf">)") + range34 + Line(4, "</pages>") +
        Line(4, R"(<sides syntax="keyword">two-sided-long-edge</sides>)") + A4PlainMediaCol(4) +
        Line(3, "</value>") + Line(2, "</page-overrides>"));
    const std::string ticket = Ticket(summary);
    EXPECT_EQ(ticket, expected);
    // 55 lines hold 54 line feeds, because the first line has no break before it and the last has
    // none after it.
    EXPECT_EQ(std::count(ticket.begin(), ticket.end(), '\n'), 54);
    // This text is spelled out without Line(), so a mistake in that helper cannot hide behind an
    // expectation built with it.
    EXPECT_NE(ticket.find("\r\n\t\t\t\t<insert-after-page-number syntax=\"integer\">5"
                          "</insert-after-page-number>"),
              std::string::npos);
    EXPECT_NE(ticket.back(), '\n');
}

TEST_F(CMpifTicketTest, RunsOfInsertsAndOverridesShareAGroupCoversNever)
{
    // The lambdas capture nothing, which lets them convert to the plain function pointer type Step
    // and be listed in the table.
    const auto insert = [](CSpecialPagesSummaryWriter& w) { w.Insert(0, 1, 2, kA4Plain); };
    const auto override = [](CSpecialPagesSummaryWriter& w) { w.PageOverride(0, 1, 1, kA4Plain); };
    const auto front = [](CSpecialPagesSummaryWriter& w) { w.Cover(true, 1, 1, kA4Plain); };
    const auto back = [](CSpecialPagesSummaryWriter& w) { w.Cover(false, 1, 1, kA4Plain); };
    using Step = void (*)(CSpecialPagesSummaryWriter&);
    // A group stays open while the next page is of the same kind. An override between two inserts
    // therefore gives three groups, not two, whereas two front covers stay two elements.
    const struct
    {
        std::vector<Step> pages;
        bool booklet;
        std::vector<std::string> groups;
    } cases[] = {
        {{insert, insert}, false, {"insert-sheet"}},
        {{insert, override, insert}, false, {"insert-sheet", "page-overrides", "insert-sheet"}},
        {{front, front}, false, {"cover-front", "cover-front"}},
        {{override, override, back}, false, {"page-overrides", "cover-back"}},
        // A booklet's back cover goes unless it opens the list.
        {{front, back}, true, {"cover-front"}},
        {{back, front}, true, {"cover-back", "cover-front"}},
        {{back}, true, {"cover-back"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The option is written for both values, since the settings object lives on across the
        // rows and a booklet row would otherwise affect the next one.
        m_settings.options["BookletLayout"] = cases[i].booklet ? "On" : "Off";
        CSpecialPagesSummaryWriter writer;
        for (const Step step : cases[i].pages)
            step(writer);
        EXPECT_EQ(Groups(writer.Bytes()), cases[i].groups);
    }
    // Two inserts: two value collections in the one group.
    m_settings.options["BookletLayout"] = "Off";
    const std::string ticket = Ticket(
        CSpecialPagesSummaryWriter().Insert(0, 1, 2, kA4Plain).Insert(0, 1, 7, kA4Plain).Bytes());
    // The closing value tag is followed directly by the next opening one at level 3, so no
    // insert-sheet tag stands between the two inserts.
    EXPECT_NE(ticket.find("</value>" + Line(3, R"(<value syntax="collection">)")),
              std::string::npos);
}

TEST_F(CMpifTicketTest, BookletFinishingFoldsSkipTheBackCoverToo)
{
    const std::vector<BYTE> summary = CSpecialPagesSummaryWriter()
                                          .Cover(true, 1, 1, kA4Plain)
                                          .Cover(false, 1, 1, kA4Plain)
                                          .Bytes();
    for (const char* finishing : {"FoldAndStaple", "Fold", "Off"}) {
        SCOPED_TRACE(finishing);
        // BookletLayout is not touched here: the finishing alone decides. Fold and FoldAndStaple
        // drop the back cover, and Off keeps it.
        m_settings.options["BookletFinishing"] = finishing;
        const bool fold = std::string(finishing) != "Off";
        const std::vector<std::string> groups =
            fold ? std::vector<std::string>{"cover-front"}
                 : std::vector<std::string>{"cover-front", "cover-back"};
        EXPECT_EQ(Groups(summary), groups);
    }
}

TEST_F(CMpifTicketTest, MediaColOfCustomSizesInterposersAndUnmappedValues)
{
    // The media numbers are size, colour, type, interposer, units, custom length and custom width.
    // Length comes before width, while the ticket writes the width first as x-dimension. In the
    // first row 2100 becomes 21000, ten times the stored number.
    const struct
    {
        SummaryMedia media;
        std::string mediaCol;
    } cases[] = {
        // Custom width 2100 and length 2970 in the device's hundredths of a millimetre.
        {{4, 2, 2, 0, 0, 2970, 2100},
         Line(3, R"(<media-col syntax="collection">)") +
             Line(4, R"(<media-type syntax="keyword">cardstock</media-type>)") +
             Line(4, R"(<media-color syntax="keyword">blue</media-color>)") +
             Line(4, R"(<media-size syntax="collection">)") +
             Line(5, R"(<x-dimension syntax="integer">21000</x-dimension>)") +
             Line(5, R"(<y-dimension syntax="integer">29700</y-dimension>)") +
             Line(4, "</media-size>") + Line(3, "</media-col>")},
        // The interposer feeds preprinted sheets: nothing else about them.
        {{2, 1, 1, 1, 0, 0, 0},
         Line(3, R"(<media-col syntax="collection">)") +
             Line(4, R"(<media-type syntax="name">interposer</media-type>)") +
             Line(3, "</media-col>")},
        // Values without a map leave their elements out; with none left the collection is empty.
        {{9, 9, 9, 7, 0, 0, 0},
         Line(3, R"(<media-col syntax="collection">)") + Line(3, "</media-col>")},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string ticket =
            Ticket(CSpecialPagesSummaryWriter().Insert(0, 1, 1, cases[i].media).Bytes());
        const std::string inner =
            Line(3, R"(<value syntax="collection">)") +
            Line(4, R"(<insert-after-page-number syntax="integer">1</insert-after-page-number>)") +
            Line(4, R"(<insert-count syntax="integer">1</insert-count>)");
        // The table holds the text at level 3, but an insert's media-col stands at level 4, so a
        // copy gets one more tab after each line break. The search goes on at offset 3, past the
        // break and the new tab.
        std::string mediaCol = cases[i].mediaCol;
        // One level deeper inside the insert's value.
        for (size_t at = mediaCol.find("\r\n"); at != std::string::npos;
             at = mediaCol.find("\r\n", at + 3))
            mediaCol.insert(at + 2, "\t");
        EXPECT_EQ(ticket, Document(Line(2, R"(<insert-sheet syntax="1setOf">)") + inner + mediaCol +
                                   Line(3, "</value>") + Line(2, "</insert-sheet>")));
    }
}

TEST_F(CMpifTicketTest, PageOverridesNeverUseTheInterposerAndUnmappedSidesGo)
{
    // The record has no interposer byte: its media-col is the paper's.
    const std::string ticket =
        Ticket(CSpecialPagesSummaryWriter().PageOverride(7, 2, 9, {2, 1, 1, 1, 0, 0, 0}).Bytes());
    // The writer is given interposer 1, which for an insert would replace the whole media
    // description. For an override the stationery line must remain.
    EXPECT_EQ(ticket.find("interposer"), std::string::npos);
    // Sides value 7 has no mapped text, so the element is left out and the rest of the ticket is
    // still built.
    EXPECT_EQ(ticket.find("<sides"), std::string::npos);
    EXPECT_NE(ticket.find("<media-type syntax=\"keyword\">stationery</media-type>"),
              std::string::npos);
    // Joining both bounds in one search proves that they belong to the same range, pages 2 to 9.
    // The input-documents range has bounds as well, 1 and 1.
    EXPECT_NE(ticket.find("<lower-bound syntax=\"integer\">2</lower-bound>" +
                          Line(6, "<upper-bound syntax=\"integer\">9</upper-bound>")),
              std::string::npos);
}

TEST_F(CMpifTicketTest, InsertBeforeItsPageGoesAfterPageZero)
{
    const std::string ticket =
        Ticket(CSpecialPagesSummaryWriter().Insert(1, 3, 12, kA4Plain).Bytes());
    // Option 1 sends the page number out as 0 in place of the record's 12, while the count of 3 is
    // kept. Compare option 0 in the tests above, where the page number goes out unchanged.
    EXPECT_NE(ticket.find(">0</insert-after-page-number>"), std::string::npos);
    EXPECT_NE(ticket.find(">3</insert-count>"), std::string::npos);
}

TEST_F(CMpifTicketTest, PaperSizeValueTextsWithoutTheirMarksLeaveTheSizeOut)
{
    // The values lack the comma, the opening bracket, the closing bracket and everything, in that
    // order. One missing mark removes the whole media-size element, not just one dimension, and
    // the colour next to it stays.
    for (const char* value : {"(21000 29700)", "21000,29700)", "(21000,29700", ""}) {
        SCOPED_TRACE(value);
        m_settings.SetText("SPPaperSize", "A4", "*MPIFValue:", value);
        const std::string ticket =
            Ticket(CSpecialPagesSummaryWriter().Insert(0, 1, 1, kA4Plain).Bytes());
        EXPECT_EQ(ticket.find("media-size"), std::string::npos);
        EXPECT_NE(ticket.find("media-color"), std::string::npos);
    }
    // Texts go out as they are, without escapes.
    m_settings.SetText("SPPaperSize", "A4", "*MPIFValue:", "(2<1,&9)");
    m_settings.SetText("SPPaperSize", "A4", "*MPIFSyntax:", "a&b");
    EXPECT_NE(Ticket(CSpecialPagesSummaryWriter().Insert(0, 1, 1, kA4Plain).Bytes())
                  .find(R"(<x-dimension syntax="a&b">2<1</x-dimension>)" +
                        Line(6, R"(<y-dimension syntax="a&b">&9</y-dimension>)")),
              std::string::npos);
}

TEST_F(CMpifTicketTest, ALaterOptionWithTheSameValueReplacesTheEarlier)
{
    // Two features work together, joined by the option name: SPPaperType gives the number found in
    // the record, PaperType the syntax and text for the ticket. Recycled takes number 1, which
    // stationery already has, and so replaces it.
    m_settings.AddOption("PaperType", "Recycled", "0", "keyword", "recycled");
    m_settings.AddOption("SPPaperType", "Recycled", "  +1xyz"); // read as 1
    // Without an MPIF syntax an option does not enter the map and replaces nothing.
    m_settings.AddOption("PaperType", "Bond", "0");
    // Bond also has number 1 and is added last, so it would win over Recycled if options without a
    // syntax were entered.
    m_settings.AddOption("SPPaperType", "Bond", "1");
    const std::string ticket =
        Ticket(CSpecialPagesSummaryWriter().Insert(0, 1, 1, kA4Plain).Bytes());
    EXPECT_NE(ticket.find(">recycled</media-type>"), std::string::npos);
    EXPECT_EQ(ticket.find("stationery"), std::string::npos);
}

TEST_F(CMpifTicketTest, ACoverWithoutACoverTypeGivesNoTicket)
{
    // Cover printing 9 has no mapped text. Unlike unmapped sides or media values, which just leave
    // out their element, this fails the whole ticket, including the valid insert before it.
    EXPECT_EQ(Ticket(CSpecialPagesSummaryWriter()
                         .Insert(0, 1, 1, kA4Plain)
                         .Cover(true, 1, 9, kA4Plain)
                         .Bytes()),
              "(none)");
}

TEST_F(CMpifTicketTest, MalformedSummariesGiveNoTicket)
{
    // This valid summary is 19 bytes long: a header of 4, a cover record of 14 and the end byte.
    // In the record, offset 4 holds the kind and offset 5 the length, which are the two bytes the
    // cases change.
    const std::vector<BYTE> cover =
        CSpecialPagesSummaryWriter().Cover(true, 1, 1, kA4Plain).Bytes();
    const auto with = [&](size_t at, BYTE value) {
        std::vector<BYTE> bytes = cover;
        bytes[at] = value;
        return bytes;
    };
    // The cut at 10 bytes leaves 6 of the cover's 14. A length of 13 is one short of what a cover
    // needs, and 200 reaches past the end of the data.
    const struct
    {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"header only", {1, 0, 0, 0}},
        {"shorter than a header", {1, 0}},
        {"no record before the end", {0, 0, 0, 0, 0}},
        {"no end byte", std::vector<BYTE>(cover.begin(), cover.end() - 1)},
        {"record cut short", std::vector<BYTE>(cover.begin(), cover.begin() + 10)},
        {"unknown kind", with(4, 5)},
        {"length byte 0", with(5, 0)},
        {"length byte below the cover's 14", with(5, 13)},
        {"length byte past the end", with(5, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ticket(c.bytes), "(none)");
        // The vector starts with three entries, so the parser also meets a list that is already
        // filled. The result that counts is the returned 0.
        std::vector<SpecialPageEntry> entries(3);
        EXPECT_EQ(ParseSpecialPagesSummary(entries, c.bytes), 0u);
    }
    // No bytes at all: an empty ticket.
    MpifTicketHolder holder{&m_settings, nullptr};
    std::string ticket = "before";
    // An empty setting counts as success and clears the text, whereas a header followed directly
    // by the end byte, as in the table, is a failure.
    EXPECT_TRUE(BuildMpifTicket(holder, ticket, {}));
    EXPECT_EQ(ticket, "");
}

TEST_F(CMpifTicketTest, ParseReadsEveryFieldAndALongerLengthSkipsAhead)
{
    // The fields of a record get distinct values, and most two-byte ones have two different
    // halves, so swapped fields or a wrong byte order show up in the checks below.
    std::vector<BYTE> bytes = CSpecialPagesSummaryWriter()
                                  .Cover(false, 7, 1, {0x0102, 3, 4, 5, 6, 0x0708, 0x090A})
                                  .Insert(2, 0x0B0C, 0x0D0E, {0x1112, 3, 4, 5, 6, 0x1718, 0x191A})
                                  .PageOverride(8, 0x2122, 0x2324, {0x2526, 3, 4, 0, 6, 7, 9})
                                  .Bytes();
    // A record may be longer than its kind needs: the parse goes by its length byte.
    bytes[5] = 15;
    // The extra byte goes in right after the first record, at index 18. A parser that stepped by
    // the fixed 14 would take 0xEE for the kind of the next record.
    bytes.insert(bytes.begin() + 4 + 14, 0xEE);
    std::vector<SpecialPageEntry> entries;
    ASSERT_EQ(ParseSpecialPagesSummary(entries, bytes), 3u);
    // The list has one entry more than the returned count: the closing End entry is stored but not
    // counted.
    ASSERT_EQ(entries.size(), 4u);
    const SpecialPageEntry& back = entries[0];
    EXPECT_EQ(back.kind, ESpecialPageKind::BackCover);
    EXPECT_EQ(back.option, 7);
    EXPECT_EQ(back.coverPrinting, 1);
    EXPECT_EQ(back.media.paperSize, 0x0102);
    EXPECT_EQ(back.media.paperColor, 3);
    EXPECT_EQ(back.media.paperType, 4);
    EXPECT_EQ(back.media.interposer, 5);
    EXPECT_EQ(back.media.units, 6);
    EXPECT_EQ(back.media.customLength, 0x0708);
    EXPECT_EQ(back.media.customWidth, 0x090A);
    const SpecialPageEntry& insert = entries[1];
    EXPECT_EQ(insert.kind, ESpecialPageKind::Insert);
    EXPECT_EQ(insert.option, 2);
    EXPECT_EQ(insert.first, 0x0D0E);  // after this page
    EXPECT_EQ(insert.second, 0x0B0C); // this many sheets
    EXPECT_EQ(insert.media.paperSize, 0x1112);
    EXPECT_EQ(insert.media.interposer, 5);
    EXPECT_EQ(insert.media.customLength, 0x1718);
    EXPECT_EQ(insert.media.customWidth, 0x191A);
    const SpecialPageEntry& override = entries[2];
    EXPECT_EQ(override.kind, ESpecialPageKind::PageOverride);
    EXPECT_EQ(override.media.sides, 8);
    // An override record has no interposer byte, so the parser fills the field with a constant.
    // Sides, in turn, is checked for this kind of record alone.
    EXPECT_EQ(override.media.interposer, kNoInterposer);
    EXPECT_EQ(override.first, 0x2122);
    EXPECT_EQ(override.second, 0x2324);
    EXPECT_EQ(override.media.paperColor, 3);
    EXPECT_EQ(override.media.paperType, 4);
    EXPECT_EQ(override.media.units, 6);
    EXPECT_EQ(override.media.customLength, 7);
    EXPECT_EQ(override.media.customWidth, 9);
    EXPECT_EQ(entries[3].kind, ESpecialPageKind::End);
}

TEST_F(CMpifTicketTest, TheHolderKeepsOnlyTheLastTicket)
{
    MpifTicketHolder holder{&m_settings, nullptr};
    std::string ticket;
    ASSERT_TRUE(BuildMpifTicket(holder, ticket,
                                CSpecialPagesSummaryWriter().Insert(0, 1, 1, kA4Plain).Bytes()));
    // The holder keeps the built ticket after the call, with the same text that the caller
    // received.
    ASSERT_NE(holder.ticket, nullptr);
    EXPECT_TRUE(holder.ticket->IsBuilt());
    EXPECT_EQ(holder.ticket->Text(), ticket);
    const std::vector<BYTE> noPages = {1, 0, 0, 0, 0};
    EXPECT_FALSE(BuildMpifTicket(holder, ticket, noPages));
    // The failed build has replaced the earlier ticket with an unbuilt one. A pointer that is not
    // null therefore does not mean there is a usable text; IsBuilt() tells.
    ASSERT_NE(holder.ticket, nullptr);
    EXPECT_FALSE(holder.ticket->IsBuilt());
}

} // namespace
