// The document monitor's job record and its announcement at the start of a document.
#include "ui/docevent/DocMonJobData.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string_view>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/TextConvert.h"
#include "ui/docevent/CDocEvent.h"
#include "platform/WinTime.h"

namespace Qvpf {

namespace {

// Gathers what the document monitor is told about a print job in one flat byte record and hands it
// to the monitor's client. RunDocumentMonitor passes a row of gates, then opens a DocMonJobData,
// submits it, lets the client act on the session and closes it. Open has the client write its two
// ids and copies in the job's texts; Submit adds what depends on the moment. The order Open,
// Submit, Close is needed because the later client calls use the session Open made, and Close
// wipes the record.
constexpr size_t kMaxJobClientIdChars = 126;

void WriteU32(BYTE* at, uint32_t value)
{
    std::memcpy(at, &value, 4);
}

// A text cut to its field, a NUL kept at its end.
void PutText(BYTE* field, size_t size, std::string_view text)
{
    // The whole field is zeroed first and at most size - 1 bytes are copied, so a 64-byte field
    // holds up to 63 bytes of text and a shorter text leaves no old bytes behind it.
    std::memset(field, 0, size);
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), length);
}

std::string_view FieldText(std::span<const BYTE> field)
{
    // Without a NUL, find returns the end of the field, so a completely filled id field is read in
    // full and no further.
    const auto end = std::find(field.begin(), field.end(), BYTE{0});
    return {reinterpret_cast<const char*>(field.data()), static_cast<size_t>(end - field.begin())};
}

// An entry's text in the ANSI code page.
std::string AnsiEntry(const JobInfoBlock& info, uint32_t id)
{
    const std::string text = info.GetText(id);
    return info.IsUtf8() ? WideToAnsi(Utf8ToWide(text)) : text;
}

uint64_t UnixSecondsNow()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // A FILETIME is two 32-bit halves counting 100-nanosecond ticks, so ten million make a second.
    // A clock set before 1970 gives 0, where the unsigned subtraction would wrap.
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr uint64_t kTicksTo1970 = 116444736000000000ULL;
    return ticks > kTicksTo1970 ? (ticks - kTicksTo1970) / 10000000ULL : 0;
}

} // namespace

uint32_t DocMonJobKind(const std::string& jobType, const std::string& faxLines)
{
    if (jobType == "SecurePrint")
        return 3;
    if (jobType == "SamplePrint")
        return 4;
    if (jobType == "DelayedPrint")
        return 5;
    if (jobType == "Form")
        return 8;
    if (jobType == "SaveToMailBox")
        return 9;
    if (jobType != "Fax")
        return 0;
    // Goes line by line. The <= lets an empty text through once, and after the last line end + 1
    // lies beyond the size and ends the loop: for "A\nB" start is 0, then 2, then 4. A fax without
    // a marked line is kind 1.
    for (size_t start = 0; start <= faxLines.size();) {
        const size_t end = std::min(faxLines.find('\n', start), faxLines.size());
        if (std::string_view(faxLines).substr(start, end - start).starts_with(kDocMonFaxMarker))
            return 6;
        start = end + 1;
    }
    return 1;
}

std::string DocMonJobClientId(std::span<const BYTE, kDocMonIdField> clientId,
                              std::span<const BYTE, kDocMonIdField> jobId)
{
    const std::string_view client = FieldText(clientId);
    const std::string_view job = FieldText(jobId);
    // Two fields filled to 63 characters total 126 and still pass, giving 127 with the full stop.
    // One empty id is accepted and the full stop stays: an empty client id with job id "J1" gives
    // ".J1".
    if ((client.empty() && job.empty()) || client.size() + job.size() > kMaxJobClientIdChars)
        return {};
    return std::string(client) + "." + std::string(job);
}

int32_t DocMonDelaySeconds(uint16_t delayedTime, const SYSTEMTIME& now)
{
    // The time is packed with the hour in the high byte: 14:30 is 14 * 256 + 30 = 3614, or 870
    // minutes. At 14:00:10 the delay is 52200 - 50410 = 1790 seconds. At 15:00:00 it would be
    // -1800, so a day is added, giving 84600.
    const int32_t targetMinutes = (delayedTime >> 8) * 60 + (delayedTime & 0xFF);
    const int32_t nowMinutes = now.wHour * 60 + now.wMinute;
    int32_t delay = targetMinutes * 60 - (nowMinutes * 60 + now.wSecond);
    if (targetMinutes < nowMinutes)
        delay += 24 * 60 * 60;
    return delay;
}

DocMonJobData::DocMonJobData()
{
    Clear();
}

void DocMonJobData::Clear()
{
    // Zeroing also removes the fixed header values and both sizes, so they are written again each
    // time. The session is not touched here; Close ends it before calling this.
    m_record.fill(0);
    WriteU32(m_record.data() + DocMonHeader::kSize, kDocMonHeaderSize);
    WriteU32(m_record.data() + DocMonHeader::kCount, 1);
    WriteU32(m_record.data() + DocMonHeader::kKind, 3);
    WriteU32(m_record.data() + DocMonHeader::kNumber, 11);
    WriteU32(Destination() + DocMonDestination::kSize, kDocMonDestinationSize);
    m_clientId.fill(0);
    m_submitted = false;
    m_delayedTime = 0;
}

void DocMonJobData::Close()
{
    if (m_session != nullptr)
        (void)DocMonUninitialize(m_session);
    m_session = nullptr;
    Clear();
}

bool DocMonJobData::Open(JobInfoBlock& info, IDeviceModelMgr& model)
{
    // Closing first lets one object be opened again without leaking its session. It has to come
    // before the ids are made, because Clear would wipe the job id the client writes straight into
    // the record.
    Close();
    m_session = DocMonInitialize(0);
    if (m_session == nullptr)
        return false;
    BYTE* destination = Destination();
    if (DocMonCreateJobId(m_session,
                          reinterpret_cast<char*>(destination + DocMonDestination::kJobId)) == 0 ||
        DocMonCreateClientId(m_session, reinterpret_cast<char*>(m_clientId.data())) == 0) {
        Close();
        return false;
    }

    BYTE* header = m_record.data();
    const std::string port = AnsiEntry(info, JobInfoId::kPortName);
    PutText(destination + DocMonDestination::kDocumentName, 260,
            AnsiEntry(info, JobInfoId::kDocumentName));
    PutText(header + DocMonHeader::kPrinterName, 256, AnsiEntry(info, JobInfoId::kPrinterName));
    PutText(header + DocMonHeader::kUserName, 64, AnsiEntry(info, JobInfoId::kUserName));
    PutText(header + DocMonHeader::kPortName, 260, port);
    PutText(destination + DocMonDestination::kPortName, 260, port);
    PutText(destination + DocMonDestination::kOutput, 80, AnsiEntry(info, 11));

    const std::string jobType = info.GetText(JobInfoId::kJobType);
    WriteU32(destination + DocMonDestination::kJobKind,
             DocMonJobKind(jobType, info.GetText(JobInfoId::kFaxLines)));

    // The client's ids are outside text: each is read only within its field.
    const std::string jobClientId =
        DocMonJobClientId(m_clientId, std::span<const BYTE, kDocMonIdField>(
                                          destination + DocMonDestination::kJobId, kDocMonIdField));
    if (!jobClientId.empty())
        (void)info.SetText(JobInfoId::kJobClientId, jobClientId);

    // An option that cannot be read counts as not stapled, as "Off" does.
    std::string staple;
    const bool stapled =
        model.GetCurrentOptionString("StapleInMenu", staple) == S_OK && staple != "Off";
    WriteU32(destination + DocMonDestination::kStaple, stapled ? 1 : 0);
    // Only remembered here: the delay in seconds depends on the clock and is worked out in Submit.
    if (int32_t delayed = 0; model.GetCurrentOptionInt("DelayedPrintTime", delayed) == S_OK)
        m_delayedTime = static_cast<uint16_t>(delayed);

    if (jobType == "Fax") {
        PutText(destination + DocMonDestination::kFaxFirst, 32, AnsiEntry(info, 23));
        PutText(destination + DocMonDestination::kFaxSecond, 32, AnsiEntry(info, 24));
    }
    return true;
}

void DocMonJobData::Submit()
{
    // Needs a successful Open, whose session and job kind it uses.
    BYTE* destination = Destination();
    WriteU32(destination + DocMonDestination::kSubmitTime, static_cast<uint32_t>(UnixSecondsNow()));
    uint32_t kind = 0;
    std::memcpy(&kind, destination + DocMonDestination::kJobKind, 4);
    // Kind 5 is what DocMonJobKind gives for "DelayedPrint"; other kinds leave the delay field 0.
    if (kind == 5) {
        SYSTEMTIME local{};
        GetLocalTime(&local);
        WriteU32(destination + DocMonDestination::kDelay,
                 static_cast<uint32_t>(DocMonDelaySeconds(m_delayedTime, local)));
    }
    // The header stores a pointer into this same object's buffer, not an offset. A copied record
    // would still point at the old object, which is why the class cannot be copied.
    const BYTE* address = destination;
    std::memcpy(m_record.data() + DocMonHeader::kDestination, &address, sizeof(address));
    m_submitted = DocMonSetData(m_session, m_record) != 0;
}

void RunDocumentMonitor(CDocEvent& event)
{
    // Each gate that fails simply returns, so the document goes on unannounced.
    CDeviceModelMgr& model = event.Model();
    if (!CDocEvent::IsDeviceKeyTrue(model, "CapSupport_DOCMON"))
        return;
    // Only a client that opens a session is worth a record.
    const HANDLE probe = DocMonInitialize(0);
    if (probe == nullptr)
        return;
    (void)DocMonUninitialize(probe);
    std::string pdl;
    // An unreadable "PDLKind" does not stop the announcement here, while an unreadable
    // "UseDocumentMonitor" below counts as off.
    if (model.GetCurrentOptionString("PDLKind", pdl) == S_OK && pdl == "PCL" &&
        event.JobInfo().GetText(JobInfoId::kJobType) == "Form")
        return;
    std::string use;
    if (model.GetCurrentOptionString("UseDocumentMonitor", use) != S_OK || use != "On")
        return;
    DocMonJobData record;
    if (record.Open(event.JobInfo(), model) && record.Session() != nullptr)
        record.Submit();
    // Has to run before Close, which ends the session and resets the submitted flag.
    if (record.Submitted())
        DocMonExecute(record.Session());
    record.Close();
}

} // namespace Qvpf
