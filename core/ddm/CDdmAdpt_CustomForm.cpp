// The custom-form size and name adapters.
#include "core/ddm/CDdmAdpt_CustomForm.h"

#include <array>

#include "core/model/CForm.h"

namespace Qvpf {

namespace {

// Answers queries for the sizes and names of the user's custom forms by turning an item number
// into a position in the form list. Three runs of twenty items each, widths, lengths and names,
// follow one another without a gap, so the constants below fix both the item lists given to the
// base class and the index arithmetic of the getters. The list is fetched again on each read, and
// sets report success without storing anything.
constexpr size_t kForms = 20;
constexpr DdmItemId kFirstWidthItem = 5889;
constexpr DdmItemId kFirstLengthItem = kFirstWidthItem + kForms;
constexpr DdmItemId kFirstNameItem = kFirstLengthItem + kForms;

template <size_t Count>
constexpr std::array<DdmItemId, Count> ItemRun(DdmItemId first)
{
    std::array<DdmItemId, Count> items{};
    for (size_t i = 0; i < Count; ++i)
        items[i] = static_cast<DdmItemId>(first + i);
    return items;
}

constexpr auto kSizeItems = ItemRun<2 * kForms>(kFirstWidthItem);
constexpr auto kNameItems = ItemRun<kForms>(kFirstNameItem);

// Micrometres to tenths of a millimetre.
constexpr int32_t kUnitsPerTenth = 100;

} // namespace

// --- Sizes ---

CDdmAdpt_CustomPaperSize::CDdmAdpt_CustomPaperSize(IDeviceModelMgr& owner, DdmValueKind kind,
                                                   uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kSizeItems)
{}

HRESULT CDdmAdpt_CustomPaperSize::GetItemInt(DEVMODEW*, DWORD, DdmItemId item, int32_t* value)
{
    if (value == nullptr || item < kFirstWidthItem || item >= kFirstNameItem)
        return E_FAIL;
    const bool width = item < kFirstLengthItem;
    // Both runs lead to the same form index: item 5890 is the width of form 1 (5890 - 5889) and
    // item 5910 its length (5910 - 5909).
    const size_t index = item - (width ? kFirstWidthItem : kFirstLengthItem);
    // The result stays in a named local because forms below refers into it.
    const auto listed = CustomForms();
    const std::vector<FormEntry>& forms = *listed;
    *value = 0;
    // The division drops the remainder: 215900 reads as 2159, and so does 215999.
    if (index < forms.size())
        *value = (width ? forms[index].width : forms[index].length) / kUnitsPerTenth;
    return S_OK;
}

HRESULT CDdmAdpt_CustomPaperSize::SetItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t)
{
    return S_OK;
}

// --- Names ---

CDdmAdpt_CustomPaperName::CDdmAdpt_CustomPaperName(IDeviceModelMgr& owner, DdmValueKind kind,
                                                   uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kNameItems)
{}

HRESULT CDdmAdpt_CustomPaperName::GetItemWString(DEVMODEW*, DWORD, DdmItemId item,
                                                 std::u16string& text)
{
    if (item < kFirstNameItem || item >= kFirstNameItem + kForms)
        return E_FAIL;
    const auto listed = CustomForms();
    const std::vector<FormEntry>& forms = *listed;
    const size_t index = item - kFirstNameItem;
    text = index < forms.size() ? forms[index].displayName : std::u16string();
    return S_OK;
}

HRESULT CDdmAdpt_CustomPaperName::SetItemWString(DEVMODEW*, DWORD, DdmItemId, const std::u16string&)
{
    return S_OK;
}

} // namespace Qvpf
