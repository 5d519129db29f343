// Loading and applying the DEVMODE-emulation rules of the driver's .cfg file.
#include "core/config/DmeRules.h"

#include <iterator>
#include <span>

#include "core/util/AsciiText.h"
#include "core/util/CHandleOwner.h"
#include "platform/WinFile.h"
#include "platform/WinIni.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// Pairs the part of a key after the dot with the driver-side number it stands for: "TRAY2" in
// "bin.TRAY2=" gives 3.
struct CDmeValueName
{
    std::u16string_view name;
    int32_t value;
};

// The values are the bits of DEVMODE's dmFields. Each one becomes the driver value of a mapping in
// the "fields" item, and ApplyDmeFieldRules uses it as a mask.
constexpr CDmeValueName kFieldNames[] = {
    {u"ORIENTATION", 0x1},     {u"PAPERSIZE", 0x2},       {u"PAPERLENGTH", 0x4},
    {u"PAPERWIDTH", 0x8},      {u"SCALE", 0x10},          {u"COPIES", 0x100},
    {u"DEFAULTSOURCE", 0x200}, {u"PRINTQUALITY", 0x400},  {u"COLOR", 0x800},
    {u"DUPLEX", 0x1000},       {u"YRESOLUTION", 0x2000},  {u"TTOPTION", 0x4000},
    {u"COLLATE", 0x8000},      {u"FORMNAME", 0x10000},    {u"ICMMETHOD", 0x800000},
    {u"ICMINTENT", 0x1000000}, {u"MEDIATYPE", 0x2000000}, {u"DITHERTYPE", 0x4000000},
};

constexpr CDmeValueName kCollateNames[] = {{u"COLLATE_TRUE", 1}, {u"COLLATE_FALSE", 0}};

// InitDmeBinItem builds the starting bin list from its own array of the same numbers in the same
// order, so a bin added here belongs there too.
constexpr CDmeValueName kBinNames[] = {
    {u"AUTO", 7},
    {u"TRAY1", 1},
    {u"TRAY2", 3},
    {u"TRAY3", 2},
    {u"TRAY4", 257},
    {u"PRINTER", 259},
    {u"MANUAL", 4},
    {u"MANUAL_CONFIRM", 260},
    {u"LARGECAPACITY", 11},
    {u"LARGECAPACITY2", 268},
    {u"TRAY3_LARGE", 261},
    {u"TRAY4_LARGE", 262},
    {u"INTERPORSER", 264},
    {u"TRAY2-1", 265},
    {u"TRAY2-2", 266},
    {u"TRAY2-3", 267},
    {u"TRAY1_LCASSETTE", 269},
    {u"TRAY2_LCASSETTE", 270},
    {u"TRAY1_LARGE", 272},
    {u"TRAY2_LARGE", 271},
};

constexpr CDmeValueName kMediaNames[] = {
    {u"PAPER_NORMAL", 513},  {u"PAPER_THICK", 514},   {u"PAPER_SUPERTHICK", 515},
    {u"PAPER_OHP", 516},     {u"PAPER_DEFINE1", 526}, {u"PAPER_DEFINE2", 527},
    {u"PAPER_DEFINE3", 528}, {u"PAPER_DEFINE4", 529}, {u"PAPER_DEFINE5", 530},
};

// Built-in (driver, Windows) pairs, loaded when an item's WindowsValue is 1.
constexpr DmeMapping kBuiltInBin[] = {
    {7, 7},     {1, 14},    {1, 8},     {1, 9},     {3, 3},     {2, 2},     {257, 257},
    {259, 259}, {4, 4},     {4, 5},     {4, 6},     {4, 11},    {4, 10},    {260, 260},
    {11, 11},   {268, 268}, {261, 261}, {262, 262}, {264, 264}, {265, 265}, {266, 266},
    {267, 267}, {269, 269}, {270, 270}, {272, 272}, {271, 271},
};
constexpr DmeMapping kBuiltInMedia[] = {
    {513, 1}, {514, 3}, {515, 2}, {516, 2}, {526, 13}, {527, 14}, {528, 15}, {529, 16}, {530, 17},
};

// Which keys an item reads.
constexpr uint32_t kKeyMerge = 1;
// These are single bits, combined in a row's key mask. A key whose bit is not in the row is
// ignored even when the file has it.
constexpr uint32_t kKeyMode = 2;
constexpr uint32_t kKeyDefault = 4;
constexpr uint32_t kKeyWindowsValue = 8;

// Decides how ReadItem treats the value names of a row: which side of a mapping the number in the
// file changes, and whether repeated keys add up or the last one counts.
enum class EValueKind
{
    None,
    Single, // a value name sets the Windows value of its one mapping
    List    // every entry of a value name adds or updates a mapping
};

// The fixed description of one item: its starting numbers, the keys it accepts and its value
// lists. InitTableItem copies the numbers into a DmeItem, and ReadItem uses the rest to interpret
// the file.
struct CDmeItemRow
{
    std::u16string_view name;
    int16_t id;
    uint32_t keys;
    int16_t merge;
    uint16_t defaultValue;
    int16_t mode;
    int16_t windowsValue;
    EValueKind kind;
    std::span<const CDmeValueName> values;
    // Replaces the starting mappings when WindowsValue is 1; empty for items that have no such
    // list.
    std::span<const DmeMapping> builtIn;
};

// The row position is also the item's index in the loaded rules, so the order must agree with the
// kDme index constants; the assertion below checks only the number of rows. The starting numbers
// for bin and color are set by the shared initialisers and must be kept equal there.
constexpr CDmeItemRow kDmeItemTable[] = {
    {u"fields", 6, 0, -1, 0xFFFF, -1, -1, EValueKind::Single, kFieldNames, {}},
    {u"collate", 18, kKeyMerge | kKeyDefault, 1, 0, -1, -1, EValueKind::Single, kCollateNames, {}},
    {u"resolution", 14, kKeyMerge | kKeyMode | kKeyDefault, 1, 0, 0, -1, EValueKind::None, {}, {}},
    {u"bin", 13, kKeyMerge | kKeyDefault | kKeyWindowsValue, 1, 0, -1, 0, EValueKind::List,
     kBinNames, kBuiltInBin},
    {u"media", 24, kKeyMerge | kKeyDefault | kKeyWindowsValue, 0, 0, -1, 0, EValueKind::List,
     kMediaNames, kBuiltInMedia},
    {u"color", 15, kKeyMode, -1, 0xFFFF, 0, -1, EValueKind::None, {}, {}},
};
static_assert(std::size(kDmeItemTable) == kDmeItemCount);

// A global-heap copy of the pairs, differs set where the values differ; null when memory is
// short.
DmeMapping* CopyMappings(std::span<const DmeMapping> pairs)
{
    auto* mappings = static_cast<DmeMapping*>(GlobalAlloc(GPTR, pairs.size() * sizeof(DmeMapping)));
    if (mappings == nullptr)
        return nullptr;
    for (size_t i = 0; i < pairs.size(); ++i)
        mappings[i] = {pairs[i].driverValue, pairs[i].windowsValue,
                       static_cast<uint8_t>(pairs[i].driverValue != pairs[i].windowsValue)};
    return mappings;
}

// Expects a zeroed item, since the mapping fields are left alone when the row has no value names.
// That is the case for "resolution", which ends with a null array and still counts as initialised.
int32_t InitTableItem(size_t index, DmeItem* item)
{
    if (item == nullptr)
        return kDmeMissing;
    const CDmeItemRow& row = kDmeItemTable[index];
    item->id = row.id;
    item->merge = row.merge;
    item->defaultValue = row.defaultValue;
    item->mode = row.mode;
    item->windowsValue = row.windowsValue;
    // "fields" starts with one (bit, 0) mapping per bit name, media with identity mappings of
    // its values, collate with (0, 0) and (1, 1).
    std::vector<DmeMapping> pairs;
    if (index == kDmeCollate)
        pairs = {{0, 0, 0}, {1, 1, 0}};
    else
        for (const CDmeValueName& value : row.values)
            pairs.push_back({value.value, index == kDmeFields ? 0 : value.value, 0});
    if (pairs.empty())
        return kDmeOk;
    // CopyMappings marks unequal pairs as differing, which would hit all "fields" entries, such as
    // (0x800, 0); hence the reset below.
    DmeMapping* mappings = CopyMappings(pairs);
    if (mappings == nullptr)
        return kDmeNoMemory;
    for (size_t i = 0; i < pairs.size(); ++i)
        mappings[i].differs = 0; // initial mappings never count as differing
    item->mappings = mappings;
    item->mappingCount = static_cast<uint16_t>(pairs.size());
    return kDmeOk;
}

int32_t InitItem(size_t index, DmeItem* item)
{
    // Bin and color come from the helpers the render module shares.
    if (index == kDmeBin)
        return InitDmeBinItem(item);
    if (index == kDmeColor)
        return InitDmeColorItem(item);
    return InitTableItem(index, item);
}

// The key text "<a>.<b>=" as a string; empty when it cannot be made.
std::u16string DottedKey(std::u16string_view a, std::u16string_view b)
{
    // The views need not end in NUL, but FormatDottedKey takes NUL-terminated texts, so both are
    // copied first.
    const std::u16string first(a);
    const std::u16string second(b);
    CLocalMemory<WCHAR> text(FormatDottedKey(first.c_str(), second.c_str()));
    return text ? std::u16string(text.Get()) : std::u16string();
}

// The number of the last entry matching the key; false when there is none or it is no number.
bool LastNumber(const std::vector<std::u16string>& entries, std::u16string_view key,
                uint32_t& number)
{
    // With a repeated key the last entry decides: "bin.merge=0" followed by "bin.merge=1" gives 1.
    // If that last entry is no number, the result is false and an earlier valid one is not used.
    std::u16string value;
    if (key.empty() || FindSectionEntry(1, true, entries, key, value) == 0)
        return false;
    return ParseNumberW(value, &number) == 1;
}

// Works in a fixed order: plain keys first, because WindowsValue selects the built-in list; then
// that list, because it replaces the whole array; then the value names, so that entries from the
// file change or extend whichever list is in place.
void ReadItem(const CDmeItemRow& row, const std::vector<std::u16string>& entries, DmeItem& item)
{
    struct CKeyField
    {
        uint32_t mask;
        std::u16string_view name;
    };
    constexpr CKeyField kKeys[] = {{kKeyMerge, u"merge"},
                                   {kKeyMode, u"mode"},
                                   {kKeyDefault, u"default"},
                                   {kKeyWindowsValue, u"WindowsValue"}};
    for (const CKeyField& key : kKeys) {
        uint32_t number = 0;
        if ((row.keys & key.mask) == 0 ||
            !LastNumber(entries, DottedKey(row.name, key.name), number))
            continue;
        // Only the low 16 bits are kept, and the signed fields reinterpret them: 65535 is stored
        // as -1 in merge, but stays 65535 in the default value.
        const auto low = static_cast<uint16_t>(number);
        switch (key.mask) {
        case kKeyMerge:
            item.merge = static_cast<int16_t>(low);
            break;
        case kKeyMode:
            item.mode = static_cast<int16_t>(low);
            break;
        case kKeyDefault:
            item.defaultValue = low;
            break;
        default:
            item.windowsValue = static_cast<int16_t>(low);
            break;
        }
        item.changed = 1;
    }

    // The test also passes only for rows with a built-in list, so an item without one keeps its
    // mappings.
    if (item.windowsValue == 1 && !row.builtIn.empty()) {
        // A failed copy keeps the initial mappings rather than leaving none.
        if (DmeMapping* builtIn = CopyMappings(row.builtIn)) {
            (void)GlobalFree(item.mappings);
            item.mappings = builtIn;
            item.mappingCount = static_cast<uint16_t>(row.builtIn.size());
        }
    }

    for (const CDmeValueName& name : row.values) {
        const std::u16string key = DottedKey(row.name, name.name);
        if (key.empty())
            continue;
        // Here the name picks the mapping by its driver value and the number becomes the Windows
        // value: "fields.COLOR=1" changes (0x800, 0) to (0x800, 1).
        if (row.kind == EValueKind::Single) {
            uint32_t number = 0;
            if (!LastNumber(entries, key, number))
                continue;
            for (uint16_t i = 0; i < item.mappingCount; ++i)
                if (item.mappings[i].driverValue == name.value) {
                    item.mappings[i].windowsValue = static_cast<int32_t>(number);
                    break;
                }
            item.changed = 1;
            continue;
        }
        std::u16string value;
        // Positions are 1-based, so the search resumes at the entry after the last hit. Thus
        // "bin.TRAY1=8" and "bin.TRAY1=9" both take effect, and Windows values 8 and 9 each lead
        // to driver value 1.
        for (size_t at = FindSectionEntry(1, false, entries, key, value); at != 0;
             at = FindSectionEntry(at + 1, false, entries, key, value)) {
            // An entry that is no number is skipped without ending the search for further ones.
            uint32_t number = 0;
            if (ParseNumberW(value, &number) == 1 &&
                SetFieldMapping(name.value, static_cast<int32_t>(number), &item.mappingCount,
                                &item.mappings) == 1)
                item.changed = 1;
        }
    }
}

} // namespace

// Releases from the inside out: mapping arrays, item array, then the rules block. Null items and
// null mapping arrays are accepted, so rules that were only partly built can be released too.
void FreeDmeRules(DmeRules* rules)
{
    if (rules == nullptr)
        return;
    if (rules->items != nullptr) {
        for (uint16_t i = 0; i < rules->itemCount; ++i)
            if (rules->items[i].mappings != nullptr)
                (void)GlobalFree(rules->items[i].mappings);
        (void)GlobalFree(rules->items);
    }
    (void)GlobalFree(rules);
}

// Null means the file is absent or memory ran short. A file without the section still yields
// usable rules, holding the starting values with present at 0. The second parameter has no effect.
CDmeRulesOwner LoadDmeRules(const WCHAR* configPath, int32_t /*flag*/)
{
    if (configPath == nullptr || *configPath == 0 ||
        GetFileAttributesW(configPath) == INVALID_FILE_ATTRIBUTES)
        return nullptr;

    CDmeRulesOwner rules(static_cast<DmeRules*>(GlobalAlloc(GPTR, sizeof(DmeRules))));
    if (!rules)
        return nullptr;
    rules->items = static_cast<DmeItem*>(GlobalAlloc(GPTR, kDmeItemCount * sizeof(DmeItem)));
    if (rules->items == nullptr)
        return nullptr;
    // The count is set before the items are initialised, so that a release after a failure halfway
    // covers the arrays already made; the remaining items are still zeroed.
    rules->itemCount = kDmeItemCount;
    for (size_t i = 0; i < kDmeItemCount; ++i)
        if (InitItem(i, &rules->items[i]) != kDmeOk)
            return nullptr;

    constexpr std::u16string_view kSection = u"DME,1";
    rules->present = IniSectionExists(configPath, kSection) ? 1 : 0;
    if (rules->present == 0)
        return rules;
    const std::vector<std::u16string> entries = ReadDmeSection(configPath, kSection);
    if (entries.empty())
        return rules;

    // Table row and item share the index, so each item is read with the row it was initialised
    // for.
    for (size_t i = 0; i < kDmeItemCount; ++i)
        ReadItem(kDmeItemTable[i], entries, rules->items[i]);
    uint32_t formdb = 0;
    // Only the low 8 bits are kept, so a mode of 256 would be stored as 0.
    if (LastNumber(entries, DottedKey(u"formdb", u"mode"), formdb))
        rules->formdbMode = static_cast<uint8_t>(formdb);
    return rules;
}

// Translates a Windows value by the item's list. The built-in bin list holds (4, 11) and (11, 11),
// so 11 becomes 4. Without a match a nonzero default is returned, otherwise the value itself: with
// default 0, 300 stays 300. Items without a list, such as "resolution" and "color", give
// kDmeMissing.
int32_t MapDmeValue(const DmeItem* item, int32_t value, int32_t* mapped)
{
    if (item == nullptr || mapped == nullptr || item->mappings == nullptr)
        return kDmeMissing;
    // A mapping that changes the value wins over an identity mapping of the same Windows value.
    for (bool differingOnly : {true, false})
        for (uint16_t i = 0; i < item->mappingCount; ++i) {
            const DmeMapping& mapping = item->mappings[i];
            if ((!differingOnly || mapping.differs != 0) && mapping.windowsValue == value) {
                *mapped = mapping.driverValue;
                return kDmeOk;
            }
        }
    *mapped = item->defaultValue != 0 ? item->defaultValue : value;
    return kDmeOk;
}

// Runs in three steps, later ones overriding earlier ones: the "fields" rules, the collate bit,
// then the bits of resolution, bin and media. With the starting rules, 0x2000003 keeps 0x3, gains
// 0x8000, 0x2400 and 0x200, and loses 0x2000000, which gives 0xA603.
int32_t ApplyDmeFieldRules(const DmeRules* rules, DWORD dmFields, int16_t dmCollate,
                           DWORD* newFields)
{
    if (rules == nullptr || newFields == nullptr || rules->items == nullptr ||
        rules->itemCount < kDmeItemCount)
        return kDmeMissing;
    // The work is done on a copy, so the caller's output is written only on success.
    DWORD fields = dmFields;
    const DmeItem& fieldItem = rules->items[kDmeFields];
    for (uint16_t i = 0; i < fieldItem.mappingCount && fieldItem.mappings != nullptr; ++i) {
        const DmeMapping& mapping = fieldItem.mappings[i];
        const auto bit = static_cast<DWORD>(mapping.driverValue);
        // 1 removes the bit and 2 adds it. Other numbers, including the initial 0, leave it as the
        // application set it.
        if (mapping.windowsValue == 1)
            fields &= ~bit;
        else if (mapping.windowsValue == 2)
            fields |= bit;
    }

    constexpr DWORD kCollateBit = 0x8000;
    int32_t collate = 0;
    if (const int32_t result = MapDmeValue(&rules->items[kDmeCollate], dmCollate, &collate);
        result != kDmeOk)
        return result;
    switch (rules->items[kDmeCollate].merge) {
    case 2:
        fields = collate == 0 ? fields | kCollateBit : fields & ~kCollateBit;
        break;
    case 1:
        fields |= kCollateBit;
        break;
    case 0:
        fields &= ~kCollateBit;
        break;
    default:
        // Other merge numbers, such as -1, keep what the "fields" rules left.
        break;
    }

    const struct
    {
        // The resolution entry covers two bits, 0x400 for PRINTQUALITY and 0x2000 for YRESOLUTION,
        // which are switched together.
        size_t item;
        DWORD bits;
    } merged[] = {{kDmeResolution, 0x2400}, {kDmeBin, 0x200}, {kDmeMedia, 0x2000000}};
    // Unlike collate, there is no number here that leaves the bits alone: 1 sets them and
    // everything else clears them.
    for (const auto& [item, bits] : merged)
        fields = rules->items[item].merge == 1 ? fields | bits : fields & ~bits;

    *newFields = fields;
    return kDmeOk;
}

// Changes the values only; the matching dmFields bits are the business of ApplyDmeFieldRules. Each
// member is written as soon as it is mapped, so after an error the earlier ones may already hold
// driver values.
int32_t MapDmeDevmodeValues(const DmeRules* rules, DEVMODEW* devmode)
{
    if (rules == nullptr || devmode == nullptr || rules->items == nullptr ||
        rules->itemCount < kDmeItemCount)
        return kDmeMissing;
    int32_t value = 0;
    if (const int32_t r = MapDmeValue(&rules->items[kDmeCollate], devmode->dmCollate, &value);
        r != kDmeOk)
        return r;
    devmode->dmCollate = static_cast<SHORT>(value);
    if (const int32_t r = MapDmeValue(&rules->items[kDmeBin], devmode->dmDefaultSource, &value);
        r != kDmeOk)
        return r;
    devmode->dmDefaultSource = static_cast<SHORT>(value);
    if (const int32_t r = MapDmeValue(&rules->items[kDmeMedia],
                                      static_cast<int32_t>(devmode->dmMediaType), &value);
        r != kDmeOk)
        return r;
    devmode->dmMediaType = static_cast<DWORD>(value);
    return kDmeOk;
}

int32_t GetDmeItemMerge(const DmeRules* rules, size_t itemIndex, int16_t* merge)
{
    if (rules == nullptr || merge == nullptr || rules->items == nullptr)
        return kDmeMissing;
    // The range check relies on collate, resolution, bin and media being neighbours in the item
    // order. "fields" and "color" lie outside it and accept no merge key.
    if (itemIndex < kDmeCollate || itemIndex > kDmeMedia || itemIndex >= rules->itemCount)
        return kDmeBadIndex;
    *merge = rules->items[itemIndex].merge;
    return kDmeOk;
}

// Accepts bare digits or a 0x prefix with hex digits: "0x1F" gives 31. Signs, blanks and trailing
// text make it return 0, and the output is then unchanged.
int32_t ParseNumberW(std::u16string_view text, uint32_t* value)
{
    if (value == nullptr || text.empty())
        return 0;
    uint32_t base = 10;
    // At least one character must follow the prefix. A lone "0x" is therefore read as decimal and
    // rejected at the "x".
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint32_t result = 0;
    for (const char16_t c : text) {
        uint32_t digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return 0;
        result = result * base + digit; // wraps at 32 bits, as the rules define
    }
    *value = result;
    return 1;
}

// 0 stands for an empty file as well as one that cannot be opened, and callers treat both as
// having no content. Sharing is for reading only, so the open also fails while another handle has
// write access.
uint32_t OpenAndGetFileSize(const WCHAR* path)
{
    if (path == nullptr)
        return 0;
    const CFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return 0;
    const DWORD size = GetFileSize(file.Get(), nullptr);
    return size == INVALID_FILE_SIZE ? 0 : size;
}

bool IniSectionExists(const WCHAR* path, std::u16string_view section)
{
    const uint32_t size = OpenAndGetFileSize(path);
    if (size == 0)
        return false;
    // The names never hold more characters than the file has bytes, plus the closing NULs.
    std::vector<WCHAR> buffer(size_t{size} + 2);
    // Windows returns the names one after another, each closed by a NUL, with an empty name at the
    // end; the loop steps over each name and its NUL.
    const DWORD length =
        GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()), path);
    for (size_t start = 0; start < length && start < buffer.size();) {
        const std::u16string_view name(buffer.data() + start);
        if (name.empty())
            break;
        if (EqualsAsciiNoCase(name, section))
            return true;
        start += name.size() + 1;
    }
    return false;
}

// Returns the raw "key=value" lines in order and keeps repeated keys, which the list items need to
// collect several mappings for one name.
std::vector<std::u16string> ReadDmeSection(const WCHAR* path, std::u16string_view section)
{
    std::vector<std::u16string> entries;
    const uint32_t size = OpenAndGetFileSize(path);
    if (size == 0)
        return entries;
    std::vector<WCHAR> buffer(size_t{size} + 2);
    const std::u16string name(section);
    const DWORD length = GetPrivateProfileSectionW(name.c_str(), buffer.data(),
                                                   static_cast<DWORD>(buffer.size()), path);
    for (size_t start = 0; start < length && start < buffer.size();) {
        const std::u16string_view line(buffer.data() + start);
        if (line.empty())
            break;
        entries.emplace_back(line);
        start += line.size() + 1;
    }
    return entries;
}

// Matches by prefix without regard to ASCII case and returns a 1-based position, leaving 0 free
// for "not found". Keys must include the closing equals sign: it keeps "bin.TRAY2=" from matching
// "bin.TRAY2-1=265".
size_t FindSectionEntry(size_t firstIndex, bool last, const std::vector<std::u16string>& entries,
                        std::u16string_view key, std::u16string& value)
{
    if (firstIndex == 0 || key.empty())
        return 0;
    size_t found = 0;
    for (size_t i = firstIndex - 1; i < entries.size(); ++i) {
        const std::u16string_view entry(entries[i]);
        // An entry no longer than the key has no text after the equals sign and is passed over, so
        // an empty value counts as absent.
        if (entry.size() <= key.size() || !EqualsAsciiNoCase(entry.substr(0, key.size()), key))
            continue;
        found = i + 1;
        // When the last match is wanted the loop goes on, and each later hit overwrites the value
        // and position.
        value.assign(entry.substr(key.size()));
        if (!last)
            break;
    }
    return found;
}

// Searches by the item's id, not its table position: 13 gives "bin", which is at index 3. An
// unknown id leaves the name unchanged.
bool GetDmeItemName(int16_t id, std::u16string& name)
{
    for (const CDmeItemRow& row : kDmeItemTable)
        if (row.id == id) {
            name.assign(row.name);
            return true;
        }
    return false;
}

} // namespace Qvpf
