// TrueType files made by hand for the hostile-font tests, fuzz seeds and benchmarks: each glyph
// given by its component list (an empty list is a simple glyph without contours), with the
// tables a download reads ("glyf", "head", "hhea", "hmtx", "loca" with long offsets, "maxp").
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace QvTest {

inline std::vector<uint8_t> MakeCompositeFont(const std::vector<std::vector<uint16_t>>& glyphs)
{
    auto put16 = [](std::vector<uint8_t>& b, uint32_t v) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    };
    auto put32 = [&](std::vector<uint8_t>& b, uint32_t v) {
        put16(b, v >> 16);
        put16(b, v & 0xFFFF);
    };
    const auto count = static_cast<uint32_t>(glyphs.size());
    std::vector<uint8_t> glyf, loca, hmtx;
    for (const std::vector<uint16_t>& components : glyphs) {
        put32(loca, static_cast<uint32_t>(glyf.size()));
        // Contour count (-1 for a composite), then a bounding box of 0 to 500.
        put16(glyf, components.empty() ? 0 : 0xFFFF);
        for (uint32_t v : {0u, 0u, 500u, 500u})
            put16(glyf, v);
        for (size_t i = 0; i < components.size(); ++i) {
            // Byte offsets as x and y; more components follow all but the last.
            put16(glyf, 0x0002 | (i + 1 < components.size() ? 0x0020 : 0));
            put16(glyf, components[i]);
            put16(glyf, 0);
        }
        put16(hmtx, 500);
        put16(hmtx, 0);
    }
    put32(loca, static_cast<uint32_t>(glyf.size()));
    std::vector<uint8_t> head, hhea, maxp;
    put32(head, 0x00010000);
    put32(head, 0x00010000);
    put32(head, 0);          // checksum adjustment
    put32(head, 0x5F0F3CF5); // magic
    put16(head, 0);
    put16(head, 1000); // units per em
    head.resize(50, 0);
    put16(head, 1); // long offsets
    put16(head, 0);
    put32(hhea, 0x00010000);
    hhea.resize(34, 0);
    put16(hhea, count); // long metrics
    put32(maxp, 0x00005000);
    put16(maxp, count);
    const std::pair<const char*, const std::vector<uint8_t>*> tables[] = {
        {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
        {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp},
    };
    constexpr uint32_t kTables = 6;
    std::vector<uint8_t> file;
    put32(file, 0x00010000);
    put16(file, kTables);
    put16(file, 64); // search range
    put16(file, 2);  // entry selector
    put16(file, kTables * 16 - 64);
    uint32_t offset = 12 + 16 * kTables;
    for (const auto& [tag, bytes] : tables) {
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<uint8_t>(tag[i]));
        put32(file, 0);
        put32(file, offset);
        put32(file, static_cast<uint32_t>(bytes->size()));
        offset += (static_cast<uint32_t>(bytes->size()) + 3) & ~3u;
    }
    for (const auto& table : tables) {
        file.insert(file.end(), table.second->begin(), table.second->end());
        file.resize((file.size() + 3) & ~size_t{3}, 0);
    }
    return file;
}

// Glyphs 0 to levels - 1 each a composite of `references` references to the next glyph, the
// last one simple: no cycle, nesting within the limit, yet references^levels paths from glyph 0.
inline std::vector<uint8_t> NestedCompositeFont(uint16_t references, uint16_t levels = 8)
{
    std::vector<std::vector<uint16_t>> glyphs;
    for (uint16_t g = 0; g < levels; ++g)
        glyphs.emplace_back(references, static_cast<uint16_t>(g + 1));
    glyphs.emplace_back();
    return MakeCompositeFont(glyphs);
}

} // namespace QvTest
