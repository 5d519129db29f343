// The finishing rotation of bitmaps.
#include "render/xl/XlBitmapRotation.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "render/base/RmOwners.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// Destination row i is source column i, read from the last source row up. The turn goes in
// square blocks so the rows written stay in the cache while a block is filled.
template <uint32_t P>
void Turn(uint8_t* out, const uint8_t* source, uint32_t width, uint32_t height, uint32_t stride)
{
    constexpr uint32_t kBlock = 64;
    for (uint32_t j0 = 0; j0 < height; j0 += kBlock) {
        const uint32_t j1 = std::min(height, j0 + kBlock);
        for (uint32_t i0 = 0; i0 < width; i0 += kBlock) {
            const uint32_t i1 = std::min(width, i0 + kBlock);
            for (uint32_t j = j0; j < j1; ++j) {
                const uint8_t* row = source + uint64_t{stride} * j;
                uint8_t* column = out + P * uint64_t{height - 1 - j};
                for (uint32_t i = i0; i < i1; ++i)
                    std::memcpy(column + P * (uint64_t{height} * i), row + uint64_t{i} * P, P);
            }
        }
    }
}

} // namespace

RotationBuffer* CreateRotationBuffer()
{
    void* memory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(RotationBuffer));
    if (memory == nullptr)
        return nullptr;
    auto* buffer = static_cast<RotationBuffer*>(memory);
    *buffer = RotationBuffer{};
    return buffer;
}

void FreeRotationBuffer(RotationBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->block != nullptr)
        (void)HeapFree(GetProcessHeap(), 0, buffer->block);
    *buffer = RotationBuffer{};
}

void RotationBufferFree::operator()(RotationBuffer* buffer) const
{
    if (buffer == nullptr)
        return;
    // The record's teardown runs on every path out of a job: the host's last error stays.
    const DWORD error = GetLastError();
    FreeRotationBuffer(buffer);
    (void)HeapFree(GetProcessHeap(), 0, buffer);
    SetLastError(error);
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
    if (height != 0 &&
        (stride < rowBytes || uint64_t{stride} * (height - 1) + rowBytes > sourceBytes))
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
    switch (p) {
    case 1:
        Turn<1>(buffer->block, source, width, height, stride);
        break;
    case 2:
        Turn<2>(buffer->block, source, width, height, stride);
        break;
    case 3:
        Turn<3>(buffer->block, source, width, height, stride);
        break;
    default:
        Turn<4>(buffer->block, source, width, height, stride);
        break;
    }
    *result = buffer->block;
    return 0;
}

} // namespace Qvpf
