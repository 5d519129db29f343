// The GPD reader: entries and blocks first, then the features, options and constraints in them.
#include "platform/printcore/internal/GpdReader.h"

#include <algorithm>
#include <cstdint>

#include "platform/kernel/internal/Machine.h"
#include "platform/printcore/internal/CoreFileSteps.h"

namespace QvPlatform {

namespace {

// Where a line stands: the file's number in the parser's list and the line (0 for the root);
// its text is made only for a message.
struct CGpdPlace
{
    uint32_t file = 0;
    uint32_t line = 0;
};

// One "*Keyword: value" entry and the block that follows it.
struct CGpdEntry
{
    std::string keyword; // without '*' and ':'
    std::string value;   // blanks trimmed, quotes kept
    CGpdPlace place;
    // Indexes into the parser's entry list rather than pointers, since the list may move its
    // entries as it grows.
    std::vector<size_t> children;
};

// "file line n" of a place; empty for the root.
std::string PlaceText(const std::vector<std::string>& files, CGpdPlace place)
{
    return place.line == 0 || place.file >= files.size() ? std::string()
                                                          : CoreLinePlace(files[place.file],
                                                                          place.line);
}

// Turns the text into a flat list of entries linked as a tree by child indexes. ParseFile cuts
// lines, ParseLine handles braces, and ParseEntry stores an entry or, for *Include:, runs
// ParseFile again on the other text with the same list and open blocks. Keywords other than
// Include get no meaning here; CGpdInterpreter gives them theirs. The first failure sets m_error
// and every caller returns false at once, so the text of that failure is the one that stays.
class CGpdParser
{
public:
    // Counts the entries of the root file and of its includes together, without the root entry.
    static constexpr size_t kMaxEntries = kMaxCoreFeatures * kMaxCoreOptions / 16;

    CGpdParser(const CoreIncludeReader& include, std::string& error)
        : m_include(include), m_error(error)
    {
        // Holding index 0 for the root lets m_lastEntry use 0 for "no entry that could take a
        // block", and gives top-level entries a parent like all others.
        m_entries.push_back({"", "", {}, {}}); // the root
    }

    bool ParseFile(std::string_view text, std::string_view fileName)
    {
        if (auto tooLarge = CoreFileTooLarge(text, fileName))
            return Fail(std::move(*tooLarge));
        // Every entry starts with a '*' (so do comments): room for them all at once, within the
        // bound on entries, spares the list its regrowth and the moves of every entry it made.
        const size_t stars = static_cast<size_t>(std::count(text.begin(), text.end(), '*'));
        m_entries.reserve(m_entries.size() + std::min(stars, kMaxEntries));
        // An included file starts with the blocks of its includer still open, so the test at the
        // end compares with this depth and not with zero.
        const size_t depth = m_open.size();
        const auto file = static_cast<uint32_t>(m_files.size());
        // The number taken just before is the index of this name. Names are only added, so places
        // made earlier stay right while includes are read.
        m_files.emplace_back(fileName);
        uint32_t lineNumber = 0;
        size_t pos = 0;
        // With <= an empty text still gives one empty line, and a text ending in a line break
        // gives an empty last one; both pass through ParseLine without effect.
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos)
                end = text.size();
            ++lineNumber;
            if (!ParseLine(text.substr(pos, end - pos), {file, lineNumber}))
                return false;
            pos = end + 1;
        }
        if (m_open.size() != depth)
            return Fail(std::string(fileName) + ": a block is not closed");
        return true;
    }

    const std::vector<CGpdEntry>& Entries() const { return m_entries; }
    // The names of the files read, by their number in the places.
    const std::vector<std::string>& Files() const { return m_files; }

private:
    bool Fail(std::string text)
    {
        m_error = std::move(text);
        return false;
    }

    // The entry whose block is innermost, or the root when no block is open.
    size_t Current() const { return m_open.empty() ? 0 : m_open.back(); }

    std::string Where(CGpdPlace place) const { return PlaceText(m_files, place); }

    bool ParseLine(std::string_view line, CGpdPlace place)
    {
        line = StripComment(line);
        // Braces are taken one at a time, so "} }" or "{ *Name: X" work on one line. An entry ends
        // the loop, because ParseEntry takes all the rest of the line.
        while (true) {
            line = TrimCoreText(line);
            if (line.empty())
                return true;
            if (line.front() == '{') {
                if (!Open(place))
                    return false;
                line.remove_prefix(1);
                continue;
            }
            if (line.front() == '}') {
                // Blocks at or below m_fileDepth belong to the including file. An included file
                // may close only what it opened itself.
                if (m_open.empty() || m_open.size() <= m_fileDepth)
                    return Fail(Where(place) + ": '}' without a block");
                m_open.pop_back();
                // The entry before this brace is finished with its block, so a '{' that follows
                // directly must not attach to it.
                m_lastEntry = 0;
                line.remove_prefix(1);
                continue;
            }
            if (line.front() != '*')
                return Fail(Where(place) + ": text outside an entry");
            return ParseEntry(line.substr(1), place);
        }
    }

    // Cuts at the first "*%" outside quotes: in *Name: "5*%" *% note the quoted pair stays and the
    // second one ends the line. The quote state starts afresh on each line.
    static std::string_view StripComment(std::string_view line)
    {
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (!quoted && line[i] == '*' && i + 1 < line.size() && line[i + 1] == '%')
                return line.substr(0, i);
        }
        return line;
    }

    bool ParseEntry(std::string_view rest, CGpdPlace place)
    {
        // The first colon splits the entry, so later ones stay in the value: "A: B:C" gives
        // keyword A and value "B:C".
        const size_t colon = rest.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return Fail(Where(place) + ": entry without ':'");
        std::string keyword(TrimCoreText(rest.substr(0, colon)));
        std::string_view value = TrimCoreText(rest.substr(colon + 1));
        bool opens = false;
        bool closes = false;
        // A block may open (or even close) on the entry's own line.
        if (!value.empty() && value.back() == '}' && value.find('{') != std::string_view::npos) {
            closes = true;
            value = TrimCoreText(value.substr(0, value.size() - 1));
        }
        std::string_view inner;
        // A value that both starts and ends with a quote is taken as quoted text, and a brace in
        // it is an ordinary character.
        if (const size_t brace = value.find('{');
            brace != std::string_view::npos && (value.front() != '"' || value.back() != '"')) {
            opens = true;
            inner = value.substr(brace + 1);
            value = TrimCoreText(value.substr(0, brace));
        }
        // Measured after the block is cut off, so a long one-line block does not count against the
        // value of its entry.
        if (value.size() > kMaxCoreValueBytes)
            return Fail(*CoreValueTooLong(value.size(), Where(place)));
        // Quoted text must end on its own line; an odd number of quotes means that it does not.
        if (std::count(value.begin(), value.end(), '"') % 2 != 0)
            return Fail(Where(place) + ": unterminated quoted text");

        // An include leaves no entry of its own. The entries of the other file become children of
        // the block that is open here, as if its lines stood in this place.
        if (keyword == "Include") {
            if (opens)
                return Fail(Where(place) + ": *Include: with a block");
            return Include(Unquote(value), place);
        }
        // The size includes the root, so > still lets exactly kMaxEntries real entries in.
        if (m_entries.size() > kMaxEntries)
            return Fail(Where(place) + ": too many entries");
        // Keyword and value are copied because the text of an included file is gone once Include
        // returns, while the entries live on.
        m_entries.push_back({std::move(keyword), std::string(value), place, {}});
        m_lastEntry = m_entries.size() - 1;
        // The parent is looked up by index after the push, which may have moved the list. Children
        // keep the order of the file.
        m_entries[Current()].children.push_back(m_lastEntry);
        // Open needs m_lastEntry to be the entry just stored. The inner text is then parsed as a
        // line of its own, so its entries land in the new block and may open further ones.
        if (opens) {
            if (!Open(place))
                return false;
            if (!ParseLine(inner, place))
                return false;
            if (closes) {
                if (m_open.empty())
                    return Fail(Where(place) + ": '}' without a block");
                m_open.pop_back();
                m_lastEntry = 0;
            }
        }
        return true;
    }

    // Makes the last entry the current block. A '{' on the line after its entry and one on the
    // same line both come through here.
    bool Open(CGpdPlace place)
    {
        // The test for children catches an entry that already got its block inside an included
        // file, since Include puts m_lastEntry back afterwards.
        if (m_lastEntry == 0 || !m_entries[m_lastEntry].children.empty())
            return Fail(Where(place) + ": '{' without an entry");
        if (m_open.size() >= static_cast<size_t>(kMaxCoreNesting))
            return Fail(Where(place) + ": blocks nested deeper than " +
                        std::to_string(kMaxCoreNesting));
        m_open.push_back(m_lastEntry);
        // Until the new block has an entry of its own, another '{' has nothing to belong to.
        m_lastEntry = 0;
        return true;
    }

    // Both saved values go back after the nested ParseFile. Without m_lastEntry, a '{' after the
    // include line would attach to the last entry of the included file instead of the entry before
    // the include.
    bool Include(std::string_view name, CGpdPlace place)
    {
        const auto text = ReadCoreInclude(m_include, name, Where(place), m_includes, m_error);
        if (!text)
            return false;
        const size_t savedDepth = m_fileDepth;
        const size_t savedLast = m_lastEntry;
        m_fileDepth = m_open.size();
        const bool ok = ParseFile(*text, name);
        m_fileDepth = savedDepth;
        m_lastEntry = savedLast;
        return ok;
    }

public:
    // Removes one pair of outer quotes and leaves other values as they are. The size test keeps a
    // single '"' from counting as both ends. The result is a view into the argument, so the
    // argument must outlive it.
    static std::string_view Unquote(std::string_view value)
    {
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            return value.substr(1, value.size() - 2);
        return value;
    }

private:
    // Held by reference like the error text, so both must outlive the parser.
    const CoreIncludeReader& m_include;
    std::string& m_error;
    std::vector<CGpdEntry> m_entries;
    std::vector<std::string> m_files;
    // Indexes of the entries whose blocks are open, outermost first.
    std::vector<size_t> m_open;
    size_t m_lastEntry = 0;
    // How many blocks were open when the current file began; 0 for the first file.
    size_t m_fileDepth = 0;
    int m_includes = 0;
};

// "PAIR(a, b)" (or "(a, b)").
std::optional<std::pair<int64_t, int64_t>> ParsePair(std::string_view value)
{
    // The prefix is optional: "PAIR(300, 150)" and "(300, 150)" both give 300 and 150. The sign is
    // not checked here, so callers test the range they need.
    if (value.starts_with("PAIR"))
        value.remove_prefix(4);
    value = TrimCoreText(value);
    if (value.size() < 2 || value.front() != '(' || value.back() != ')')
        return std::nullopt;
    value = value.substr(1, value.size() - 2);
    const size_t comma = value.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const auto first = ParseCoreNumber(value.substr(0, comma));
    const auto second = ParseCoreNumber(value.substr(comma + 1));
    if (!first || !second)
        return std::nullopt;
    return std::pair{static_cast<int64_t>(*first), static_cast<int64_t>(*second)};
}

// "F.O" or "LIST(F.O, G.P)".
std::optional<std::vector<std::pair<std::string, std::string>>>
ParseOptionList(std::string_view value)
{
    if (value.starts_with("LIST")) {
        value = TrimCoreText(value.substr(4));
        if (value.size() < 2 || value.front() != '(' || value.back() != ')')
            return std::nullopt;
        value = value.substr(1, value.size() - 2);
    }
    std::vector<std::pair<std::string, std::string>> members;
    size_t pos = 0;
    // A value without a comma goes round once, which covers the plain "F.O". An empty item has no
    // dot, so "LIST()" and a comma at the end fail, and a list that is returned has at least one
    // member.
    while (pos <= value.size()) {
        size_t end = value.find(',', pos);
        if (end == std::string_view::npos)
            end = value.size();
        const std::string_view item = TrimCoreText(value.substr(pos, end - pos));
        // The first dot separates the names: "A.B.C" is feature A with option "B.C".
        const size_t dot = item.find('.');
        if (dot == std::string_view::npos || dot == 0 || dot + 1 == item.size())
            return std::nullopt;
        members.emplace_back(std::string(item.substr(0, dot)), std::string(item.substr(dot + 1)));
        pos = end + 1;
    }
    return members;
}

// Walks the finished entry tree from the root and builds the description. Keywords it does not
// know are passed over, at the top and inside blocks. Constraints from all features gather in
// m_constraints, as text, because an option may name a feature that comes later in the file.
class CGpdInterpreter
{
public:
    CGpdInterpreter(const std::vector<CGpdEntry>& entries, const std::vector<std::string>& files,
                    std::string& error)
        : m_entries(entries), m_files(files), m_error(error)
    {}

    std::optional<CCoreParts> Run()
    {
        CCoreParts parts;
        CCoreDescription& description = parts.description;
        description.kind = QvEmu::EPrintCoreKind::Unidrv;
        const CGpdEntry& root = m_entries[0];
        // A pass of its own, so the units hold for every feature even when *MasterUnits: comes
        // after them. A pair that cannot be read or is out of range is ignored and the earlier one
        // stays; with several good ones the last wins. Values above 0 also keep ToMicrons from
        // dividing by zero.
        for (size_t index : root.children)
            if (m_entries[index].keyword == "MasterUnits")
                if (const auto pair = ParsePair(m_entries[index].value);
                    pair && pair->first > 0 && pair->second > 0 && pair->first <= 1'000'000 &&
                    pair->second <= 1'000'000)
                    m_masterUnits = *pair;

        for (size_t index : root.children) {
            const CGpdEntry& entry = m_entries[index];
            if (entry.keyword == "Feature") {
                if (!ReadFeature(entry, description))
                    return std::nullopt;
            } else if (entry.keyword == "InvalidCombination") {
                // The whole list is one constraint: LIST(A.X, B.Y, C.Z) adds a single entry with
                // three members. One member alone could not conflict with anything, hence the
                // minimum of two.
                const auto members = ParseOptionList(entry.value);
                if (!members || members->size() < 2)
                    return Fail(entry, "*InvalidCombination: needs a LIST of two or more");
                m_constraints.push_back({*members});
            } else if (entry.keyword == "TTFS") {
                ReadFontSubstitution(entry, description);
            } else if (entry.keyword == "Option") {
                return Fail(entry, "*Option: outside a *Feature:");
            }
        }
        if (description.features.empty()) {
            m_error = "the file declares no *Feature:";
            return std::nullopt;
        }
        parts.constraints = std::move(m_constraints);
        return parts;
    }

private:
    // Returns nullopt so that Run can return the call itself. The methods with a bool result call
    // it for the message and then return false.
    std::nullopt_t Fail(const CGpdEntry& entry, std::string_view text)
    {
        m_error = PlaceText(m_files, entry.place) + ": " + std::string(text);
        return std::nullopt;
    }

    // An inch has 25400 microns and units is the number of master units in an inch. With 1200
    // units, 10200 becomes 10200 * 25400 / 1200 = 215900. Multiplying first keeps the precision;
    // the division drops any fraction.
    LONG ToMicrons(int64_t value, int64_t units) const
    {
        return static_cast<LONG>(value * 25400 / units);
    }

    // Fills a local feature and adds it to the description only when it is complete. Its keyword
    // must be set before the options are read, because ReadOption puts it into their constraints.
    bool ReadFeature(const CGpdEntry& entry, CCoreDescription& description)
    {
        CCoreFeature feature;
        feature.keyword = CGpdParser::Unquote(entry.value);
        if (feature.keyword.empty() || description.FindFeature(feature.keyword)) {
            Fail(entry, "feature without a name or declared twice");
            return false;
        }
        if (description.features.size() >= kMaxCoreFeatures) {
            Fail(entry, "too many features");
            return false;
        }
        // Children may come in any order. If Name or DefaultOption is repeated the last one
        // counts, and the default is not compared with the options here.
        for (size_t index : entry.children) {
            const CGpdEntry& child = m_entries[index];
            if (child.keyword == "Name")
                feature.displayName = Utf8ToUtf16(CGpdParser::Unquote(child.value));
            else if (child.keyword == "DefaultOption")
                feature.defaultOption = CGpdParser::Unquote(child.value);
            else if (child.keyword == "Option" && !ReadOption(child, feature, description))
                return false;
        }
        if (feature.options.empty()) {
            Fail(entry, "feature has no *Option:");
            return false;
        }
        description.features.push_back(std::move(feature));
        return true;
    }

    // Adds one option to the feature. Constraints go to m_constraints and a custom size goes to
    // the description, so this changes more than the feature it is given.
    bool ReadOption(const CGpdEntry& entry, CCoreFeature& feature, CCoreDescription& description)
    {
        CCoreOption option;
        option.keyword = CGpdParser::Unquote(entry.value);
        for (const CCoreOption& other : feature.options)
            if (other.keyword == option.keyword) {
                Fail(entry, "option declared twice");
                return false;
            }
        if (option.keyword.empty() || feature.options.size() >= kMaxCoreOptions) {
            Fail(entry, "option without a name, or too many options");
            return false;
        }
        // Kept until all children are read, because the two halves of each couple may come in
        // either order and are of use only together.
        std::optional<std::pair<int64_t, int64_t>> origin, area, minSize, maxSize;
        for (size_t index : entry.children) {
            const CGpdEntry& child = m_entries[index];
            // Reads the current child into out and sets the message itself, so the callers only
            // return false. Zero is allowed, as an origin may lie on the edge.
            const auto pairOf = [&](std::optional<std::pair<int64_t, int64_t>>& out) {
                out = ParsePair(child.value);
                if (!out || out->first < 0 || out->second < 0) {
                    Fail(child, "expects PAIR(x, y) of numbers not below 0");
                    return false;
                }
                return true;
            };
            if (child.keyword == "Name") {
                option.displayName = Utf8ToUtf16(CGpdParser::Unquote(child.value));
            } else if (child.keyword == "PageDimensions") {
                std::optional<std::pair<int64_t, int64_t>> size;
                if (!pairOf(size))
                    return false;
                option.paperSize = SIZE{ToMicrons(size->first, m_masterUnits.first),
                                        ToMicrons(size->second, m_masterUnits.second)};
            } else if (child.keyword == "PrintableOrigin") {
                if (!pairOf(origin))
                    return false;
            } else if (child.keyword == "PrintableArea") {
                if (!pairOf(area))
                    return false;
            } else if (child.keyword == "MinSize") {
                if (!pairOf(minSize))
                    return false;
            } else if (child.keyword == "MaxSize") {
                if (!pairOf(maxSize))
                    return false;
            } else if (child.keyword == "Constraints") {
                const auto members = ParseOptionList(child.value);
                if (!members) {
                    Fail(child, "*Constraints: expects F.O or LIST(F.O, ...)");
                    return false;
                }
                // Each member makes its own pair with this option: LIST(B.Y, C.Z) inside option X
                // of feature A adds A.X with B.Y and A.X with C.Z. That differs from
                // *InvalidCombination:, which keeps its list whole.
                for (const auto& member : *members)
                    m_constraints.push_back({{{feature.keyword, option.keyword}, member}});
            }
        }
        if (origin && area) {
            const LONG x = ToMicrons(origin->first, m_masterUnits.first);
            const LONG y = ToMicrons(origin->second, m_masterUnits.second);
            const LONG w = ToMicrons(area->first, m_masterUnits.first);
            const LONG h = ToMicrons(area->second, m_masterUnits.second);
            // RECT takes left, top, right, bottom, and top is the larger y here. At 1200 units,
            // origin (300, 150) and area (9600, 12900) give x 6350, y 3175, w 203200, h 273050, so
            // the result is {6350, 276225, 209550, 3175}.
            option.imageableArea = RECT{x, y + h, x + w, y};
        }
        // The description holds one set of custom size limits, so the first option with both sizes
        // provides it and later ones change nothing.
        if (minSize && maxSize && !description.customSizeParams) {
            std::array<CUSTOMSIZEPARAM, CUSTOMPARAM_MAX> params{};
            // Each entry is order, smallest and largest value. Width and height get their limits
            // from the file; the offsets and the orientation are fixed at 0 to 0.
            params[CUSTOMPARAM_WIDTH] = {1, ToMicrons(minSize->first, m_masterUnits.first),
                                         ToMicrons(maxSize->first, m_masterUnits.first)};
            params[CUSTOMPARAM_HEIGHT] = {2, ToMicrons(minSize->second, m_masterUnits.second),
                                          ToMicrons(maxSize->second, m_masterUnits.second)};
            params[CUSTOMPARAM_WIDTHOFFSET] = {3, 0, 0};
            params[CUSTOMPARAM_HEIGHTOFFSET] = {4, 0, 0};
            params[CUSTOMPARAM_ORIENTATION] = {5, 0, 0};
            description.customSizeParams = params;
        }
        feature.options.push_back(std::move(option));
        return true;
    }

    void ReadFontSubstitution(const CGpdEntry& entry, CCoreDescription& description)
    {
        std::u16string trueType, device;
        for (size_t index : entry.children) {
            const CGpdEntry& child = m_entries[index];
            if (child.keyword == "TTFontName")
                trueType = Utf8ToUtf16(CGpdParser::Unquote(child.value));
            else if (child.keyword == "DevFontName")
                device = Utf8ToUtf16(CGpdParser::Unquote(child.value));
        }
        // A substitution with only one of its two names is dropped without an error.
        if (!trueType.empty() && !device.empty())
            description.fontSubstitutions.emplace_back(std::move(trueType), std::move(device));
    }

    // References into the parser, which must outlive this object.
    const std::vector<CGpdEntry>& m_entries;
    const std::vector<std::string>& m_files;
    std::string& m_error;
    // Units in an inch for x and y, used when the file gives no usable *MasterUnits:.
    std::pair<int64_t, int64_t> m_masterUnits{1200, 1200};
    std::vector<CCoreConstraintText> m_constraints;
};

} // namespace

// Stops before FinishCoreDescription, so a caller gets the constraints still as names. The parser
// stays alive until Run has returned, and the parts own their data.
std::optional<CCoreParts> ReadGpdParts(std::string_view text, std::string_view fileName,
                                       const CoreIncludeReader& include, std::string& error)
{
    CGpdParser parser(include, error);
    if (!parser.ParseFile(text, fileName))
        return std::nullopt;
    return CGpdInterpreter(parser.Entries(), parser.Files(), error).Run();
}

std::optional<CCoreDescription> ReadGpd(std::string_view text, std::string_view fileName,
                                        const CoreIncludeReader& include, std::string& error)
{
    auto parts = ReadGpdParts(text, fileName, include, error);
    if (!parts || !FinishCoreDescription(parts->description, parts->constraints, error))
        return std::nullopt;
    // The description is a member of parts and not a local of its own, so without the move it
    // would be copied.
    return std::move(parts->description);
}

} // namespace QvPlatform
