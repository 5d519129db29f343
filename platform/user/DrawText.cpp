// DrawTextW and DrawTextExW: lines, word breaks, prefixes, tabs and ellipses over the DC's font.
#include "platform/WinUser.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gdi/internal/GdiContext.h"

namespace {

constexpr char16_t kEllipsis[] = u"...";
// Characters one call takes at most; longer text is cut (a bound on the work of breaking).
constexpr size_t kMaxText = 1u << 20;

// The width belongs to the text as it stands, so code that changes the text must measure it again,
// as Ellipsize does.
struct CLine
{
    std::u16string text;
    int underline = -1; // index in text of the prefixed character, or -1
    int width = 0;
};

// Measures text with the font selected in the DC at the time of each call, while the metrics and
// tab size are taken once in the constructor. The font must therefore stay selected while the
// object is in use.
class CMeasure
{
public:
    CMeasure(HDC dc, UINT format, int tabLength) : m_dc(dc), m_format(format)
    {
        TEXTMETRICW tm{};
        if (GetTextMetricsW(dc, &tm)) {
            m_tm = tm;
            m_ok = true;
        }
        // Tab size in average characters: 8 by default, bits 8 to 15 of the format with DT_TABSTOP
        // (0x0480 gives 4), and a positive tabLength overrides both.
        int chars = 8;
        if ((format & DT_TABSTOP) != 0)
            chars = static_cast<int>((format >> 8) & 0xFF);
        if (tabLength > 0)
            chars = tabLength;
        // Kept at 1 or more because the tab stop arithmetic divides by it.
        m_tab = std::max(1, chars * std::max<LONG>(1, m_tm.tmAveCharWidth));
    }
    [[nodiscard]] bool Ok() const { return m_ok; }
    [[nodiscard]] const TEXTMETRICW& Metrics() const { return m_tm; }

    // The width of a piece of a line starting at x 0, tabs expanded when asked.
    [[nodiscard]] int Width(std::u16string_view s) const
    {
        if ((m_format & DT_EXPANDTABS) == 0)
            return Plain(s);
        int x = 0;
        size_t start = 0;
        // The index runs one past the end so that the piece after the last tab is added too.
        for (size_t i = 0; i <= s.size(); ++i) {
            if (i < s.size() && s[i] != u'\t')
                continue;
            x += Plain(s.substr(start, i - start));
            // A tab always moves forward: with stops every 40, x 39 goes to 40 and x 40 goes to
            // 80.
            if (i < s.size())
                x = (x / m_tab + 1) * m_tab;
            start = i + 1;
        }
        return x;
    }
    // The x of each tab-separated piece, for drawing.
    [[nodiscard]] int TabAfter(int x) const { return (x / m_tab + 1) * m_tab; }
    [[nodiscard]] HDC Dc() const { return m_dc; }
    [[nodiscard]] bool ExpandTabs() const { return (m_format & DT_EXPANDTABS) != 0; }
    // Measures without expanding tabs; empty text and a failed measurement both count as 0.
    [[nodiscard]] int Plain(std::u16string_view s) const
    {
        if (s.empty())
            return 0;
        SIZE size{};
        if (!GetTextExtentPoint32W(m_dc, s.data(), static_cast<int>(s.size()), &size))
            return 0;
        return size.cx;
    }

private:
    HDC m_dc;
    UINT m_format;
    TEXTMETRICW m_tm{};
    bool m_ok = false;
    int m_tab = 64;
};

// The widths of a paragraph's pieces from one layout of it: Width(from, to) is the measure's
// Width of the piece, without laying the piece out again.
class CParagraphWidths
{
public:
    // Keeps a reference to the measure and a view of the paragraph, so both must outlive this
    // object.
    CParagraphWidths(const CMeasure& m, std::u16string_view para) : m_measure(m), m_para(para)
    {
        QvPlatform::CTextAdvances run;
        // The sums need one advance for each character of the paragraph. If the layout fails or
        // the counts differ, Width measures each piece through CMeasure instead.
        m_ok = QvPlatform::TextAdvances(m.Dc(), para, run) && run.advances.size() == para.size();
        if (!m_ok)
            return;
        m_deviceX = run.deviceX;
        // Running totals make any piece a single subtraction: advances 5, 7, 6 give 0, 5, 12, 18,
        // and characters 1 to 2 are 18 - 5 = 13 wide.
        m_sums.resize(para.size() + 1, 0);
        for (size_t i = 0; i < para.size(); ++i)
            m_sums[i + 1] = m_sums[i] + run.advances[i];
    }

    [[nodiscard]] int Width(size_t from, size_t to) const
    {
        if (!m_ok)
            return m_measure.Width(m_para.substr(from, to - from));
        if (!m_measure.ExpandTabs())
            return Plain(from, to);
        int x = 0;
        size_t start = from;
        // Follows the same tab steps as CMeasure::Width, with x 0 at the start of the piece, so
        // both agree on where a line ends.
        for (size_t i = from; i <= to; ++i) {
            if (i < to && m_para[i] != u'\t')
                continue;
            x += Plain(start, i);
            if (i < to)
                x = m_measure.TabAfter(x);
            start = i + 1;
        }
        return x;
    }

private:
    // Advances are whole device pixels: their sums are exact, as GetTextExtentPoint32W's.
    [[nodiscard]] int Plain(size_t from, size_t to) const
    {
        if (to <= from)
            return 0;
        // Turns device pixels into the DC's logical units, rounding once for the whole piece so
        // that errors do not add up per character.
        return static_cast<int>(std::lround((m_sums[to] - m_sums[from]) / m_deviceX));
    }

    const CMeasure& m_measure;
    std::u16string_view m_para;
    bool m_ok = false;
    double m_deviceX = 1;
    std::vector<double> m_sums; // advances before each character, device pixels
};

// Takes the prefix marks out of the text: the index of the last marked character, or -1.
int TakePrefixes(std::u16string& text, UINT format)
{
    if ((format & DT_NOPREFIX) != 0)
        return -1;
    std::u16string out;
    out.reserve(text.size());
    int marked = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out.push_back(text[i]);
            continue;
        }
        // "A&&B&C" becomes "A&BC" with 3 as the marked index.
        if (i + 1 < text.size() && text[i + 1] == u'&') {
            out.push_back(u'&');
            ++i;
            continue;
        }
        // The marked character is the next one to be appended, so its index is the current output
        // length. A "&" at the very end is dropped and marks nothing.
        if (i + 1 < text.size())
            marked = static_cast<int>(out.size());
    }
    text = std::move(out);
    // DT_HIDEPREFIX still removes the marks from the text but reports no character to underline.
    return (format & DT_HIDEPREFIX) != 0 ? -1 : marked;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// A line too wide, cut and closed with "..." (at a word's end for DT_WORD_ELLIPSIS).
void Ellipsize(CLine& line, const CMeasure& m, int width, bool wordEllipsis)
{
    if (line.width <= width)
        return;
    std::u16string base = line.text;
    while (!base.empty()) {
        if (wordEllipsis) {
            // Drops the last word on each pass: "one two three" is tried as "one two...", then
            // "one...". A line with no space left is reduced to the dots alone.
            size_t cut = base.find_last_of(u" \t");
            base.resize(cut == std::u16string::npos ? 0 : cut);
        } else {
            base.pop_back();
        }
        while (!base.empty() && IsSpace(base.back()) && wordEllipsis)
            base.pop_back();
        // If nothing fits, the loop ends with an empty base and the line is just "...", even where
        // that is wider than the limit.
        if (m.Width(base + kEllipsis) <= width)
            break;
    }
    line.text = base + kEllipsis;
    line.width = m.Width(line.text);
    // A mark in the part cut away would otherwise put the underline beneath the dots.
    if (line.underline >= static_cast<int>(base.size()))
        line.underline = -1;
}

// Breaks one paragraph (no line ends in it) into lines of at most width: each word is measured
// at most twice, from one layout of the paragraph.
void Break(std::u16string_view para, int underline, const CMeasure& m, int width, bool wordBreak,
           bool breakWords, std::vector<CLine>& out)
{
    const CParagraphWidths widths(m, para);
    auto emit = [&](size_t from, size_t to) {
        CLine line;
        line.text.assign(para.substr(from, to - from));
        // The mark is given for the whole paragraph and becomes relative to the line that holds
        // it; other lines keep -1.
        if (underline >= static_cast<int>(from) && underline < static_cast<int>(to))
            line.underline = underline - static_cast<int>(from);
        line.width = widths.Width(from, to);
        out.push_back(std::move(line));
    };
    // An empty paragraph also leaves here as one empty line, which keeps blank lines in the
    // output.
    if (!wordBreak || widths.Width(0, para.size()) <= width) {
        emit(0, para.size());
        return;
    }
    // With room for 10 characters of equal width, "one two three" fits up to "one two" (7) but not
    // to 13, so the first line ends at 7 and the next starts at 8.
    size_t start = 0;
    while (start < para.size()) {
        // The last word end that still fits; else, inside a word, the last character that fits.
        size_t best = 0;
        size_t i = start;
        while (i < para.size()) {
            size_t end = i;
            while (end < para.size() && !IsSpace(para[end]))
                ++end;
            if (widths.Width(start, end) > width && end > start)
                break;
            best = end;
            while (end < para.size() && IsSpace(para[end]))
                ++end;
            i = end;
            // Spaces at the end of the paragraph are taken into this line, so they do not produce
            // another one.
            if (end == para.size())
                best = end;
        }
        if (best <= start) {
            // A word wider than the line.
            size_t end = start;
            while (end < para.size() && !IsSpace(para[end]))
                ++end;
            // Without breakWords the long word stays whole and runs past the width.
            if (breakWords) {
                // At least one character is taken even if it is too wide, so the loop moves on.
                // With room for 4, "abcdefg" becomes "abcd" and "efg".
                size_t fit = start + 1;
                while (fit < end && widths.Width(start, fit + 1) <= width)
                    ++fit;
                end = fit;
            }
            best = end;
        }
        size_t lineEnd = best;
        // Spaces at the break are left out of the line's width, so centred and right-aligned lines
        // are placed by their visible text.
        while (lineEnd > start && IsSpace(para[lineEnd - 1]))
            --lineEnd;
        emit(start, lineEnd);
        start = best;
        // The next line starts at a word. This also gets past leading spaces when the word after
        // them does not fit and best has not moved.
        while (start < para.size() && IsSpace(para[start]))
            ++start;
    }
}

int Draw(HDC dc, LPCWSTR given, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params)
{
    // Null text is accepted only with a count of 0, and is then handled as an empty string.
    if (dc == nullptr || rect == nullptr || (given == nullptr && count != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = 0;
    // A negative count means the text ends at its terminator; a given count is taken as it is,
    // without looking for one.
    if (count < 0) {
        while (given[n] != 0 && n < kMaxText)
            ++n;
    } else {
        n = std::min<size_t>(static_cast<size_t>(count), kMaxText);
    }
    std::u16string text(given != nullptr ? given : u"", n);
    const int tabLength = params != nullptr ? params->iTabLength : 0;
    const CMeasure m(dc, format, tabLength);
    if (!m.Ok())
        return 0;
    RECT box = *rect;
    if (params != nullptr) {
        box.left += params->iLeftMargin;
        box.right -= params->iRightMargin;
    }
    // Never negative, even when the margins exceed the rectangle; Break relies on this to let an
    // empty paragraph fit.
    const int width = std::max<LONG>(0, box.right - box.left);
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool calc = (format & DT_CALCRECT) != 0;

    // Marks come out before the text is split, so the index refers to the whole text and is
    // rebased per paragraph below: mark 6 in a paragraph starting at 4 becomes 2.
    const int marked = TakePrefixes(text, format);
    std::vector<CLine> lines;
    if (single) {
        CLine line;
        line.text = text;
        line.underline = marked;
        line.width = m.Width(line.text);
        lines.push_back(std::move(line));
    } else {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find_first_of(u"\r\n", start);
            if (end == std::u16string::npos)
                end = text.size();
            const int mark = marked >= static_cast<int>(start) && marked < static_cast<int>(end)
                                 ? marked - static_cast<int>(start)
                                 : -1;
            Break(std::u16string_view(text).substr(start, end - start), mark, m, width,
                  (format & DT_WORDBREAK) != 0, (format & DT_EDITCONTROL) != 0, lines);
            if (end == text.size())
                break;
            // "\r\n" counts as one line end, and so does "\r" or "\n" alone: in "a\r\nb" the next
            // paragraph starts at 3.
            start =
                end +
                ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
            // A line end that closes the text adds no empty line after it.
            if (start == text.size())
                break;
        }
    }
    // Done before the widest line is found, so DT_CALCRECT reports the shortened widths.
    if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) != 0)
        for (CLine& line : lines)
            Ellipsize(line, m, width, (format & DT_WORD_ELLIPSIS) != 0);

    const TEXTMETRICW& tm = m.Metrics();
    const int lineHeight =
        tm.tmHeight + ((format & DT_EXTERNALLEADING) != 0 ? tm.tmExternalLeading : 0);
    int widest = 0;
    for (const CLine& line : lines)
        widest = std::max(widest, line.width);
    const int height = lineHeight * static_cast<int>(lines.size());
    if (params != nullptr)
        params->uiLengthDrawn = static_cast<UINT>(n);

    // Only the right and bottom edges change, and nothing is drawn. The margins taken off the box
    // are added back: a widest line of 50 with margins 4 and 6 gives a width of 60.
    if (calc) {
        rect->right = rect->left + widest +
                      (params != nullptr ? params->iLeftMargin + params->iRightMargin : 0);
        rect->bottom = rect->top + height;
        return height;
    }

    int y = box.top;
    if (single && (format & DT_VCENTER) != 0)
        y = box.top + (box.bottom - box.top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM) != 0)
        y = box.bottom - lineHeight;
    const int firstY = y;
    const bool clip = (format & DT_NOCLIP) == 0;
    for (const CLine& line : lines) {
        // An edit-style box leaves out a last line that would show only in part, but the first
        // line is drawn however small the box is.
        if ((format & DT_EDITCONTROL) != 0 && !single && y + lineHeight > box.bottom && y != firstY)
            break;
        int x = box.left;
        if ((format & DT_CENTER) != 0)
            x = box.left + (width - line.width) / 2;
        else if ((format & DT_RIGHT) != 0)
            x = box.right - line.width;
        if ((format & DT_PREFIXONLY) == 0) {
            // Pieces between tabs, each at its tab stop.
            int at = 0;
            size_t start = 0;
            const bool tabs = (format & DT_EXPANDTABS) != 0;
            for (size_t i = 0; i <= line.text.size(); ++i) {
                if (i < line.text.size() && !(tabs && line.text[i] == u'\t'))
                    continue;
                const std::u16string_view piece =
                    std::u16string_view(line.text).substr(start, i - start);
                if (!piece.empty())
                    (void)ExtTextOutW(dc, x + at, y, clip ? ETO_CLIPPED : 0u, clip ? &box : nullptr,
                                      piece.data(), static_cast<UINT>(piece.size()), nullptr);
                // Advances exactly as CMeasure::Width does, so the drawn pieces match the width
                // used for alignment.
                at += m.Plain(piece);
                if (i < line.text.size())
                    at = m.TabAfter(at);
                start = i + 1;
            }
        }
        // Stands outside the DT_PREFIXONLY test, so that flag leaves out the text but still draws
        // the underline.
        if (line.underline >= 0 && line.underline < static_cast<int>(line.text.size())) {
            // Measured with tabs expanded, so the bar starts under its character even after a tab.
            const int before = m.Width(
                std::u16string_view(line.text).substr(0, static_cast<size_t>(line.underline)));
            const int w = m.Plain(
                std::u16string_view(line.text).substr(static_cast<size_t>(line.underline), 1));
            const int uy = y + tm.tmAscent + 1;
            const HBRUSH ink = CreateSolidBrush(GetTextColor(dc));
            RECT bar{x + before, uy, x + before + w, uy + 1};
            if (clip) {
                // FillRect takes no clipping rectangle, so the bar is trimmed by hand at the sides
                // and left out if it passes the top or bottom of the box.
                bar.left = std::max(bar.left, box.left);
                bar.right = std::min(bar.right, box.right);
            }
            if (bar.right > bar.left && (!clip || (bar.top >= box.top && bar.bottom <= box.bottom)))
                (void)FillRect(dc, &bar, ink);
            (void)DeleteObject(ink);
        }
        y += lineHeight;
    }
    // For text placed in the middle or at the bottom, the result runs from the top of the
    // rectangle to the end of the line: a height of 16 centred in 20 starts at 2 and returns 18.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)) != 0)
        return firstY - rect->top + lineHeight;
    return height;
}

} // namespace

extern "C" {

int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    return Draw(hdc, lpchText, cchText, lprc, format, nullptr);
}

int WINAPI DrawTextExW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format,
                       LPDRAWTEXTPARAMS lpdtp)
{
    // The size is checked before any other field of the structure is read; a null structure is
    // allowed and means no margins and the default tab size.
    if (lpdtp != nullptr && lpdtp->cbSize != sizeof(DRAWTEXTPARAMS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Draw(hdc, lpchText, cchText, lprc, format, lpdtp);
}

} // extern "C"
