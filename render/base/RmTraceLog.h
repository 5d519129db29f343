// The call-trace log: a support engineer's trace of every DDI call the plug-in receives, with
// the time it took, switched on by "Log" of section "LOG" in the driver's .cfg file
// (DDI_UM_TRACE_LOG.txt in the debug-log folder, or the debugger output); the settings dumps
// are the job's (render/job/DdiTrace.h). Off, each call costs one flag test. The state is
// process-wide, under one lock, so lines of several threads never mix. Also three small text and
// file helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

// Trace flags.
inline constexpr uint32_t kTraceOn = 0x1;
inline constexpr uint32_t kTraceDdiCalls = 0x2;
inline constexpr uint32_t kTraceDumpAll = 0x4;      // IDs 1-25 and 257-498
inline constexpr uint32_t kTraceDumpFields = 0x8;   // the DEVMODE field flags
inline constexpr uint32_t kTraceDumpPublic = 0x10;  // IDs 1-25
inline constexpr uint32_t kTraceDumpPrivate = 0x20; // IDs 257-498
inline constexpr uint32_t kTraceDumpEnablePdev = 0x10000;
inline constexpr uint32_t kTraceDumpResetPdev = 0x20000;
inline constexpr uint32_t kTraceDumpStartDoc = 0x80000;
inline constexpr uint32_t kTraceDumpStartPage = 0x100000;
inline constexpr uint32_t kTraceDumpCategories = 0x1F0000;
inline constexpr uint32_t kTraceToDebugger = 0x80000000;

inline constexpr size_t kTraceIdListMax = 256;
// "LOGOUT.DDMID=" entries looked at; past them the list is left as it is and, with tracing on,
// the log says so.
inline constexpr size_t kTraceIdEntryMax = 4096;

// At EnablePDEV: the first dependent file of the printer's driver with the extension ".cfg"
// (shorter than 260 characters) becomes the configuration file and its flags are read; 1.
int LoadTraceConfig(HANDLE printer);
// Reads "Log" of section "LOG" (decimal or "0x" hexadecimal, at most 10 characters, else 0) and
// the "LOGOUT.DDMID=" list; a path given becomes the configuration file first.
void ReadTraceFlags(LPCWSTR configPath = nullptr);
// The "LOGOUT.DDMID=" entries of section "LOG" in one pass, each new value once, at most 256
// values of the first kTraceIdEntryMax entries.
void LoadTraceIdList();
[[nodiscard]] bool IsTraceOn();
[[nodiscard]] uint32_t TraceFlags();

// Entry line "IN <<" and the message; starts the timing when none runs. A message over 508
// characters writes nothing.
void TraceIn(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Result line "OUT>>" and the message; takes the end of the timing.
void TraceOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The call-time line of the timing since the first TraceIn after the last call-time line, in
// nanoseconds, then an empty line.
void TraceCallTime(const char* name);
// With tracing on, the flags and the "LOGOUT.DDMID=" list a settings dump follows; false when off.
[[nodiscard]] bool TraceDumpRequest(uint32_t* flags, std::vector<uint16_t>* ids);
// The lines in one go, the log file held open across them.
void WriteTraceLines(std::vector<std::string>& lines);
// One line of at most 512 bytes when tracing is on: 1 written, 0 not.
int WriteTraceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Counted open and close of the log file: 1 when open after the call.
int OpenTraceLog();
int CloseTraceLog();
// The trace as at process start (the module's detach, tests).
void ResetTraceState();

// ANSI text into a buffer of `size` characters (below 1: the text's length plus 1); the last
// character is always NUL. The characters written without it.
int AnsiToWideBuffer(LPWSTR destination, LPCSTR text, int size);
// The characters of the text (a lead byte and its trail byte count once); with a size above 0
// at most size - 1 of them converted and terminated. Code page 0 is the ANSI code page.
int MultiByteToWideCount(UINT codePage, LPWSTR destination, LPCSTR text, int size);
// The file mapped read-only: 1 with the view (freed with UnmapViewOfFile) and its size, 0 when
// any step fails. `mapping` receives the mapping handle the caller closes.
int MapFileReadOnly(LPCWSTR path, HANDLE* mapping, const void** view, DWORD* size);

// In, out and call time around one scope.
class CTraceScope
{
public:
    explicit CTraceScope(const char* name) : m_name(name) { TraceIn("%s", name); }
    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;
    ~CTraceScope()
    {
        TraceOut("%s", m_name);
        TraceCallTime(m_name);
    }

private:
    const char* m_name;
};

} // namespace Qvpf
