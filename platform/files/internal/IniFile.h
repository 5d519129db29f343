// The text of one INI file as lines, with the queries and edits of the profile functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QvPlatform {

// How the file's bytes encode its text; a file is written back the way it was read.
// Without a byte-order mark the text is in the machine's ANSI code page (GetACP at each read and
// write), as Windows reads and writes it: characters the code page cannot hold are written as
// its default character and so are lost. New files are ANSI files.
enum class EIniEncoding
{
    Ansi,
    Utf8Bom,
    Utf16Le
};

// Sections start at a line "[name]"; entries are "key=value" lines; lines whose first non-blank
// character is ';' are comments. Names compare without regard to case, keys and values
// lose their surrounding blanks, and the first of equal names is the one that counts. Parse and
// each edit index the section headers, so that a lookup passes over the headers and the one
// section it names rather than every line of the file.
class CIniFile
{
public:
    CIniFile() = default;
    static CIniFile Parse(std::string_view bytes);
    std::string Serialize() const; // CRLF line ends

    std::vector<std::u16string> SectionNames() const;
    // The keys of a section in file order; nothing when the section is missing.
    std::optional<std::vector<std::u16string>> KeyNames(std::u16string_view section) const;
    // The value as written, blanks trimmed, quotes kept; nothing when the key is missing.
    std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;
    // The non-blank lines of a section, trimmed, comments included; nothing when it is missing.
    std::optional<std::vector<std::u16string>> SectionLines(std::u16string_view section) const;

    // Replaces the first entry of the key or adds one at the end of the section (made when
    // missing, at the end of the file).
    void SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    // Each returns false when there was nothing to remove.
    bool DeleteKey(std::u16string_view section, std::u16string_view key);
    bool DeleteSection(std::u16string_view section);
    // Replaces the lines of the section (made when missing) with the given ones.
    void ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines);

    EIniEncoding Encoding() const { return m_encoding; }

private:
    struct CRange
    {
        size_t header; // index of the "[name]" line
        size_t end;    // one past the last line of the section
    };
    std::optional<CRange> FindSection(std::u16string_view section) const;
    std::optional<size_t> FindKey(const CRange& range, std::u16string_view key) const;
    size_t EndOfContent(const CRange& range) const; // after the last non-blank line
    void AppendSection(std::u16string_view section);
    void IndexHeaders();

    EIniEncoding m_encoding = EIniEncoding::Ansi;
    std::vector<std::u16string> m_lines; // without line ends
    std::vector<size_t> m_headers;       // indexes of the "[name]" lines, in file order
};

} // namespace QvPlatform
