// The emulated system's version, processor, names, command line and clocks.
#include "platform/WinSystem.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuSystem.h"
#include "platform/emu/EmuTime.h"
#include "platform/kernel/internal/HostRead.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/kernel/internal/ProcessTable.h"

namespace {

// Answers the Win32 questions about the system a program runs on: version, processor, user and
// computer names, command line and time. Settings made through the QvEmu setters live in one
// CSystemState, reached through State() and guarded by its lock, and a machine reset puts their
// defaults back. The version calls work on a copy from CurrentVersion, and the processor data
// depends on the WOW64 setting. Command line text is built from the host process on first need and
// kept, because callers hold pointers to it. The tick count has its own atomic offset over the
// host clock.
QvEmu::COsVersion DefaultOsVersion()
{
    QvEmu::COsVersion version;
    const char* env = std::getenv("QVPF_OS_VERSION");
    if (env == nullptr)
        return version;
    DWORD parts[3] = {version.major, version.minor, version.build};
    const std::string text = env;
    size_t pos = 0;
    int count = 0;
    while (count < 3 && pos < text.size()) {
        size_t end = pos;
        DWORD value = 0;
        // Nine digits at most keep the value within a DWORD. A tenth digit is then found where a
        // dot is expected, and the text is rejected.
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - pos < 9)
            value = value * 10 + static_cast<DWORD>(text[end++] - '0');
        if (end == pos || (end < text.size() && text[end] != '.'))
            return version; // not "major.minor[.build]": keep the defaults
        parts[count++] = value;
        // Steps over the dot. At the end of the text this lands past the size, which ends the
        // loop.
        pos = end + 1;
    }
    if (count < 2 || pos < text.size())
        return version;
    // Assigned only once the whole text has passed, so a bad setting cannot leave a half-changed
    // version. "6.1" keeps the default build.
    version.major = parts[0];
    version.minor = parts[1];
    if (count == 3)
        version.build = parts[2];
    return version;
}

// Each argument after the program name quoted so that CommandLineToArgvW gives it back.
std::u16string QuoteArgument(std::u16string_view arg)
{
    // An empty argument must be quoted, or it would vanish between the blanks.
    if (!arg.empty() && arg.find_first_of(u" \t\n\v\"") == std::u16string_view::npos)
        return std::u16string(arg);
    std::u16string out = u"\"";
    // Backslashes are held back, because how many to write depends on the character after them.
    size_t backslashes = 0;
    for (char16_t c : arg) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, each backslash is doubled and one more escapes the quote: one backslash
        // and a quote become three backslashes and a quote. Before other characters they are
        // written as they were.
        out.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
        backslashes = 0;
        out += c;
    }
    // Doubled because the closing quote follows; a single trailing backslash would escape it and
    // leave the argument open.
    out.append(backslashes * 2, u'\\');
    out += u'"';
    return out;
}

// Rebuilds one Windows-style line from the null-separated arguments of the host process. If they
// cannot be read, the line is empty.
std::u16string HostCommandLine()
{
    // The kernel makes the file up as it is read and its status tells no size: read to its end.
    DWORD error = 0;
    const std::string raw =
        QvPlatform::ReadRegularFile("/proc/self/cmdline", error).value_or(std::string());
    std::vector<std::string> args;
    size_t pos = 0;
    while (pos < raw.size()) {
        size_t end = raw.find('\0', pos);
        // Accepts a last argument without its null; empty arguments between two nulls are kept.
        if (end == std::string::npos)
            end = raw.size();
        args.emplace_back(raw.substr(pos, end - pos));
        pos = end + 1;
    }
    std::u16string line;
    for (size_t i = 0; i < args.size(); ++i) {
        // QuoteArgument is not used for the program, because SplitCommandLine reads the first item
        // without escapes: its backslashes must stay single.
        if (i == 0) {
            // The program as Windows names it: the Windows form of its path.
            std::u16string program = QvPlatform::Utf8ToUtf16(args[0]);
            // A name without a slash is not a path and stays as it was given. A relative path is
            // completed from the current directory at the time of this call.
            if (args[0].find('/') != std::string::npos) {
                std::error_code ec;
                program = QvPlatform::WindowsPathOf(std::filesystem::absolute(args[0], ec));
            }
            line += program.find_first_of(u" \t") == std::u16string::npos ? program
                                                                          : u"\"" + program + u"\"";
        } else {
            line += u' ';
            line += QuoteArgument(QvPlatform::Utf8ToUtf16(args[i]));
        }
    }
    return line;
}

// Takes the environment setting first, then the host name up to its first dot ("build7.lan" gives
// "build7"), then a fixed name.
std::u16string HostComputerName()
{
    if (const char* env = std::getenv("QVPF_COMPUTER_NAME"); env != nullptr && *env != '\0')
        return QvPlatform::Utf8ToUtf16(env);
    // The zero fill and the byte kept back leave the name terminated even if gethostname cuts it.
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
        return u"QVPF";
    std::string host = name;
    host = host.substr(0, host.find('.'));
    return QvPlatform::Utf8ToUtf16(host);
}

// The lock guards the members here; commandLine is atomic as well, so that GetCommandLineW can
// read it without locking.
struct CSystemState
{
    std::mutex lock;
    QvEmu::COsVersion version = DefaultOsVersion();
    bool wow64 = false;
    std::u16string computerName; // empty: the default
    // Every command line handed out stays alive: callers keep GetCommandLineW's pointer.
    std::deque<std::u16string> commandLines;
    // Null until a line is first needed, then points into an element of commandLines. A deque does
    // not move its elements when one is appended, so these pointers stay valid; a vector's growth
    // could break them.
    std::atomic<char16_t*> commandLine{nullptr};

    // Puts the defaults back, reading the environment again, but keeps the stored lines because
    // pointers to them may still be in use.
    void Reset()
    {
        std::lock_guard guard(lock);
        version = DefaultOsVersion();
        wow64 = false;
        computerName.clear();
        // The first entry is the host's line. If it has not been built yet, null makes
        // GetCommandLineW build it on demand.
        commandLine = commandLines.empty() ? nullptr : commandLines.front().data();
    }
};

CSystemState& State()
{
    // Used to process exit.
    static QvPlatform::NoDestructor<CSystemState> state(QvPlatform::kSetUp, [](CSystemState* s) {
        // The hook keeps the address of the state, so the state must outlive it.
        QvPlatform::OnMachineReset([s] { s->Reset(); });
    });
    return *state;
}

// Hands out a copy made under the lock, so a caller works with one consistent version even if
// SetOsVersion runs meanwhile.
QvEmu::COsVersion CurrentVersion()
{
    CSystemState& s = State();
    std::lock_guard guard(s.lock);
    return s.version;
}

bool IsWow64()
{
    CSystemState& s = State();
    std::lock_guard guard(s.lock);
    return s.wow64;
}

// VER_AND wants all the required bits and VER_OR at least one: with current 0x100 and required
// 0x110, VER_AND fails and VER_OR holds. An unknown condition fails.
bool CompareVersion(ULONGLONG current, ULONGLONG required, BYTE condition)
{
    switch (condition) {
    case VER_EQUAL:
        return current == required;
    case VER_GREATER:
        return current > required;
    case VER_GREATER_EQUAL:
        return current >= required;
    case VER_LESS:
        return current < required;
    case VER_LESS_EQUAL:
        return current <= required;
    case VER_AND:
        return (current & required) == required;
    case VER_OR:
        return (current & required) != 0;
    default:
        return false;
    }
}

// Each field owns three bits, placed by the index of its flag bit: VER_BUILDNUMBER is 4, bit 2, so
// its condition starts at bit 6. The field must be a single flag. VerSetConditionMask writes the
// same layout.
BYTE ConditionOf(ULONGLONG mask, DWORD field)
{
    return static_cast<BYTE>((mask >> (std::countr_zero(field) * 3)) & 7);
}

// Describes the host processor, or a 32-bit Intel one when the process is set to WOW64 and native
// is false.
void FillSystemInfo(LPSYSTEM_INFO info, bool native)
{
    if (info == nullptr)
        return;
    const bool as32 = !native && IsWow64();
    // Processor level and revision stay zero where CPUID is not there to fill them.
    std::memset(info, 0, sizeof(*info));
#if defined(__aarch64__)
    const WORD hostArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
    const DWORD hostType = 0;
#else
    const WORD hostArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    const DWORD hostType = PROCESSOR_AMD_X8664;
#endif
    info->wProcessorArchitecture = as32 ? PROCESSOR_ARCHITECTURE_INTEL : hostArchitecture;
    info->dwProcessorType = as32 ? PROCESSOR_INTEL_PENTIUM : hostType;
    info->dwPageSize = 4096;
    info->dwAllocationGranularity = 65536;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    info->lpMaximumApplicationAddress =
        reinterpret_cast<LPVOID>(as32 ? 0x7FFEFFFFull : 0x00007FFFFFFEFFFFull);
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    // A failed query counts as one processor, so callers do not get zero.
    DWORD processors = online > 0 ? static_cast<DWORD>(online) : 1;
    processors = std::min<DWORD>(processors, as32 ? 32 : 64); // one processor group
    info->dwNumberOfProcessors = processors;
    // A shift by the full width of the type is undefined, so 64 processors take a separate path.
    // Eight give 0xFF.
    info->dwActiveProcessorMask =
        processors >= 64 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << processors) - 1;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
        unsigned family = (eax >> 8) & 0xF;
        unsigned model = (eax >> 4) & 0xF;
        // The extended model bits count only for base families 6 and 15. This test must come
        // before the extended family is added below, which changes the value it looks at.
        if (family == 6 || family == 0xF)
            model += ((eax >> 16) & 0xF) << 4;
        if (family == 0xF)
            family += (eax >> 20) & 0xFF;
        info->wProcessorLevel = static_cast<WORD>(family);
        // Model in the high byte, stepping in the low one: eax 0x906EA has family 6, model 0x9E
        // and stepping 0xA, so the revision is 0x9E0A.
        info->wProcessorRevision = static_cast<WORD>((model << 8) | (eax & 0xF));
    }
#endif
}

uint64_t ClockNanoseconds(clockid_t clock)
{
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Undoes QuoteArgument and follows the Windows splitting rules. The result has at least one entry,
// since the program name is pushed even when empty; a line that begins with a blank has an empty
// one.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line)
{
    std::vector<std::u16string> args;
    size_t i = 0;
    const size_t n = line.size();

    // The program name knows no escapes: a quoted one ends at the next quote.
    std::u16string program;
    if (i < n && line[i] == u'"') {
        ++i;
        while (i < n && line[i] != u'"')
            program += line[i++];
        // Steps over the closing quote; a missing one is accepted, and the name then runs to the
        // end.
        if (i < n)
            ++i;
    } else {
        while (i < n && !IsBlank(line[i]))
            program += line[i++];
    }
    args.push_back(std::move(program));

    for (;;) {
        // A run of blanks separates once, and blanks at the end add no argument.
        while (i < n && IsBlank(line[i]))
            ++i;
        if (i == n)
            break;
        std::u16string arg;
        bool quoted = false;
        // A blank ends the argument only outside quotes.
        while (i < n && (quoted || !IsBlank(line[i]))) {
            const char16_t c = line[i];
            if (c == u'\\') {
                size_t count = 0;
                while (i < n && line[i] == u'\\') {
                    ++count;
                    ++i;
                }
                // Backslashes are special only in front of a quote. Elsewhere, as in a path, they
                // are all kept.
                if (i < n && line[i] == u'"') {
                    // Half of them remain. An odd count makes the quote literal: three and a quote
                    // give one backslash and a quote. After an even count the quote is left for
                    // the next turn, where it opens or closes quoting.
                    arg.append(count / 2, u'\\');
                    if (count % 2 == 1) {
                        arg += u'"';
                        ++i;
                    }
                } else {
                    arg.append(count, u'\\');
                }
            } else if (c == u'"') {
                // Inside quotes a doubled quote stands for one quote and quoting goes on: "a""b"
                // within one argument gives a"b.
                if (quoted && i + 1 < n && line[i + 1] == u'"') {
                    arg += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += c;
                ++i;
            }
        }
        // Pushed even when empty, so a bare pair of quotes yields an empty argument.
        args.push_back(std::move(arg));
    }
    return args;
}

// Whether the caller's record is the plain or the extended one, by its size field.
template <class TInfoEx, class TInfo>
bool KnownVersionRecord(const TInfo* info)
{
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The caller must set this field before the call; it is the only sign of which record the
    // memory holds.
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(TInfo) && size != sizeof(TInfoEx)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    return true;
}

} // namespace

namespace QvEmu {

void SetOsVersion(const COsVersion& version)
{
    CSystemState& s = State();
    std::lock_guard guard(s.lock);
    s.version = version;
}

void SetWow64Process(bool wow64)
{
    CSystemState& s = State();
    std::lock_guard guard(s.lock);
    s.wow64 = wow64;
}

// Longer names are cut to the limit. An empty name brings the host's default back.
void SetComputerName(std::u16string_view name)
{
    CSystemState& s = State();
    std::lock_guard guard(s.lock);
    s.computerName = name.substr(0, MAX_COMPUTERNAME_LENGTH);
}

void SetCommandLine(std::u16string_view commandLine)
{
    CSystemState& s = State();
    std::lock_guard guard(s.lock);
    // The host's line must be entry 0, since Reset and the branch below take front() for the
    // default. It is therefore stored before any line that was set.
    if (s.commandLines.empty())
        s.commandLines.push_back(HostCommandLine());
    if (commandLine.empty()) {
        s.commandLine = s.commandLines.front().data();
        return;
    }
    // Appended rather than replacing the previous line, so pointers handed out earlier keep their
    // text.
    s.commandLines.emplace_back(commandLine);
    s.commandLine = s.commandLines.back().data();
}

} // namespace QvEmu

extern "C" ULONGLONG WINAPI VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask,
                                                BYTE condition)
{
    // A zero condition means none, so the mask is returned unchanged.
    if (condition == 0)
        return conditionMask;
    condition &= 7;
    for (DWORD field = 1; field <= VER_PRODUCT_TYPE; field <<= 1) {
        if ((typeMask & field) == 0)
            continue;
        const int shift = std::countr_zero(field) * 3;
        // Clears the field's three bits first, so a second call replaces the condition instead of
        // mixing two. VER_MAJORVERSION is bit 1, hence shift 3: VER_GREATER_EQUAL, which is 3,
        // adds 0x18.
        conditionMask = (conditionMask & ~(ULONGLONG{7} << shift)) |
                        (static_cast<ULONGLONG>(condition) << shift);
    }
    return conditionMask;
}

extern "C" BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info)
{
    if (!KnownVersionRecord<OSVERSIONINFOEXW>(info))
        return FALSE;
    const DWORD size = info->dwOSVersionInfoSize;
    const QvEmu::COsVersion v = CurrentVersion();
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // Without a service pack the text is empty; with one, the zeros behind it serve as the
    // terminator.
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    if (v.servicePackMajor != 0) {
        const std::u16string text =
            u"Service Pack " +
            QvPlatform::Utf8ToUtf16(std::to_string(static_cast<unsigned>(v.servicePackMajor)));
        std::copy(text.begin(), text.end(), info->szCSDVersion);
    }
    // Only the extended record has these fields; writing them into a plain one would run past the
    // caller's memory.
    if (size == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
        ex->wServicePackMajor = v.servicePackMajor;
        ex->wServicePackMinor = v.servicePackMinor;
        ex->wSuiteMask = v.suiteMask;
        ex->wProductType = v.productType;
        ex->wReserved = 0;
    }
    return TRUE;
}

// Asks GetVersionExW and narrows the answer, so both forms report the same version.
extern "C" BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info)
{
    if (!KnownVersionRecord<OSVERSIONINFOEXA>(info))
        return FALSE;
    const DWORD size = info->dwOSVersionInfoSize;
    OSVERSIONINFOEXW wide{};
    // Selects the extended record; GetVersionExW refuses any size it does not know.
    wide.dwOSVersionInfoSize = sizeof(wide);
    if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&wide)))
        return FALSE;
    info->dwMajorVersion = wide.dwMajorVersion;
    info->dwMinorVersion = wide.dwMinorVersion;
    info->dwBuildNumber = wide.dwBuildNumber;
    info->dwPlatformId = wide.dwPlatformId;
    // The text is plain ASCII ("Service Pack N").
    for (size_t i = 0; i < std::size(info->szCSDVersion); ++i)
        info->szCSDVersion[i] =
            static_cast<CHAR>(wide.szCSDVersion[i] < 0x80 ? wide.szCSDVersion[i] : '?');
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
        ex->wServicePackMajor = wide.wServicePackMajor;
        ex->wServicePackMinor = wide.wServicePackMinor;
        ex->wSuiteMask = wide.wSuiteMask;
        ex->wProductType = wide.wProductType;
        ex->wReserved = 0;
    }
    return TRUE;
}

// Each part the caller selects in typeMask must come with a condition in the mask, or the call
// fails as invalid. A version that does not match fails with ERROR_OLD_WIN_VERSION, which lets
// callers tell the two apart.
extern "C" BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask,
                                          ULONGLONG conditionMask)
{
    constexpr DWORD kFields = VER_MINORVERSION | VER_MAJORVERSION | VER_BUILDNUMBER |
                              VER_PLATFORMID | VER_SERVICEPACKMINOR | VER_SERVICEPACKMAJOR |
                              VER_SUITENAME | VER_PRODUCT_TYPE;
    bool valid = info != nullptr && (typeMask & kFields) != 0 && conditionMask != 0;
    for (DWORD field = 1; valid && field <= VER_PRODUCT_TYPE; field <<= 1)
        if ((typeMask & field) != 0 && ConditionOf(conditionMask, field) == 0)
            valid = false;
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const QvEmu::COsVersion v = CurrentVersion();
    bool ok = true;

    // Major, minor and service pack form one version number: the first selected part that
    // differs decides, with the condition given for that part.
    const struct
    {
        DWORD field;
        ULONGLONG current, required;
    } chain[] = {
        {VER_MAJORVERSION, v.major, info->dwMajorVersion},
        {VER_MINORVERSION, v.minor, info->dwMinorVersion},
        {VER_SERVICEPACKMAJOR, v.servicePackMajor, info->wServicePackMajor},
        {VER_SERVICEPACKMINOR, v.servicePackMinor, info->wServicePackMinor},
    };
    BYTE lastCondition = 0;
    bool decided = false;
    for (const auto& part : chain) {
        if ((typeMask & part.field) == 0)
            continue;
        lastCondition = ConditionOf(conditionMask, part.field);
        if (part.current != part.required) {
            // Running 10.0 against a required 6.1 with VER_GREATER_EQUAL is decided by 10 >= 6,
            // and the minor part is not looked at. Running 6.1 against 6.3 goes on to the minor
            // part and fails.
            ok = CompareVersion(part.current, part.required, lastCondition);
            decided = true;
            break;
        }
    }
    // All selected parts were equal, so comparing 0 with 0 asks whether the condition admits
    // equality: VER_GREATER_EQUAL does, VER_GREATER does not. A lastCondition of 0 means no part
    // of the chain was selected.
    if (!decided && lastCondition != 0)
        ok = CompareVersion(0, 0, lastCondition);

    const struct
    {
        DWORD field;
        ULONGLONG current, required;
    } others[] = {
        {VER_BUILDNUMBER, v.build, info->dwBuildNumber},
        {VER_PLATFORMID, VER_PLATFORM_WIN32_NT, info->dwPlatformId},
        {VER_SUITENAME, v.suiteMask, info->wSuiteMask},
        {VER_PRODUCT_TYPE, v.productType, info->wProductType},
    };
    // These fields are independent of the chain and of each other: each selected one must hold,
    // and none can repair an earlier failure.
    for (const auto& part : others)
        if ((typeMask & part.field) != 0 &&
            !CompareVersion(part.current, part.required, ConditionOf(conditionMask, part.field)))
            ok = false;

    if (!ok) {
        SetLastError(ERROR_OLD_WIN_VERSION);
        return FALSE;
    }
    return TRUE;
}

extern "C" void WINAPI GetSystemInfo(LPSYSTEM_INFO systemInfo)
{
    FillSystemInfo(systemInfo, false);
}

extern "C" void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO systemInfo)
{
    FillSystemInfo(systemInfo, true);
}

extern "C" HANDLE WINAPI GetCurrentProcess()
{
    // The Windows pseudo handle for the calling process: a constant, not an entry to be closed.
    // IsWow64Process recognises it by this value.
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

extern "C" DWORD WINAPI GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

extern "C" DWORD WINAPI GetCurrentThreadId()
{
    // The kernel's thread id is not zero for a running thread, which the mutexes rely on: they use
    // owner 0 for a free mutex.
    return static_cast<DWORD>(::gettid());
}

extern "C" BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64)
{
    if (wow64 == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The calling process is answered from the state here, other handles by ProcessWow64. The
    // caller's variable is written only on success.
    bool answer = false;
    if (process == GetCurrentProcess())
        answer = IsWow64();
    else if (!QvPlatform::ProcessWow64(process, answer)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *wow64 = answer ? TRUE : FALSE;
    return TRUE;
}

extern "C" BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size)
{
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string name = QvPlatform::CurrentUserName();
    // Counts the terminator, and is reported on success as well as on failure: "user" gives 5 both
    // ways.
    const auto needed = static_cast<DWORD>(name.size() + 1);
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *size = needed;
    return TRUE;
}

// The reported size differs by outcome: for the name "QVPF" a short buffer gets 5, with the
// terminator, and success gives 4, without it.
extern "C" BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size)
{
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name;
    {
        CSystemState& s = State();
        std::lock_guard guard(s.lock);
        name = s.computerName;
    }
    // The host is asked after the lock is released. Only this default is folded; a name set
    // through SetComputerName comes back in the case it was given.
    if (name.empty()) {
        name = HostComputerName().substr(0, MAX_COMPUTERNAME_LENGTH);
        for (char16_t& c : name)
            c = QvPlatform::FoldCase(c);
    }
    if (buffer == nullptr || *size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

extern "C" LPWSTR WINAPI GetCommandLineW()
{
    CSystemState& s = State();
    // Once a line is published, later calls take this path without the lock.
    if (char16_t* line = s.commandLine.load())
        return line;
    std::lock_guard guard(s.lock);
    if (s.commandLines.empty())
        s.commandLines.push_back(HostCommandLine());
    // Looked at again under the lock, because SetCommandLine may have published another line since
    // the first look.
    if (s.commandLine.load() == nullptr)
        s.commandLine = s.commandLines.front().data();
    return s.commandLine.load();
}

// The result is a single LocalAlloc block, so the caller releases pointers and strings together
// with one LocalFree. On failure numArgs is left alone.
extern "C" LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR cmdLine, int* numArgs)
{
    if (numArgs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> args;
    // An empty line gives the module's path as the only argument.
    if (cmdLine == nullptr || *cmdLine == 0) {
        WCHAR path[MAX_PATH + 1] = {};
        const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
        // The buffer has one unit more than MAX_PATH, so a length above MAX_PATH means the path
        // was cut.
        if (length == 0 || length > MAX_PATH)
            return nullptr;
        args.emplace_back(path, length);
    } else {
        args = SplitCommandLine(std::u16string_view(cmdLine, QvPlatform::WideLength(cmdLine)));
    }

    // One block: the pointer array (null-terminated), then the strings.
    const size_t table = (args.size() + 1) * sizeof(LPWSTR);
    // With 8-byte pointers the line "a b" needs 3 * 8 bytes for the table and 2 * 4 for the
    // strings, 32 in all.
    size_t bytes = table;
    for (const auto& arg : args)
        bytes += (arg.size() + 1) * sizeof(WCHAR);
    auto* block = static_cast<std::byte*>(LocalAlloc(LMEM_FIXED, bytes));
    if (block == nullptr)
        return nullptr;
    auto* pointers = reinterpret_cast<LPWSTR*>(block);
    // The strings follow the table, which keeps the pointers at the aligned start of the block.
    auto* text = reinterpret_cast<WCHAR*>(block + table);
    for (size_t i = 0; i < args.size(); ++i) {
        pointers[i] = text;
        text = std::copy(args[i].begin(), args[i].end(), text);
        *text++ = 0;
    }
    pointers[args.size()] = nullptr;
    *numArgs = static_cast<int>(args.size());
    return pointers;
}

// Rounds halves away from zero: 7 * 1 / 2 gives 4, and -7 * 1 / 2 gives -4. Sign and size are
// handled separately so both directions round alike.
extern "C" int WINAPI MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // Two 32-bit factors give at most 2^62 in size, so the product cannot overflow.
    const int64_t product = static_cast<int64_t>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    // Negated as unsigned, which is defined for every value.
    const uint64_t magnitude = product < 0 ? 0 - static_cast<uint64_t>(product)
                                           : static_cast<uint64_t>(product);
    const uint64_t divisor = denominator < 0 ? 0 - static_cast<uint64_t>(int64_t{denominator})
                                             : static_cast<uint64_t>(denominator);
    // Adding half the divisor before dividing does the rounding: (7 + 1) / 2 = 4.
    const uint64_t quotient = (magnitude + divisor / 2) / divisor;
    // The negative side reaches one further, to -2147483648. Overflow returns -1, as a zero
    // denominator does, and a true quotient of -1 looks the same to the caller.
    if (quotient > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return -1;
    return negative ? static_cast<int>(0 - static_cast<int64_t>(quotient))
                    : static_cast<int>(quotient);
}

extern "C" DWORD WINAPI GetTickCount()
{
    // Keeps the low 32 bits, so this count wraps to zero after about 49.7 days.
    return static_cast<DWORD>(GetTickCount64());
}

namespace {

// Added to the host's count (wrapping), so that a set tick count runs on with the host clock.
std::atomic<ULONGLONG>& TickOffset()
{
    static std::atomic<ULONGLONG> offset{0};
    // A static initialiser runs once, so the reset hook is registered on first use and not again.
    static const bool hooked = [] {
        QvPlatform::OnMachineReset([] { offset.store(0); });
        return true;
    }();
    (void)hooked;
    return offset;
}

} // namespace

extern "C" ULONGLONG WINAPI GetTickCount64()
{
    // CLOCK_BOOTTIME also counts time the host spent suspended. Division turns nanoseconds into
    // milliseconds.
    return ClockNanoseconds(CLOCK_BOOTTIME) / 1000000ull + TickOffset().load();
}

void QvEmu::SetTickCount(std::optional<ULONGLONG> milliseconds)
{
    const ULONGLONG host = ClockNanoseconds(CLOCK_BOOTTIME) / 1000000ull;
    // Stores a difference, not a time: setting 100 while the host shows 5000 stores -4900 in
    // wrapped form, and at host 5010 the count reads 110. No value returns to the host's count.
    TickOffset().store(milliseconds ? *milliseconds - host : 0);
}

extern "C" void WINAPI Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else if (milliseconds == INFINITE)
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    else if (milliseconds <= 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else {
        // Slices, so that a fixed machine clock set past the end ends the sleep early.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        // File time runs in units of 100 ns, 10000 to the millisecond.
        const uint64_t clockEnd = QvPlatform::NowFileTime() + uint64_t{milliseconds} * 10000;
        for (auto now = std::chrono::steady_clock::now(); now < end;
             now = std::chrono::steady_clock::now()) {
            if (QvPlatform::NowFileTime() >= clockEnd)
                break;
            // A slice is no longer than the time left, so the last one does not add up to 2 ms to
            // the sleep.
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                end - now, std::chrono::milliseconds(2)));
        }
    }
}

extern "C" BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (count == nullptr) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // Counts in units of 100 ns from a clock that does not go backwards; SetTickCount has no
    // effect on it.
    count->QuadPart = static_cast<LONGLONG>(ClockNanoseconds(CLOCK_MONOTONIC) / 100);
    return TRUE;
}

extern "C" BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (frequency == nullptr) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // Ten million per second matches the 100 ns units of QueryPerformanceCounter; the two must
    // change together.
    frequency->QuadPart = 10000000;
    return TRUE;
}
