// pswhost's aligned text tables: a title line, a header line and one line per row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace QvPswHost {

enum class EAlign
{
    Left,
    Right
};

struct CColumn
{
    std::string header;
    EAlign align = EAlign::Left;
};

class CTextTable
{
public:
    static constexpr size_t kMaxCellWidth = 40;

    CTextTable(std::string title, std::vector<CColumn> columns);

    // Missing cells are empty, extra cells are dropped.
    void AddRow(std::vector<std::string> cells);
    [[nodiscard]] size_t Rows() const { return m_rows.size(); }
    // The title (when not empty), the header line and the rows, each ending in a newline; columns
    // two spaces apart, widths in code points, no trailing blanks.
    [[nodiscard]] std::string Render() const;

private:
    std::string m_title;
    std::vector<CColumn> m_columns;
    std::vector<std::vector<std::string>> m_rows;
};

// A device's text made safe for a terminal and a table cell: well-formed UTF-8 stays, every
// control character and every byte of a malformed sequence becomes '?'.
[[nodiscard]] std::string Printable(std::string_view text);

// Width of a printable text in code points.
[[nodiscard]] size_t DisplayWidth(std::string_view text);

} // namespace QvPswHost
