// The paper-size feature under the Unidrv core.
#include "core/features/CFeature_PaperSize_Uni.h"

#include <algorithm>

#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

namespace {

// Wide text of a typed answer; the size may or may not count the terminator.
std::u16string WideText(const BYTE* data, DWORD size)
{
    const auto* text = reinterpret_cast<const char16_t*>(data);
    // The size is in bytes, and an odd last byte is dropped by the division. "A4" gives the same
    // two units whether the size is 4 or, with the terminator, 6.
    const size_t units = size / sizeof(char16_t);
    size_t length = 0;
    while (length < units && text[length] != u'\0')
        ++length;
    return std::u16string(text, length);
}

} // namespace

CFeature_PaperSize_Uni::CFeature_PaperSize_Uni(IDeviceModelMgr* manager,
                                               CDeviceModelContainer* container,
                                               const char* keyword, const DxdNodeRef& entry)
    : CFeature_PaperSize(manager, container, keyword, entry)
{}

CFeature_PaperSize_Uni::~CFeature_PaperSize_Uni() = default;

uint32_t CFeature_PaperSize_Uni::GetMasterUnits()
{
    // 0 stands for "not read yet", which is why a 0 from the description must never be stored.
    if (m_masterUnits != 0)
        return m_masterUnits;
    // The fallback is stored before the read, so a missing or rejected value leaves 1200 in place
    // and is not looked up again.
    m_masterUnits = 1200;
    std::string value;
    if (Manager() != nullptr && Manager()->GetDescriptionValue("*MasterUnits:", value) == S_OK) {
        // Only the first number of the value is used, and it then serves for both the horizontal
        // and the vertical direction.
        const int64_t units = ReadPairText(value).first;
        if (units > 0 && units <= UINT32_MAX)
            m_masterUnits = static_cast<uint32_t>(units);
    }
    return m_masterUnits;
}

// Returns false and leaves the text untouched when the attribute is missing or is not of the ASCII
// type, so callers can tell absence from an empty value.
bool CFeature_PaperSize_Uni::OptionText(const char* option, const char* attribute,
                                        std::string& text)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (Manager() == nullptr ||
        Manager()->GetOptionAttributeRaw(GetName(), option, attribute, &type, &data, &size, 0) !=
            S_OK ||
        data == nullptr || type != kADT_ASCII)
        return false;
    const auto* chars = reinterpret_cast<const char*>(data);
    // Takes the bytes up to the first terminator, or all of them if there is none, and never looks
    // past the reported size.
    text.assign(chars, std::find(chars, chars + size, '\0'));
    return true;
}

HRESULT CFeature_PaperSize_Uni::SetCustomSizeInCore(DEVMODEW* devmode, DWORD devmodeSize,
                                                    int32_t width, int32_t length, DWORD*)
{
    return SetDevmodeCustomSize(devmode, devmodeSize, width, length);
}

HRESULT CFeature_PaperSize_Uni::GetSizeDimensions(const char* option, int32_t& width,
                                                  int32_t& length)
{
    std::string text;
    if (!OptionText(option, "*PageDimensions:", text))
        return E_FAIL;
    const auto [x, y] = ReadPairText(text);
    // Master units count per inch: at 1200 units, a width of 10200 is 8.5 inches, or 215900
    // micrometres.
    width = MasterUnitsToMicrons(x, GetMasterUnits());
    length = MasterUnitsToMicrons(y, GetMasterUnits());
    return S_OK;
}

bool CFeature_PaperSize_Uni::GetSizeDisplayName(const char* option, std::u16string& name,
                                                LANGID language)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // Unlike OptionText, this passes the language on and accepts only a wide-text answer; the name
    // is unchanged on failure.
    if (Manager() == nullptr ||
        Manager()->GetOptionAttributeRaw(GetName(), option, "*rcRegisterNameID:", &type, &data,
                                         &size, language) != S_OK ||
        data == nullptr || type != kADT_UNICODE)
        return false;
    name = WideText(data, size);
    return true;
}

HRESULT CFeature_PaperSize_Uni::GetCoreCurrentOption(const DEVMODEW* devmode, DWORD devmodeSize,
                                                     const char** option)
{
    const HRESULT status = CFeature_PaperSize::GetCoreCurrentOption(devmode, devmodeSize, option);
    // Failure codes of the base class are all turned into E_FAIL, while a success code is passed
    // on as it is.
    if (FAILED(status))
        return E_FAIL;
    // The DEVMODE's paper number outranks the option that the base class has just found, so this
    // test has to follow that call.
    if (GetDevmodePaperNumber(devmode, devmodeSize) == static_cast<int32_t>(kLocalFormNumber))
        *option = kSpecifySize;
    return status;
}

// --- Custom printable values ---

bool CFeature_PaperSize_Uni::ReadCustomValue(const char* attribute, int32_t& microns)
{
    std::string text;
    // The custom printable values are attributes of the "SpecifySize" option. On false the
    // caller's number is left as it was.
    if (!OptionText(kSpecifySize, attribute, text))
        return false;
    microns = MasterUnitsToMicrons(ReadLeadingDecimal(text), GetMasterUnits());
    return true;
}

int32_t CFeature_PaperSize_Uni::GetCustomSizeAttribute(const char* attribute)
{
    int32_t microns = 0;
    // A missing value and a real 0 look the same here. ComputeCustomSizeArea calls ReadCustomValue
    // directly because it has to tell them apart.
    return ReadCustomValue(attribute, microns) ? microns : 0;
}

int32_t CFeature_PaperSize_Uni::GetCustPrintableOriginX()
{
    return GetCustomSizeAttribute("*CustPrintableOriginX:");
}

int32_t CFeature_PaperSize_Uni::GetCustPrintableOriginY()
{
    return GetCustomSizeAttribute("*CustPrintableOriginY:");
}

int32_t CFeature_PaperSize_Uni::GetMaxPrintableWidth()
{
    return GetCustomSizeAttribute("*MaxPrintableWidth:");
}

int32_t CFeature_PaperSize_Uni::GetMaxPrintableHeight()
{
    return GetCustomSizeAttribute("*MaxPrintableHeight:");
}

PaperArea CFeature_PaperSize_Uni::CustomArea(int32_t width, int32_t length, int32_t originX,
                                             int32_t originY, int32_t maxWidth, int32_t maxHeight)
{
    // Works out the margin for one direction, used alike on both opposite sides. The sums are in
    // 64 bits, so doubling a large origin cannot overflow.
    const auto narrow = [](int64_t paper, int64_t origin, int64_t maximum) {
        // If the span between the margins is wider than the maximum, the margins grow evenly until
        // it fits. With paper 215900, origin 5000 and maximum 200000 the span would be 205900, so
        // the origin becomes 7950 and the span exactly 200000.
        if (paper - 2 * origin > maximum)
            origin = (paper - maximum) / 2;
        // Margins beyond half the paper leave an empty printable span, not a reversed one.
        return std::clamp<int64_t>(origin, 0, std::max<int64_t>(paper, 0) / 2);
    };
    const auto x = static_cast<int32_t>(narrow(width, originX, maxWidth));
    const auto y = static_cast<int32_t>(narrow(length, originY, maxHeight));
    // The order is left, bottom, right, top, measured from the top left corner of the paper, so
    // the bottom value is the larger of the two vertical ones.
    return {x, length - y, width - x, y};
}

bool CFeature_PaperSize_Uni::ComputeCustomSizeArea()
{
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    // All four values are read into locals first, so a missing one leaves m_customArea as it was.
    if (!ReadCustomValue("*CustPrintableOriginX:", originX) ||
        !ReadCustomValue("*CustPrintableOriginY:", originY) ||
        !ReadCustomValue("*MaxPrintableWidth:", maxWidth) ||
        !ReadCustomValue("*MaxPrintableHeight:", maxHeight))
        return false;
    m_customArea = CustomArea(m_customWidth, m_customLength, originX, originY, maxWidth, maxHeight);
    return true;
}

bool CFeature_PaperSize_Uni::ComputeCustomFormArea(FormEntry& entry)
{
    // A maximum the description does not give (0) does not narrow the area to nothing.
    const int32_t maxWidth = GetMaxPrintableWidth();
    const int32_t maxHeight = GetMaxPrintableHeight();
    // The values come through the virtual getters, so a derived class can replace them. INT32_MAX
    // stands for "no maximum", so the origins alone then set the margins.
    entry.area =
        CustomArea(entry.width, entry.length, GetCustPrintableOriginX(), GetCustPrintableOriginY(),
                   maxWidth != 0 ? maxWidth : INT32_MAX, maxHeight != 0 ? maxHeight : INT32_MAX);
    return true;
}

bool CFeature_PaperSize_Uni::ComputeSizeArea(FormEntry& entry)
{
    std::string origin;
    std::string area;
    // Both attributes are needed, since the area gives only an extent and the origin its position.
    // The entry's key serves as the option name.
    if (!OptionText(entry.key.c_str(), "*PrintableOrigin:", origin) ||
        !OptionText(entry.key.c_str(), "*PrintableArea:", area))
        return false;
    const uint32_t units = GetMasterUnits();
    const auto [ox, oy] = ReadPairText(origin);
    const auto [aw, ah] = ReadPairText(area);
    const int32_t x = MasterUnitsToMicrons(ox, units);
    const int32_t y = MasterUnitsToMicrons(oy, units);
    const int32_t w = MasterUnitsToMicrons(aw, units);
    const int32_t h = MasterUnitsToMicrons(ah, units);
    // Right and bottom are origin plus extent, added in 64 bits and capped at INT32_MAX. An x of
    // 5000 and a width of 200000 put the right edge at 205000.
    entry.area = {x, static_cast<int32_t>(std::min<int64_t>(int64_t{y} + h, INT32_MAX)),
                  static_cast<int32_t>(std::min<int64_t>(int64_t{x} + w, INT32_MAX)), y};
    return true;
}

// --- Margin settings ---

bool CFeature_PaperSize_Uni::ApplyNoMargins(FormEntry& entry)
{
    std::string margins;
    if (Manager() == nullptr || Manager()->GetCurrentOptionString("Margins", margins) != S_OK)
        return false;
    // Any other setting keeps the area already in the entry and still counts as success; false is
    // returned only when the setting cannot be read.
    if (margins == "None")
        entry.area = {0, entry.length, entry.width, 0};
    return true;
}

bool CFeature_PaperSize_Uni::ApplySpecifiedMargins(FormEntry& entry)
{
    std::string specify;
    if (Manager() == nullptr ||
        Manager()->GetCurrentOptionString("SpecifyMargins", specify) != S_OK)
        return false;
    // Switched off is a success that leaves the area unchanged.
    if (specify != "On")
        return true;
    const std::string name = FindMarginsEntry(entry);
    // Builds the feature name from the entry name and the side, such as "MarginsEntry3_Left". A
    // margin that cannot be read counts as 0, so that side reaches the paper's edge.
    const auto read = [&](const char* side) {
        int32_t tenths = 0;
        if (Manager()->GetCurrentOptionInt(name + side, tenths) != S_OK)
            return 0;
        return TenthsMmToMicrons(tenths);
    };
    const int32_t left = read("_Left");
    const int32_t right = read("_Right");
    const int32_t top = read("_Top");
    const int32_t bottom = read("_Bottom");
    // Right and bottom margins are turned into positions from the left and top edges. On paper
    // 210000 wide, a right margin of 50 tenths is 5000 micrometres and gives 205000.
    entry.area = {left, entry.length - bottom, entry.width - right, top};
    return true;
}

std::string CFeature_PaperSize_Uni::FindMarginsEntry(const FormEntry& entry)
{
    std::string perPaper;
    if (Manager() != nullptr &&
        Manager()->GetCurrentOptionString("SpecifyMarginsPaperSize", perPaper) == S_OK &&
        perPaper == "On") {
        // The search ends at the first number whose paper size cannot be read, so entries have to
        // be numbered from 1 without gaps: if entry 3 is missing, entry 4 is not found. Of two
        // entries for the same paper, the lower number wins.
        for (int n = 1; n <= 99; ++n) {
            const std::string name = "MarginsEntry" + std::to_string(n);
            std::string paper;
            if (Manager()->GetCurrentOptionString(name + "_PaperSize", paper) != S_OK)
                break;
            if (paper == entry.key)
                return name;
        }
    }
    // Reached when margins per paper size are off or unreadable, and also when they are on but no
    // entry names this paper.
    return "Margins";
}

} // namespace Qvpf
