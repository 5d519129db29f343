// DrawTextW and DrawTextExW: rectangles for a table of flags and texts, and what is drawn.
#include <gtest/gtest.h>

#include <string>

#include "platform/WinGdi.h"
#include "platform/WinUser.h"

namespace {

// Measures and paints text on a white 200 by 100 bitmap in memory and checks DrawTextW and
// DrawTextExW against widths taken by GetTextExtentPoint32W. Each test has its own CTextDc with
// one font selected, so the expected sizes are built from Width and line instead of fixed pixel
// counts. Word breaking is compared with a second, plain version of the algorithm written in the
// test. What was painted is found by reading pixels back, which needs the background white
// beforehand.
struct CTextDc
{
    CTextDc()
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(GetDC(nullptr), 200, 100);
        old = SelectObject(dc, bitmap);
        LOGFONTW lf{};
        // A negative height asks for the character height without internal leading, so the height
        // of a line is not 13 and is read from the metrics below.
        lf.lfHeight = -13;
        std::u16string face = u"DejaVu Sans";
        // Copies no closing zero; the zeroed LOGFONTW supplies it.
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font = CreateFontIndirectW(&lf);
        oldFont = SelectObject(dc, font);
        const RECT all{0, 0, 200, 100};
        (void)FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        TEXTMETRICW tm{};
        EXPECT_TRUE(GetTextMetricsW(dc, &tm));
        line = tm.tmHeight;
    }
    // GDI does not delete a bitmap while it is selected into a DC, so the old objects go back
    // before the deletes, and the DC goes last.
    ~CTextDc()
    {
        (void)SelectObject(dc, oldFont);
        (void)SelectObject(dc, old);
        (void)DeleteObject(font);
        (void)DeleteObject(bitmap);
        (void)DeleteDC(dc);
    }
    // The extent of the characters as they stand, in logical units: an ampersand counts as a
    // character and a tab is not expanded. Callers therefore pass the text as it should appear.
    // The length is passed, so a view into a longer string will do.
    int Width(std::u16string_view s) const
    {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32W(dc, s.data(), static_cast<int>(s.size()), &size));
        return size.cx;
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    HFONT font;
    HGDIOBJ oldFont;
    int line = 0;
};

} // namespace

TEST(DrawTextTest, CalcRectSizesTheTextForEachFlag)
{
    CTextDc t;
    // The exact width of the text: a rectangle this wide keeps it on one line, and one unit less
    // breaks it.
    const int wide = t.Width(u"Paper size");
    struct CCase
    {
        const char16_t* text;
        UINT format;
        int width; // of the rectangle given
        int lines; // expected
        // The text whose width the result must have, with prefixes resolved. For "Paper size"
        // broken in two it is "Paper", without the space at the break.
        std::u16string widest;
    } const cases[] = {
        {u"Paper size", DT_SINGLELINE, 20, 1, u"Paper size"},
        {u"Paper size", DT_WORDBREAK, wide - 1, 2, u"Paper"},
        {u"Paper size", DT_WORDBREAK, wide, 1, u"Paper size"},
        {u"One\r\nTwo\nThree", 0, 200, 3, u"Three"},
        {u"One\r\nTwo\nThree", DT_SINGLELINE, 200, 1, u"One\r\nTwo\nThree"},
        {u"&Paper", 0, 200, 1, u"Paper"},
        {u"&&Paper", 0, 200, 1, u"&Paper"},
        {u"&Paper", DT_NOPREFIX, 200, 1, u"&Paper"},
        {u"Longword", DT_WORDBREAK, 10, 1, u"Longword"}, // a word is not broken
        {u"", 0, 200, 1, u""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        // The bottom of 30 is only a start value: DT_CALCRECT sets the bottom from the top, so two
        // lines give 20 + 2 * line, and left and top stay. An empty text still has the height of
        // one line, with no width.
        RECT r{10, 20, 10 + c.width, 30};
        const int height = DrawTextW(t.dc, c.text, -1, &r, c.format | DT_CALCRECT);
        EXPECT_EQ(height, t.line * c.lines);
        EXPECT_EQ(r.bottom - r.top, t.line * c.lines);
        EXPECT_EQ(r.right - r.left, t.Width(c.widest));
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
    }
    // Inside a long word only an edit control breaks.
    RECT edit{0, 0, t.Width(u"Long"), 0};
    EXPECT_GT(DrawTextW(t.dc, u"Longword", -1, &edit, DT_WORDBREAK | DT_EDITCONTROL | DT_CALCRECT),
              t.line);
    EXPECT_LE(edit.right, t.Width(u"Long"));
    // Tabs stop every eight average widths.
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(t.dc, &tm));
    RECT tab{0, 0, 200, 0};
    (void)DrawTextW(t.dc, u"a\tb", -1, &tab, DT_EXPANDTABS | DT_CALCRECT);
    // "a" is narrower than the first stop, so "b" begins exactly there.
    EXPECT_EQ(tab.right, 8 * tm.tmAveCharWidth + t.Width(u"b"));
}

TEST(DrawTextTest, EllipsesFitTheLineAndCalcRectDrawsNothing)
{
    CTextDc t;
    // Ends inside "report", so the whole text does not fit and the cut falls within a word.
    const int room = t.Width(u"Quarterly re");
    for (UINT ellipsis : {DT_END_ELLIPSIS, DT_WORD_ELLIPSIS}) {
        RECT r{0, 0, room, 0};
        (void)DrawTextW(t.dc, u"Quarterly report", -1, &r, DT_SINGLELINE | ellipsis | DT_CALCRECT);
        EXPECT_LE(r.right, room);
        // Wider than the dots alone, so some of the text was kept.
        EXPECT_GT(r.right, t.Width(u"..."));
    }
    RECT word{0, 0, room, 0};
    (void)DrawTextW(t.dc, u"Quarterly report", -1, &word,
                    DT_SINGLELINE | DT_WORD_ELLIPSIS | DT_CALCRECT);
    // The word that was cut goes entirely, together with the space before it.
    EXPECT_EQ(word.right, t.Width(u"Quarterly..."));

    // Nothing drawn by DT_CALCRECT; the text drawn, and with DT_VCENTER lower only when single.
    RECT r{0, 0, 200, 100};
    (void)DrawTextW(t.dc, u"Paper", -1, &r, DT_CALCRECT);
    const HDC dc = t.dc;
    // Returns the first and last rows that hold a pixel other than white among the left 60
    // columns, or -1 for both when there is none.
    auto inkRows = [&] {
        int first = -1, last = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 60; ++x) {
                // Read back through a 32-bit DIB copy of the row.
                BITMAPINFO info{};
                info.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
                uint32_t pixel = 0;
                void* bits = nullptr;
                const HBITMAP one = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
                const HDC m = CreateCompatibleDC(dc);
                const HGDIOBJ o = SelectObject(m, one);
                (void)BitBlt(m, 0, 0, 1, 1, dc, x, y, SRCCOPY);
                // Only the low three bytes hold colour in a 32-bit DIB; the fourth is masked off
                // so it cannot make white look like ink.
                pixel = *static_cast<uint32_t*>(bits) & 0xFFFFFF;
                (void)SelectObject(m, o);
                (void)DeleteDC(m);
                (void)DeleteObject(one);
                if (pixel != 0xFFFFFF) {
                    if (first < 0)
                        first = y;
                    last = y;
                    // One such pixel settles the row; this leaves the x loop only.
                    break;
                }
            }
        return std::pair{first, last};
    };
    EXPECT_EQ(inkRows().first, -1);
    RECT box{0, 0, 60, 100};
    EXPECT_EQ(DrawTextW(t.dc, u"Paper", -1, &box, DT_VCENTER), t.line); // not single: at the top
    const auto top = inkRows();
    EXPECT_GE(top.first, 0);
    EXPECT_LT(top.second, t.line);
    // Wipes the first text so that the next scan sees only the second.
    const RECT white{0, 0, 200, 100};
    (void)FillRect(t.dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // With DT_VCENTER the result runs from the rectangle's top to the text's bottom. For a line of
    // 16 that is 42 + 16 = 58.
    EXPECT_EQ(DrawTextW(t.dc, u"Paper", -1, &box, DT_VCENTER | DT_SINGLELINE),
              (100 - t.line) / 2 + t.line);
    EXPECT_GT(inkRows().first, 100 / 2 - t.line);

    // The two 5s are the left and right margins, which together make the 10 added to the width
    // below.
    DRAWTEXTPARAMS params{sizeof(params), 0, 5, 5, 0};
    // A string of its own because DrawTextExW takes a pointer to text it may change.
    std::u16string text = u"Paper";
    RECT margins{0, 0, 100, 0};
    (void)DrawTextExW(t.dc, text.data(), -1, &margins, DT_CALCRECT, &params);
    EXPECT_EQ(margins.right, t.Width(u"Paper") + 10);
    EXPECT_EQ(params.uiLengthDrawn, 5u);
    // A size that is not the structure's own makes the call fail with 0.
    params.cbSize = 4;
    EXPECT_EQ(DrawTextExW(t.dc, text.data(), -1, &margins, 0, &params), 0);
}

// Word breaks measured from one layout of the paragraph give the lines that measuring each
// candidate line by GetTextExtentPoint32W gives: greedy lines of whole words, a word wider than
// the line alone on its own (split by an edit control), tabs at their stops.
TEST(DrawTextTest, WordBreaksAreThoseOfMeasuringEachCandidateLine)
{
    CTextDc t;
    // Captured by reference and set anew for each mapping below, before measure divides by it.
    int tabStop = 0;
    auto measure = [&](std::u16string_view s, bool tabs) {
        if (!tabs)
            return t.Width(s);
        int x = 0;
        size_t start = 0;
        // Runs one step past the end so that the piece after the last tab is added too.
        for (size_t i = 0; i <= s.size(); ++i) {
            if (i < s.size() && s[i] != u'\t')
                continue;
            x += t.Width(s.substr(start, i - start));
            if (i < s.size())
                x = (x / tabStop + 1) * tabStop;
            start = i + 1;
        }
        return x;
    };
    auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t'; };
    // The lines' count and the widest line, by the candidate lines themselves.
    auto expected = [&](std::u16string_view para, int width, bool split, bool tabs) {
        std::pair<int, int> result{0, 0};
        auto line = [&](std::u16string_view s) {
            ++result.first;
            result.second = std::max(result.second, measure(s, tabs));
        };
        // A paragraph that fits is taken whole, so its trailing spaces count here, unlike at a
        // break.
        if (measure(para, tabs) <= width) {
            line(para);
            return result;
        }
        size_t start = 0;
        while (start < para.size()) {
            // best is the end of the last word that fits, and end is where the next word starts,
            // past the spaces.
            size_t end = start, best = start;
            while (end < para.size()) {
                size_t word = end;
                while (word < para.size() && !isSpace(para[word]))
                    ++word;
                // When the line begins with spaces the first word found is empty, and there is
                // nothing to measure yet.
                if (word > start && measure(para.substr(start, word - start), tabs) > width)
                    break;
                best = word;
                while (word < para.size() && isSpace(para[word]))
                    ++word;
                end = word;
                if (word == para.size())
                    best = word;
            }
            // Not even the first word fitted, so it is taken alone. If the line began with spaces,
            // best stays put: the line comes out empty and the word starts the next one.
            if (best == start) {
                while (best < para.size() && !isSpace(para[best]))
                    ++best;
                if (split) {
                    // Starts at one character, so even a width of 1 moves forward and the loop
                    // ends.
                    size_t fit = start + 1;
                    while (fit < best &&
                           measure(para.substr(start, fit + 1 - start), tabs) <= width)
                        ++fit;
                    best = fit;
                }
            }
            // Spaces at a break count towards neither line: they are trimmed here and skipped
            // before the next start.
            size_t lineEnd = best;
            while (lineEnd > start && isSpace(para[lineEnd - 1]))
                --lineEnd;
            line(para.substr(start, lineEnd - start));
            start = best;
            while (start < para.size() && isSpace(para[start]))
                ++start;
        }
        return result;
    };
    // None of these holds a line break or an ampersand, since expected handles one paragraph and
    // no prefixes.
    const std::u16string texts[] = {
        u"The quick brown fox jumps over the lazy dog",
        u"Paper  size   and  \t  orientation",
        u"A4 Letter Legal Executive Tabloid Ledger Statement Folio Quarto",
        u"Supercalifragilisticexpialidocious is long",
        u"Ελληνικά κείμενα με τόνους και διαλυτικά ϊΰ",
        u"col1\tcol2\tcolumn three\tfour",
        u"  leading and trailing  ",
        u"x",
    };
    // Device pixels as logical units, and two device pixels for three logical units, where each
    // piece's width is rounded on its own.
    for (bool scaled : {false, true}) {
        if (scaled) {
            // The mode comes first because the extents are ignored in the default mapping mode.
            ASSERT_NE(SetMapMode(t.dc, MM_ANISOTROPIC), 0);
            ASSERT_TRUE(SetWindowExtEx(t.dc, 3, 3, nullptr));
            ASSERT_TRUE(SetViewportExtEx(t.dc, 2, 2, nullptr));
        }
        // Read again in each pass: metrics are in logical units and change with the mapping, so
        // t.line would be wrong for the scaled one.
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(t.dc, &tm));
        tabStop = 8 * tm.tmAveCharWidth;
        for (const std::u16string& text : texts) {
            for (int width : {1, 25, 60, 97, 150, 400}) {
                // Plain breaking, splitting of long words, and tab stops. Without DT_EXPANDTABS a
                // tab is measured like any other character.
                for (UINT extra : {0u, UINT{DT_EDITCONTROL}, UINT{DT_EXPANDTABS}}) {
                    SCOPED_TRACE(std::to_string(width) + " " + std::to_string(extra) +
                                 (scaled ? " scaled" : ""));
                    RECT r{0, 0, width, 0};
                    const int height =
                        DrawTextW(t.dc, text.c_str(), -1, &r, DT_WORDBREAK | DT_CALCRECT | extra);
                    const auto [lines, widest] = expected(
                        text, width, (extra & DT_EDITCONTROL) != 0, (extra & DT_EXPANDTABS) != 0);
                    EXPECT_EQ(height, lines * tm.tmHeight);
                    EXPECT_EQ(r.right, widest);
                }
            }
        }
    }
}
