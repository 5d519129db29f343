// The call-trace log's entry points as the shell calls them. Tracing is off until the trace log
// is configured for a printer; off, each call is a flag test.
#pragma once

#include "platform/WinTypes.h"

namespace Qvpf {

// Reads the printer's trace switches (off: none are kept).
void LoadTraceConfig(HANDLE printer);
[[nodiscard]] bool IsTraceOn();
void TraceIn(const char* name);
// `format` takes the call's result ("DrvEnablePDEV RetValue = 0x%08X").
void TraceOut(const char* format, long result);
void TraceCallTime(const char* name);

// In, out and call time around one scope.
class CTraceScope
{
public:
    explicit CTraceScope(const char* name) : m_name(name) { TraceIn(name); }
    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;
    ~CTraceScope()
    {
        TraceOut(m_name, 0);
        TraceCallTime(m_name);
    }

private:
    const char* m_name;
};

} // namespace Qvpf
