// The process-wide core-driver kind.
#include "core/util/CoreDriverKind.h"

#include <atomic>

namespace Qvpf {

namespace {
std::atomic<int32_t> g_coreKind{kCoreNotKnown};
}

int32_t IsPostScriptCore()
{
    return g_coreKind.load();
}

void SetIsPostScriptCore(int32_t kind)
{
    g_coreKind.store(kind);
}

} // namespace Qvpf
