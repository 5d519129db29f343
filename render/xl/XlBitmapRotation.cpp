// The finishing rotation of bitmaps.
#include "render/xl/XlBitmapRotation.h"

#include <cstring>
#include <limits>

#include "platform/WinMemory.h"

namespace Qvpf {

void FreeRotationBuffer(RotationBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->block != nullptr)
        (void)HeapFree(GetProcessHeap(), 0, buffer->block);
    *buffer = RotationBuffer{};
}

int RotateBitmap90(uint32_t width, uint32_t height, uint32_t stride, uint32_t bitsPerPixel,
                   const uint8_t* source, size_t sourceBytes, const uint8_t** result,
                   RotationBuffer* buffer)
{
    constexpr int kUnturned = 1;
    if (buffer == nullptr || result == nullptr || source == nullptr)
        return kUnturned;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return kUnturned;
    const uint32_t p = bitsPerPixel / 8;
    // Sized in 64 bits: width × height × p overflows 32 bits long before memory runs out.
    const uint64_t rowBytes = uint64_t{width} * p;
    const uint64_t size = rowBytes * height;
    if (size > std::numeric_limits<uint32_t>::max() || size > SIZE_MAX)
        return kUnturned;
    if (height != 0 && (stride < rowBytes || uint64_t{stride} * (height - 1) + rowBytes > sourceBytes))
        return kUnturned;
    if (size > buffer->size || buffer->block == nullptr) {
        void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size != 0 ? size : 1);
        if (block == nullptr)
            return kUnturned;
        FreeRotationBuffer(buffer);
        buffer->block = static_cast<uint8_t*>(block);
        buffer->size = static_cast<uint32_t>(size);
    } else {
        std::memset(buffer->block, 0, buffer->size);
    }
    // Destination row i is source column i, read from the last source row up.
    uint8_t* out = buffer->block;
    for (uint32_t j = 0; j < height; ++j) {
        const uint8_t* row = source + uint64_t{stride} * j;
        const uint64_t column = height - 1 - j;
        for (uint32_t i = 0; i < width; ++i)
            std::memcpy(out + p * (column + uint64_t{height} * i), row + uint64_t{i} * p, p);
    }
    *result = buffer->block;
    return 0;
}

} // namespace Qvpf
