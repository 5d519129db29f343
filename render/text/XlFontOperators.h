// The PCL XL font operators: font selection, font headers, character download and font removal,
// with their attribute order and data types in one place.
#pragma once

#include <cstdint>
#include <string_view>

namespace Qvpf {

struct RmPdev;

namespace XlFontAttr {
inline constexpr uint16_t CharAngle = 161;
inline constexpr uint16_t CharCode = 162;
inline constexpr uint16_t CharDataSize = 163;
inline constexpr uint16_t CharScale = 164;
inline constexpr uint16_t CharShear = 165;
inline constexpr uint16_t CharSize = 166;
inline constexpr uint16_t FontHeaderLength = 167;
inline constexpr uint16_t FontName = 168;
inline constexpr uint16_t FontFormat = 169;
inline constexpr uint16_t SymbolSet = 170;
inline constexpr uint16_t TextData = 171;
inline constexpr uint16_t CharSubModeArray = 172;
inline constexpr uint16_t WritingMode = 173;
inline constexpr uint16_t XSpacingData = 175;
inline constexpr uint16_t YSpacingData = 176;
inline constexpr uint16_t CharBoldValue = 177;
} // namespace XlFontAttr

namespace XlFontOp {
inline constexpr uint8_t BeginFontHeader = 0x4F;
inline constexpr uint8_t ReadFontHeader = 0x50;
inline constexpr uint8_t EndFontHeader = 0x51;
inline constexpr uint8_t BeginChar = 0x52;
inline constexpr uint8_t ReadChar = 0x53;
inline constexpr uint8_t EndChar = 0x54;
inline constexpr uint8_t RemoveFont = 0x55;
inline constexpr uint8_t SetCharAttributes = 0x56;
inline constexpr uint8_t SetCharAngle = 0x64;
inline constexpr uint8_t SetCharScale = 0x65;
inline constexpr uint8_t SetCharShear = 0x66;
inline constexpr uint8_t SetFont = 0x6F;
inline constexpr uint8_t SetCharBoldValue = 0x7D;
inline constexpr uint8_t SetCharSubMode = 0x81;
inline constexpr uint8_t Text = 0xA8;
} // namespace XlFontOp

// Each writer returns 0, or -1 when the sink refused a byte. Names go without their terminator.
int WriteXlBeginFontHeader(RmPdev* pdev, std::string_view name);
// At most 65,535 bytes: the length attribute is 16 bits.
int WriteXlReadFontHeader(RmPdev* pdev, uint16_t length, const uint8_t* bytes);
int WriteXlEndFontHeader(RmPdev* pdev);
int WriteXlBeginChar(RmPdev* pdev, std::string_view name);
int WriteXlReadChar(RmPdev* pdev, uint16_t code, uint32_t length, const uint8_t* bytes);
int WriteXlEndChar(RmPdev* pdev);
int WriteXlRemoveFont(RmPdev* pdev, std::string_view name);
// Skipped while the font state is not marked for reset and name, size and symbol set are the
// cached ones; a written font is cached first.
int WriteXlSetFont(RmPdev* pdev, std::string_view name, float size, uint16_t symbolSet);

} // namespace Qvpf
