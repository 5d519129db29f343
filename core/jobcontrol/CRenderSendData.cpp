// The job-data container, the job-information packet and the job-data file.
#include "core/jobcontrol/CRenderSendData.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/jobcontrol/CJobInfoFileName.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/AsciiText.h"
#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "platform/WinEnv.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// Packs one job's data into little-endian blocks and can put a finished block into a file. AddItem
// copies each item and marks the cached block stale; Serialize rebuilds the block only then and
// lends it to the caller. The packet functions walk a record's directory through ForEachSetEntry,
// once to add up the size and once to write, so the record must not change in between.
// WriteJobDataFile stores a block given to it under a name made from the job, and tries to delete
// the file again when the write or the close fails.
constexpr uint32_t kContainerHeaderSize = 12;
constexpr uint32_t kEndTag = 0xFFFFFFFF;

// Adding 3 and clearing the two low bits takes 5 to 8 and leaves 8 at 8. A size above 0xFFFFFFFC
// would wrap to 0, so AddItem clamps before it calls this.
uint32_t RoundUp4(uint32_t size)
{
    return (size + 3u) & ~3u;
}

// Stores the low byte first on any host and needs no alignment: 0x1002 becomes 02 10 00 00.
void PutU32(BYTE* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

uint32_t GetU32(const BYTE* at)
{
    // Each byte is widened to unsigned before the shift; a top byte of 0x80 or more would
    // otherwise be shifted into the sign bit of an int.
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// One set entry of the record, read from its directory slot within the record's bytes.
struct PacketEntry
{
    uint32_t id = 0;
    uint32_t type = 0;
    const BYTE* data = nullptr;
    uint32_t length = 0;
};

// Calls `take` for each set entry of ids 1 to 33. A text entry's length counts its terminator; an
// entry whose slot or data lies outside the record, or a text without its terminator, is left out.
template <class Take>
void ForEachSetEntry(std::span<const BYTE> record, Take take)
{
    for (uint32_t id = 1; id <= kJobInfoMaxId; ++id) {
        // The id itself indexes the directory, which begins four bytes into the record, so the
        // slot of id 0 is passed over.
        const size_t slot = 4 + kJobInfoSlotSize * id;
        // The bounds test must come first: it keeps the set flag at offset 16 from being read
        // beyond a short record.
        if (slot + kJobInfoSlotSize > record.size() || record[slot + 16] == 0)
            continue;
        PacketEntry entry;
        entry.id = id;
        entry.type = GetU32(&record[slot + 4]);
        const uint32_t maximum = GetU32(&record[slot + 8]);
        const size_t at = kJobInfoDataStart + GetU32(&record[slot + 12]);
        // With `at` known to be inside the record the subtraction cannot wrap, and comparing
        // against the room left avoids a sum that could overflow.
        if (at > record.size() || maximum > record.size() - at)
            continue;
        entry.data = record.data() + at;
        entry.length = maximum;
        if (entry.type == static_cast<uint32_t>(EJobInfoType::Text)) {
            // The search stops at `maximum`, so an equal result means no terminator was found.
            // "abc" in a field of 260 bytes gives 3 and is passed on with length 4.
            const size_t text = strnlen(reinterpret_cast<const char*>(entry.data), maximum);
            if (text == maximum)
                continue;
            entry.length = static_cast<uint32_t>(text + 1);
        }
        take(entry);
    }
}

} // namespace

CRenderSendData::CRenderSendData() = default;

CRenderSendData::~CRenderSendData() = default;

uint32_t CRenderSendData::AddItem(uint32_t tag, uint32_t size, const void* data)
{
    if (size == 0 || data == nullptr)
        return 0;
    // Worked out in 64 bits so that a huge size cannot wrap past the limit. A first item of 5
    // bytes gives 28 + 8 + 8 = 44, the exact size Serialize then produces.
    const uint64_t grown = uint64_t{kJobDataContainerFixed} + m_itemBytes + 8u * m_items.size() +
                           8u + RoundUp4(static_cast<uint32_t>(std::min<uint64_t>(size, 1u << 31)));
    if (size > kJobDataContainerMax || grown > kJobDataContainerMax)
        return 0;
    Item item{tag, size, {}};
    try {
        // The buffer is zeroed at its rounded size first, so the bytes behind the copied data are
        // already the padding.
        item.data.assign(RoundUp4(size), BYTE{0});
        std::memcpy(item.data.data(), data, size);
        m_items.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The counters change only once the item is stored, so a failed allocation leaves the
    // container and its cached block as they were.
    m_itemBytes += RoundUp4(size);
    m_changed = true;
    return size;
}

uint32_t CRenderSendData::Serialize(uint32_t* size, const BYTE** block)
{
    if (size == nullptr || block == nullptr || m_items.empty())
        return 0;
    // The new block is built in a local vector. If memory runs out, the old block survives and
    // m_changed stays set, so the next call tries again.
    if (m_changed || m_block.empty()) {
        const uint32_t itemBytes = m_itemBytes + 8u * static_cast<uint32_t>(m_items.size());
        std::vector<BYTE> out;
        try {
            out.assign(kJobDataContainerFixed + itemBytes, BYTE{0});
        } catch (const std::bad_alloc&) {
            return 0;
        }
        PutU32(&out[0], kJobDataContainerPrefix);
        PutU32(&out[4], kContainerHeaderSize);
        PutU32(&out[8], kJobDataContainerVersion);
        PutU32(&out[12], static_cast<uint32_t>(m_items.size()));
        PutU32(&out[16], itemBytes);
        size_t at = 20;
        for (const Item& item : m_items) {
            PutU32(&out[at], item.tag);
            // The head holds the unrounded size while `at` moves on by the rounded one; a reader
            // has to round up to find the next item.
            PutU32(&out[at + 4], item.size);
            std::memcpy(&out[at + 8], item.data.data(), item.data.size());
            at += 8 + item.data.size();
        }
        // `at` is now eight bytes short of the end: with one 5-byte item it is 20 + 8 + 8 = 36 in
        // a block of 44.
        PutU32(&out[at], kEndTag); // the four bytes after it stay 0
        m_block = std::move(out);
        m_changed = false;
    }
    *size = static_cast<uint32_t>(m_block.size());
    *block = m_block.data();
    return *size;
}

uint32_t JobInfoPacketSize(const JobInfoBlock& info)
{
    return JobInfoPacketSize(info.Bytes());
}

uint32_t WriteJobInfoPacket(const JobInfoBlock& info, std::span<BYTE> buffer)
{
    return WriteJobInfoPacket(info.Bytes(), buffer);
}

uint32_t JobInfoPacketSize(std::span<const BYTE> record)
{
    uint32_t size = kJobInfoPacketHeaderSize;
    // The 12 bytes are the id, type and length words. Data is not padded here, unlike in the
    // container, so a following entry may start at an odd offset.
    ForEachSetEntry(record, [&](const PacketEntry& entry) { size += 12 + entry.length; });
    return size;
}

uint32_t WriteJobInfoPacket(std::span<const BYTE> record, std::span<BYTE> buffer)
{
    // The size is settled before the first byte is written, so a buffer that is too small stays
    // untouched.
    const uint32_t size = JobInfoPacketSize(record);
    if (buffer.size() < size)
        return 0;
    uint32_t count = 0;
    size_t at = kJobInfoPacketHeaderSize;
    ForEachSetEntry(record, [&](const PacketEntry& entry) {
        PutU32(&buffer[at], entry.id);
        PutU32(&buffer[at + 4], entry.type);
        PutU32(&buffer[at + 8], entry.length);
        std::memcpy(&buffer[at + 12], entry.data, entry.length);
        at += 12 + entry.length;
        ++count;
    });
    // The header goes in last because the entry count is known only after the walk.
    PutU32(&buffer[0], kJobInfoPacketMagic);
    PutU32(&buffer[4], kJobInfoPacketVersion);
    PutU32(&buffer[8], count);
    // This length leaves out the header itself.
    PutU32(&buffer[12], size - static_cast<uint32_t>(kJobInfoPacketHeaderSize));
    return size;
}

namespace {

// The temporary folder, unless it is the Windows folder itself: other users can read there.
bool JobDataFolder(std::u16string& folder)
{
    if (!GetTempFolderPath(folder))
        return false;
    WCHAR windows[MAX_PATH] = {};
    const DWORD length = ExpandEnvironmentStringsW(u"%windir%\\", windows, MAX_PATH);
    // An undefined variable stays in the text unexpanded, and a length above MAX_PATH means the
    // buffer was too small; neither gives a folder to compare with.
    if (length > 0 && length <= MAX_PATH && std::u16string_view(windows) != u"%windir%\\" &&
        EqualsAsciiNoCase(std::u16string_view(folder), std::u16string_view(windows)))
        return false;
    return true;
}

} // namespace

bool WriteJobDataFile(HANDLE printer, DWORD jobId, std::span<const BYTE> block,
                      std::u16string* path)
{
    if (block.empty() || block.size() > kJobDataContainerMax)
        return false;
    std::u16string fileName;
    std::u16string folder;
    if (!JobDataFileNameOf(printer, jobId, fileName) || !JobDataFolder(folder))
        return false;
    const std::u16string full = folder + fileName;
    // Share mode 0 keeps other processes from opening the file while it is being written.
    CFileHandle file(CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    // A write can succeed with fewer bytes than asked for, so the count is compared too.
    const bool whole =
        WriteFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &written, nullptr) &&
        written == block.size();
    // Release hands the handle over so that the result of closing can be seen and the owner does
    // not close it twice. The close must also precede the deletion, which the open unshared handle
    // would block.
    const bool closed = CloseHandle(file.Release()) != FALSE;
    if (!whole || !closed) {
        (void)DeleteFileW(full.c_str());
        return false;
    }
    if (path != nullptr)
        *path = full;
    return true;
}

} // namespace Qvpf
