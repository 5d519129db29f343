// The DEVMODE and private-settings dumps of the debug log.
#include "core/config/LogDumps.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/AttributeText.h"
#include "core/util/HexText.h"
#include "core/util/TextConvert.h"
#include "platform/WinPrintCore.h"

namespace Qvpf {

namespace {

// Turns a DEVMODE and a few private settings into name/value lines of the debug log.
// DumpDevmodeGroup tests the log flags and passes the structure on to the public dump, the bit
// dump or both. The private dump sees no DEVMODE: it gets options and attributes through the two
// reader callbacks its caller supplies. Both paths end in the same line writer, so the columns
// agree.
constexpr int kNameWidth = 25;

// A stream's width lasts for one insertion, so it is set again for each name and the value stays
// unpadded. A name longer than the width would be written whole, not cut.
template <class Value>
void Line(CLog& log, std::string_view name, const Value& value)
{
    log.width(kNameWidth);
    log << name << "=  " << value << '\n';
}

// A fixed text field that need not end with a NUL.
template <size_t N>
std::string TextOf(const WCHAR (&field)[N])
{
    // The view spans the whole array, so the search stays inside it. Without a NUL, find gives
    // npos and min picks N; with "A4" and a NUL it gives 2.
    const std::u16string_view text(field, N);
    return WideToUtf8(std::u16string(text.substr(0, std::min(text.find(u'\0'), N))));
}

struct CFieldBit
{
    DWORD bit;
    std::string_view name;
};

// Written exactly so, the misspellings included: readers of old logs search for them.
constexpr CFieldBit kFieldBits[] = {
    {0x1, "dmOrientation"},
    {0x2, "dmPaperSize"},
    {0x4, "dmPaperLength"},
    {0x8, "dmPaperWidth"},
    {0x10, "dmScale"},
    {0x20, "dmPosition"},
    {0x40, "dmNup"},
    {0x80, "dmDisplayOrientation"},
    {0x100, "dmCopies"},
    {0x200, "dmDefaultSource"},
    {0x400, "dmPrintQuality"},
    {0x800, "dmColor"},
    {0x1000, "dmDuplex"},
    {0x2000, "dmYResolution"},
    {0x4000, "dmTTOption"},
    {0x8000, "dmCollate"},
    {0x10000, "dmFormName"},
    {0x20000, "dmLogPixels"},
    {0x40000, "dmBitsPerPel"},
    {0x80000, "dmPelsWidth"},
    {0x100000, "dmPelsheight"},
    {0x200000, "dmDisplayFlags"},
    {0x400000, "dmDisplayFrequen"},
    {0x800000, "dmICMMetHod"},
    {0x1000000, "dmICMintent"},
    {0x2000000, "dmMediaType"},
    {0x4000000, "dmDitherType"},
    {0x10000000, "dmPanningHeight"},
    {0x20000000, "dmDisplayFixedOutPut"},
};

// The dump keeps this order. DumpPrivateSettings compares with the text "BypassPaperType", so a
// change of that name must be made there too.
constexpr const char* kPrivateFeatures[] = {"OutputBin", "OutputMethod", "OutputColor",
                                            "BypassPaperType"};

// An attribute's text; false when it cannot be read or is no text.
bool TextAttribute(const FeatureAttributeReader& read, const char* feature, const char* attribute,
                   std::string& text)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // Both text types pass here; the type then tells AttributeText how to read the bytes.
    if (read(feature, attribute, &type, &data, &size) != S_OK || data == nullptr ||
        (type != kADT_ASCII && type != kADT_UNICODE))
        return false;
    std::optional<std::string> value = AttributeText(type, data, size);
    if (!value)
        return false;
    // Assigned only on success, so a false return leaves the caller's string as it was.
    text = std::move(*value);
    return true;
}

} // namespace

// Prints the fields whether or not their dmFields bits are set, so a number here may be one the
// application never declared valid.
void DumpPublicDevmode(CLog& log, const DEVMODEW& dm)
{
    // Short fields print as numbers, never as characters.
    auto u16 = [](WORD v) { return static_cast<unsigned>(v); };
    // Keeps the sign: a dmPrintQuality of -4 prints as -4, where u16 would give 65532.
    auto s16 = [](SHORT v) { return static_cast<int>(v); };
    log << "<PublicDevmode>\n";
    Line(log, "dmDeviceName", TextOf(dm.dmDeviceName));
    Line(log, "dmSpecVersion", u16(dm.dmSpecVersion));
    Line(log, "dmDriverVersion", u16(dm.dmDriverVersion));
    Line(log, "dmSize", u16(dm.dmSize));
    Line(log, "dmDriverExtra", u16(dm.dmDriverExtra));
    Line(log, "dmFields", dm.dmFields);
    // From here to dmPrintQuality the printer half of a DEVMODE union is read; display drivers
    // keep dmPosition and related members in the same bytes.
    Line(log, "dmOrientation", s16(dm.dmOrientation));
    Line(log, "dmPaperSize", s16(dm.dmPaperSize));
    Line(log, "dmPaperLength", s16(dm.dmPaperLength));
    Line(log, "dmPaperWidth", s16(dm.dmPaperWidth));
    Line(log, "dmScale", s16(dm.dmScale));
    Line(log, "dmCopies", s16(dm.dmCopies));
    Line(log, "dmDefaultSource", s16(dm.dmDefaultSource));
    Line(log, "dmPrintQuality", s16(dm.dmPrintQuality));
    Line(log, "dmColor", s16(dm.dmColor));
    Line(log, "dmDuplex", s16(dm.dmDuplex));
    Line(log, "dmYResolution", s16(dm.dmYResolution));
    Line(log, "dmTTOption", s16(dm.dmTTOption));
    Line(log, "dmCollate", s16(dm.dmCollate));
    Line(log, "dmFormName", TextOf(dm.dmFormName));
    Line(log, "dmLogPixels", u16(dm.dmLogPixels));
    Line(log, "dmBitsPerPel", dm.dmBitsPerPel);
    Line(log, "dmPelsWidth", dm.dmPelsWidth);
    Line(log, "dmPelsHeight", dm.dmPelsHeight);
    // Shares its storage with dmNup, so for a printer DEVMODE this number is the N-up setting.
    Line(log, "dmDisplayFlags", dm.dmDisplayFlags);
    Line(log, "dmDisplayFrequency", dm.dmDisplayFrequency);
    Line(log, "dmICMMethod", dm.dmICMMethod);
    Line(log, "dmICMIntent", dm.dmICMIntent);
    Line(log, "dmMediaType", dm.dmMediaType);
    Line(log, "dmDitherType", dm.dmDitherType);
    Line(log, "dmReserved1", dm.dmReserved1);
    Line(log, "dmReserved2", dm.dmReserved2);
    Line(log, "dmPanningWidth", dm.dmPanningWidth);
    Line(log, "dmPanningHeight", dm.dmPanningHeight);
}

void DumpDevmodeFields(CLog& log, const DEVMODEW& devmode)
{
    log << "<dmFields>\n";
    // With dmFields 0x3, dmOrientation and dmPaperSize show ON and the rest OFF. A set bit that is
    // not in the table leaves no trace here.
    for (const CFieldBit& field : kFieldBits)
        Line(log, field.name, (devmode.dmFields & field.bit) != 0 ? "ON" : "OFF");
}

void DumpDevmodeGroup(CLog& log, const DEVMODEW* devmode)
{
    for (const uint32_t dump : {kLogPublicDevmode, kLogDevmodeFields}) {
        if (!IsLogEntryOn(dump))
            continue;
        // Tested after the flag, so a null DEVMODE logs nothing when both dumps are off and one
        // line per selected dump otherwise.
        if (devmode == nullptr) {
            log << "lpDevmode = NULL\n";
            continue;
        }
        if (dump == kLogPublicDevmode)
            DumpPublicDevmode(log, *devmode);
        else
            DumpDevmodeFields(log, *devmode);
        log << '\n';
    }
}

void DumpPrivateSettings(CLog& log, const CurrentOptionReader& readOption,
                         const FeatureAttributeReader& readAttribute)
{
    log << "<PrivateDevmode>\n";
    for (const char* feature : kPrivateFeatures) {
        std::string text;
        // The attribute is read only when the loop reaches BypassPaperType. If it cannot be read,
        // the condition is false and the feature is dumped like the others.
        if (std::string_view(feature) == "BypassPaperType" &&
            TextAttribute(readAttribute, "PDLKind", "DefaultOption", text) && text == "PS")
            continue;
        // Reset for each feature, so a reader that answers S_OK without setting it counts as a
        // failure instead of repeating the previous option.
        const char* option = nullptr;
        if (readOption(feature, &option) != S_OK || option == nullptr) {
            log << "Failed to get the setting of " << feature << '\n';
            // One unreadable feature does not end the dump; the remaining ones still get their
            // lines.
            continue;
        }
        // The log is a plain file: a setting kept encrypted shows only whether it has a value.
        std::string security;
        if (TextAttribute(readAttribute, feature, kSecurityAttribute, security) &&
            IsEncryptedSecurity(security.c_str()))
            Line(log, feature, *option != '\0' ? "set" : "not set");
        else
            Line(log, feature, option);
    }
}

} // namespace Qvpf
