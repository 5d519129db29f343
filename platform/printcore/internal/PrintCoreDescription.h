// What the core driver knows of its GPD or PPD file: features, options, constraints and the
// attributes its helper interfaces answer, with the bounds that every reader applies.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"
#include "platform/emu/EmuPrintCore.h"

namespace QvPlatform {

// Bounds of a core description file; a file beyond them is refused with a clear text.
inline constexpr size_t kMaxCoreFileBytes = size_t{4} << 20; // each file, includes too
inline constexpr int kMaxCoreNesting = 16;                   // braces (GPD), groups (PPD)
inline constexpr int kMaxCoreIncludes = 16;                  // included files in all
inline constexpr size_t kMaxCoreFeatures = 1024;
inline constexpr size_t kMaxCoreOptions = 1024; // per feature
inline constexpr size_t kMaxCoreConstraints = 16384;
inline constexpr size_t kMaxCoreValueBytes = 64 * 1024; // one (quoted) value
inline constexpr size_t kCoreTextSlotBytes = 64;        // stored text of a free-text feature

struct CCoreOption
{
    std::string keyword;
    std::u16string displayName;        // empty when the file gives none
    std::optional<SIZE> paperSize;     // micrometres, width then length
    std::optional<RECT> imageableArea; // micrometres: left, bottom, right, top from top left
};

enum class ECoreValueKind
{
    PickOne,
    Text
};

struct CCoreFeature
{
    std::string keyword;
    std::u16string displayName; // empty when the file gives none
    std::string uiType = "PickOne";
    std::string openGroup; // the enclosing PPD OpenGroup, empty outside one
    ECoreValueKind kind = ECoreValueKind::PickOne;
    std::vector<CCoreOption> options;
    std::string defaultOption; // as the file names it; checked by FinishCoreDescription
    size_t defaultIndex = 0;
    std::string defaultText; // Text features
    bool synthetic = false;  // one of the core's own '%' features

    std::vector<PCSTR> optionNames; // filled by FinishCoreDescription
};

// Options that may not all be selected at once: (feature index, option index) pairs.
struct CCoreConstraint
{
    std::vector<std::pair<size_t, size_t>> members;
};

class CCoreDescription
{
public:
    QvEmu::EPrintCoreKind kind = QvEmu::EPrintCoreKind::Unidrv;
    std::vector<CCoreFeature> features;
    std::vector<CCoreConstraint> constraints;
    std::map<std::string, std::string, std::less<>> baseAttributes; // PPD main keywords
    std::optional<std::array<CUSTOMSIZEPARAM, CUSTOMPARAM_MAX>> customSizeParams;
    std::optional<RECT> hwMargins; // micrometres: left, bottom, right, top
    std::vector<std::pair<std::u16string, std::u16string>> fontSubstitutions;

    std::vector<PCSTR> featureNames; // filled by FinishCoreDescription
    // Per feature, the indexes of the constraints that name it; filled by FinishCoreDescription.
    std::vector<std::vector<size_t>> constraintsOf;

    [[nodiscard]] std::optional<size_t> FindFeature(std::string_view keyword) const;
    [[nodiscard]] std::optional<size_t> FindOption(size_t feature, std::string_view keyword) const;
};

// A constraint as the file writes it, resolved by FinishCoreDescription: feature and option
// keywords; an empty option stands for every option but "None", "False" and "Off".
struct CCoreConstraintText
{
    std::vector<std::pair<std::string, std::string>> members;
};

// What a reader makes of a file before FinishCoreDescription: the description as the file
// declares it and its constraints as written.
struct CCoreParts
{
    CCoreDescription description;
    std::vector<CCoreConstraintText> constraints;
};

// Adds the core's own '%' features, resolves the defaults and the constraints, fills the name
// arrays. False with a text when a constraint names a feature or option the file lacks, or a
// bound is passed.
[[nodiscard]] bool FinishCoreDescription(CCoreDescription& description,
                                         const std::vector<CCoreConstraintText>& constraints,
                                         std::string& error);

// Decimal text with an optional sign and fraction (PPD numbers); nothing for other text.
[[nodiscard]] std::optional<double> ParseCoreNumber(std::string_view text);
// Splits on blanks (space, tab, CR, LF).
[[nodiscard]] std::vector<std::string_view> SplitCoreWords(std::string_view text);
[[nodiscard]] std::string_view TrimCoreText(std::string_view text);

} // namespace QvPlatform
