// The call-trace log's entry points: no printer turns tracing on yet, so each is a flag test.
#include "render/module/DdiTrace.h"

#include <atomic>

namespace Qvpf {

namespace {

std::atomic<bool> g_traceOn{false};

} // namespace

void LoadTraceConfig(HANDLE)
{
    g_traceOn = false;
}

bool IsTraceOn()
{
    return g_traceOn;
}

void TraceIn(const char*) {}

void TraceOut(const char*, long) {}

void TraceCallTime(const char*) {}

} // namespace Qvpf
