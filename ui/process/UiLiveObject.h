// The count of the plug-in's live objects, which DllCanUnloadNow reads.
#pragma once

#include <cstdint>

namespace Qvpf {

// Held by every live object of the plug-in (the UI object, the print-ticket provider, the
// class factory) from construction to destruction: DllCanUnloadNow answers S_FALSE while any
// lives, so the module is never unmapped under them.
class CUiLiveObject
{
public:
    CUiLiveObject();
    ~CUiLiveObject();
    CUiLiveObject(const CUiLiveObject&) = delete;
    CUiLiveObject& operator=(const CUiLiveObject&) = delete;
};

// The objects alive now.
[[nodiscard]] uint32_t UiLiveObjectCount();

} // namespace Qvpf
