// The cover page's layout: which blocks are drawn, their texts and rectangles as DrawTextW got
// them, the comment's page limit on both papers, and the fills the back-end recorded.
#include "ui/fax/CoverSheetLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/fax/FaxTestSupport.h"
#include "ui/docevent/PrintTimeChecks.h"
#include "platform/WinGdi.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuWindows.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;

// A record as the library hands it: the head bytes and the strings it points to.
struct CLibraryRecord
{
    uint8_t paper = kFaxPaperA4;
    uint8_t kind = kFaxDestinationList;
    uint8_t sender = 1;
    std::u16string list; // entries parted by NULs, the closing NUL added here
    std::u16string text, comment, sender1, sender2, sender3, sender4, sender5;

    // The record points straight into this object's strings and into a local list, so it is good
    // only within this call. CopyFaxAddressRecord gathers everything into one block of the copy's
    // own, so the result may outlive both.
    FaxCoverSheetData Copy() const
    {
        BYTE record[kFaxAddressRecordSize] = {1, 0, 0, 0, paper, kind, sender};
        // This NUL and the one c_str() supplies make the double NUL that ends a list: "0311" goes
        // out as 0311, NUL, NUL. An empty list goes out as two NULs, not as a null pointer.
        const std::u16string closedList = list + u'\0';
        const auto put = [&](size_t at, const std::u16string& s) {
            // An empty text goes in as a null pointer, so a test that sets a field to u"" stands
            // for a library that gave no such text. The closed list holds at least one NUL and so
            // keeps its pointer.
            const char16_t* p = s.empty() && &s != &closedList ? nullptr : s.c_str();
            std::memcpy(record + at, &p, sizeof(p));
        };
        put(kFaxDestinationListAt, closedList);
        put(kFaxDestinationTextAt, text);
        put(kFaxCommentAt, comment);
        put(kFaxSender1At, sender1);
        put(kFaxSender2At, sender2);
        put(kFaxSender3At, sender3);
        put(kFaxSender4At, sender4);
        put(kFaxSender5At, sender5);
        FaxCoverSheetData copy;
        EXPECT_TRUE(CopyFaxAddressRecord(record, copy));
        return copy;
    }
};

class CoverSheetLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_driver = QvTest::OpenFaxPrinter(ESampleCore::Unidrv);
        ASSERT_TRUE(m_driver);
        m_event = QvTest::StartedFaxEvent(*m_driver, {});
        m_context = std::make_unique<CPrintTimeMessageContext>(*m_event);
    }
    void TearDown() override
    {
        // Released against the order of SetUp: the context was built on the event, and the event
        // on the driver's printer.
        m_context.reset();
        m_event.reset();
        QvTest::ReleaseEventCoreHelper();
        m_driver.reset();
        // The comment limit test changes the screen's resolution, while other tests here count in
        // pixels at 96 dots per inch.
        ASSERT_TRUE(QvEmu::SetScreenDpi(96));
    }

    // Draws the record at the back-end's resolution; the texts drawn and the fills recorded.
    bool Draw(const CLibraryRecord& library, int16_t quality = 600)
    {
        const FaxCoverSheetData record = library.Copy();
        DEVMODEW devmode{};
        devmode.dmSize = sizeof(devmode);
        // The quality is the back-end's resolution: 600 over a screen of 96 gives a scale of 6.25,
        // and 0 leaves nothing to scale to, which makes the drawing fail.
        devmode.dmPrintQuality = quality;
        // A null DC asks for one compatible with the screen, so the texts are laid out in screen
        // pixels and only the recorded fills carry the scale to the back-end.
        const HDC memory = CreateCompatibleDC(nullptr);
        CPrintDC printDc(memory, m_event->Model(), &devmode);
        CXSpooler spooler;
        printDc.AttachSpooler(&spooler);
        CGraphics graphics(printDc);
        // Several cases draw into the same vector in turn, and each must see its own texts alone.
        m_drawn.clear();
        CoverSheetLayout layout{graphics, memory, GDIInfo(), record, m_context->Data(), &m_drawn};
        const bool ok = DrawCoverSheet(layout);
        // Copied while the print DC is alive, because the tests look at the fills after it is
        // gone.
        m_fills = printDc.Driver().Fills();
        EXPECT_EQ(spooler.Buffer().Length(), 0u); // the back-end writes nothing yet
        DeleteDC(memory);
        return ok;
    }
    // A bold text gets a leading asterisk, so one comparison checks the titles' style, the words
    // and their order.
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> texts;
        for (const CoverTextDrawn& d : m_drawn)
            texts.push_back((d.bold ? u"*" : u"") + d.text);
        return texts;
    }
    // The line height: a title's rectangle is one line high.
    int Line() const { return m_drawn.at(0).rect.bottom - m_drawn.at(0).rect.top; }

    std::unique_ptr<QvEmu::CUiDriver> m_driver;
    std::unique_ptr<QvTest::FaxEvent> m_event;
    std::unique_ptr<CPrintTimeMessageContext> m_context;
    std::vector<CoverTextDrawn> m_drawn;
    std::vector<CRecordedFill> m_fills;
};

TEST_F(CoverSheetLayoutTest, BlocksAppearOnlyWithTheirTexts)
{
    CLibraryRecord full;
    full.sender1 = u"Ann Berg";
    full.sender2 = u"Sales";
    full.sender3 = u"Halden Morvik";
    full.sender4 = u"0311 2000";
    full.sender5 = u"0311 2001";
    // The length is given because the NULs inside would otherwise end the string early: 4 + 1 + 4
    // + 1 + 4 = 14. Each entry is a literal of its own, since \0 followed by the digits 03 in one
    // literal would be read as a single octal escape.
    full.list = std::u16string(u"0311\0"
                               u"0322\0"
                               u"0333",
                               14);
    full.comment = u"Two pages follow.";
    CLibraryRecord noSenderLines = full;
    noSenderLines.sender1 = noSenderLines.sender2 = noSenderLines.sender3 = u"";
    noSenderLines.sender4 = noSenderLines.sender5 = u"";
    CLibraryRecord noLine4 = full;
    noLine4.sender4 = u"";
    CLibraryRecord senderOff = full;
    senderOff.sender = 0;
    CLibraryRecord text = full;
    text.kind = kFaxDestinationText;
    text.text = u"Front desk, 0311";
    CLibraryRecord emptyText = text;
    emptyText.text = u"";
    CLibraryRecord otherKind = full;
    otherKind.kind = 7;
    CLibraryRecord noKind = full;
    noKind.kind = 0;
    noKind.comment = u"";

    using T = std::vector<std::u16string>;
    const std::u16string senders[] = {u"*From",         u"Ann Berg",         u"Sales",
                                      u"Halden Morvik", u"Phone: 0311 2000", u"Fax: 0311 2001"};
    // Without the sender the title goes too, which is the outcome both of a clear sender byte and
    // of five empty lines.
    const auto with = [&](T tail, bool sender = true) {
        T all = sender ? T(std::begin(senders), std::end(senders)) : T{};
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // The three list entries come out as one text, joined by spaces.
    const T destination = {u"*To", u"0311 0322 0333", u"*Comment", u"Two pages follow."};
    const struct
    {
        const char* what;
        const CLibraryRecord& record;
        T texts;
    } cases[] = {
        {"every block, a list of three", full, with(destination)},
        {"sender byte set, no sender lines", noSenderLines, with(destination, false)},
        {"sender byte clear", senderOff, with(destination, false)},
        {"no sender line 4: neither label nor text", noLine4,
         T{u"*From", u"Ann Berg", u"Sales", u"Halden Morvik", u"Fax: 0311 2001", u"*To",
           u"0311 0322 0333", u"*Comment", u"Two pages follow."}},
        {"a destination text", text,
         with({u"*To", u"Front desk, 0311", u"*Comment", u"Two pages follow."})},
        {"an empty destination text", emptyText, with({u"*Comment", u"Two pages follow."})},
        {"another kind: the title only", otherKind,
         with({u"*To", u"*Comment", u"Two pages follow."})},
        {"no kind, no comment", noKind, with({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Draw(c.record));
        EXPECT_EQ(Texts(), c.texts);
        // One black fill of outlines per text, scaled from the screen to the back-end.
        ASSERT_EQ(m_fills.size(), m_drawn.size());
        for (size_t i = 0; i < m_fills.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(m_fills[i].color, 0u);
            EXPECT_FLOAT_EQ(m_fills[i].transform.eM11, 600.0f / 96);
            EXPECT_FLOAT_EQ(m_fills[i].transform.eM22, 600.0f / 96);
            ASSERT_FALSE(m_fills[i].points.empty());
            EXPECT_EQ(m_fills[i].types[0], PT_MOVETO);
            // The points are still in screen pixels, the scale being kept apart in the transform,
            // so they compare directly with the text's rectangle. The left edge has two pixels of
            // slack.
            const auto [left, right] =
                std::minmax_element(m_fills[i].points.begin(), m_fills[i].points.end(),
                                    [](const POINT& a, const POINT& b) { return a.x < b.x; });
            EXPECT_GE(left->x, m_drawn[i].rect.left - 2);
            EXPECT_LE(right->x, m_drawn[i].rect.right);
        }
    }
}

TEST_F(CoverSheetLayoutTest, RectanglesStackFromAnInchAndAHalf)
{
    CLibraryRecord record;
    record.sender1 = u"Ann Berg";
    record.list = u"0311";
    // The kind selects the destination text, so the list set above is not drawn.
    record.kind = kFaxDestinationText;
    record.text = u"Front desk";
    record.comment = u"Short.";
    ASSERT_TRUE(Draw(record));
    // A title and a body for each block: the sender at 0 and 1, the destination at 2 and 3, the
    // comment at 4 and 5.
    ASSERT_EQ(m_drawn.size(), 6u);
    const int line = Line();
    ASSERT_GT(line, 0);
    // Half an inch in, seven inches wide, at 96 dots per inch.
    for (const CoverTextDrawn& d : m_drawn) {
        EXPECT_EQ(d.rect.left, 48);
        EXPECT_EQ(d.rect.right, 48 + 672);
    }
    const auto at = [&](size_t i) { return m_drawn[i].rect; };
    EXPECT_EQ(at(0).top, 144);
    EXPECT_EQ(at(1).top, 144 + m_drawn[0].height); // below the title
    EXPECT_EQ(m_drawn[1].format, 0u + DT_WORDBREAK);
    // The sender block ends half a line lower; the title is one line high.
    const LONG destinationTop = at(1).top + m_drawn[1].height + line / 2;
    EXPECT_EQ(at(2).top, destinationTop);
    EXPECT_EQ(at(2).bottom, destinationTop + line);
    EXPECT_EQ(m_drawn[3].format, 0u + (DT_WORDBREAK | DT_NOCLIP));
    // The destination's rectangle is one line high, and DT_NOCLIP lets a longer text run on below
    // it. The next block is therefore placed by the drawn height and not by this bottom edge.
    EXPECT_EQ(at(3).bottom, at(3).top + line);
    EXPECT_EQ(at(4).top, at(3).top + m_drawn[3].height + line / 2);
    EXPECT_EQ(at(5).bottom, at(5).top + 15 * line); // the comment's fifteen lines
}

TEST_F(CoverSheetLayoutTest, ALongCommentStopsAtItsPapersLimit)
{
    // A list long enough to push the comment near the page's foot.
    std::u16string list;
    for (int i = 0; i < 600; ++i)
        list += u"0311" + std::u16string(1, u'\0');
    // Copy() adds the closing NUL itself, so the one after the last entry is dropped here.
    list.pop_back();
    const struct
    {
        uint8_t paper;
        int dpi;
        // The inches times the resolution, with the fraction dropped: 11.2 x 96 = 1075.2 gives
        // 1075, and 11.2 x 144 = 1612.8 gives 1612.
        LONG limit;
    } cases[] = {
        {kFaxPaperA4, 96, 1075},     // 11.2 inches
        {kFaxPaperLetter, 96, 1008}, // 10.5 inches
        {kFaxPaperA4, 144, 1612},    // at 144 dots per inch
        {kFaxPaperLetter, 144, 1512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.paper) + " at " + std::to_string(c.dpi));
        // This has to come before Draw, which makes its memory DC from the screen and so measures
        // at the new resolution.
        ASSERT_TRUE(QvEmu::SetScreenDpi(c.dpi));
        CLibraryRecord record;
        record.sender = 0;
        record.paper = c.paper;
        record.list = list;
        record.comment = std::u16string(2000, u'w');
        ASSERT_TRUE(Draw(record));
        ASSERT_EQ(m_drawn.size(), 4u);
        const CoverTextDrawn& comment = m_drawn[3];
        // This check and the next show that the limit really is at work: the comment starts above
        // it, and its usual fifteen lines would run past it.
        ASSERT_LT(comment.rect.top, c.limit);
        EXPECT_LT(c.limit, comment.rect.top + 15 * Line());
        EXPECT_EQ(comment.rect.bottom, c.limit);
        // The top margin of an inch and a half follows the screen: 144 at 96 dots per inch, 216 at
        // 144.
        EXPECT_EQ(m_drawn[0].rect.top, c.dpi * 3 / 2);
    }
    // Another paper sets no limit.
    ASSERT_TRUE(QvEmu::SetScreenDpi(96));
    CLibraryRecord other;
    other.sender = 0;
    // The same list brings the A4 comment to its limit at 96 dots per inch, so a limit applied to
    // this paper would show as a shorter rectangle.
    other.paper = 5;
    other.list = list;
    other.comment = u"w";
    ASSERT_TRUE(Draw(other));
    EXPECT_EQ(m_drawn[3].rect.bottom, m_drawn[3].rect.top + 15 * Line());
}

TEST_F(CoverSheetLayoutTest, AFailedDrawingEndsThePage)
{
    CLibraryRecord record;
    record.sender1 = u"Ann Berg";
    record.list = u"0311";
    record.comment = u"Short.";
    // A back-end without a resolution cannot scale: the sender title fails and nothing follows.
    EXPECT_FALSE(Draw(record, 0));
    // The title that failed is itself in the list, so a text is noted even when its fill cannot be
    // made. Its body and the later blocks are missing.
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"*From"}));
    // Without the sender block the destination title fails first.
    record.sender = 0;
    EXPECT_FALSE(Draw(record, 0));
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"*To"}));
}

} // namespace
