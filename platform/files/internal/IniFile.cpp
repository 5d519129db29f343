// INI text: decoding, line classification, lookups and edits that leave other lines untouched.
#include "platform/files/internal/IniFile.h"

#include <algorithm>
#include <climits>

#include "platform/WinNls.h"
#include "platform/kernel/internal/Machine.h"

namespace QvPlatform {
namespace {

// The result is a view into the caller's text and lives no longer than that. A stray '\r' counts
// as blank too.
std::u16string_view Trim(std::u16string_view text)
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Text after the bracket is ignored, and a missing bracket is tolerated: "[ab] x" and "[ab" both
// give "ab". For "[]" the result is an empty name, not nothing, so the line still counts as a
// header and ends the section before it.
std::optional<std::u16string_view> SectionNameOf(std::u16string_view line)
{
    const std::u16string_view text = Trim(line);
    if (!text.starts_with(u'['))
        return std::nullopt;
    const size_t close = text.find(u']');
    return Trim(text.substr(1, close == std::u16string_view::npos ? close : close - 1));
}

// Both members are views into the line they were parsed from, so they must be copied before that
// line changes.
struct CEntry
{
    std::u16string_view key;
    std::u16string_view value;
};

// An entry line; blank lines, comments, headers and lines without a key are none.
std::optional<CEntry> EntryOf(std::u16string_view line)
{
    const std::u16string_view text = Trim(line);
    if (text.empty() || text.starts_with(u';') || text.starts_with(u'['))
        return std::nullopt;
    // Only the first '=' splits: "a = b=c" gives the key "a" and the value "b=c". Without any, the
    // whole line is the key and the value stays empty; "=x" has no key and is no entry.
    const size_t equals = text.find(u'=');
    CEntry entry{Trim(text.substr(0, equals)), std::u16string_view()};
    if (equals != std::u16string_view::npos)
        entry.value = Trim(text.substr(equals + 1));
    if (entry.key.empty())
        return std::nullopt;
    return entry;
}

// ANSI text; lines end at '\n', which is never a trail byte in a Windows code page.
std::u16string FromAnsi(std::string_view bytes)
{
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (bytes.empty())
        return {};
    const int length = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
    // The first call only measures, the second fills a buffer of that size. If either fails the
    // result is empty, never half converted.
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    std::u16string text(static_cast<size_t>(std::max(size, 0)), u'\0');
    if (size <= 0 ||
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.data(), size) != size)
        return {};
    return text;
}

// The counterpart of FromAnsi, with the same two calls and the same empty result on failure.
std::string ToAnsi(std::u16string_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    const int size =
        WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size <= 0 || WideCharToMultiByte(CP_ACP, 0, text.data(), length, bytes.data(), size,
                                         nullptr, nullptr) != size)
        return {};
    return bytes;
}

std::u16string Decode(std::string_view bytes, EIniEncoding& encoding)
{
    // The leading mark decides the encoding and is not part of the text. It is remembered in
    // encoding so that Encode can write it back.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        encoding = EIniEncoding::Utf16Le;
        std::u16string text;
        text.reserve(bytes.size() / 2);
        // Starts behind the mark and joins the low byte with the high byte after it, so 41 00
        // becomes 'A'. The bound i + 1 keeps a lone last byte from being read as half a pair.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        encoding = EIniEncoding::Utf8Bom;
        return Utf8ToUtf16(bytes.substr(3));
    }
    encoding = EIniEncoding::Ansi;
    // No code page joins a line break to the bytes around it, so the whole text converts as its
    // lines do one by one; in one call while its length fits one.
    if (bytes.size() <= static_cast<size_t>(INT_MAX))
        return FromAnsi(bytes);
    std::u16string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        // If no line break is left, find returns npos and the minimum picks the last byte, so the
        // rest goes in one piece. The subtraction cannot wrap, since bytes is not empty here.
        const size_t end = std::min(bytes.find('\n'), bytes.size() - 1);
        text += FromAnsi(bytes.substr(0, end + 1));
        bytes.remove_prefix(end + 1);
    }
    return text;
}

// Every line is written with "\r\n", including the last, so a file that used bare '\n' or had no
// final line break gets them on writing.
std::string Encode(const std::vector<std::u16string>& lines, EIniEncoding encoding)
{
    std::string bytes;
    switch (encoding) {
    case EIniEncoding::Utf16Le:
        bytes = "\xFF\xFE";
        for (const auto& line : lines) {
            for (const char16_t c : line) {
                bytes += static_cast<char>(c & 0xFF);
                bytes += static_cast<char>(c >> 8);
            }
            // The length is given because the literal contains zero bytes; without it the append
            // would stop after '\r'.
            bytes.append("\r\0\n\0", 4);
        }
        return bytes;
    case EIniEncoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF";
        for (const auto& line : lines)
            bytes += Utf16ToUtf8(line) + "\r\n";
        return bytes;
    case EIniEncoding::Ansi:
        break;
    }
    for (const auto& line : lines)
        bytes += ToAnsi(line) + "\r\n";
    return bytes;
}

} // namespace

CIniFile CIniFile::Parse(std::string_view bytes)
{
    CIniFile file;
    // Also sets the encoding that Serialize uses later.
    const std::u16string text = Decode(bytes, file.m_encoding);
    size_t pos = 0;
    while (pos < text.size()) {
        // A final line break ends the last line and opens no new one: "a\nb\n" and "a\nb" both
        // give two lines.
        size_t end = text.find(u'\n', pos);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        file.m_lines.push_back(std::move(line));
        pos = end + 1;
    }
    // The lookups go through m_headers only, so without this step no section would be found.
    file.IndexHeaders();
    return file;
}

std::string CIniFile::Serialize() const
{
    return Encode(m_lines, m_encoding);
}

// Names come in file order, and a name used by two headers appears twice.
std::vector<std::u16string> CIniFile::SectionNames() const
{
    std::vector<std::u16string> names;
    for (const size_t header : m_headers)
        if (auto name = SectionNameOf(m_lines[header]); name && !name->empty())
            names.emplace_back(*name);
    return names;
}

// A missing section gives nothing, while a section without entries gives an empty list, so callers
// can tell them apart.
std::optional<std::vector<std::u16string>> CIniFile::KeyNames(std::u16string_view section) const
{
    const auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    std::vector<std::u16string> keys;
    for (size_t i = range->header + 1; i < range->end; ++i)
        if (auto entry = EntryOf(m_lines[i]))
            keys.emplace_back(entry->key);
    return keys;
}

std::optional<std::u16string> CIniFile::Value(std::u16string_view section,
                                              std::u16string_view key) const
{
    const auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    const auto index = FindKey(*range, key);
    if (!index)
        return std::nullopt;
    // FindKey returns only lines that EntryOf accepts, so the result can be dereferenced
    // unchecked. A line "key=" gives an empty string, not nothing.
    return std::u16string(EntryOf(m_lines[*index])->value);
}

std::optional<std::vector<std::u16string>> CIniFile::SectionLines(std::u16string_view section) const
{
    const auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    std::vector<std::u16string> lines;
    // Works on raw lines and not on entries, so comment lines are returned as well and blanks
    // around '=' stay.
    for (size_t i = range->header + 1; i < range->end; ++i)
        if (const auto text = Trim(m_lines[i]); !text.empty())
            lines.emplace_back(text);
    return lines;
}

void CIniFile::SetValue(std::u16string_view section, std::u16string_view key,
                        std::u16string_view value)
{
    auto range = FindSection(section);
    if (!range) {
        // A missing section starts as a bare header at the end, and the second lookup gets its
        // range.
        AppendSection(section);
        range = FindSection(section);
    }
    // For a line "Key = 1", setting "key" to 2 gives "Key=2". The new text is complete before it
    // is assigned, as the key is a view into the old line. No line moves, so the headers need no
    // new index.
    if (const auto index = FindKey(*range, key)) {
        // The key keeps the spelling it has in the file.
        m_lines[*index] =
            std::u16string(EntryOf(m_lines[*index])->key) + u"=" + std::u16string(value);
        return;
    }
    // The entry goes behind the last line with content, ahead of the blank lines that separate
    // sections. With "[a]", "x=1", a blank line and "[b]", it lands at index 2 and "[b]" moves
    // from 3 to 4, which is why the headers are indexed again.
    const auto at = static_cast<std::ptrdiff_t>(EndOfContent(*range));
    m_lines.insert(m_lines.begin() + at, std::u16string(key) + u"=" + std::u16string(value));
    IndexHeaders();
}

// Removes the first matching entry only; a later duplicate then becomes the one that Value finds.
bool CIniFile::DeleteKey(std::u16string_view section, std::u16string_view key)
{
    const auto range = FindSection(section);
    const auto index = range ? FindKey(*range, key) : std::nullopt;
    if (!index)
        return false;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*index));
    IndexHeaders();
    return true;
}

bool CIniFile::DeleteSection(std::u16string_view section)
{
    const auto range = FindSection(section);
    if (!range)
        return false;
    // The range reaches up to the next header, so comments and blank lines in between go too. A
    // second section of the same name stays.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    IndexHeaders();
    return true;
}

void CIniFile::ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines)
{
    auto range = FindSection(section);
    if (!range) {
        AppendSection(section);
        range = FindSection(section);
    }
    // Blank lines that separate the section from the next one stay.
    const auto first = m_lines.begin() + static_cast<std::ptrdiff_t>(range->header + 1);
    m_lines.erase(first, m_lines.begin() + static_cast<std::ptrdiff_t>(EndOfContent(*range)));
    // The position is computed again because erasing invalidated the earlier iterator. The new
    // lines may hold headers themselves, so the index is rebuilt from the text.
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(range->header + 1), lines.begin(),
                   lines.end());
    IndexHeaders();
}

// The first section of that name wins, compared without case or outer blanks. The range runs from
// the header to just before the next one, or to the end of the file for the last.
std::optional<CIniFile::CRange> CIniFile::FindSection(std::u16string_view section) const
{
    const std::u16string_view wanted = Trim(section);
    for (size_t h = 0; h < m_headers.size(); ++h) {
        // Dereferenced unchecked, which holds only while m_headers lists nothing but header lines.
        if (!EqualsNoCase(*SectionNameOf(m_lines[m_headers[h]]), wanted))
            continue;
        const size_t end = h + 1 < m_headers.size() ? m_headers[h + 1] : m_lines.size();
        return CRange{m_headers[h], end};
    }
    return std::nullopt;
}

std::optional<size_t> CIniFile::FindKey(const CRange& range, std::u16string_view key) const
{
    for (size_t i = range.header + 1; i < range.end; ++i)
        if (auto entry = EntryOf(m_lines[i]); entry && EqualsNoCase(entry->key, Trim(key)))
            return i;
    return std::nullopt;
}

// Returns the index behind the last line that is not blank, or the one right after the header if
// the section has no content. Comments count as content.
size_t CIniFile::EndOfContent(const CRange& range) const
{
    size_t end = range.header + 1;
    for (size_t i = range.header + 1; i < range.end; ++i)
        if (!Trim(m_lines[i]).empty())
            end = i + 1;
    return end;
}

void CIniFile::AppendSection(std::u16string_view section)
{
    m_lines.push_back(u"[" + std::u16string(section) + u"]");
    // The new line is the last one, so adding its index keeps m_headers complete and in order
    // without a new scan.
    m_headers.push_back(m_lines.size() - 1);
}

// m_headers stores line numbers, so this must follow each insertion or removal in m_lines;
// otherwise the next lookup would use shifted positions.
void CIniFile::IndexHeaders()
{
    m_headers.clear();
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (SectionNameOf(m_lines[i]))
            m_headers.push_back(i);
}

} // namespace QvPlatform
