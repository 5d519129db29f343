// The user-interface plug-in's call trace (DDI_UM_TRACE_LOG.txt): entry, detail, exit and
// duration lines of the traced IOemUI methods, written around each call in one place
// (TraceUiCall), and the debugger's formatted text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace Qvpf {

inline constexpr char16_t kUiTraceFileName[] = u"DDI_UM_TRACE_LOG.txt";

// Taken once from bit 28 of the debug-log flags, when the first DEVMODE handler of the process
// is made (NoteDevmodeHandlerMade); before that nothing is traced.
[[nodiscard]] bool IsUiTraceOn();
void NoteDevmodeHandlerMade();
// As at process load (tests switching machines).
void ResetUiTrace();

// "IN <<" and the text.
void TraceUiIn(std::string_view text);
// "OUT>>" and the text.
void TraceUiOut(std::string_view text);
// "OUT>>", the name, " -> Calling Time is ", the call's microseconds, " microseconds.", then an
// empty line; the clock starts again with the next entry line.
void TraceUiCallTime(std::string_view name);

// How a traced method's result line goes on after its name.
enum class EUiTraceResult : uint8_t
{
    RetValueOkFalse, // " RetValue = S_OK", for any other result " RetValue = S_FALSE"
    IsOkFalse,       // " = S_OK", else " = S_FALSE"
    RetValueHex,     // " RetValue = 0X" and the result in lowercase hexadecimal
};

// A traced method: its name, the detail line after its entry line (`label` then `detail`; none
// when both are empty) and the form of its result line. The texts are the caller's.
struct CUiTracedCall
{
    std::string_view name;
    std::string_view label;
    std::string_view detail;
    EUiTraceResult result = EUiTraceResult::RetValueOkFalse;
};

// The result line's text (after "OUT>>") for an answer.
[[nodiscard]] std::string UiTraceResultText(const CUiTracedCall& call, HRESULT hr);

// The work, and with the trace on its lines around it: the entry line and the detail before it,
// the result line and the time after it. The switch is read once, before the work.
template <class TWork>
HRESULT TraceUiCall(const CUiTracedCall& call, TWork&& work)
{
    const bool traced = IsUiTraceOn();
    if (traced) {
        TraceUiIn(call.name);
        if (!call.label.empty() || !call.detail.empty())
            TraceUiIn(std::string(call.label) + std::string(call.detail));
    }
    const HRESULT hr = work();
    if (traced) {
        TraceUiOut(UiTraceResultText(call, hr));
        TraceUiCallTime(call.name);
    }
    return hr;
}

// "Mode = OEMDM_SIZE" and the others, "Mode = UNKNOWN, default branch." for any other mode.
[[nodiscard]] std::string_view DevModeTraceText(DWORD mode);
// The capability's name for codes 1 to 35, null for any other.
[[nodiscard]] const char* CapabilityName(DWORD capability);

// The text formatted (printf rules, UTF-8) into at most 260 characters and written with
// OutputDebugStringW even when cut; false when it was cut or the format is null.
bool DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Qvpf
