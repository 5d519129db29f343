// pswhost's aligned text tables.
#include "tools/pswhost/TextTable.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace QvPswHost {

namespace {

// Length of the well-formed UTF-8 sequence at the start of the text; 0 when it is not one.
size_t SequenceLength(std::string_view text)
{
    // The text must not be empty, as its first byte is read unchecked; the loop in Printable
    // guarantees it.
    const auto lead = static_cast<uint8_t>(text[0]);
    size_t length = 0;
    uint32_t low = 0;
    uint32_t point = 0;
    if (lead < 0x80)
        return 1;
    // Leads 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to 0 with
    // the stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        low = 0x80;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = 0x800;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = 0x10000;
        point = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed; without this test the loop would
    // read past the view.
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and points past the last plane are not text.
    if (point < low || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    // C1 controls move a terminal's cursor as C0 ones do.
    if (point >= 0x80 && point <= 0x9F)
        return 0;
    return length;
}

// The first code points of a text that fill the width.
std::string CutToWidth(const std::string& text, size_t width)
{
    size_t points = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes are not counted, so the cut falls just before the lead byte of the
        // first point too many and never splits a sequence.
        if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80 && points++ == width)
            return text.substr(0, i);
    }
    return text;
}

} // namespace

CTextTable::CTextTable(std::string title, std::vector<CColumn> columns)
    : m_title(std::move(title)), m_columns(std::move(columns))
{}

void CTextTable::AddRow(std::vector<std::string> cells)
{
    // Render indexes the widths and columns by cell position, so a row must not be longer than the
    // columns.
    cells.resize(m_columns.size());
    // The dots count towards the limit: a cell of 41 points keeps its first 37 and gets three
    // dots, 40 in all.
    for (std::string& cell : cells)
        if (DisplayWidth(cell) > kMaxCellWidth)
            cell = CutToWidth(cell, kMaxCellWidth - 3) + "...";
    m_rows.push_back(std::move(cells));
}

std::string CTextTable::Render() const
{
    std::vector<size_t> widths;
    for (const CColumn& column : m_columns)
        widths.push_back(DisplayWidth(column.header));
    for (const auto& row : m_rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));

    std::string out = m_title.empty() ? "" : m_title + "\n";
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (size_t i = 0; i < cells.size(); ++i) {
            // The widths are maxima over the header and all rows, so this unsigned subtraction
            // cannot wrap.
            const std::string padding(widths[i] - DisplayWidth(cells[i]), ' ');
            if (i != 0)
                text += "  ";
            text += m_columns[i].align == EAlign::Right ? padding + cells[i] : cells[i] + padding;
        }
        // For a line of blanks only, the search gives npos, and npos + 1 is 0: the whole text is
        // erased and an empty line remains.
        text.erase(text.find_last_not_of(' ') + 1);
        out += text + "\n";
    };
    std::vector<std::string> headers;
    for (const CColumn& column : m_columns)
        headers.push_back(column.header);
    line(headers);
    for (const auto& row : m_rows)
        line(row);
    return out;
}

std::string Printable(std::string_view text)
{
    std::string out;
    while (!text.empty()) {
        const size_t length = SequenceLength(text);
        const auto lead = static_cast<uint8_t>(text[0]);
        if (length == 0 || lead < 0x20 || lead == 0x7F) {
            out += '?';
            text.remove_prefix(1);
        } else {
            out += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return out;
}

size_t DisplayWidth(std::string_view text)
{
    // Counts the bytes that are not continuation bytes, which equals the code points only for
    // well-formed text. A double-width character still counts as one.
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

} // namespace QvPswHost
