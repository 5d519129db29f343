// Texts and boxes of the conflict messages.
#include "core/constraints/CCstMessage.h"

#include <algorithm>

#include "core/constraints/CMessage.h"
#include "core/constraints/internal/CustomizeLocks.h"
#include "core/interfaces/ICstHandler.h"
#include "core/interfaces/IDataMgr.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/storage/CCurrentUserRegAccess.h"
#include "core/util/HostInfo.h"
#include "core/util/MessageText.h"
#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Builds the message boxes shown when a setting conflicts with others, and turns the user's answer
// into a result. GetSettingText is the common core: it makes a feature title and an option text
// from the data manager, and AddSettingLine puts that pair into a box as one line. The numbered
// classes differ in caption, in which settings they list and in what the answer leads to. Some
// only inform, some return whether the change was accepted, and some also write settings after the
// box closes.
bool IsHeaderFooterPosition(const std::string& feature)
{
    for (const char* name : {"HFUserNamePosition", "HFUserIDPosition", "HFDocNamePosition",
                             "HFPageNumberPosition", "HFDatePosition", "HFTimePosition"}) {
        if (feature == name)
            return true;
    }
    return false;
}

// A failed lookup gives empty text instead of an error, so the setting is still listed by its
// title.
std::u16string OptionDisplayName(IDataMgr& data, const std::string& feature,
                                 const std::string& option)
{
    std::u16string name;
    if (!data.GetOptionDisplayNameStr(feature, option, name, 0))
        name.clear();
    return name;
}

// Covers both OK and Yes boxes; any other result, such as Cancel or No, counts as refusal.
bool IsAccepted(int button)
{
    return button == IDOK || button == IDYES;
}

// Older systems end the selection box with an empty line.
bool NeedsTrailingBreak()
{
    // The static is initialised on the first call, so the system version is queried once per
    // process.
    static const bool older = !IsOsVersionAtLeast(6);
    return older;
}

} // namespace

// The base class accepts each change without showing a box; classes that ask the user supply their
// own version.
bool CCstMessage::ConfirmChange(const std::string&, const std::string&, const CstSettingList&)
{
    return true;
}

bool CCstMessage::GetFeatureTitle(const std::string& feature, std::u16string& title)
{
    // Cleared before anything can fail, because GetSettingText ignores the result and relies on an
    // empty title to mean failure.
    title.clear();
    std::u16string name;
    if (m_dataMgr == nullptr || !m_dataMgr->GetDisplayNameStr(feature, name))
        return false;
    title = StripAccelerator(SelectMessageVariant("", name));
    return true;
}

// On success exactly two strings are appended, title first and option text second, as the inserts
// of a message. On false, out is left untouched.
bool CCstMessage::GetSettingText(const std::string& feature, const std::string& option,
                                 std::vector<std::u16string>& out)
{
    if (m_dataMgr == nullptr)
        return false;
    std::u16string title;
    (void)GetFeatureTitle(feature, title);
    title = CutTextAtPlaceholder(title);
    if (title.empty())
        return false;

    // Features named by this macro are kept out of messages. Without a handler, or when the macro
    // fails, nothing is suppressed.
    if (ICstHandler* handler = m_dataMgr->GetCstHandler(); handler != nullptr) {
        std::vector<std::string> silent;
        if (handler->EvaluateMacro("@CM_NoConstraintMessageFeatures", "", silent) &&
            std::find(silent.begin(), silent.end(), feature) != silent.end())
            return false;
    }

    std::u16string text;
    // For a watermark name the text comes from the current setting, not from the option passed in;
    // an empty option borrows the display name of "None".
    if (feature == "wmName") {
        if (!option.empty()) {
            if (m_dataMgr->GetCurrentOptionW("wmName", text) != S_OK)
                text.clear();
        } else {
            text = OptionDisplayName(*m_dataMgr, "Watermark", "None");
        }
    } else if (IsHeaderFooterPosition(feature) && option.empty()) {
        // An empty position has no display name of its own, so the "Off" text of another header
        // and footer feature stands in.
        text = OptionDisplayName(*m_dataMgr, "HFUserIDToPrint", "Off");
    } else if (feature == "HFFont") {
        // The option is itself the font name, so it is converted rather than looked up.
        text = Utf8ToWide(option);
    } else {
        text = OptionDisplayName(*m_dataMgr, feature, option);
    }
    text = StripAccelerator(SelectMessageVariant("", text));
    out.push_back(StripAccelerator(title));
    out.push_back(std::move(text));
    return true;
}

// The result depends on the maximum alone. The minimum is "0" when its attribute is absent, and is
// set even when the method returns false; the maximum is then left unchanged.
bool CCstMessage::GetLengthLimits(const std::string& feature, std::u16string& minimum,
                                  std::u16string& maximum)
{
    minimum = u"0";
    if (m_dataMgr == nullptr)
        return false;
    std::vector<std::string> values;
    if (m_dataMgr->GetFeatureAttribute(feature, "*MinLength:", values) == S_OK && !values.empty())
        minimum = Utf8ToWide(values.front());
    // The vector is reused, so without this the minimum could be mistaken for the maximum.
    values.clear();
    if (m_dataMgr->GetFeatureAttribute(feature, "*MaxLength:", values) != S_OK || values.empty())
        return false;
    maximum = Utf8ToWide(values.front());
    return true;
}

void CCstMessage::AddSettingLine(CMessage& box, const std::string& feature,
                                 const std::string& option)
{
    std::vector<std::u16string> inserts;
    // Settings without a title, or silenced by the macro, are skipped, so a heading can appear
    // with fewer lines than there are entries.
    if (GetSettingText(feature, option, inserts))
        box.AddResourceText(kMsgSettingLine, inserts);
}

bool CCstMessage_07::ConfirmChange(const std::string& feature, const std::string& option,
                                   const CstSettingList& conflicts)
{
    CMessage box(GetDataMgr(), GetResourceDllName(), GetOwnerWindow(), kMsgStyleExclamation);
    box.LoadCaption(kMsgNotAllowedCaption);
    std::vector<std::u16string> inserts;
    // Without text for the changed setting no box opens, and the caller gets false as if the user
    // had refused.
    if (!GetSettingText(feature, option, inserts))
        return false;
    box.AddResourceText(kMsgNotAllowedText, inserts);
    std::vector<std::string> listed;
    for (const auto& [name, value] : conflicts) {
        // A feature may conflict more than once; only its first entry is listed, with that entry's
        // value.
        if (std::find(listed.begin(), listed.end(), name) != listed.end())
            continue;
        listed.push_back(name);
        AddSettingLine(box, name, value);
    }
    return IsAccepted(box.Show());
}

bool CCstMessage_08::ShowEx(const std::string& feature, const std::string& option,
                            const CstSettingList& conflicts, const CstSettingList& solutions)
{
    CMessage box(GetDataMgr(), GetResourceDllName(), GetOwnerWindow(), m_style);
    box.LoadCaption(kMsgSelectionCaption);
    std::vector<std::u16string> inserts;
    if (!GetSettingText(feature, option, inserts))
        return false;
    box.AddResourceText(kMsgSelectionText, inserts);
    for (const auto& [name, value] : conflicts) {
        // The changed feature already stands in the opening text, so it is left out here and in
        // the solutions below, whatever its value.
        if (name != feature)
            AddSettingLine(box, name, value);
    }
    box.AddResourceText(kMsgSelectionHeading, {});
    for (const auto& [name, value] : solutions) {
        if (name != feature)
            AddSettingLine(box, name, value);
    }
    if (NeedsTrailingBreak())
        box.AddText(u"\n\n", {});
    return IsAccepted(ShowChecked(box));
}

// A separate step so that the variant with a check box can change how the box is shown while
// ShowEx keeps building its content.
int CCstMessage_08::ShowChecked(CMessage& box)
{
    return box.Show();
}

// The title is taken from "Watermark", while the option text still follows the "wmName" branch of
// GetSettingText.
bool CCstMessage_08_WithCheck::GetFeatureTitle(const std::string& feature, std::u16string& title)
{
    return CCstMessage::GetFeatureTitle(feature == "wmName" ? "Watermark" : feature, title);
}

int CCstMessage_08_WithCheck::ShowChecked(CMessage& box)
{
    IDataMgr* const data = GetDataMgr();
    IDeviceModelMgr* const manager = data != nullptr ? data->GetDeviceModelMgr() : nullptr;
    std::u16string prnId;
    // The printer id names the stored choice, so without one the box appears without a check box.
    if (manager == nullptr || !GetOrCreatePrnId(manager->GetPrinter(), &prnId) || prnId.empty())
        return box.Show();
    // An administrator who locked the warnings on keeps the user from switching them off.
    if (IsLockedToOption(*manager, "WarningDisplaying", "Show"))
        return box.Show();
    const int result = box.ShowWithCheck(IDOK, prnId);
    if (result == IDOK)
        return result;
    CCurrentUserRegAccess dontShow(QVPF_DONT_SHOW_AGAIN_KEY);
    std::u16string value;
    // Success of the read is what counts; the text itself is not examined. The setting then
    // records the choice in the device model too.
    if (dontShow.ReadString(prnId, value))
        (void)manager->SetCurrentOptionString("WarningDisplaying", "NotShow");
    return result;
}

bool CCstMessage_16::GetFeatureTitle(const std::string& feature, std::u16string& title)
{
    return CCstMessage::GetFeatureTitle(feature == "wmName" ? "Watermark" : feature, title);
}

// Only informs: the button is ignored and the change always goes ahead.
bool CCstMessage_16::ConfirmChange(const std::string& feature, const std::string& option,
                                   const CstSettingList& solutions)
{
    CMessage box(GetDataMgr(), GetResourceDllName(), GetOwnerWindow(), kMsgStyleExclamation);
    box.LoadCaption(kMsgChangeCaption);
    box.AddResourceText(kMsgChangeHeading, {});
    for (const auto& [name, value] : solutions) {
        // Only the exact pair the user chose is left out. If the solution moves the same feature
        // to another option, that line is shown.
        if (name != feature || value != option)
            AddSettingLine(box, name, value);
    }
    (void)box.Show();
    return true;
}

int CCstMessage_16::Show()
{
    const int answer = ShowEx(kMsgChangeCaption, kMsgChangeHeading, m_records);
    // The records are written once the box has closed, whichever button closed it; the answer only
    // goes back to the caller.
    if (m_writesRecords && GetDataMgr() != nullptr)
        for (const auto& [feature, option] : m_records)
            (void)GetDataMgr()->SetCurrentOptionString(feature, option);
    return answer;
}

// Lists the records in the given order without removing repeats, and returns the raw button code
// for the caller to interpret.
int CCstMessage_16::ShowEx(UINT captionId, UINT textId, const CstSettingList& records)
{
    CMessage box(GetDataMgr(), GetResourceDllName(), GetOwnerWindow(), kMsgStyleExclamation);
    box.LoadCaption(captionId);
    box.AddResourceText(textId, {});
    for (const auto& [name, value] : records)
        AddSettingLine(box, name, value);
    return box.Show();
}

// The text is fixed and names no settings, so no conflict list is needed; the raw button code is
// returned.
int CCstMessage_113::Show()
{
    CMessage box(GetDataMgr(), GetResourceDllName(), GetOwnerWindow(), kMsgStyleExclamation);
    box.LoadCaption(kMsgWarning113Caption);
    box.AddResourceText(kMsgWarning113Text, {});
    return box.Show();
}

int CCstMessage_115::Show()
{
    CMessage box(GetDataMgr(), GetResourceDllName(), GetOwnerWindow(), kMsgStyleExclamation);
    box.LoadCaption(kMsgWarning115Caption);
    box.AddResourceText(kMsgWarning115Text, {});
    return box.Show();
}

} // namespace Qvpf
