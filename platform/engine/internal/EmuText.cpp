// Text calls over the machine's TrueType faces for the render tests.
#include "platform/emu/EmuText.h"

#include <cmath>
#include <cstring>

#include "platform/engine/internal/EngText.h"
#include "platform/engine/internal/FontStore.h"

namespace QvEmu {

using namespace QvPlatform;

namespace {

// The face's metrics with "@" before its face name, the name appended after the block.
std::vector<BYTE> VerticalMetrics(const IFIMETRICS& metrics)
{
    // The copy takes the whole cjThis bytes, so the other offsets in the block, which count from
    // its start, stay valid. Only dpwszFaceName and cjThis are rewritten below; the old face name
    // remains in the block unused.
    const auto* base = reinterpret_cast<const BYTE*>(&metrics);
    std::vector<BYTE> block(base, base + metrics.cjThis);
    const auto* face = reinterpret_cast<const char16_t*>(base + metrics.dpwszFaceName);
    std::u16string name = u"@" + std::u16string(face);
    // UTF-16 text must start at an even offset, so an odd size is rounded up: 131 gives 132 and
    // 132 stays. The resize then leaves room for the name and a zero terminator.
    const size_t at = (block.size() + 1) & ~size_t{1};
    block.resize(at + (name.size() + 1) * 2, 0);
    std::memcpy(block.data() + at, name.data(), name.size() * 2);
    // Taken after the resize, because growing the vector may move its bytes and leave an earlier
    // pointer dangling.
    auto* copy = reinterpret_cast<IFIMETRICS*>(block.data());
    copy->dpwszFaceName = static_cast<decltype(copy->dpwszFaceName)>(at);
    copy->cjThis = static_cast<ULONG>(block.size());
    return block;
}

} // namespace

CTextCall MakeTrueTypeText(const CTrueTypeText& call)
{
    CTextCall result;
    std::shared_ptr<CFontFace> face = MatchFont(call.family, call.bold ? 700 : 400, call.italic, 0);
    // The match may return a face of another family, so the name is compared and an empty result
    // is returned instead of a substitute.
    if (!face || face->family != call.family)
        return result;
    auto font = std::make_shared<CEngFont>();
    font->face = face;
    font->fo.flFontType = FO_TYPE_TRUETYPE | call.simulations;
    // Four numbers are set aside for each face so that its simulations stay distinct: uniqueness 5
    // gives 20 plain, 21 bold, 22 italic and 23 for both.
    font->fo.iTTUniq = face->uniqueness * 4 + ((call.simulations & FO_SIM_BOLD) ? 1 : 0) +
                       ((call.simulations & FO_SIM_ITALIC) ? 2 : 0);
    font->fo.iFile = reinterpret_cast<ULONG_PTR>(face.get());
    if (call.vertical && face->Metrics() != nullptr)
        font->ownMetrics = VerticalMetrics(*face->Metrics());
    const double sx = call.ppem * call.scaleX / face->unitsPerEm, sy = call.ppem / face->unitsPerEm;
    double c = 1, s = 0;
    TurnOf(call.angle, c, s);
    font->xform.m = {static_cast<FLOATL>(sx * c),
                     static_cast<FLOATL>(-sx * s),
                     static_cast<FLOATL>(sy * s),
                     static_cast<FLOATL>(sy * c),
                     0,
                     0};

    auto string = std::make_shared<CEngString>();
    string->text = call.text;
    double along = 0;
    for (char16_t ch : call.text) {
        const uint32_t glyph = face->GlyphOf(ch);
        GLYPHPOS p{};
        p.hg = glyph;
        // The pen moves along the turned baseline. Device y grows downwards, hence the minus, and
        // each position is rounded from the running total so that rounding errors do not add up.
        p.ptl = {static_cast<LONG>(std::lround(call.origin.x + along * c)),
                 static_cast<LONG>(std::lround(call.origin.y - along * s))};
        string->positions.push_back(p);
        double advance =
            call.fixedAdvance != 0 ? call.fixedAdvance : std::round(face->Advance(glyph) * sx);
        if (call.fixedAdvance == 0 && (call.simulations & FO_SIM_BOLD) != 0)
            advance += 1;
        along += advance;
    }
    // The text cell: ascent above the baseline, descent below, turned with it.
    const double ascent = face->ascender * sy, descent = face->descender * sy;
    const double corners[4][2] = {{0, -ascent}, {along, -ascent}, {along, descent}, {0, descent}};
    // The box starts inside out so that the first corner sets all four sides. Floor and the added
    // 1 make it half open around the corners.
    RECTL box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const auto& corner : corners) {
        const auto x = static_cast<LONG>(std::floor(call.origin.x + corner[0] * c + corner[1] * s));
        const auto y = static_cast<LONG>(std::floor(call.origin.y - corner[0] * s + corner[1] * c));
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
               std::max(box.bottom, y + 1)};
    }
    string->so.rclBkGround = box;
    string->so.flAccel = BaselineAccel(c, -s);
    if (call.fixedAdvance != 0)
        string->so.ulCharInc = static_cast<ULONG>(call.fixedAdvance);
    string->Finish(call.runLength == 0 ? string->positions.size() : call.runLength);
    // A run shorter than the string leaves pgp null, which tells a driver to fetch the glyphs in
    // batches with STROBJ_bEnum.
    if (call.runLength != 0 && call.runLength < string->positions.size())
        string->so.pgp = nullptr;
    // The aliasing pointers share ownership of the whole engine object while pointing at the DDI
    // structure inside it.
    result.font = std::shared_ptr<FONTOBJ>(font, &font->fo);
    result.text = std::shared_ptr<STROBJ>(string, &string->so);
    return result;
}

CFaceGlyph FaceGlyphOf(std::u16string_view family, char32_t c)
{
    for (const auto& face : QvPlatform::MachineFonts())
        if (face->family == family && !face->bold && !face->italic) {
            const uint32_t glyph = face->GlyphOf(c);
            return {glyph, face->Advance(glyph)};
        }
    return {};
}

} // namespace QvEmu
