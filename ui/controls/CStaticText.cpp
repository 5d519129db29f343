// The static texts.
#include "ui/controls/CStaticText.h"

#include <vector>

#include "core/interfaces/IDataMgr.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// "Units" values and the strings that name them.
struct UnitName
{
    // Compared exactly, including case, with the "Units" setting.
    const char* unit;
    UINT stringId;
};
constexpr UnitName kUnitNames[] = {
    {"Inches", 13094},
    {"Millimeter", 13093},
    {"Point", 35235},
};

} // namespace

LRESULT CStaticText::OnUpdate(CMsgInfo& /*message*/)
{
    // The call is virtual and must precede the write: for a description it also reads the new text
    // that is then shown.
    if (GetChangeFlags() != 0)
        SetWindowTextFromDisplay();
    RefreshState();
    return 1;
}

// The text starts empty and stays so if any lookup fails, so an old description is cleared and not
// left standing. The added flag makes the result nonzero, which is what causes OnUpdate to rewrite
// the item.
uint32_t CStaticTextDescription::GetChangeFlags()
{
    uint32_t flags = CStaticText::GetChangeFlags();
    IDataMgr* data = GetDataMgr();
    const std::string feature = GetFeatureName();
    std::string option;
    std::vector<std::string> values;
    std::u16string text;
    if (data != nullptr && data->GetSetting(feature, option) == S_OK &&
        data->GetOptionAttribute(feature, option, "*Description:", values) == S_OK &&
        !values.empty())
        text = Utf8ToWide(values.front());
    if (text != GetDisplayTextMember()) {
        SetDisplayText(std::move(text));
        flags |= kChangeRebound;
    }
    return flags;
}

LRESULT CStaticText_Units::OnUpdate(CMsgInfo& /*message*/)
{
    // Taken so the text stays bound; the unit decides the text.
    (void)GetChangeFlags();
    IDataMgr* data = GetDataMgr();
    std::string unit;
    std::u16string text;
    // "Point" loads string 35235. A unit in no row, or a string that fails to load, leaves the
    // text empty and the item is blanked.
    if (data != nullptr && data->GetSetting("Units", unit) == S_OK)
        for (const UnitName& row : kUnitNames)
            if (unit == row.unit && !data->LoadString(row.stringId, text))
                text.clear();
    (void)SetDlgItemTextW(GetDialogWindow(), GetTitleId(), text.c_str());
    RefreshState();
    return 1;
}

} // namespace Qvpf
