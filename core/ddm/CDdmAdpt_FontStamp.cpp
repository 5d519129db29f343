// The font-size and stamp adapters.
#include "core/ddm/CDdmAdpt_FontStamp.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Maps font and stamp items to option texts or to other items. The font sizes and the stamp scale
// are held as number texts in different units: the default font size item counts tenths, the
// header size is passed unscaled, and the stamp scale item is ten times the stored number. The
// stamp name and colour adapters hold no option of their own and pass each call on to items 297
// and 1855.
constexpr DdmItemId kDefaultFontSizeItems[] = {385};
constexpr DdmItemId kHeaderHeightItems[] = {359};
constexpr DdmItemId kStampNameListItems[] = {298};
constexpr DdmItemId kStampNameItem = 297;
constexpr DdmItemId kStampColorItems[] = {301};
constexpr DdmItemId kStampColorItem = 1855;
constexpr DdmItemId kStampScaleItems[] = {1856};

// A decimal number as the C library's atof reads it (leading blanks, a sign, stops at the first
// character that does not fit, 0 without digits), in tenths: the fraction past the tenths is cut
// off toward 0, while a tenth the binary double misses by its rounding ("2.3") stays whole.
// None when the tenths do not fit 32 bits.
std::optional<int32_t> TenthsOf(std::string_view text)
{
    size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos)
        return 0;
    bool negative = false;
    // The sign is taken off here because from_chars accepts no leading plus.
    if (text[start] == '+' || text[start] == '-') {
        negative = text[start] == '-';
        ++start;
    }
    double number = 0;
    // from_chars would take a minus itself, so a second sign as in "+-5" is refused here and gives
    // 0. A lone sign leaves nothing to parse, and number keeps its 0 when no digits follow.
    if (start < text.size() && text[start] != '-' && text[start] != '+')
        (void)std::from_chars(text.data() + start, text.data() + text.size(), number);
    const double tenths = (negative ? -number : number) * 10;
    const double nearest = std::round(tenths);
    // The tolerance grows with the number and does not fall below 1e-6. Text "10.57" gives 105.7,
    // too far from 106, and is cut to 105; "-10.57" gives -105.
    const double value = std::fabs(tenths - nearest) <= 1e-6 * std::fmax(1.0, std::fabs(tenths))
                             ? nearest
                             : std::trunc(tenths);
    // The range test precedes the cast because converting a double outside the range of int32_t is
    // undefined. The finite test is needed as well: from_chars also reads "nan", and a NaN would
    // slip past both comparisons.
    if (!std::isfinite(value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

// --- Default font size ---

CDdmAdpt_DefaultFontSize::CDdmAdpt_DefaultFontSize(IDeviceModelMgr& owner, DdmValueKind kind,
                                                   uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kDefaultFontSizeItems)
{}

HRESULT CDdmAdpt_DefaultFontSize::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                             int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    std::string_view text;
    // An unreadable option, or a size too large for the item, leaves the caller's value as it was
    // and still reports success, so the caller has to initialise it.
    if (FAILED(ReadOption(devmode, devmodeSize, "FontSetupNotAppFontSize", text)))
        return S_OK;
    if (const std::optional<int32_t> tenths = TenthsOf(text))
        *value = *tenths;
    return S_OK;
}

HRESULT CDdmAdpt_DefaultFontSize::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                             int32_t value)
{
    // One decimal of the single-precision size, whatever the locale's decimal separator.
    const auto points = static_cast<float>(value / 10.0);
    char text[48] = {};
    // A value of 105 becomes 10.5 and the text "10.5", which the getter turns back into 105.
    // to_chars writes no terminator, so one byte of the buffer is held back for it.
    const auto [end, error] =
        std::to_chars(text, text + sizeof(text) - 1, points, std::chars_format::fixed, 1);
    if (error != std::errc())
        return E_FAIL;
    *end = '\0';
    return WriteOption(devmode, devmodeSize, "FontSetupNotAppFontSize", text);
}

// --- Header and footer font size ---

CDdmAdpt_HeaderLFHeight::CDdmAdpt_HeaderLFHeight(IDeviceModelMgr& owner, DdmValueKind kind,
                                                 uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kHeaderHeightItems)
{}

HRESULT CDdmAdpt_HeaderLFHeight::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                            int32_t* value)
{
    std::string_view text;
    if (value == nullptr || FAILED(ReadOption(devmode, devmodeSize, "HFFontSize", text)))
        return E_FAIL;
    *value = StringToLong(text);
    return S_OK;
}

HRESULT CDdmAdpt_HeaderLFHeight::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                            int32_t value)
{
    // The temporary string lives until the call returns, so its pointer stays valid for the write.
    return WriteOption(devmode, devmodeSize, "HFFontSize", IntToString(value).c_str());
}

// --- Stamp name ---

CDdmAdpt_StampNameList::CDdmAdpt_StampNameList(IDeviceModelMgr& owner, DdmValueKind kind,
                                               uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kStampNameListItems)
{}

HRESULT CDdmAdpt_StampNameList::GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                               std::u16string& text)
{
    const WCHAR* name = nullptr;
    const HRESULT status = Owner().GetDdmItemStringPtr(devmode, devmodeSize, kStampNameItem, &name);
    // The name is copied out of the pointer received; a null name becomes an empty text, and a
    // failure leaves text unchanged.
    if (SUCCEEDED(status))
        text = name != nullptr ? name : u"";
    return status;
}

HRESULT CDdmAdpt_StampNameList::SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                               const std::u16string& text)
{
    const std::string ansi = WideToAnsi(text);
    // A name the code page cannot carry would arrive empty.
    if (ansi.empty() && !text.empty())
        return E_FAIL;
    // The length counts the converted bytes without the terminator, which can differ from the
    // number of UTF-16 units in text. An empty name is passed on with length 0.
    return Owner().SetDdmItemString(devmode, devmodeSize, kStampNameItem, ansi.c_str(),
                                    static_cast<DWORD>(ansi.size()));
}

// --- Stamp colour ---

CDdmAdpt_StampColor::CDdmAdpt_StampColor(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kStampColorItems)
{}

HRESULT CDdmAdpt_StampColor::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                        int32_t* value)
{
    return value != nullptr ? ReadItem(devmode, devmodeSize, kStampColorItem, *value) : E_FAIL;
}

HRESULT CDdmAdpt_StampColor::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                        int32_t value)
{
    return WriteItem(devmode, devmodeSize, kStampColorItem, value);
}

// --- Stamp scale ---

CDdmAdpt_StampScale::CDdmAdpt_StampScale(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kStampScaleItems)
{}

HRESULT CDdmAdpt_StampScale::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                        int32_t* value)
{
    std::string_view text;
    if (value == nullptr || FAILED(ReadOption(devmode, devmodeSize, "wmScale", text)))
        return E_FAIL;
    *value = static_cast<int32_t>(StringToULong(std::string(text)) * 10);
    return S_OK;
}

HRESULT CDdmAdpt_StampScale::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                        int32_t value)
{
    // The division drops the last digit: 505 stores "50", which reads back as 500.
    return WriteOption(devmode, devmodeSize, "wmScale", IntToString(value / 10).c_str());
}

} // namespace Qvpf
