// The user and accounting makers.
#include "core/jobcontrol/UserMakers.h"

#include <array>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/CCheckStringCode.h"
#include "core/jobcontrol/JobInfoBlock.h"

namespace Qvpf {
namespace {

namespace At = AccountRecordOffset;

// Overrides of entries 27 to 31 are read into 130 bytes, the login name into 522.
constexpr uint32_t kOverrideBytes = 130;
// Calls pass the size in bytes and its half, the number of UTF-16 units: 522 bytes are 261 units,
// and 130 bytes are 65.
constexpr uint32_t kLoginOverrideBytes = 522;

// Field sizes of the account record, in UTF-16 units with the terminator.
constexpr size_t kName33 = 33;
// With the terminator included, 178 units are left for the password itself; the names above have
// 32.
constexpr size_t kPassword = 179;

} // namespace

void CLoginUserMaker::Make(std::string& out)
{
    // The override comes first and is written without the blank test below. It also works without
    // job information.
    if (const auto login = EscapeOverride(32, kLoginOverrideBytes, kLoginOverrideBytes / 2)) {
        WriteOwnKeyWide(out, "LUNA", *login);
        return;
    }
    if (JobInfo() == nullptr)
        return;
    const std::string user = JobInfo()->GetText(JobInfoId::kUserName);
    if (user.empty())
        return;
    // An empty name has already returned without a line; a name that is present but blank is
    // replaced, so the key still carries a value.
    WriteOwnKey(out, "LUNA", IsBlankJclValue(user, 0) != 0 ? "UnknownUser" : user);
}

void CClientNameMaker::Make(std::string& out)
{
    // 32 bytes: a name longer than 15 units leaves the value empty.
    std::u16string host = EntryWide(JobInfoId::kHostName, 16);
    uint16_t maximum = 0;
    // Without a maximum for this key there is nothing to check against, and no line is written.
    // The limit has to be set before CheckValue runs for the same kind.
    if (!ReadMaxLength("PJLInfo", "CNAM", maximum))
        return;
    (void)SetValueLimitMax(kJclKindClientName, maximum);
    EJclValueProblem problem = EJclValueProblem::None;
    // The name must pass both the value check and the string code check of the model. Failing
    // either one gives the fixed name and not a missing line.
    if (!CheckValue(kJclKindClientName, host, problem) ||
        !CCheckStringCode(Model(), "PJLInfo", "CNAM").IsValid(host)) {
        WriteOwnKey(out, "CNAM", "UnknownHost");
        return;
    }
    WriteOwnKeyWide(out, "CNAM", host);
}

void CJobOwnerMaker::Make(std::string& out)
{
    if (!IsAccountingOn() || IsBlackAndWhiteFreeMode())
        return;
    // An override is written as it is, without the checks in Write.
    if (const auto owner = EscapeOverride(27, kOverrideBytes, kOverrideBytes / 2)) {
        WriteOwnKeyWide(out, "JOAU", *owner);
        return;
    }
    // A name from the popup counts as entered by the user, hence the true: Write replaces it when
    // invalid instead of dropping it.
    if (IsAccountPopupOn()) {
        Write(out, AccountField(At::kPopupJobOwnerName, kName33), true);
        return;
    }
    std::array<BYTE, kAccountRecordSize> record{};
    int32_t flags = 0;
    // The first four bytes hold the flags, lowest byte first: 01 00 00 80 reads as 0x80000001. The
    // top byte is widened to unsigned before the shift, as it can reach the sign bit. If the
    // record is unavailable the flags stay 0.
    if (JobInfo() != nullptr && JobInfo()->GetAccountRecord(record))
        flags = static_cast<int32_t>(record[0] | (record[1] << 8) | (record[2] << 16) |
                                     (static_cast<uint32_t>(record[3]) << 24));
    // Negative means that the top bit is set. Either that bit or the entered-owner flag selects
    // the name in the record; otherwise the job's user name is used.
    if (flags < 0 || (flags & kAccountFlagEnteredOwner) != 0) {
        Write(out, AccountField(At::kJobOwnerName, kName33), true);
        return;
    }
    Write(out, EntryWide(JobInfoId::kUserName, 257), false);
}

// An entered name always gets a line once the maximum is known, with "UnknownUser" in place of one
// that fails. A name taken from the job is left out when it fails.
void CJobOwnerMaker::Write(std::string& out, std::u16string value, bool entered)
{
    uint16_t maximum = 0;
    if (!ReadMaxLength("PJLInfo", "JOAU", maximum))
        return;
    (void)SetValueLimitMax(kJclKindJobOwner, maximum);
    const bool billing = IsOption("AccountIDSelection", "BillingID");
    EJclValueProblem problem = EJclValueProblem::None;
    const bool valid = CheckValue(kJclKindJobOwner, value, problem);
    // Names from the job skip the string code check. Under "BillingID" a valid name is still
    // replaced by "UnknownUser".
    if (!entered) {
        if (!valid || value == u"UnknownUser")
            return;
        if (billing)
            WriteOwnKey(out, "JOAU", "UnknownUser");
        else
            WriteOwnKeyWide(out, "JOAU", value);
        return;
    }
    // The string code check runs only when the cheaper tests have passed.
    if (valid && !billing && CCheckStringCode(Model(), "PJLInfo", "JOAU").IsValid(value))
        WriteOwnKeyWide(out, "JOAU", value);
    else
        WriteOwnKey(out, "JOAU", "UnknownUser");
}

// Common path of JOEP and DAID: the override wins, then "BillingID" blanks the value, then the
// account record supplies it. There is no test of the job kind, so fax and form jobs get these
// keys as well.
void CAccountIdentityMaker::WriteIdentity(std::string& out, std::string_view key,
                                          uint32_t overrideId, size_t popupOffset, size_t offset,
                                          size_t units) const
{
    if (!IsAccountingOn() || IsBlackAndWhiteFreeMode())
        return;
    if (const auto value = EscapeOverride(overrideId, kOverrideBytes, kOverrideBytes / 2)) {
        WriteOwnKeyWide(out, key, *value);
        return;
    }
    // The key is written with an empty value and not left out.
    if (IsOption("AccountIDSelection", "BillingID")) {
        WriteOwnKey(out, key, "");
        return;
    }
    // The popup's fields have offsets of their own in the record but the same length, so one size
    // serves both.
    WriteOwnKeyWide(out, key, AccountField(IsAccountPopupOn() ? popupOffset : offset, units));
}

void CJobOwnerPasswordMaker::Make(std::string& out)
{
    WriteIdentity(out, "JOEP", 28, At::kPopupJobOwnerPassword, At::kJobOwnerPassword, kPassword);
}

void CDomainIdMaker::Make(std::string& out)
{
    WriteIdentity(out, "DAID", 31, At::kPopupAccountId, At::kAccountId, kName33);
}

void CAccountIdMaker::Make(std::string& out)
{
    if (!IsAccountingOn() || !UsesBillingId() || GetJobKind() == EJobKind::Fax)
        return;
    const bool popup = IsAccountPopupOn();
    // The argument of value_or is evaluated even when the override exists, so the record field is
    // read in both cases.
    const std::u16string billingId =
        EscapeOverride(29, kOverrideBytes, kOverrideBytes / 2)
            .value_or(AccountField(popup ? At::kPopupBillingId : At::kBillingId, kName33));
    if (!billingId.empty())
        WriteOwnKeyWide(out, "ACID", billingId);
    // The password is handled apart from the billing ID, so either key can appear alone. An
    // override is written even if empty, while a password from the record must not be empty.
    if (const auto password = EscapeOverride(30, kOverrideBytes, kOverrideBytes / 2)) {
        WriteOwnKeyWide(out, "ACEP", *password);
        return;
    }
    const std::u16string password =
        AccountField(popup ? At::kPopupBillingPassword : At::kBillingPassword, kPassword);
    if (!password.empty())
        WriteOwnKeyWide(out, "ACEP", password);
}

void CUserNameMaker::Make(std::string& out)
{
    const EJobKind kind = GetJobKind();
    if ((kind != EJobKind::Secure && kind != EJobKind::Sample) || JobInfo() == nullptr)
        return;
    // A user ID given for the job outranks the login name and needs no accounting settings.
    if (const std::string userId = JobInfo()->GetText(JobInfoId::kSecurePrintUserId);
        !userId.empty()) {
        WriteSetLine(out, "USERNAME", userId, true);
        return;
    }
    const bool loginAccounting =
        IsOption("pfsst_AccountingType", "Simple") || IsOption("pfsst_OEM", "Orsolo");
    // A sample job needs only login accounting; a secure job must also ask for "LoginName". With
    // "Simple" accounting and another choice, the secure job gets no line.
    if (!loginAccounting ||
        (kind == EJobKind::Secure && !IsOption("SpecifySecurePrintUserID", "LoginName")))
        return;
    // Once the login name is called for, an empty one is replaced by "UnknownUser" and the line is
    // still written.
    if (const std::string user = JobInfo()->GetText(JobInfoId::kUserName); !user.empty())
        WriteSetLine(out, "USERNAME", user, true);
    else
        WriteSetLineWide(out, "USERNAME", u"UnknownUser");
}

} // namespace Qvpf
