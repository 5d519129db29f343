// Decimal text conversion.
#include "ui/controls/DecimalText.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Qvpf {

namespace {

// Converts between typed decimal text and integers that count units of a scale. Parsing splits the
// text at the separator, reads both sides with ReadLeadingNumber and joins them as whole times
// scale plus fraction; formatting divides by the scale to undo this. Intermediate values are
// 64-bit, and parsed results are clamped to the 32-bit range at the end.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

bool IsDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// The scale's whole decimal digits: 10 has 1, 100 has 2, 1 (or less) none.
int DigitsOfScale(int32_t scale)
{
    // A 64-bit power can pass the largest 32-bit scale without overflowing, which ends the loop.
    int digits = 0;
    for (int64_t power = 10; power <= scale; power *= 10)
        ++digits;
    return digits;
}

int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp(value, kInt32Min, kInt32Max));
}

std::u16string ToWide(int64_t value)
{
    const std::string narrow = std::to_string(value);
    return {narrow.begin(), narrow.end()};
}

} // namespace

int64_t ReadLeadingNumber(std::u16string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulation stops once the value passes the 32-bit maximum, so it fits easily in 64 bits.
    // The cap of maximum plus one lets a negative reach -2147483648, while a positive stops at
    // 2147483647.
    int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        // Past the 32-bit range every further digit changes nothing.
        if (value <= kInt32Max)
            value = value * 10 + (text[i] - u'0');
    }
    value = std::min(value, kInt32Max + 1);
    return negative ? -value : std::min(value, kInt32Max);
}

bool ParseDecimalText(std::u16string_view text, int32_t& value, int32_t scale, int decimals,
                      std::u16string_view separator, bool allowMoreDecimals)
{
    // Searching for an empty separator would match at position 0, so it is treated as absent and
    // the text is read as a whole number: "12" at scale 10 gives 120.
    const size_t mark = separator.empty() ? std::u16string_view::npos : text.find(separator);
    if (mark == std::u16string_view::npos) {
        value = Saturate(ReadLeadingNumber(text) * static_cast<int64_t>(scale));
        return true;
    }
    const std::u16string_view fraction = text.substr(mark + separator.size());
    if (!allowMoreDecimals && fraction.size() > static_cast<size_t>(std::max(decimals, 0)))
        return false;
    // The last separator unit must belong to the first match, which rejects a second separator. On
    // either failure the output value is left untouched.
    if (mark == 0 || text.find_last_of(separator) != mark + separator.size() - 1)
        return false;
    const int64_t whole = std::abs(ReadLeadingNumber(text.substr(0, mark)));
    // The fraction is brought to exactly the scale's digits: at scale 100, "12,5" becomes "50" and
    // yields 50 + 12 * 100 = 1250.
    std::u16string digits(fraction.substr(0, DigitsOfScale(scale)));
    digits.resize(DigitsOfScale(scale), u'0');
    const int64_t parts = digits.empty() ? 0 : ReadLeadingNumber(digits);
    const int64_t magnitude = parts + whole * static_cast<int64_t>(scale);
    // The sign comes from the text because "-0" reads as plain 0; this way "-0,5" at scale 10 is
    // -5.
    value = Saturate(!text.empty() && text.front() == u'-' ? -magnitude : magnitude);
    return true;
}

std::u16string FormatDecimalText(int32_t value, int32_t scale, int decimals,
                                 std::u16string_view separator, bool omitZeroFraction)
{
    const int64_t units = scale > 0 ? scale : 1;
    if (decimals <= 0)
        return ToWide(value / units);
    decimals = std::min(decimals, 3);
    int64_t power = 1;
    for (int i = 0; i < decimals; ++i)
        power *= 10;
    // Widening before abs keeps the smallest 32-bit value representable.
    const int64_t magnitude = std::abs(static_cast<int64_t>(value));
    // Surplus digits are dropped, not rounded: 1257 at scale 100 with one decimal has step 10, so
    // 57 becomes 5 and the text shows 12 and 5.
    const int64_t step = std::max<int64_t>(units / power, 1);
    const int64_t fraction = (magnitude % units) / step;
    std::u16string text = ToWide(magnitude / units);
    if (fraction != 0 || !omitZeroFraction) {
        std::u16string digits = ToWide(fraction);
        // Leading zeros are restored, so 1205 at scale 100 with two decimals ends in "05", not
        // "5".
        if (digits.size() < static_cast<size_t>(decimals))
            digits.insert(0, decimals - digits.size(), u'0');
        text += separator;
        text += digits;
    }
    return value < 0 ? u"-" + text : text;
}

bool IsDigitsOnly(std::u16string_view text)
{
    // all_of is true for an empty range, hence the separate test.
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

} // namespace Qvpf
