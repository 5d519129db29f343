// Fuzz target: arbitrary image rows through both run-length encoders, each decoded back by our
// own decoders to the rows given, within the encoders' bounds; the delta seed row carries over
// from row to row.
//
// Input: the row length (little-endian u16, 1 to 4096 after folding); the rest are the rows (a
// last short row is left out).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzFile.h"
#include "render/image/ImageCompression.h"
#include "tests/support/RunLengthDecoders.h"

using QvFuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t rowBytes = (static_cast<size_t>(data[0] | data[1] << 8) % 4096) + 1;
    data += 2;
    size -= 2;
    const size_t rows = size / rowBytes;
    std::vector<uint8_t> packed(Qvpf::PackBitsBound(rowBytes));
    std::vector<uint8_t> delta(Qvpf::DeltaRowBound(rowBytes));
    std::vector<uint8_t> seed(rowBytes, 0), allDelta;
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* row = data + r * rowBytes;
        const size_t length = Qvpf::PackBitsEncode(packed.data(), row, rowBytes);
        Require(length <= packed.size());
        Require(Qvpf::PackBitsEncode(nullptr, row, rowBytes) == length);
        const auto decoded = QvTest::DecodePackBits(packed.data(), length);
        Require(decoded && decoded->size() == rowBytes &&
                std::equal(decoded->begin(), decoded->end(), row));
        const size_t d = Qvpf::DeltaRowEncode(delta.data(), row, seed.data(), rowBytes);
        Require(d <= delta.size());
        Require(std::equal(seed.begin(), seed.end(), row));
        allDelta.insert(allDelta.end(), delta.begin(), delta.begin() + static_cast<ptrdiff_t>(d));
    }
    const auto decoded = QvTest::DecodeDeltaRows(allDelta.data(), allDelta.size(), rowBytes, rows);
    Require(decoded && decoded->size() == rows * rowBytes &&
            std::equal(decoded->begin(), decoded->end(), data));
    return 0;
}
