// One text call of the engine as PCL XL text: each glyph run as a device font, a downloaded
// TrueType font or a downloaded bitmap font, with the font operators the printer lacks, the
// opaque rectangle, underline and strike-out bars, the stamp pass and the red-text emphasis.
#pragma once

#include <cstdint>

#include "render/text/DeviceFontChoice.h"
#include "render/xl/TextRunAttributes.h"
#include "render/xl/TrueTypeTables.h"
#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;

// The ROP3 of each of the 16 mix codes (the low four bits of a mix).
[[nodiscard]] uint8_t Rop3OfMixCode(uint32_t mix);

// The whole text call: TRUE when drawn. Missing arguments or an invalid record set
// ERROR_INVALID_PARAMETER; a failed device, page start, clip or run gives FALSE.
BOOL WriteTextOut(RmPdev* pdev, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                  RECTL* opaque, BRUSHOBJ* foreBrush, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin,
                  MIX mix, const TextDeviceFonts* deviceFonts);

// One run: 1 success, 0 failure. `characters` is the run's slice of the string's text; `color`
// the foreground colour to print.
int WriteGlyphRun(RmPdev* pdev, uint32_t color, const BRUSHOBJ* foreBrush, uint32_t glyphCount,
                  GLYPHPOS* positions, FONTOBJ* font, STROBJ* text, const WCHAR* characters,
                  MIX mix, int stampPass, const TextDeviceFonts& deviceFonts);
int SetTextPaint(RmPdev* pdev, uint32_t color, const BRUSHOBJ* foreBrush, MIX mix, int stampPass);

// 0 with the kind, the device-font index (kNoDeviceFont when none) and the glyph-index flag;
// -1 when the run cannot be printed.
int ChooseGlyphRunKind(RmPdev* pdev, FONTOBJ* font, STROBJ* text, const TextDeviceFonts& fonts,
                       int* kind, uint16_t* deviceIndex, int* glyphIndex);
// Fixes the codes of a device-font run and turns a substituted run that the font does not cover
// into a download: 0.
int CheckDeviceFontCoverage(RmPdev* pdev, FONTOBJ* font, uint32_t glyphCount, int* kind,
                            uint16_t* codes, uint16_t deviceIndex, const TextDeviceFonts& fonts);
// 0 or -1; kind 1 may turn into 2 (vertical face, unusable font file).
int ComputeTextRunAttributes(RmPdev* pdev, FONTOBJ* font, STROBJ* text, int* kind,
                             uint16_t deviceIndex, TextRunAttributes* attributes,
                             TrueTypeTableSet* tables, const IFIMETRICS* metrics,
                             const TextDeviceFonts& fonts);
// 0; -1 when the face name does not fit (names are never cut).
int MakeXlFontName(RmPdev* pdev, FONTOBJ* font, int kind, uint16_t deviceIndex,
                   const IFIMETRICS* metrics, TextRunAttributes* attributes,
                   const TextDeviceFonts& fonts);
// Angle, scale and shear of the font transform.
int DecomposeFontTransform(float m11, float m12, float m21, float m22,
                           TextRunAttributes* attributes);
// The direction of (a, b) in whole degrees, 0 to 359.
[[nodiscard]] int32_t VectorDirection(double a, double b);

} // namespace Qvpf
