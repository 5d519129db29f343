// The render settings: hot cache, core device object, built-in defaults, derived values and
// applicability rules.
#include "render/settings/RmSettings.h"

#include <algorithm>
#include <cstring>

#include "core/interfaces/IDeviceModelMgr.h"
#include "render/base/RmPdev.h"

namespace Qvpf {

namespace {

// One setting's place in a default block. LookupDefaultSetting compares the ID as unsigned, so
// rows must ascend in that order for its binary search.
struct SettingFieldRow
{
    int16_t id; // 0 ends the table
    int16_t storedType;
    int16_t reportedType; // 0: as stored
    uint16_t offset;      // into the block
    int16_t capacity;     // string capacity in bytes
};

// A run of IDs whose rows live in one block. The scan takes the first range that contains an ID,
// so ranges must not overlap.
struct SettingIdRange
{
    uint16_t blockClass; // 0 DEVMODE, 1 common, 2 model
    uint16_t first;
    uint16_t last;
    const SettingFieldRow* fields; // null ends the table; sorted by ID
    uint16_t count;                // rows before the terminator
};

#include "render/settings/RmSettingTable.inc"

constexpr uint8_t kBlackAndWhiteDevice = 1;

// IDs are signed in the field rows; the table's IDs all lie below 0x8000.
static_assert(sizeof(kSettingIdRanges) / sizeof(kSettingIdRanges[0]) == 14);

// Handed out for a string nothing answers; never written.
constexpr char16_t kEmptyString[1] = {0};

struct HotTemplateRow
{
    uint16_t id;
    uint16_t type;
};
// The closing zero row stops the loops over the hot cache, which test the ID rather than a count.
// Rows must be numeric, since CacheRmSettings reads each one into a 32-bit variable.
constexpr HotTemplateRow kHotTemplate[kHotSettingCount] = {
    {455, kRmTypeByte},
    {270, kRmTypeByte},
    {454, kRmTypeByte},
    {1335, kRmTypeBool},
    {346, kRmTypeByte},
    {20, kRmTypeInt16},
    {21, kRmTypeInt16},
    {292, kRmTypeByte},
    {17, kRmTypeInt16},
    {1307, kRmTypeBool},
    {467, kRmTypeByte},
    {291, kRmTypeByte},
    {494, kRmTypeByte},
    {495, kRmTypeByte},
    {493, kRmTypeByte},
    {496, kRmTypeByte},
    {0, 0},
};

constexpr uint32_t kFormStreamVersion = 0x01010802;

bool InRange(uint16_t id, uint16_t first, uint16_t last)
{
    return id >= first && id <= last;
}

// Settings whose default is not taken from the image. 1307, for instance, lies in 1281 to 1376, so
// when the core does not answer, it falls to ZeroSettingValue.
bool IsBitSetting(uint16_t id)
{
    return InRange(id, 1281, 1376) || InRange(id, 2305, 2560) || InRange(id, 4097, 4160) ||
           InRange(id, 4609, 4640);
}

uint32_t WidthOfLookupType(uint16_t type)
{
    // A width of 0 marks a type the defaults cannot hand out, and LookupDefaultSetting then
    // reports the row as not found. A string counts 8 bytes because the value receives a pointer.
    switch (type) {
    case kRmTypeBool:
    case kRmTypeInt32:
    case kRmTypeUInt32:
    case kRmTypeLong:
        return 4;
    case kRmTypeInt16:
    case kRmTypeUInt16:
        return 2;
    case kRmTypeString:
    case kRmTypeLogFont:
        return 8;
    case kRmTypeByte:
        return 1;
    default:
        return 0;
    }
}

// The width a hot entry copies by its own type.
uint32_t WidthOfHotType(uint16_t type)
{
    // Unlike WidthOfLookupType, an unlisted type counts as 4 bytes here, so a hot read does not
    // end up with a width of 0.
    switch (type) {
    case kRmTypeInt16:
    case kRmTypeUInt16:
        return 2;
    case kRmTypeByte:
        return 1;
    default:
        return 4;
    }
}

const uint8_t* BlockOf(uint16_t blockClass, const RmPdev* pdev)
{
    // Only kind 1 takes the mono blocks; 2, 18 and a missing PDEV take the colour ones.
    const bool mono = pdev != nullptr && pdev->colorDeviceKind == kBlackAndWhiteDevice;
    switch (blockClass) {
    case 0:
        return mono ? kDevmodeBlockMono : kDevmodeBlockColor;
    case 1:
        return kCommonBlock;
    default:
        return mono ? kModelBlockMono : kModelBlockColor;
    }
}

IDeviceModelMgr* CoreOf(const RmPdev* pdev)
{
    return pdev != nullptr ? pdev->deviceModel : nullptr;
}

void StoreU32(void* value, uint32_t word)
{
    std::memcpy(value, &word, sizeof(word));
}

// A controlling or deciding setting as a 16-bit value.
bool ReadU16Setting(uint16_t id, RmPdev* pdev, uint16_t valueType, uint16_t* out)
{
    // The nonzero width fixes the read at 16 bits. The settings read through here have no rule of
    // their own, so the call back into GetRmSetting ends after one level.
    uint16_t type = valueType;
    uint32_t width = 2;
    uint64_t value = 0;
    if (GetRmSetting(id, pdev, &type, &width, &value) != kRmSettingOk)
        return false;
    *out = static_cast<uint16_t>(value);
    return true;
}

// The derived rules of 346 and 8205 over a value already read.
void ApplyDerivedRules(uint16_t id, RmPdev* pdev, void* value)
{
    // Any ID other than 346 takes the 336 branch, so callers must filter with IsDerived first. For
    // 346 with a value of 1, a resolution of 1200 stores 0, while 600 or a failed read leaves the
    // 1.
    uint16_t decider = 0;
    if (id == kRmSettingHighResolutionOnly) {
        if (ReadU16Setting(kRmSettingResolution, pdev, kRmTypeInt16, &decider) && decider != 600)
            StoreU32(value, 0);
    } else if (ReadU16Setting(kRmSettingFormCreation, pdev, kRmTypeUInt16, &decider) &&
               decider == 1) {
        StoreU32(value, kFormStreamVersion);
    }
}

bool IsDerived(uint16_t id)
{
    return id == kRmSettingHighResolutionOnly || id == kRmSettingStreamVersion;
}

} // namespace

// Finds the range by a linear scan, then the row by binary search. A model row with offset 16
// points 16 bytes into the mono or the colour model block, depending on the device. A miss has a
// null location.
DefaultSettingLookup LookupDefaultSetting(const RmPdev* pdev, uint16_t id)
{
    DefaultSettingLookup result;
    const SettingIdRange* range = kSettingIdRanges;
    while (range->fields != nullptr && !InRange(id, range->first, range->last))
        ++range;
    if (range->fields == nullptr)
        return result;
    const SettingFieldRow* end = range->fields + range->count;
    const SettingFieldRow* row =
        std::lower_bound(range->fields, end, id, [](const SettingFieldRow& r, uint16_t wanted) {
            return static_cast<uint16_t>(r.id) < wanted;
        });
    // The search gives the first row not below the ID, so an ID in a gap lands on its neighbour;
    // the equality test turns that into a miss.
    if (row == end || static_cast<uint16_t>(row->id) != id)
        return result;
    const auto type =
        static_cast<uint16_t>(row->reportedType != 0 ? row->reportedType : row->storedType);
    const uint32_t width = WidthOfLookupType(type);
    if (width == 0)
        return result;
    result.found = true;
    result.type = type;
    result.width = width;
    result.capacity = static_cast<uint16_t>(row->capacity);
    result.location = BlockOf(range->blockClass, pdev) + row->offset;
    return result;
}

uint32_t ReadDefaultSetting(uint16_t id, const RmPdev* pdev, const uint16_t* type, uint32_t* width,
                            uint16_t capacity, void* value, const uint8_t* location)
{
    if (type == nullptr || value == nullptr || width == nullptr || location == nullptr)
        return kRmSettingUnavailable;
    // 311 has a default only where the first four bytes of the defaults of 309 and 310 agree.
    if (id == 311) {
        const DefaultSettingLookup a = LookupDefaultSetting(pdev, 309);
        const DefaultSettingLookup b = LookupDefaultSetting(pdev, 310);
        if (!a.found || !b.found || std::memcmp(a.location, b.location, 4) != 0)
            return kRmSettingUnavailable;
    }
    if (id == 14 || InRange(id, 392, 403) || IsBitSetting(id))
        return kRmSettingUnavailable;
    // A string is handed out as a pointer into the image, not copied, so the caller must neither
    // write through it nor free it.
    if (*type == kRmTypeString) {
        const void* text = location;
        std::memcpy(value, &text, sizeof(text));
        uint32_t bytes = 0;
        // Counts whole 16-bit units up to a zero unit or the capacity. "A4" stops at 4 bytes, and
        // the width becomes 6 with the terminator.
        while (bytes + 1 < capacity && (location[bytes] != 0 || location[bytes + 1] != 0))
            bytes += 2;
        *width = bytes + 2;
        return kRmSettingOk;
    }
    // The incoming width says how many bytes to copy; the 0 left behind is what GetRmSetting
    // reports for a numeric default.
    std::memcpy(value, location, *width);
    *width = 0;
    return kRmSettingOk;
}

uint32_t ZeroSettingValue(uint16_t id, void* value, uint16_t type, uint32_t width)
{
    // The ID cases come before the type switch and hold whatever type was asked. With a colour
    // mode of 1, CheckSettingApplies refuses the colour settings and admits the mono ones.
    if (id == kRmSettingColorMode) {
        const uint16_t one = 1;
        std::memcpy(value, &one, sizeof(one));
        return kRmSettingOk;
    }
    if (id == 29244 || id == 29245) {
        const uint32_t tenThousand = 10000;
        // 10000 fits in two bytes, so a width of 2 still holds it whole; 0 or anything above 4
        // writes four bytes.
        std::memcpy(value, &tenThousand, width == 0 || width > 4 ? 4 : width);
        return kRmSettingOk;
    }
    switch (type) {
    case kRmTypeBool:
    case kRmTypeInt32:
    case kRmTypeUInt32:
    case 7:
    case kRmTypeLong:
        StoreU32(value, 0);
        return kRmSettingOk;
    case kRmTypeInt16:
    case kRmTypeUInt16:
        std::memset(value, 0, 2);
        return kRmSettingOk;
    case kRmTypeByte:
        std::memset(value, 0, 1);
        return kRmSettingOk;
    default:
        return kRmSettingUnavailable;
    }
}

// A setting may fall under two rules: 280 needs a colour mode other than 1 and also 2 or 4 in
// setting 293. An ID without a rule gives 1 without reading anything.
int CheckSettingApplies(uint16_t id, RmPdev* pdev)
{
    // Each rule: which controlling settings it reads and what they must hold.
    const bool needsMode293 =
        InRange(id, 273, 288) || id == 291 || id == 1303 || id == 1304 || id == 1832 || id == 1833;
    const bool needsColour =
        InRange(id, 278, 281) || id == 291 || InRange(id, 392, 400) || id == 1317;
    const bool needsMono = id == 454 || id == 1308 || id == 1311 || id == 1318;
    uint16_t control = 0;
    if (needsColour || needsMono) {
        if (!ReadU16Setting(kRmSettingColorMode, pdev, kRmTypeUInt16, &control))
            return 3;
        // One comparison serves both groups, which share no ID: a colour setting fails when the
        // mode is 1, a mono setting when it is not. 454 with mode 2 compares false with false and
        // gives 2.
        if (needsColour == (control == 1))
            return 2;
    }
    if (needsMode293) {
        if (!ReadU16Setting(293, pdev, kRmTypeUInt16, &control))
            return 3;
        if (control != 2 && control != 4)
            return 2;
    }
    if (id == 1307) {
        if (!ReadU16Setting(271, pdev, kRmTypeUInt16, &control))
            return 3;
        // Only the low byte counts: 0x0108 passes as 8.
        if ((control & 0xFF) != 8)
            return 2;
    }
    return 1;
}

uint32_t IsSettingApplicable(uint16_t id, RmPdev* pdev)
{
    return CheckSettingApplies(id, pdev) == 1 ? kRmSettingOk : kRmSettingUnavailable;
}

int NotApplicableSettingValue(uint16_t id, void* value)
{
    // These lists must cover each ID that CheckSettingApplies can refuse; for one left out,
    // QueryRmSetting would report a setting that merely does not apply as missing.
    size_t bytes = 0;
    if (id == 273 || InRange(id, 392, 400) || id == 1303 || id == 1304 || id == 1307 ||
        id == 1308 || id == 1311 || id == 1317 || id == 1318)
        bytes = 4;
    else if (InRange(id, 274, 288) || id == 291)
        bytes = 2;
    else if (id == 454)
        bytes = 1;
    else if (id == 1832 || id == 1833)
        bytes = 8;
    else
        return 3;
    std::memset(value, 0, bytes);
    return 0;
}

// Sources are tried in order: hot cache, core, default image, then ZeroSettingValue. The derived
// and applicability rules run last, over what the later sources gave. Type and width are written
// back only on success.
uint32_t GetRmSetting(uint16_t id, RmPdev* pdev, uint16_t* type, uint32_t* width, void* value)
{
    if (type == nullptr || width == nullptr || value == nullptr)
        return kRmSettingUnavailable;
    if (id != 0 && pdev != nullptr) {
        // Entries not in use are passed over, which lets CacheRmSettings fill the cache through
        // this same function. A hit returns without the rules below, since they ran when the entry
        // was filled.
        for (const HotSettingEntry* entry = pdev->hotSettings; entry->id != 0; ++entry) {
            if (entry->inUse != 1 || entry->id != id)
                continue;
            if (*width >= 1 && *width <= 4) {
                std::memcpy(value, &entry->value, *width);
            } else {
                const uint32_t hotWidth = WidthOfHotType(entry->type);
                std::memcpy(value, &entry->value, hotWidth);
                *type = entry->type;
                *width = hotWidth;
            }
            return kRmSettingOk;
        }
    }

    const DefaultSettingLookup row = LookupDefaultSetting(pdev, id);
    uint16_t workType = kRmTypeUInt16;
    uint32_t workWidth = 2; // a setting without a row is asked as a 16-bit value
    if (*width != 0) {
        workType = *type;
        workWidth = *width;
    } else if (row.found) {
        workType = row.type;
        workWidth = row.width;
    }

    IDeviceModelMgr* core = CoreOf(pdev);
    uint32_t status = kRmSettingOk;
    bool defaultAnswered = false;
    uint32_t defaultWidth = workWidth;
    // Records whether the image supplied the value, because the width reported at the end depends
    // on it.
    const auto fromDefaults = [&] {
        if (row.found && ReadDefaultSetting(id, pdev, &workType, &defaultWidth, row.capacity, value,
                                            row.location) == kRmSettingOk) {
            defaultAnswered = true;
            return kRmSettingOk;
        }
        return ZeroSettingValue(id, value, workType, workWidth);
    };
    if (workType == kRmTypeString) {
        const WCHAR* text = nullptr;
        if (core != nullptr && core->GetDdmItemStringPtr(nullptr, 0, id, &text) == S_OK &&
            text != nullptr) {
            std::memcpy(value, &text, sizeof(text));
        } else {
            // Points the value at an empty string before the defaults are tried, so it is readable
            // even when they have none.
            const void* empty = kEmptyString;
            std::memcpy(value, &empty, sizeof(empty));
            status = fromDefaults();
        }
    } else if (workType == kRmTypeLogFont) {
        // Neither the core nor the defaults are asked for a log font: up to 8 zeroed bytes count
        // as success.
        std::memset(value, 0, workWidth > 8 ? 8 : workWidth);
    } else {
        // The core answers 32 bits and the low bytes are kept, so 0x0102 read at width 1 gives
        // 0x02.
        int32_t answer = 0;
        if (core != nullptr && core->GetDdmItemInt(nullptr, 0, id, &answer) == S_OK)
            std::memcpy(value, &answer, workWidth < 4 ? workWidth : 4);
        else
            status = fromDefaults();
    }

    // Derived settings skip the applicability test. For the others, a value that does not apply,
    // or whose controlling setting cannot be read, is replaced by its zero.
    if (status == kRmSettingOk) {
        if (IsDerived(id))
            (void)ApplyDerivedSetting(id, pdev, value);
        else if (IsSettingApplicable(id, pdev) != kRmSettingOk)
            status = ZeroSettingValue(id, value, workType, workWidth);
    }
    if (status != kRmSettingOk)
        return status;
    *type = workType;
    *width = defaultAnswered ? (workType == kRmTypeString ? defaultWidth : 0) : workWidth;
    return kRmSettingOk;
}

uint32_t ApplyDerivedSetting(uint16_t id, RmPdev* pdev, void* value)
{
    ApplyDerivedRules(id, pdev, value);
    return kRmSettingOk;
}

uint32_t GetDerivedSettingValue(uint16_t id, RmPdev* pdev, uint16_t, uint32_t, void* value)
{
    ApplyDerivedRules(id, pdev, value);
    return kRmSettingOk;
}

uint32_t SetRmSetting(uint16_t id, RmPdev* pdev, uint32_t value)
{
    // The default table decides which IDs may be written, though the value goes to the core. The
    // string and log font test comes before the core test, so those writes succeed even without a
    // core.
    const DefaultSettingLookup row = LookupDefaultSetting(pdev, id);
    if (!row.found)
        return kRmSettingUnavailable;
    if (row.type == kRmTypeString || row.type == kRmTypeLogFont)
        return kRmSettingOk;
    IDeviceModelMgr* core = CoreOf(pdev);
    if (core == nullptr)
        return kRmSettingUnavailable;
    return core->SetDdmItemInt(nullptr, 0, id, static_cast<int32_t>(value)) == S_OK
               ? kRmSettingOk
               : kRmSettingUnavailable;
}

uint64_t QueryRmSetting(RmPdev* pdev, uint16_t id, uint16_t type, uint32_t width)
{
    uint64_t value = 0;
    if (GetRmSetting(id, pdev, &type, &width, &value) != kRmSettingOk)
        return kRmSettingMissing;
    // GetRmSetting may already have applied the rule; a second pass gives the same result, as it
    // stores a fixed value or nothing.
    if (IsDerived(id)) {
        (void)GetDerivedSettingValue(id, pdev, type, width, &value);
        return value;
    }
    // GetRmSetting treats "does not apply" and "cannot be read" alike, so the check runs again to
    // tell them apart.
    switch (CheckSettingApplies(id, pdev)) {
    case 1:
        return value;
    case 2:
        return NotApplicableSettingValue(id, &value) == 0 ? value : kRmSettingMissing;
    default:
        return kRmSettingMissing;
    }
}

uint64_t GetRmSettingValue(RmPdev* pdev, uint16_t id, uint16_t type)
{
    // GetRmSetting could still answer from the defaults without a PDEV; this reader gives 0
    // instead.
    if (pdev == nullptr)
        return 0;
    uint32_t width = 0;
    switch (type) {
    case kRmTypeBool:
    case kRmTypeInt32:
    case kRmTypeUInt32:
        width = 4;
        break;
    case kRmTypeInt16:
    case kRmTypeUInt16:
        width = 2;
        break;
    case kRmTypeByte:
        width = 1;
        break;
    case kRmTypeString:
        width = 8;
        break;
    default:
        return 0;
    }
    uint64_t value = 0;
    if (GetRmSetting(id, pdev, &type, &width, &value) != kRmSettingOk)
        return 0;
    return value;
}

void CacheRmSettings(RmPdev* pdev, bool fill)
{
    if (pdev == nullptr)
        return;
    // The entries are all reset before the first one is read, so that a refill does not answer
    // from old values.
    for (size_t i = 0; i < kHotSettingCount; ++i)
        pdev->hotSettings[i] = {0, kHotTemplate[i].id, kHotTemplate[i].type, 0};
    pdev->shellFlags &= ~kShellHotSettingsCached;
    if (!fill)
        return;
    // Entries join the cache as they are read, so later ones can use earlier ones: 454 finds the
    // colour mode, 270, already cached. An entry that cannot be read stays out of use and is
    // looked up in full each time.
    for (HotSettingEntry* entry = pdev->hotSettings; entry->id != 0; ++entry) {
        uint16_t type = entry->type;
        uint32_t width = WidthOfHotType(entry->type);
        uint32_t value = 0;
        if (GetRmSetting(entry->id, pdev, &type, &width, &value) == kRmSettingOk) {
            entry->inUse = 1;
            entry->value = value;
        }
    }
    pdev->shellFlags |= kShellHotSettingsCached;
}

} // namespace Qvpf
