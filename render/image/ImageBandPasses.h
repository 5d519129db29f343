// The outside library's two passes over an image's queued bands, and the choice before each
// blit's image of which band steps apply and whether its bands join the image before.
#pragma once

#include <cstdint>

#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;
struct RmColorEngine;
struct ImageBandList;

// Sets the engine's band steps for a blit of `destination` size: a blit that does not continue
// the image followed flushes the bands of the one before first. 0, or -1 when the flush failed.
int PrepareBandProcessing(RmPdev* pdev, SIZEL destination, uint32_t bitsPerPixel,
                          uint32_t sourceKind, uint8_t rop3);

// Shows the library every band (first pass), then has it convert them (second pass). 0; -1 band
// access failed, -2 out of memory, -6 a library call failed, -8 a palette did not expand.
int ProcessImageBands(RmColorEngine* engine, ImageBandList* bands, RmPdev* pdev, bool library);

} // namespace Qvpf
