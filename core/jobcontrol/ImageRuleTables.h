// The device's decision tables for screening, colour processing and resolution: each setting is
// reduced to a one-bit code, and the first rule whose masks all meet the codes gives the numbers.
#pragma once

#include <cstdint>
#include <span>

namespace Qvpf {

// The one-bit codes of the condition fields; 0 is a setting that could not be read or is not
// listed, which no rule matches. kAnyCode matches every non-zero code.
namespace ImageCode {
inline constexpr uint16_t kAnyCode = 0xFF;
// Mode: "Recommended" (PCL XL) or "General" (RDK), then the adjustment modes.
inline constexpr uint16_t kRecommended = 1;
inline constexpr uint16_t kIcm = 2;
inline constexpr uint16_t kCms = 4;
inline constexpr uint16_t kComplementary = 8;
// Output colour.
inline constexpr uint16_t kAuto = 1;
inline constexpr uint16_t kGray = 2;
inline constexpr uint16_t kDualColor = 4;
// Image quality.
inline constexpr uint16_t kStandard = 1;
inline constexpr uint16_t kHighQuality = 2;
inline constexpr uint16_t kHighResolution = 4;
inline constexpr uint16_t kHalfSpeed = 8;
// Image type.
inline constexpr uint16_t kTypeStandard = 1;
inline constexpr uint16_t kPhoto = 2;
inline constexpr uint16_t kPresentation = 4;
inline constexpr uint16_t kWeb = 8;
inline constexpr uint16_t kCad = 16;
inline constexpr uint16_t kPop = 32;
inline constexpr uint16_t kTypeOff = 64;
// Screen.
inline constexpr uint16_t kScreenAuto = 1;
inline constexpr uint16_t kFineness = 2;
inline constexpr uint16_t kScreenStandard = 4;
inline constexpr uint16_t kGradation = 8;
inline constexpr uint16_t kOriginal1 = 16;
inline constexpr uint16_t kOriginal2 = 32;
// On/off fields (guarantee, halftone, natural picture) and the dual-colour mode.
inline constexpr uint16_t kOn = 1;
inline constexpr uint16_t kOff = 2;
inline constexpr uint16_t kLightness = 1;
inline constexpr uint16_t kSaturation = 2;
} // namespace ImageCode

struct ScreeningCondition
{
    uint16_t mode = 0;
    uint16_t outputColor = 0;
    uint16_t quality = 0;
    uint16_t imageType = 0;
    uint16_t screen = 0;
    uint16_t guarantee = 0;
    uint16_t halftone = 0;
};

// Masks in the condition's order, then the screen numbers; 0 writes no line for its key.
struct ScreeningRule
{
    ScreeningCondition mask;
    uint32_t tscr = 0;
    uint32_t gscr = 0;
    uint32_t iscr = 0;
};

struct ColorProcessingCondition
{
    uint16_t mode = 0;
    uint16_t outputColor = 0;
    uint16_t quality = 0;
    uint16_t imageType = 0;
    uint16_t guarantee = 0;
    uint16_t dualColorMode = 0;
    uint16_t naturalPicture = 0;
};

struct ColorProcessingRule
{
    ColorProcessingCondition mask;
    uint32_t tcpr = 0;
    uint32_t gcpr = 0;
    uint32_t icpr = 0;
    uint32_t tucr = 0;
    uint32_t gucr = 0;
    uint32_t iucr = 0;
};

struct ResolutionCondition
{
    uint16_t quality = 0;
    uint16_t outputColor = 0;
    uint16_t halftone = 0;
    uint16_t guarantee = 0;
};

// DRDM: 1 "RASTER", 2 "QCIFAST", 4 "QCIQUALITY"; DDQM: 1 "STANDARD", 2 "HIGHQUALITY"; 0 none.
struct ResolutionRule
{
    ResolutionCondition mask;
    uint32_t resolution = 0; // dpi
    uint32_t bitsPerPixel = 0;
    uint32_t drdm = 0;
    uint32_t ddqm = 0;
};

// The tables, named by the imager types that choose them.
enum class EScreeningTable
{
    Kelos,  // "Kelos", "VARIRA"
    Laser,  // "VUDLaser"
    Zero,   // "ZUVO"
    Mono,   // "Mono"
    KelosV2 // "KelosV2"
};
enum class EColorProcessingTable
{
    Kelos, // "Kelos", "VARIRA", "VUDLaser", "KelosV2"
    Zero   // "ZUVO"
};
enum class EResolutionTable
{
    Kelos,  // "Kelos"
    Vud,    // "VARIRA", "VUDLaser"
    Zero,   // "ZUVO"
    Mono,   // "Mono"
    KelosV2 // "KelosV2"
};

[[nodiscard]] std::span<const ScreeningRule> ScreeningTable(EScreeningTable table);
[[nodiscard]] std::span<const ColorProcessingRule>
ColorProcessingTable(EColorProcessingTable table);
[[nodiscard]] std::span<const ResolutionRule> ResolutionTable(EResolutionTable table);

// The first rule whose every mask shares a bit with its field; null when none does.
[[nodiscard]] const ScreeningRule* FindRule(std::span<const ScreeningRule> rules,
                                            const ScreeningCondition& condition);
[[nodiscard]] const ColorProcessingRule* FindRule(std::span<const ColorProcessingRule> rules,
                                                  const ColorProcessingCondition& condition);
[[nodiscard]] const ResolutionRule* FindRule(std::span<const ResolutionRule> rules,
                                             const ResolutionCondition& condition);

// Whether one rule meets the condition.
[[nodiscard]] bool Matches(const ScreeningCondition& mask, const ScreeningCondition& condition);
[[nodiscard]] bool Matches(const ColorProcessingCondition& mask,
                           const ColorProcessingCondition& condition);
[[nodiscard]] bool Matches(const ResolutionCondition& mask, const ResolutionCondition& condition);

} // namespace Qvpf
