// The text source form of resource modules (see platform/emu/EmuResources.h).
#include "platform/emu/EmuResources.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <tuple>

#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/gdi/internal/PictureReader.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/DialogTemplate.h"

namespace QvEmu {
namespace {

// One word or quoted text of a source line. The two must stay apart, since 10 is an id where "10"
// is a name.
struct CToken
{
    bool quoted = false;
    // The text with quotes removed and escapes already resolved.
    std::u16string text;
};

struct CTypeName
{
    const char* name;
    WORD id;
};
// Type words the resource statement accepts, in either case, with the standard id that KeyOf turns
// into "#n".
constexpr CTypeName kTypes[] = {
    {"ACCELERATOR", 9}, {"BITMAP", 2},        {"CURSOR", 1},        {"DIALOG", 5},  {"FONT", 8},
    {"FONTDIR", 7},     {"GROUP_CURSOR", 12}, {"GROUP_ICON", 14},   {"HTML", 23},   {"ICON", 3},
    {"MANIFEST", 24},   {"MENU", 4},          {"MESSAGETABLE", 11}, {"RCDATA", 10}, {"VERSION", 16},
};

// Lines are cut at the line feed, so a carriage return counts as blank and files with either line
// ending read alike.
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
        // Outside quotes '#' starts a comment, even in the middle of a word. A name such as "#5"
        // therefore has to be quoted.
        if (line[i] == '#')
            break;
        CToken token;
        if (line[i] != '"') {
            const size_t start = i;
            // A quote ends a word as a blank does, so ab"cd" gives two tokens.
            while (i < line.size() && !IsBlank(line[i]) && line[i] != '#' && line[i] != '"')
                ++i;
            token.text = QvPlatform::Utf8ToUtf16(line.substr(start, i - start));
            tokens.push_back(std::move(token));
            continue;
        }
        token.quoted = true;
        ++i;
        // Bytes are gathered and converted as a run, because converting them one at a time would
        // split characters of several bytes.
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
            // The run so far is converted before the escape is added, which keeps the text in
            // order.
            token.text += QvPlatform::Utf8ToUtf16(run);
            run.clear();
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
        // A quoted text cannot run on to the next line, as the tokenizer sees one line at a time.
        if (!closed) {
            error = "missing closing quote";
            return false;
        }
        token.text += QvPlatform::Utf8ToUtf16(run);
        tokens.push_back(std::move(token));
    }
    return true;
}

// Reads an unsigned decimal or 0x number of at most 32 bits. Quoted tokens, signs and stray
// characters give nullopt, and callers use that to tell numbers from names.
std::optional<uint32_t> ParseNumber(const CToken& token)
{
    if (token.quoted || token.text.empty())
        return std::nullopt;
    std::u16string_view text = token.text;
    int base = 10;
    // At least one digit must follow the prefix; a bare 0x stays decimal and fails on the x.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t value = 0;
    for (char16_t c : text) {
        const int d = QvPlatform::HexDigitValue(c);
        // HexDigitValue also accepts letters, so the base check is what refuses 1F without a
        // prefix.
        if (d < 0 || d >= base)
            return std::nullopt;
        // The value is at most 0xFFFFFFFF before each step, so the 64-bit product cannot overflow
        // before the range check. 4294967296 is refused.
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// A type or name as FindResourceW takes it: "#n" for ids.
std::optional<std::u16string> KeyOf(const CToken& token, bool isType)
{
    // Quoted text is taken as it stands, so "#5" in quotes names the same resource as a plain 5.
    if (token.quoted)
        return token.text.empty() ? std::nullopt : std::optional<std::u16string>(token.text);
    if (auto number = ParseNumber(token)) {
        // Ids run from 1 to 65535. They are rewritten in decimal, so 0x10 and 16 both give "#16".
        if (*number == 0 || *number > 0xFFFF)
            return std::nullopt;
        return u"#" + QvPlatform::Utf8ToUtf16(std::to_string(*number));
    }
    // A plain word is good as a name, but as a type it must be in kTypes; a type of one's own has
    // to be quoted.
    if (!isType)
        return token.text;
    for (const auto& type : kTypes)
        if (QvPlatform::EqualsNoCase(token.text, QvPlatform::Utf8ToUtf16(type.name)))
            return u"#" + QvPlatform::Utf8ToUtf16(std::to_string(type.id));
    return std::nullopt;
}

// Used for the duplicate check, where names that differ in case alone count as the same resource.
std::u16string Folded(std::u16string text)
{
    for (char16_t& c : text)
        c = QvPlatform::FoldCase(c);
    return text;
}

// Turns pairs of digits into bytes: "0A ff" gives 0x0A and 0xFF. Blanks are skipped even inside a
// pair, an odd digit at the end is refused, and empty text gives no bytes.
std::optional<std::string> HexBytes(std::u16string_view text)
{
    std::string bytes;
    // The first digit of a pair while its second is awaited, or -1 between pairs.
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

// Binary mode keeps the bytes unchanged. An empty file gives an empty string, and nullopt means
// the file could not be opened.
std::optional<std::string> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CStyleName
{
    const char* name;
    DWORD value;
    bool extended; // a WS_EX_ style
};
// Values may hold several bits: WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so -WS_CAPTION
// clears both. Names with value 0 are accepted and change nothing.
constexpr CStyleName kStyles[] = {
    // sorted by name
    {"BS_3STATE", 0x00000005, false},
    {"BS_AUTO3STATE", 0x00000006, false},
    {"BS_AUTOCHECKBOX", 0x00000003, false},
    {"BS_AUTORADIOBUTTON", 0x00000009, false},
    {"BS_BITMAP", 0x00000080, false},
    {"BS_CHECKBOX", 0x00000002, false},
    {"BS_DEFPUSHBUTTON", 0x00000001, false},
    {"BS_GROUPBOX", 0x00000007, false},
    {"BS_ICON", 0x00000040, false},
    {"BS_LEFTTEXT", 0x00000020, false},
    {"BS_MULTILINE", 0x00002000, false},
    {"BS_OWNERDRAW", 0x0000000B, false},
    {"BS_PUSHBUTTON", 0x00000000, false},
    {"BS_RADIOBUTTON", 0x00000004, false},
    {"CBS_AUTOHSCROLL", 0x00000040, false},
    {"CBS_DROPDOWN", 0x00000002, false},
    {"CBS_DROPDOWNLIST", 0x00000003, false},
    {"CBS_HASSTRINGS", 0x00000200, false},
    {"CBS_OWNERDRAWFIXED", 0x00000010, false},
    {"CBS_SIMPLE", 0x00000001, false},
    {"CBS_SORT", 0x00000100, false},
    {"DS_3DLOOK", 0x00000004, false},
    {"DS_ABSALIGN", 0x00000001, false},
    {"DS_CENTER", 0x00000800, false},
    {"DS_CONTEXTHELP", 0x00002000, false},
    {"DS_CONTROL", 0x00000400, false},
    {"DS_FIXEDSYS", 0x00000008, false},
    {"DS_MODALFRAME", 0x00000080, false},
    {"DS_NOFAILCREATE", 0x00000010, false},
    {"DS_SETFONT", 0x00000040, false},
    {"DS_SHELLFONT", 0x00000048, false},
    {"DTS_LONGDATEFORMAT", 0x00000004, false},
    {"DTS_SHOWNONE", 0x00000002, false},
    {"DTS_UPDOWN", 0x00000001, false},
    {"ES_AUTOHSCROLL", 0x00000080, false},
    {"ES_LEFT", 0x00000000, false},
    {"ES_MULTILINE", 0x00000004, false},
    {"ES_NUMBER", 0x00002000, false},
    {"ES_PASSWORD", 0x00000020, false},
    {"ES_READONLY", 0x00000800, false},
    {"LBS_HASSTRINGS", 0x00000040, false},
    {"LBS_NOINTEGRALHEIGHT", 0x00000100, false},
    {"LBS_NOTIFY", 0x00000001, false},
    {"LBS_OWNERDRAWFIXED", 0x00000010, false},
    {"LVS_NOCOLUMNHEADER", 0x00004000, false},
    {"LVS_REPORT", 0x00000001, false},
    {"LVS_SHOWSELALWAYS", 0x00000008, false},
    {"LVS_SINGLESEL", 0x00000004, false},
    {"SS_BITMAP", 0x0000000E, false},
    {"SS_BLACKFRAME", 0x00000007, false},
    {"SS_BLACKRECT", 0x00000004, false},
    {"SS_CENTER", 0x00000001, false},
    {"SS_CENTERIMAGE", 0x00000200, false},
    {"SS_ENDELLIPSIS", 0x00004000, false},
    {"SS_ETCHEDFRAME", 0x00000012, false},
    {"SS_ETCHEDHORZ", 0x00000010, false},
    {"SS_ETCHEDVERT", 0x00000011, false},
    {"SS_GRAYFRAME", 0x00000008, false},
    {"SS_GRAYRECT", 0x00000005, false},
    {"SS_ICON", 0x00000003, false},
    {"SS_LEFT", 0x00000000, false},
    {"SS_LEFTNOWORDWRAP", 0x0000000C, false},
    {"SS_NOPREFIX", 0x00000080, false},
    {"SS_NOTIFY", 0x00000100, false},
    {"SS_OWNERDRAW", 0x0000000D, false},
    {"SS_RIGHT", 0x00000002, false},
    {"SS_SIMPLE", 0x0000000B, false},
    {"SS_SUNKEN", 0x00001000, false},
    {"SS_WHITEFRAME", 0x00000009, false},
    {"SS_WHITERECT", 0x00000006, false},
    {"SS_WORDELLIPSIS", 0x0000C000, false},
    {"TBS_AUTOTICKS", 0x00000001, false},
    {"TBS_VERT", 0x00000002, false},
    {"TVS_HASBUTTONS", 0x00000001, false},
    {"TVS_HASLINES", 0x00000002, false},
    {"TVS_LINESATROOT", 0x00000004, false},
    {"TVS_SHOWSELALWAYS", 0x00000020, false},
    {"UDS_ALIGNRIGHT", 0x00000004, false},
    {"UDS_ARROWKEYS", 0x00000020, false},
    {"UDS_AUTOBUDDY", 0x00000010, false},
    {"UDS_NOTHOUSANDS", 0x00000080, false},
    {"UDS_SETBUDDYINT", 0x00000002, false},
    {"WS_BORDER", 0x00800000, false},
    {"WS_CAPTION", 0x00C00000, false},
    {"WS_CHILD", 0x40000000, false},
    {"WS_CLIPCHILDREN", 0x02000000, false},
    {"WS_CLIPSIBLINGS", 0x04000000, false},
    {"WS_DISABLED", 0x08000000, false},
    {"WS_DLGFRAME", 0x00400000, false},
    {"WS_EX_CLIENTEDGE", 0x00000200, true},
    {"WS_EX_CONTEXTHELP", 0x00000400, true},
    {"WS_EX_CONTROLPARENT", 0x00010000, true},
    {"WS_EX_DLGMODALFRAME", 0x00000001, true},
    {"WS_EX_NOPARENTNOTIFY", 0x00000004, true},
    {"WS_EX_STATICEDGE", 0x00020000, true},
    {"WS_EX_TRANSPARENT", 0x00000020, true},
    {"WS_GROUP", 0x00020000, false},
    {"WS_HSCROLL", 0x00100000, false},
    {"WS_POPUP", 0x80000000, false},
    {"WS_SYSMENU", 0x00080000, false},
    {"WS_TABSTOP", 0x00010000, false},
    {"WS_THICKFRAME", 0x00040000, false},
    {"WS_VISIBLE", 0x10000000, false},
    {"WS_VSCROLL", 0x00200000, false},
};
// ApplyStyles searches this table by halves, so a row out of order could make a valid name
// unknown. The check stops the build instead. The order is by character code, digits before
// letters, which puts DS_3DLOOK ahead of DS_ABSALIGN.
static_assert(std::is_sorted(std::begin(kStyles), std::end(kStyles),
                             [](const CStyleName& a, const CStyleName& b) {
                                 return std::string_view(a.name) < std::string_view(b.name);
                             }));

struct CClassName
{
    const char* name;
    WORD atom;
};
// Control classes that a dialog template stores as a number in place of a name. DialogStatement
// matches them without regard to case.
constexpr CClassName kControlClasses[] = {
    {"Button", 0x80},  {"ComboBox", 0x85},  {"Edit", 0x81},
    {"ListBox", 0x83}, {"ScrollBar", 0x84}, {"Static", 0x82},
};

// Added at the end of a dialog block that had no style statement; the value is 0x80880000.
constexpr DWORD kDefaultDialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;
// Each item starts from this value, 0x50000000, before its own style words. -WS_VISIBLE makes a
// control that starts hidden.
constexpr DWORD kDefaultItemStyle = WS_CHILD | WS_VISIBLE;

// Style words from index on: names, numbers, or either after '-' to take bits away. False with
// a message for an unknown name.
bool ApplyStyles(const std::vector<CToken>& tokens, size_t from, DWORD& style, DWORD& exStyle,
                 std::string& error)
{
    // Words apply from left to right on top of the bits already there, so a later word can undo an
    // earlier one.
    for (size_t i = from; i < tokens.size(); ++i) {
        std::u16string word = tokens[i].text;
        const bool remove = !word.empty() && word[0] == u'-';
        if (remove)
            word.erase(0, 1);
        // The word without its minus goes through ParseNumber, which knows no sign.
        CToken bare{false, word};
        DWORD value = 0;
        bool extended = false;
        if (auto number = ParseNumber(bare)) {
            value = *number;
        } else {
            const std::string name = QvPlatform::Utf16ToUtf8(word);
            // The search yields the first row not below the name, which may be another style or
            // the end, so the name is compared again afterwards. Unlike types and classes, style
            // names must match in case.
            const auto* row = std::lower_bound(
                std::begin(kStyles), std::end(kStyles), name,
                [](const CStyleName& r, const std::string& n) { return r.name < n; });
            if (tokens[i].quoted || row == std::end(kStyles) || row->name != name) {
                error = "unknown style " + QvPlatform::Utf16ToUtf8(tokens[i].text);
                return false;
            }
            value = row->value;
            extended = row->extended;
        }
        // The table decides which of the two style words changes; plain numbers go to the ordinary
        // style. With WS_TABSTOP an item's 0x50000000 becomes 0x50010000.
        DWORD& target = extended ? exStyle : style;
        target = remove ? (target & ~value) : (target | value);
    }
    return true;
}

// Reads a signed number by taking off the minus and parsing the rest. The range is -32767 to
// 32767, so -32768 is refused although a short could hold it.
std::optional<short> ParseCoordinate(const CToken& token)
{
    std::u16string_view text = token.text;
    const bool negative = !text.empty() && text[0] == u'-';
    CToken bare{token.quoted, std::u16string(negative ? text.substr(1) : text)};
    const auto value = ParseNumber(bare);
    if (!value || *value > 0x7FFF)
        return std::nullopt;
    return static_cast<short>(negative ? -static_cast<int>(*value) : static_cast<int>(*value));
}

// Reads four coordinates starting at the given index and leaves further tokens to the caller. On
// failure some of the output may already be written.
bool ParseRect(const std::vector<CToken>& tokens, size_t at, short (&out)[4])
{
    if (tokens.size() < at + 4)
        return false;
    for (size_t k = 0; k < 4; ++k) {
        const auto v = ParseCoordinate(tokens[at + k]);
        if (!v)
            return false;
        out[k] = *v;
    }
    return true;
}

std::optional<DWORD> ParseItemId(const CToken& token)
{
    if (token.text == u"IDOK")
        return IDOK;
    if (token.text == u"IDCANCEL")
        return IDCANCEL;
    // -1 needs its own case because ParseNumber refuses signs. Both spellings give the 32-bit id
    // 0xFFFFFFFF.
    if (token.text == u"IDC_STATIC" || token.text == u"-1")
        return 0xFFFFFFFFu;
    // Other words are not looked up, so any further id has to be written as a number.
    return ParseNumber(token);
}

// One statement inside a dialog block; false with a message.
bool DialogStatement(const std::vector<CToken>& tokens, QvPlatform::CDialogTemplate& d,
                     bool& styled, std::string& error)
{
    const std::u16string& keyword = tokens[0].text;
    if (keyword == u"caption") {
        if (tokens.size() != 2 || !tokens[1].quoted) {
            error = "caption takes a quoted text";
            return false;
        }
        d.title = tokens[1].text;
    } else if (keyword == u"font") {
        // With too few tokens there are no points, and the test below then stops before it reads
        // the face.
        const auto points = tokens.size() >= 3 ? ParseNumber(tokens[1]) : std::nullopt;
        if (!points || *points == 0 || *points > 72 || !tokens[2].quoted ||
            tokens[2].text.empty() || tokens.size() > 5) {
            error = "font takes points (1 to 72), a quoted face, then a weight and italic";
            return false;
        }
        d.pointSize = static_cast<WORD>(*points);
        d.face = tokens[2].text;
        // The weight is 400 unless one is given. Italic is the fifth token, so it can be used only
        // after a weight: font 9 "Arial" 700 italic.
        d.weight = 400;
        if (tokens.size() >= 4) {
            const auto weight = ParseNumber(tokens[3]);
            if (!weight || *weight > 1000) {
                error = "font weight is 0 to 1000";
                return false;
            }
            d.weight = static_cast<WORD>(*weight);
        }
        if (tokens.size() == 5) {
            if (tokens[4].text != u"italic") {
                error = "font ends with italic";
                return false;
            }
            d.italic = true;
        }
        // This bit tells readers of the template that font data follows the title. It is added to
        // the style, so a later style statement keeps it unless it takes it away.
        d.style |= DS_SETFONT;
    } else if (keyword == u"rect") {
        short r[4];
        if (tokens.size() != 5 || !ParseRect(tokens, 1, r)) {
            error = "rect takes x, y, width and height in dialog units";
            return false;
        }
        d.x = r[0], d.y = r[1], d.cx = r[2], d.cy = r[3];
    } else if (keyword == u"style") {
        // A style statement, even one without words, turns off the default dialog style that the
        // end statement would add.
        styled = true;
        if (!ApplyStyles(tokens, 1, d.style, d.exStyle, error))
            return false;
    } else if (keyword == u"item") {
        // The fixed part is eight tokens: keyword, id, class, text and four coordinates. Styles
        // start at index 8 and may be absent.
        if (tokens.size() < 8 || !tokens[3].quoted) {
            error = "item takes an id, a class, a quoted text, a rectangle and styles";
            return false;
        }
        QvPlatform::CDialogItemTemplate item;
        const auto id = ParseItemId(tokens[1]);
        short r[4];
        if (!id || !ParseRect(tokens, 4, r)) {
            error = "item id or rectangle out of range";
            return false;
        }
        item.id = *id;
        item.x = r[0], item.y = r[1], item.cx = r[2], item.cy = r[3];
        // The class is first taken as text. An unquoted word that names a standard control then
        // becomes its number, so button turns into 0x80 while "button" in quotes stays a name.
        item.className.text = tokens[2].text;
        if (!tokens[2].quoted)
            for (const auto& c : kControlClasses)
                if (QvPlatform::EqualsNoCase(tokens[2].text, QvPlatform::Utf8ToUtf16(c.name))) {
                    item.className = {c.atom, {}};
                    break;
                }
        // This catches a quoted empty class, which has neither number nor text.
        if (item.className.ordinal == 0 && item.className.text.empty()) {
            error = "item class is empty";
            return false;
        }
        item.text.text = tokens[3].text;
        item.style = kDefaultItemStyle;
        if (!ApplyStyles(tokens, 8, item.style, item.exStyle, error))
            return false;
        // The template counts its items in 16 bits, so the check comes before the item is added.
        if (d.items.size() == 0xFFFF) {
            error = "a dialog holds at most 65535 items";
            return false;
        }
        d.items.push_back(std::move(item));
    } else {
        error = "unknown dialog statement " + QvPlatform::Utf16ToUtf8(keyword);
        return false;
    }
    return true;
}

} // namespace

// Compiles line by line into the builder and stops at the first error, with its line number in the
// message. What earlier lines added stays in the builder, so after false the caller should not use
// it as a whole module.
bool CompileResourceSource(std::string_view source, const std::filesystem::path& folder,
                           CResourceModuleBuilder& builder, std::string& error)
{
    // Applies to the statements that follow until the next language statement, and starts as 0,
    // the neutral language.
    LANGID language = 0;
    // The ids already used per language; one id may appear again under another language.
    std::set<std::pair<LANGID, uint32_t>> strings;
    // Type, folded name and language of what has been added. The statements share this set, so a
    // dialog and a raw resource of type DIALOG with the same name clash.
    std::set<std::tuple<std::u16string, std::u16string, LANGID>> resources;
    size_t lineNumber = 0;
    size_t pos = 0;
    // The dialog block being read: its template, name and whether it gave its own style.
    std::optional<QvPlatform::CDialogTemplate> dialog;
    // Kept as written for the builder; the folded form serves the duplicate check alone.
    std::u16string dialogName;
    bool dialogStyled = false;
    size_t dialogLine = 0;
    // RT_ICON items of the icon statements, numbered from 1.
    std::set<WORD> iconIds;
    WORD nextIconId = 1;
    // Text after the last line feed is a line too. When the source ends in a line feed, one empty
    // line follows and is skipped. Without one, pos passes the size and the loop ends.
    while (pos <= source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string_view::npos)
            end = source.size();
        const std::string_view line = source.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // Puts the line number, counted from 1, before the message and returns false, so callers
        // can return its result directly.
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

        // While a block is open, lines go to DialogStatement, so language, string or a second
        // dialog are refused there. Outside a block end is an unknown statement.
        if (dialog && keyword == u"end") {
            if (tokens.size() != 1)
                return fail("end stands alone");
            // The defaults are added last and combined with what is there, so the bit set by a
            // font statement survives: 0x80880000 becomes 0x80880040.
            if (!dialogStyled)
                dialog->style |= kDefaultDialogStyle;
            const std::string bytes = QvPlatform::WriteDialogTemplateEx(*dialog);
            // The id that kTypes gives DIALOG, in the form KeyOf makes.
            const std::u16string type = u"#5";
            if (!resources.insert({type, Folded(dialogName), language}).second)
                return fail("resource given twice");
            if (!builder.AddResource(type.c_str(), dialogName.c_str(), language,
                                     std::as_bytes(std::span(bytes.data(), bytes.size()))))
                return fail("resource type or name not allowed");
            dialog.reset();
        } else if (dialog) {
            std::string what;
            if (!DialogStatement(tokens, *dialog, dialogStyled, what))
                return fail(what);
        } else if (keyword == u"dialog") {
            const auto name = tokens.size() == 2 ? KeyOf(tokens[1], false) : std::nullopt;
            if (!name)
                return fail("dialog takes a name");
            // Nothing is added yet; the template is filled by the lines that follow and written at
            // end. Both it and the style flag start afresh here.
            dialog.emplace();
            dialogName = *name;
            dialogStyled = false;
            dialogLine = lineNumber;
        } else if (keyword == u"language") {
            const auto value = tokens.size() == 2 ? ParseNumber(tokens[1]) : std::nullopt;
            if (!value || *value > 0xFFFF)
                return fail("language takes one number up to 0xFFFF");
            language = static_cast<LANGID>(*value);
        } else if (keyword == u"string") {
            const auto id = tokens.size() == 3 ? ParseNumber(tokens[1]) : std::nullopt;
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
                // Relative file names are looked up from the folder passed in, not from the
                // current directory.
                bytes = FileBytes(folder / QvPlatform::Utf16ToUtf8(tokens[4].text));
                if (!bytes)
                    return fail("cannot read " + QvPlatform::Utf16ToUtf8(tokens[4].text));
            } else if (form == u"text") {
                // Text data is stored as UTF-8, without a terminating zero.
                bytes = QvPlatform::Utf16ToUtf8(tokens[4].text);
            } else {
                return fail("resource data is hex, file or text");
            }
            if (!resources.insert({Folded(*type), Folded(*name), language}).second)
                return fail("resource given twice");
            if (!builder.AddResource(type->c_str(), name->c_str(), language,
                                     std::as_bytes(std::span(bytes->data(), bytes->size()))))
                return fail("resource type or name not allowed");
        } else if (keyword == u"icon" || keyword == u"bitmap") {
            const bool isIcon = keyword == u"icon";
            if (tokens.size() != 3 || !tokens[2].quoted)
                return fail(QvPlatform::Utf16ToUtf8(keyword) + " takes a name and a quoted file");
            const auto name = KeyOf(tokens[1], false);
            if (!name)
                return fail("bad resource name");
            const std::string file = QvPlatform::Utf16ToUtf8(tokens[2].text);
            const auto bytes = FileBytes(folder / file);
            if (!bytes)
                return fail("cannot read " + file);
            // These are the numbers of GROUP_ICON and BITMAP in kTypes, so a raw resource
            // statement with the same name is caught as a duplicate.
            const std::u16string groupType = isIcon ? u"#14" : u"#2";
            if (!resources.insert({groupType, Folded(*name), language}).second)
                return fail("resource given twice");
            const auto* data = reinterpret_cast<const BYTE*>(bytes->data());
            const std::span<const BYTE> all(data, bytes->size());
            if (!isIcon) {
                // RT_BITMAP is the file without its file header, the rows right after the table.
                const auto dib = QvPlatform::ReadBmpFile(all);
                if (!dib)
                    return fail(file + " is no BMP file this layer reads");
                const BITMAPINFOHEADER& h = dib->Info()->bmiHeader;
                // Up to 8 bits per pixel a table of 4-byte colours follows the header; with
                // BI_BITFIELDS it is three 4-byte masks. A table of 16 colours takes 64 bytes, so
                // with the 40-byte header the rows begin at byte 104.
                const size_t table = h.biBitCount <= 8                 ? size_t{h.biClrUsed} * 4
                                     : h.biCompression == BI_BITFIELDS ? 12
                                                                       : 0;
                std::string packed(reinterpret_cast<const char*>(dib->info.data()),
                                   sizeof(BITMAPINFOHEADER) + table);
                packed.append(reinterpret_cast<const char*>(dib->bits.data()), dib->bits.size());
                if (!builder.AddResource(RT_BITMAP, name->c_str(), language,
                                         std::as_bytes(std::span(packed.data(), packed.size()))))
                    return fail("resource type or name not allowed");
                continue;
            }
            // An ICO becomes one RT_ICON item per image and an RT_GROUP_ICON naming them.
            const auto entries = QvPlatform::ReadIcoDirectory(all);
            if (!entries)
                return fail(file + " is no ICO file this layer reads");
            std::string group;
            // Writes 16 bits low byte first, whatever the byte order of the machine.
            auto put16 = [&](uint32_t v) {
                group.push_back(static_cast<char>(v & 0xFF));
                group.push_back(static_cast<char>((v >> 8) & 0xFF));
            };
            // The group header: a reserved zero, type 1 for icons, and the number of images.
            put16(0);
            put16(1);
            put16(static_cast<uint32_t>(entries->size()));
            for (const QvPlatform::CIconEntry& e : *entries) {
                const auto image = all.subspan(e.offset, e.bytes);
                // Each image is decoded once as a trial, so one that cannot be read fails here
                // with a line number and not later when the icon is loaded.
                if (!QvPlatform::ReadIconImage(image))
                    return fail(file + " holds an icon image this layer does not read");
                // Numbers go on across all icon statements and languages, so no two images made
                // here share an RT_ICON id.
                while (!iconIds.insert(nextIconId).second)
                    ++nextIconId;
                const WORD id = nextIconId;
                const std::string idText = std::to_string(id);
                // A raw resource statement may already have taken this ICON number in the same
                // language; that is reported, not skipped over.
                if (!resources
                         .insert(
                             {u"#3", u"#" + std::u16string(idText.begin(), idText.end()), language})
                         .second)
                    return fail("icon item " + idText + " given twice");
                if (!builder.AddResource(RT_ICON, MAKEINTRESOURCEW(id), language,
                                         std::as_bytes(image)))
                    return fail("resource type or name not allowed");
                // An entry has one byte for each side, and 256 is written as 0, as the icon format
                // has it.
                group.push_back(static_cast<char>(e.width >= 256 ? 0 : e.width));
                group.push_back(static_cast<char>(e.height >= 256 ? 0 : e.height));
                // The colour count is 2 for 1 bit and 16 for 4 bits; deeper images write 0.
                group.push_back(static_cast<char>(e.bitCount <= 4 ? 1 << e.bitCount : 0));
                group.push_back(0);
                put16(1);
                put16(static_cast<uint32_t>(e.bitCount));
                // The image size takes 32 bits, low half first: 0x12345 is written as 0x2345 and
                // then 0x0001.
                put16(e.bytes & 0xFFFF);
                put16(e.bytes >> 16);
                // The item id stands where an ICO file has the offset of the image, which makes an
                // entry 14 bytes long. Load in Pictures.cpp follows this id to the RT_ICON item.
                put16(id);
            }
            // The group is added after its images, once their ids are known.
            if (!builder.AddResource(MAKEINTRESOURCEW(14), name->c_str(), language,
                                     std::as_bytes(std::span(group.data(), group.size()))))
                return fail("resource type or name not allowed");
        } else {
            return fail("unknown statement " + QvPlatform::Utf16ToUtf8(keyword));
        }
    }
    // The message names the line that opened the block, since the last line of the source would
    // not show where the missing end belongs.
    if (dialog) {
        error = "line " + std::to_string(dialogLine) + ": dialog without end";
        return false;
    }
    return true;
}

} // namespace QvEmu
