// The machine's installed fonts: TrueType files of C:\Windows\Fonts read with FreeType, with the
// metrics, glyph sets and glyph bitmaps the engine hands to drivers. The folder is filled from
// the host's DejaVu fonts (Debian's fonts-dejavu-core) on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WinDdi.h"

namespace QvPlatform {

// One face of one font file. Listing the machine's fonts reads a face's names, header values and
// IFIMETRICS from the machine's font cache when the file is unchanged; FreeType opens the file
// only when a glyph, the file's bytes, the glyph set or a cairo face is asked for.
class CFontFace
{
public:
    CFontFace() = default;
    ~CFontFace();
    CFontFace(const CFontFace&) = delete;
    CFontFace& operator=(const CFontFace&) = delete;

    std::u16string family; // "DejaVu Sans"
    std::u16string style;  // "Book", "Bold"
    std::u16string fullName;
    std::u16string file; // Windows path
    bool bold = false;
    bool italic = false;
    bool fixedPitch = false;
    BYTE pitchAndFamily = 0; // as LOGFONTW holds it
    USHORT weight = 400;
    int unitsPerEm = 2048;
    int ascender = 0; // Windows ascent and descent, font units
    int descender = 0;
    int averageWidth = 0;
    int maxAdvance = 0;
    ULONG uniqueness = 0; // the face's number in the process
    std::string hostFile; // the file FreeType opens on first use

    // The glyph index of a character; 0 (the missing glyph) when the font has none.
    [[nodiscard]] uint32_t GlyphOf(char32_t c) const;
    // The advance of a glyph in font units.
    [[nodiscard]] int Advance(uint32_t glyph) const;
    // Loads a glyph unscaled into the FreeType face's slot with the FreeType load flags (no
    // scale is added), untransformed: cairo leaves the turn of its last drawing on the shared
    // face and counts on it staying. Callers hold FontLock().
    [[nodiscard]] bool LoadUnscaledGlyph(uint32_t glyph, int32_t flags) const;
    // IFIMETRICS with its names; FD_GLYPHSET with its runs and handles; the whole file (empty
    // when it can no longer be read). Each lives as long as the face.
    [[nodiscard]] const IFIMETRICS* Metrics() const;
    [[nodiscard]] const FD_GLYPHSET* GlyphSet() const;
    [[nodiscard]] const std::vector<BYTE>& Bytes() const;
    // The cairo face drawing through this face (opaque here), the bold one synthesising bold
    // strokes; callers hold FontLock().
    [[nodiscard]] void* CairoFace(bool bold) const;

    // The FreeType face over the file (opaque here), opened on first use; null when the file
    // can no longer be opened. Every use holds FontLock().
    [[nodiscard]] void* FtFace() const;
    // Gives the face a FreeType face already open over its file, which it then owns.
    void AdoptFtFace(void* face);
    // Gives the face its IFIMETRICS block as the font cache kept it.
    void AdoptMetrics(std::vector<BYTE> metrics);

private:
    mutable void* m_ftFace = nullptr;
    mutable bool m_ftTried = false;
    mutable std::vector<BYTE> m_metrics;
    mutable std::vector<BYTE> m_glyphSet;
    mutable std::vector<BYTE> m_bytes;
    mutable bool m_bytesRead = false;
    mutable void* m_cairoFace = nullptr;
    mutable void* m_cairoBoldFace = nullptr;
};

// Guards FreeType and the cairo faces over it.
std::recursive_mutex& FontLock();

// The installed faces, by family then style; loaded once per machine.
std::vector<std::shared_ptr<CFontFace>> MachineFonts();

// The face GDI maps a request to: the family (letter case ignored) with the nearest weight and
// italics, else a DejaVu family by pitch and family bits; null when no font is installed.
std::shared_ptr<CFontFace> MatchFont(std::u16string_view family, LONG weight, bool italic,
                                     BYTE pitchAndFamily);

// A glyph rasterised without anti-aliasing under the matrix (device pixels per font unit:
// eM11, eM12, eM21, eM22 as FONTOBJ_pxoGetXform gives them), emboldened or slanted for the
// simulations: the GLYPHBITS block, and the GLYPHDATA values (advance and ink box).
struct CGlyphImage
{
    std::vector<BYTE> bits; // a GLYPHBITS with its rows
    GLYPHDATA data{};
};
CGlyphImage RasterizeGlyph(const CFontFace& face, uint32_t glyph, const FD_XFORM& matrix, bool bold,
                           bool italic);

// The shear of simulated italics (the x offset per unit of height).
inline constexpr double kItalicShear = 0.3162;

} // namespace QvPlatform
