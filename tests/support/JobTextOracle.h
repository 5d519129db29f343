// What outside text may never do to a job, checked alike by the fuzz targets and the tests: every
// PJL line one command, the universal exits where the frame puts them, every comment clean.
// Each check answers an empty text when the job is sound, else its first fault and where.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinNls.h"

namespace QvTest {

inline constexpr std::string_view kOracleUel = "\x1B%-12345X";

inline bool OracleIsControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

inline size_t OracleCount(std::string_view text, std::string_view what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

inline std::string OracleShow(std::string_view text)
{
    std::string shown;
    for (const char c : text.substr(0, 120)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            constexpr char kHex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        }
    }
    return shown;
}

// Under a double-byte code page, the byte after a lead byte is its trail byte: no quote, control
// byte or line end may stand there, nor may the text end on a lead byte.
inline std::string OracleLeadByteFault(std::string_view text, UINT codePage)
{
    if (codePage == CP_UTF8)
        return {};
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[i])))
            continue;
        if (i + 1 == text.size())
            return "ends on a lead byte: " + OracleShow(text);
        const auto trail = static_cast<unsigned char>(text[i + 1]);
        if (trail < 0x40 || trail == 0x7F)
            return "a lead byte takes 0x" + std::to_string(trail) +
                   " as its trail: " + OracleShow(text);
        ++i;
    }
    return {};
}

// One PJL line of a header or trailer.
inline std::string OracleLineFault(std::string_view line, UINT codePage)
{
    if (!line.starts_with("@PJL ") && line != "@PJL")
        return "not a PJL command: " + OracleShow(line);
    if (std::any_of(line.begin(), line.end(), OracleIsControl))
        return "a control byte: " + OracleShow(line);
    if (std::string fault = OracleLeadByteFault(line, codePage); !fault.empty())
        return fault;
    if (!line.starts_with("@PJL SET "))
        return {};
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return "a SET line without a value: " + OracleShow(line);
    const std::string_view value = line.substr(equals + 1);
    if (value.starts_with('"')) {
        if (OracleCount(value, "\"") != 2 || !value.ends_with('"') || value.size() < 2)
            return "a quoted value without exactly its two quotes at its ends: " + OracleShow(line);
    } else if (value.empty() || value.find_first_of(" \"") != std::string_view::npos) {
        return "an unquoted value that is not one word: " + OracleShow(line);
    }
    return {};
}

// The header: its universal exit first and nowhere else, lines that end in the terminator, one JOB
// line and exactly one language switch, last.
inline std::string HeaderFault(std::string_view header, std::string_view terminator, UINT codePage)
{
    if (!header.starts_with(kOracleUel) || OracleCount(header, kOracleUel) != 1)
        return "not one universal exit at the start: " + OracleShow(header);
    if (!header.ends_with(terminator))
        return "does not end with its terminator";
    header.remove_prefix(kOracleUel.size());
    size_t jobLines = 0;
    size_t switches = 0;
    while (!header.empty()) {
        const size_t end = header.find(terminator);
        const std::string_view line = header.substr(0, end);
        header.remove_prefix(end + terminator.size());
        if (switches > 0)
            return "a line after the language switch: " + OracleShow(line);
        if (std::string fault = OracleLineFault(line, codePage); !fault.empty())
            return fault;
        if (line == "@PJL JOB" || line.starts_with("@PJL JOB "))
            ++jobLines;
        if (line.starts_with("@PJL ENTER LANGUAGE="))
            ++switches;
    }
    if (jobLines != 1)
        return std::to_string(jobLines) + " JOB lines";
    if (switches != 1)
        return "no language switch";
    return {};
}

// The trailer: its universal exit, PJL lines and "@PJL EOJ" last.
inline std::string TrailerFault(std::string_view trailer, std::string_view terminator,
                                UINT codePage)
{
    if (!trailer.starts_with(kOracleUel) || OracleCount(trailer, kOracleUel) != 1)
        return "not one universal exit at the trailer's start: " + OracleShow(trailer);
    const std::string eoj = "@PJL EOJ" + std::string(terminator);
    if (!trailer.ends_with(eoj))
        return "the trailer does not end with its EOJ line";
    trailer.remove_prefix(kOracleUel.size());
    while (!trailer.empty()) {
        const size_t end = trailer.find(terminator);
        if (std::string fault = OracleLineFault(trailer.substr(0, end), codePage); !fault.empty())
            return fault;
        trailer.remove_prefix(end + terminator.size());
    }
    return {};
}

// A PCL XL comment's text: no control byte (so no universal exit), no half character, and a
// quoted comment holds only its own two quotes.
inline std::string CommentFault(std::string_view comment, UINT codePage)
{
    if (std::any_of(comment.begin(), comment.end(), OracleIsControl))
        return "a control byte in a comment: " + OracleShow(comment);
    if (comment.starts_with('"') &&
        (OracleCount(comment, "\"") != 2 || !comment.ends_with('"') || comment.size() < 2))
        return "a stray quote in a comment: " + OracleShow(comment);
    return OracleLeadByteFault(comment, codePage);
}

// A whole job: exactly two universal exits, the header up to its language switch, the trailer
// from the second exit, and the comments the PCL XL stream carries.
inline std::string JobFault(std::string_view job, const std::vector<std::string>& comments,
                            std::string_view terminator, UINT codePage)
{
    if (const size_t exits = OracleCount(job, kOracleUel); exits != 2)
        return std::to_string(exits) + " universal exits";
    // The switch is a line of its own; the same words may stand inside a value or a comment.
    const std::string switchLine = std::string(terminator) + "@PJL ENTER LANGUAGE=";
    const size_t language = job.find(switchLine);
    if (language == std::string_view::npos)
        return "no language switch";
    const size_t headerEnd = job.find(terminator, language + switchLine.size());
    if (headerEnd == std::string_view::npos)
        return "the language switch does not end its line";
    if (std::string fault =
            HeaderFault(job.substr(0, headerEnd + terminator.size()), terminator, codePage);
        !fault.empty())
        return "header: " + fault;
    if (std::string fault = TrailerFault(job.substr(job.rfind(kOracleUel)), terminator, codePage);
        !fault.empty())
        return "trailer: " + fault;
    for (const std::string& comment : comments)
        if (std::string fault = CommentFault(comment, codePage); !fault.empty())
            return fault;
    return {};
}

} // namespace QvTest
