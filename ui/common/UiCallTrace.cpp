// The user-interface plug-in's call trace.
#include "ui/common/UiCallTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <iterator>

#include "core/config/CLog.h"
#include "core/util/TextConvert.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

// Writes trace lines of the plug-in's calls to a log and formatted text to the debugger. The first
// DEVMODE handler made reads the log setting into the shared on/off flag, and IsUiTraceOn hands
// that flag to callers. The functions that write lines do not test the flag themselves.
// ResetUiTrace clears the flag and the handler count together, so the next handler reads the
// setting again.
std::atomic<bool> g_traceOn{false};
std::atomic<uint32_t> g_devmodeHandlersMade{0};

constexpr const char* kCapabilityNames[] = {
    "DC_FIELDS",          "DC_PAPERS",          "DC_PAPERSIZE",        "DC_MINEXTENT",
    "DC_MAXEXTENT",       "DC_BINS",            "DC_DUPLEX",           "DC_SIZE",
    "DC_EXTRA",           "DC_VERSION",         "DC_DRIVER",           "DC_BINNAMES",
    "DC_ENUMRESOLUTIONS", "DC_FILEDEPENDENCIES", "DC_TRUETYPE",        "DC_PAPERNAMES",
    "DC_ORIENTATION",     "DC_COPIES",          "DC_BINADJUST",        "DC_EMF_COMPLIANT",
    "DC_DATATYPE_PRODUCED", "DC_COLLATE",       "DC_MANUFACTURER",     "DC_MODEL",
    "DC_PERSONALITY",     "DC_PRINTRATE",       "DC_PRINTRATEUNIT",    "DC_PRINTERMEM",
    "DC_MEDIAREADY",      "DC_STAPLE",          "DC_PRINTRATEPPM",     "DC_COLORDEVICE",
    "DC_NUP",             "DC_MEDIATYPENAMES",  "DC_MEDIATYPES",
};
// The names are found by position, so an entry added or dropped in the middle would shift every
// later name.
static_assert(std::size(kCapabilityNames) == 35);

// Room for 260 characters and the terminator.
constexpr size_t kDebugPrintRoom = 261;

} // namespace

bool IsUiTraceOn()
{
    return g_traceOn.load(std::memory_order_relaxed);
}

void NoteDevmodeHandlerMade()
{
    // fetch_add gives the count before the addition, so just one caller sees 0 and reads the
    // setting, even when threads race. Later handlers keep that answer.
    if (g_devmodeHandlersMade.fetch_add(1) == 0)
        g_traceOn.store(IsLogEntryOn(kLogUiCallTrace), std::memory_order_relaxed);
}

void ResetUiTrace()
{
    g_traceOn.store(false);
    g_devmodeHandlersMade.store(0);
    (void)CLog::TakeElapsedMicroseconds();
}

void TraceUiIn(std::string_view text)
{
    CLog line(kUiTraceFileName, ETraceDirection::In);
    line << text;
}

void TraceUiOut(std::string_view text)
{
    CLog line(kUiTraceFileName, ETraceDirection::Out);
    line << text;
}

void TraceUiCallTime(std::string_view name)
{
    CLog line(kUiTraceFileName, ETraceDirection::Out);
    line << name << " -> Calling Time is " << CLog::TakeElapsedMicroseconds() << " microseconds."
         << '\n';
}

std::string_view DevModeTraceText(DWORD mode)
{
    switch (mode) {
    case 1:
        return "Mode = OEMDM_SIZE";
    case 2:
        return "Mode = OEMDM_DEFAULT";
    case 3:
        return "Mode = OEMDM_CONVERT";
    case 4:
        return "Mode = OEMDM_MERGE";
    default:
        return "Mode = UNKNOWN, default branch.";
    }
}

const char* CapabilityName(DWORD capability)
{
    // Capabilities count from 1: 1 gives "DC_FIELDS", 35 gives "DC_MEDIATYPES", while 0 and 36
    // give null.
    if (capability < 1 || capability > std::size(kCapabilityNames))
        return nullptr;
    return kCapabilityNames[capability - 1];
}

bool DebugPrint(const char* format, ...)
{
    if (format == nullptr)
        return false;
    // Bounded formatting: the bytes past the room are never written.
    char bytes[kDebugPrintRoom * 3] = {};
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(bytes, sizeof(bytes), format, arguments);
    va_end(arguments);
    if (length < 0)
        return false;
    std::u16string text = Utf8ToWide(bytes);
    // vsnprintf returns the full length even when it cut the text. 300 ASCII characters fit the
    // 783 bytes but not the 260 characters, so the first 260 are shown and the result is false.
    const bool cut = static_cast<size_t>(length) >= sizeof(bytes) || text.size() >= kDebugPrintRoom;
    if (text.size() >= kDebugPrintRoom)
        text.resize(kDebugPrintRoom - 1);
    OutputDebugStringW(text.c_str());
    return !cut;
}

} // namespace Qvpf
