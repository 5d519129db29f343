// The call-trace log: its switches, lines and file.
#include "render/base/RmTraceLog.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/DmeRules.h"
#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "core/util/TextConvert.h"
#include "render/base/RmSpoolerForms.h"
#include "render/base/RmIniKeys.h"
#include "render/base/RmUtil.h"
#include "platform/WinFile.h"
#include "platform/WinIni.h"
#include "platform/WinMemory.h"
#include "platform/WinNls.h"
#include "platform/WinString.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

// Writes call-trace lines to a log file or the debugger, as the flags read from the .cfg file
// direct. TraceIn, TraceOut and TraceCallTime share one measurement: the first stores the start
// count, the second the end count, and the third prints the difference and clears both, so they
// are called in that order. The state sits in one CTraceState under its mutex, and the functions
// ending in Locked expect the caller to hold it. The flags are read on first need; whether DDI
// lines are written is settled once and kept until ResetTraceState.
constexpr size_t kConfigPathChars = 260;
constexpr size_t kMaxMessage = 508;
constexpr size_t kMaxLineBytes = 512;
// Five more than kMaxMessage, so a message cut by Format still shows as too long: 600 characters
// come back as 513, which is over 508 and is dropped.
constexpr size_t kMaxFormatted = 513;
// Enough for the largest 32-bit value in either notation: 0xFFFFFFFF and 4294967295 both have 10
// characters.
constexpr size_t kMaxFlagText = 10;

struct CTraceState
{
    std::mutex lock;
    std::u16string configPath;
    std::atomic<uint32_t> flags{0};
    bool flagsRead = false;
    std::vector<uint16_t> idList;
    // Starts true so that the first call gets past the unlocked test and reaches DdiLinesLocked,
    // which sets the real answer.
    std::atomic<bool> ddiSwitch{true};
    bool ddiDecided = false;
    int64_t frequency = 0;
    int64_t startCount = 0;
    int64_t endCount = 0;
    std::u16string logPath;
    // Stays set after a failure, so a log that could not be opened is not tried again for each
    // line.
    bool logUnusable = false;
    CFileHandle logFile;
    // Holders of the open file: OpenTraceLog and WriteTraceLines add one each, and the file is
    // closed when the count falls to 0.
    int openCount = 0;
};

CTraceState& State()
{
    static CTraceState state; // shared by every thread
    return state;
}

std::string Format(const char* format, va_list args)
{
    char buffer[kMaxFormatted + 1] = {};
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0)
        return {};
    // vsnprintf returns the full length even when it had to cut, hence the limit to what the
    // buffer holds.
    return std::string(buffer, std::min<size_t>(static_cast<size_t>(n), kMaxFormatted));
}

// The log file opened for appending, or nothing (and never again) when it cannot be trusted.
bool OpenLogLocked(CTraceState& s)
{
    if (s.logFile)
        return true;
    if (s.logUnusable)
        return false;
    if (s.logPath.empty()) {
        WCHAR folder[kConfigPathChars] = {};
        if (!PrepareDebugLogFolder(folder)) {
            s.logUnusable = true;
            return false;
        }
        s.logPath = std::u16string(folder) + u"\\DDI_UM_TRACE_LOG.txt";
    }
    // Any user can make the folder: only a plain file of ours or the administrators' is written,
    // never a link's target.
    CFileHandle file(CreateFileW(s.logPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || !IsTrustedPlainFile(file.Get())) {
        s.logUnusable = true;
        return false;
    }
    s.logFile = std::move(file);
    return true;
}

void WriteLineLocked(CTraceState& s, std::string line)
{
    if ((s.flags & kTraceToDebugger) != 0) {
        line += '\n';
        OutputDebugStringA(line.c_str());
        return;
    }
    if (line.size() > kMaxLineBytes)
        line.resize(kMaxLineBytes);
    line += '\n';
    // With nobody holding the log open, it is opened for this one line and closed again below; an
    // open count above 0 keeps it open.
    const bool wasOpen = static_cast<bool>(s.logFile);
    if (!OpenLogLocked(s))
        return;
    LARGE_INTEGER zero{};
    DWORD written = 0;
    // The file is shared for writing, so its end may have moved since the last line; the position
    // is set anew before each write.
    if (SetFilePointerEx(s.logFile.Get(), zero, nullptr, FILE_END))
        (void)WriteFile(s.logFile.Get(), line.data(), static_cast<DWORD>(line.size()), &written,
                        nullptr);
    if (!wasOpen && s.openCount == 0)
        s.logFile.Reset();
}

// One pass over the section's entries in order. A value is taken once; at most
// kTraceIdEntryMax entries are looked at, so a .cfg of repeated lines costs no more than that.
// False when entries were left unread.
bool ReadIdListLocked(CTraceState& s, const WCHAR* section)
{
    constexpr std::u16string_view kPrefix = u"LOGOUT.DDMID=";
    size_t seen = 0;
    // The section is a run of NUL-terminated entries closed by an empty one. The walk also stops,
    // and still returns true, once the list holds 256 values.
    for (const WCHAR* entry = section; *entry != 0 && s.idList.size() < kTraceIdListMax;) {
        const std::u16string_view text(entry);
        entry += text.size() + 1;
        if (text.size() <= kPrefix.size() ||
            _wcsnicmp(text.data(), kPrefix.data(), kPrefix.size()) != 0)
            continue;
        // Entry 4096 is still read; entry 4097 ends the pass.
        if (seen++ == kTraceIdEntryMax)
            return false;
        uint32_t id = 0;
        const std::u16string_view value = text.substr(kPrefix.size());
        if (value.size() <= kMaxFlagText && ParseNumberW(value, &id) != 0 && id <= 0xFFFF &&
            std::find(s.idList.begin(), s.idList.end(), id) == s.idList.end())
            s.idList.push_back(static_cast<uint16_t>(id));
    }
    return true;
}

void ReadFlagsLocked(CTraceState& s)
{
    // Set before anything can fail, so a missing path or a bad value counts as read and is not
    // tried again at each traced call.
    s.flagsRead = true;
    s.flags = 0;
    s.idList.clear();
    if (s.configPath.empty())
        return;
    WCHAR text[64] = {};
    const DWORD length =
        GetPrivateProfileStringW(u"LOG", u"Log", u"0", text, 64, s.configPath.c_str());
    uint32_t flags = 0;
    // A longer value is refused, not cut; the 64-character buffer is large enough to show that it
    // is longer.
    if (length > kMaxFlagText || ParseNumberW(std::u16string_view(text, length), &flags) == 0)
        return;
    s.flags = flags;
    // The list serves only a trace that is on.
    if ((flags & kTraceOn) == 0)
        return;
    LPWSTR section = ReadIniSection(s.configPath.c_str(), u"LOG");
    if (section == nullptr)
        return;
    const bool whole = ReadIdListLocked(s, section);
    GlobalFree(section);
    if (!whole) {
        char line[kMaxFormatted + 1] = {};
        std::snprintf(line, sizeof(line),
                      "LOGOUT.DDMID: only the first %zu entries of section LOG were read",
                      kTraceIdEntryMax);
        WriteLineLocked(s, line);
    }
}

bool TraceOnLocked(CTraceState& s)
{
    if (!s.flagsRead)
        ReadFlagsLocked(s);
    return (s.flags & kTraceOn) != 0;
}

// The first call decides the DDI lines for the life of the process.
bool DdiLinesLocked(CTraceState& s)
{
    // Flags read later do not change the answer: a .cfg file loaded after the first DDI line has
    // no effect on these lines.
    if (!s.ddiDecided) {
        s.ddiDecided = true;
        s.ddiSwitch = TraceOnLocked(s) && (s.flags & kTraceDdiCalls) != 0;
    }
    return s.ddiSwitch;
}

void TraceCallLine(const char* prefix, bool starts, const char* format, va_list args)
{
    CTraceState& s = State();
    // Tested without the lock, so that a switched-off trace takes none. DdiLinesLocked tests it
    // again for threads that got through before the decision was made.
    if (!s.ddiSwitch)
        return;
    std::lock_guard guard(s.lock);
    if (!DdiLinesLocked(s))
        return;
    const std::string message = Format(format, args);
    if (message.size() > kMaxMessage)
        return;
    if (s.frequency == 0) {
        LARGE_INTEGER frequency{};
        if (QueryPerformanceFrequency(&frequency))
            s.frequency = frequency.QuadPart;
    }
    LARGE_INTEGER now{};
    (void)QueryPerformanceCounter(&now);
    if (starts) {
        if (s.startCount == 0)
            s.startCount = now.QuadPart;
    } else {
        s.endCount = now.QuadPart;
    }
    WriteLineLocked(s, prefix + message);
}

} // namespace

int LoadTraceConfig(HANDLE printer)
{
    // Looked up before the lock is taken, so the search does not hold up other threads' trace
    // lines. An empty result replaces the old path as well, and the flags then become 0.
    const std::u16string found = FindDependentFile(printer, u".cfg", kConfigPathChars);
    CTraceState& s = State();
    std::lock_guard guard(s.lock);
    s.configPath = found;
    ReadFlagsLocked(s);
    return 1;
}

void ReadTraceFlags(LPCWSTR configPath)
{
    CTraceState& s = State();
    std::lock_guard guard(s.lock);
    // A path that is too long is ignored, and the flags are read again from the file already set.
    if (configPath != nullptr && std::char_traits<char16_t>::length(configPath) < kConfigPathChars)
        s.configPath = configPath;
    ReadFlagsLocked(s);
}

void LoadTraceIdList()
{
    ReadTraceFlags();
}

bool IsTraceOn()
{
    CTraceState& s = State();
    std::lock_guard guard(s.lock);
    return TraceOnLocked(s);
}

uint32_t TraceFlags()
{
    // Does not read the .cfg file: the value is 0 until another call has read the flags.
    return State().flags;
}

void TraceIn(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    TraceCallLine("IN <<", true, format, args);
    va_end(args);
}

void TraceOut(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    TraceCallLine("OUT>>", false, format, args);
    va_end(args);
}

void TraceCallTime(const char* name)
{
    CTraceState& s = State();
    if (!s.ddiSwitch)
        return;
    std::lock_guard guard(s.lock);
    if (!DdiLinesLocked(s) || s.frequency == 0)
        return;
    const int64_t ticks = s.endCount > s.startCount ? s.endCount - s.startCount : 0;
    s.startCount = 0;
    s.endCount = 0;
    // Whole seconds and the rest apart, so that long calls do not overflow.
    const auto frequency = static_cast<uint64_t>(s.frequency);
    // At 10,000,000 ticks per second, 25,000,003 ticks give 2 * 1,000,000,000 plus 5,000,003 *
    // 1,000,000,000 / 10,000,000 = 500,000,300, so 2,500,000,300 nanoseconds. Multiplying all
    // ticks at once would pass 64 bits after about half an hour at that rate.
    const uint64_t nanoseconds =
        static_cast<uint64_t>(ticks) / frequency * 1000000000ull +
        static_cast<uint64_t>(ticks) % frequency * 1000000000ull / frequency;
    char line[kMaxFormatted + 1] = {};
    if (nanoseconds == 0)
        std::snprintf(line, sizeof(line), "OUT>>%s -> Calling Time is less than 1 nanosecond.",
                      name);
    else
        std::snprintf(line, sizeof(line), "OUT>>%s -> Calling Time is %llu nanoseconds.", name,
                      static_cast<unsigned long long>(nanoseconds));
    WriteLineLocked(s, line);
    WriteLineLocked(s, "");
}

bool TraceDumpRequest(uint32_t* flags, std::vector<uint16_t>* ids)
{
    CTraceState& s = State();
    std::lock_guard guard(s.lock);
    if (!TraceOnLocked(s))
        return false;
    *flags = s.flags;
    *ids = s.idList;
    return true;
}

void WriteTraceLines(std::vector<std::string>& lines)
{
    CTraceState& s = State();
    std::lock_guard guard(s.lock);
    // The count held during the loop stops WriteLineLocked from closing the file after each line.
    // The strings are moved out, so the caller's vector keeps its length but should not be read
    // for its text afterwards.
    const bool opened = (s.flags & kTraceToDebugger) == 0 && OpenLogLocked(s);
    if (opened)
        ++s.openCount;
    for (std::string& line : lines)
        WriteLineLocked(s, std::move(line));
    if (opened && --s.openCount == 0)
        s.logFile.Reset();
}

int WriteTraceLine(const char* format, ...)
{
    CTraceState& s = State();
    std::lock_guard guard(s.lock);
    if (!TraceOnLocked(s))
        return 0;
    va_list args;
    va_start(args, format);
    std::string line = Format(format, args);
    va_end(args);
    WriteLineLocked(s, std::move(line));
    return 1;
}

int OpenTraceLog()
{
    CTraceState& s = State();
    std::lock_guard guard(s.lock);
    if (!OpenLogLocked(s))
        return 0;
    ++s.openCount;
    return 1;
}

int CloseTraceLog()
{
    CTraceState& s = State();
    std::lock_guard guard(s.lock);
    // A close without a matching open is ignored.
    if (s.openCount > 0 && --s.openCount == 0)
        s.logFile.Reset();
    return s.logFile ? 1 : 0;
}

void ResetTraceState()
{
    CTraceState& s = State();
    std::lock_guard guard(s.lock);
    s.configPath.clear();
    s.flags = 0;
    s.flagsRead = false;
    s.idList.clear();
    s.ddiSwitch = true;
    s.ddiDecided = false;
    s.frequency = 0;
    s.startCount = 0;
    s.endCount = 0;
    s.logPath.clear();
    s.logUnusable = false;
    s.logFile.Reset();
    s.openCount = 0;
}

int AnsiToWideBuffer(LPWSTR destination, LPCSTR text, int size)
{
    if (destination == nullptr || text == nullptr)
        return 0;
    if (size < 1)
        size = static_cast<int>(std::strlen(text)) + 1;
    const int written = MultiByteToWideChar(CP_ACP, 0, text, -1, destination, size);
    destination[size - 1] = 0;
    // The length -1 makes the conversion include the terminator, so 1 is taken off the result.
    return written > 0 ? written - 1 : 0;
}

int MultiByteToWideCount(UINT codePage, LPWSTR destination, LPCSTR text, int size)
{
    if (text == nullptr)
        return 0;
    const UINT page = codePage == 0 ? CP_ACP : codePage;
    const int length = static_cast<int>(std::strlen(text));
    const int count = MultiByteToWideChar(page, 0, text, length, nullptr, 0);
    if (size > 0 && destination != nullptr) {
        const int converted =
            MultiByteToWideChar(page, 0, text, length, destination, std::min(count, size - 1));
        destination[std::max(converted, 0)] = 0;
    }
    return count;
}

int MapFileReadOnly(LPCWSTR path, HANDLE* mapping, const void** view, DWORD* size)
{
    if (path == nullptr || mapping == nullptr || view == nullptr)
        return 0;
    CFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return 0;
    if (size != nullptr)
        *size = GetFileSize(file.Get(), nullptr);
    // An empty file ends here, as Windows makes no mapping for a size of 0.
    CFileHandle map(CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!map)
        return 0;
    const void* mapped = MapViewOfFile(map.Get(), FILE_MAP_READ, 0, 0, 0);
    if (mapped == nullptr)
        return 0;
    *view = mapped;
    *mapping = map.Release();
    return 1;
}

} // namespace Qvpf
