// The text source form of resource modules (see platform/emu/EmuResources.h).
#include "platform/emu/EmuResources.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <tuple>

#include "platform/internal/Machine.h"

namespace QvEmu {
namespace {

// Turns a text description of resources into entries of a resource module builder.
// CompileResourceSource walks the source line by line, has Tokenize cut each line into words and
// quoted texts, and acts on the first word: one statement sets the language of the lines after it,
// the others add one entry each. KeyOf, HexBytes and FileBytes turn tokens into keys and raw
// bytes; they answer nullopt for bad input and the caller words the message. The first bad line
// ends the run, and entries already handed to the builder are not taken back.
struct CToken
{
    // Kept apart from the text because it changes the meaning: a bare 10 is an id, while a quoted
    // "10" is a name of two characters.
    bool quoted = false;
    std::u16string text;
};

struct CTypeName
{
    const char* name;
    WORD id;
};
// The words that may stand for a predefined type; KeyOf turns MENU, in either case, into "#4". A
// type not listed here has to be written as a number or in quotes.
constexpr CTypeName kTypes[] = {
    {"ACCELERATOR", 9}, {"BITMAP", 2},        {"CURSOR", 1},        {"DIALOG", 5},  {"FONT", 8},
    {"FONTDIR", 7},     {"GROUP_CURSOR", 12}, {"GROUP_ICON", 14},   {"HTML", 23},   {"ICON", 3},
    {"MANIFEST", 24},   {"MENU", 4},          {"MESSAGETABLE", 11}, {"RCDATA", 10}, {"VERSION", 16},
};

// Carriage return counts as blank, so a source with CRLF line ends reads the same as one with LF:
// the caller cuts at the newline only.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits one line into words and quoted texts; false with a message for a broken quote.
bool Tokenize(std::string_view line, std::vector<CToken>& tokens, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        // Outside quotes a # starts a comment, even straight after a word: string 5#x gives the
        // tokens string and 5.
        if (line[i] == '#')
            break;
        CToken token;
        if (line[i] != '"') {
            const size_t start = i;
            // A quote ends the word too, so abc"d" gives two tokens. At least one character is
            // taken here, because blanks, # and quotes were handled above, so the outer loop
            // always advances.
            while (i < line.size() && !IsBlank(line[i]) && line[i] != '#' && line[i] != '"')
                ++i;
            token.text = QvPlatform::Utf8ToUtf16(line.substr(start, i - start));
            tokens.push_back(std::move(token));
            continue;
        }
        token.quoted = true;
        ++i;
        std::string run; // UTF-8 between escapes
        bool closed = false;
        while (i < line.size()) {
            const char c = line[i++];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c != '\\') {
                run += c;
                continue;
            }
            // The bytes gathered so far are converted in one piece before the escaped character is
            // added, which keeps multi-byte sequences whole and the text in order.
            token.text += QvPlatform::Utf8ToUtf16(run);
            run.clear();
            // A backslash at the very end of the line has nothing after it; without this test the
            // next read would pass the end of the view.
            if (i == line.size()) {
                error = "unfinished escape";
                return false;
            }
            const char e = line[i++];
            switch (e) {
            case '"':
            case '\\':
                token.text += static_cast<char16_t>(e);
                break;
            case 'n':
                token.text += u'\n';
                break;
            case 'r':
                token.text += u'\r';
                break;
            case 't':
                token.text += u'\t';
                break;
            case 'u': {
                unsigned value = 0;
                for (int k = 0; k < 4; ++k) {
                    const int d = i < line.size()
                                      ? QvPlatform::HexDigitValue(static_cast<char16_t>(line[i]))
                                      : -1;
                    if (d < 0) {
                        error = "\\u needs four hexadecimal digits";
                        return false;
                    }
                    value = value * 16 + static_cast<unsigned>(d);
                    ++i;
                }
                token.text += static_cast<char16_t>(value);
                break;
            }
            default:
                error = std::string("unknown escape \\") + e;
                return false;
            }
        }
        // A quoted text cannot go on over a line end, since the line was cut before it came here;
        // a line break in the text is written \n.
        if (!closed) {
            error = "missing closing quote";
            return false;
        }
        // Adds what followed the last escape, or the whole text if there was none. An empty pair
        // of quotes still gives a token.
        token.text += QvPlatform::Utf8ToUtf16(run);
        tokens.push_back(std::move(token));
    }
    return true;
}

// Reads a bare decimal or 0x number of up to 32 bits. There is no sign, and a leading zero does
// not mean octal: 010 is ten.
std::optional<uint32_t> ParseNumber(const CToken& token)
{
    if (token.quoted || token.text.empty())
        return std::nullopt;
    std::u16string_view text = token.text;
    int base = 10;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t value = 0;
    for (char16_t c : text) {
        const int d = QvPlatform::HexDigitValue(c);
        // HexDigitValue also takes the letters, so the test against base is what refuses 1A as a
        // decimal number.
        if (d < 0 || d >= base)
            return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Testing after each digit keeps value within 32 bits before the next step, so the 64-bit
        // product cannot wrap however long the number is.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// A type or name as FindResourceW takes it: "#n" for ids.
std::optional<std::u16string> KeyOf(const CToken& token, bool isType)
{
    // Quoted text is used as it stands: "MENU" in quotes is a type of that name, not id 4.
    if (token.quoted)
        return token.text.empty() ? std::nullopt : std::optional<std::u16string>(token.text);
    if (auto number = ParseNumber(token)) {
        // Ids are 16-bit and zero is not one. The key is written in decimal whatever the source
        // used, so 0x10 becomes "#16".
        if (*number == 0 || *number > 0xFFFF)
            return std::nullopt;
        return u"#" + QvPlatform::Utf8ToUtf16(std::to_string(*number));
    }
    if (!isType)
        return token.text;
    for (const auto& type : kTypes)
        if (QvPlatform::EqualsNoCase(token.text, QvPlatform::Utf8ToUtf16(type.name)))
            return u"#" + QvPlatform::Utf8ToUtf16(std::to_string(type.id));
    return std::nullopt;
}

// Used for the keys of the duplicate check; the builder gets the spelling of the source.
std::u16string Folded(std::u16string text)
{
    for (char16_t& c : text)
        c = QvPlatform::FoldCase(c);
    return text;
}

// Pairs digits from the left; high holds the first digit of a pair, or -1 between pairs. Blanks
// may stand anywhere, even inside a pair: "4 D5a" gives the bytes 4D 5A. An empty text gives no
// bytes and is valid.
std::optional<std::string> HexBytes(std::u16string_view text)
{
    std::string bytes;
    int high = -1;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t')
            continue;
        const int d = QvPlatform::HexDigitValue(c);
        if (d < 0)
            return std::nullopt;
        if (high < 0) {
            high = d;
        } else {
            bytes += static_cast<char>(high * 16 + d);
            high = -1;
        }
    }
    if (high >= 0)
        return std::nullopt;
    return bytes;
}

// Binary mode keeps line ends and zero bytes as they are. An empty file gives an empty string, not
// a failure.
std::optional<std::string> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

bool CompileResourceSource(std::string_view source, const std::filesystem::path& folder,
                           CResourceModuleBuilder& builder, std::string& error)
{
    LANGID language = 0;
    // Both sets have the language in their keys, so string 5 may be given once under each
    // language.
    std::set<std::pair<LANGID, uint32_t>> strings;
    std::set<std::tuple<std::u16string, std::u16string, LANGID>> resources;
    size_t lineNumber = 0;
    size_t pos = 0;
    // With <= the empty rest after a final newline is one more, harmless line; pos then becomes
    // size + 1 and ends the loop.
    while (pos <= source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string_view::npos)
            end = source.size();
        const std::string_view line = source.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };

        std::vector<CToken> tokens;
        std::string tokenError;
        if (!Tokenize(line, tokens, tokenError))
            return fail(tokenError);
        if (tokens.empty())
            continue;
        const std::u16string& keyword = tokens[0].text;
        if (tokens[0].quoted)
            return fail("a statement begins with a keyword");

        // Keywords are compared exactly, in lower case, unlike the type words.
        if (keyword == u"language") {
            const auto value = tokens.size() == 2 ? ParseNumber(tokens[1]) : std::nullopt;
            if (!value || *value > 0xFFFF)
                return fail("language takes one number up to 0xFFFF");
            language = static_cast<LANGID>(*value);
        } else if (keyword == u"string") {
            const auto id = tokens.size() == 3 ? ParseNumber(tokens[1]) : std::nullopt;
            // id is also empty when the token count is wrong, so tokens[2] is read only when it
            // exists.
            if (!id || !tokens[2].quoted)
                return fail("string takes an id and a quoted text");
            if (!strings.insert({language, *id}).second)
                return fail("string " + std::to_string(*id) + " is given twice");
            if (!builder.AddString(language, *id, tokens[2].text))
                return fail("string id or text out of range");
        } else if (keyword == u"resource") {
            if (tokens.size() != 5 || !tokens[4].quoted)
                return fail("resource takes a type, a name, hex|file|text and a quoted text");
            const auto type = KeyOf(tokens[1], true);
            const auto name = KeyOf(tokens[2], false);
            if (!type)
                return fail("unknown resource type");
            if (!name)
                return fail("bad resource name");
            std::optional<std::string> bytes;
            const std::u16string& form = tokens[3].text;
            if (form == u"hex") {
                bytes = HexBytes(tokens[4].text);
                if (!bytes)
                    return fail("hex takes pairs of hexadecimal digits");
            } else if (form == u"file") {
                // A relative path is looked up under folder; an absolute one replaces folder, as
                // operator/ of std::filesystem::path does.
                bytes = FileBytes(folder / QvPlatform::Utf16ToUtf8(tokens[4].text));
                if (!bytes)
                    return fail("cannot read " + QvPlatform::Utf16ToUtf8(tokens[4].text));
            } else if (form == u"text") {
                bytes = QvPlatform::Utf16ToUtf8(tokens[4].text);
            } else {
                return fail("resource data is hex, file or text");
            }
            // MENU and 4 count as the same type here, and the names Logo and LOGO as the same
            // name.
            if (!resources.insert({Folded(*type), Folded(*name), language}).second)
                return fail("resource given twice");
            // The span views bytes, which ends with this turn of the loop, so it is good only
            // during the call.
            if (!builder.AddResource(type->c_str(), name->c_str(), language,
                                     std::as_bytes(std::span(bytes->data(), bytes->size()))))
                return fail("resource type or name not allowed");
        } else {
            return fail("unknown statement " + QvPlatform::Utf16ToUtf8(keyword));
        }
    }
    return true;
}

} // namespace QvEmu
