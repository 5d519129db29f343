// The page state that keeps the last page CTM.
#pragma once

#include <cstdint>

#include "render/base/RmMatrix.h"

namespace Qvpf {

struct RmPdev;

// The stored page CTM and its compare switch: while set, an unchanged CTM is not written again
// (replays clear it for their duration).
struct RmPageCtm
{
    uint32_t valid = 1;
    RmMatrix m{0, 0, 0, 0, 0, 0};
};

struct RmPageState
{
    RmPdev* pdev = nullptr;      // back pointer
    uint32_t resetRequest = 0;   // set by ResetPageGraphicsState
    uint32_t cacheResetMode = 0; // 1: ResetPageCtm resets the state cache first
    RmPageCtm ctm;
};

} // namespace Qvpf
