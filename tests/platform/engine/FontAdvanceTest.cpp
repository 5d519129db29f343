// A glyph's advance from the font's metrics tables is the one its outline's load gives.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/engine/internal/FontStore.h"

namespace {

// The advance as the outline's load gives it: the glyph loaded unscaled, unhinted.
int OutlineAdvance(const QvPlatform::CFontFace& face, uint32_t glyph)
{
    if (!face.LoadUnscaledGlyph(glyph, FT_LOAD_NO_HINTING))
        return face.averageWidth;
    return static_cast<int>(static_cast<FT_Face>(face.FtFace())->glyph->advance.x);
}

TEST(FontAdvanceTest, MetricsAdvancesAreTheOutlinesForEveryFaceGlyphAndSize)
{
    const auto faces = QvPlatform::MachineFonts();
    ASSERT_FALSE(faces.empty());
    // Latin, Greek and Cyrillic letters, digits, spaces, a combining mark, a symbol and a
    // character no face has (its missing glyph).
    const std::u32string text = U"AWiljm0 1.,\u00A0\u00E9\u0391\u03A9\u03B1\u03C9\u0416\u0301\u2014"
                                U"\u20AC\U0001F600";
    // Sizes the shared face may have been left at by the last drawing, 6 to 72 points at 300 dpi.
    const int sizes[] = {6, 10, 12, 72};
    for (const auto& face : faces) {
        SCOPED_TRACE(std::string(face->hostFile));
        std::lock_guard guard(QvPlatform::FontLock());
        auto* ft = static_cast<FT_Face>(face->FtFace());
        ASSERT_NE(ft, nullptr);
        std::vector<uint32_t> glyphs;
        for (char32_t c : text)
            glyphs.push_back(face->GlyphOf(c));
        for (uint32_t g = 0; g < static_cast<uint32_t>(ft->num_glyphs); g += 97)
            glyphs.push_back(g);
        glyphs.push_back(static_cast<uint32_t>(ft->num_glyphs)); // no such glyph
        for (int points : sizes) {
            ASSERT_EQ(FT_Set_Char_Size(ft, 0, points * 64, 300, 300), 0);
            for (uint32_t glyph : glyphs)
                ASSERT_EQ(face->Advance(glyph), OutlineAdvance(*face, glyph))
                    << "glyph " << glyph << " at " << points << " pt";
        }
    }
}

} // namespace
