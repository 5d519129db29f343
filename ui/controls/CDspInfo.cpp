// The display-information models.
#include "ui/controls/CDspInfo.h"

#include <utility>
#include <vector>

#include "core/constraints/CCstOptionsInfo.h"
#include "core/features/SettingSwitches.h"
#include "core/interfaces/ICstHandler.h"
#include "core/interfaces/IDataMgr.h"
#include "core/model/CCustomizeInfo.h"
#include "core/util/NumberText.h"
#include "platform/WinPrintCore.h"

namespace Qvpf {

namespace {

// Constraint action codes.
constexpr int32_t kActionNormal = 0;
// The codes are shared by features and options but mapped separately. Codes 1 to 6 affect options
// only: UpdateState lets them pass and keeps the feature's state.
constexpr int32_t kActionSilentChange = 1;
constexpr int32_t kActionChange = 2;
constexpr int32_t kActionSelectionChange = 3;
constexpr int32_t kActionSelection = 4;
constexpr int32_t kActionMarked = 5;
constexpr int32_t kActionNotAllow = 6;
constexpr int32_t kActionShow = 7;
// Read for features only; an option listed with this code keeps the state it had.
constexpr int32_t kActionChecked = 8;
constexpr int32_t kActionDimOut = 9;
constexpr int32_t kActionHide = 10;
constexpr int32_t kAction11 = 11;

bool HasAttribute(IDataMgr* data, const std::string& feature, const char* attribute)
{
    // An attribute whose first value is empty counts as absent. `data` is used unchecked, so the
    // caller must rule out null first, as CreateDspInfo does.
    std::vector<std::string> values;
    return data->GetFeatureAttribute(feature, attribute, values) == S_OK && !values.empty() &&
           !values.front().empty();
}

// A text feature's current value; empty without a data manager.
std::u16string CurrentText(IDataMgr* data, const std::string& feature)
{
    std::u16string value;
    if (data != nullptr)
        (void)data->GetCurrentOptionW(feature, value);
    return value;
}

// Writes the text unless the feature holds it already; true when written.
bool StoreText(IDataMgr* data, const std::string& feature, const std::u16string& text)
{
    if (data == nullptr)
        return false;
    std::u16string value;
    // Only a successful read of the same text prevents the write; after a failed read the text is
    // written.
    if (data->GetCurrentOptionW(feature, value) == S_OK && value == text)
        return false;
    (void)data->SetCurrentOptionW(feature, text);
    return true;
}

} // namespace

// ---- CDspInfo

bool CDspInfo::SetFeature(const std::string& keyword)
{
    // Binding the same keyword again changes nothing, so the state found by earlier updates is
    // kept.
    if (keyword == m_feature)
        return false;
    m_feature = keyword;
    // A failed lookup clears the name, or the previous feature's name would remain on display.
    if (m_dataMgr == nullptr || !m_dataMgr->GetDisplayNameStr(keyword, m_displayName))
        m_displayName.clear();
    // Reset because UpdateState keeps the old state for some codes; without this the previous
    // feature's state could carry over to the new one.
    m_state = kDspStateNormal;
    return true;
}

bool CDspInfo::UpdateState()
{
    ICstHandler* target = GetSettingsTarget();
    // Without a settings target the action is 0, which makes the state normal.
    const int32_t action = target != nullptr ? target->GetConstraintAction(m_feature) : 0;
    // Starts from the present state, so codes without a case keep it. A feature disabled by code 9
    // stays disabled when code 2 follows and becomes normal again with code 0.
    int32_t state = m_state;
    switch (action) {
    case kActionNormal:
    case kActionShow:
        state = kDspStateNormal;
        break;
    case kActionChecked:
        state = kDspStateChecked;
        break;
    case kActionDimOut:
        state = kDspStateDisabled;
        break;
    case kActionHide:
        state = kDspStateHidden;
        break;
    case kAction11:
        state = kDspStateAction11;
        break;
    default:
        break;
    }
    const bool changed = state != m_state;
    m_state = state;
    return changed;
}

bool CDspInfo::UpdateAll(const std::string& keyword)
{
    // Each result gets its own variable so that all three steps run; calls joined by || would stop
    // at the first true one. Binding comes first because the other two work by feature name.
    const bool bound = SetFeature(keyword);
    const bool state = UpdateState();
    const bool options = UpdateOptions();
    return bound || state || options;
}

ICstHandler* CDspInfo::GetSettingsTarget() const
{
    // A target given to the model wins; the data manager's own handler is the fallback.
    if (m_target != nullptr)
        return m_target;
    return m_dataMgr != nullptr ? m_dataMgr->GetCstHandler() : nullptr;
}

bool CDspInfo::ReadNumberAttribute(const char* attribute, int32_t& value, size_t* textLength)
{
    std::vector<std::string> values;
    if (m_dataMgr == nullptr ||
        m_dataMgr->GetFeatureAttribute(m_feature, attribute, values) != S_OK || values.empty())
        return false;
    // Text that is no number still counts as found, with the value 0. False means the attribute is
    // missing, and then neither output is touched.
    int32_t number = 0;
    if (!ParseDecimalInt(values.front(), number))
        number = 0;
    value = number;
    // Counts the characters of the attribute's text, not the digits of the number: "007" gives 3.
    // CDspInfo_Value derives its field length from this.
    if (textLength != nullptr)
        *textLength = values.front().size();
    return true;
}

// ---- CDspInfo_Select

bool CDspInfo_Select::SetFeature(const std::string& keyword)
{
    const bool changed = CDspInfo::SetFeature(keyword);
    // For an unchanged feature the options are still compared with the data, unless the first byte
    // of "NeedOptionUpdate" is 0. A missing or empty attribute therefore means that they are
    // compared.
    if (!changed && GetDataMgr() != nullptr) {
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        if (GetDataMgr()->GetFeatureAttributeRaw(keyword.c_str(), "NeedOptionUpdate", &type, &data,
                                                 &size) == S_OK &&
            data != nullptr && size >= 1 && *data == 0)
            return false;
    }
    // RefreshOptions must stand on the left: with `changed` first, a newly bound feature would
    // skip loading its options. True thus also reports a new option list under the same feature.
    return RefreshOptions() || changed;
}

bool CDspInfo_Select::LoadOptions(std::vector<DspOption>& options)
{
    IDataMgr* data = GetDataMgr();
    std::vector<std::string> keywords;
    if (data == nullptr || data->GetOptionNames(GetFeatureName(), keywords, 0) != S_OK)
        return false;
    for (std::string& keyword : keywords) {
        std::u16string text;
        // An option without a display name stays in the list with empty text.
        if (!data->GetOptionDisplayNameStr(GetFeatureName(), keyword, text, 0))
            text.clear();
        // The keyword is moved out here, so this must follow the name lookup that still needs it.
        // State 0 stands until UpdateOptions sets another.
        options.push_back({std::move(keyword), std::move(text), 0});
    }
    return true;
}

bool CDspInfo_Select::RefreshOptions()
{
    std::vector<DspOption> loaded;
    if (!LoadOptions(loaded))
        return false;
    // Compares count, order, keywords and texts but not states: the fresh list has state 0
    // throughout. An equal list is dropped, so states and selection survive.
    bool differs = loaded.size() != m_options.size();
    for (size_t i = 0; !differs && i < loaded.size(); ++i)
        differs = loaded[i].keyword != m_options[i].keyword || loaded[i].text != m_options[i].text;
    if (!differs)
        return false;
    // Also sets the selection to 0, since the old index has no meaning in the new list; LoadValue
    // then finds the right one.
    ClearOptions();
    m_options = std::move(loaded);
    return true;
}

void CDspInfo_Select::AddOption(std::string keyword, std::u16string text, int32_t state)
{
    m_options.push_back({std::move(keyword), std::move(text), state});
}

void CDspInfo_Select::ClearOptions()
{
    if (m_options.empty())
        return;
    m_options.clear();
    m_current = 0;
}

bool CDspInfo_Select::UpdateOptions()
{
    ICstHandler* target = GetSettingsTarget();
    // Without a target the option states stay as they are.
    if (target == nullptr)
        return false;
    CCstOptionsInfo actions;
    (void)target->CheckArraysEx(GetFeatureName(), actions);
    IDataMgr* data = GetDataMgr();
    // Decides how codes 2 and 3 appear: with warnings on they give kOptionChange and
    // kOptionSelection, with warnings off both give kOptionSilent.
    const bool warnings = data != nullptr && IsWarningDisplayOn(data->GetDeviceModelMgr());
    bool changed = false;
    for (DspOption& option : m_options) {
        // The first entry with the option's keyword counts; later ones for the same key are
        // ignored.
        const CCstOptionsInfo::Entry* listed = nullptr;
        for (const CCstOptionsInfo::Entry& entry : actions.GetList())
            if (entry.key == option.keyword) {
                listed = &entry;
                break;
            }
        int32_t state = option.state;
        // An option the check does not list is unrestricted, so a state from an earlier check is
        // lifted.
        if (listed == nullptr) {
            state = 0;
        } else {
            switch (listed->level) {
            case kActionSilentChange:
                state = kOptionSilent;
                break;
            case kActionChange:
                state = warnings ? kOptionChange : kOptionSilent;
                break;
            case kActionSelectionChange:
                state = warnings ? kOptionSelection : kOptionSilent;
                break;
            // Unlike code 3, this one gives the selection state whether or not warnings are on.
            case kActionSelection:
                state = kOptionSelection;
                break;
            case kActionMarked:
                state = kOptionMarked;
                break;
            case kActionNotAllow:
                state = kOptionNotAllowed;
                break;
            case kActionShow:
                state = 0;
                break;
            case kActionDimOut:
                state = kDspStateDisabled;
                break;
            case kActionHide: {
                // The default a customised driver locks the feature to stays offered.
                CCustomizeInfo customize(data != nullptr ? data->GetDeviceModelMgr() : nullptr);
                // For such an option `state` still holds its former value, so the hide code
                // changes nothing.
                if (!customize.IsLockedToOption(GetFeatureName(), option.keyword))
                    state = kDspStateHidden;
                break;
            }
            default:
                break;
            }
        }
        changed = changed || state != option.state;
        option.state = state;
    }
    return changed;
}

bool CDspInfo_Select::LoadValue()
{
    std::string current;
    if (GetDataMgr() == nullptr || GetDataMgr()->GetSetting(GetFeatureName(), current) != S_OK)
        current.clear();
    // A setting that matches no option falls back to the first one. With options A, B and C, a
    // current "C" gives 2 and an unknown keyword gives 0.
    uint32_t index = 0;
    for (uint32_t i = 0; i < m_options.size(); ++i)
        if (m_options[i].keyword == current) {
            index = i;
            break;
        }
    if (index == m_current)
        return false;
    m_current = index;
    return true;
}

bool CDspInfo_Select::StoreValue()
{
    // The index can lie outside the list: CDspInfo_SelectText sets it to the option count when the
    // text matches none. Nothing is stored then.
    if (m_current >= m_options.size() || GetDataMgr() == nullptr)
        return false;
    std::string current;
    (void)GetDataMgr()->GetSetting(GetFeatureName(), current);
    // Skips the write when the setting already holds this keyword; true means a write was made,
    // not that it was accepted.
    if (current == m_options[m_current].keyword)
        return false;
    (void)GetDataMgr()->SetCurrentOptionString(GetFeatureName(), m_options[m_current].keyword);
    return true;
}

bool CDspInfo_Select::SelectOption(CCstMessageCreator* creator, uint32_t shownIndex)
{
    // The caller counts visible entries only, so hidden options must be added back before the
    // index fits m_options.
    const uint32_t index = IndexFromShown(shownIndex);
    if (index == m_current || index >= m_options.size() || GetDataMgr() == nullptr)
        return false;
    m_current = index;
    // The index stays even when the change does not stand; the next update reads it back.
    return GetDataMgr()->ChangeOption(GetFeatureName(), m_options[index].keyword,
                                      GetSettingsTarget(), creator);
}

const std::string& CDspInfo_Select::GetOptionKey(uint32_t index) const
{
    // Answers a reference, so an index out of range is passed to the base class rather than
    // answered with a temporary.
    return index < m_options.size() ? m_options[index].keyword : CDspInfo::GetOptionKey(index);
}

const std::u16string& CDspInfo_Select::GetOptionText(uint32_t index) const
{
    return index < m_options.size() ? m_options[index].text : CDspInfo::GetOptionText(index);
}

int32_t CDspInfo_Select::GetOptionState(uint32_t index) const
{
    return index < m_options.size() ? m_options[index].state : 0;
}

// Counts the shown options before `index`, which is the visible position of an option that is
// itself shown. With the second of three options hidden, index 2 gives 1. An index past the end
// gives the number of all shown options.
uint32_t CDspInfo_Select::CountShown(uint32_t index) const
{
    uint32_t shown = 0;
    for (uint32_t i = 0; i < index && i < m_options.size(); ++i)
        if (m_options[i].state != kDspStateHidden)
            ++shown;
    return shown;
}

uint32_t CDspInfo_Select::IndexFromShown(uint32_t n) const
{
    uint32_t shown = 0;
    for (uint32_t i = 0; i < m_options.size(); ++i) {
        if (m_options[i].state == kDspStateHidden)
            continue;
        // Compares before counting on. With the second of three options hidden and n = 1, option 0
        // raises the count to 1, option 1 is skipped and option 2 matches. An n beyond the shown
        // options ends at 0.
        if (shown++ == n)
            return i;
    }
    return 0;
}

// The first of several equal texts wins. The answer 0 means either the first option or no match,
// so callers cannot tell the two apart.
uint32_t CDspInfo_Select::FindByText(const std::u16string& text) const
{
    for (uint32_t i = 0; i < m_options.size(); ++i)
        if (m_options[i].text == text)
            return i;
    return 0;
}

uint32_t CDspInfo_Select::NextSelectable() const
{
    const auto count = static_cast<uint32_t>(m_options.size());
    if (count == 0)
        return m_current;
    // Runs up to `count` inclusive, so the current option is tried last: with four options and the
    // third selected, the order is 3, 0, 1, 2.
    for (uint32_t step = 1; step <= count; ++step) {
        const uint32_t index = (m_current + step) % count;
        const int32_t state = m_options[index].state;
        // Only states from 0 to kOptionSelection qualify; anything outside that range is passed
        // over.
        if (state >= 0 && state <= kOptionSelection)
            return index;
    }
    return m_current;
}

// ---- Kept text

template <typename Base>
bool CDspInfoTextHolder<Base>::BindText(const std::string& keyword)
{
    // With a select base this is also true when only the option list changed, and the kept text is
    // then cleared as well.
    if (!Base::SetFeature(keyword))
        return false;
    // The limits must be zeroed before the reads: ReadNumberAttribute leaves its output alone when
    // the attribute is missing, and the old feature's limits would stay.
    m_text.clear();
    m_maxLength = 0;
    m_minLength = 0;
    (void)this->ReadNumberAttribute("*MaxLength:", m_maxLength);
    (void)this->ReadNumberAttribute("*MinLength:", m_minLength);
    return true;
}

template <typename Base>
bool CDspInfoTextHolder<Base>::ReloadText()
{
    // The names come from a template-dependent base, so they need `this->` to be found.
    std::u16string value = CurrentText(this->GetDataMgr(), this->GetFeatureName());
    if (value == m_text)
        return false;
    m_text = std::move(value);
    return true;
}

template <typename Base>
bool CDspInfoTextHolder<Base>::StoreKeptText()
{
    return StoreText(this->GetDataMgr(), this->GetFeatureName(), m_text);
}

// The template's bodies are in this source file, so each base it is used with needs an
// instantiation here, after the definitions.
template class CDspInfoTextHolder<CDspInfo_Select>;
template class CDspInfoTextHolder<CDspInfo>;

// ---- CDspInfo_SelectText

bool CDspInfo_SelectText::LoadValue()
{
    SetCurrentIndex(GetOptionCount());
    if (!ReloadText())
        return false;
    // Reached only when the text changed. If none of three options has this text, the index stays
    // at 3, one past the last, which CDspInfo_Select::StoreValue refuses to store.
    for (uint32_t i = 0; i < GetOptionCount(); ++i)
        if (GetOptionText(i) == GetText()) {
            SetCurrentIndex(i);
            break;
        }
    return true;
}

// ---- CDspInfo_Value

bool CDspInfo_Value::SetFeature(const std::string& keyword)
{
    if (!CDspInfo::SetFeature(keyword))
        return false;
    // Defaults for a feature that lacks the attributes; they also remove the limits of the feature
    // bound before.
    m_maxValue = 0;
    m_minValue = 0;
    m_maxLength = 1;
    m_minLength = 1;
    size_t length = 0;
    if (ReadNumberAttribute("*MaxValue:", m_maxValue, &length))
        m_maxLength = static_cast<int32_t>(length);
    // The field must hold the longer of the two limits, sign included: a maximum of "99" gives 2,
    // and a minimum of "-100" then raises it to 4.
    if (ReadNumberAttribute("*MinValue:", m_minValue, &length) &&
        static_cast<int32_t>(length) > m_maxLength)
        m_maxLength = static_cast<int32_t>(length);
    return true;
}

bool CDspInfo_Value::LoadValue()
{
    // Without a data manager the value read is 0.
    int32_t value = 0;
    if (GetDataMgr() != nullptr)
        (void)GetDataMgr()->GetCurrentOptionInt(GetFeatureName(), value);
    if (value == m_value)
        return false;
    m_value = value;
    return true;
}

bool CDspInfo_Value::StoreValue()
{
    if (GetDataMgr() == nullptr)
        return false;
    int32_t value = 0;
    // A failed read does not count as equal, so the value is written in that case.
    if (GetDataMgr()->GetCurrentOptionInt(GetFeatureName(), value) == S_OK && value == m_value)
        return false;
    (void)GetDataMgr()->SetCurrentOptionInt(GetFeatureName(), m_value);
    return true;
}

bool CDspInfo_Value::SelectValue(CCstMessageCreator* creator, int32_t value)
{
    if (value == m_value || GetDataMgr() == nullptr)
        return false;
    // Set before the change is tried and not put back if it fails; the next LoadValue brings the
    // stored number back.
    m_value = value;
    return GetDataMgr()->ChangeOption(GetFeatureName(), value, GetSettingsTarget(), creator);
}

// ---- Construction

std::unique_ptr<CDspInfo> CreateDspInfo(IDataMgr* dataMgr, const std::string& keyword,
                                        ICstHandler* target)
{
    // The models are made unbound: the keyword only selects the class here, and SetFeature must
    // follow.
    if (dataMgr == nullptr)
        return std::make_unique<CDspInfo>(dataMgr, target);
    std::vector<std::string> options;
    // Options are tested first, so a feature that has both options and a "*MaxValue:" gets a
    // select model. With options, "*MaxLength:" adds free text to the choice.
    if (dataMgr->GetOptionNames(keyword, options, 0) == S_OK && !options.empty()) {
        if (HasAttribute(dataMgr, keyword, "*MaxLength:"))
            return std::make_unique<CDspInfo_SelectText>(dataMgr, target);
        return std::make_unique<CDspInfo_Select>(dataMgr, target);
    }
    // Comes before "*MaxLength:", so a feature without options that has both attributes is treated
    // as a number.
    if (HasAttribute(dataMgr, keyword, "*MaxValue:"))
        return std::make_unique<CDspInfo_Value>(dataMgr, target);
    if (HasAttribute(dataMgr, keyword, "*MaxLength:"))
        return std::make_unique<CDspInfo_Text>(dataMgr, target);
    return std::make_unique<CDspInfo>(dataMgr, target);
}

bool GetCustomName(IDataMgr* dataMgr, const std::string& option, std::u16string& name)
{
    std::u16string value;
    // The name is kept in a text setting of its own: option "User1" reads "User1_CustomName". An
    // empty text counts as no name, and `name` then keeps what the caller had in it.
    if (dataMgr == nullptr || dataMgr->GetCurrentOptionW(option + "_CustomName", value) != S_OK ||
        value.empty())
        return false;
    name = std::move(value);
    return true;
}

} // namespace Qvpf
