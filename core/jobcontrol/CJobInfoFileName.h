// The name of a job's job-data file, made from the spooler's record of the job. The
// user-interface plug-in names the file it writes by the same rule, and the name is the only
// link between the file and its job: the key layout and the digit table must not change.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinSpool.h"

namespace Qvpf {

// Each key nibble is written through this table. 10 gives "0" like 0, and "F" is never used:
// the other side writes names so.
inline constexpr std::u16string_view kJobDataFileDigits = u"01234567890ABCDEF";
inline constexpr std::u16string_view kJobDataFileExtension = u".fif";
inline constexpr size_t kJobInfoKeySize = 83;
inline constexpr size_t kJobDataFileNameLength = 2 * kJobInfoKeySize + kJobDataFileExtension.size();

class CJobInfoFileName
{
public:
    CJobInfoFileName() = default;
    virtual ~CJobInfoFileName();

    // 0 with the name (166 hex characters and ".fif"); E_FAIL (name untouched) before a key was
    // set.
    [[nodiscard]] virtual uint32_t GetFileName(std::u16string& name) const;
    // The key from the job's submission time (without the day of the week), the last 20
    // characters of its user name and the first 15 of its machine name; 0.
    virtual uint32_t SetFromJob(const JOB_INFO_1W& job);

    [[nodiscard]] const std::array<uint8_t, kJobInfoKeySize>& Key() const { return m_key; }

private:
    std::array<uint8_t, kJobInfoKeySize> m_key{};
    bool m_set = false;
};

// The name of the job's job-data file from the spooler's record of the job; false when the
// record cannot be read.
[[nodiscard]] bool JobDataFileNameOf(HANDLE printer, DWORD jobId, std::u16string& name);

// True for a name of the rule's form: 166 characters of the digit table and ".fif".
[[nodiscard]] bool IsJobDataFileName(std::u16string_view name);

} // namespace Qvpf
