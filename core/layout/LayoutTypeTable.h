// The layout vocabulary: every layout keyword with its type id and level, shared with the user
// interface's control creator, which picks a control class by type id.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

namespace Qvpf {

// Level 0 the root, 1 a container of a sheet, 2 a group or menu-like node, 3 a single control.
struct LayoutTypeRow
{
    int32_t typeId;
    int32_t level;
    std::string_view keyword;
};

inline constexpr int32_t kLayoutTypeRoot = 0;
inline constexpr int32_t kLayoutTypeMenu = 26;
inline constexpr int32_t kLayoutTypeTree = 29;

// In this order (the order of every search by level): "*Menu:" and "*Tree:" stand both as
// containers of their own and inside other nodes, with one type id.
inline constexpr LayoutTypeRow kLayoutTypeTable[] = {
    {0, 0, "Root"},
    {1, 1, "*Tab:"},
    {2, 1, "*Dialog:"},
    {3, 1, "*PropSheet:"},
    {4, 1, "*PropPage:"},
    {26, 1, "*Menu:"},
    {29, 1, "*Tree:"},
    {26, 2, "*Menu:"},
    {27, 2, "*MenuItem:"},
    {28, 2, "*MenuSeparator:"},
    {29, 2, "*Tree:"},
    {30, 2, "*Node:"},
    {15, 2, "*RadioButtons:"},
    {16, 2, "*RadioButtonsWithGroup:"},
    {6, 2, "*StaticTextWithGroup:"},
    {5, 3, "*StaticText:"},
    {7, 3, "*StaticTextTitle:"},
    {8, 3, "*StaticTextDescription:"},
    {9, 3, "*ComboBox:"},
    {10, 3, "*IconicComboBox:"},
    {11, 3, "*ListBox:"},
    {12, 3, "*EditBox:"},
    {13, 3, "*EditComboBox:"},
    {14, 3, "*PushButton:"},
    {17, 3, "*RadioButton:"},
    {18, 3, "*CheckBox:"},
    {19, 3, "*SpinEditBox:"},
    {20, 3, "*Bitmap:"},
    {21, 3, "*ClickBitmap:"},
    {22, 3, "*Icon:"},
    {23, 3, "*ClickIcon:"},
    {24, 3, "*DateTime:"},
    {25, 3, "*Slider:"},
    {31, 3, "*SubNode:"},
    {32, 3, "*StaticControl:"},
};
static_assert(std::size(kLayoutTypeTable) == 35);

} // namespace Qvpf
