// The single-value and resolution capabilities of DeviceCapabilities, from the device model.
#include "ui/caps/CapsOther.h"

#include <cstring>
#include <string_view>

#include "core/interfaces/IDeviceModelMgr.h"
#include "ui/caps/CapsPaperBin.h"
#include "platform/WinPrintCore.h"

namespace Qvpf {

namespace {

// Answers DeviceCapabilities indexes about paper extents, resolutions, duplex, stapling, colour,
// collation, orientation, TrueType and N-up. Each Compute refuses an index its class does not
// handle, then reads current settings through the shared helpers or gives a fixed answer. Extents
// and resolutions are different: they first turn the option list of a feature into a member
// vector, which later calls reuse. A false return means no answer was given, so the result must
// not be read.
constexpr char kPaperSize[] = "PaperSize";
// Option filters as the device model defines them.
constexpr DWORD kExtentOptionFilter = 1;
constexpr DWORD kResolutionOptionFilter = 0;

struct ResolutionRow
{
    std::string_view keyword;
    int32_t dpi;
};
// Tested in this order.
constexpr ResolutionRow kResolutions[] = {
    {"DPI600", 600},
    {"DPI1200", 1200},
    {"DPI300", 300},
    {"DPI200", 200},
};

// The setting's current option; false when it cannot be read.
bool ReadSetting(IDeviceModelMgr& manager, const char* keyword, std::string_view& value)
{
    const char* option = nullptr;
    if (manager.GetCurrentOptionEx(nullptr, 0, keyword, &option) != S_OK || option == nullptr)
        return false;
    // The view owns no characters. It is good only while the string behind the manager's pointer
    // stands, so compare it at once and do not store it.
    value = option;
    return true;
}

// The fallback decides what an unreadable setting counts as, so the caller picks it to suit the
// question asked.
std::string_view SettingOr(IDeviceModelMgr& manager, const char* keyword, std::string_view fallback)
{
    std::string_view value;
    return ReadSetting(manager, keyword, value) ? value : fallback;
}

} // namespace

// --- Extents ---

bool CDevCap_xxxExtentCaps::Handles(WORD index)
{
    return index == kDcMinExtent || index == kDcMaxExtent;
}

bool CDevCap_xxxExtentCaps::LoadExtents()
{
    // An empty list also means "not built yet", so a load that found no usable paper asks the
    // manager again next time.
    if (!m_extents.empty())
        return true;
    std::vector<std::string> options;
    if (m_manager.GetOptionNames(kPaperSize, options, kExtentOptionFilter) != S_OK)
        return false;
    AddExtents(options);
    return true;
}

void CDevCap_xxxExtentCaps::AddExtents(const std::vector<std::string>& options)
{
    // An option without a readable dimension is passed over and does not fail the load.
    for (const std::string& option : options) {
        Extent extent;
        if (GetExtentOfOption(option, extent))
            m_extents.push_back(extent);
    }
}

bool CDevCap_xxxExtentCaps::GetExtentOfOption(const std::string& option, Extent& extent) const
{
    if (!ReadPaperDimension(m_manager, option, extent.width, extent.length))
        return false;
    // Thousandths of a millimetre become tenths, rounded down: 210000 × 297000 gives 2100 × 2970.
    extent.width /= 100;
    extent.length /= 100;
    return true;
}

DWORD CDevCap_xxxExtentCaps::MaxExtent() const
{
    // Width and length are searched separately, so the answer may match no single paper: 2100 ×
    // 2970 and 2500 × 2000 give 2500 × 2970.
    uint16_t width = 0;
    uint16_t length = 0;
    for (const Extent& extent : m_extents) {
        if (extent.width > width)
            width = static_cast<uint16_t>(extent.width);
        if (extent.length > length)
            length = static_cast<uint16_t>(extent.length);
    }
    // Length takes the high word and width the low word: 2970 and 2100 give 2970 × 65536 + 2100 =
    // 194644020.
    return static_cast<DWORD>(length) * 65536u + width;
}

DWORD CDevCap_xxxExtentCaps::MinExtent() const
{
    // Both start at the top of the 16-bit range so that the first smaller paper replaces them.
    uint16_t width = 0xFFFF;
    uint16_t length = 0xFFFF;
    for (const Extent& extent : m_extents) {
        if (extent.width < width)
            width = static_cast<uint16_t>(extent.width);
        if (extent.length < length)
            length = static_cast<uint16_t>(extent.length);
    }
    return static_cast<DWORD>(length) * 65536u + width;
}

bool CDevCap_xxxExtentCaps::Compute(WORD index, DWORD& result)
{
    if (!Handles(index) || !LoadExtents())
        return false;
    result = index == kDcMaxExtent ? MaxExtent() : MinExtent();
    return true;
}

// --- Resolutions ---

bool CDevCap_EnumResolutions::LoadResolutions()
{
    if (!m_pairs.empty())
        return true;
    std::vector<std::string> options;
    if (m_manager.GetOptionNames("Resolution", options, kResolutionOptionFilter) != S_OK)
        return false;
    for (const std::string& option : options) {
        for (const ResolutionRow& row : kResolutions) {
            // The whole keyword must match, so the order of the table does not change the answer.
            // Pairs keep the order of the options.
            if (option == row.keyword) {
                m_pairs.push_back({row.dpi, row.dpi});
                break;
            }
        }
    }
    return true;
}

bool CDevCap_EnumResolutions::Compute(WORD index, void* output, DWORD& result)
{
    if (!Handles(index) || !LoadResolutions())
        return false;
    if (output != nullptr)
        FillResolutions(output);
    result = static_cast<DWORD>(m_pairs.size());
    return true;
}

void CDevCap_EnumResolutions::FillResolutions(void* output) const
{
    auto* out = static_cast<BYTE*>(output);
    for (const Pair& pair : m_pairs) {
        // The bytes are copied because the caller's buffer has no promised alignment. It must hold
        // eight bytes for each pair.
        std::memcpy(out, &pair.x, sizeof(pair.x));
        std::memcpy(out + sizeof(pair.x), &pair.y, sizeof(pair.y));
        out += sizeof(pair.x) + sizeof(pair.y);
    }
}

// --- Single values ---

bool CDevCap_Duplex::Compute(WORD index, DWORD& result)
{
    std::string_view value;
    if (!Handles(index) || !ReadSetting(m_manager, "DuplexOption", value))
        return false;
    // A readable value other than exactly "True" counts as 0.
    result = value == "True" ? 1 : 0;
    return true;
}

bool CDevCap_Staple::Compute(WORD index, DWORD& result)
{
    if (!Handles(index))
        return false;
    std::string_view value;
    if (ReadSetting(m_manager, "Finisher", value))
        result = value == "None" ? 0 : 1;
    return true;
}

bool CDevCap_ColorDevice::Compute(WORD index, DWORD& result)
{
    if (!Handles(index))
        return false;
    std::string_view value;
    if (ReadSetting(m_manager, "pfsst_ImagerType", value))
        result = value == "Mono" ? 0 : 1;
    return true;
}

bool CDevCap_CollateCaps::Compute(WORD index, DWORD& result)
{
    if (!Handles(index))
        return false;
    result = 1;
    return true;
}

bool CDevCap_CollateCaps_PS::Compute(WORD index, DWORD& result)
{
    if (!Handles(index))
        return false;
    // The fallbacks matter here: an unreadable "HardDisk" counts as "True" and alone makes the
    // answer 1, while the other two count as "False" when unreadable.
    const bool none = SettingOr(m_manager, "%MetafileSpooling", "False") == "False" &&
                      SettingOr(m_manager, "HardDisk", "True") == "False" &&
                      SettingOr(m_manager, "RamDisk", "False") == "False";
    result = none ? 0 : 1;
    return true;
}

bool CDevCap_CollateCaps_PS::ComputeDeviceCollate(DWORD& value)
{
    // Spooling is left out on purpose of the question: with spooling "True" and both disks
    // "False", Compute answers 1 and this gives 0.
    const bool none = SettingOr(m_manager, "HardDisk", "True") == "False" &&
                      SettingOr(m_manager, "RamDisk", "False") == "False";
    value = none ? 0 : 1;
    return true;
}

bool CDevCap_OrientationCaps::Compute(WORD index, DWORD& result)
{
    if (!Handles(index))
        return false;
    result = kOrientationAnswer;
    return true;
}

bool CDevCap_TrueType::Compute(WORD index, DWORD& result)
{
    if (!Handles(index))
        return false;
    result = kTrueTypeAnswer;
    return true;
}

bool CDevCap_NupCaps::Compute(WORD index, void* output, DWORD& result)
{
    if (!Handles(index))
        return false;
    if (output != nullptr) {
        const DWORD one = kNupAnswer;
        std::memcpy(output, &one, sizeof(one));
    }
    result = kNupAnswer;
    return true;
}

} // namespace Qvpf
