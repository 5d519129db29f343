// The call-trace log.
#include "render/job/DdiTrace.h"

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
#include "render/base/RmForms.h"
#include "render/base/RmIniKeys.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "render/base/RmUtil.h"
#include "platform/WinFile.h"
#include "platform/WinIni.h"
#include "platform/WinMemory.h"
#include "platform/WinNls.h"
#include "platform/WinString.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

constexpr size_t kConfigPathChars = 260;
constexpr size_t kMaxMessage = 508;
constexpr size_t kMaxLineBytes = 512;
constexpr size_t kMaxFormatted = 513;
constexpr size_t kMaxFlagText = 10;
constexpr char kDashes[] = "---------------------------------------------------------------------";
static_assert(sizeof(kDashes) == 70);

// Settings whose values are secrets: shown as set, never as written.
bool IsPasswordSetting(uint16_t id)
{
    return id == 1858 || (id >= 5159 && id <= 5161) || id == 5175 || id == 5181 || id == 5182 ||
           id == 5185;
}

struct CDevmodeFieldName
{
    const char* name;
    uint32_t bit;
};
// Spelled as support engineers' tools expect them.
constexpr CDevmodeFieldName kDevmodeFields[] = {
    {"dmOrientation", 0x1},
    {"dmPaperSize", 0x2},
    {"dmPaperLength", 0x4},
    {"dmPaperWidth", 0x8},
    {"dmScale", 0x10},
    {"dmPosition", 0x20},
    {"dmNup", 0x40},
    {"dmDisplayOrientation", 0x80},
    {"dmCopies", 0x100},
    {"dmDefaultSource", 0x200},
    {"dmPrintQuality", 0x400},
    {"dmColor", 0x800},
    {"dmDuplex", 0x1000},
    {"dmYResolution", 0x2000},
    {"dmTTOption", 0x4000},
    {"dmCollate", 0x8000},
    {"dmFormName", 0x10000},
    {"dmLogPixels", 0x20000},
    {"dmBitsPerPel", 0x40000},
    {"dmPelsWidth", 0x80000},
    {"dmPelsheight", 0x100000},
    {"dmDisplayFlags", 0x200000},
    {"dmDisplayFrequen", 0x400000},
    {"dmICMMetHod", 0x800000},
    {"dmICMintent", 0x1000000},
    {"dmMediaType", 0x2000000},
    {"dmDitherType", 0x4000000},
    {"dmPanningHeight", 0x10000000},
    {"dmDisplayFixedOutPut", 0x20000000},
};
static_assert(std::size(kDevmodeFields) == 29);

struct CTraceState
{
    std::mutex lock;
    std::u16string configPath;
    std::atomic<uint32_t> flags{0};
    bool flagsRead = false;
    std::vector<uint16_t> idList;
    std::atomic<bool> ddiSwitch{true};
    bool ddiDecided = false;
    int64_t frequency = 0;
    int64_t startCount = 0;
    int64_t endCount = 0;
    std::u16string logPath;
    bool logUnusable = false;
    CFileHandle logFile;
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
    const bool wasOpen = static_cast<bool>(s.logFile);
    if (!OpenLogLocked(s))
        return;
    LARGE_INTEGER zero{};
    DWORD written = 0;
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
    for (const WCHAR* entry = section; *entry != 0 && s.idList.size() < kTraceIdListMax;) {
        const std::u16string_view text(entry);
        entry += text.size() + 1;
        if (text.size() <= kPrefix.size() ||
            _wcsnicmp(text.data(), kPrefix.data(), kPrefix.size()) != 0)
            continue;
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
    s.flagsRead = true;
    s.flags = 0;
    s.idList.clear();
    if (s.configPath.empty())
        return;
    WCHAR text[64] = {};
    const DWORD length =
        GetPrivateProfileStringW(u"LOG", u"Log", u"0", text, 64, s.configPath.c_str());
    uint32_t flags = 0;
    if (length > kMaxFlagText || ParseNumberW(std::u16string_view(text, length), &flags) == 0)
        return;
    s.flags = flags;
    LPWSTR section = ReadIniSection(s.configPath.c_str(), u"LOG");
    if (section == nullptr)
        return;
    const bool whole = ReadIdListLocked(s, section);
    GlobalFree(section);
    if (!whole && (s.flags & kTraceOn) != 0) {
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
    if (!s.ddiDecided) {
        s.ddiDecided = true;
        s.ddiSwitch = TraceOnLocked(s) && (s.flags & kTraceDdiCalls) != 0;
    }
    return s.ddiSwitch;
}

void TraceCallLine(const char* prefix, bool starts, const char* format, va_list args)
{
    CTraceState& s = State();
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

std::string SettingLine(uint16_t id, RmPdev* pdev, bool& readable)
{
    uint16_t type = 0;
    uint32_t width = 0;
    uint64_t value = 0;
    readable = GetRmSetting(id, pdev, &type, &width, &value) == kRmSettingOk;
    if (!readable)
        return {};
    char line[kMaxFormatted + 1] = {};
    if (IsPasswordSetting(id)) {
        std::snprintf(line, sizeof(line), "[0x%04x] = [********]", id);
        return line;
    }
    switch (type) {
    case kRmTypeBool:
    case kRmTypeLong:
        std::snprintf(line, sizeof(line), "[0x%04x] = [%d]", id, static_cast<int32_t>(value));
        break;
    case kRmTypeInt16:
        std::snprintf(line, sizeof(line), "[0x%04x] = [%d]", id, static_cast<int16_t>(value));
        break;
    case kRmTypeUInt16:
        std::snprintf(line, sizeof(line), "[0x%04x] = [0x%02x]", id,
                      static_cast<unsigned>(static_cast<uint16_t>(value)));
        break;
    case kRmTypeInt32:
        std::snprintf(line, sizeof(line), "[0x%04x] = [%ld]", id,
                      static_cast<long>(static_cast<int32_t>(value)));
        break;
    case kRmTypeUInt32:
        std::snprintf(line, sizeof(line), "[0x%04x] = [0x%04x]", id,
                      static_cast<unsigned>(static_cast<uint32_t>(value)));
        break;
    case kRmTypeString: {
        const auto* text = reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(value));
        const std::string ansi = WideToAnsi(text != nullptr ? std::u16string(text) : u"");
        std::snprintf(line, sizeof(line), "[0x%04x] = [%s]", id, ansi.c_str());
        break;
    }
    case kRmTypeByte:
        std::snprintf(line, sizeof(line), "[0x%04x] = [0x%x]", id,
                      static_cast<unsigned>(static_cast<uint8_t>(value)));
        break;
    default:
        return "???";
    }
    return line;
}

} // namespace

int LoadTraceConfig(HANDLE printer)
{
    const std::u16string found = FindDriverDependentFile(printer, u".cfg", kConfigPathChars);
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

void TraceSettingsDump(uint32_t category, const char* title, RmPdev* pdev)
{
    CTraceState& s = State();
    std::vector<uint16_t> idList;
    uint32_t flags = 0;
    {
        std::lock_guard guard(s.lock);
        if (pdev == nullptr || !TraceOnLocked(s))
            return;
        flags = s.flags;
        idList = s.idList;
    }
    constexpr uint32_t kDumpBits =
        kTraceDumpAll | kTraceDumpFields | kTraceDumpPublic | kTraceDumpPrivate;
    if ((flags & kDumpBits) == 0 && idList.empty())
        return;
    if ((flags & kTraceDumpCategories) != 0 && (flags & category) == 0)
        return;

    // The lines are made first (reading settings may reach the core) and written in one go.
    std::vector<std::string> lines;
    if (title != nullptr)
        lines.emplace_back(title);
    lines.emplace_back(kDashes);
    unsigned first = 0, last = 0;
    if ((flags & (kTraceDumpAll | kTraceDumpPrivate)) != 0) {
        first = (flags & (kTraceDumpAll | kTraceDumpPublic)) != 0 ? 1 : 257;
        last = 498;
    } else if ((flags & kTraceDumpPublic) != 0) {
        first = 1;
        last = 25;
    }
    for (unsigned id = first; id != 0 && id <= last; ++id) {
        if (id > 25 && id < 257)
            continue;
        bool readable = false;
        std::string line = SettingLine(static_cast<uint16_t>(id), pdev, readable);
        if (readable)
            lines.push_back(std::move(line));
    }
    if ((flags & kTraceDumpFields) != 0) {
        uint16_t type = kRmTypeUInt32;
        uint32_t width = 4;
        uint32_t fields = 0;
        if (GetRmSetting(kRmSettingDevmodeFields, pdev, &type, &width, &fields) == kRmSettingOk) {
            lines.emplace_back("");
            lines.emplace_back("DEVMODE(dmFields)");
            for (const CDevmodeFieldName& field : kDevmodeFields)
                lines.push_back(std::string(field.name) + " = " +
                                ((fields & field.bit) != 0 ? "ON" : "OFF"));
        } else {
            lines.emplace_back("lpDevmode = NULL");
        }
    }
    for (uint16_t id : idList) {
        bool readable = false;
        std::string line = SettingLine(id, pdev, readable);
        if (readable)
            lines.push_back(std::move(line));
    }
    lines.emplace_back(kDashes);

    std::lock_guard guard(s.lock);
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
