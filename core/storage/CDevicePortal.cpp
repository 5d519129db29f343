// The accounting portal: the administrator's accounting settings published in printer data.
#include "core/storage/CDevicePortal.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/util/NumberText.h"
#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Keeps accounting settings in a keyword map and converts between that map and two printer-data
// values, one for the mode and one list of "key=value" entries. SetValue and GetValue touch only
// the map; Commit writes it to the printer and LoadValues merges the printer's data into it. Two
// tables drive both directions: one packs on/off settings into the bits of a single number, the
// other names the text entries and says which may be published. A keyword in neither table, other
// than the mode, is refused.
constexpr char16_t kAccountMode[] = u"AccountMode";
constexpr char16_t kAccountModeUser[] = u"User";
constexpr char16_t kAccountModeAdministrator[] = u"Administrator";
constexpr char16_t kModeValueName[] = u"OEMJobAccountMode";
constexpr char16_t kInfoValueName[] = u"OEMJobAccountInfo";
constexpr char16_t kFlagsName[] = u"Flags";

const AccountFlagRow* FindFlagRow(std::u16string_view keyword)
{
    const auto row = std::find_if(std::begin(AccountFlagTable), std::end(AccountFlagTable),
                                  [&](const AccountFlagRow& r) { return r.keyword == keyword; });
    return row == std::end(AccountFlagTable) ? nullptr : row;
}

// Unlike FindPublishedRow this also matches unpublished rows, so passwords can be held in the map
// although Commit skips them.
const AccountInfoKeyRow* FindInfoRow(std::u16string_view keyword)
{
    const auto row = std::find_if(std::begin(AccountInfoKeyTable), std::end(AccountInfoKeyTable),
                                  [&](const AccountInfoKeyRow& r) { return r.keyword == keyword; });
    return row == std::end(AccountInfoKeyTable) ? nullptr : row;
}

// Only published rows are taken back: a password entry left by an older driver is ignored.
const AccountInfoKeyRow* FindPublishedRow(std::u16string_view publishedKey)
{
    const auto row = std::find_if(
        std::begin(AccountInfoKeyTable), std::end(AccountInfoKeyTable),
        [&](const AccountInfoKeyRow& r) { return r.published && r.publishedKey == publishedKey; });
    return row == std::end(AccountInfoKeyTable) ? nullptr : row;
}

} // namespace

CDevicePortal::~CDevicePortal() = default;

bool CDevicePortal::IsPortalKeyword(const std::u16string& keyword)
{
    return keyword == kAccountMode || FindFlagRow(keyword) != nullptr ||
           FindInfoRow(keyword) != nullptr;
}

bool CDevicePortal::GetValue(const std::u16string& keyword, std::u16string& text) const
{
    if (!IsPortalKeyword(keyword))
        return false;
    const auto held = m_values.find(keyword);
    if (held == m_values.end())
        return false;
    text = held->second;
    return true;
}

bool CDevicePortal::SetValue(const std::u16string& keyword, const std::u16string& text)
{
    if (!IsPortalKeyword(keyword))
        return false;
    m_values[keyword] = text;
    return true;
}

bool CDevicePortal::Commit(HANDLE printer)
{
    const auto mode = m_values.find(kAccountMode);
    // A mode that is not held, or any text but "User", is written as 0, which LoadValues reads
    // back as "Administrator".
    const DWORD userMode = mode != m_values.end() && mode->second == kAccountModeUser ? 1 : 0;
    if (!SetPrinterDataDword(printer, u"", kModeValueName, userMode))
        return false;

    DWORD bits = 0;
    for (const AccountFlagRow& row : AccountFlagTable) {
        const auto held = m_values.find(std::u16string(row.keyword));
        // A flag that is not held, or holds any other text, leaves its bit clear. After a Commit
        // and LoadValues it therefore comes back with its clearValue.
        if (held != m_values.end() && held->second == row.setValue)
            bits |= row.bit;
    }
    std::vector<std::u16string> entries;
    // Written even when no flag is held, as "Flags=0". With "EnterName" (0x1) and account ID
    // hiding "True" (0x10) the entry is "Flags=17".
    entries.push_back(std::u16string(kFlagsName) + u"=" + Utf8ToWide(std::to_string(bits)));
    for (const AccountInfoKeyRow& row : AccountInfoKeyTable) {
        if (!row.published)
            continue;
        const auto held = m_values.find(std::u16string(row.keyword));
        // A row held with empty text still gives a non-empty entry such as "UserId=", so it does
        // not end the string list early.
        if (held != m_values.end())
            entries.push_back(std::u16string(row.publishedKey) + u"=" + held->second);
    }
    return SetPrinterDataMultiString(printer, u"", kInfoValueName, entries);
}

bool CDevicePortal::LoadValues(HANDLE printer)
{
    DWORD mode = 0;
    // The printer's value replaces the held one; if the read fails, the held mode stays. Any
    // number but 1 counts as administrator mode.
    if (GetPrinterDataDword(printer, u"", kModeValueName, mode))
        m_values[kAccountMode] = mode == 1 ? kAccountModeUser : kAccountModeAdministrator;

    std::vector<std::u16string> entries;
    // Without the list the mode taken above still counts, and the other held values stay.
    if (!GetPrinterDataMultiString(printer, u"", kInfoValueName, entries))
        return true;
    bool flagsSeen = false;
    uint32_t flags = 0;
    for (const std::u16string& entry : entries) {
        // Splitting at the first '=' keeps later ones in the value: "AccountId=a=b" gives the text
        // "a=b".
        const size_t equals = entry.find(u'=');
        if (equals == std::u16string::npos)
            continue;
        const std::u16string name = entry.substr(0, equals);
        const std::u16string text = entry.substr(equals + 1);
        if (name == kFlagsName) {
            // A number that does not read is ignored like any other unreadable entry.
            uint32_t number = 0;
            if (!text.empty() && ParseDecimalUInt(WideToUtf8(text), number)) {
                // Only remembered here and applied after the loop, so with several readable
                // "Flags" entries the last one decides.
                flags = number;
                flagsSeen = true;
            }
        } else if (const AccountInfoKeyRow* row = FindPublishedRow(name)) {
            m_values[std::u16string(row->keyword)] = text;
        }
    }
    // Without a readable entry no flag is touched; a default of 0 would otherwise turn every flag
    // to its clearValue. With 17, the first and last rows get their setValue and the other three
    // their clearValue.
    if (flagsSeen)
        for (const AccountFlagRow& row : AccountFlagTable)
            m_values[std::u16string(row.keyword)] =
                (flags & row.bit) != 0 ? row.setValue : row.clearValue;
    return true;
}

} // namespace Qvpf
