// The printer's PCL XL graphics state as last sent, as the render device record holds it.
#pragma once

#include <cstdint>

namespace Qvpf {

struct RmPdev;

inline constexpr uint32_t kXlPaletteBytes = 768;
inline constexpr uint32_t kXlPatternBytes = 192;
inline constexpr uint32_t kXlDashLengths = 20;
// A PCL XL font name: a face of up to 94 bytes with every suffix the text writer adds, and the
// terminator.
inline constexpr uint32_t kXlFontNameBytes = 136;

// Paint source states.
inline constexpr uint32_t kXlSourceNull = 0;
inline constexpr uint32_t kXlSourceGray = 1;
inline constexpr uint32_t kXlSourceRgb = 2;
inline constexpr uint32_t kXlSourcePattern = 3;
inline constexpr uint32_t kXlSourceUnknown = 4;

// Clip states.
inline constexpr uint32_t kXlClipPage = 0;
inline constexpr uint32_t kXlClipRectangle = 1;
inline constexpr uint32_t kXlClipPath = 2;
inline constexpr uint32_t kXlClipUnknown = 4;

// Colour spaces.
inline constexpr uint8_t kXlGray = 1;
inline constexpr uint8_t kXlRgb = 2;

inline constexpr uint8_t kXlUnknownByte = 255;
inline constexpr uint32_t kXlUnknownWord = 0xFFFFFFFF;

struct XlColorSetup
{
    uint8_t colorSpace = kXlUnknownByte;
    uint8_t paletteDepth = 0;
    uint16_t paletteLength = 0; // 0 no palette; all ones: longer than the cache holds
    uint8_t palette[kXlPaletteBytes] = {};
};

// The brush or the pen.
struct XlPaintSource
{
    uint32_t state = kXlSourceUnknown;
    XlColorSetup pattern; // the colour set-up of the cached pattern
    uint8_t gray = 0;
    uint8_t rgb[3] = {};
    uint16_t patternLength = 0; // 0: not cached
    uint8_t patternData[kXlPatternBytes] = {};
};

// The text writer's font state as last sent.
struct XlFontState
{
    uint32_t fontStateReset = 1;
    int16_t charAngle = 0;
    float charScale[2] = {1.0f, 1.0f};
    float charShear[2] = {0.0f, 0.0f};
    float charBoldValue = 0.0f;
    uint8_t charSubMode = 0;
    uint8_t writingMode = 0;
    char fontName[kXlFontNameBytes] = "No Font";
    float charSize = 0.0f;
    uint16_t symbolSet = 0;
};

struct XlStateCache
{
    XlColorSetup color; // colour space and palette
    XlPaintSource brush;
    XlPaintSource pen;
    uint32_t clipState = kXlClipUnknown;
    uint8_t clipMode = kXlUnknownByte;
    uint8_t clipRegion = kXlUnknownByte;
    int32_t clipRect[4] = {};
    uint8_t fillMode = kXlUnknownByte;
    uint32_t miterLength = kXlUnknownWord;
    float miterLengthReal = -1.0f;
    uint8_t lineCap = kXlUnknownByte;
    uint8_t lineJoin = kXlUnknownByte;
    uint32_t dashCount = kXlUnknownWord; // 0 solid
    uint16_t dashPattern[kXlDashLengths] = {};
    int16_t dashOffset = 0;
    uint32_t penWidth = kXlUnknownWord;
    uint8_t paintTxMode = kXlUnknownByte;
    uint8_t sourceTxMode = kXlUnknownByte;
    int16_t rop = -1;
    XlFontState font;
    uint8_t imageClass = kXlUnknownByte; // of the last "QVIG=%02d" comment
};

} // namespace Qvpf
