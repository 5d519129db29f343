/*
 * Counts the living CUiLiveObject instances in one atomic, raised on construction, lowered on
 * destruction and read by UiLiveObjectCount.
 */
#include "ui/process/UiLiveObject.h"

#include <atomic>

namespace Qvpf {

namespace {
std::atomic<uint32_t> g_liveObjects{0};
} // namespace

CUiLiveObject::CUiLiveObject()
{
    ++g_liveObjects;
}

CUiLiveObject::~CUiLiveObject()
{
    --g_liveObjects;
}

uint32_t UiLiveObjectCount()
{
    return g_liveObjects.load();
}

} // namespace Qvpf
