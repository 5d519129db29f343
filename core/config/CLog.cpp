// Target selection, folders and shared streams of the debug log.
#include "core/config/CLog.h"

#include <atomic>
#include <optional>
#include <vector>

#include "core/config/LogEnabler.h"
#include "core/config/internal/EnablerFile.h"
#include "core/config/internal/LogState.h"
#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "core/util/TextConvert.h"
#include "platform/WinEnv.h"
#include "platform/WinFile.h"
#include "platform/WinIni.h"
#include "platform/WinSystem.h"
#include "platform/WinTime.h"

namespace Qvpf {

namespace {

constexpr DWORD kMaxText = MAX_PATH + 1;
// Bytes kept before they are written, within one entry.
constexpr size_t kPendingLimit = 4096;
// 1601-01-01 to 1970-01-01 in 100 ns units.
constexpr int64_t kUnixEpochTicks = 116444736000000000ll;

int64_t SecondsSince1970()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    return (ticks - kUnixEpochTicks) / 10000000;
}

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// The length of the root that is not ours to make ("C:\" or "\\server\share\"); 0 for a path
// that is not absolute.
size_t RootLength(const std::u16string& path)
{
    if (path.size() >= 3 && path[1] == u':' && IsSeparator(path[2]))
        return 3;
    if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1]))
        return 0;
    size_t separators = 0;
    for (size_t i = 2; i < path.size(); ++i)
        if (IsSeparator(path[i]) && ++separators == 2)
            return i + 1;
    return 0;
}

enum class EFolderResult
{
    Ready,
    Failed,
    // A folder on the way is a link: nothing may be written below it.
    Link,
};

// Makes the folder with every missing parent and keeps each folder of the path open, without
// delete sharing, until destroyed. A folder under a destination that others can write could be a
// link planted to send the log, created by the spooler, anywhere: each folder is opened as
// itself and refused when it is a link, and held so that it cannot be swapped afterwards.
class CFolderChain
{
public:
    EFolderResult Make(const std::u16string& folder)
    {
        const size_t root = RootLength(folder);
        if (root == 0 || folder.size() >= MAX_PATH)
            return EFolderResult::Failed;
        for (size_t end = root; end <= folder.size(); ++end) {
            if (end < folder.size() && !IsSeparator(folder[end]))
                continue;
            if (end == root || IsSeparator(folder[end - 1]))
                continue; // the root itself, or an empty name between two backslashes
            const std::u16string part = folder.substr(0, end);
            if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
                return EFolderResult::Failed;
            CFileHandle held(CreateFileW(
                part.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            BY_HANDLE_FILE_INFORMATION info{};
            if (!held || !GetFileInformationByHandle(held.Get(), &info))
                return EFolderResult::Failed;
            if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                return EFolderResult::Link;
            if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                return EFolderResult::Failed;
            m_held.push_back(std::move(held));
        }
        return EFolderResult::Ready;
    }

private:
    std::vector<CFileHandle> m_held;
};

std::u16string DriveRootLocked(CLogState& state)
{
    if (!state.driveRoot.empty())
        return state.driveRoot;
    WCHAR windows[kMaxText] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, windows)))
        return {};
    const std::u16string folder = windows;
    const size_t slash = folder.find(u'\\');
    if (slash != std::u16string::npos)
        state.driveRoot = folder.substr(0, slash + 1);
    return state.driveRoot;
}

// The log folder with its trailing backslash; an empty text for the bare file name; nullopt when
// nothing may be written.
std::optional<std::u16string> LogFolderLocked(CLogState& state, const std::u16string& fileName,
                                              CFolderChain& chain)
{
    if (state.mode == ELogMode::Off)
        return std::nullopt;
    const std::u16string base =
        state.mode == ELogMode::Enabler ? state.destinationFolder : DriveRootLocked(state);
    const std::u16string folder =
        base + (fileName == kDebugLogFileName ? u"DEBUG_LOG" : u"DEBUG_LOG\\WIN2000");
    switch (chain.Make(folder)) {
    case EFolderResult::Ready:
        return folder + u'\\';
    case EFolderResult::Link:
        return std::nullopt;
    case EFolderResult::Failed:
        break;
    }
    // The enabler names its folder, and a bad one still logs by the bare name. Under the drive
    // root there is no such choice: the bare name would land in the spooler's current folder.
    return state.mode == ELogMode::Enabler ? std::optional<std::u16string>(u"") : std::nullopt;
}

void OpenSharedLogFile(CLogState& state, const std::u16string& fileName, CLogFileBuffer& stream)
{
    if (state.flags == 0 || stream.IsOpen())
        return;
    CFolderChain chain;
    const std::optional<std::u16string> folder = LogFolderLocked(state, fileName, chain);
    if (!folder)
        return;
    const std::u16string path = *folder + fileName;
    CFileHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return;
    (void)stream.Attach(std::move(file));
}

// Every entry ends with the shared streams closed, so that it is on disk.
void CloseSharedStreamsLocked(CLogState& state)
{
    if (!state.streams)
        return;
    for (CLogFileBuffer* stream : {&state.streams->enabler, &state.streams->config})
        if (stream->IsOpen())
            stream->Close();
}

void ProbeEnablerLocked(CLogState& state)
{
    // A file that is not trusted is no enabler: the configuration file decides, as without one.
    const CFileHandle probe =
        OpenTrustedEnabler(state.enablerPath, FILE_SHARE_READ | FILE_SHARE_WRITE);
    state.enablerMissing = !probe;
    state.enablerValid = false;
    if (probe && state.flags != 0 && !state.destinationFolder.empty() && state.expiryTime > 0) {
        state.enablerValid = true;
        state.destinationFolder += u'\\';
    }
}

void ReadConfigFlagsLocked(CLogState& state)
{
    // Before the first DEVMODE handler names the file there is nothing to read yet; the Log key
    // is read once it is known.
    if (state.configPath.empty())
        return;
    state.configRead = true;
    const std::u16string fallback = Utf8ToWide(std::to_string(state.flags.load()));
    WCHAR buffer[kMaxText] = {};
    (void)GetPrivateProfileStringW(u"Log", u"Log", fallback.c_str(), buffer, kMaxText,
                                   state.configPath.c_str());
    state.flags = ParseLogFlags(WideToUtf8(buffer));
}

} // namespace

CLogState& LogState()
{
    static CLogState state;
    return state;
}

bool CLogFileBuffer::Attach(CFileHandle file)
{
    if (m_file)
        return false;
    m_file = std::move(file);
    return true;
}

void CLogFileBuffer::Close()
{
    Flush();
    m_file.Reset();
    m_pending.clear();
}

void CLogFileBuffer::Flush()
{
    if (m_file && !m_pending.empty()) {
        DWORD written = 0;
        (void)WriteFile(m_file.Get(), m_pending.data(), static_cast<DWORD>(m_pending.size()),
                        &written, nullptr);
    }
    m_pending.clear();
}

CLogFileBuffer::int_type CLogFileBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize CLogFileBuffer::xsputn(const char* text, std::streamsize count)
{
    if (!m_file)
        return 0;
    for (std::streamsize i = 0; i < count; ++i) {
        if (text[i] == '\n')
            m_pending += '\r';
        m_pending += text[i];
    }
    if (m_pending.size() >= kPendingLimit)
        Flush();
    return count;
}

int CLogFileBuffer::sync()
{
    Flush();
    return 0;
}

namespace {

// The call trace's clock: the counter's frequency, read once, and both ends of the current
// call (0 when not set). Written without a lock, as overlapping traced calls share it.
std::atomic<int64_t> g_counterFrequency{0};
std::atomic<int64_t> g_traceStart{0};
std::atomic<int64_t> g_traceEnd{0};

int64_t CounterNow()
{
    LARGE_INTEGER now{};
    (void)QueryPerformanceCounter(&now);
    return now.QuadPart;
}

} // namespace

CLog::CLog() : std::ostream(nullptr), m_lock(LogState().lock)
{
    Attach(kDebugLogFileName);
}

CLog::CLog(const std::u16string& fileName, ETraceDirection direction)
    : std::ostream(nullptr), m_lock(LogState().lock), m_traceLine(true)
{
    Attach(fileName);
    setf(std::ios_base::fixed, std::ios_base::floatfield);
    precision(6);
    *this << (direction == ETraceDirection::In ? "IN <<" : "OUT>>");
    if (g_counterFrequency.load() == 0) {
        LARGE_INTEGER frequency{};
        if (QueryPerformanceFrequency(&frequency))
            g_counterFrequency.store(frequency.QuadPart);
    }
    if (direction == ETraceDirection::Out)
        g_traceEnd.store(CounterNow());
    else if (g_traceStart.load() == 0)
        g_traceStart.store(CounterNow());
}

float CLog::TakeElapsedMicroseconds()
{
    const int64_t frequency = g_counterFrequency.load();
    const int64_t elapsed = g_traceEnd.exchange(0) - g_traceStart.exchange(0);
    if (frequency == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(elapsed) * 1000000.0 /
                              static_cast<double>(frequency));
}

void CLog::Attach(const std::u16string& fileName)
{
    CLogState& state = LogState();
    SelectTarget(fileName);
    if (state.mode == ELogMode::ConfigFile)
        m_savedConfig = rdbuf(&state.Streams().config);
    else if (state.mode == ELogMode::Enabler)
        m_savedEnabler = rdbuf(&state.Streams().enabler);
    // A stream that did not open takes nothing.
    if (rdbuf() != nullptr && !static_cast<CLogFileBuffer*>(rdbuf())->IsOpen())
        setstate(std::ios_base::badbit);
    setf(std::ios_base::left, std::ios_base::adjustfield);
}

CLog::~CLog()
{
    CLogState& state = LogState();
    if (m_traceLine)
        *this << '\n' << std::flush;
    if (state.streams && rdbuf() == &state.streams->config)
        rdbuf(m_savedConfig);
    else if (state.streams && rdbuf() == &state.streams->enabler)
        rdbuf(m_savedEnabler);
    unsetf(std::ios_base::left);
    clear();
    CloseSharedStreamsLocked(state);
}

int32_t CLog::SelectTarget(const std::u16string& fileName)
{
    CLogState& state = LogState();
    const std::lock_guard lock(state.lock);
    if (!state.probeDone) {
        ProbeEnablerLocked(state);
        state.probeDone = true;
    }
    state.mode = state.enablerValid && SecondsSince1970() < state.expiryTime ? ELogMode::Enabler
                                                                             : ELogMode::Off;
    if (state.enablerMissing) {
        if (!state.configRead)
            ReadConfigFlagsLocked(state);
        if (state.flags != 0)
            state.mode = ELogMode::ConfigFile;
    }
    if (state.mode == ELogMode::Enabler)
        OpenSharedLogFile(state, fileName, state.Streams().enabler);
    else if (state.mode == ELogMode::ConfigFile)
        OpenSharedLogFile(state, fileName, state.Streams().config);
    return static_cast<int32_t>(state.mode);
}

bool IsLogEntryOn(uint32_t bits)
{
    CLogState& state = LogState();
    if (!state.probeDone.load(std::memory_order_acquire)) {
        // The selection an entry makes, without the entry's stream: a log that is on has its
        // file made here as before.
        const std::lock_guard lock(state.lock);
        (void)CLog::SelectTarget(kDebugLogFileName);
        CloseSharedStreamsLocked(state);
    }
    return (state.flags.load(std::memory_order_relaxed) & bits) != 0;
}

void StartDebugLog(HANDLE printer)
{
    CLogState& state = LogState();
    const std::lock_guard lock(state.lock);
    if (state.configPath.empty())
        state.configPath = FindDependentFile(printer, u".cfg");
    if (state.enablerRan)
        return;
    state.enablerRan = true;
    std::u16string folder;
    std::u16string path;
    uint32_t flags = 0;
    int32_t expiry = 0;
    (void)RunLogEnabler(printer, folder, flags, expiry, path);
    SetLogEnablerSettings(folder, flags, expiry, path);
    // An entry before this one found no enabler: the Log key decides for the rest of the process,
    // and the flag test of the next entries must see it.
    if (state.probeDone && state.enablerMissing && !state.configRead)
        ReadConfigFlagsLocked(state);
}

std::u16string GetLogFolder(const std::u16string& fileName)
{
    CLogState& state = LogState();
    const std::lock_guard lock(state.lock);
    CFolderChain chain;
    return LogFolderLocked(state, fileName, chain).value_or(u"");
}

std::u16string GetWindowsDriveRoot()
{
    CLogState& state = LogState();
    const std::lock_guard lock(state.lock);
    return DriveRootLocked(state);
}

void ResetLogSettings()
{
    CLogState& state = LogState();
    const std::lock_guard lock(state.lock);
    if (state.streams) {
        state.streams->enabler.Close();
        state.streams->config.Close();
    }
    state.configPath.clear();
    state.destinationFolder.clear();
    state.flags = 0;
    state.expiryTime = 0;
    state.enablerPath.clear();
    state.enablerRan = false;
    state.probeDone = false;
    state.enablerValid = false;
    state.enablerMissing = false;
    state.configRead = false;
    state.mode = ELogMode::Off;
    state.driveRoot.clear();
}

} // namespace Qvpf
