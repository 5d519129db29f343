// Paper length conversions between the units of descriptions, DEVMODEs, PostScript and the
// features, and the orders in which the four imageable-area values travel.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/WinTypes.h"

namespace Qvpf {

// The feature's order: left, bottom, right, top, in micrometres from the top left corner of the
// paper (FormEntry::area has this layout).
using PaperArea = std::array<int32_t, 4>;
inline constexpr size_t kAreaLeft = 0;
inline constexpr size_t kAreaBottom = 1;
inline constexpr size_t kAreaRight = 2;
inline constexpr size_t kAreaTop = 3;

// The order of the manager's text list of "ImageableArea": bottom, top, right, left.
using ManagerAreaValues = std::array<int32_t, 4>;

// --- Lengths. Every micrometre result is worked out in 64 bits, truncating at each division,
// and saturates at the int32_t range; results that fit are those of the 32-bit arithmetic. ---

// A description length in master units: value × 254 / (masterUnits / 100). Master units below
// 100 (outside what descriptions give) use the exact value × 25400 / masterUnits; 0 master
// units give 0.
[[nodiscard]] int32_t MasterUnitsToMicrons(int64_t value, uint32_t masterUnits);
// 1/1200 inch: value × 254 / 12.
[[nodiscard]] int32_t Inch1200ToMicrons(int64_t value);
// Tenths of a millimetre (description custom sizes, margins, DEVMODE paper width and length).
[[nodiscard]] int32_t TenthsMmToMicrons(int64_t tenths);
// Truncates toward zero.
[[nodiscard]] int32_t MicronsToTenthsMm(int32_t microns);
// v = value × 10 / unitsPerMm; sign(v) × ((|v| × 720 / 254 + (round ? 5 : 0)) / 10). With 1000
// units per millimetre, micrometres to points: 210000 gives 595 rounded. 0 when unitsPerMm is 0.
[[nodiscard]] int32_t UnitsToPoints(int32_t value, int32_t unitsPerMm, bool round);
// sign(p) × ((|p| × 2540 / 72 + (round ? 5 : 0)) / 10) × unitsPerMm / 10: 595 points give
// 209900 micrometres rounded.
[[nodiscard]] int32_t PointsToUnits(int32_t points, int32_t unitsPerMm, bool round);
// One axis of the zoom between two printable lengths, in whole percent: the truncation of
// (float) target × 1000 / (float) source + 5 in single precision, then divided by 10. 0 when
// the source is 0.
[[nodiscard]] uint32_t ZoomAxisPercent(uint32_t source, uint32_t target);
// What is left of a length after two margins, never below 0 (margins larger than half the paper
// would wrap the unsigned subtraction).
[[nodiscard]] uint32_t PrintableSpan(uint32_t length, uint32_t marginA, uint32_t marginB);

// --- Description texts. ---

// A decimal number as the descriptions write it: leading blanks and a sign accepted, read up to
// the first non-digit; 0 without digits. Saturates at the int64_t range.
[[nodiscard]] int64_t ReadLeadingDecimal(std::string_view text);
// "(x, y)": the first number between the first '(' (the start of the text without one) and the
// first ',' after it, the second between that ',' and the first ')' after it. A missing part
// reads as 0.
[[nodiscard]] std::pair<int64_t, int64_t> ReadPairText(std::string_view text);

// --- Area orders. ---

// FORM_INFO_1's RECTL (left, top, right, bottom) into the feature's order.
[[nodiscard]] PaperArea AreaFromFormRect(const RECTL& rect);
[[nodiscard]] RECTL AreaToFormRect(const PaperArea& area);
[[nodiscard]] ManagerAreaValues AreaToManagerOrder(const PaperArea& area);
[[nodiscard]] PaperArea AreaFromManagerOrder(const ManagerAreaValues& values);
// Exchanges the second and fourth values (bottom and top).
[[nodiscard]] PaperArea FlipArea(const PaperArea& area);

} // namespace Qvpf
