// The core description's finishing steps shared by the GPD and PPD readers.
#include "platform/printcore/internal/PrintCoreDescription.h"

#include <charconv>
#include <cmath>

namespace QvPlatform {

namespace {

using QvEmu::EPrintCoreKind;

// The core's own features, which no description file declares.
struct CSyntheticRow
{
    const char* keyword;
    bool unidrv;
    bool postScript;
    ECoreValueKind kind;
    const char* options; // blank-separated; the first is the default
};
// The order of the rows is the order in which the features are appended, and so fixes their
// indexes. The rows with an empty option list are the free-text ones; they end up with no options
// and get a default text instead.
constexpr CSyntheticRow kSynthetic[] = {
    {"%CustomPageSize", false, true, ECoreValueKind::Text, ""},
    {"%MetafileSpooling", true, true, ECoreValueKind::PickOne, "True False"},
    {"%PageOrientation", false, true, ECoreValueKind::PickOne,
     "Portrait Landscape RotatedLandscape"},
    {"%PagePerSheet", false, true, ECoreValueKind::PickOne, "1 2 4 6 9 16 Booklet"},
    {"%PSMemory", false, true, ECoreValueKind::Text, ""},
};

// The comparison is exact, so an option spelled "none" or "OFF" counts as an on option.
bool IsOffOption(std::string_view option)
{
    return option == "None" || option == "False" || option == "Off";
}

// Works in whole points, the unit of the option's text. A limit of 200000 micrometres on the width
// is 566.9 points, so the default width of 612 becomes 566.
std::string DefaultCustomPageSize(const CCoreDescription& description)
{
    // Letter, brought inside the custom size limits.
    double width = 612;
    double height = 792;
    if (description.customSizeParams) {
        const auto& params = *description.customSizeParams;
        const auto clampPoints = [](double value, const CUSTOMSIZEPARAM& param) {
            const double low = param.lMinVal * 72.0 / 25400.0;
            const double high = param.lMaxVal * 72.0 / 25400.0;
            // Rounds inward, up at the low limit and down at the high one, so that the whole
            // number stays inside the limits. Rounding 566.9 to the nearest point would give 567
            // and pass the maximum.
            return value < low ? std::ceil(low) : value > high ? std::floor(high) : value;
        };
        width = clampPoints(width, params[CUSTOMPARAM_WIDTH]);
        height = clampPoints(height, params[CUSTOMPARAM_HEIGHT]);
    }
    // The casts lose nothing: each length is either the whole starting value or the result of ceil
    // or floor.
    return std::to_string(static_cast<long long>(width)) + " " +
           std::to_string(static_cast<long long>(height)) + " 0 0 ShortEdge";
}

// A *FreeVM of 8388608 gives "8192". Values under 1024 would come out as 0 kilobytes, so they take
// the fixed default, as do a missing keyword and text that ParseCoreNumber refuses.
std::string DefaultPsMemory(const CCoreDescription& description)
{
    // *FreeVM is in bytes, the option in kilobytes.
    if (auto found = description.baseAttributes.find("FreeVM");
        found != description.baseAttributes.end())
        if (auto bytes = ParseCoreNumber(found->second); bytes && *bytes >= 1024)
            return std::to_string(static_cast<long long>(*bytes / 1024));
    return "4096";
}

// Appends after the declared features, so the indexes of those do not move. For Unidrv only
// %MetafileSpooling is added; PostScript gets the whole table.
void AddSyntheticFeatures(CCoreDescription& description)
{
    for (const CSyntheticRow& row : kSynthetic) {
        const bool wanted =
            description.kind == EPrintCoreKind::Unidrv ? row.unidrv : row.postScript;
        // A feature already present under the same keyword is kept as it is, so keywords are not
        // doubled here.
        if (!wanted || description.FindFeature(row.keyword))
            continue;
        CCoreFeature feature;
        feature.keyword = row.keyword;
        feature.kind = row.kind;
        feature.synthetic = true;
        for (std::string_view word : SplitCoreWords(row.options))
            feature.options.push_back({std::string(word), {}, {}, {}});
        // Text rows have no words and leave defaultOption empty.
        if (!feature.options.empty())
            feature.defaultOption = feature.options.front().keyword;
        if (feature.keyword == "%CustomPageSize")
            feature.defaultText = DefaultCustomPageSize(description);
        else if (feature.keyword == "%PSMemory")
            feature.defaultText = DefaultPsMemory(description);
        description.features.push_back(std::move(feature));
    }
}

} // namespace

// Exact, case-sensitive match; the first of equal keywords wins.
std::optional<size_t> CCoreDescription::FindFeature(std::string_view keyword) const
{
    for (size_t i = 0; i < features.size(); ++i)
        if (features[i].keyword == keyword)
            return i;
    return std::nullopt;
}

// The feature index must be in range, since it is not checked here.
std::optional<size_t> CCoreDescription::FindOption(size_t feature, std::string_view keyword) const
{
    const auto& options = features[feature].options;
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].keyword == keyword)
            return i;
    return std::nullopt;
}

// Meant to run once per description: constraints are appended to those already there, so a second
// run would double them. On failure the description is left partly finished and must not be used.
bool FinishCoreDescription(CCoreDescription& description,
                           const std::vector<CCoreConstraintText>& constraints, std::string& error)
{
    // Comes first so that the feature bound counts the added features and a constraint may name
    // them.
    AddSyntheticFeatures(description);
    if (description.features.size() > kMaxCoreFeatures) {
        error = "more than " + std::to_string(kMaxCoreFeatures) + " features";
        return false;
    }

    for (CCoreFeature& feature : description.features) {
        // An index of 0 must name a real option in every PickOne feature, so one without options
        // is refused before defaults are resolved.
        if (feature.kind == ECoreValueKind::PickOne && feature.options.empty()) {
            error = "feature " + feature.keyword + " has no option";
            return false;
        }
        // A default that names no option falls back to the first, as the core drivers do.
        feature.defaultIndex = 0;
        for (size_t i = 0; i < feature.options.size(); ++i)
            if (feature.options[i].keyword == feature.defaultOption)
                feature.defaultIndex = i;
        // Rewritten so that the name and the index agree, also after falling back to the first
        // option.
        if (!feature.options.empty())
            feature.defaultOption = feature.options[feature.defaultIndex].keyword;
        // The name arrays hold pointers into the keyword strings. They go stale when options or
        // features are added or removed later, and in a copy they would still point into the
        // original.
        feature.optionNames.clear();
        for (const CCoreOption& option : feature.options)
            feature.optionNames.push_back(option.keyword.c_str());
    }
    description.featureNames.clear();
    for (const CCoreFeature& feature : description.features)
        description.featureNames.push_back(feature.keyword.c_str());

    // An option left open in a constraint stands for each of the feature's "on" options.
    for (const CCoreConstraintText& text : constraints) {
        std::vector<std::vector<std::pair<size_t, size_t>>> choices;
        for (const auto& [featureName, optionName] : text.members) {
            const auto feature = description.FindFeature(featureName);
            // A free-text feature is refused too: it has no option index to pair with.
            if (!feature || description.features[*feature].kind != ECoreValueKind::PickOne) {
                error = "constraint names an unknown feature " + featureName;
                return false;
            }
            std::vector<std::pair<size_t, size_t>> options;
            if (optionName.empty()) {
                const auto& all = description.features[*feature].options;
                // When all options of the feature are off options, the list stays empty and the
                // whole constraint expands to nothing.
                for (size_t i = 0; i < all.size(); ++i)
                    if (!IsOffOption(all[i].keyword))
                        options.emplace_back(*feature, i);
            } else if (const auto option = description.FindOption(*feature, optionName)) {
                options.emplace_back(*feature, *option);
            } else {
                error = "constraint names an unknown option " + featureName + "." + optionName;
                return false;
            }
            choices.push_back(std::move(options));
        }
        // Every combination of the choices is one constraint.
        std::vector<CCoreConstraint> expanded(1);
        // Starts from one empty constraint and lengthens each partial one by each choice of the
        // next member. An open feature with None, Long and Short, paired with one named option,
        // gives 2 x 1 = 2 constraints.
        for (const auto& options : choices) {
            std::vector<CCoreConstraint> next;
            for (const CCoreConstraint& partial : expanded)
                for (const auto& member : options) {
                    CCoreConstraint grown = partial;
                    grown.members.push_back(member);
                    next.push_back(std::move(grown));
                }
            expanded = std::move(next);
            // Tested after each member, not once at the end, so that an oversized product stops
            // before the next member multiplies it again.
            if (expanded.size() + description.constraints.size() > kMaxCoreConstraints) {
                error = "more than " + std::to_string(kMaxCoreConstraints) + " constraints";
                return false;
            }
        }
        for (CCoreConstraint& constraint : expanded)
            if (constraint.members.size() >= 2)
                description.constraints.push_back(std::move(constraint));
    }
    // Built last, when the constraint indexes are final. Each feature gets a list, possibly empty.
    description.constraintsOf.assign(description.features.size(), {});
    for (size_t i = 0; i < description.constraints.size(); ++i)
        for (const auto& member : description.constraints[i].members) {
            // Since i only rises, looking at the last entry is enough to keep a constraint that
            // names two options of one feature from being listed twice.
            auto& list = description.constraintsOf[member.first];
            if (list.empty() || list.back() != i)
                list.push_back(i);
        }
    return true;
}

// The whole text must be a number, so "12pt" gives nothing.
std::optional<double> ParseCoreNumber(std::string_view text)
{
    text = TrimCoreText(text);
    // from_chars accepts a minus sign but no leading plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", hence the finite test. The limit of 1e9 lets callers
    // convert the value to a 64-bit integer without overflow.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        std::fabs(value) > 1e9)
        return std::nullopt;
    return value;
}

// The words are views into the text, which must outlive them. Runs of blanks yield no empty words,
// and blank text yields an empty list.
std::vector<std::string_view> SplitCoreWords(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(" \t\r\n", pos);
        if (start == std::string_view::npos)
            break;
        size_t end = text.find_first_of(" \t\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        words.push_back(text.substr(start, end - start));
        pos = end;
    }
    return words;
}

// Returns a view into the same text; text made up of blanks only gives an empty view.
std::string_view TrimCoreText(std::string_view text)
{
    // A plain loop: the set search tests each character against the set through memchr.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t start = 0, end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

} // namespace QvPlatform
