// Decimal display of measurements in the user's measuring system, from the driver's templates.
#include "core/util/MeasurementText.h"

#include <initializer_list>
#include <vector>

#include "core/util/CHandleOwner.h"
#include "platform/WinFormat.h"
#include "platform/WinMemory.h"
#include "platform/WinNls.h"

namespace Qvpf {

namespace {

// FormatMessageW from a string with wide-string inserts %1, %2, ...
std::u16string FormatFromTemplate(const std::u16string& pattern,
                                  std::initializer_list<const std::u16string*> inserts)
{
    // Only pointers are stored, so the strings behind `inserts` must live until FormatMessageW
    // returns.
    std::vector<DWORD_PTR> arguments;
    for (const std::u16string* insert : inserts)
        arguments.push_back(reinterpret_cast<DWORD_PTR>(insert->c_str()));
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the API allocates the text itself and writes the block's
    // address through the buffer argument, hence the cast of Out().
    CLocalMemory<WCHAR> block;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
        pattern.c_str(), 0, 0, reinterpret_cast<LPWSTR>(block.Out()), 0,
        reinterpret_cast<va_list*>(arguments.data()));
    // Stays empty when formatting failed and no block was allocated.
    std::u16string text;
    if (block)
        text.assign(block.Get(), length);
    return text;
}

// The separator as literal text of a FormatMessageW template.
std::u16string EscapeForTemplate(std::u16string_view text)
{
    std::u16string escaped;
    for (const char16_t unit : text) {
        // FormatMessageW reads "%%" as one literal percent sign.
        if (unit == u'%')
            escaped += u'%';
        escaped += unit;
    }
    return escaped;
}

// Digits are put in front, lowest first: 207 grows as "7", "07", "207". The loop runs at least
// once, so 0 gives "0".
std::u16string Decimal(uint32_t value)
{
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

// LOCALE_IMEASURE is "0" for metric and "1" for U.S. units. When it can't be read, the answer is
// false and sizes appear in inches.
bool UserMeasuresMetric()
{
    WCHAR measure[4] = {};
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 4) > 0 &&
           std::u16string_view(measure) == u"0";
}

} // namespace

std::u16string FormatTenths(const MessageStringLoader& loadString,
                            std::u16string_view decimalSeparator, uint32_t tenths)
{
    const std::u16string whole = Decimal(tenths / 10);
    if (tenths % 10 == 0)
        return whole;
    // For 85 and a comma, a template "%1.%2" becomes "%1,%2" and the result is "8,5".
    std::u16string pattern = loadString(kIdsTenths);
    const size_t point = pattern.find(u'.');
    if (point != std::u16string::npos)
        pattern.replace(point, 1, EscapeForTemplate(decimalSeparator));
    const std::u16string tenth = Decimal(tenths % 10);
    return FormatFromTemplate(pattern, {&whole, &tenth});
}

std::u16string FormatPaperSizeText(const MessageStringLoader& loadString, std::u16string_view name,
                                   std::u16string_view decimalSeparator, uint32_t widthMicrons,
                                   uint32_t heightMicrons)
{
    // Read once, so that the conversion and the template chosen below agree on the unit.
    const bool metric = UserMeasuresMetric();
    // Whole millimetres, or tenths of an inch rounded at the hundredth and then cut; 64 bits so
    // that no width overflows on the way.
    const auto toTenths = [metric](uint32_t microns) {
        // 210900 is cut to 210 mm and returned as 2100 tenths. The tenth is always 0, so
        // FormatTenths shows the whole part alone.
        if (metric)
            return static_cast<uint32_t>(uint64_t{microns / 1000} * 10);
        // The first division gives thousandths of an inch. 215900 gives 8500, then 8505 / 100 =
        // 85, shown as 8.5; 210000 gives 8267, then 8272 / 100 = 82, shown as 8.2.
        return static_cast<uint32_t>((uint64_t{microns / 100} * 1000 / 254 + 5) / 100);
    };
    const std::u16string pattern = loadString(metric ? kIdsPaperSizeMetric : kIdsPaperSizeInch);
    const std::u16string nameText(name);
    const std::u16string width = FormatTenths(loadString, decimalSeparator, toTenths(widthMicrons));
    const std::u16string height =
        FormatTenths(loadString, decimalSeparator, toTenths(heightMicrons));
    // The order of the inserts is fixed by the templates: %1 name, %2 width, %3 height.
    return FormatFromTemplate(pattern, {&nameText, &width, &height});
}

} // namespace Qvpf
