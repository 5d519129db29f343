// The run-length encoders of image rows: PackBits for gray and 1-bit rows, delta row (each row
// against the row before it) for colour rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qvpf {

// PackBits of n bytes: the encoded length. With a null output it only counts; 0 for n = 0. The
// output needs PackBitsBound(n) bytes.
size_t PackBitsEncode(uint8_t* output, const uint8_t* bytes, size_t n);
[[nodiscard]] constexpr size_t PackBitsBound(size_t n)
{
    // A one-byte literal before every run of two costs 4 bytes for 3.
    return (n * 4 + 2) / 3 + 2;
}

// One delta row: the 2-byte count (low byte first) and the commands that turn `seed` into
// `row` (both `rowBytes` long); the seed row is then made equal to the row. The encoded length;
// the output needs DeltaRowBound(rowBytes) bytes. The count holds 16 bits: rows whose bound
// passes kDeltaRowMaxRowBytes cannot be sent this way.
size_t DeltaRowEncode(uint8_t* output, const uint8_t* row, uint8_t* seed, size_t rowBytes);
[[nodiscard]] constexpr size_t DeltaRowBound(size_t rowBytes)
{
    // A command and its replacement bytes, at most 9 bytes for 8, and offset bytes paid by the
    // unchanged bytes they skip.
    return 2 + rowBytes + (rowBytes + 7) / 8 + rowBytes / 255 + 1;
}
inline constexpr size_t kDeltaRowMaxRowBytes = 58000;
static_assert(DeltaRowBound(kDeltaRowMaxRowBytes) - 2 <= 0xFFFF);

} // namespace Qvpf
