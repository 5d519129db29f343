// The document's job type and what the user interface puts into its job information.
#include <array>
#include <cstddef>
#include <cstring>

#include "core/config/CPreConfigInfo.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/CResourceHandler.h"
#include "core/features/SettingAdjustments.h"
#include "core/model/CCustomizeInfo.h"
#include "core/util/MessageText.h"
#include "core/util/TextConvert.h"
#include "ui/docevent/CDocEvent.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// Settles the job type of a document and writes type, destination, job number and account data
// into m_jobInfo. DetermineJobType stores the type that FindJobType finds. FillJobInfo comes after
// it, because FillJobDestination reads the stored type back to choose the destination text.
// Credentials from the prompt are written last, over what the system supplied.
constexpr UINT kMailboxSeparatorString = 26100;
constexpr uint32_t kOutputDestinationId = 11;
constexpr uint32_t kAccountFlagCaptured = 0x80000000u;
// The printer's per-user DEVMODE is read whole; a larger record is refused.
constexpr DWORD kMaxPrinterInfo9 = 1u << 20;

// A zero-terminated UTF-16 text cut to a field of `units` units.
void PutField(std::span<BYTE> record, size_t offset, std::u16string_view text, size_t units)
{
    // One unit is kept for the terminator, so a field of 33 units takes at most 32 characters. A
    // field of 0 units must not be passed: the subtraction would wrap.
    const size_t count = std::min(text.size(), units - 1);
    // The loop runs over the whole field, not just the text, so nothing of a longer earlier value
    // stays behind.
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = i < count ? text[i] : u'\0';
        record[offset + 2 * i] = static_cast<BYTE>(unit & 0xFF);
        record[offset + 2 * i + 1] = static_cast<BYTE>(unit >> 8);
    }
}

// The length is bounded by the field, so an array filled to its last unit without a terminator is
// not read past its end.
std::u16string_view FieldText(const char16_t* field, size_t units)
{
    size_t length = 0;
    while (length < units && field[length] != 0)
        ++length;
    return {field, length};
}

} // namespace

// Looks for the type in order of authority: the enforced option, then the current option. Only a
// current option that the user may change is checked against the installed hardware. False means
// that no option could be read.
bool CDocEvent::FindJobType(std::string& jobType)
{
    m_jobTypeFixed = false;
    CPreConfigInfo preConfig(m_printer, nullptr);
    // An enforced type is taken as it stands, without the hardware check below.
    if (std::string enforced; preConfig.GetEnforcedOption("JobType", enforced)) {
        jobType = enforced;
        m_jobTypeFixed = true;
        return true;
    }
    if (!ReadOption("JobType", jobType))
        return false;
    if (CCustomizeInfo(&m_model).IsNotChangeable("JobType")) {
        m_jobTypeFixed = true;
        return true;
    }
    auto isTrue = [&](const char* feature) {
        std::string value;
        return ReadOption(feature, value) && value == "True";
    };
    // Types not named below need no hardware and stay as they are. Fax with neither FaxModule nor
    // FaxKit2 set to True becomes NormalPrint.
    bool available = true;
    if (jobType == "SaveToMailBox")
        available = isTrue("HardDisk");
    else if (jobType == "DelayedPrint" || jobType == "SamplePrint" || jobType == "SecurePrint")
        available = isTrue("HardDisk") || isTrue("RamDisk");
    else if (jobType == "Fax")
        available = isTrue("FaxModule") || isTrue("FaxKit2");
    if (!available)
        jobType = "NormalPrint";
    return true;
}

// The job information gets NormalPrint when no type is found or the found one is not accepted.
bool CDocEvent::DetermineJobType()
{
    std::string jobType;
    if (!FindJobType(jobType) || !m_jobInfo.SetText(JobInfoId::kJobType, jobType))
        (void)m_jobInfo.SetText(JobInfoId::kJobType, "NormalPrint");
    return true;
}

bool CDocEvent::FillJobInfo(DWORD jobId)
{
    std::array<BYTE, kAccountRecordSize> record{};
    if (m_credentialsCaptured && m_jobInfo.GetAccountRecord(record)) {
        // The record's first word is stored low byte first, so its top bit lies in byte 3:
        // 0x80000000 shifted right by 24 gives 0x80. The other bits of that byte are kept.
        record[3] |= static_cast<BYTE>(kAccountFlagCaptured >> 24);
        (void)m_jobInfo.SetBytes(JobInfoId::kAccountRecord, record);
    }
    (void)FillJobDestination();
    // Low byte first: job 300, which is 0x12C, is stored as 2C 01 00 00.
    const BYTE id[4] = {static_cast<BYTE>(jobId), static_cast<BYTE>(jobId >> 8),
                        static_cast<BYTE>(jobId >> 16), static_cast<BYTE>(jobId >> 24)};
    (void)m_jobInfo.SetBytes(JobInfoId::kJobId, id);
    (void)m_jobInfo.FillFromSystem(m_printer);
    // The record is read afresh because FillFromSystem ran in between; writing back the earlier
    // copy would undo any change made there.
    if (m_credentialsCaptured && m_jobInfo.GetAccountRecord(record)) {
        const CredentialsPromptResult& c = m_credentials;
        PutField(record, AccountRecordOffset::kJobOwnerName, FieldText(c.userId, 33), 33);
        PutField(record, AccountRecordOffset::kAccountId, FieldText(c.accountId, 33), 33);
        PutField(record, AccountRecordOffset::kDomainId, FieldText(c.domain, 65), 65);
        PutField(record, AccountRecordOffset::kJobOwnerPassword, FieldText(c.password, 179), 179);
        // An empty text zeroes the whole field, so no earlier billing values travel beside the
        // prompted credentials.
        PutField(record, AccountRecordOffset::kBillingId, u"", 33);
        PutField(record, AccountRecordOffset::kBillingPassword, u"", 179);
        (void)m_jobInfo.SetBytes(JobInfoId::kAccountRecord, record);
    }
    return true;
}

// The text depends on the job type: label, separator and number for a mailbox, the form's name for
// a form, and the output option's display name for the rest.
bool CDocEvent::FillJobDestination()
{
    const std::string jobType = m_jobInfo.GetText(JobInfoId::kJobType);
    std::u16string text;
    if (jobType == "SaveToMailBox") {
        std::string number;
        (void)ReadOption("MailboxNumber", number);
        // Label and separator are optional, but the number is appended in any case. With a label
        // of Box, a separator of one colon and mailbox 12 the text is Box:12.
        if (std::u16string label; m_model.GetDisplayNameStr("MailboxNumber", label)) {
            text = StripAccelerator(label);
            const CDeviceDescription_PlugIn* description = m_model.GetDeviceDescription();
            if (description != nullptr) {
                CResourceHandler resources(description->GetBaseDirectory());
                if (std::u16string separator;
                    resources.LoadString(description, kMailboxSeparatorString, separator))
                    text += separator;
            }
        }
        text += AnsiToWide(number);
    } else if (jobType == "Form") {
        (void)m_model.GetCurrentOptionW("FormName", text);
    } else {
        const char* feature = "OutputMethod";
        if (m_driverKind != kKindPostScript) {
            std::string tray;
            // With a mailbox tray the user's default method is applied to the model first, before
            // OutputBin is read from it.
            if (ReadOption("MailboxTray", tray) &&
                (tray == "True" || tray == "10bin" || tray == "4bin"))
                (void)ApplyDefaultOutputMethod();
            feature = "OutputBin";
        }
        if (std::string option; ReadOption(feature, option))
            (void)m_model.GetOptionDisplayNameStr(feature, option, text, 0);
    }
    (void)m_jobInfo.SetNarrow(kOutputDestinationId, text);
    return true;
}

// Takes the output method from the printer's per-user DEVMODE instead of the document's. Every way
// out returns true, so a missing or malformed record just leaves things unchanged.
bool CDocEvent::ApplyDefaultOutputMethod()
{
    // This call only asks for the size; needed stays 0 when there is no answer, and the next test
    // then ends the method.
    DWORD needed = 0;
    (void)GetPrinterW(m_printer, 9, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_9W) || needed > kMaxPrinterInfo9)
        return true;
    std::vector<BYTE> buffer(needed, 0);
    if (!GetPrinterW(m_printer, 9, buffer.data(), needed, &needed))
        return true;
    const DEVMODEW* user = reinterpret_cast<const PRINTER_INFO_9W*>(buffer.data())->pDevMode;
    if (user == nullptr)
        return true;
    const auto* bytes = reinterpret_cast<const BYTE*>(user);
    const BYTE* end = buffer.data() + buffer.size();
    // The order matters: the pointer must lie in the buffer, and the header up to dmDriverExtra,
    // 72 bytes, must fit before the two sizes may be read. Then the whole record must fit: 220 +
    // 1000 bytes are refused when 1200 remain.
    if (bytes < buffer.data() || bytes >= end ||
        static_cast<size_t>(end - bytes) < offsetof(DEVMODEW, dmDriverExtra) + 2 ||
        size_t{user->dmSize} + user->dmDriverExtra > static_cast<size_t>(end - bytes))
        return true;
    // The model takes a writable DEVMODE, so it gets a copy of exactly the two sizes.
    std::vector<BYTE> copy(bytes, bytes + user->dmSize + user->dmDriverExtra);
    const char* method = nullptr;
    if (m_model.GetCurrentOptionEx(reinterpret_cast<DEVMODEW*>(copy.data()),
                                   static_cast<DWORD>(copy.size()), "OutputMethod",
                                   &method) == S_OK &&
        method != nullptr) {
        (void)m_jobInfo.SetText(JobInfoId::kModelFix, method);
        (void)ApplySystemMailboxBin(&m_model, method);
    }
    return true;
}

} // namespace Qvpf
