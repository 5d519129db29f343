// The colour and image-quality adapters.
#include "core/ddm/CDdmAdpt_Color.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/description/ModelFamily.h"
#include "core/util/NumberText.h"

namespace Qvpf {

namespace {

constexpr DdmItemId kColorKindItem = 5153;
constexpr DdmItemId kColorKindItems[] = {kColorKindItem, 5126};
// The constant answer of item 5126, which does not depend on any setting.
constexpr int32_t kFewColorCode = 516;

constexpr DdmItemId kAdjustObjectItems[] = {273};
constexpr int32_t kAdjustObjectValues[] = {0, 1, 2};
constexpr DdmItemId kPerObjectItem = 1314;

// The adjustment items read in groups; the first item of a group that reads other than 0 sets
// the group's bits.
struct AdjustGroup
{
    bool perObject; // item 1314 reads 1
    DdmItemId items[3];
    int32_t bits;
};
// When item 1314 reads 1, the first three rows apply and their bits add up: a non-zero 276 and a
// non-zero 285 give 2 | 4 = 6. Otherwise only the last row applies, and one non-zero item in it
// sets all three bits at once.
constexpr AdjustGroup kAdjustGroups[] = {
    {true, {275, 279, 283}, 1},
    {true, {276, 280, 284}, 2},
    {true, {277, 281, 285}, 4},
    {false, {274, 278, 282}, 7},
};

constexpr DdmItemId kTemperatureItems[] = {287};
// The position in this list is the item's code, so "6500K" is 1. Reordering or inserting entries
// changes what existing values mean; the same holds for the gamma names below.
constexpr const char* kTemperatures[] = {"5000K", "6500K", "9300K"};
constexpr DdmItemId kGammaItems[] = {288};
constexpr const char* kGammas[] = {"Lightest", "Light", "Standard", "Dark", "Darkest"};

constexpr DdmItemId kTonerSaveItem = 1320;
constexpr DdmItemId kTonerLevelItem = 29199;
constexpr DdmItemId kTonerSaveItems[] = {kTonerSaveItem, kTonerLevelItem};
// The levels of item 29199, from 1; any other code writes "Off".
constexpr const char* kTonerLevels[] = {"Light", "Lighter", "Lightest", "CustomSet"};

struct DensityRow
{
    DdmItemId item;
    const char* feature;
    int32_t shift;
};
// The shift gives the low, middle and high density of one colour a byte each (bits 0, 8 and 16
// upward), so the values of a colour's three items never overlap.
constexpr DensityRow kDensities[] = {
    {392, "LowDensity_Cyan", 0},       {393, "MiddleDensity_Cyan", 8},
    {394, "HighDensity_Cyan", 16},     {395, "LowDensity_Magenta", 0},
    {396, "MiddleDensity_Magenta", 8}, {397, "HighDensity_Magenta", 16},
    {398, "LowDensity_Yellow", 0},     {399, "MiddleDensity_Yellow", 8},
    {400, "HighDensity_Yellow", 16},   {401, "LowDensity_Black", 0},
    {402, "MiddleDensity_Black", 8},   {403, "HighDensity_Black", 16},
};
// Keep these in step with the rows of kDensities: an item listed here without a row there would be
// offered but fail every read and write.
constexpr DdmItemId kDensityItems[] = {392, 393, 394, 395, 396, 397, 398, 399, 400, 401, 402, 403};
// Level -3 to 3 by bit 1 to 64; bit 8 is level 0.
constexpr const char* kDensityLevels[] = {"-3", "-2", "-1", "0", "1", "2", "3"};
// The index of "0" in kDensityLevels. It is both the offset that turns a level into an index and
// the fallback for levels and bits that match nothing.
constexpr int32_t kDensityLevelZero = 3;

constexpr DdmItemId kNegativeImageItem = 29215;
constexpr int32_t kTrueFirst[] = {1, 0};

constexpr DdmItemId kIcmItems[] = {293};
constexpr int32_t kIcmValues[] = {1, 2, 3, 4};
constexpr int32_t kGeneralMode = 2;
// Codes 1, 3 and 4 of the expert mode.
struct IcmRow
{
    int32_t code;
    const char* adjustment;
};
// Code 2 has no row because it stands for the general mode, which needs no adjustment option.
constexpr IcmRow kIcmAdjustments[] = {
    {1, "CMSAdjustment"}, {3, "ICMAdjustment"}, {4, "ComplementaryColorConversion"}};

constexpr DdmItemId kGradationItems[] = {1366};
constexpr int32_t kOffOn[] = {0, 1};

// Gives null for an item outside the table, which callers must check. The row is static data, so
// the pointer stays valid.
const DensityRow* DensityOf(DdmItemId item)
{
    const auto row = std::find_if(std::begin(kDensities), std::end(kDensities),
                                  [&](const DensityRow& r) { return r.item == item; });
    return row != std::end(kDensities) ? row : nullptr;
}

} // namespace

// --- Colour kind ---

CDdmAdpt_FewColorPrint::CDdmAdpt_FewColorPrint(IDeviceModelMgr& owner, DdmValueKind kind,
                                               uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kColorKindItems)
{}

// The settings passed in are ignored: the PDL kind comes from the manager's current option, even
// when the caller hands over a devmode of its own.
HRESULT CDdmAdpt_FewColorPrint::GetItemInt(DEVMODEW*, DWORD, DdmItemId item, int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    if (item != kColorKindItem) {
        *value = kFewColorCode;
        return S_OK;
    }
    std::string pdlKind;
    // A read that doesn't answer exactly S_OK counts as "not PCL", so item 5153 then reads 1 and
    // the call still succeeds.
    if (Owner().GetCurrentOptionString("PDLKind", pdlKind) != S_OK)
        pdlKind.clear();
    *value = pdlKind != "PCL" ? 1 : 0;
    return S_OK;
}

HRESULT CDdmAdpt_FewColorPrint::SetItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t)
{
    // A write is accepted so that callers setting every item don't stop here, but nothing is
    // stored: one item is constant and the other follows the PDL kind.
    return S_OK;
}

// --- Object adjustment ---

CDdmAdpt_AdjustObject::CDdmAdpt_AdjustObject(IDeviceModelMgr& owner, DdmValueKind kind,
                                             uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kAdjustObjectItems, kAdjustObjectValues)
{}

// The value is not stored anywhere; it is worked out on each read from the adjustment items, which
// are read through the manager with the same settings.
HRESULT CDdmAdpt_AdjustObject::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                          int32_t* value)
{
    int32_t perObject = 0;
    // Item 1314 decides which groups count, so without it there is no answer and the read fails.
    if (value == nullptr || FAILED(ReadItem(devmode, devmodeSize, kPerObjectItem, perObject)))
        return E_FAIL;
    int32_t bits = 0;
    for (const AdjustGroup& group : kAdjustGroups) {
        // Only rows of the current mode are looked at; any value of item 1314 other than 1 selects
        // the common row.
        if (group.perObject != (perObject == 1))
            continue;
        for (const DdmItemId item : group.items) {
            int32_t adjustment = 0;
            // An adjustment item that can't be read counts as 0 instead of failing the whole read,
            // so devices lacking some of the items still get an answer.
            if (SUCCEEDED(ReadItem(devmode, devmodeSize, item, adjustment)) && adjustment != 0) {
                bits |= group.bits;
                // One non-zero item settles the group, so the remaining ones need no read.
                break;
            }
        }
    }
    *value = bits;
    return S_OK;
}

HRESULT CDdmAdpt_AdjustObject::SetItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t)
{
    // Accepted without effect, because the value only reflects other items; those have to be set
    // to change it.
    return S_OK;
}

// --- Codes by PDL kind ---

CDdmAdpt_PdlCodeTable::CDdmAdpt_PdlCodeTable(IDeviceModelMgr& owner, DdmValueKind kind,
                                             uint32_t size, std::span<const DdmItemId> item,
                                             const char* postScriptFeature,
                                             const char* otherFeature,
                                             std::span<const char* const> options)
    : CDdmAdpt_Listed(owner, kind, size, item), m_postScriptFeature(postScriptFeature),
      m_otherFeature(otherFeature), m_options(options)
{}

// Reads and writes both choose their feature here, from the same settings, so a value goes back to
// the feature it came from as long as the PDL kind stays the same. Only "PS" selects the
// PostScript feature; every other kind, an empty one included, takes the other. Null means the
// kind could not be read.
const char* CDdmAdpt_PdlCodeTable::Feature(const DEVMODEW* devmode, DWORD devmodeSize) const
{
    std::string_view pdlKind;
    if (FAILED(ReadOption(devmode, devmodeSize, "PDLKind", pdlKind)))
        return nullptr;
    return pdlKind == "PS" ? m_postScriptFeature : m_otherFeature;
}

HRESULT CDdmAdpt_PdlCodeTable::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                          int32_t* value)
{
    const char* feature = Feature(devmode, devmodeSize);
    if (value == nullptr || feature == nullptr)
        return E_FAIL;
    std::string_view option;
    (void)ReadOption(devmode, devmodeSize, feature, option); // unreadable: no option matches
    // The comparison is by text, and the position found is the code: with the temperature list,
    // "9300K" reads as 2.
    const auto found = std::find(m_options.begin(), m_options.end(), option);
    if (found == m_options.end())
        return E_FAIL;
    *value = static_cast<int32_t>(found - m_options.begin());
    return S_OK;
}

HRESULT CDdmAdpt_PdlCodeTable::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                          int32_t value)
{
    const char* feature = Feature(devmode, devmodeSize);
    // The range test must come before the value is used as an index. For the three temperatures, 0
    // to 2 pass and everything else fails without a write.
    if (feature == nullptr || value < 0 || value >= static_cast<int32_t>(m_options.size()))
        return E_FAIL;
    return WriteOption(devmode, devmodeSize, feature, m_options[static_cast<size_t>(value)]);
}

// The codes are generated from the option list itself, so they follow its length; the base class
// was given no value list.
bool CDdmAdpt_PdlCodeTable::GetItemValues(DdmItemId, std::vector<int32_t>& values)
{
    for (size_t code = 0; code < m_options.size(); ++code)
        values.push_back(static_cast<int32_t>(code));
    return true;
}

CDdmAdpt_ColorTemperature::CDdmAdpt_ColorTemperature(IDeviceModelMgr& owner, DdmValueKind kind,
                                                     uint32_t size)
    : CDdmAdpt_PdlCodeTable(owner, kind, size, kTemperatureItems, "RGBColorTemperature",
                            "ProColorTemperature", kTemperatures)
{}

CDdmAdpt_GammaCorrection::CDdmAdpt_GammaCorrection(IDeviceModelMgr& owner, DdmValueKind kind,
                                                   uint32_t size)
    : CDdmAdpt_PdlCodeTable(owner, kind, size, kGammaItems, "RGBGammaCorrection",
                            "ProGammaCorrection", kGammas)
{}

// --- Toner save ---

CDdmAdpt_TonerSave::CDdmAdpt_TonerSave(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kTonerSaveItems)
{}

// Both items are views of the one feature TonerSave: item 1320 reduces it to off or on, item 29199
// gives the level. With the option "Lightest" they read 1 and 3.
HRESULT CDdmAdpt_TonerSave::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                       int32_t* value)
{
    std::string_view option;
    // The item is tested before the read, so an item of another adapter fails without touching the
    // settings.
    if (value == nullptr || (item != kTonerSaveItem && item != kTonerLevelItem) ||
        FAILED(ReadOption(devmode, devmodeSize, "TonerSave", option)))
        return E_FAIL;
    if (item == kTonerSaveItem) {
        *value = option == "Off" ? 0 : 1;
        return S_OK;
    }
    // Without levels, "On" stands for the middle one.
    *value = option == "On" ? 2 : 0;
    // "Off" and unknown options match no name and keep the 0 set above; a level name gives its
    // position plus one, so "Light" is 1 and "CustomSet" is 4.
    for (size_t level = 0; level < std::size(kTonerLevels); ++level) {
        if (option == kTonerLevels[level])
            *value = static_cast<int32_t>(level) + 1;
    }
    return S_OK;
}

// What gets written depends on pfsst_TonerSave, which says whether the device has levels ("On") or
// just a switch ("Off"), and on whether toner save is on already. An item of another adapter is
// the sole failure reported.
HRESULT CDdmAdpt_TonerSave::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                       int32_t value)
{
    if (item != kTonerSaveItem && item != kTonerLevelItem)
        return E_FAIL;
    std::string_view text;
    const bool levels =
        SUCCEEDED(ReadOption(devmode, devmodeSize, "pfsst_TonerSave", text)) && text == "On";
    const bool switchOnly = text == "Off";
    // Stays 0, meaning off, if item 1320 can't be read.
    int32_t on = 0;
    (void)ReadItem(devmode, devmodeSize, kTonerSaveItem, on);

    // Null means there is nothing to write. That happens when toner save is switched on while a
    // level is already active, which keeps a chosen "Light" from turning into "Lighter", and when
    // a level is set on a device without levels.
    const char* option = nullptr;
    if (item == kTonerSaveItem) {
        if (value == 0)
            option = "Off";
        else if (switchOnly)
            option = "On";
        else if (on == 0)
            option = "Lighter"; // on with levels: the middle one; already on stays as it is
    } else if (levels) {
        // Codes are one above the array index: 3 writes "Lightest", while 0 and 5 both write
        // "Off". The range test keeps the index inside the array.
        option = value >= 1 && value <= static_cast<int32_t>(std::size(kTonerLevels))
                     ? kTonerLevels[value - 1]
                     : "Off";
    }
    // What the write answered is not passed on.
    if (option != nullptr)
        (void)WriteOption(devmode, devmodeSize, "TonerSave", option);
    return S_OK;
}

bool CDdmAdpt_TonerSave::GetItemValues(DdmItemId item, std::vector<int32_t>& values)
{
    // These match what GetItemInt can return: 0 and 1 for the switch, 0 for off and 1 to 4 for the
    // levels.
    if (item == kTonerSaveItem)
        values.insert(values.end(), {0, 1});
    else if (item == kTonerLevelItem)
        values.insert(values.end(), {0, 1, 2, 3, 4});
    return true;
}

// --- Densities ---

CDdmAdpt_FixedQuality::CDdmAdpt_FixedQuality(IDeviceModelMgr& owner, DdmValueKind kind,
                                             uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kDensityItems)
{}

// A level becomes a single bit, moved into the byte of its density. For item 393, the option "-1"
// has index 2, so bit 4, and reads as 4 << 8 = 1024.
HRESULT CDdmAdpt_FixedQuality::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          int32_t* value)
{
    const DensityRow* row = DensityOf(item);
    std::string_view option;
    if (value == nullptr || row == nullptr ||
        FAILED(ReadOption(devmode, devmodeSize, row->feature, option)))
        return E_FAIL;
    // The conversion is unsigned; the cast to int32_t turns a wrapped 4294967295 back into -1, so
    // negative levels pass the range test below.
    const auto level = static_cast<int32_t>(StringToULong(std::string(option)));
    // Levels outside -3 to 3 count as 0.
    const int32_t index = level >= -3 && level <= 3 ? level + kDensityLevelZero : kDensityLevelZero;
    *value = (1 << index) << row->shift;
    return S_OK;
}

// The reverse of GetItemInt: the value is shifted down and matched against the seven bits. For
// item 396, 8192 >> 8 is 32, the bit at index 5, so "2" is written.
HRESULT CDdmAdpt_FixedQuality::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          int32_t value)
{
    const DensityRow* row = DensityOf(item);
    if (row == nullptr)
        return E_FAIL;
    const int32_t bit = value >> row->shift;
    // A value with no bit, several bits or a bit outside the seven matches nothing and writes
    // level "0" instead of failing.
    size_t index = kDensityLevelZero;
    for (size_t i = 0; i < std::size(kDensityLevels); ++i) {
        if (bit == 1 << i)
            index = i;
    }
    return WriteOption(devmode, devmodeSize, row->feature, kDensityLevels[index]);
}

// Lists the seven bits in the item's own byte, so item 394 runs from 65536 to 4194304. An item
// without a row gets the unshifted bits.
bool CDdmAdpt_FixedQuality::GetItemValues(DdmItemId item, std::vector<int32_t>& values)
{
    const DensityRow* row = DensityOf(item);
    const int32_t shift = row != nullptr ? row->shift : 0;
    for (size_t i = 0; i < std::size(kDensityLevels); ++i)
        values.push_back((1 << i) << shift);
    return true;
}

// --- Negative image ---

CDdmAdpt_NegativeImage::CDdmAdpt_NegativeImage(IDeviceModelMgr& owner, DdmValueKind kind,
                                               uint32_t size)
    : CDdmAdapter(owner, kind, size)
{
    // Taken once: the item exists or not for the manager's life.
    const char* imager = nullptr;
    // The null test has to stand before strcmp. A failed read or any imager other than "Mono"
    // leaves the item out. The option text is compared here and not kept, so how long the pointer
    // lasts doesn't matter.
    m_mono = owner.GetCurrentOption("pfsst_ImagerType", &imager) == S_OK && imager != nullptr &&
             std::strcmp(imager, "Mono") == 0;
}

void CDdmAdpt_NegativeImage::GetItemList(std::vector<DdmItemId>& items)
{
    // The list is the one place where m_mono counts; the read and write below go to the
    // NegativeImage feature whichever imager was found.
    if (m_mono)
        items.push_back(kNegativeImageItem);
}

HRESULT CDdmAdpt_NegativeImage::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                           int32_t* value)
{
    std::string_view option;
    if (value == nullptr || FAILED(ReadOption(devmode, devmodeSize, "NegativeImage", option)))
        return E_FAIL;
    *value = option == "True" ? 1 : 0;
    return S_OK;
}

HRESULT CDdmAdpt_NegativeImage::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                           int32_t value)
{
    // Only 1 turns the option on. Any other number, such as 2 or -1, writes "False".
    return WriteOption(devmode, devmodeSize, "NegativeImage", value == 1 ? "True" : "False");
}

bool CDdmAdpt_NegativeImage::GetItemValues(DdmItemId, std::vector<int32_t>& values)
{
    values.insert(values.end(), std::begin(kTrueFirst), std::end(kTrueFirst));
    return true;
}

// --- Colour management ---

CDdmAdpt_ICMMode::CDdmAdpt_ICMMode(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kIcmItems, kIcmValues)
{}

// One value covers two features: GraphicsMode picks general or expert, and only for expert does
// ImageAdjustmentMode decide the code. "Expert" with "ICMAdjustment" reads as 3; "General" reads
// as 2 whatever the adjustment is.
HRESULT CDdmAdpt_ICMMode::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                     int32_t* value)
{
    std::string_view mode;
    // An empty mode is treated like a failed read, since no code can be derived from it; the
    // adjustment below follows the same rule.
    if (value == nullptr || FAILED(ReadOption(devmode, devmodeSize, "GraphicsMode", mode)) ||
        mode.empty())
        return E_FAIL;
    if (mode == "General") {
        *value = kGeneralMode;
        return S_OK;
    }
    if (mode != "Expert")
        return S_OK;
    std::string_view adjustment;
    if (FAILED(ReadOption(devmode, devmodeSize, "ImageAdjustmentMode", adjustment)) ||
        adjustment.empty())
        return E_FAIL;
    for (const IcmRow& row : kIcmAdjustments) {
        if (adjustment == row.adjustment)
            *value = row.code;
    }
    return S_OK;
}

HRESULT CDdmAdpt_ICMMode::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId, int32_t value)
{
    // Codes 1, 3 and 4 need both features: the mode is switched to "Expert" because reads look at
    // the adjustment only then. The result returned is that of the adjustment write alone.
    for (const IcmRow& row : kIcmAdjustments) {
        if (row.code == value) {
            (void)WriteOption(devmode, devmodeSize, "GraphicsMode", "Expert");
            return WriteOption(devmode, devmodeSize, "ImageAdjustmentMode", row.adjustment);
        }
    }
    // Reached by code 2 and by every code without a row. ImageAdjustmentMode keeps its old option,
    // which reads ignore while the mode is "General".
    return WriteOption(devmode, devmodeSize, "GraphicsMode", "General");
}

// --- Gradation ---

CDdmAdpt_GradationEnhance::CDdmAdpt_GradationEnhance(IDeviceModelMgr& owner, DdmValueKind kind,
                                                     uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kGradationItems, kOffOn)
{}

HRESULT CDdmAdpt_GradationEnhance::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                              int32_t* value)
{
    // For the listed model families the option has the opposite sense. The family comes from the
    // same settings as the option, so both describe the same device even when the caller passes
    // its own devmode.
    const bool inverted = IsModelFamilyInList(ItemModelFamily(devmode, devmodeSize));
    std::string_view option;
    if (value == nullptr || FAILED(ReadOption(devmode, devmodeSize, "GradationCorrection", option)))
        return E_FAIL;
    *value = (option == "On") != inverted ? 1 : 0;
    return S_OK;
}

HRESULT CDdmAdpt_GradationEnhance::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                              int32_t value)
{
    const bool inverted = IsModelFamilyInList(ItemModelFamily(devmode, devmodeSize));
    // Mirrors the read: on a listed family 0 writes "On" and reads back as 0, elsewhere 1 does so
    // and reads back as 1. A number other than 0 and 1 writes "Off" in both cases.
    const bool on = inverted ? value == 0 : value == 1;
    return WriteOption(devmode, devmodeSize, "GradationCorrection", on ? "On" : "Off");
}

} // namespace Qvpf
