// The device's staple and punch position codes, worked out from the staple and punch menus, the
// position patterns, mixed-size printing, the orientation and the pages per sheet.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Qvpf {

class IDeviceModelMgr;

// Made on the stack for one question; reads the current settings through the manager (not
// owned) and keeps nothing between calls. A code is one of the device's fixed words; none means
// that no code applies.
class CFinishingPosition
{
public:
    explicit CFinishingPosition(IDeviceModelMgr* model) : m_model(model) {}

    // "TWO", "THREE", "FOUR" or "COIL" from `PunchHoleInMenu`.
    [[nodiscard]] std::optional<std::string_view> GetPunchHoles() const;
    // "NONE", "LEFT", "TOP", "BOTTOM" or "RIGHT"; none also when `PunchHoleInMenu` does not read.
    [[nodiscard]] std::optional<std::string_view> GetPunchEdge() const;
    // "NONE", a corner ("TOPLEFT" ...) or an edge with two ("LEFTDUAL" ...) or four ("LEFTQUAD"
    // ...) staples; none also when `StapleInMenu` does not read.
    [[nodiscard]] std::optional<std::string_view> GetStaplePosition() const;
    // True when `EnableMixSizePrint` is "True".
    [[nodiscard]] bool IsMixSizePrintOn() const;

private:
    // The current option; none when the feature does not read.
    [[nodiscard]] std::optional<std::string> Read(const char* feature) const;
    [[nodiscard]] bool IsLargeMixPage() const;
    [[nodiscard]] bool IsPortraitSheet() const;
    [[nodiscard]] bool IsSecondPatternFitted() const;
    [[nodiscard]] std::optional<std::string_view> GetOneStaple() const;
    [[nodiscard]] std::optional<std::string_view> GetTwoStaples() const;
    [[nodiscard]] std::optional<std::string_view> GetFourStaples() const;
    // The mixed-size rules: a fixed code for a large mixed page (unless `large` is none), else
    // `portrait` or `other` by `Orientation`, none when that does not read.
    [[nodiscard]] std::optional<std::string_view>
    GetMixStaples(std::optional<std::string_view> large, std::string_view portrait,
                  std::string_view other) const;
    [[nodiscard]] std::optional<std::string_view> GetBindPositionStaples(bool oneStaple) const;

    IDeviceModelMgr* m_model;
};

} // namespace Qvpf
