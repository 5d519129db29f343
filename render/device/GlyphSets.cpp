// The process's shared glyph sets.
#include "render/device/GlyphSets.h"

namespace Qvpf {

namespace {

CRITICAL_SECTION g_glyphSetLock{};
void* g_sharedGlyphSet = nullptr;
void* g_shiftJisGlyphSet = nullptr;

} // namespace

CRITICAL_SECTION& GlyphSetLock()
{
    return g_glyphSetLock;
}

void*& SharedGlyphSet()
{
    return g_sharedGlyphSet;
}

void*& ShiftJisGlyphSet()
{
    return g_shiftJisGlyphSet;
}

} // namespace Qvpf
