// The document monitor's job record: opened with the client's ids, filled from the job
// information and a few settings, submitted, and announced at the start of an ordinary document.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "ui/outside/DocMonClient.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDocEvent;
class IDeviceModelMgr;
class JobInfoBlock;

// Header offsets (integers 32-bit little-endian, texts ANSI and zero-padded).
namespace DocMonHeader {
inline constexpr size_t kSize = 0;
inline constexpr size_t kCount = 4;
inline constexpr size_t kKind = 8;
inline constexpr size_t kNumber = 12;
inline constexpr size_t kPortName = 16;     // 260
inline constexpr size_t kPrinterName = 276; // 256
inline constexpr size_t kUserName = 532;    // 64
inline constexpr size_t kDestination = 600; // the destination record's address once submitted
} // namespace DocMonHeader

// Destination offsets, from the destination record's start.
namespace DocMonDestination {
inline constexpr size_t kSize = 0;
inline constexpr size_t kJobKind = 4;
inline constexpr size_t kSubmitTime = 8;     // seconds since 1970, low 32 bits
inline constexpr size_t kPortName = 12;      // 260
inline constexpr size_t kJobId = 272;        // 64, written by the client
inline constexpr size_t kDocumentName = 336; // 260
inline constexpr size_t kFaxFirst = 596;     // 32
inline constexpr size_t kFaxSecond = 628;    // 32
inline constexpr size_t kStaple = 660;
inline constexpr size_t kDelay = 664;  // signed seconds to the delayed-print time
inline constexpr size_t kOutput = 732; // 80
} // namespace DocMonDestination

// The line start that marks a fax destination for the monitor.
inline constexpr char kDocMonFaxMarker[] = "@PJL SET JOBATTR=\"@DESE";

// Job kinds by job type; 0 for a type the monitor does not know.
[[nodiscard]] uint32_t DocMonJobKind(const std::string& jobType, const std::string& faxLines);

// Entry 10's text from the client's two id fields, each read only within its 64 bytes: the client
// id, a full stop and the job id; empty when both are empty or they total more than 126.
[[nodiscard]] std::string DocMonJobClientId(std::span<const BYTE, kDocMonIdField> clientId,
                                            std::span<const BYTE, kDocMonIdField> jobId);

// Seconds from `now` (local time) to the next hours:minutes (hours * 256 + minutes); the same
// minute gives a few seconds below 0.
[[nodiscard]] int32_t DocMonDelaySeconds(uint16_t delayedTime, const SYSTEMTIME& now);

class DocMonJobData
{
public:
    DocMonJobData();
    DocMonJobData(const DocMonJobData&) = delete;
    DocMonJobData& operator=(const DocMonJobData&) = delete;
    ~DocMonJobData() { Close(); }

    // Opens a session, has the client make the ids and fills the record; false when no session
    // opened or an id was refused (the session is closed again).
    bool Open(JobInfoBlock& info, IDeviceModelMgr& model);
    // Stamps and hands the record to the client; the submitted flag tells whether it took it.
    void Submit();
    // Ends an open session and clears the record.
    void Close();

    [[nodiscard]] HANDLE Session() const { return m_session; }
    [[nodiscard]] bool Submitted() const { return m_submitted; }
    [[nodiscard]] std::span<const BYTE> Record() const { return m_record; }

private:
    [[nodiscard]] BYTE* Destination() { return m_record.data() + kDocMonHeaderSize; }
    void Clear();

    HANDLE m_session = nullptr;
    std::array<BYTE, kDocMonHeaderSize + kDocMonDestinationSize> m_record{};
    std::array<BYTE, kDocMonIdField> m_clientId{};
    bool m_submitted = false;
    uint16_t m_delayedTime = 0;
};

// At STARTDOCPOST: announces the document when the device supports the monitor, the client is
// there and the user turned it on. Never fails the document.
void RunDocumentMonitor(CDocEvent& event);

} // namespace Qvpf
