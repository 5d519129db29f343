// The user-interface plug-in's call trace.
#include "ui/process/UiCallTrace.h"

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

// An independent switch that guards no other data, so relaxed loads and stores are enough.
std::atomic<bool> g_traceOn{false};
// Only the step from 0 to 1 matters: it marks the first handler.
std::atomic<uint32_t> g_devmodeHandlersMade{0};

struct CCapabilityName
{
    DWORD code;
    const char* name;
};
// The capabilities by code, 1 to 35 without a gap.
constexpr CCapabilityName kCapabilityNames[] = {
    // clang-format off
    {1, "DC_FIELDS"},
    {2, "DC_PAPERS"},
    {3, "DC_PAPERSIZE"},
    {4, "DC_MINEXTENT"},
    {5, "DC_MAXEXTENT"},
    {6, "DC_BINS"},
    {7, "DC_DUPLEX"},
    {8, "DC_SIZE"},
    {9, "DC_EXTRA"},
    {10, "DC_VERSION"},
    {11, "DC_DRIVER"},
    {12, "DC_BINNAMES"},
    {13, "DC_ENUMRESOLUTIONS"},
    {14, "DC_FILEDEPENDENCIES"},
    {15, "DC_TRUETYPE"},
    {16, "DC_PAPERNAMES"},
    {17, "DC_ORIENTATION"},
    {18, "DC_COPIES"},
    {19, "DC_BINADJUST"},
    {20, "DC_EMF_COMPLIANT"},
    {21, "DC_DATATYPE_PRODUCED"},
    {22, "DC_COLLATE"},
    {23, "DC_MANUFACTURER"},
    {24, "DC_MODEL"},
    {25, "DC_PERSONALITY"},
    {26, "DC_PRINTRATE"},
    {27, "DC_PRINTRATEUNIT"},
    {28, "DC_PRINTERMEM"},
    {29, "DC_MEDIAREADY"},
    {30, "DC_STAPLE"},
    {31, "DC_PRINTRATEPPM"},
    {32, "DC_COLORDEVICE"},
    {33, "DC_NUP"},
    {34, "DC_MEDIATYPENAMES"},
    {35, "DC_MEDIATYPES"},
    // clang-format on
};
static_assert(std::size(kCapabilityNames) == 35);
// CapabilityName finds an entry at index code - 1 without searching, so an entry added out of
// order must stop the build here.
static_assert([] {
    for (size_t i = 0; i < std::size(kCapabilityNames); ++i)
        if (kCapabilityNames[i].code != i + 1)
            return false;
    return true;
}());

// Room for 260 characters and the terminator.
constexpr size_t kDebugPrintRoom = 261;

} // namespace

bool IsUiTraceOn()
{
    return g_traceOn.load(std::memory_order_relaxed);
}

void NoteDevmodeHandlerMade()
{
    // fetch_add returns the count before the addition, so of several threads just one sees 0 and
    // takes the log flag. Later handlers leave the switch as it is, even if the flag has changed
    // since.
    if (g_devmodeHandlersMade.fetch_add(1) == 0)
        g_traceOn.store(IsLogEntryOn(kLogUiCallTrace), std::memory_order_relaxed);
}

void ResetUiTrace()
{
    g_traceOn.store(false);
    // With the count back at 0, the next handler made reads the log flag again. The elapsed time
    // is taken and dropped so that it does not show up in a later duration line.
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

std::string UiTraceResultText(const CUiTracedCall& call, HRESULT hr)
{
    std::string text(call.name);
    switch (call.result) {
    case EUiTraceResult::RetValueOkFalse:
        // A failure code such as E_FAIL is also written as S_FALSE here; only the hexadecimal form
        // keeps the actual value.
        return text + (hr == S_OK ? " RetValue = S_OK" : " RetValue = S_FALSE");
    case EUiTraceResult::IsOkFalse:
        return text + (hr == S_OK ? " = S_OK" : " = S_FALSE");
    case EUiTraceResult::RetValueHex:
        break;
    }
    // A 32-bit value has at most 8 hexadecimal digits, so 16 bytes are enough: 0x80004005 ends as
    // "0X80004005" and S_OK as "0X0".
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%x", static_cast<unsigned>(hr));
    return text + " RetValue = 0X" + hex;
}

const char* CapabilityName(DWORD capability)
{
    // The test for 0 must come before the subtraction, since 0 - 1 would wrap to a huge index.
    // Code 35 reads index 34, and code 36 gives null.
    if (capability < 1 || capability > std::size(kCapabilityNames))
        return nullptr;
    return kCapabilityNames[capability - 1].name;
}

bool DebugPrint(const char* format, ...)
{
    if (format == nullptr)
        return false;
    // Bounded formatting: the bytes past the room are never written.
    char bytes[kDebugPrintRoom * 3] = {};
    va_list arguments;
    va_start(arguments, format);
    // The return value is the length the whole text needs without its terminator, even when less
    // was written. One of 783 or more therefore means that the 783-byte buffer cut it.
    const int length = std::vsnprintf(bytes, sizeof(bytes), format, arguments);
    va_end(arguments);
    if (length < 0)
        return false;
    std::u16string text = Utf8ToWide(bytes);
    // The text can be cut in two places: by the byte buffer, or by the limit of 260 units. For
    // example, 300 ASCII characters fit the bytes but not the units, so 260 are written and the
    // answer is false.
    const bool cut = static_cast<size_t>(length) >= sizeof(bytes) || text.size() >= kDebugPrintRoom;
    if (text.size() >= kDebugPrintRoom)
        text.resize(kDebugPrintRoom - 1);
    OutputDebugStringW(text.c_str());
    return !cut;
}

} // namespace Qvpf
