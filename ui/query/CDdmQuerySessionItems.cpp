// The query session's data items: the item block with its set rules, the support flag and the
// supported-item lists.
#include <algorithm>
#include <cstring>

#include "core/util/CByteReader.h"
#include "core/util/CByteWriter.h"
#include "ui/query/CDdmQuerySession.h"
#include "ui/query/DdmItemIdMap.h"
#include "platform/WinGdi.h"

namespace Qvpf {

namespace {

// Entry types of the block.
constexpr uint16_t kTypeInteger = 1;
constexpr uint16_t kTypeString = 2;
constexpr uint16_t kTypeFont = 3;

// The block is a header, the entries, then the values. The header holds a 16-bit count, two unused
// bytes and the 32-bit size of the value area. Two integers take 8 + 2 * 12 + 2 * 4 = 40 bytes.
constexpr size_t kBlockHeaderSize = 8;
constexpr size_t kEntrySize = 12;
constexpr uint32_t kFontSize = sizeof(LOGFONTA);
// Fonts are copied to and from the block as raw LOGFONTA bytes, so the structure's size is part of
// the format.
static_assert(sizeof(LOGFONTA) == 60);

// Request ids and items of the set rules.
constexpr uint16_t kIdCopies = 8;       // set once more after every other entry
constexpr uint16_t kIdPageLayout = 270; // a page change is undone unless kIdApplyLayout is 1
constexpr uint16_t kIdApplyLayout = 9490;
constexpr uint16_t kIdUnidrvSkip1 = 803; // skipped at its current value by the Unidrv core
constexpr uint16_t kIdUnidrvSkip2 = 1428;
constexpr DdmItemId kItemLayoutIndex = 29259; // takes the page change less 4
constexpr int32_t kFirstLayoutChange = 4;
constexpr int32_t kLastLayoutChange = 9;

// Selectors of the support flag and the supported-item lists.
constexpr uint32_t kSelectorPufc = 1;
constexpr uint32_t kListPresent = 2;
constexpr uint32_t kListFixed = 4;
constexpr uint16_t kPresentIds[] = {297, 299, 300, 301, 302, 303, 304, 455, 456};
constexpr uint16_t kFixedIds[] = {545, 546, 547, 548};

// Gives 0 for a value outside the enumeration, which GetItemBlock treats as a failure.
uint16_t EntryType(DdmValueType type)
{
    switch (type) {
    case DdmValueType::Integer:
        return kTypeInteger;
    case DdmValueType::String:
        return kTypeString;
    case DdmValueType::Font:
        return kTypeFont;
    }
    return 0;
}

// The offset counts from the start of the value area, not of the block. When setting, the size
// matters for strings and for unknown types; integers and fonts have fixed lengths.
struct CBlockEntry
{
    uint16_t id = 0;
    uint16_t type = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

} // namespace

bool CDdmQuerySession::ItemBlockSize(uint32_t& size)
{
    if (!m_manager)
        return false;
    std::vector<DdmItemId> items;
    m_manager->GetDdmItemList(items);
    // Summed in 64 bits so that a total beyond the 32-bit size field is noticed below instead of
    // wrapping. The output is left alone on failure.
    uint64_t total = kBlockHeaderSize + kEntrySize * uint64_t{items.size()};
    for (DdmItemId item : items) {
        DdmValueType type = DdmValueType::Integer;
        total += m_manager->GetDdmItemSize(item, &type);
    }
    if (items.size() > UINT16_MAX || total > UINT32_MAX)
        return false;
    size = static_cast<uint32_t>(total);
    return true;
}

// The sender must pass exactly the size ItemBlockSize computes, as a block is neither shortened
// nor padded. A failure inside the loop leaves the entries written so far in the sender's buffer.
int32_t CDdmQuerySession::GetItemBlock(CDdmQueryRequest& request)
{
    uint32_t blockSize = 0;
    if (!ItemBlockSize(blockSize) || request.Size() != blockSize)
        return kDdmQueryFailed;
    std::vector<DdmItemId> items;
    m_manager->GetDdmItemList(items);
    const std::span<BYTE> data = request.Data();
    const uint32_t valueBytes =
        blockSize - static_cast<uint32_t>(kBlockHeaderSize + kEntrySize * items.size());
    CByteWriter header;
    header.WriteU16LE(static_cast<uint16_t>(items.size()));
    // Only two bytes are written; the two after them keep what the sender had there.
    std::memcpy(data.data(), header.Bytes().data(), 2);
    CByteWriter total;
    total.WriteU32LE(valueBytes);
    std::memcpy(data.data() + 4, total.Bytes().data(), 4);

    const std::span<BYTE> values = data.subspan(kBlockHeaderSize + kEntrySize * items.size());
    uint32_t offset = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const DdmItemId item = items[i];
        DdmValueType kind = DdmValueType::Integer;
        const uint32_t size = m_manager->GetDdmItemSize(item, &kind);
        const uint16_t type = EntryType(kind);
        if (type == 0)
            return kDdmQueryFailed;
        CByteWriter entry;
        entry.WriteU16LE(MapDdmItemToRequestId(item));
        entry.WriteU16LE(type);
        entry.WriteU32LE(size);
        entry.WriteU32LE(offset);
        std::memcpy(data.data() + kBlockHeaderSize + kEntrySize * i, entry.Bytes().data(),
                    kEntrySize);

        std::vector<BYTE> value;
        if (type == kTypeInteger) {
            // The read's result is ignored, so an unreadable integer is reported as 0 and the
            // entry count still matches the header.
            int32_t number = 0;
            (void)m_manager->GetDdmItemInt(Copy(), CopySize(), item, &number);
            CByteWriter bytes;
            bytes.WriteU32LE(static_cast<uint32_t>(number));
            value.resize(4);
            std::memcpy(value.data(), bytes.Bytes().data(), 4);
        } else if (type == kTypeString) {
            // Filled with zeros first, so a string that is shorter than its size or cannot be read
            // leaves no stray bytes in the answer.
            value.assign(size, 0);
            DWORD length = size;
            if (size != 0)
                (void)m_manager->GetDdmItemStringBuf(
                    Copy(), CopySize(), item, reinterpret_cast<char*>(value.data()), &length);
        } else {
            LOGFONTA font{};
            (void)m_manager->GetDdmItemFontA(item, &font);
            value.resize(kFontSize);
            std::memcpy(value.data(), &font, kFontSize);
        }
        // Each value within the bytes still free.
        if (value.size() > values.size() - offset)
            return kDdmQueryFailed;
        if (!value.empty())
            std::memcpy(values.data() + offset, value.data(), value.size());
        // Advances by the size written in the entry, so three integers get offsets 0, 4 and 8. The
        // check that follows keeps the offset within the area, so the subtraction above cannot
        // wrap in the next round.
        offset += size;
        if (offset > values.size())
            return kDdmQueryFailed;
    }
    return kDdmQueryOk;
}

// All entries are checked before the first one is set, so a malformed block changes nothing. After
// that, single items that cannot be set are ignored and the answer is still kDdmQueryOk.
int32_t CDdmQuerySession::SetItemBlock(CDdmQueryRequest& request)
{
    const std::span<const BYTE> data = request.Data();
    CByteReader in(data.data(), data.size());
    uint16_t count = 0;
    uint32_t valueBytes = 0;
    // The size must match exactly, in 64-bit arithmetic: one entry with four value bytes needs 8 +
    // 12 + 4 = 24 bytes.
    if (!in.ReadU16LE(count) || !in.Skip(2) || !in.ReadU32LE(valueBytes) ||
        uint64_t{data.size()} != kBlockHeaderSize + kEntrySize * uint64_t{count} + valueBytes)
        return kDdmQueryFailed;
    if (count == 0)
        return kDdmQueryOk;
    if (!m_manager)
        return kDdmQueryFailed;

    // Every entry and its value must lie inside the value area before anything is set.
    std::vector<CBlockEntry> entries(count);
    for (CBlockEntry& entry : entries) {
        if (!in.ReadU16LE(entry.id) || !in.ReadU16LE(entry.type) || !in.ReadU32LE(entry.size) ||
            !in.ReadU32LE(entry.offset))
            return kDdmQueryFailed;
        uint32_t needed = entry.size;
        if (entry.type == kTypeInteger)
            needed = 4;
        else if (entry.type == kTypeFont)
            needed = kFontSize;
        // Widened before adding: in 32 bits an offset of 0xFFFFFFFF plus 4 would wrap to 3 and
        // pass.
        if (uint64_t{entry.offset} + needed > valueBytes)
            return kDdmQueryFailed;
    }
    const std::span<const BYTE> values = data.subspan(kBlockHeaderSize + kEntrySize * count);
    auto intAt = [&](uint32_t offset) {
        CByteReader value(values.data() + offset, 4);
        uint32_t number = 0;
        (void)value.ReadU32LE(number);
        return static_cast<int32_t>(number);
    };

    DEVMODEW* devmode = Copy();
    const DWORD devmodeSize = CopySize();
    // Read before any entry is applied, since the value is needed later to detect a page change
    // and to undo it.
    int32_t oldLayout = 0;
    (void)m_manager->GetDdmItemInt(devmode, devmodeSize, kIdPageLayout, &oldLayout);
    int32_t skipValue1 = 0;
    int32_t skipValue2 = 0;
    // Taken up front so that entries are compared with the values from before this block, not with
    // ones set earlier in it.
    if (!m_postScript) {
        (void)m_manager->GetDdmItemInt(devmode, devmodeSize, MapRequestItemId(kIdUnidrvSkip1),
                                       &skipValue1);
        (void)m_manager->GetDdmItemInt(devmode, devmodeSize, MapRequestItemId(kIdUnidrvSkip2),
                                       &skipValue2);
    }
    std::optional<int32_t> pendingLayout;
    std::optional<int32_t> applyLayout;
    std::optional<int32_t> copies;
    for (const CBlockEntry& entry : entries) {
        const DdmItemId item = MapRequestItemId(entry.id);
        switch (entry.type) {
        case kTypeInteger: {
            const int32_t value = intAt(entry.offset);
            if (!m_postScript && ((entry.id == kIdUnidrvSkip1 && value == skipValue1) ||
                                  (entry.id == kIdUnidrvSkip2 && value == skipValue2)))
                break;
            // The change is only noted here, because the entry that decides its fate may come
            // later in the block. The value itself is still set just below.
            if (entry.id == kIdPageLayout && value != oldLayout && value >= kFirstLayoutChange &&
                value <= kLastLayoutChange)
                pendingLayout = value;
            if (entry.id == kIdApplyLayout)
                applyLayout = value;
            (void)m_manager->SetDdmItemInt(devmode, devmodeSize, item, value);
            if (entry.id == kIdCopies)
                copies = value;
            break;
        }
        case kTypeString:
            (void)m_manager->SetDdmItemString(
                devmode, devmodeSize, item,
                reinterpret_cast<const char*>(values.data() + entry.offset), entry.size);
            break;
        case kTypeFont: {
            LOGFONTA font{};
            std::memcpy(&font, values.data() + entry.offset, kFontSize);
            (void)m_manager->SetDdmItemFontA(item, font);
            break;
        }
        default:
            break;
        }
    }
    // With several copies entries, the last one is repeated.
    if (copies)
        (void)m_manager->SetDdmItemInt(devmode, devmodeSize, kIdCopies, *copies);
    // With an old layout of 2 and a new one of 6, an apply value of 1 sets the layout index to 6 -
    // 4 = 2. Any other value, or no apply entry at all, puts the layout back to 2.
    if (pendingLayout) {
        if (applyLayout == 1)
            (void)m_manager->SetDdmItemInt(devmode, devmodeSize, kItemLayoutIndex,
                                           *pendingLayout - kFirstLayoutChange);
        else
            (void)m_manager->SetDdmItemInt(devmode, devmodeSize, kIdPageLayout, oldLayout);
    }
    return kDdmQueryOk;
}

int32_t CDdmQuerySession::GetSupportFlag(const CDdmQueryRequest& request)
{
    // Only the low 16 bits select, so flags 0x00050001 still mean selector 1.
    if ((request.Flags() & 0xFFFF) != kSelectorPufc)
        return kDdmQueryUnknownSelector;
    std::string option;
    if (m_manager && m_manager->GetCurrentOptionString("SWSupportInfo_PUFC", option) == S_OK &&
        option == "True")
        return kDdmQueryOk;
    return kDdmQueryNotSupported;
}

bool CDdmQuerySession::SupportedItems(uint32_t selector, std::vector<uint16_t>& ids)
{
    ids.clear();
    if (selector == kListFixed) {
        ids.assign(std::begin(kFixedIds), std::end(kFixedIds));
        return true;
    }
    if (selector != kListPresent)
        return false;
    std::vector<DdmItemId> items;
    if (m_manager)
        m_manager->GetDdmItemList(items);
    // Presence is tested with the mapped item id, but the request id is returned. The list follows
    // the table's order, and without a manager it is empty and still counts as an answer.
    for (uint16_t id : kPresentIds)
        if (std::find(items.begin(), items.end(), MapRequestItemId(id)) != items.end())
            ids.push_back(id);
    return true;
}

} // namespace Qvpf
