// The run-length encoders of image rows.
#include "render/image/ImageCompression.h"

#include <cstring>

namespace Qvpf {

namespace {

// Packs one image row at a time by two schemes: repeats within the row, or differences from the
// row before it. Both encoders walk the row once from left to right and return the number of bytes
// produced. The delta encoder also carries state from call to call in the caller's seed row, so
// rows must be passed in sending order with the same seed.
constexpr size_t kRunMax = 127;
constexpr size_t kDeltaGroupMax = 8;
constexpr size_t kDeltaShortOffset = 30;

void Put(uint8_t* output, size_t& at, uint8_t value)
{
    if (output != nullptr)
        output[at] = value;
    ++at;
}

} // namespace

size_t PackBitsEncode(uint8_t* output, const uint8_t* bytes, size_t n)
{
    size_t at = 0;
    size_t i = 0;
    while (i < n) {
        if (i + 1 == n) {
            Put(output, at, 0);
            Put(output, at, bytes[i]);
            break;
        }
        if (bytes[i] == bytes[i + 1]) {
            // A run may hold one byte more when it ends the data.
            size_t length = 2;
            while (length < kRunMax + 1 && i + length < n && bytes[i + length] == bytes[i])
                ++length;
            // A run of 128 stays whole when it ends the data; otherwise it is cut to 127, so 129
            // equal bytes become runs of 127 and 2 rather than 128 and a stray literal.
            if (length > kRunMax && i + length < n)
                length = kRunMax;
            Put(output, at, static_cast<uint8_t>(1 - static_cast<int>(length)));
            Put(output, at, bytes[i]);
            i += length;
            continue;
        }
        // A literal ends where two equal bytes start the next run.
        size_t length = 0;
        while (i + length < n && length < kRunMax + 1) {
            if (i + length + 1 < n && bytes[i + length] == bytes[i + length + 1])
                break;
            ++length;
        }
        if (length > kRunMax && i + length < n)
            length = kRunMax;
        Put(output, at, static_cast<uint8_t>(length - 1));
        if (output != nullptr)
            std::memcpy(output + at, bytes + i, length);
        at += length;
        i += length;
    }
    return at;
}

size_t DeltaRowEncode(uint8_t* output, const uint8_t* row, uint8_t* seed, size_t rowBytes)
{
    size_t at = 2;
    size_t last = 0; // end of the previous group: offsets count from there
    size_t i = 0;
    while (i < rowBytes) {
        if (row[i] == seed[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < rowBytes && end - i < kDeltaGroupMax && row[end] != seed[end])
            ++end;
        const size_t count = end - i;
        const size_t offset = i - last;
        const auto high = static_cast<uint8_t>((count - 1) << 5);
        if (offset <= kDeltaShortOffset) {
            output[at++] = static_cast<uint8_t>(high | offset);
        } else {
            // A low part of 31 says that offset bytes follow. They add up to offset - 31, and a
            // byte below 255 ends them: offset 300 gives 255, 14, and offset 286 gives 255, 0.
            output[at++] = static_cast<uint8_t>(high | 31);
            size_t rest = offset - 31;
            for (; rest >= 255; rest -= 255)
                output[at++] = 255;
            output[at++] = static_cast<uint8_t>(rest);
        }
        std::memcpy(output + at, row + i, count);
        at += count;
        last = end;
        i = end;
    }
    // The count leaves out its own two bytes, so a row equal to the seed is sent as a count of 0
    // and no commands.
    const size_t encoded = at - 2;
    output[0] = static_cast<uint8_t>(encoded & 0xFF);
    output[1] = static_cast<uint8_t>(encoded >> 8);
    std::memcpy(seed, row, rowBytes);
    return at;
}

} // namespace Qvpf
