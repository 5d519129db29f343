// What the font operators of one glyph run send, and how a run reaches the printer.
#pragma once

#include <cstdint>

#include "render/base/XlStateTypes.h"

namespace Qvpf {

// Glyph run kinds.
inline constexpr int kRunDeviceFont = 0;
inline constexpr int kRunTrueType = 1;
inline constexpr int kRunBitmap = 2;

inline constexpr uint16_t kNoDeviceFont = 0xFFFF;
inline constexpr uint16_t kTrueTypeSymbolSet = 590;
inline constexpr uint16_t kBitmapSymbolSet = 309;

struct TextRunAttributes
{
    int16_t charAngle = 0; // whole degrees, 0 to 359
    float charScaleX = 1.0f;
    float charScaleY = 1.0f;
    float charShearX = 0.0f;
    float charShearY = 0.0f;
    float charBoldValue = 0.0f; // 0, or 0.015 for a simulated bold font
    uint8_t charSubMode = 0;    // 1 for a vertical ("@") face
    uint8_t writingMode = 0;
    char fontName[kXlFontNameBytes] = {};
    float charSize = 0.0f;
    uint16_t symbolSet = 0;
};

} // namespace Qvpf
