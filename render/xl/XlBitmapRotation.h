// Bitmaps turned by 90 degrees for pages that must be turned for the device's finishing: the
// job's rotation buffer and the turn itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qvpf {

// The turned bitmap's memory: grown on demand, freed with the job.
struct RotationBuffer
{
    uint32_t size = 0; // bytes
    uint8_t* block = nullptr;
};

// A job's buffer, empty, in the process heap (so it can move to a reset device's record): null
// without memory. Its owner frees it with its block.
[[nodiscard]] RotationBuffer* CreateRotationBuffer();
// Frees the block and empties the buffer.
void FreeRotationBuffer(RotationBuffer* buffer);

// The bitmap of `height` rows `stride` bytes apart (`sourceBytes` in all) turned clockwise with
// rows running downward: `height` pixels wide and `width` rows high, rows packed. 0 with
// `result` on the buffer's block (valid until the next turn or the job's end); 1, the bitmap left
// unturned, for a depth other than 8, 16, 24 or 32 bits, no buffer, rows past the bytes given, a
// result larger than the buffer can record, or no memory.
[[nodiscard]] int RotateBitmap90(uint32_t width, uint32_t height, uint32_t stride,
                                 uint32_t bitsPerPixel, const uint8_t* source, size_t sourceBytes,
                                 const uint8_t** result, RotationBuffer* buffer);

} // namespace Qvpf
