// Font substitution in both forms.
#include "ui/fonts/CFontSubstitute.h"

#include <algorithm>
#include <list>

#include "core/interfaces/IDataMgr.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "ui/fonts/FontSubTable.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Pairs installed TrueType fonts with a printer's device fonts, in one of two forms that Create
// chooses by the plug-in type. The PostScript form passes each choice straight to the data
// manager. The other form holds its table in m_map, from TrueType name to the device font's
// display name; LoadTable and SaveTable translate between display names and the internal names
// stored in the printer's data. EnumFonts has to run before the font lists are asked for, and
// edits to m_map reach the printer through SaveTable.
constexpr char16_t kTableValue[] = u"FontSubTable";
constexpr char16_t kTableSizeValue[] = u"FontSubTableSize";
constexpr int32_t kPrinterFeatureType = 2;

std::u16string FaceName(const LOGFONTW& font)
{
    // The search is bounded by the array, so a name that fills it without a NUL is still read
    // correctly.
    const WCHAR* name = font.lfFaceName;
    return std::u16string(name, std::find(name, name + LF_FACESIZE, u'\0'));
}

std::u16string FullName(const LOGFONTW& font)
{
    // The cast holds for fonts that come from EnumFontFamiliesW, which passes an ENUMLOGFONTW with
    // the LOGFONTW as its first member. A LOGFONTW from elsewhere must not be given here.
    const WCHAR* name = reinterpret_cast<const ENUMLOGFONTW&>(font).elfFullName;
    return std::u16string(name, std::find(name, name + LF_FULLFACESIZE, u'\0'));
}

int CALLBACK AddTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param)
{
    if ((type & TRUETYPE_FONTTYPE) != 0)
        reinterpret_cast<CFontSubstitute*>(param)->AddTrueTypeFont(FaceName(*font));
    // A non-zero answer keeps the enumeration going; 0 would end it at this font.
    return 1;
}

int CALLBACK AddDeviceFace(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD type,
                           LPARAM param)
{
    const DWORD flags = reinterpret_cast<const NEWTEXTMETRICW*>(metric)->ntmFlags;
    // The type is a set of bits, so the device bit alone does not rule out TrueType; that bit and
    // the PostScript OpenType flag are tested separately.
    if ((type & DEVICE_FONTTYPE) != 0 && (type & TRUETYPE_FONTTYPE) == 0 &&
        (flags & NTM_PS_OPENTYPE) == 0)
        reinterpret_cast<CFontSubstitutePS*>(param)->AddDeviceFont(FullName(*font));
    return 1;
}

int CALLBACK AddTrueTypeFullName(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param)
{
    if ((type & TRUETYPE_FONTTYPE) != 0)
        reinterpret_cast<CFontSubstitute*>(param)->AddTrueTypeFont(FullName(*font));
    return 1;
}

// A callback gets a single LPARAM, so the DC for the inner enumeration and the receiving object
// travel together.
struct CFamilyWalk
{
    HDC dc;
    CFontSubstitute* target;
};

// The outer enumeration, with no family named, answers one font per family. The inner one names
// the family and so reaches its individual faces, which are added by full name, such as "Arial"
// and "Arial Bold".
int CALLBACK EnumFamilyFaces(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param)
{
    if ((type & TRUETYPE_FONTTYPE) == 0)
        return 1;
    const auto& walk = *reinterpret_cast<const CFamilyWalk*>(param);
    const std::u16string family = FaceName(*font);
    (void)EnumFontFamiliesW(walk.dc, family.c_str(), AddTrueTypeFullName,
                            reinterpret_cast<LPARAM>(walk.target));
    return 1;
}

// The first value of a device font's attribute; false when it cannot be read or has none.
bool FontAttribute(IDataMgr& data, const std::string& font, const char* attribute,
                   std::u16string& value)
{
    std::vector<std::string> values;
    // On failure `value` is left as the caller set it.
    if (data.GetDeviceFontAttribute(font, attribute, values) != S_OK || values.empty())
        return false;
    value = Utf8ToWide(values.front());
    return true;
}

// Hands `each` every device font with its "DisplayName"; E_FAIL when the fonts cannot be listed
// or, after the fonts before it, at the first font without one.
template <typename Each>
HRESULT EachDisplayName(IDataMgr& data, Each each)
{
    std::vector<std::string> fonts;
    if (data.GetDeviceFontNames(fonts) != S_OK)
        return E_FAIL;
    for (const std::string& font : fonts) {
        std::u16string displayName;
        if (!FontAttribute(data, font, "DisplayName", displayName))
            return E_FAIL;
        each(font, std::move(displayName));
    }
    return S_OK;
}

} // namespace

// EnumFonts is run here on the finished object; called from the base constructor it would run the
// base version, as the derived part does not exist yet. A plug-in type that cannot be read selects
// CFontSubstituteUni, as does any value other than "PScript".
std::unique_ptr<CFontSubstitute> CFontSubstitute::Create(IDataMgr& data, HANDLE printer)
{
    std::string plugin;
    std::unique_ptr<CFontSubstitute> made;
    if (data.GetSetting("PluginType", plugin) == S_OK && plugin == "PScript")
        made = std::make_unique<CFontSubstitutePS>(data, printer, GetPrinterName(printer));
    else
        made = std::make_unique<CFontSubstituteUni>(data, printer);
    (void)made->EnumFonts();
    return made;
}

CFontSubstitute::CFontSubstitute(IDataMgr& data, HANDLE printer)
    : m_data(data), m_printer(printer), m_screen(GetDC(GetDesktopWindow()))
{}

CFontSubstitute::~CFontSubstitute()
{
    // A DC from GetDC goes back through ReleaseDC with the window it was taken for; DeleteDC is
    // for created ones, like the PostScript form's.
    if (m_screen != nullptr)
        (void)ReleaseDC(GetDesktopWindow(), m_screen);
}

// The text doubles as a marker: GetDeviceFontChoices lists it first, and SetSubstitute compares
// the chosen name with it to recognise "no substitution". Both have to take it from here for the
// comparison to hold.
std::u16string CFontSubstitute::DontSubstituteText()
{
    std::u16string text;
    (void)m_data.GetDisplayNameStr("DontSubstiture", text);
    return text;
}

void CFontSubstitute::SortUnique(std::vector<std::u16string>& names)
{
    std::sort(names.begin(), names.end());
    // std::unique removes equal neighbours only, hence the sort before it. SetDefaults also needs
    // the sorted order for its binary search.
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

HRESULT CFontSubstitute::GetDeviceFontChoices(std::vector<std::u16string>&)
{
    return S_OK;
}

// Appends to the list without clearing it, unlike the GetDeviceFontChoices of the derived forms.
HRESULT CFontSubstitute::GetTrueTypeFonts(std::vector<std::u16string>& list)
{
    if (m_trueType.empty())
        return E_FAIL;
    list.insert(list.end(), m_trueType.begin(), m_trueType.end());
    return S_OK;
}

HRESULT CFontSubstitute::GetSubstitute(const std::u16string&, std::u16string&)
{
    return S_OK;
}

HRESULT CFontSubstitute::SetSubstitute(const std::u16string&, const std::u16string&)
{
    return S_OK;
}

HRESULT CFontSubstitute::SaveTable()
{
    return S_OK;
}

HRESULT CFontSubstitute::LoadTable()
{
    return S_OK;
}

HRESULT CFontSubstitute::SetDefaults()
{
    return S_OK;
}

HRESULT CFontSubstitute::GetTable(FontSubstitutionMap&)
{
    return S_OK;
}

HRESULT CFontSubstitute::SetTable(FontSubstitutionMap& table)
{
    // Leaves the caller's map empty, as CFontSubstituteUni::SetTable does, though nothing is kept
    // here.
    table.clear();
    return S_OK;
}

void CFontSubstitute::AddTrueTypeFont(const std::u16string& name)
{
    m_trueType.push_back(name);
}

HRESULT CFontSubstitute::EnumFonts()
{
    SortUnique(m_trueType);
    return S_OK;
}

// The PostScript form.

CFontSubstitutePS::CFontSubstitutePS(IDataMgr& data, HANDLE printer,
                                     const std::u16string& printerName)
    : CFontSubstitute(data, printer)
{
    // Without a printer name there is no information context, and EnumFonts then skips the device
    // fonts.
    if (printerName.empty())
        return;
    // An information context answers questions about the printer's fonts without being a DC to
    // draw on.
    m_information = CreateICW(nullptr, printerName.c_str(), nullptr, nullptr);
    if (m_information != nullptr)
        (void)SetGraphicsMode(m_information, GM_ADVANCED);
}

CFontSubstitutePS::~CFontSubstitutePS()
{
    if (m_information != nullptr)
        (void)DeleteDC(m_information);
}

void CFontSubstitutePS::AddDeviceFont(const std::u16string& name)
{
    m_deviceFonts.push_back(name);
}

HRESULT CFontSubstitutePS::EnumFonts()
{
    // With no family named, one font per family is reported, so this form collects family names
    // where CFontSubstituteUni collects full face names.
    if (m_screen != nullptr)
        (void)EnumFontFamiliesW(m_screen, nullptr, AddTrueTypeFace, reinterpret_cast<LPARAM>(this));
    SortUnique(m_trueType);
    if (m_information != nullptr)
        (void)EnumFontFamiliesW(m_information, nullptr, AddDeviceFace,
                                reinterpret_cast<LPARAM>(this));
    SortUnique(m_deviceFonts);
    return S_OK;
}

HRESULT CFontSubstitutePS::GetDeviceFontChoices(std::vector<std::u16string>& list)
{
    list.clear();
    list.push_back(DontSubstituteText());
    list.insert(list.end(), m_deviceFonts.begin(), m_deviceFonts.end());
    return S_OK;
}

HRESULT CFontSubstitutePS::GetSubstitute(const std::u16string& trueType, std::u16string& device)
{
    const WCHAR* found = nullptr;
    const HRESULT hr = m_data.GetFontSubstitution(trueType.c_str(), &found);
    // Copied into the caller's string, so nothing depends on how long the data manager's pointer
    // stays valid. With no substitute the answer is an empty string, not the "no substitution"
    // text that CFontSubstituteUni gives.
    device = found != nullptr ? std::u16string(found) : std::u16string();
    return SUCCEEDED(hr) ? S_OK : E_FAIL;
}

HRESULT CFontSubstitutePS::SetSubstitute(const std::u16string& trueType,
                                         const std::u16string& device)
{
    // The marker text is never passed on as a font name; null goes in its place.
    const bool none = device == DontSubstituteText();
    const HRESULT hr =
        m_data.SetFontSubstitution(trueType.c_str(), none ? nullptr : device.c_str());
    return SUCCEEDED(hr) ? S_OK : E_FAIL;
}

// Writes no table of its own. It looks for the first feature of type 2 that has a
// "*PPDKeywordMap:" attribute and sets that feature's current setting again as its option string.
// Finding none counts as success.
HRESULT CFontSubstitutePS::SaveTable()
{
    std::vector<std::string> features;
    if (m_data.GetFeatureNames(features) != S_OK)
        return E_FAIL;
    for (const std::string& feature : features) {
        if (m_data.GetFeatureTypeStr(feature) != kPrinterFeatureType)
            continue;
        std::vector<std::string> map;
        if (m_data.GetFeatureAttribute(feature, "*PPDKeywordMap:", map) != S_OK || map.empty())
            continue;
        std::string value;
        if (m_data.GetSetting(feature, value) != S_OK)
            return E_FAIL;
        // Returns from inside the loop, so features after the first match are not touched.
        return m_data.SetCurrentOptionString(feature, value) == S_OK ? S_OK : E_FAIL;
    }
    return S_OK;
}

// The Unidrv form.

HRESULT CFontSubstituteUni::EnumFonts()
{
    if (m_screen != nullptr) {
        // A local is enough, because EnumFontFamiliesW makes its callbacks before it returns.
        CFamilyWalk walk{m_screen, this};
        (void)EnumFontFamiliesW(m_screen, nullptr, EnumFamilyFaces,
                                reinterpret_cast<LPARAM>(&walk));
    }
    SortUnique(m_trueType);
    return S_OK;
}

// Builds the lookup in either direction: internal to display name for LoadTable, display to
// internal for SaveTable. Fonts without a "*XFMName:" are left out, and when two fonts share a
// key, emplace keeps the first.
HRESULT CFontSubstituteUni::BuildNameMap(bool toDisplay,
                                         std::map<std::u16string, std::u16string>& names)
{
    return EachDisplayName(m_data, [&](const std::string& font, std::u16string displayName) {
        std::u16string internalName;
        if (!FontAttribute(m_data, font, "*XFMName:", internalName))
            return;
        if (toDisplay)
            names.emplace(std::move(internalName), std::move(displayName));
        else
            names.emplace(std::move(displayName), std::move(internalName));
    });
}

HRESULT CFontSubstituteUni::GetDeviceFontChoices(std::vector<std::u16string>& list)
{
    list.clear();
    list.push_back(DontSubstituteText());
    // On E_FAIL the list still holds the marker text and the names gathered up to that point.
    return EachDisplayName(m_data, [&](const std::string&, std::u16string displayName) {
        list.push_back(std::move(displayName));
    });
}

HRESULT CFontSubstituteUni::GetSubstitute(const std::u16string& trueType, std::u16string& device)
{
    const auto found = m_map.find(trueType);
    // A font missing from m_map is one without a substitute, the state in which SetSubstitute
    // leaves it after erasing its entry.
    device = found != m_map.end() ? found->second : DontSubstituteText();
    return S_OK;
}

HRESULT CFontSubstituteUni::SetSubstitute(const std::u16string& trueType,
                                          const std::u16string& device)
{
    if (device == DontSubstituteText())
        m_map.erase(trueType);
    else
        m_map[trueType] = device;
    return S_OK;
}

HRESULT CFontSubstituteUni::SaveTable()
{
    std::map<std::u16string, std::u16string> internal;
    (void)BuildNameMap(false, internal);
    FontSubPairs pairs;
    pairs.reserve(m_map.size());
    for (const auto& [trueType, display] : m_map) {
        const auto found = internal.find(display);
        // A display name without a known internal name is saved as an empty string, so the
        // TrueType font keeps its place in the table.
        pairs.emplace_back(trueType, found != internal.end() ? found->second : std::u16string());
    }
    std::vector<BYTE> value = BuildFontSubTable(pairs);
    // Taken before the vector is moved away, since its size afterwards cannot be relied on.
    const auto size = static_cast<DWORD>(value.size());
    // The table is written before its size; if this fails, the stored size is not touched.
    if (!SetPrinterDataBinaryVector(m_printer, u"", kTableValue, std::move(value)))
        return E_FAIL;
    return SetPrinterDataDword(m_printer, u"", kTableSizeValue, size) ? S_OK : E_FAIL;
}

HRESULT CFontSubstituteUni::LoadTable()
{
    std::vector<BYTE> value;
    (void)GetPrinterDataBinaryVector(m_printer, u"", kTableValue, value);
    std::map<std::u16string, std::u16string> display;
    (void)BuildNameMap(true, display);
    for (auto& [trueType, internal] : ParseFontSubTable(value)) {
        const auto found = display.find(internal);
        // Adds to m_map without clearing it, and emplace leaves an existing entry for the same
        // TrueType font as it is. An internal name that no device font has becomes an empty
        // display name.
        m_map.emplace(std::move(trueType),
                      found != display.end() ? found->second : std::u16string());
    }
    return S_OK;
}

HRESULT CFontSubstituteUni::SetDefaults()
{
    std::vector<std::u16string> installed;
    (void)GetTrueTypeFonts(installed);
    // Emptied before the device fonts are listed, so E_FAIL leaves no entries in memory, while the
    // table stored in the printer's data stays as it was.
    m_map.clear();
    std::vector<std::string> fonts;
    if (m_data.GetDeviceFontNames(fonts) != S_OK)
        return E_FAIL;
    for (const std::string& font : fonts) {
        std::list<std::u16string> substitutes;
        if (m_data.GetFontSubstitutes(font, substitutes) != S_OK)
            continue;
        std::u16string displayName;
        if (!FontAttribute(m_data, font, "DisplayName", displayName))
            continue;
        // Only substitutes that are installed are entered. If two device fonts both list "Arial",
        // the later one in the data manager's order wins, because the assignment overwrites.
        for (const std::u16string& substitute : substitutes)
            if (std::binary_search(installed.begin(), installed.end(), substitute))
                m_map[substitute] = displayName;
    }
    // With no match nothing is written, so a table already stored is not replaced by an empty one.
    return m_map.empty() ? S_OK : SaveTable();
}

HRESULT CFontSubstituteUni::GetTable(FontSubstitutionMap& table)
{
    table = m_map;
    return S_OK;
}

HRESULT CFontSubstituteUni::SetTable(FontSubstitutionMap& table)
{
    m_map = std::move(table);
    // A moved-from map is valid but its content is unspecified; clearing it makes sure the caller
    // gets an empty one.
    table.clear();
    return S_OK;
}

} // namespace Qvpf
