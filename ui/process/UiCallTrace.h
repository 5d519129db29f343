// The user-interface plug-in's call trace (DDI_UM_TRACE_LOG.txt): entry, detail, exit and
// duration lines of the traced IOemUI methods, and the debugger's formatted text.
#pragma once

#include <cstdint>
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

// "Mode = OEMDM_SIZE" and the others, "Mode = UNKNOWN, default branch." for any other mode.
[[nodiscard]] std::string_view DevModeTraceText(DWORD mode);
// The capability's name for codes 1 to 35, null for any other.
[[nodiscard]] const char* CapabilityName(DWORD capability);

// The text formatted (printf rules, UTF-8) into at most 260 characters and written with
// OutputDebugStringW even when cut; false when it was cut or the format is null.
bool DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Qvpf
