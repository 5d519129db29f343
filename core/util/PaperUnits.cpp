// Paper length conversions and imageable-area orders.
#include "core/util/PaperUnits.h"

#include <algorithm>
#include <limits>

namespace Qvpf {

namespace {

// Converts paper lengths between units, reads numbers from description texts and reorders the four
// area values. The length conversions work in 64 bits and pass through Saturate where a result
// could leave the int32_t range, so oversized input ends at a limit instead of wrapping. The area
// functions only move values between positions and do no arithmetic. Nothing here keeps state, so
// calls may come in any order.
int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// 64-bit products of 32-bit inputs cannot overflow here; the saturation keeps the value in range.
int64_t Magnitude(int64_t value)
{
    return value < 0 ? -value : value;
}

} // namespace

int32_t MasterUnitsToMicrons(int64_t value, uint32_t masterUnits)
{
    // Keep the input within a range whose products fit 64 bits.
    value = std::clamp<int64_t>(value, -(int64_t{1} << 40), int64_t{1} << 40);
    if (masterUnits == 0)
        return 0;
    // Below 100 the division by 100 further down would give a zero divisor. From 100 on it drops
    // the remainder: 1250 master units count as 1200.
    if (masterUnits < 100)
        return Saturate(value * 25400 / masterUnits);
    return Saturate(value * 254 / (masterUnits / 100));
}

int32_t Inch1200ToMicrons(int64_t value)
{
    return MasterUnitsToMicrons(value, 1200);
}

int32_t TenthsMmToMicrons(int64_t tenths)
{
    // Bounded before the product, which could otherwise overflow; anything this large saturates in
    // any case.
    tenths = std::clamp<int64_t>(tenths, -(int64_t{1} << 40), int64_t{1} << 40);
    return Saturate(tenths * 100);
}

int32_t MicronsToTenthsMm(int32_t microns)
{
    return microns / 100;
}

int32_t UnitsToPoints(int32_t value, int32_t unitsPerMm, bool round)
{
    if (unitsPerMm == 0)
        return 0;
    const int64_t v = int64_t{value} * 10 / unitsPerMm;
    // Works in tenths of a point on the magnitude, so both signs round alike. 297000 micrometres:
    // v is 2970, 2970 × 720 / 254 is 8418, which gives 842 rounded and 841 not.
    const int64_t points = (Magnitude(v) * 720 / 254 + (round ? 5 : 0)) / 10;
    return Saturate(v < 0 ? -points : points);
}

int32_t PointsToUnits(int32_t points, int32_t unitsPerMm, bool round)
{
    // The result is settled in whole tenths of a millimetre before the units come in. 595 points:
    // 20990, plus 5, over 10 is 2099 tenths, hence 209900; a length of 210000 does not survive the
    // round trip.
    const int64_t tenths = (Magnitude(points) * 2540 / 72 + (round ? 5 : 0)) / 10;
    const int64_t units = tenths * unitsPerMm / 10;
    return Saturate(points < 0 ? -units : units);
}

uint32_t ZoomAxisPercent(uint32_t source, uint32_t target)
{
    if (source == 0)
        return 0;
    // Tenths of a percent, with 5 added to round to the nearest percent: 2000 over 3000 gives
    // 671.67, cut to 671, then 67.
    const float scaled = static_cast<float>(target) * 1000.0f / static_cast<float>(source) + 5.0f;
    // Beyond what 32 bits hold the zoom is meaningless; keep the cast defined.
    if (!(scaled < 4294967296.0f))
        return std::numeric_limits<uint32_t>::max() / 10;
    return static_cast<uint32_t>(scaled) / 10;
}

uint32_t PrintableSpan(uint32_t length, uint32_t marginA, uint32_t marginB)
{
    // Summed in 64 bits so that two large margins cannot wrap to a small sum.
    const uint64_t margins = uint64_t{marginA} + marginB;
    return margins >= length ? 0 : static_cast<uint32_t>(length - margins);
}

int64_t ReadLeadingDecimal(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Tested before the multiplication: a value that passes can take any further digit without
        // overflow. The negated maximum also fits, so the sign can be applied at the end.
        if (value > (std::numeric_limits<int64_t>::max() - 9) / 10) {
            value = std::numeric_limits<int64_t>::max();
            break;
        }
        value = value * 10 + (text[at] - '0');
    }
    return negative ? -value : value;
}

std::pair<int64_t, int64_t> ReadPairText(std::string_view text)
{
    const size_t open = text.find('(');
    const size_t start = open == std::string_view::npos ? 0 : open + 1;
    // Searched from after the '(', so a comma before it is ignored. "(10, 20)" splits into "10"
    // and " 20", whose blank the number reader skips.
    const size_t comma = text.find(',', start);
    if (comma == std::string_view::npos)
        return {ReadLeadingDecimal(text.substr(start)), 0};
    const size_t close = text.find(')', comma + 1);
    const size_t secondEnd = close == std::string_view::npos ? text.size() : close;
    return {ReadLeadingDecimal(text.substr(start, comma - start)),
            ReadLeadingDecimal(text.substr(comma + 1, secondEnd - comma - 1))};
}

PaperArea AreaFromFormRect(const RECTL& rect)
{
    return {rect.left, rect.bottom, rect.right, rect.top};
}

RECTL AreaToFormRect(const PaperArea& area)
{
    return {area[kAreaLeft], area[kAreaTop], area[kAreaRight], area[kAreaBottom]};
}

ManagerAreaValues AreaToManagerOrder(const PaperArea& area)
{
    return {area[kAreaBottom], area[kAreaTop], area[kAreaRight], area[kAreaLeft]};
}

// Undoes AreaToManagerOrder: {1, 2, 3, 4} travels as {2, 4, 3, 1} and comes back as {1, 2, 3, 4}.
// Change both together.
PaperArea AreaFromManagerOrder(const ManagerAreaValues& values)
{
    return {values[3], values[0], values[2], values[1]};
}

// Its own inverse: flipping twice gives the area back.
PaperArea FlipArea(const PaperArea& area)
{
    return {area[0], area[3], area[2], area[1]};
}

} // namespace Qvpf
