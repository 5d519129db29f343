// The staple and punch position codes.
#include "core/jobcontrol/CFinishingPosition.h"

#include <span>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/internal/OptionWords.h"

namespace Qvpf {
namespace {

// Turns the staple and punch settings into the device's position words, mostly by looking option
// names up in the tables below. The public getters read the menu option first and answer the "off"
// value at once, then apply the mixed-size rules, and use the pattern tables when those rules do
// not decide. The settings are read afresh through Read for each question, so two calls can differ
// if an option changes in between. A setting that does not read becomes an empty optional, which
// the helpers treat either as "not set" or as "no code".
constexpr OptionWord kPunchHoles[] = {
    {"2Hole", "TWO"},      {"3Hole", "THREE"},       {"4Hole", "FOUR"},
    {"CoilPunch", "COIL"}, {"CoilPunchTab", "COIL"},
};

// The edge patterns of `2Staple`, which also place the punch holes.
constexpr OptionWord kPunchEdges[] = {
    {"P_L_L_T", "LEFT"},
    {"P_T_L_R", "TOP"},
    {"P_B_L_L", "BOTTOM"},
    {"P_R_L_B", "RIGHT"},
};
// The two-staple, four-staple and punch-edge tables share the pattern names of `2Staple`, so a new
// pattern needs a row in all three: "P_T_L_R" gives TOPDUAL, TOPQUAD and TOP.
constexpr OptionWord kTwoStaples[] = {
    {"P_L_L_T", "LEFTDUAL"},
    {"P_T_L_R", "TOPDUAL"},
    {"P_B_L_L", "BOTTOMDUAL"},
    {"P_R_L_B", "RIGHTDUAL"},
};
constexpr OptionWord kFourStaples[] = {
    {"P_L_L_T", "LEFTQUAD"},
    {"P_T_L_R", "TOPQUAD"},
    {"P_B_L_L", "BOTTOMQUAD"},
    {"P_R_L_B", "RIGHTQUAD"},
};
// `1Staple` corners; "P_TL_L_TL" follows the sheet instead.
constexpr OptionWord kOneStaple[] = {
    {"P_TL_L_TR", "TOPLEFT"},
    {"P_BL_L_TL", "BOTTOMLEFT"},
    {"P_TR_L_BR", "TOPRIGHT"},
    {"P_BR_L_BL", "BOTTOMRIGHT"},
};

// Mixed-size pages this large are stapled and punched along their left edge.
constexpr std::string_view kLargeMixPages[] = {"A3", "B4", "Tabloid", "8KAI", "8KAI_GCO"};
// N-up layouts that turn the pages on the sheet.
constexpr std::string_view kTurningLayouts[] = {"2Up", "6Up", "8Up", "32Up"};

bool IsOneOf(std::string_view value, std::span<const std::string_view> list)
{
    for (std::string_view entry : list)
        if (entry == value)
            return true;
    return false;
}

// Both spellings lead to the same position words; the code returned does not tell them apart.
bool IsOneStaple(std::string_view staple)
{
    return staple == "Staple1" || staple == "Stapless1";
}

bool IsTwoStaples(std::string_view staple)
{
    return staple == "Staple2" || staple == "Stapless2";
}

} // namespace

std::optional<std::string> CFinishingPosition::Read(const char* feature) const
{
    std::string option;
    if (m_model == nullptr || m_model->GetCurrentOptionString(feature, option) != S_OK)
        return std::nullopt;
    return option;
}

bool CFinishingPosition::IsMixSizePrintOn() const
{
    // An empty optional compares unequal to any string, so a setting that cannot be read counts as
    // off here and in the similar tests below.
    return Read("EnableMixSizePrint") == "True";
}

bool CFinishingPosition::IsLargeMixPage() const
{
    const std::optional<std::string> page = Read("MixPageSize_RM");
    return page && IsOneOf(*page, kLargeMixPages);
}

bool CFinishingPosition::IsSecondPatternFitted() const
{
    return Read("pfsst_MixSizeSettingPattern") == "Second" && Read("FitToOrientation") == "On";
}

// Starts from the orientation, taken as portrait when it does not read, and flips it for layouts
// that turn the pages: Landscape with 2Up counts as portrait, Portrait with 2Up does not.
bool CFinishingPosition::IsPortraitSheet() const
{
    bool portrait = true;
    if (const std::optional<std::string> orientation = Read("Orientation"))
        portrait = *orientation == "Portrait";
    if (const std::optional<std::string> layout = Read("MultipleUp");
        layout && IsOneOf(*layout, kTurningLayouts))
        portrait = !portrait;
    return portrait;
}

std::optional<std::string_view> CFinishingPosition::GetPunchHoles() const
{
    const std::optional<std::string> punch = Read("PunchHoleInMenu");
    return punch ? WordOf(kPunchHoles, *punch) : std::nullopt;
}

std::optional<std::string_view> CFinishingPosition::GetPunchEdge() const
{
    const std::optional<std::string> punch = Read("PunchHoleInMenu");
    if (!punch)
        return std::nullopt;
    if (*punch == "None")
        return "NONE";
    // The large page is tested before the second pattern, so an A3 page is punched LEFT even when
    // that pattern is fitted. If the page size or, further down, the orientation does not read,
    // control falls through to the `2Staple` pattern table.
    if (IsMixSizePrintOn()) {
        if (const std::optional<std::string> page = Read("MixPageSize_RM")) {
            if (IsOneOf(*page, kLargeMixPages))
                return "LEFT";
            if (IsSecondPatternFitted())
                return "TOP";
            if (const std::optional<std::string> orientation = Read("Orientation"))
                return *orientation == "Portrait" ? "TOP" : "BOTTOM";
        }
    }
    return WordOf(kPunchEdges, Read("2Staple").value_or(""));
}

std::optional<std::string_view> CFinishingPosition::GetStaplePosition() const
{
    const std::optional<std::string> staple = Read("StapleInMenu");
    if (!staple)
        return std::nullopt;
    if (*staple == "Off")
        return "NONE";
    // Unlike the punch edge, this branch always returns: with mixed sizes on, an unknown staple
    // name or an unreadable orientation can give no code, but the pattern tables are not
    // consulted.
    if (IsMixSizePrintOn()) {
        // Only "one staple or not" is handed on, so Staple4 gets a two-staple word on this path.
        if (IsSecondPatternFitted())
            return GetBindPositionStaples(IsOneStaple(*staple));
        // No fixed word is given for large pages, so one staple on A3 still follows the
        // orientation, whereas two staples there give LEFTDUAL.
        if (IsOneStaple(*staple))
            return GetMixStaples(std::nullopt, "TOPLEFT", "BOTTOMLEFT");
        if (IsTwoStaples(*staple))
            return GetMixStaples("LEFTDUAL", "TOPDUAL", "BOTTOMDUAL");
        if (*staple == "Staple4")
            return GetMixStaples("LEFTQUAD", "TOPQUAD", "BOTTOMQUAD");
        return std::nullopt;
    }
    if (IsOneStaple(*staple))
        return GetOneStaple();
    if (IsTwoStaples(*staple))
        return GetTwoStaples();
    if (*staple == "Staple4")
        return GetFourStaples();
    return std::nullopt;
}

std::optional<std::string_view> CFinishingPosition::GetOneStaple() const
{
    const std::string pattern = Read("1Staple").value_or("");
    // This pattern has no fixed corner and must be handled before the table, which has no row for
    // it. Portrait with 2Up is a turned sheet and gives BOTTOMLEFT.
    if (pattern == "P_TL_L_TL")
        return IsPortraitSheet() ? "TOPLEFT" : "BOTTOMLEFT";
    return WordOf(kOneStaple, pattern);
}

std::optional<std::string_view> CFinishingPosition::GetTwoStaples() const
{
    return WordOf(kTwoStaples, Read("2Staple").value_or(""));
}

std::optional<std::string_view> CFinishingPosition::GetFourStaples() const
{
    // Four staples have no pattern feature of their own here; the edge comes from `2Staple`.
    return WordOf(kFourStaples, Read("2Staple").value_or(""));
}

std::optional<std::string_view>
CFinishingPosition::GetMixStaples(std::optional<std::string_view> large, std::string_view portrait,
                                  std::string_view other) const
{
    // Tested before the orientation is read, so a large page gets its word even when `Orientation`
    // does not read.
    if (large && IsLargeMixPage())
        return large;
    const std::optional<std::string> orientation = Read("Orientation");
    if (!orientation)
        return std::nullopt;
    return *orientation == "Portrait" ? portrait : other;
}

// `BindPosition` moves only the single staple: on a large page from BOTTOMLEFT to TOPLEFT,
// otherwise from TOPLEFT to TOPRIGHT. Two staples depend on the page size alone. A value other
// than "Pattern1", or none, takes the second set, so this method always gives a code.
std::optional<std::string_view> CFinishingPosition::GetBindPositionStaples(bool oneStaple) const
{
    const bool large = IsLargeMixPage();
    if (Read("BindPosition") == "Pattern1") {
        if (large)
            return oneStaple ? "TOPLEFT" : "LEFTDUAL";
        return oneStaple ? "TOPRIGHT" : "TOPDUAL";
    }
    if (large)
        return oneStaple ? "BOTTOMLEFT" : "LEFTDUAL";
    return oneStaple ? "TOPLEFT" : "TOPDUAL";
}

} // namespace Qvpf
