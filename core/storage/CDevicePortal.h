// The administrator's accounting settings mirrored into two printer-data values of a fixed form,
// "OEMJobAccountMode" and "OEMJobAccountInfo", for components that have no device description.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace Qvpf {

// A flag setting: its bit in the "Flags=" entry and the texts it takes when the bit is set or
// clear.
struct AccountFlagRow
{
    std::u16string_view keyword;
    DWORD bit;
    std::u16string_view setValue;
    std::u16string_view clearValue;
};

// A setting published as "<key>=<value>". "OEMJobAccountInfo" can be read by every user of the
// printer, so rows that are not published (the administrator passwords) are neither written nor
// taken back from it.
struct AccountInfoKeyRow
{
    std::u16string_view keyword;
    std::u16string_view publishedKey;
    bool published;
};

inline constexpr AccountFlagRow AccountFlagTable[] = {
    {u"SpecifyJobOwnerName_Admin", 0x1, u"EnterName", u"LoginName"},
    {u"AccountPopup_Admin", 0x2, u"On", u"Off"},
    {u"DisplayPreviousAccountSettings_Admin", 0x4, u"True", u"False"},
    {u"HideJobOwnerName_Admin", 0x8, u"True", u"False"},
    {u"HideAccountID_Admin", 0x10, u"True", u"False"},
};

// In publishing order.
inline constexpr AccountInfoKeyRow AccountInfoKeyTable[] = {
    {u"JobOwnerName_Admin", u"UserId", true},
    {u"AccountID_Admin", u"AccountId", true},
    {u"JobOwnerNamePassword_Admin", u"Password", false},
    {u"BillingID_Admin", u"ChargeUserId", true},
    {u"BillingIDPassword_Admin", u"ChargePassword", false},
};

// Holds the values of the portal keywords ("AccountMode", the flag keywords and the keywords of
// AccountInfoKeyTable) as the printer-data storage class hands them over; texts of encrypted
// settings arrive and stay in their scrambled form. Virtual so that the storage class can be
// tested against a fake.
class CDevicePortal
{
public:
    virtual ~CDevicePortal();
    // False for a keyword that is not held or not a portal keyword; `text` is then untouched.
    virtual bool GetValue(const std::u16string& keyword, std::u16string& text) const;
    // Replaces or adds the value; false (nothing kept) for a keyword that is not a portal keyword.
    virtual bool SetValue(const std::u16string& keyword, const std::u16string& text);
    // Writes "OEMJobAccountMode" (REG_DWORD, 1 for "AccountMode" "User", else 0), then
    // "OEMJobAccountInfo" (REG_MULTI_SZ: "Flags=<sum of set bits>", then "<key>=<value>" for each
    // published row held, in table order). Stops at the first failed write; the result is that
    // of the last write made.
    virtual bool Commit(HANDLE printer);
    // Takes back what the two values hold: "AccountMode" from the mode; every flag keyword when a
    // "Flags" entry is present; the keyword of each published row from its entry. Anything that
    // cannot be read is left as it is; always true.
    virtual bool LoadValues(HANDLE printer);
    // Exact, case-sensitive comparison.
    [[nodiscard]] static bool IsPortalKeyword(const std::u16string& keyword);

private:
    std::map<std::u16string, std::u16string> m_values;
};

} // namespace Qvpf
