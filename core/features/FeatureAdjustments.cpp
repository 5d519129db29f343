// Feature tests and adjustments over the current settings.
#include "core/features/FeatureAdjustments.h"

#include <charconv>
#include <cstring>
#include <list>
#include <set>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/datamgr/IDataMgr.h"
#include "core/model/IDeviceModelMgr.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Gathers questions and changes that work on the current settings through a manager or data
// manager passed in by the caller; nothing is kept between calls. The yes-or-no tests mostly
// compare one current option with a fixed text, and a setting that cannot be read counts as no.
// The changing functions write options one at a time and do not undo earlier writes when a later
// one fails.
bool OptionIs(IDeviceModelMgr* manager, const char* feature, const char* expected)
{
    std::string option;
    return manager != nullptr && manager->GetCurrentOptionString(feature, option) == S_OK &&
           option == expected;
}

// Parsing stops at the first character that is not a digit, so "12.5" gives 12. Text with a
// leading blank or plus sign, or a number too large for 32 bits, leaves the initial 0.
int32_t DecimalOrZero(const std::string& text)
{
    int32_t value = 0;
    (void)std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Walks down the layout and, for each child, resets its features before going on to its own
// children. The visited set is shared by the whole walk, which keeps a layout that loops back on
// itself from recursing without end.
void ResetChildren(IDataMgr& data, const std::string& node, int32_t depth,
                   std::set<std::string>& visited)
{
    // The first call has depth 0, so children are listed for depths 0 to 63 and the call at depth
    // 64 returns at once.
    if (depth >= kMaxResetDepth)
        return;
    std::list<std::string> children;
    (void)data.EnumLayout(node, children, false);
    for (const std::string& child : children) {
        // A layout that holds a node under itself (or twice) is walked once.
        if (!visited.insert(child).second)
            continue;
        std::vector<std::string> features;
        (void)data.GetFeatures(child, features);
        for (const std::string& feature : features) {
            std::vector<std::string> values;
            // Only the first value of DefaultOption is used; a feature without one keeps its
            // current option.
            if (data.GetFeatureAttribute(feature, "DefaultOption", values) == S_OK &&
                !values.empty())
                (void)data.SetCurrentOptionString(feature, values.front());
        }
        ResetChildren(data, child, depth + 1, visited);
    }
}

} // namespace

void ApplyNameValuePairs(IDeviceModelMgr* manager, DWORD size, const BYTE* pairs)
{
    if (manager == nullptr || pairs == nullptr)
        return;
    // The block comes by escape from any application: every scan stops at the byte count.
    const auto* text = reinterpret_cast<const char*>(pairs);
    size_t offset = 0;
    // For the six bytes A, NUL, O, n, NUL, NUL the keyword has length 1, the value starts at 2
    // with length 2, and the next offset is 5. There the empty keyword ends the walk.
    while (offset < size) {
        const void* keywordEnd = std::memchr(text + offset, 0, size - offset);
        if (keywordEnd == nullptr)
            return;
        const size_t keywordLength = static_cast<const char*>(keywordEnd) - (text + offset);
        if (keywordLength == 0)
            return;
        const size_t valueStart = offset + keywordLength + 1;
        // A keyword whose NUL is the last byte has no option after it. The terminator lies within
        // the block, so the value start can equal the size but not pass it, and the subtraction
        // below cannot wrap.
        if (valueStart >= size)
            return;
        const void* valueEnd = std::memchr(text + valueStart, 0, size - valueStart);
        if (valueEnd == nullptr)
            return;
        // An empty option is passed on like any other. A pair the manager refuses does not stop
        // the ones after it, and pairs already set stay set when the block turns out to be cut
        // short.
        const size_t valueLength = static_cast<const char*>(valueEnd) - (text + valueStart);
        (void)manager->SetCurrentOptionString(std::string(text + offset, keywordLength),
                                              std::string(text + valueStart, valueLength));
        offset = valueStart + valueLength + 1;
    }
}

bool HasWatermark(IDeviceModelMgr* manager)
{
    std::u16string name;
    return manager != nullptr && manager->GetCurrentOptionW("wmName", name) == S_OK &&
           !name.empty();
}

bool HasHeaderFooterPrint(IDeviceModelMgr* manager)
{
    constexpr const char* kItems[] = {"HFUserNameToPrint",   "HFUserIDToPrint", "HFDocNameToPrint",
                                      "HFPageNumberToPrint", "HFDateToPrint",   "HFTimeToPrint"};
    for (const char* item : kItems) {
        if (OptionIs(manager, item, "On"))
            return true;
    }
    return false;
}

bool SupportsCenterTrayDefaultOutBin(IDeviceModelMgr* manager, int32_t)
{
    std::string value;
    return manager != nullptr &&
           manager->GetDescriptionValue("*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:", value) == S_OK &&
           value == "True";
}

bool IsWarningDisplayOn(IDeviceModelMgr* manager)
{
    return OptionIs(manager, "WarningDisplaying", "Show");
}

bool IsPjlUtf8On(IDeviceModelMgr* manager)
{
    return OptionIs(manager, "pfsst_PJLUTF8", "On");
}

// The bin name is taken by value because it is altered here after its first use.
bool ApplySystemMailboxBin(IDeviceModelMgr* manager, std::string binOption)
{
    if (!OptionIs(manager, "SpecifyMailboxBin", "System"))
        return false;
    std::string method;
    std::string bin;
    (void)manager->GetCurrentOptionString("OutputMethod", method);
    (void)manager->GetCurrentOptionString("OutputBin", bin);
    // Goes on only if the requested bin is a mailbox bin not already chosen as the method, and the
    // job now goes to a mailbox bin, TopTray or CenterTray. Another current bin is left alone.
    if (binOption == method || binOption.find("MailBin") == std::string::npos ||
        (method.find("MailBin") == std::string::npos && bin != "TopTray" && bin != "CenterTray"))
        return false;
    // The mailbox name has to be stored before its fourth character is changed. If the second
    // write below fails, the result is false although OutputMethod has already changed.
    if (manager->SetCurrentOptionString("OutputMethod", binOption) != S_OK)
        return false;
    // MailBin<n> becomes MainBin<n>; the option holds "MailBin", so it has a fourth character.
    binOption[3] = 'n';
    return manager->SetCurrentOptionString("OutputBin", binOption) == S_OK;
}

// Adds to the caller's vector without clearing it. An option whose description cannot be read or
// has no values is skipped, so the positions need not match those of the options.
void GetExePrefixList(IDeviceModelMgr* manager, std::vector<std::u16string>& prefixes)
{
    std::vector<std::string> options;
    if (manager == nullptr || manager->GetOptionNames("ExePrefixInfo", options, 0) != S_OK)
        return;
    for (const std::string& option : options) {
        std::vector<std::string> values;
        if (manager->GetOptionAttribute("ExePrefixInfo", option, "*Description:", values) == S_OK &&
            !values.empty())
            prefixes.push_back(Utf8ToWide(values.front()));
    }
}

void StripAppNameFromDocName(IDeviceModelMgr* manager, std::u16string& documentName)
{
    if (!OptionIs(manager, "RemoveAppNamefromDocName", "On"))
        return;
    std::vector<std::u16string> prefixes;
    GetExePrefixList(manager, prefixes);
    for (const std::u16string& prefix : prefixes) {
        // At most one prefix is removed, and the comparison is case-sensitive. What follows the
        // prefix is kept exactly, including a separator that the prefix itself does not contain.
        if (documentName.starts_with(prefix)) {
            documentName.erase(0, prefix.size());
            return;
        }
    }
}

// Both outputs are set to 0 before anything is read, so they hold defined values on each failure
// after the null check.
bool GetPaperEdgeLengths(IDeviceModelMgr* manager, const std::string& feature, int32_t* shortEdge,
                         int32_t* longEdge)
{
    if (shortEdge == nullptr || longEdge == nullptr)
        return false;
    *shortEdge = 0;
    *longEdge = 0;
    std::string option;
    std::vector<std::string> values;
    if (manager == nullptr || manager->GetCurrentOptionString(feature, option) != S_OK ||
        manager->GetOptionAttribute(feature, option, "PaperDimension", values) != S_OK ||
        values.size() < 2)
        return false;
    // The division drops the remainder. Values "297000" and "210000" become 2970 and 2100, which
    // the comparison below puts in order as short 2100 and long 2970.
    const int32_t first = DecimalOrZero(values[0]) / 100;
    const int32_t second = DecimalOrZero(values[1]) / 100;
    *shortEdge = first < second ? first : second;
    *longEdge = first < second ? second : first;
    return true;
}

bool IsOptionMarked(IDataMgr& data, const std::string& feature, const std::string& option)
{
    CCstOptionsInfo options;
    if (!data.CheckArraysEx(feature, options))
        return false;
    for (const CCstOptionsInfo::Entry& entry : options.GetList()) {
        // An entry for the same option with another level does not end the search, so a later
        // marked entry still counts.
        if (entry.key == option && entry.level == kActionMarked)
            return true;
    }
    return false;
}

bool IsCurrentOptionMarked(IDataMgr& data, const std::string& feature)
{
    std::string option;
    // The option is looked up among the marks only after its setting was read, so an unread, empty
    // name is not searched for.
    return data.GetSetting(feature, option) == S_OK && IsOptionMarked(data, feature, option);
}

bool IsCurrentOptionSelectable(IDataMgr& data, const std::string& feature)
{
    std::string option;
    std::vector<std::string> options;
    if (data.GetSetting(feature, option) != S_OK ||
        data.GetOptionNames(feature, options, 0) != S_OK)
        return false;
    // The match is exact and case-sensitive; an empty list gives false.
    for (const std::string& listed : options) {
        if (listed == option)
            return true;
    }
    return false;
}

bool ResetNodeFeaturesToDefault(IDataMgr& data, const std::string& node)
{
    // The start node counts as visited from the outset, so its own features are not reset even if
    // the layout leads back to it.
    std::set<std::string> visited{node};
    ResetChildren(data, node, 0, visited);
    return true;
}

} // namespace Qvpf
