// Option items and action items of the popup menus.
#include "ui/controls/CMenuItems.h"

#include <utility>
#include <vector>

#include "core/constraints/CCstMessageCreator.h"
#include "core/interfaces/IDataMgr.h"
#include "core/util/MessageText.h"
#include "core/util/TextConvert.h"
#include "ui/printer/CSystemUIInfo.h"

namespace Qvpf {

namespace {

// Fills popup menus with one item per visible option or with a single action, and carries out the
// command chosen from them. For options, building hands out ids to shown options only, and a
// command id is turned back into a shown position, then into the option's real index, before it is
// selected. The paper size variant puts one separator among the ids and therefore corrects that
// calculation. Actions skip the option mapping and open a dialog or a help topic. Handlers return
// true for an id they own even if nothing could be done, which ends the search through the menu
// tree.
constexpr UINT kItemMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;

// A missing data manager or a failed read gives an empty text, so callers need no error path.
std::string SettingOf(IDataMgr* data, const std::string& keyword)
{
    std::string option;
    if (data == nullptr || data->GetSetting(keyword, option) != S_OK)
        option.clear();
    return option;
}

// Puts the values, in order, in place of the format's "%s" or "%d" marks; a text without marks
// stays as it is.
std::u16string FillFormat(const std::u16string& format, const std::vector<std::u16string>& values)
{
    std::u16string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // A mark is replaced only while values remain; later marks and other percent signs are
        // copied as they are. "%s x %s" with 210 and 297 gives "210 x 297".
        if (format[i] == u'%' && i + 1 < format.size() &&
            (format[i + 1] == u's' || format[i + 1] == u'd') && next < values.size()) {
            out += values[next++];
            ++i;
            continue;
        }
        out += format[i];
    }
    return out;
}

// Drops the last digit without rounding: "2159" becomes "215". Text that is not a number, or is
// out of range, gives "0".
std::u16string TenthsText(const std::string& value)
{
    long tenths = 0;
    try {
        tenths = std::stol(value);
    } catch (const std::exception&) {
        tenths = 0;
    }
    return Utf8ToWide(std::to_string(tenths / 10));
}

} // namespace

// ---- CMenuItems

void CMenuItems::BuildItems()
{
    CDspInfo* info = GetDspInfo();
    if (info == nullptr)
        return;
    const bool mayChange = HasPermission();
    const bool featureDisabled = GetDisplayState() == kDspStateDisabled;
    for (uint32_t i = 0; i < info->GetOptionCount(); ++i) {
        if (info->GetOptionState(i) == kDspStateHidden)
            continue;
        // The current option is checked whatever its own state and even without permission, so the
        // user still sees what is set. The others are disabled when changes are not permitted.
        int32_t state = kDspStateChecked;
        if (i != info->GetCurrentIndex())
            state = mayChange ? info->GetOptionState(i) : kDspStateDisabled;
        // A list does not move its elements as it grows, so the pointers given to earlier items
        // stay valid. A vector could move the strings and break them.
        std::u16string& text = m_texts.emplace_back(u"&" + GetItemText(i));
        UINT itemState = MapState(state);
        // Added to the state instead of replacing it, so the current option keeps its check mark
        // in a disabled feature.
        if (featureDisabled)
            itemState |= MFS_DISABLED;
        AddItem(kItemMask, MFT_STRING, itemState, text.data());
        // Must be asked right after the option's item was added, because the paper size override
        // reads the next free id to learn where the separator goes.
        if (IsSeparatorAfter(i))
            AddItem(kItemMask, MFT_SEPARATOR, 0, nullptr);
    }
}

std::u16string CMenuItems::GetItemText(uint32_t index)
{
    CDspInfo* info = GetDspInfo();
    // The menu puts its own accelerator in front.
    return info != nullptr ? StripAccelerator(SelectTextVariant(info->GetOptionText(index)))
                           : std::u16string();
}

// Counts shown options only, as hidden ones take no id. With options A (hidden), B and C and first
// id 10, C has id 11 and thus shown position 1, though its real index is 2.
uint32_t CMenuItems::IndexOfCommand(uint16_t id)
{
    return static_cast<uint32_t>(id - GetFirstId());
}

bool CMenuItems::OnMenuCommand(uint16_t id)
{
    CDspInfo* info = GetDspInfo();
    // A foreign id gives false so that the search goes on; an own id without feature or data is
    // accepted with no effect.
    if (!OwnsId(id) || info == nullptr || GetDataMgr() == nullptr)
        return OwnsId(id);
    const uint32_t shown = IndexOfCommand(id);
    std::u16string strings;
    (void)GetDataMgr()->GetDefaultResourceDll("String", strings);
    CCstMessageCreator messages(GetDataMgr(), strings, GetDialogWindow());
    const uint32_t chosen = info->IndexFromShown(shown);
    (void)info->SelectOption(&messages, shown);
    // The selection may not take effect, so the option's action runs only when the chosen option
    // really is the current one.
    if (info->GetCurrentIndex() == chosen)
        (void)RunOptionAction(chosen);
    return true;
}

// ---- CMenuItems_InputBin

std::u16string CMenuItems_InputBin::GetItemText(uint32_t index)
{
    // The loaded paper joins the tray's name once the device's tray table is read.
    return CMenuItems::GetItemText(index);
}

// ---- CMenuItems_PaperSize

std::string CMenuItems_PaperSize::FormTypeOf(uint32_t index)
{
    std::vector<std::string> values;
    CDspInfo* info = GetDspInfo();
    if (info == nullptr || GetDataMgr() == nullptr ||
        GetDataMgr()->GetOptionAttribute(GetFeatureName(), info->GetOptionKey(index), "FormType",
                                         values) != S_OK ||
        values.empty())
        return {};
    return values.front();
}

// True at most once per menu: after an option of type "0" whose next shown option has type "1",
// "2" or "3". Answering true also records the separator's offset, so a call outside BuildItems
// would upset the id mapping.
bool CMenuItems_PaperSize::IsSeparatorAfter(uint32_t index)
{
    CDspInfo* info = GetDspInfo();
    if (m_separatorOffset >= 0 || info == nullptr || FormTypeOf(index) != "0")
        return false;
    for (uint32_t next = index + 1; next < info->GetOptionCount(); ++next) {
        if (info->GetOptionState(next) == kDspStateHidden)
            continue;
        const std::string type = FormTypeOf(next);
        if (type != "1" && type != "2" && type != "3")
            return false;
        // The separator takes the id after this option's item.
        m_separatorOffset = static_cast<int32_t>(GetNextId() - GetFirstId());
        return true;
    }
    return false;
}

// Ids behind the separator are one too high and are moved back. With first id 20, three sizes take
// 20 to 22 and the separator 23, at offset 3; id 24 has offset 4 and becomes position 3, while id
// 22 stays 2.
uint32_t CMenuItems_PaperSize::IndexOfCommand(uint16_t id)
{
    const uint32_t offset = CMenuItems::IndexOfCommand(id);
    return m_separatorOffset >= 0 && offset > static_cast<uint32_t>(m_separatorOffset) ? offset - 1
                                                                                       : offset;
}

std::u16string CMenuItems_PaperSize::GetItemText(uint32_t index)
{
    std::u16string text = CMenuItems::GetItemText(index);
    CDspInfo* info = GetDspInfo();
    if (info == nullptr || info->GetOptionKey(index) != "SpecifySize")
        return text;
    // The width fills the first mark and the length the second, each shown in whole units of ten.
    return FillFormat(text, {TenthsText(SettingOf(GetDataMgr(), "CustomPageWidth")),
                             TenthsText(SettingOf(GetDataMgr(), "CustomPageLength"))});
}

bool CMenuItems_PaperSize::OnMenuCommand(uint16_t id)
{
    CDspInfo* info = GetDspInfo();
    if (!OwnsId(id) || info == nullptr)
        return OwnsId(id);
    const uint32_t chosen = info->IndexFromShown(IndexOfCommand(id));
    // "SpecifySize" only runs its action and is not selected here; the range check comes first
    // because the key is looked up by index.
    if (chosen < info->GetOptionCount() && info->GetOptionKey(chosen) == "SpecifySize") {
        (void)RunOptionAction(chosen);
        return true;
    }
    return CMenuItems::OnMenuCommand(id);
}

// ---- CMenuAction

void CMenuAction::BuildItems()
{
    // Kept in a member because the item record points at the text after this method ends.
    m_caption = u"&" + GetCaption();
    AddItem(kItemMask, MFT_STRING, GetItemState(), m_caption.data());
}

std::u16string CMenuAction::GetCaption()
{
    return StripAccelerator(GetDisplayText());
}

UINT CMenuAction::GetItemState()
{
    return MapState(GetDisplayState());
}

bool CMenuAction::OnMenuCommand(uint16_t id)
{
    if (!OwnsId(id))
        return false;
    std::vector<std::string> action;
    // The attribute needs two values, "OpenDialog" and the dialog's name; anything else leaves the
    // command accepted but without effect.
    if (GetDataMgr() != nullptr &&
        GetDataMgr()->GetFeatureAttribute(GetFeatureName(), "*Action:", action) == S_OK &&
        action.size() >= 2 && action[0] == "OpenDialog")
        (void)OpenDialogByName(action[1]);
    return true;
}

CMenuActionHelp::CMenuActionHelp(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                                 std::string layoutName, uint16_t firstId, std::string helpTopic)
    : CMenuAction(systemUIInfo, dataMgr, dialog, std::move(layoutName), firstId),
      m_helpTopic(std::move(helpTopic))
{}

bool CMenuActionHelp::OnMenuCommand(uint16_t id)
{
    if (!OwnsId(id))
        return false;
    std::u16string target;
    if (m_helpTopic.empty() || GetSystemUIInfo() == nullptr ||
        !GetSystemUIInfo()->GetHelpFile(target))
        return true;
    // The topic is appended as it stands, so a help file "a.chm" and the topic "/b.htm" give
    // "a.chm::/b.htm".
    target += u"::" + Utf8ToWide(m_helpTopic);
    (void)HtmlHelpW(GetDesktopWindow(), target.c_str(), HH_DISPLAY_TOPIC, 0);
    return true;
}

// Follows the stored setting and ignores the feature's display state; a value other than exactly
// "True", or an unreadable one, leaves the item unchecked.
UINT CMenuAction_MixedSizeSettings::GetItemState()
{
    return SettingOf(GetDataMgr(), "EnableMixSizePrint") == "True" ? MFS_CHECKED : 0;
}

// Missing permission overrides the display state, so the item is then disabled and shows no check
// mark.
UINT CMenuAction_NewWM::GetItemState()
{
    return HasPermission() ? CMenuAction::GetItemState() : MFS_DISABLED;
}

UINT CMenuAction_DelWM::GetItemState()
{
    return HasPermission() ? CMenuAction::GetItemState() : MFS_DISABLED;
}

} // namespace Qvpf
