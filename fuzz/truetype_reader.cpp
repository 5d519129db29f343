// Fuzz target: arbitrary font file bytes through the TrueType reader, the download header and
// every glyph's character data: nothing is read outside the file, a header's directory holds the
// set's count of entries, and each glyph the reader calls usable yields its character data.
//
// Input: the font file's bytes; a collection member is looked for by the name "DejaVu Sans".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/FuzzFile.h"
#include "render/xl/TrueTypeTables.h"

using QvFuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Qvpf;
    const std::span<const uint8_t> file(data, size);
    TrueTypeTableSet set;
    if (ReadTrueTypeFile(file, u"DejaVu Sans", &set) != 0)
        return 0;
    for (bool withoutMetrics : {false, true}) {
        std::vector<uint8_t> header;
        if (BuildTrueTypeFontHeader(set, 1024, withoutMetrics, header)) {
            Require(header.size() >= 26 + 16u * (withoutMetrics ? 6 : 8) + 6);
            Require((header[18] << 8 | header[19]) == (withoutMetrics ? 6 : 8));
        }
    }
    // The glyphs a run could name, bounded so that one input stays quick.
    const uint32_t glyphs = set.fontGlyphCount < 512 ? set.fontGlyphCount : 512;
    for (uint32_t g = 0; g <= glyphs; ++g) {
        const auto glyph = static_cast<uint16_t>(g);
        if (!IsUsableGlyph(set, glyph))
            continue;
        std::vector<uint8_t> character;
        std::span<const uint8_t> outline;
        Require(LocateGlyph(set, glyph, outline));
        if (BuildTrueTypeChar(set, glyph, false, character))
            Require(character.size() == 6 + outline.size());
        (void)BuildTrueTypeChar(set, glyph, true, character);
    }
    return 0;
}
