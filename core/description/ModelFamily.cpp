// The model family of a device description and the family lists.
#include "core/description/ModelFamily.h"

#include <algorithm>
#include <string>

#include "core/description/CDXDAccess.h"
#include "core/util/NumberText.h"

namespace Qvpf {

namespace {

// Reduces a description's model id to its family and tests families against two fixed tables. The
// tables hold masked values, so callers pass what GetModelIdFamily returned, not a raw id.
constexpr uint16_t kFamilyMask = 0xFFF0;

// Must stay ascending, since the lookup is a binary search.
constexpr uint16_t kListedFamilies[] = {
    // sorted
    0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x840, 0x850, 0x860,
};

constexpr uint16_t kStorageFamilies[] = {
    // sorted
    0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x860,
};

} // namespace

uint16_t GetModelIdFamily(const CDeviceDescription_PlugIn& description)
{
    const CDXDAccess access(&description);
    std::string text;
    uint32_t modelId = 0;
    // The 0 returned here is in neither table.
    if (!access.GetValueOf(nullptr, "*ModelID:", 0, text) || !ParseUIntAutoBase(text, modelId))
        return 0;
    // "0x7C5" gives 0x7C0; bits above the sixteenth are dropped too.
    return static_cast<uint16_t>(modelId & kFamilyMask);
}

bool IsModelFamilyInList(uint16_t family)
{
    return std::binary_search(std::begin(kListedFamilies), std::end(kListedFamilies), family);
}

bool IsStorageModelFamily(uint16_t family)
{
    return std::binary_search(std::begin(kStorageFamilies), std::end(kStorageFamilies), family);
}

} // namespace Qvpf
