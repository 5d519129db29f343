// FormatMessageW: parses the template, fetches the inserts and lays out the lines.
#include "platform/WinFormat.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinMemory.h"
#include "platform/WinNls.h"

namespace {

// Builds message text from a caller's template or from a built-in table of system errors.
// FormatMessageW picks the template, Tokenize cuts it into text, breaks and inserts, and ReadsOf
// tells which argument numbers each insert uses. The arguments are then reached through CInserts,
// which hides whether they came as an array or as a va_list, and Render turns each value into
// text. Wrap applies a line width last, before the result is copied out or allocated. The argument
// widths must be known before a va_list is read, so all tokens are parsed before the first value
// is fetched.
struct CMessageRow
{
    DWORD id;
    std::u16string_view text;
};

// clang-format off
constexpr CMessageRow kSystemMessages[] = {  // sorted by number
    {0,    u"The operation completed successfully.\r\n"},
    {1,    u"Incorrect function.\r\n"},
    {2,    u"The system cannot find the file specified.\r\n"},
    {3,    u"The system cannot find the path specified.\r\n"},
    {4,    u"The system cannot open the file.\r\n"},
    {5,    u"Access is denied.\r\n"},
    {6,    u"The handle is invalid.\r\n"},
    {8,    u"Not enough memory resources are available to process this command.\r\n"},
    {11,   u"An attempt was made to load a program with an incorrect format.\r\n"},
    {12,   u"The access code is invalid.\r\n"},
    {13,   u"The data is invalid.\r\n"},
    {14,   u"Not enough memory resources are available to complete this operation.\r\n"},
    {15,   u"The system cannot find the drive specified.\r\n"},
    {18,   u"There are no more files.\r\n"},
    {19,   u"The media is write protected.\r\n"},
    {24,   u"The program issued a command but the command length is incorrect.\r\n"},
    {25,   u"The drive cannot locate a specific area or track on the disk.\r\n"},
    {29,   u"The system cannot write to the specified device.\r\n"},
    {30,   u"The system cannot read from the specified device.\r\n"},
    {31,   u"A device attached to the system is not functioning.\r\n"},
    {32,   u"The process cannot access the file because it is being used by another process.\r\n"},
    {33,   u"The process cannot access the file because another process has locked a portion of the file.\r\n"},
    {38,   u"Reached the end of the file.\r\n"},
    {39,   u"The disk is full.\r\n"},
    {50,   u"The request is not supported.\r\n"},
    {80,   u"The file exists.\r\n"},
    {82,   u"The directory or file cannot be created.\r\n"},
    {87,   u"The parameter is incorrect.\r\n"},
    {109,  u"The pipe has been ended.\r\n"},
    {110,  u"The system cannot open the device or file specified.\r\n"},
    {111,  u"The file name is too long.\r\n"},
    {112,  u"There is not enough space on the disk.\r\n"},
    {120,  u"This function is not supported on this system.\r\n"},
    {122,  u"The data area passed to a system call is too small.\r\n"},
    {123,  u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {124,  u"The system call level is not correct.\r\n"},
    {126,  u"The specified module could not be found.\r\n"},
    {127,  u"The specified procedure could not be found.\r\n"},
    {131,  u"An attempt was made to move the file pointer before the beginning of the file.\r\n"},
    {145,  u"The directory is not empty.\r\n"},
    {157,  u"The segment is already discarded and cannot be locked.\r\n"},
    {158,  u"The segment is already unlocked.\r\n"},
    {161,  u"The specified path is invalid.\r\n"},
    {170,  u"The requested resource is in use.\r\n"},
    {183,  u"Cannot create a file when that file already exists.\r\n"},
    {193,  u"%1 is not a valid Win32 application.\r\n"},
    {203,  u"The system could not find the environment option that was entered.\r\n"},
    {206,  u"The filename or extension is too long.\r\n"},
    {234,  u"More data is available.\r\n"},
    {258,  u"The wait operation timed out.\r\n"},
    {259,  u"No more data is available.\r\n"},
    {267,  u"The directory name is invalid.\r\n"},
    {288,  u"Attempt to release mutex not owned by caller.\r\n"},
    {298,  u"Too many posts were made to a semaphore.\r\n"},
    {317,  u"The system cannot find message text for message number 0x%1 in the message file for %2.\r\n"},
    {487,  u"Attempt to access invalid address.\r\n"},
    {534,  u"Arithmetic result exceeded 32 bits.\r\n"},
    {998,  u"Invalid access to memory location.\r\n"},
    {1004, u"Invalid flags.\r\n"},
    {1009, u"The configuration registry database is corrupt.\r\n"},
    {1010, u"The configuration registry key is invalid.\r\n"},
    {1011, u"The configuration registry key could not be opened.\r\n"},
    {1012, u"The configuration registry key could not be read.\r\n"},
    {1013, u"The configuration registry key could not be written.\r\n"},
    {1015, u"The registry is corrupted. The structure of one of the files containing registry data is corrupted, or the system's memory image of the file is corrupted, or the file could not be recovered because the alternate copy or log was absent or corrupted.\r\n"},
    {1018, u"Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
    {1021, u"Cannot create a stable subkey under a volatile parent key.\r\n"},
    {1113, u"No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {1168, u"Element not found.\r\n"},
    {1223, u"The operation was canceled by the user.\r\n"},
    {1314, u"A required privilege is not held by the client.\r\n"},
    {1337, u"The security ID structure is invalid.\r\n"},
    {1400, u"Invalid window handle.\r\n"},
    {1705, u"The string universal unique identifier (UUID) is invalid.\r\n"},
    {1739, u"No network address is available to use to construct a universal unique identifier (UUID).\r\n"},
    {1797, u"The printer driver is unknown.\r\n"},
    {1798, u"The print processor is unknown.\r\n"},
    {1801, u"The printer name is invalid.\r\n"},
    {1802, u"The printer already exists.\r\n"},
    {1803, u"The printer command is invalid.\r\n"},
    {1804, u"The specified datatype is invalid.\r\n"},
    {1805, u"The environment specified is invalid.\r\n"},
    {1812, u"The specified image file did not contain a resource section.\r\n"},
    {1813, u"The specified resource type cannot be found in the image file.\r\n"},
    {1814, u"The specified resource name cannot be found in the image file.\r\n"},
    {1815, u"The specified resource language ID cannot be found in the image file.\r\n"},
    {1824, u"A UUID that is valid only on this computer has been allocated.\r\n"},
    {1901, u"The specified time is invalid.\r\n"},
    {1902, u"The specified form name is invalid.\r\n"},
    {1903, u"The specified form size is invalid.\r\n"},
    {1904, u"The specified printer handle is already being waited on\r\n"},
    {1905, u"The specified printer has been deleted.\r\n"},
    {1906, u"The state of the printer is invalid.\r\n"},
    {3001, u"The specified printer driver is currently in use.\r\n"},
    {3002, u"The spool file was not found.\r\n"},
    {3003, u"A StartDocPrinter call was not issued.\r\n"},
    {3004, u"An AddJob call was not issued.\r\n"},
    {3012, u"No printers were found.\r\n"},
    {0x80004001, u"Not implemented\r\n"},
    {0x80004002, u"No such interface supported\r\n"},
    {0x80004003, u"Invalid pointer\r\n"},
    {0x80004004, u"Operation aborted\r\n"},
    {0x80004005, u"Unspecified error\r\n"},
    {0x8000FFFF, u"Catastrophic failure\r\n"},
    {0x80010106, u"Cannot change thread mode after it is set.\r\n"},
    {0x80040110, u"Class does not support aggregation (or class object is remote)\r\n"},
    {0x80040111, u"ClassFactory cannot supply requested class\r\n"},
    {0x80040154, u"Class not registered\r\n"},
    {0x800401F0, u"CoInitialize has not been called.\r\n"},
};
// clang-format on
static_assert(std::is_sorted(std::begin(kSystemMessages), std::end(kSystemMessages),
                             [](const auto& a, const auto& b) { return a.id < b.id; }));

// FormatMessageW needs at least one of these, and the string source must stand alone.
constexpr DWORD kSourceFlags =
    FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM;
// The template can write two digits at most, but '*' moves past that: %99!*d! would read 99 and
// 100 and is refused.
constexpr int kMaxInsert = 99;
constexpr int kMaxFieldWidth = 0x7FFF; // widths and precisions beyond this are refused

// Looks a number up by binary search, which relies on the order asserted above. 0x80070005 is cut
// to 5 and gives "Access is denied.", while 0x80004005 has its own row and is searched whole.
std::optional<std::u16string_view> FindSystemMessage(DWORD id)
{
    // A Win32 error wrapped in an HRESULT has the error's text.
    if ((id & 0xFFFF0000u) == 0x80070000u)
        id &= 0xFFFF;
    const auto* it =
        std::lower_bound(std::begin(kSystemMessages), std::end(kSystemMessages), id,
                         [](const CMessageRow& row, DWORD wanted) { return row.id < wanted; });
    // The search stops at the first row not below the number, which need not be equal: 7 lands on
    // the row for 8 and has to be turned away here.
    if (it == std::end(kSystemMessages) || it->id != id)
        return std::nullopt;
    return it->text;
}

// How an insert's value is read: its width in the argument list.
enum class EArgKind
{
    Int32,
    Int64,
    Pointer
};

// The defaults describe a bare insert, so %1 acts as %1!s!: a wide string with no width or
// precision.
struct CSpec
{
    std::string flags; // of "-+ #0"
    int width = -1;    // -1: none
    bool widthArg = false;
    int precision = -1; // -1: none
    bool precisionArg = false;
    std::string length; // "", "h", "l", "ll", "w", "I", "I32", "I64"
    char conversion = 's';
    std::u16string suffix; // text after the conversion, printed as it is
};

// Text uses just the text field, Insert uses the number and the spec, and RegularBreak uses
// neither.
struct CToken
{
    enum class EType
    {
        Text,
        RegularBreak,
        Insert
    };
    EType type = EType::Text;
    std::u16string text;
    int insert = 0;
    CSpec spec;
};

// This decides how many bytes come off a va_list, so a wrong answer would shift every later
// argument.
EArgKind KindOf(const CSpec& spec)
{
    switch (spec.conversion) {
    case 's':
    case 'S':
    case 'p':
        return EArgKind::Pointer;
    default:
        if (spec.length == "I64" || spec.length == "ll")
            return EArgKind::Int64;
        if (spec.length == "I")
            return EArgKind::Pointer;
        // Also covers "l", since a Windows long has 32 bits, and the characters 'c' and 'C', which
        // are passed as int.
        return EArgKind::Int32;
    }
}

// Returns false both for no digits and for a number above the limit. In the second case the
// position stays on the digit that went over, which ParseSpec depends on.
bool ParseNumber(std::u16string_view text, size_t& pos, int& value)
{
    value = 0;
    size_t start = pos;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        value = value * 10 + (text[pos] - u'0');
        // Tested after each digit, so the value cannot overflow: it is at most 32767 before the
        // next multiplication.
        if (value > kMaxFieldWidth)
            return false;
        ++pos;
    }
    return pos > start;
}

// Parses the text between the '!'s of an insert.
bool ParseSpec(std::u16string_view text, CSpec& spec)
{
    size_t pos = 0;
    // A leading '0' is taken as a flag, so "05d" gives the flag '0' and width 5.
    while (pos < text.size() &&
           std::u16string_view(u"-+ #0").find(text[pos]) != std::u16string_view::npos)
        spec.flags += static_cast<char>(text[pos++]);
    if (pos < text.size() && text[pos] == u'*') {
        spec.widthArg = true;
        ++pos;
    } else if (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        if (!ParseNumber(text, pos, spec.width))
            return false;
    }
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        if (pos < text.size() && text[pos] == u'*') {
            spec.precisionArg = true;
            ++pos;
        } else if (!ParseNumber(text, pos, spec.precision)) {
            // A '.' without digits means precision 0. A number that is too large also comes here,
            // but its last read digit is still unread: in ".99999d" the final 9 then stands where
            // the conversion should be, and the spec is refused.
            spec.precision = 0;
        }
    }
    // The first match wins, so longer forms must come before their own beginnings. If "I" were
    // tried before "I64", "I64d" would leave "64d" and be refused for the conversion '6'.
    for (std::string_view length : {"I64", "I32", "ll", "I", "h", "l", "w"}) {
        if (text.substr(pos, length.size()) == std::u16string(length.begin(), length.end())) {
            spec.length = length;
            pos += length.size();
            break;
        }
    }
    // Refuses a spec that ends before its conversion, including the empty one in "%1!!".
    if (pos >= text.size())
        return false;
    const char16_t conversion = text[pos++];
    if (std::u16string_view(u"diuxXocCsSp").find(conversion) == std::u16string_view::npos)
        return false;
    spec.conversion = static_cast<char>(conversion);
    // For "d files" the conversion is 'd' and " files" is kept, to be printed after the number.
    spec.suffix = text.substr(pos);
    return true;
}

// Splits a template into text, regular line breaks and inserts; false for a malformed insert.
// Escapes other than inserts are resolved here; with ignoreInserts, inserts stay text.
bool Tokenize(std::u16string_view text, bool ignoreInserts, bool keepBreaks,
              std::vector<CToken>& tokens)
{
    // Joins neighbouring pieces into one text token, so a run of plain characters does not make a
    // token each.
    auto appendText = [&](std::u16string_view piece) {
        if (tokens.empty() || tokens.back().type != CToken::EType::Text)
            tokens.push_back({});
        tokens.back().text += piece;
    };
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        // Applies when a maximum width was asked for. A "\r\n" pair counts as one break, and so
        // does either character alone.
        if (!keepBreaks && (c == u'\r' || c == u'\n')) {
            i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
            tokens.push_back({CToken::EType::RegularBreak, {}, 0, {}});
            continue;
        }
        if (c != u'%') {
            appendText(text.substr(i, 1));
            ++i;
            continue;
        }
        if (i + 1 >= text.size())
            break; // a lone '%' at the end is dropped
        const char16_t e = text[i + 1];
        if (e == u'0')
            break; // "%0" ends the message
        if (e >= u'1' && e <= u'9') {
            const size_t start = i;
            int insert = e - u'0';
            i += 2;
            // Takes a second digit but no third: "%123" is insert 12 followed by the text "3".
            if (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
                insert = insert * 10 + (text[i++] - u'0');
            CSpec spec;
            if (i < text.size() && text[i] == u'!') {
                const size_t close = text.find(u'!', i + 1);
                // A missing closing '!' is an error in either mode, but the text between the marks
                // is checked just when the insert will be used.
                if (close == std::u16string_view::npos ||
                    (!ignoreInserts && !ParseSpec(text.substr(i + 1, close - i - 1), spec)))
                    return false;
                i = close + 1;
            }
            if (ignoreInserts)
                appendText(text.substr(start, i - start));
            else
                tokens.push_back({CToken::EType::Insert, {}, insert, spec});
            continue;
        }
        switch (e) {
        case u'n':
            // Goes in as text rather than as a RegularBreak, so a "%n" remains a line break when
            // the template's own breaks become spaces.
            appendText(u"\r\n");
            break;
        case u'r':
            appendText(u"\r");
            break;
        case u't':
            appendText(u"\t");
            break;
        default: // "%%", "% ", "%.", "%!" and any other character stand for that character
            appendText(text.substr(i + 1, 1));
            break;
        }
        i += 2;
    }
    return true;
}

// The values of the inserts, fetched by number.
class CInserts
{
public:
    virtual ~CInserts() = default;
    // Inserts count from 1. Nothing means that the caller gave no such argument, which makes
    // FormatMessageW fail.
    virtual std::optional<uint64_t> Get(int insert) const = 0;
};

class CArrayInserts : public CInserts
{
public:
    explicit CArrayInserts(const DWORD_PTR* values) : m_values(values) {}
    std::optional<uint64_t> Get(int insert) const override
    {
        if (m_values == nullptr)
            return std::nullopt;
        // The array carries no length, so the caller must supply an element for every insert the
        // template names.
        return m_values[insert - 1];
    }

private:
    const DWORD_PTR* m_values;
};

// A va_list must be read in order, so every insert up to the highest is read once, up front,
// with the width its format asks for; inserts the template skips are read as pointer-sized.
class CListInserts : public CInserts
{
public:
    // Reads from the caller's own list through the pointer, so that list is used up to the highest
    // insert afterwards. With no list the values stay empty and Get finds nothing.
    CListInserts(va_list* list, const std::map<int, EArgKind>& kinds)
    {
        if (list == nullptr || kinds.empty())
            return;
        // The map is ordered by number, so its last key is the highest insert. For a template with
        // just %3!d!, arguments 1 and 2 are read as pointers and the third as an int.
        const int last = kinds.rbegin()->first;
        m_values.resize(static_cast<size_t>(last));
        for (int n = 1; n <= last; ++n) {
            const auto it = kinds.find(n);
            const EArgKind kind = it != kinds.end() ? it->second : EArgKind::Pointer;
            switch (kind) {
            case EArgKind::Int32:
                // Going through uint32_t leaves the upper half zero; Render restores the sign from
                // the lower 32 bits when the conversion is signed.
                m_values[n - 1] = static_cast<uint32_t>(va_arg(*list, int));
                break;
            case EArgKind::Int64:
                m_values[n - 1] = static_cast<uint64_t>(va_arg(*list, long long));
                break;
            case EArgKind::Pointer:
                m_values[n - 1] = reinterpret_cast<uintptr_t>(va_arg(*list, void*));
                break;
            }
        }
    }
    std::optional<uint64_t> Get(int insert) const override
    {
        if (static_cast<size_t>(insert) > m_values.size())
            return std::nullopt;
        return m_values[insert - 1];
    }

private:
    std::vector<uint64_t> m_values;
};

// The inserts a token reads, in order: width, precision, then the value.
std::vector<std::pair<int, EArgKind>> ReadsOf(const CToken& token)
{
    std::vector<std::pair<int, EArgKind>> reads;
    int n = token.insert;
    // For %1!*.*s! this gives 1 for the width, 2 for the precision and 3 for the string. Both
    // passes of FormatMessageW use this list, so the kinds collected and the values fetched agree.
    if (token.spec.widthArg)
        reads.emplace_back(n++, EArgKind::Int32);
    if (token.spec.precisionArg)
        reads.emplace_back(n++, EArgKind::Int32);
    reads.emplace_back(n, KindOf(token.spec));
    return reads;
}

// Widens byte by byte, which is right just for ASCII; other text goes through AnsiToWide.
std::u16string Widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string AnsiToWide(const char* text)
{
    // A length of -1 makes the count include the terminator, so "ab" gives 3 and the last unit is
    // cut off after the second call. Zero means the conversion failed and gives an empty text.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return {};
    std::u16string wide(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

// Widens to the field width and does not shorten. The fill is spaces even with the '0' flag, which
// takes effect for integers alone, through printf.
void Pad(std::u16string& text, const CSpec& spec, int width)
{
    if (width < 0 || text.size() >= static_cast<size_t>(width))
        return;
    const std::u16string fill(static_cast<size_t>(width) - text.size(), u' ');
    text = spec.flags.find('-') != std::string::npos ? text + fill : fill + text;
}

// One insert as text.
std::u16string Render(const CSpec& spec, uint64_t value, int width, int precision)
{
    // Plain 's' and 'c' are wide here, the length "h" or a capital conversion makes them narrow,
    // and "l" or "w" wins over both: "hs" reads an ANSI string and "lS" a wide one.
    const bool narrow = spec.length == "h" || spec.conversion == 'S' || spec.conversion == 'C';
    const bool wideForced = spec.length == "l" || spec.length == "w";
    std::u16string text;
    switch (spec.conversion) {
    case 's':
    case 'S': {
        const auto* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
        if (pointer == nullptr)
            text = u"(null)";
        else if (narrow && !wideForced)
            text = AnsiToWide(static_cast<const char*>(pointer));
        else
            text = static_cast<const char16_t*>(pointer);
        // Cuts after the whole string was read, so the argument needs its terminator even with a
        // precision. The cut applies to the null text too: ".3s" turns it into "(nu".
        if (precision >= 0 && text.size() > static_cast<size_t>(precision))
            text.resize(static_cast<size_t>(precision));
        Pad(text, spec, width);
        return text;
    }
    case 'c':
    case 'C':
        if (narrow && !wideForced) {
            // Converted as a one-character string, so a zero character gives empty text, while the
            // wide branch puts a real zero unit into the result.
            const char ansi[2] = {static_cast<char>(value & 0xFF), '\0'};
            text = AnsiToWide(ansi);
        } else {
            text = std::u16string(1, static_cast<char16_t>(value & 0xFFFF));
        }
        Pad(text, spec, width);
        return text;
    case 'p': {
        char digits[2 * sizeof(void*) + 1];
        // Pads with zeros to the full pointer size, so a 64-bit build prints 0x1F as
        // 000000000000001F. Precision is not used for 'p'.
        std::snprintf(digits, sizeof(digits), "%0*llX", static_cast<int>(2 * sizeof(void*)),
                      static_cast<unsigned long long>(value));
        text = Widen(digits);
        Pad(text, spec, width);
        return text;
    }
    default:
        break;
    }

    // Integers go through printf with the value widened to 64 bits as its length asks.
    const bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
    const EArgKind kind = KindOf(spec);
    long long s = 0;
    unsigned long long u = 0;
    // A short argument arrives as an int and is cut here: 0xFFFF prints as -1 with "hd" and as
    // 65535 with "hu".
    if (spec.length == "h") {
        s = static_cast<int16_t>(value);
        u = static_cast<uint16_t>(value);
    } else if (kind == EArgKind::Int32) {
        // The stored value has a zero upper half, so the sign has to come from 32 bits: 0xFFFFFFFF
        // is -1 for 'd' and 4294967295 for 'u'.
        s = static_cast<int32_t>(value);
        u = static_cast<uint32_t>(value);
    } else {
        s = static_cast<long long>(value);
        u = value;
    }
    // Rebuilds a printf format with the resolved numbers and a fixed "ll" in place of the
    // template's length. "-8.3I64d" becomes "%-8.3lld".
    std::string format = "%" + spec.flags;
    if (width >= 0)
        format += std::to_string(width);
    if (precision >= 0)
        format += "." + std::to_string(precision);
    format += "ll";
    format += spec.conversion;
    // The first call just measures, so any permitted width fits the buffer. A negative result is
    // an error and ends as empty text.
    const int n = isSigned ? std::snprintf(nullptr, 0, format.c_str(), s)
                           : std::snprintf(nullptr, 0, format.c_str(), u);
    std::string out(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    if (isSigned)
        std::snprintf(out.data(), out.size(), format.c_str(), s);
    else
        std::snprintf(out.data(), out.size(), format.c_str(), u);
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return Widen(out);
}

// Breaks each line at spaces so that it holds at most `width` characters.
std::u16string Wrap(const std::u16string& text, size_t width)
{
    // With width 8, "aaa bbb ccc" reaches 8 characters when the first 'c' comes, so the space
    // before it becomes a break: "aaa bbb" and "ccc".
    std::u16string out;
    size_t lineStart = 0; // in out
    size_t lastSpace = std::u16string::npos;
    for (char16_t c : text) {
        // A break already in the text starts a fresh count, and spaces before it can no longer be
        // broken at.
        if (c == u'\n' || c == u'\r') {
            out += c;
            lineStart = out.size();
            lastSpace = std::u16string::npos;
            continue;
        }
        // Without a space in the line there is nowhere to break, so a word longer than the width
        // stays whole and runs over.
        if (out.size() - lineStart >= width && lastSpace != std::u16string::npos) {
            out.replace(lastSpace, 1, u"\r\n");
            // The break is one character longer than the space it replaces, so the new line starts
            // two places after it.
            lineStart = lastSpace + 2;
            lastSpace = std::u16string::npos;
        }
        if (c == u' ')
            lastSpace = out.size();
        out += c;
    }
    return out;
}

DWORD Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

bool IsLanguageOfTable(DWORD languageId)
{
    const LANGID language = static_cast<LANGID>(languageId);
    constexpr WORD kEnglish = 0x09;
    // The range is tested on the full number, because the cast to LANGID drops the upper bits. Any
    // kind of English is accepted: 0x0409 has the primary language 0x09 and passes, 0x0407 has
    // 0x07 and does not.
    return languageId == 0 || (languageId <= 0xFFFF && (PRIMARYLANGID(language) == LANG_NEUTRAL ||
                                                        PRIMARYLANGID(language) == kEnglish));
}

} // namespace

extern "C" DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId,
                                       DWORD languageId, LPWSTR buffer, DWORD size,
                                       va_list* arguments)
{
    // The buffer is needed even when the text is to be allocated, because it then receives the
    // address of the block.
    if (buffer == nullptr || (flags & kSourceFlags) == 0)
        return Fail(ERROR_INVALID_PARAMETER);

    // The template.
    std::u16string_view text;
    if ((flags & FORMAT_MESSAGE_FROM_STRING) != 0) {
        if (source == nullptr || (flags & kSourceFlags) != FORMAT_MESSAGE_FROM_STRING)
            return Fail(ERROR_INVALID_PARAMETER);
        text = static_cast<LPCWSTR>(source);
    } else {
        // A module's messages are not searched. The module flag alone fails here, and together
        // with the system flag it leaves the lookup to the system table.
        if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0)
            return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
        // The number is checked before the language, so an unknown number reports
        // ERROR_MR_MID_NOT_FOUND for any language.
        const auto found = FindSystemMessage(messageId);
        if (!found)
            return Fail(ERROR_MR_MID_NOT_FOUND);
        if (!IsLanguageOfTable(languageId))
            return Fail(ERROR_RESOURCE_LANG_NOT_FOUND);
        text = *found;
    }

    // Zero keeps the template's breaks. The full mask, 255, turns them into spaces and sets no
    // limit, and the values between do the same and then wrap at that width.
    const DWORD maxWidth = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
    std::vector<CToken> tokens;
    if (!Tokenize(text, (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0, maxWidth == 0, tokens))
        return Fail(ERROR_INVALID_PARAMETER);

    // The inserts.
    std::map<int, EArgKind> kinds;
    for (const CToken& token : tokens)
        if (token.type == CToken::EType::Insert)
            for (const auto& [n, kind] : ReadsOf(token)) {
                if (n > kMaxInsert)
                    return Fail(ERROR_INVALID_PARAMETER);
                // Keeps the first entry, so an insert used twice is read from the list once, with
                // the width its first use asks for.
                kinds.emplace(n, kind);
            }
    const DWORD_PTR* array = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0
                                 ? reinterpret_cast<const DWORD_PTR*>(arguments)
                                 : nullptr;
    CArrayInserts arrayInserts(array);
    // The va_list is read here, before any text is made. With an array this object stays empty,
    // and with neither one both are empty, so the first insert fails.
    CListInserts listInserts(array != nullptr ? nullptr : arguments, kinds);
    const CInserts& inserts = array != nullptr ? static_cast<const CInserts&>(arrayInserts)
                                               : static_cast<const CInserts&>(listInserts);

    std::u16string result;
    for (const CToken& token : tokens) {
        switch (token.type) {
        case CToken::EType::Text:
            result += token.text;
            break;
        case CToken::EType::RegularBreak:
            // A break at the end becomes a space as well, so "Access is denied.\r\n" comes out
            // with one trailing space.
            result += u' ';
            break;
        case CToken::EType::Insert: {
            std::vector<uint64_t> values;
            for (const auto& read : ReadsOf(token)) {
                const auto value = inserts.Get(read.first);
                if (!value)
                    return Fail(ERROR_INVALID_PARAMETER);
                values.push_back(*value);
            }
            int width = token.spec.width;
            int precision = token.spec.precision;
            size_t next = 0;
            // A copy, because a negative width argument adds a flag that must not stay in the
            // token.
            CSpec spec = token.spec;
            if (spec.widthArg) {
                width = static_cast<int32_t>(values[next++]);
                // A negative width means left alignment: -8 becomes the '-' flag and width 8.
                // INT32_MIN has no positive counterpart, so it is replaced by a width just over
                // the limit, which the check below refuses.
                if (width < 0) {
                    spec.flags += '-';
                    width = width == INT32_MIN ? kMaxFieldWidth + 1 : -width;
                }
            }
            if (spec.precisionArg) {
                precision = static_cast<int32_t>(values[next++]);
                // A negative precision argument counts as none given, so the string is not cut.
                precision = precision < 0 ? -1 : precision;
            }
            // Template numbers were limited while parsing, so this is for those that came as
            // arguments. It bounds the padding and the printf buffer.
            if (width > kMaxFieldWidth || precision > kMaxFieldWidth)
                return Fail(ERROR_INVALID_PARAMETER);
            // After the width and precision have been taken, the next position is that of the
            // value itself.
            result += Render(spec, values[next], width, precision);
            result += spec.suffix;
            break;
        }
        }
    }
    if (maxWidth != 0 && maxWidth != FORMAT_MESSAGE_MAX_WIDTH_MASK)
        result = Wrap(result, maxWidth);

    // The output.
    const size_t needed = result.size() + 1;
    if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        // Here the size is a minimum in characters, so the block may be larger than the text. The
        // caller owns it and releases it with LocalFree.
        const size_t units = std::max<size_t>(needed, size);
        // Fixed memory makes the returned handle the address itself, so it can be written to
        // without locking.
        auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, units * sizeof(WCHAR)));
        if (block == nullptr)
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        std::memcpy(block, result.c_str(), needed * sizeof(WCHAR));
        *reinterpret_cast<LPWSTR*>(buffer) = block;
    } else {
        // Fails before copying, so a buffer that is too small keeps its contents. A text of 19
        // characters needs a size of 20.
        if (needed > size)
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        std::memcpy(buffer, result.c_str(), needed * sizeof(WCHAR));
    }
    // Counts characters without the terminator. An empty text therefore returns 0, as a failure
    // does, but leaves the last error as it was set before.
    return static_cast<DWORD>(result.size());
}
