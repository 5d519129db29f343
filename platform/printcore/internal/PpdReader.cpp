// The PPD reader: statements first (keyword, option, translation, value), then the UI features,
// paper data and constraints they declare.
#include "platform/printcore/internal/PpdReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

#include "platform/kernel/internal/Machine.h"
#include "platform/printcore/internal/CoreFileSteps.h"

namespace QvPlatform {

namespace {

// Turns the text of a PPD file into a core description in two passes. CPpdLexer cuts the main file
// and its includes into one flat list of statements in reading order, and CPpdInterpreter walks
// that list to collect features, paper data and constraints. Defaults, paper sizes, areas and
// translations can stand before or after what they belong to, so they are set aside and joined to
// the features after the last statement. Both passes share the caller's error string, and a
// failure ends the read. The interpreter refers to the lexer's list, so the lexer must outlive it.
struct CPpdStatement
{
    std::string keyword;     // main keyword without '*'
    std::string option;      // option keyword, empty when none
    std::string translation; // raw bytes (hex substrings decoded)
    std::string value;       // quotes removed
    std::string where;
};

// "<C3A4>" in a translation string stands for those bytes.
std::string DecodeHex(std::string_view text)
{
    // Example: "M<C3A4>r" gives M, the two bytes C3 and A4, then r. The result is raw bytes;
    // FinishTexts decides later how to read them.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') {
            out += text[i];
            continue;
        }
        const size_t close = text.find('>', i);
        if (close == std::string_view::npos) {
            // A '<' that is not closed is plain text, kept with everything after it.
            out += text.substr(i);
            break;
        }
        // The first digit of a pair waits here, and -1 means none is waiting. For "C3", 12 waits,
        // then 12 * 16 + 3 = 195 is added. An odd last digit is dropped.
        int high = -1;
        for (size_t j = i + 1; j < close; ++j) {
            const int digit = HexDigitValue(static_cast<unsigned char>(text[j]));
            // Blanks and other characters inside the brackets are passed over without breaking up
            // a pair, so "<C3 A4>" reads as "<C3A4>".
            if (digit < 0)
                continue;
            if (high < 0) {
                high = digit;
            } else {
                out += static_cast<char>(high * 16 + digit);
                high = -1;
            }
        }
        i = close;
    }
    return out;
}

// One object reads the main file and its includes: the statement list and the include count carry
// on through nested ParseFile calls. It keeps references to the include reader and the error
// string, which must outlive it.
class CPpdLexer
{
public:
    CPpdLexer(const CoreIncludeReader& include, std::string& error)
        : m_include(include), m_error(error)
    {}

    // Walks the text by offset, because a quoted value can carry the position over several lines.
    // On false the error is set, and the statements read so far stay in the list.
    bool ParseFile(std::string_view text, std::string_view fileName)
    {
        if (auto tooLarge = CoreFileTooLarge(text, fileName))
            return Fail(std::move(*tooLarge));
        size_t pos = 0;
        size_t lineNumber = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos)
                end = text.size();
            ++lineNumber;
            const std::string where = CoreLinePlace(fileName, lineNumber);
            std::string_view line = text.substr(pos, end - pos);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // After a last line without a newline this is one past the size, which still ends the
            // loop.
            pos = end + 1;
            // "*End" has no ':' and would be refused below if it were not skipped here.
            if (TrimCoreText(line).empty() || line.starts_with("*%") || line == "*End")
                continue;
            if (line.front() != '*')
                return Fail(where + ": line does not start with '*'");

            const size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                return Fail(where + ": statement without ':'");
            CPpdStatement statement;
            statement.where = where;
            // Example: the head "PageSize Letter/US Letter" gives the keyword PageSize, the option
            // Letter and the translation "US Letter". Without a blank the whole head is the
            // keyword, and option and translation stay empty.
            std::string_view head = line.substr(1, colon - 1);
            const size_t blank = head.find_first_of(" \t");
            statement.keyword = std::string(head.substr(0, blank));
            if (blank != std::string_view::npos) {
                std::string_view option = TrimCoreText(head.substr(blank));
                const size_t slash = option.find('/');
                if (slash != std::string_view::npos) {
                    statement.translation = DecodeHex(option.substr(slash + 1));
                    option = option.substr(0, slash);
                }
                statement.option = std::string(TrimCoreText(option));
            }
            if (statement.keyword.empty())
                return Fail(where + ": statement without a keyword");

            std::string_view value = TrimCoreText(line.substr(colon + 1));
            if (value.starts_with("\"")) {
                // A quoted value runs to the next quote, across lines.
                const size_t valueStart = static_cast<size_t>(value.data() - text.data());
                // The search runs through the whole text and not just the line, since the closing
                // quote may stand on a later one.
                const size_t close = text.find('"', valueStart + 1);
                if (close == std::string_view::npos)
                    return Fail(where + ": unterminated quoted value");
                if (auto tooLong = CoreValueTooLong(close - valueStart - 1, where))
                    return Fail(std::move(*tooLong));
                const std::string_view quoted = text.substr(valueStart + 1, close - valueStart - 1);
                statement.value = std::string(quoted);
                lineNumber += static_cast<size_t>(std::count(quoted.begin(), quoted.end(), '\n'));
                const size_t lineEnd = text.find('\n', close);
                // Reading goes on at the line after the closing quote; whatever follows the quote
                // on its own line is dropped.
                pos = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
            } else {
                if (auto tooLong = CoreValueTooLong(value.size(), where))
                    return Fail(std::move(*tooLong));
                statement.value = std::string(value);
            }

            // The included statements join the list at the point where the include stands, so
            // order-dependent rules such as "first value wins" hold across files. The *Include:
            // itself is not stored.
            if (statement.keyword == "Include") {
                if (!Include(statement.value, where))
                    return false;
                continue;
            }
            // The bound covers the main file and its includes together, as they fill the same
            // list.
            if (m_statements.size() >= kMaxCoreFeatures * kMaxCoreOptions / 4)
                return Fail(where + ": too many statements");
            m_statements.push_back(std::move(statement));
        }
        return true;
    }

    const std::vector<CPpdStatement>& Statements() const { return m_statements; }

private:
    bool Fail(std::string text)
    {
        m_error = std::move(text);
        return false;
    }

    bool Include(std::string_view name, const std::string& where)
    {
        // The counter belongs to the lexer, so nested includes add to the same count. The text
        // lives only until ParseFile returns, which is enough because statements hold copies of
        // their strings.
        const auto text = ReadCoreInclude(m_include, name, where, m_includes, m_error);
        return text && ParseFile(*text, name);
    }

    const CoreIncludeReader& m_include;
    std::string& m_error;
    std::vector<CPpdStatement> m_statements;
    int m_includes = 0;
};

LONG PointsToMicrons(double points)
{
    // There are 72 points and 25400 microns to the inch, so 612 points give 215900 and 595 points
    // give 209903 after rounding.
    return static_cast<LONG>(std::lround(points * 25400.0 / 72.0));
}

std::optional<std::vector<double>> Numbers(std::string_view text, size_t count)
{
    // All or nothing: a missing word, an extra word or one that is not a number refuses the whole
    // text. Callers can therefore index the result up to count without a check.
    const auto words = SplitCoreWords(text);
    if (words.size() != count)
        return std::nullopt;
    std::vector<double> numbers;
    for (std::string_view word : words) {
        const auto number = ParseCoreNumber(word);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}

// Serves for a single Run, which moves the description out at the end. Features and options are
// referred to by index, because pointers into the vectors would break as they grow.
class CPpdInterpreter
{
public:
    CPpdInterpreter(const std::vector<CPpdStatement>& statements, std::string& error)
        : m_statements(statements), m_error(error)
    {}

    std::optional<CCoreDescription> Run()
    {
        // Includes are already expanded, so this is the first statement read, whichever file it
        // came from.
        if (m_statements.empty() || m_statements.front().keyword != "PPD-Adobe") {
            m_error = "the file does not start with *PPD-Adobe:";
            return std::nullopt;
        }
        m_description.kind = QvEmu::EPrintCoreKind::PostScript;
        for (const CPpdStatement& statement : m_statements)
            if (!Apply(statement))
                return std::nullopt;
        // A group or feature still open after the last statement means its closing statement is
        // absent, so the file is refused.
        if (!m_groups.empty()) {
            m_error = "*OpenGroup: " + m_groups.back() + " is not closed";
            return std::nullopt;
        }
        if (m_openFeature) {
            m_error =
                "*OpenUI: *" + m_description.features[*m_openFeature].keyword + " is not closed";
            return std::nullopt;
        }
        // FinishPaper goes first because it can add the custom size option together with a
        // translation, which FinishTexts then has to turn into a display name.
        if (!FinishPaper() || !FinishTexts())
            return std::nullopt;
        // Defaults are joined only now because a *Default entry may precede the *OpenUI: it speaks
        // of.
        for (CCoreFeature& feature : m_description.features)
            if (auto found = m_defaults.find(feature.keyword); found != m_defaults.end())
                feature.defaultOption = found->second;
        if (!FinishCoreDescription(m_description, m_constraints, m_error))
            return std::nullopt;
        return std::move(m_description);
    }

private:
    bool Fail(const CPpdStatement& statement, std::string_view text)
    {
        m_error = statement.where + ": " + std::string(text);
        return false;
    }

    static std::string_view BeforeSlash(std::string_view text)
    {
        // Example: "Extras/Extra Options" gives "Extras". Without a slash, find returns npos and
        // the whole text is kept.
        return TrimCoreText(text.substr(0, text.find('/')));
    }

    // The order of the tests matters: each statement is taken by the first one that fits, and only
    // what none of them claims can become a base attribute.
    bool Apply(const CPpdStatement& s)
    {
        const std::string& key = s.keyword;
        if (key == "OpenGroup") {
            if (m_groups.size() >= static_cast<size_t>(kMaxCoreNesting))
                return Fail(s, "groups nested deeper than " + std::to_string(kMaxCoreNesting));
            m_groups.emplace_back(BeforeSlash(s.value));
            return true;
        }
        if (key == "CloseGroup") {
            // Groups close in the reverse order of opening, compared by the name before the slash,
            // so the translation may differ or be left out.
            if (m_groups.empty() || m_groups.back() != BeforeSlash(s.value))
                return Fail(s, "*CloseGroup: does not match the open group");
            m_groups.pop_back();
            return true;
        }
        if (key == "OpenUI" || key == "JCLOpenUI")
            return OpenUi(s);
        if (key == "CloseUI" || key == "JCLCloseUI") {
            // The stored keyword has no '*' but the closing value does, hence the added star. The
            // plain and JCL forms are treated alike, so either closes a feature that the other
            // opened.
            if (!m_openFeature ||
                "*" + m_description.features[*m_openFeature].keyword != TrimCoreText(s.value))
                return Fail(s, "*CloseUI: does not match the open *OpenUI:");
            m_openFeature.reset();
            return true;
        }
        // Only the option's keyword and translation are kept; the value, the code a printer would
        // be sent, is not stored.
        if (m_openFeature && !s.option.empty() &&
            key == m_description.features[*m_openFeature].keyword)
            return AddOption(s, m_description.features[*m_openFeature]);
        if (key.starts_with("Default") && s.option.empty() && key.size() > 7) {
            // "DefaultPageSize" is stored under "PageSize", past the 7 letters of "Default".
            // emplace keeps the first entry, so a repeated default changes nothing.
            m_defaults.emplace(key.substr(7), std::string(TrimCoreText(s.value)));
            return true;
        }
        if (key == "PaperDimension" || key == "ImageableArea") {
            // A paper dimension is width and height, an area four edges. Both are kept in points
            // under the option's name until FinishPaper, and the first entry for an option wins.
            const auto numbers = Numbers(s.value, key == "PaperDimension" ? 2 : 4);
            if (s.option.empty() || !numbers)
                return Fail(s, "*" + key + " expects an option and its numbers");
            (key == "PaperDimension" ? m_dimensions : m_areas).emplace(s.option, *numbers);
            return true;
        }
        if (key == "CustomPageSize") {
            // The last such statement decides, and any option but "True" turns the custom size off
            // again.
            m_customPageSize = s.option == "True";
            m_customTranslation = s.translation;
            return true;
        }
        if (key == "ParamCustomPageSize")
            return CustomParam(s);
        if (key == "HWMargins") {
            const auto numbers = Numbers(s.value, 4);
            if (!numbers)
                return Fail(s, "*HWMargins: expects four numbers");
            m_description.hwMargins =
                RECT{PointsToMicrons((*numbers)[0]), PointsToMicrons((*numbers)[1]),
                     PointsToMicrons((*numbers)[2]), PointsToMicrons((*numbers)[3])};
            return true;
        }
        if (key == "UIConstraints")
            return Constraint(s);
        // Options of features outside their *OpenUI: (such as PageRegion's) are not features.
        if (s.option.empty())
            m_description.baseAttributes.emplace(key, s.value);
        return true;
    }

    bool OpenUi(const CPpdStatement& s)
    {
        if (m_openFeature)
            return Fail(s, "*OpenUI: inside another *OpenUI:");
        // The size test makes sure that something follows the '*', so a feature's keyword is never
        // empty.
        if (!s.option.starts_with("*") || s.option.size() < 2)
            return Fail(s, "*OpenUI: expects *Keyword");
        CCoreFeature feature;
        feature.keyword = s.option.substr(1);
        if (m_description.FindFeature(feature.keyword))
            return Fail(s, "feature *" + feature.keyword + " declared twice");
        if (m_description.features.size() >= kMaxCoreFeatures)
            return Fail(s, "too many features");
        feature.uiType = std::string(TrimCoreText(s.value));
        if (feature.uiType != "PickOne" && feature.uiType != "PickMany" &&
            feature.uiType != "Boolean")
            return Fail(s, "unknown *OpenUI: type " + feature.uiType);
        // Only the innermost open group is recorded, not the path to it.
        feature.openGroup = m_groups.empty() ? std::string() : m_groups.back();
        // The size before push_back is the index the new feature will have; both this entry and
        // m_openFeature rely on that. SIZE_MAX in the option place marks the feature's own name.
        m_translations.emplace_back(m_description.features.size(), SIZE_MAX, s.translation);
        m_openFeature = m_description.features.size();
        m_description.features.push_back(std::move(feature));
        return true;
    }

    // Call this only while a feature is open, with that same feature: m_openFeature is read
    // without a test, and its index must match the feature passed.
    bool AddOption(const CPpdStatement& s, CCoreFeature& feature)
    {
        if (feature.options.size() >= kMaxCoreOptions)
            return Fail(s, "too many options");
        for (const CCoreOption& option : feature.options)
            if (option.keyword == s.option)
                return Fail(s, "option " + s.option + " declared twice");
        m_translations.emplace_back(*m_openFeature, feature.options.size(), s.translation);
        feature.options.push_back({s.option, {}, {}, {}});
        return true;
    }

    bool CustomParam(const CPpdStatement& s)
    {
        static constexpr const char* kNames[CUSTOMPARAM_MAX] = {"Width", "Height", "WidthOffset",
                                                                "HeightOffset", "Orientation"};
        const auto words = SplitCoreWords(s.value);
        // CUSTOMPARAM_MAX doubles as "name not found" and is refused below, before it could index
        // the arrays.
        size_t index = CUSTOMPARAM_MAX;
        for (size_t i = 0; i < CUSTOMPARAM_MAX; ++i)
            if (s.option == kNames[i])
                index = i;
        constexpr const char* kShape =
            "*ParamCustomPageSize expects a known parameter, order, type, minimum and maximum";
        if (index == CUSTOMPARAM_MAX || words.size() != 4)
            return Fail(s, kShape);
        const std::optional<double> order = ParseCoreNumber(words[0]);
        const std::optional<double> low = ParseCoreNumber(words[2]);
        const std::optional<double> high = ParseCoreNumber(words[3]);
        if (!order || !low || !high || *low > *high)
            return Fail(s, kShape);
        // Made at the first parameter, with all entries zero. m_paramsSeen records which ones the
        // file really gave, as a zero entry alone would not tell.
        if (!m_params)
            m_params.emplace();
        // Example: "1 points 72 612" for Width gives order 1, minimum 25400 and maximum 215900.
        // Limits of any other type are not scaled, only cut to whole numbers.
        const bool points = words[1] == "points";
        (*m_params)[index] = {static_cast<LONG>(*order),
                              points ? PointsToMicrons(*low) : static_cast<LONG>(*low),
                              points ? PointsToMicrons(*high) : static_cast<LONG>(*high)};
        m_paramsSeen[index] = true;
        return true;
    }

    bool Constraint(const CPpdStatement& s)
    {
        CCoreConstraintText constraint;
        for (std::string_view word : SplitCoreWords(s.value)) {
            // Trace of "*Duplex None *InputSlot": Duplex opens a member, None fills its option,
            // and InputSlot opens a second member whose option stays empty. A second plain word
            // after None would be refused, as would a plain word at the start.
            if (word.starts_with("*") && word.size() > 1)
                constraint.members.emplace_back(std::string(word.substr(1)), std::string());
            else if (!constraint.members.empty() && constraint.members.back().second.empty())
                constraint.members.back().second = std::string(word);
            else
                return Fail(s, "*UIConstraints: expects *Feature [Option] *Feature [Option]");
        }
        if (constraint.members.size() != 2)
            return Fail(s, "*UIConstraints: expects two features");
        m_constraints.push_back(std::move(constraint));
        return true;
    }

    // PageSize options take their dimensions and areas; a custom size becomes an option.
    bool FinishPaper()
    {
        const auto pageSize = m_description.FindFeature("PageSize");
        if (m_customPageSize) {
            if (!pageSize) {
                m_error = "*CustomPageSize without a PageSize feature";
                return false;
            }
            // Width and Height are required, while the offsets and the orientation may be absent
            // and then stay zero.
            if (!m_params || !m_paramsSeen[CUSTOMPARAM_WIDTH] ||
                !m_paramsSeen[CUSTOMPARAM_HEIGHT]) {
                m_error = "*CustomPageSize without *ParamCustomPageSize Width and Height";
                return false;
            }
            m_description.customSizeParams = *m_params;
            auto& options = m_description.features[*pageSize].options;
            // An option of this name that the file declared itself is kept with its own
            // translation, so the list never gets a second one.
            if (!m_description.FindOption(*pageSize, "CustomPageSize")) {
                m_translations.emplace_back(*pageSize, options.size(), m_customTranslation);
                options.push_back({"CustomPageSize", {}, {}, {}});
            }
        }
        if (!pageSize)
            return true;
        for (CCoreOption& option : m_description.features[*pageSize].options) {
            const auto dimension = m_dimensions.find(option.keyword);
            // An option without a dimension gets no area either, since the area can only be
            // converted with the paper's height.
            if (dimension == m_dimensions.end())
                continue;
            const double height = dimension->second[1];
            option.paperSize = SIZE{PointsToMicrons(dimension->second[0]), PointsToMicrons(height)};
            // The PPD's area counts from the lower left corner; ours from the top left.
            if (const auto area = m_areas.find(option.keyword); area != m_areas.end()) {
                const auto& a = area->second;
                option.imageableArea = RECT{PointsToMicrons(a[0]), PointsToMicrons(height - a[1]),
                                            PointsToMicrons(a[2]), PointsToMicrons(height - a[3])};
            }
        }
        return true;
    }

    bool FinishTexts()
    {
        // Looked up only after the last statement, because *LanguageEncoding may follow
        // translations that depend on it. This is why translations are kept as bytes until here.
        const auto encoding = m_description.baseAttributes.find("LanguageEncoding");
        const bool utf8 = encoding != m_description.baseAttributes.end() &&
                          (encoding->second == "UTF-8" || encoding->second == "UTF8");
        for (const auto& [feature, option, text] : m_translations) {
            std::u16string wide;
            if (utf8) {
                wide = Utf8ToUtf16(text);
            } else {
                // Without UTF-8 each byte becomes one character of the same value, so byte E4
                // becomes U+00E4. The cast to unsigned char keeps bytes from 80 up from turning
                // negative.
                for (unsigned char c : text)
                    wide += static_cast<char16_t>(c);
            }
            if (option == SIZE_MAX)
                m_description.features[feature].displayName = std::move(wide);
            else
                m_description.features[feature].options[option].displayName = std::move(wide);
        }
        return true;
    }

    const std::vector<CPpdStatement>& m_statements;
    std::string& m_error;
    CCoreDescription m_description;
    std::vector<std::string> m_groups;
    // Index of the feature between its *OpenUI: and *CloseUI:, empty outside of one.
    std::optional<size_t> m_openFeature;
    std::map<std::string, std::string, std::less<>> m_defaults;
    std::map<std::string, std::vector<double>, std::less<>> m_dimensions;
    std::map<std::string, std::vector<double>, std::less<>> m_areas;
    bool m_customPageSize = false;
    std::string m_customTranslation;
    std::optional<std::array<CUSTOMSIZEPARAM, CUSTOMPARAM_MAX>> m_params;
    bool m_paramsSeen[CUSTOMPARAM_MAX] = {};
    std::vector<CCoreConstraintText> m_constraints;
    // Feature index, option index or SIZE_MAX for the feature itself, and the raw translation
    // bytes.
    std::vector<std::tuple<size_t, size_t, std::string>> m_translations;
};

} // namespace

std::optional<CCoreDescription> ReadPpd(std::string_view text, std::string_view fileName,
                                        const CoreIncludeReader& include, std::string& error)
{
    // The lexer stays alive to the end of the function, which the interpreter needs because it
    // reads the statement list in place.
    CPpdLexer lexer(include, error);
    if (!lexer.ParseFile(text, fileName))
        return std::nullopt;
    return CPpdInterpreter(lexer.Statements(), error).Run();
}

} // namespace QvPlatform
