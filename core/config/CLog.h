// The debug log: one entry per CLog, appended to DEBUG_LOG.txt when an enabler file or the
// driver configuration file's Log key switches it on.
#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

// The log flags (`LogFlags`) and the entries they select.
inline constexpr uint32_t kLogPublicDevmode = 0x1;
inline constexpr uint32_t kLogDevmodeFields = 0x2;
inline constexpr uint32_t kLogPrivateSettings = 0x4;
inline constexpr uint32_t kLogRenderMerge = 0x10000;
inline constexpr uint32_t kLogRenderConvert = 0x20000;
inline constexpr uint32_t kLogRenderEnable = 0x40000;
inline constexpr uint32_t kLogStartDoc = 0x100000;
inline constexpr uint32_t kLogStartPage = 0x200000;
inline constexpr uint32_t kLogUiMerge = 0x1000000;
inline constexpr uint32_t kLogUiConvert = 0x2000000;
inline constexpr uint32_t kLogUiDocumentSheets = 0x4000000;
inline constexpr uint32_t kLogUiCallTrace = 0x10000000;

inline constexpr char16_t kDebugLogFileName[] = u"DEBUG_LOG.txt";

// One log entry, written on the stack and ended with the statement or scope:
//     if (IsLogEntryOn(kLogStartDoc)) { CLog log; log << "<UNI::OEMStartDoc> in\n"; ... }
// Construction selects the target and opens the file (creating its folders), destruction closes
// it, so every entry is on disk afterwards. While a CLog lives it holds the process-wide log
// lock: entries of other threads wait. With the log off everything written is discarded. Left
// adjustment is set, so a width pads on the right.
//
// The trace form writes one line of a call trace into `fileName` (in the log folder's WIN2000
// sub-folder): the prefix "IN <<" (entry) or "OUT>>" (exit), what is streamed, then a newline at
// destruction; floating-point values in fixed notation with six decimals. An entry line starts
// the call's clock unless it runs already; each exit line stops it.
enum class ETraceDirection
{
    In,
    Out
};

class CLog : public std::ostream
{
public:
    CLog();
    CLog(const std::u16string& fileName, ETraceDirection direction);
    ~CLog() override;
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Decides the active mode (0 off, 1 enabler, 2 configuration file) for this entry and opens
    // the shared stream of that mode on the log folder and `fileName`. The enabler is probed and
    // the configuration file read once per process, at the first call.
    static int32_t SelectTarget(const std::u16string& fileName);

    // Microseconds from the first entry line of the call to its last exit line (0 before the
    // counter frequency is known); clears both ends of the clock.
    static float TakeElapsedMicroseconds();

private:
    void Attach(const std::u16string& fileName);

    std::unique_lock<std::recursive_mutex> m_lock;
    bool m_traceLine = false;
    std::streambuf* m_savedConfig = nullptr;
    std::streambuf* m_savedEnabler = nullptr;
};

// True when the log flags hold any of `bits`; the first call in a process makes the selection.
// With the log off this is one flag test.
[[nodiscard]] bool IsLogEntryOn(uint32_t bits);

// Called by each DEVMODE handler as it is built: keeps the printer's ".cfg" dependent file as the
// configuration file (the first printer's) and runs the enabler once per process.
void StartDebugLog(HANDLE printer);

// The log folder for `fileName` in the active mode, with a trailing backslash: the destination
// folder (enabler mode) or the Windows drive root (configuration-file mode), then "DEBUG_LOG" for
// DEBUG_LOG.txt and "DEBUG_LOG\WIN2000" for any other name; missing folders are created and no
// link on the way is followed. Empty when the mode is off or the folder cannot be made (in
// enabler mode the file then goes by its bare name; a link on the way stops the entry).
[[nodiscard]] std::u16string GetLogFolder(const std::u16string& fileName);

// The Windows folder up to and including its first backslash ("C:\"); empty without one.
[[nodiscard]] std::u16string GetWindowsDriveRoot();

// Drops every log setting, as at process load (for tests switching machines).
void ResetLogSettings();

} // namespace Qvpf
