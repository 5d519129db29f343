// The boxes of the user interface's constraint messages with inserts.
#include "ui/messages/UiCstMessages.h"

#include <cctype>
#include <limits>
#include <new>

#include "core/constraints/CMessage.h"
#include "core/interfaces/IDataMgr.h"
#include "core/util/HostInfo.h"
#include "core/util/MessageText.h"
#include "core/util/TextConvert.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

using Inserts = std::vector<std::u16string>;

// The setting line, and the strings some messages add to it.
constexpr UINT kSettingLine = kMsgSettingLine;
// Strings used as the second insert of a setting line, after the title of the entry that was left
// empty.
constexpr UINT kUserIdHint = 4040;
constexpr UINT kMailboxHint = 4041;
constexpr UINT kDocNameHint = 4042;

// One test for both OK/Cancel and Yes/No boxes. Other values, including the 0 some methods return
// when nothing was shown, count as not accepted.
bool IsAccepted(int button)
{
    return button == IDOK || button == IDYES;
}

// The box comes back with its caption set but no text; callers add the texts in reading order and
// then show it.
CMessage MakeBox(const CCstMessage& message, UINT style, UINT captionId)
{
    CMessage box(message.GetDataMgr(), message.GetResourceDllName(), message.GetOwnerWindow(),
                 style);
    box.LoadCaption(captionId);
    return box;
}

// The common show: caption, one text with its inserts, the button.
int ShowOne(const CCstMessage& message, UINT style, UINT captionId, UINT textId,
            const Inserts& inserts)
{
    CMessage box = MakeBox(message, style, captionId);
    box.AddResourceText(textId, inserts);
    return box.Show();
}

// The lookup goes through GetFeatureTitle, so a message class that overrides it changes the title
// in each box built with this helper. The result code is ignored: a lookup that fails without
// writing a title leaves an empty insert and does not stop the message.
std::u16string TitleOf(CCstMessage& message, const std::string& feature)
{
    std::u16string title;
    (void)message.GetFeatureTitle(feature, title);
    return title;
}

// Kept as text, because the limits go straight into the inserts; HalfOfMaximum is where one is
// read as a number.
struct Limits
{
    std::u16string minimum;
    std::u16string maximum;
};

// A failed lookup is ignored as well; limits it did not write stay empty, and the box is still
// shown.
Limits LimitsOf(CCstMessage& message, const std::string& feature)
{
    Limits limits;
    (void)message.GetLengthLimits(feature, limits.minimum, limits.maximum);
    return limits;
}

// Gives an empty string when there is no data manager or the string cannot be loaded. Callers put
// the result in an insert list by position, so an empty one keeps the later inserts in their
// places.
std::u16string UiString(const CCstMessage& message, UINT id)
{
    std::u16string text;
    IDataMgr* const data = message.GetDataMgr();
    if (data == nullptr || !data->LoadStringFromDlls(message.GetResourceDllName(), id, text))
        text.clear();
    return text;
}

// As atol reads a 32-bit number: blanks, a sign and the digits up to the first other character;
// 0 without digits, saturated at the ends of the range.
int32_t ReadDecimal(std::string_view text)
{
    size_t at = 0;
    // The cast matters: isspace is undefined for negative values, which a plain char above 0x7F
    // can have.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int64_t value = 0;
    // The limit is 2147483648, the magnitude of the smallest 32-bit number. Clamping after each
    // digit keeps the 64-bit product small, so a digit string of any length cannot overflow.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), kLimit);
    // A clamped negative becomes -2147483648, which fits. The positive end is one lower, hence the
    // second clamp: "9999999999" gives 2147483647, and " +12ab" gives 12.
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, kLimit - 1));
}

// Decimal digits and the minus sign are ASCII, so the UTF-8 conversion gives one UTF-16 unit for
// each character.
std::u16string DecimalText(int64_t value)
{
    return Utf8ToWide(std::to_string(value));
}

// A form limit of the description as the number it reads as.
std::u16string FormLimit(const CCstMessage& message, const std::string& key)
{
    std::string value;
    IDataMgr* const data = message.GetDataMgr();
    // A missing or unreadable entry is treated as empty text, which reads as 0, so the message
    // then shows "0" as the limit.
    if (data == nullptr || data->GetDescriptionValue(key, value) != S_OK)
        value.clear();
    return DecimalText(ReadDecimal(value));
}

// The display name's variant for a dialog control, without accelerators.
std::u16string VariantTitle(const CCstMessage& message, const std::string& key,
                            const std::string& feature)
{
    std::u16string name;
    IDataMgr* const data = message.GetDataMgr();
    // Without a display name the variant is still chosen, from an empty name, so the key alone
    // decides what comes back.
    if (data == nullptr || !data->GetDisplayNameStr(feature, name))
        name.clear();
    return StripAccelerator(SelectMessageVariant(key, name));
}

} // namespace

// The division drops the remainder: "255" gives "127" and "1" gives "0". An empty maximum also
// gives "0", not an empty text.
std::u16string HalfOfMaximum(const std::u16string& maximum)
{
    return DecimalText(ReadDecimal(WideToUtf8(maximum)) / 2);
}

int CCstMessage_01::ShowEx(std::u16string value, const std::u16string& lower,
                           const std::u16string& upper)
{
    const std::u16string hint = u"[" + lower + u"\uFF5E" + upper + u"]";
    if (const size_t at = value.find(hint); at != std::u16string::npos)
        value.erase(at);
    // Only the first line feed is replaced; later ones still break the line in the box.
    if (const size_t feed = value.find(u'\n'); feed != std::u16string::npos)
        value[feed] = u' ';
    return ShowOne(*this, kMsgStyleExclamation, 4030, 4031, {value, lower, upper});
}

// The caller's label stands where other limit messages put the feature's title; the limits still
// come from the message's own feature.
int CCstMessage_05::ShowEx(const std::u16string& label)
{
    const Limits limits = LimitsOf(*this, m_feature);
    return ShowOne(*this, kMsgStyleExclamation, 4125, 4126,
                   {label, limits.minimum, limits.maximum});
}

namespace {

// A required entry left empty under a job type: the job-type setting, then the entry's title and
// hint on a setting line. False, nothing shown, when the job type has no text.
bool ShowEmptyEntry(CCstMessage& message, UINT captionId, UINT textId, const std::string& feature,
                    const std::string& option, const std::string& required, UINT hintId)
{
    // The box is built before the setting text is checked, but it is shown only at the end, so the
    // early return leaves nothing on the screen. False therefore means either that no box appeared
    // or that it was not accepted.
    CMessage box = MakeBox(message, kMsgStyleExclamation, captionId);
    Inserts inserts;
    if (!message.GetSettingText(feature, option, inserts))
        return false;
    box.AddResourceText(textId, inserts);
    box.AddResourceText(kSettingLine, {TitleOf(message, required), UiString(message, hintId)});
    return IsAccepted(box.Show());
}

} // namespace

// The feature and option name the job type; the entry that was left empty is fixed here as
// "SecurePrintUserID".
bool CCstMessage_07_forNullUserID::ShowEx(const std::string& feature, const std::string& option)
{
    return ShowEmptyEntry(*this, 4011, 4012, feature, option, "SecurePrintUserID", kUserIdHint);
}

bool CCstMessage_42_forNullMailboxNumber::ShowEx(const std::string& feature,
                                                 const std::string& option)
{
    return ShowEmptyEntry(*this, 4038, 4039, feature, option, "MailboxNumber", kMailboxHint);
}

// Builds its inserts itself instead of calling GetSettingText, so unlike the two methods above it
// shows the box even when a name is missing. The label and the document type's title fill the
// first text; the entry's title and its hint fill the setting line.
bool CCstMessage_42_forNullDocName::ShowEx(UINT labelId, const std::string& feature)
{
    CMessage box = MakeBox(*this, kMsgStyleExclamation, 4038);
    box.AddResourceText(
        4039, {UiString(*this, labelId), VariantTitle(*this, "CMB_D005_RetrieveDocType", feature)});
    box.AddResourceText(kSettingLine,
                        {VariantTitle(*this, "EDT_D005_RetrieveDocName", "RetrieveDocName"),
                         UiString(*this, kDocNameHint)});
    return IsAccepted(box.Show());
}

// Loads the text as a string first and adds it with AddText, with the stored text as its only
// insert. If loading fails the box still opens, with an empty text. The style is the object's own,
// so the possible buttons depend on how the message was made.
int CCstMessage_10::ShowEx(UINT captionId, UINT textId)
{
    CMessage box = MakeBox(*this, m_style, captionId);
    box.AddText(UiString(*this, textId), {m_text});
    return box.Show();
}

// The inserts are title, minimum, maximum and half the maximum, in that order; text 4017 depends
// on it. For a maximum of "80" the last one is "40".
int CCstMessage_24::Show()
{
    const Limits limits = LimitsOf(*this, m_feature);
    return ShowOne(
        *this, kMsgStyleExclamation, 4016, 4017,
        {TitleOf(*this, m_feature), limits.minimum, limits.maximum, HalfOfMaximum(limits.maximum)});
}

// The inherited Show reaches this through TitleOf, so its box names the dialog control's variant
// of the title with no change to Show. It returns true even when the title comes out empty.
bool CCstMessage_24_forRetrieveDocName::GetFeatureTitle(const std::string& feature,
                                                        std::u16string& title)
{
    title = VariantTitle(*this, m_variantKey, feature);
    return true;
}

// Same substitution for message 119, reached through ShowLimits.
bool CCstMessage_119_forRetrieveDocName::GetFeatureTitle(const std::string& feature,
                                                         std::u16string& title)
{
    title = VariantTitle(*this, m_variantKey, feature);
    return true;
}

// Without a text for the main setting nothing is shown and the result is 0, which is neither IDOK
// nor IDYES. Otherwise the other settings follow the main text, one call each, in the order of the
// list.
int CCstMessage_25::ShowEx(UINT captionId, UINT textId, const std::string& feature,
                           const std::string& option, const CstSettingList& settings)
{
    CMessage box = MakeBox(*this, kMsgStyleExclamation, captionId);
    Inserts inserts;
    if (!GetSettingText(feature, option, inserts))
        return 0;
    box.AddResourceText(textId, inserts);
    for (const auto& [name, value] : settings)
        AddSettingLine(box, name, value);
    return box.Show();
}

int CCstMessage_25::ShowDefault(const std::string& feature, const std::string& option,
                                const CstSettingList& settings)
{
    return ShowEx(4129, 4132, feature, option, settings);
}

// Makes a fresh message for each call from the stored inner context, not from this message's own.
// Null means memory ran out.
std::unique_ptr<CCstMessage_25> CCstMessage_26::MakeInner()
{
    try {
        return std::make_unique<CCstMessage_25>(m_innerData, m_innerDll, m_innerOwner);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The result is either the inner box's button code or kMsgInnerMissing when the inner message
// could not be made. A 0 from the inner message, meaning nothing was shown, is passed on, so
// callers have three cases to tell apart.
DWORD CCstMessage_26::ShowEx(const std::string& feature, const std::string& option,
                             const CstSettingList& settings)
{
    const std::unique_ptr<CCstMessage_25> inner = MakeInner();
    if (!inner)
        return kMsgInnerMissing;
    return static_cast<DWORD>(inner->ShowEx(4133, 4134, feature, option, settings));
}

std::unique_ptr<CCstMessage_16> CCstMessage_34::MakeInner()
{
    try {
        return std::make_unique<CCstMessage_16>(m_innerData, m_innerDll, m_innerOwner);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Follows the same pattern as message 26 but wraps CCstMessage_16, which takes only the list of
// settings.
DWORD CCstMessage_34::ShowEx(const CstSettingList& settings)
{
    const std::unique_ptr<CCstMessage_16> inner = MakeInner();
    if (!inner)
        return kMsgInnerMissing;
    return static_cast<DWORD>(inner->ShowEx(4135, 4136, settings));
}

std::unique_ptr<CCstMessage_16> CCstMessage_35::MakeInner()
{
    try {
        return std::make_unique<CCstMessage_16>(m_innerData, m_innerDll, m_innerOwner);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Differs from message 34 only in the caption and text ids.
DWORD CCstMessage_35::ShowEx(const CstSettingList& settings)
{
    const std::unique_ptr<CCstMessage_16> inner = MakeInner();
    if (!inner)
        return kMsgInnerMissing;
    return static_cast<DWORD>(inner->ShowEx(4137, 4138, settings));
}

int CCstMessage_29::Show()
{
    return ShowOne(*this, kMsgStyleExclamation, 4018, 4019,
                   {TitleOf(*this, m_feature), DecimalText(m_number)});
}

int CCstMessage_30::Show()
{
    return ShowOne(*this, kMsgStyleOkCancel, 4020, 4021, {TitleOf(*this, m_feature), m_text});
}

int CCstMessage_57::Show()
{
    return ShowOne(*this, kMsgStyleExclamation, 4099, 4105, {TitleOf(*this, m_feature), m_text});
}

// Reads the feature's current option and hands it to ShowEx. A missing data manager or a failed
// read shows the question with an empty value instead of skipping it.
int CCstMessage_36::Show()
{
    std::u16string value;
    IDataMgr* const data = GetDataMgr();
    if (data == nullptr || data->GetCurrentOptionW(m_feature, value) != S_OK)
        value.clear();
    return ShowEx(value);
}

int CCstMessage_36::ShowEx(const std::u16string& value)
{
    return ShowOne(*this, kMsgStyleOkCancel, 4022, 4023, {value});
}

namespace {

// Title, minimum and maximum, in that order, for the messages that differ only in their string
// ids. TitleOf calls the message's own GetFeatureTitle, so a derived class can change the name
// shown.
int ShowLimits(CCstMessage& message, const std::string& feature, UINT captionId, UINT textId)
{
    const Limits limits = LimitsOf(message, feature);
    return ShowOne(message, kMsgStyleExclamation, captionId, textId,
                   {TitleOf(message, feature), limits.minimum, limits.maximum});
}

} // namespace

int CCstMessage_41::Show()
{
    return ShowLimits(*this, m_feature, 4067, 4068);
}

int CCstMessage_54::Show()
{
    return ShowLimits(*this, m_feature, 4024, 4025);
}

int CCstMessage_119::Show()
{
    return ShowLimits(*this, m_feature, 4172, 4173);
}

// Covers two entries in one box: the folder's minimum, maximum and half maximum, then the form
// name's maximum length.
int CCstMessage_48::Show()
{
    const Limits folder = LimitsOf(*this, "FormFolder");
    std::vector<std::string> name;
    IDataMgr* const data = GetDataMgr();
    // Only the first value of the attribute is used. On failure the list is cleared, so the fourth
    // insert is empty and the insert count stays the same.
    if (data == nullptr || data->GetFeatureAttribute("FormName", "*MaxLength:", name) != S_OK)
        name.clear();
    return ShowOne(*this, kMsgStyleExclamation, 4069, 4070,
                   {folder.minimum, folder.maximum, HalfOfMaximum(folder.maximum),
                    name.empty() ? std::u16string() : Utf8ToWide(name.front())});
}

// The insert after the title is the number passed in, not the minimum; of the limits only the
// maximum is shown.
int CCstMessage_55::ShowEx(const std::string& feature, int32_t number)
{
    const Limits limits = LimitsOf(*this, feature);
    return ShowOne(*this, kMsgStyleExclamation, 4026, 4027,
                   {TitleOf(*this, feature), DecimalText(number), limits.maximum});
}

namespace {

// The conflicts of a loaded setting: the title and the text, one line per conflicting setting
// that has a text, and with a closing id the text once more.
int ShowConflicts(CCstMessage& message, UINT style, UINT captionId, UINT textId, UINT closingId,
                  const std::string& feature, const std::u16string& text,
                  const CstSettingList& conflicts)
{
    CMessage box = MakeBox(message, style, captionId);
    box.AddResourceText(textId, {TitleOf(message, feature), text});
    // Settings without a text are left out silently, so the box can list fewer lines than there
    // are conflicts, or none.
    for (const auto& [name, value] : conflicts) {
        Inserts inserts;
        if (message.GetSettingText(name, value, inserts))
            box.AddResourceText(kSettingLine, inserts);
    }
    // Zero stands for no closing text; messages 60 and 61 pass it, while 59 ends with text 4141.
    if (closingId != 0)
        box.AddResourceText(closingId, {text});
    return box.Show();
}

} // namespace

// The one conflict message here that can refuse: cancelling its OK/Cancel box returns false.
bool CCstMessage_59::ConfirmConflicts(const CstSettingList& conflicts)
{
    return IsAccepted(
        ShowConflicts(*this, kMsgStyleOkCancel, 4139, 4140, 4141, m_feature, m_text, conflicts));
}

// Only informs the user: the button is ignored and the answer is true, so the caller goes on.
bool CCstMessage_60::ConfirmConflicts(const CstSettingList& conflicts)
{
    (void)ShowConflicts(*this, kMsgStyleExclamation, 4142, 4143, 0, m_feature, m_text, conflicts);
    return true;
}

bool CCstMessage_61::ConfirmConflicts(const CstSettingList& conflicts)
{
    (void)ShowConflicts(*this, kMsgStyleExclamation, 4146, 4147, 0, m_feature, m_text, conflicts);
    return true;
}

// Puts the two given texts on a setting line as they are, without looking up titles for them.
int CCstMessage_86::ShowEx(const std::string& feature, const std::u16string& first,
                           const std::u16string& second)
{
    CMessage box = MakeBox(*this, kMsgStyleExclamation, 4097);
    box.AddResourceText(4098, {TitleOf(*this, feature)});
    box.AddResourceText(kSettingLine, {first, second});
    return box.Show();
}

int CCstMessage_90::ShowEx(UINT captionId, UINT textId)
{
    return ShowOne(*this, kMsgStyleExclamation, captionId, textId, {TitleOf(*this, m_feature)});
}

int CCstMessage_96::ShowEx(const std::string& feature)
{
    return ShowOne(*this, kMsgStyleExclamation, 4095, 4096,
                   {TitleOf(*this, feature), LimitsOf(*this, feature).maximum});
}

int CCstMessage_97::ShowEx(UINT captionId, UINT textId, const std::u16string& text)
{
    return ShowOne(*this, kMsgStyleSelection, captionId, textId, {text});
}

int CCstMessage_98::ShowEx(const std::u16string& text)
{
    return ShowOne(*this, kMsgStyleExclamation, 4077, 4078, {text});
}

// The arguments are not used: the number shown is the common form limit whatever setting changed.
bool CCstMessage_99::ConfirmChange(const std::string&, const std::string&, const CstSettingList&)
{
    return IsAccepted(
        ShowOne(*this, kMsgStyleOkCancel, 4079, 4080, {FormLimit(*this, "*MaxCommonForm:")}));
}

// Returns false without a box when the sharing state cannot be read. Once the box has been shown
// the answer is true whatever button closed it.
bool CCstMessage_100::ConfirmChange(const std::string& feature, const std::string& option,
                                    const CstSettingList&)
{
    // When the changed feature is "ShareCustomForm" itself, its new option is the sharing state;
    // for other features the state is read from the data manager.
    std::string sharing = option;
    if (feature != "ShareCustomForm") {
        IDataMgr* const data = GetDataMgr();
        if (data == nullptr || data->GetSetting("ShareCustomForm", sharing) != S_OK)
            return false;
    }
    // Exactly "Off" selects the local limit; any other value, even an empty one, selects the
    // common limit.
    const char* const key = sharing == "Off" ? "*MaxLocalForm:" : "*MaxCommonForm:";
    (void)ShowOne(*this, kMsgStyleExclamation, 4081, 4082, {FormLimit(*this, key)});
    return true;
}

bool CCstMessage_118::ShowEx(const std::string& feature, const std::string&,
                             const CstSettingList& settings)
{
    CMessage box = MakeBox(*this, kMsgStyleSelection, 4170);
    box.AddResourceText(4171, {});
    for (const auto& [name, value] : settings) {
        // The setting that raised the warning is left out, so only the other settings are listed.
        if (name != feature)
            AddSettingLine(box, name, value);
    }
    // Older systems end the box with an empty line.
    if (!IsOsVersionAtLeast(6, 0))
        box.AddText(u"\n\n", {});
    // Goes through ShowChecked instead of calling the box's Show directly; only OK or Yes counts
    // as consent.
    return IsAccepted(ShowChecked(box));
}

// The settings are ignored and the solutions listed in their place, through the overload above, so
// a solution for the feature itself is left out too.
bool CCstMessage_118::ShowEx(const std::string& feature, const std::string& option,
                             const CstSettingList&, const CstSettingList& solutions)
{
    return ShowEx(feature, option, solutions);
}

} // namespace Qvpf
