// Decoders of our own for the two run-length forms of image rows, as a printer reads them: each
// gives the decoded bytes, or nothing for data that a reader would refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace QvTest {

// PackBits: header n 0-127 copies n + 1 bytes, 129-255 repeats the next byte 257 - n times, 128
// is skipped.
[[nodiscard]] inline std::optional<std::vector<uint8_t>> DecodePackBits(const uint8_t* data,
                                                                        size_t length)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < length) {
        const uint8_t header = data[i++];
        if (header < 128) {
            const size_t n = header + 1u;
            if (i + n > length)
                return std::nullopt;
            out.insert(out.end(), data + i, data + i + n);
            i += n;
        } else if (header > 128) {
            if (i >= length)
                return std::nullopt;
            out.insert(out.end(), 257u - header, data[i++]);
        }
    }
    return out;
}

// Delta row: per row a 2-byte count (low byte first), then commands (count - 1) x 32 + offset,
// offset 31 continued by bytes up to one below 255, then the replacement bytes. The seed row
// (rowBytes, zeros at first) carries over from row to row; `rows` rows are read.
[[nodiscard]] inline std::optional<std::vector<uint8_t>>
DecodeDeltaRows(const uint8_t* data, size_t length, size_t rowBytes, size_t rows,
                std::vector<uint8_t>* seed = nullptr)
{
    std::vector<uint8_t> own(rowBytes, 0);
    std::vector<uint8_t>& row = seed != nullptr ? *seed : own;
    row.resize(rowBytes, 0);
    std::vector<uint8_t> out;
    size_t i = 0;
    for (size_t r = 0; r < rows; ++r) {
        if (i + 2 > length)
            return std::nullopt;
        const size_t count = data[i] | (data[i + 1] << 8);
        i += 2;
        if (i + count > length)
            return std::nullopt;
        const size_t end = i + count;
        size_t at = 0;
        while (i < end) {
            const uint8_t command = data[i++];
            const size_t n = (command >> 5) + 1u;
            size_t offset = command & 31u;
            if (offset == 31) {
                uint8_t more = 255;
                while (more == 255) {
                    if (i >= end)
                        return std::nullopt;
                    more = data[i++];
                    offset += more;
                }
            }
            at += offset;
            if (at + n > rowBytes || i + n > end)
                return std::nullopt;
            for (size_t k = 0; k < n; ++k)
                row[at + k] = data[i++];
            at += n;
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    if (i != length)
        return std::nullopt;
    return out;
}

} // namespace QvTest
