// The job-data file's name from the job's record.
#include "core/jobcontrol/CJobInfoFileName.h"

#include <algorithm>

#include "core/util/SpoolerInfo.h"
#include "platform/WinTypes.h"

namespace Qvpf {

namespace {

// Packs the submission time, user and machine name of a job into a fixed 83-byte key and spells
// that key as the file name. SetFromJob must run before GetFileName. Bytes 0 to 8 hold the time, 9
// to 50 the user and 51 to 82 the machine, each text field with room for its terminating NUL.
constexpr size_t kUserOffset = 9;
constexpr size_t kUserChars = 20;
constexpr size_t kMachineOffset = 51;
constexpr size_t kMachineChars = 15;

// Low byte first whatever the host's order: 2024 (0x07E8) is stored as E8 07.
void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// UTF-16LE units; the zeroed key supplies the terminating NUL.
void PutText(uint8_t* at, std::u16string_view text)
{
    for (char16_t c : text) {
        PutU16(at, static_cast<uint16_t>(c));
        at += 2;
    }
}

// A null pointer counts as an empty text, which leaves its field zero.
std::u16string_view TextOf(LPCWSTR text)
{
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

} // namespace

CJobInfoFileName::~CJobInfoFileName() = default;

uint32_t CJobInfoFileName::SetFromJob(const JOB_INFO_1W& job)
{
    // Clearing first keeps a longer name of an earlier job from showing behind a shorter one.
    m_key.fill(0);
    const SYSTEMTIME& t = job.Submitted;
    PutU16(&m_key[0], t.wYear);
    m_key[2] = static_cast<uint8_t>(t.wMonth);
    m_key[3] = static_cast<uint8_t>(t.wDay);
    m_key[4] = static_cast<uint8_t>(t.wHour);
    m_key[5] = static_cast<uint8_t>(t.wMinute);
    m_key[6] = static_cast<uint8_t>(t.wSecond);
    PutU16(&m_key[7], t.wMilliseconds);
    std::u16string_view user = TextOf(job.pUserName);
    // Keeps the end of a long name: of 25 characters the first 5 are dropped.
    if (user.size() > kUserChars)
        user = user.substr(user.size() - kUserChars);
    PutText(&m_key[kUserOffset], user);
    PutText(&m_key[kMachineOffset], TextOf(job.pMachineName).substr(0, kMachineChars));
    m_set = true;
    return 0;
}

uint32_t CJobInfoFileName::GetFileName(std::u16string& name) const
{
    if (!m_set)
        return static_cast<uint32_t>(E_FAIL);
    std::u16string text;
    text.reserve(kJobDataFileNameLength);
    // High nibble first: byte 0xE8 becomes "D8", as entry 14 of the table is "D".
    for (uint8_t byte : m_key) {
        text += kJobDataFileDigits[byte >> 4];
        text += kJobDataFileDigits[byte & 15];
    }
    text += kJobDataFileExtension;
    name = std::move(text);
    return 0;
}

bool JobDataFileNameOf(HANDLE printer, DWORD jobId, std::u16string& name)
{
    JobInfoBuffer job;
    job.printer = printer;
    job.jobId = jobId;
    job.level = 1;
    if (!LoadJobInfo(job) || job.As<JOB_INFO_1W>() == nullptr)
        return false;
    CJobInfoFileName key;
    (void)key.SetFromJob(*job.As<JOB_INFO_1W>());
    return key.GetFileName(name) == 0;
}

bool IsJobDataFileName(std::u16string_view name)
{
    if (name.size() != kJobDataFileNameLength || !name.ends_with(kJobDataFileExtension))
        return false;
    // The size check above makes this subtraction valid; lower-case letters are refused.
    return std::all_of(name.begin(), name.end() - kJobDataFileExtension.size(), [](char16_t c) {
        return kJobDataFileDigits.find(c) != std::u16string_view::npos;
    });
}

} // namespace Qvpf
