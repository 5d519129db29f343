// Font data blocks of device fonts for the tests and benchmarks: the header fields, names,
// descriptor, widths, kerning pairs, font number and code tables of a block laid out as the device
// data holds it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace QvTest {

// A font data block: offsets are from the block's start, stored ones from its byte 6.
struct FontBlockSpec
{
    std::string key = "Helvetica";
    std::string name = "Helvetica";
    uint8_t pitchAndFamily = 0x22;
    uint8_t charSet = 0;
    uint16_t weight = 400;
    uint8_t first = 32;
    uint8_t last = 126;
    // One width for each code from first to last: 126 - 32 + 1 = 95. Nothing checks this, so a
    // test that changes the range must change the widths too.
    std::vector<uint16_t> widths = std::vector<uint16_t>(95, 556);
    // Two character codes and a signed adjustment; each code is cut to one byte when written.
    std::vector<std::array<int, 3>> kerning;
    std::string number = "4148";
    int16_t averageWidth = 0;
    int16_t maxIncrement = 1000;
    // Code tables: pairs {code, value}, ranges {low, high, value}, fallbacks {low, high, values}.
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    std::vector<std::array<uint16_t, 3>> ranges;
    std::vector<std::pair<std::pair<uint16_t, uint16_t>, std::vector<uint16_t>>> fallbacks;
};

// Writes low byte first and grows the block when needed, zero-filling any gap. On an empty block,
// 0x1234 at 4 gives six bytes ending 34 12. Going byte by byte allows odd offsets such as 0x17.
inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// Fills the fixed header first, then appends each part at the end and stores its place in the
// header.
inline std::vector<uint8_t> FontBlock(const FontBlockSpec& s)
{
    std::vector<uint8_t> b(0x60, 0);
    Put16(b, 0x0A, 600);
    Put16(b, 0x0C, 600);
    Put16(b, 0x0E, 750);
    Put16(b, 0x10, 700);
    Put16(b, 0x12, 800);
    Put16(b, 0x17, s.weight);
    b[0x19] = s.charSet;
    b[0x1E] = s.pitchAndFamily;
    // The cast keeps the two's complement bits of a negative value: -20 is stored as 0xFFEC.
    Put16(b, 0x1F, static_cast<uint16_t>(s.averageWidth));
    Put16(b, 0x21, static_cast<uint16_t>(s.maxIncrement));
    b[0x23] = s.first;
    b[0x24] = s.last;
    // Must run before the part's bytes are added, as the current end becomes the part's start. The
    // first part starts at 0x60, so 0x5A is stored.
    auto append = [&](size_t field) {
        Put32(b, field, static_cast<uint32_t>(b.size() - 6));
        return b.size();
    };
    size_t at = append(0x2D);
    // Only the key has an offset; the name is found just past the key's terminator.
    b.insert(b.end(), s.key.begin(), s.key.end());
    b.push_back(0);
    b.insert(b.end(), s.name.begin(), s.name.end());
    b.push_back(0);
    at = append(0x3B);
    b.resize(at + 52, 0);
    Put16(b, at + 0x12, 700);
    Put16(b, at + 0x22, 50);
    at = append(0x3F);
    for (size_t i = 0; i < s.widths.size(); ++i)
        Put16(b, at + 2 * i, s.widths[i]);
    if (!s.kerning.empty()) {
        at = append(0x47);
        Put16(b, at, static_cast<uint32_t>(s.kerning.size()));
        for (size_t i = 0; i < s.kerning.size(); ++i) {
            // The two codes are written by plain indexing, which doesn't grow the block, so room
            // is made first. {65, 86, -80} becomes 41 56 B0 FF.
            b.resize(at + 2 + 4 * (i + 1));
            b[at + 2 + 4 * i] = static_cast<uint8_t>(s.kerning[i][0]);
            b[at + 3 + 4 * i] = static_cast<uint8_t>(s.kerning[i][1]);
            Put16(b, at + 4 + 4 * i, static_cast<uint16_t>(s.kerning[i][2]));
        }
    }
    at = append(0x4F);
    b.insert(b.end(), s.number.begin(), s.number.end());
    b.push_back(0);
    // Without code tables the field at 0x53 stays zero.
    if (!s.pairs.empty() || !s.ranges.empty() || !s.fallbacks.empty()) {
        const size_t tables = b.size();
        // This offset has 16 bits, unlike the 32-bit ones above, so the parts before it must stay
        // below 64 KB.
        Put16(b, 0x53, static_cast<uint32_t>(tables - 6));
        // The slots at 6, 10 and 14 stay zero for tables that are absent.
        b.resize(tables + 18, 0);
        auto stored = [&] { return static_cast<uint32_t>(b.size() - 6); };
        if (!s.ranges.empty()) {
            Put32(b, tables + 6, stored());
            const size_t r = b.size();
            Put16(b, r, static_cast<uint32_t>(s.ranges.size()));
            for (size_t i = 0; i < s.ranges.size(); ++i)
                for (size_t j = 0; j < 3; ++j)
                    Put16(b, r + 2 + 6 * i + 2 * j, s.ranges[i][j]);
        }
        if (!s.fallbacks.empty()) {
            Put32(b, tables + 10, stored());
            const size_t f = b.size();
            // All entries are reserved before any values, so the value lists follow the entry
            // array and don't split it.
            b.resize(f + 6 + 8 * s.fallbacks.size(), 0);
            Put16(b, f + 4, static_cast<uint32_t>(s.fallbacks.size()));
            for (size_t i = 0; i < s.fallbacks.size(); ++i) {
                Put16(b, f + 6 + 8 * i, s.fallbacks[i].first.first);
                Put16(b, f + 8 + 8 * i, s.fallbacks[i].first.second);
                // Only the bounds and this offset are stored, not the number of values.
                Put32(b, f + 10 + 8 * i, stored());
                const size_t values = b.size();
                for (size_t j = 0; j < s.fallbacks[i].second.size(); ++j)
                    Put16(b, values + 2 * j, s.fallbacks[i].second[j]);
            }
        }
        if (!s.pairs.empty()) {
            Put32(b, tables + 14, stored());
            const size_t p = b.size();
            Put16(b, p, static_cast<uint32_t>(s.pairs.size()));
            for (size_t i = 0; i < s.pairs.size(); ++i) {
                Put16(b, p + 2 + 4 * i, s.pairs[i].first);
                Put16(b, p + 4 + 4 * i, s.pairs[i].second);
            }
        }
    }
    return b;
}

} // namespace QvTest
