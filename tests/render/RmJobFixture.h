// A render device over a core whose settings, feature options, description keys and feature
// ranges the test sets, for the job options, layout and placement tests.
#pragma once

#include <map>
#include <string>

#include "core/ddm/CDeviceModelMgrDdm.h"
#include "render/layout/RmJobLayout.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"

namespace QvTest {

// Feeds the job option and layout code with values a test chooses. CJobCore answers lookups from
// its maps and fails for what they do not hold, and CJobDevice joins it to a render device and
// fills in the settings of a basic job. A test changes the maps, directly or through Set, and then
// calls LoadOptions or Load, which look the values up at that moment. OnePageJobInfoLines and
// A4Page supply a matching expected text and page geometry.
class CJobCore final : public Qvpf::CDeviceModelMgrDdm
{
public:
    // SetDdmItemInt writes here too, so the code under test can change what it reads later.
    std::map<Qvpf::DdmItemId, int32_t> ints;
    std::map<std::string, std::string> options;
    std::map<std::string, std::string> keys;
    // The minimum comes first and the maximum second.
    std::map<std::string, std::pair<int32_t, int32_t>> ranges;

    HRESULT GetDdmItemInt(DEVMODEW*, DWORD, Qvpf::DdmItemId item, int32_t* value) override
    {
        // An item that is not in the map leaves the caller's value untouched.
        const auto it = ints.find(item);
        if (it == ints.end())
            return E_FAIL;
        *value = it->second;
        return S_OK;
    }
    HRESULT GetDdmItemStringPtr(DEVMODEW*, DWORD, Qvpf::DdmItemId, const WCHAR**) override
    {
        // String items fail whatever the test has set, so the callers take their path for a
        // missing string.
        return E_FAIL;
    }
    HRESULT SetDdmItemInt(DEVMODEW*, DWORD, Qvpf::DdmItemId item, int32_t value) override
    {
        ints[item] = value;
        return S_OK;
    }
    HRESULT GetCurrentOptionString(const std::string& feature, std::string& option) override
    {
        const auto it = options.find(feature);
        if (it == options.end())
            return E_FAIL;
        option = it->second;
        return S_OK;
    }
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override
    {
        const auto it = keys.find(keyword);
        if (it == keys.end())
            return E_FAIL;
        value = it->second;
        return S_OK;
    }
    HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                std::vector<std::string>& values) override
    {
        const auto it = ranges.find(feature);
        if (it == ranges.end())
            return E_FAIL;
        // For a range of {1, 999}, "*MinValue:" gives "1" and any other attribute name gives
        // "999". The colon is part of the name compared.
        values = {std::to_string(attribute == "*MinValue:" ? it->second.first : it->second.second)};
        return S_OK;
    }
};

// A one-sided, 1-up, portrait monochrome A4 job at 600 dpi unless a test changes a setting.
struct CJobDevice
{
    Qvpf::RmPdev pdev;
    CJobCore core;
    CJobDevice()
    {
        pdev.magic = pdev.closingMagic = Qvpf::kRmPdevMagic;
        pdev.colorDeviceKind = 2;
        // The device points at the core beside it in the same object, so a CJobDevice should stay
        // where it was built: the device in a copy would still use the first one's core.
        pdev.deviceModel = &core;
        // The core's maps are still empty at this call, so an item looked up in them now would
        // fail. The values below serve later lookups.
        Qvpf::CacheRmSettings(&pdev, false);
        // This assignment replaces the whole map. An item not listed here fails until a test sets
        // it.
        core.ints = {
            {7, 1},   {12, 1},  {16, 1},   {18, 0},   {20, 600}, {262, 9},  {263, 100},
            {264, 0}, {267, 0}, {270, 1},  {294, 0},  {295, 1},  {321, 0},  {332, 0},
            {333, 0}, {437, 0}, {1281, 0}, {1283, 0}, {1289, 0}, {1312, 0}, {1320, 0},
        };
    }
    void Set(uint16_t id, int32_t value) { core.ints[id] = value; }

    [[nodiscard]] int LoadOptions(Qvpf::RmJobOptions& options, const std::string& jobType = {})
    {
        Qvpf::RmJobData data;
        data.jobType = jobType;
        data.documentName = u"Report";
        return Qvpf::LoadJobOptions(options, &pdev, 0x02010000, &core, data);
    }
    [[nodiscard]] int Load(Qvpf::RmJobOptions& options, Qvpf::RmLayoutState& layout)
    {
        // The layout is worked out from the options, so they are loaded first. If that fails the
        // layout is left alone and the result is -1, whatever code LoadOptions gave.
        if (LoadOptions(options) != 0)
            return -1;
        return Qvpf::LoadLayoutState(layout, &pdev, options, &core);
    }
};

// The job-information lines of a one-page A4 print job without the extension, monochrome or in
// colour (a blank page counts no colours), each with its line prefix and end.
inline std::string OnePageJobInfoLines(const std::string& pdlVersion, bool colour = false)
{
    const std::string lines[] = {
        "VERSION=1.5.0",
        "BEGIN",
        "PDLTYPE=PDL[PCLXL]:VERSION[" + pdlVersion + "]",
        "JOBTYPE=PRINT",
        "STOREDJOBTYPE=IMMEDIATE",
        "JOBCOPIES=1",
        "PAGECOPIES=1",
        "DUPLEXTYPE=SIMPLEX",
        colour ? "COLORMODE=COLOR" : "COLORMODE=GRAYSCALE",
        "NUP=1",
        "POSTER=1",
        "BOOKLETTYPE=TYPE[NOBOOKLET]",
        "PAGEORDER=1TON",
        "STAPLE=OFF",
        "PUNCH=OFF",
        "SLIPSHEET=NOSLIPSHEET",
        "TONERSAVE=OFF",
        "PHYSICALPAGES=1",
        "LOGICALPAGES=1",
        "ESTIMATEDSHEETS=1",
        "PASSTHROUGH=OFF",
        "PAGEINFOBEGIN",
        colour ? "PAGEINFO=SIZE[210.0X297.0]:MODE[COLOR]:COLORS[0]:INTRAY[0]:DUPLEX[SIMPLEX]"
               : "PAGEINFO=SIZE[210.0X297.0]:MODE[MONOCHROME]:INTRAY[0]:DUPLEX[SIMPLEX]",
        "PAGEINFOEND",
        "END"};
    std::string text;
    // The entry "BEGIN" becomes "@PJL COMMENT QVJOBINFO BEGIN" and a line feed.
    for (const std::string& line : lines)
        text += "@PJL COMMENT QVJOBINFO " + line + "\n";
    return text;
}

// A4 portrait with 4.2 mm margins.
inline Qvpf::PageGeometry A4Page()
{
    // Lengths are in tenths of a millimetre. The printable width is 2100 less two margins of 42,
    // which is 2016, and the height is 2970 less 84, which is 2886.
    Qvpf::PageGeometry g;
    g.paperSizeId = 9;
    g.paperWidth = 2100;
    g.paperHeight = 2970;
    g.printableWidth = 2016;
    g.printableHeight = 2886;
    g.centredLeft = g.centredTop = 42;
    g.marginLeft = g.marginRight = g.marginTop = g.marginBottom = 42;
    return g;
}

} // namespace QvTest
