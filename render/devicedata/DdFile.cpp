// The device-data files: opening a pair, the information block, stored strings and typed values.
#include "render/devicedata/DdFile.h"

#include <atomic>
#include <cstring>

#include "core/util/CHandleOwner.h"
#include "render/devicedata/DdObject.h"
#include "render/base/RmUtil.h"
#include "render/base/RmLocks.h"
#include "render/base/RmResourceModule.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/WinNls.h"
#include "platform/WinString.h"

namespace Qvpf {

namespace {

// A device-data file is a few hundred kilobytes; anything far larger is not one.
constexpr uint32_t kMaxFileBytes = 64u << 20;
constexpr size_t kPathChars = 260;
constexpr int kMaxResourceChars = 511;

// Shared by the whole process; written and read under the DeviceData lock.
std::atomic<uint32_t> g_formatVersion{0};

// Reads a file whole through a read-only view: the bytes, or a failure status.
uint32_t ReadWholeFile(const std::u16string& path, std::vector<uint8_t>& bytes)
{
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return kDdBadRead;
    DWORD high = 0;
    const DWORD size = GetFileSize(file.Get(), &high);
    // An empty file is refused here because Windows cannot map one; a nonzero high part means 4 GB
    // or more.
    if (size == INVALID_FILE_SIZE || high != 0 || size == 0 || size > kMaxFileBytes)
        return kDdBadRead;
    CFileHandle mapping(CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping)
        return kDdBadRead;
    const void* view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr)
        return kDdBadRead;
    const auto* first = static_cast<const uint8_t*>(view);
    // The bytes are copied out, so the record does not depend on the view or the handles, which
    // end with this function.
    bytes.assign(first, first + size);
    UnmapViewOfFile(view);
    return kDdOk;
}

uint32_t ReadRecord(const std::u16string& path, DdFile* file)
{
    uint32_t status = kDdOk;
    {
        const CRmLockScope hold(ERmLock::DeviceData);
        status = ReadWholeFile(path, file->bytes);
    }
    if (status != kDdOk)
        return status;
    // Set before the header is parsed, so a bad header leaves the record marked open; the caller
    // must close it on failure, as OpenDeviceDataFiles does.
    file->open = true;
    DdObject header;
    if (const uint32_t read = ReadDdHeader(file, &header); read != kDdOk)
        return read;
    const auto& h = std::get<DdHeaderObject>(header.body);
    // Major and minor share the high word and the build fills the low one: 3.2 build 5 gives 3 *
    // 256 + 2 = 0x0302, hence 0x03020005.
    file->dataVersion = (static_cast<uint32_t>(h.major * 256 + h.minor) << 16) | h.build;
    file->formatVersion = h.formatVersion;
    return kDdOk;
}

// Element counts and sizes of one field, walking past it: false when the file ends first.
bool SkipInfoField(CDdCursor& cursor, uint16_t field)
{
    // The table is indexed unchecked, so the field must be below kDdInfoFieldCount; SeekInfoField
    // sees to that.
    const DdInfoShape shape = kDdInfoShapes[field];
    uint16_t count = 1;
    if (shape.count == kDdCounted && !cursor.ReadU16(count))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t size = shape.size;
        // Elements of a sized field each carry their own u16 length, so they can only be passed
        // one at a time.
        if (shape.size == kDdSized && !cursor.ReadU16(size))
            return false;
        if (!cursor.Skip(size))
            return false;
    }
    return true;
}

// Positions the cursor at the wanted field and reads its count.
bool SeekInfoField(CDdCursor& cursor, uint16_t field, uint16_t& count)
{
    if (field >= kDdInfoFieldCount)
        return false;
    // The block is walked from its start because a field's position depends on the counts and
    // lengths stored before it.
    for (uint16_t f = 0; f < field; ++f)
        if (!SkipInfoField(cursor, f))
            return false;
    // A field without a stored count holds one element. Either way the cursor ends on the first
    // element, past any count.
    count = 1;
    return kDdInfoShapes[field].count != kDdCounted || cursor.ReadU16(count);
}

// A reference ends in five bytes: DLL number, string id, both little-endian, and a raw 0. A tail
// of 01 00 2C 01 00 means DLL 1, string 300. Complemented text stores its terminator as FF, so the
// raw 0 tells the two apart. At least one byte must precede the tail, and neither number may be 0.
bool IsResourceReference(std::span<const uint8_t> s, uint16_t& dll, uint16_t& id)
{
    const size_t n = s.size();
    if (n <= 5 || s[n - 1] != 0)
        return false;
    dll = static_cast<uint16_t>(s[n - 5] | (s[n - 4] << 8));
    id = static_cast<uint16_t>(s[n - 3] | (s[n - 2] << 8));
    return dll != 0 && id != 0;
}

// A resource-only DLL of the plug-in's folder, language-specific where that file exists.
HMODULE LoadResourceDll(const std::u16string& name)
{
    WCHAR localized[kPathChars] = {};
    if (name.empty() || name.size() >= kPathChars)
        return nullptr;
    // The copy adds no terminator; the zeroed buffer and the size check above supply it.
    name.copy(localized, name.size());
    LocalizeResourceDllName(localized);
    WCHAR folder[kPathChars] = {};
    if (!GetModuleFolder(folder, kPathChars))
        return nullptr;
    const std::u16string path = std::u16string(folder) + localized;
    if (path.size() >= kPathChars)
        return nullptr;
    // Without resolved references the DLL is mapped for its resources alone: its entry point does
    // not run and its imports are not loaded.
    return LoadLibraryExW(path.c_str(), nullptr,
                          LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
}

bool LoadResourceString(HMODULE module, uint16_t id, std::vector<uint8_t>& scratch,
                        std::u16string& out)
{
    // Grows to at least 1024 bytes but never shrinks, because DecodeText may use the same buffer
    // afterwards and needs it as long as the stored string.
    scratch.resize(std::max<size_t>(scratch.size(), (kMaxResourceChars + 1) * 2));
    auto* text = reinterpret_cast<WCHAR*>(scratch.data());
    const int length = LoadStringW(module, id, text, kMaxResourceChars + 1);
    // A missing string and an empty one both give 0 and count as failure, which sends the caller
    // to the stored text.
    if (length <= 0)
        return false;
    out.assign(text, static_cast<size_t>(length));
    return true;
}

// Complemented ANSI text up to its terminator.
void DecodeText(std::span<const uint8_t> stored, std::vector<uint8_t>& scratch, std::u16string& out)
{
    // Needs scratch at least as long as stored, since the writes are not checked. A stored BE
    // becomes 41, the letter A, and a stored FF becomes the 0 that ends the text; without one, all
    // bytes are text.
    size_t length = 0;
    for (; length < stored.size(); ++length) {
        scratch[length] = static_cast<uint8_t>(~stored[length]);
        if (scratch[length] == 0)
            break;
    }
    // Cleared first, so empty text or a failed conversion yields an empty string rather than the
    // caller's old one.
    out.clear();
    if (length == 0)
        return;
    const auto* ansi = reinterpret_cast<const char*>(scratch.data());
    const int wide = MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length), nullptr, 0);
    if (wide <= 0)
        return;
    out.resize(static_cast<size_t>(wide));
    MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(length), out.data(), wide);
}

} // namespace

bool CDdCursor::Skip(size_t count)
{
    // Compared with what remains instead of adding to the position, so a huge count cannot wrap
    // around. A failed read leaves the cursor where it was.
    if (count > Remaining())
        return false;
    m_position += count;
    return true;
}

bool CDdCursor::ReadU8(uint8_t& value)
{
    if (Remaining() < 1)
        return false;
    value = m_bytes[m_position++];
    return true;
}

bool CDdCursor::ReadU16(uint16_t& value)
{
    if (Remaining() < 2)
        return false;
    value = static_cast<uint16_t>(m_bytes[m_position] | (m_bytes[m_position + 1] << 8));
    m_position += 2;
    return true;
}

bool CDdCursor::ReadU32(uint32_t& value)
{
    if (Remaining() < 4)
        return false;
    value = 0;
    // Goes from the last byte to the first, so 78 56 34 12 reads as 0x12345678 whatever the
    // machine's byte order.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | m_bytes[m_position + static_cast<size_t>(i)];
    m_position += 4;
    return true;
}

bool CDdCursor::Take(size_t count, std::span<const uint8_t>& out)
{
    if (count > Remaining())
        return false;
    // The span points into the file's own bytes and is valid only until the record is closed or
    // its bytes are replaced.
    out = std::span<const uint8_t>(m_bytes.data() + m_position, count);
    m_position += count;
    return true;
}

uint32_t OpenDeviceDataFiles(LPCWSTR path, DdFile* ddd, DdFile* cdd)
{
    if (path == nullptr || ddd == nullptr || cdd == nullptr)
        return kDdBadRead;
    const std::u16string dddPath(path);
    const size_t dot = dddPath.rfind(u'.');
    if (dot == std::u16string::npos || lstrcmpiW(dddPath.c_str() + dot + 1, u"DDD") != 0)
        return kDdBadRead;

    // The cache must exist before any string is read. The .DDD record owns it and the companion
    // borrows it, along with a pointer to the .DDD record itself, so that record must stay in
    // place and outlive any use of the companion.
    ddd->ownCache = std::make_unique<DdStringCache>();
    ddd->cache = ddd->ownCache.get();
    uint32_t status = ReadRecord(dddPath, ddd);
    if (status == kDdOk) {
        cdd->cache = ddd->cache;
        cdd->ddd = ddd;
        status = ReadRecord(dddPath.substr(0, dot) + u".cdd", cdd);
    }
    if (status != kDdOk) {
        CloseDdFile(cdd);
        CloseDdFile(ddd);
        return status;
    }
    const size_t slash = dddPath.rfind(u'\\');
    // For C:\d\model.DDD the slash is at 4 and the dot at 10, so five characters from 5 give
    // model.cdd. Without a slash, npos + 1 wraps to 0 and the count is simply the dot's position.
    const std::u16string companion =
        dddPath.substr(slash == std::u16string::npos ? 0 : slash + 1, dot - (slash + 1)) + u".cdd";
    ddd->companionName = companion;
    cdd->companionName = companion;
    {
        const CRmLockScope hold(ERmLock::DeviceData);
        // Reached only when both files opened, so a failed open leaves the earlier version
        // standing.
        g_formatVersion = ddd->formatVersion;
    }
    return kDdOk;
}

uint32_t CloseDdFile(DdFile* file)
{
    if (file == nullptr)
        return 1;
    // Taken before the reset clears it. A record whose read failed part way is reset too, though
    // it reports 1.
    const bool wasOpen = file->open;
    *file = DdFile{};
    return wasOpen ? 0 : 1;
}

uint32_t ProcessDdFormatVersion()
{
    const CRmLockScope hold(ERmLock::DeviceData);
    return g_formatVersion;
}

uint32_t ReadInfoFieldElement(const DdFile* file, uint16_t field, uint16_t elementSize,
                              uint16_t index, void* out)
{
    if (file == nullptr || !file->open || out == nullptr || elementSize == 0)
        return kDdBadRead;
    CDdCursor cursor(*file, kDdInfoBlockOffset);
    uint16_t count = 0;
    if (!SeekInfoField(cursor, field, count))
        return kDdBadRead;
    // The element size is the caller's and is not compared with the field's shape, so it must
    // match: index 3 of a 2-byte field skips 6 bytes.
    if (index < count && !cursor.Skip(static_cast<size_t>(index) * elementSize))
        return kDdBadRead;
    std::span<const uint8_t> element;
    if (!cursor.Take(elementSize, element))
        return kDdBadRead;
    std::memcpy(out, element.data(), elementSize);
    return kDdOk;
}

uint32_t GetInfoFieldValue(const DdFile* file, uint16_t field, uint16_t elementSize, uint16_t index)
{
    if (elementSize != 1 && elementSize != 2 && elementSize != 4)
        return 0;
    uint8_t bytes[4] = {};
    if (ReadInfoFieldElement(file, field, elementSize, index, bytes) != kDdOk)
        return 0;
    // Unread bytes stay 0, which widens short elements. The top byte is shifted as unsigned to
    // keep it out of the sign bit of int. A stored 0 looks like a failure; ReadInfoFieldElement
    // tells them apart.
    return static_cast<uint32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16)) |
           (static_cast<uint32_t>(bytes[3]) << 24);
}

uint32_t ReadInfoFieldString(DdFile* file, uint16_t field, uint16_t index, std::u16string& out)
{
    if (file == nullptr || !file->open)
        return kDdBadRead;
    CDdCursor cursor(*file, kDdInfoBlockOffset);
    uint16_t count = 0;
    if (!SeekInfoField(cursor, field, count) || index >= count)
        return kDdBadRead;
    for (uint16_t i = 0; i < index; ++i) {
        uint16_t size = 0;
        if (!cursor.ReadU16(size) || !cursor.Skip(size))
            return kDdBadRead;
    }
    return ReadDdStringAt(file, cursor, out);
}

std::optional<std::u16string> GetInfoFieldString(DdFile* file, uint16_t field, uint16_t index)
{
    std::u16string text;
    if (ReadInfoFieldString(file, field, index, text) != kDdOk)
        return std::nullopt;
    return text;
}

uint32_t ReadDdString(DdFile* file, std::span<const uint8_t> stored, std::u16string& out)
{
    if (file == nullptr || file->cache == nullptr)
        return kDdBadRead;
    DdStringCache& cache = *file->cache;
    size_t slot = 0;
    // Several scratch buffers are needed because this function re-enters itself: fetching a DLL
    // name below comes back here while the outer string still holds its slot. With no slot free
    // the read fails.
    while (slot < DdStringCache::kScratchCount && cache.scratchInUse[slot])
        ++slot;
    if (slot == DdStringCache::kScratchCount)
        return kDdNoMemory;
    cache.scratchInUse[slot] = true;
    std::vector<uint8_t>& scratch = cache.scratch[slot];
    if (scratch.size() < stored.size())
        scratch.resize(std::max<size_t>(stored.size(), 1024));

    uint16_t dll = 0;
    uint16_t id = 0;
    bool decoded = false;
    // While a DLL name is being read, loadingPrimary keeps that name from being taken as a
    // reference itself, which could recurse without end.
    if (cache.resourceStrings && !cache.loadingPrimary && IsResourceReference(stored, dll, id)) {
        // The primary DLL is named by the .DDD record even when the string belongs to the
        // companion.
        DdFile* owner = file->ddd != nullptr ? file->ddd : file;
        if (dll == 1) {
            if (cache.primaryDll == nullptr) {
                cache.loadingPrimary = true;
                const auto name = GetInfoFieldString(owner, kDdInfoResourceDlls, 0);
                cache.loadingPrimary = false;
                cache.primaryDll = name ? LoadResourceDll(*name) : nullptr;
                // One failed load turns references off for the pair, other DLLs included, so later
                // strings go straight to their stored text without trying again.
                if (cache.primaryDll == nullptr)
                    cache.resourceStrings = false;
            }
            if (cache.primaryDll != nullptr)
                decoded = LoadResourceString(cache.primaryDll, id, scratch, out);
        } else {
            // Other DLLs come from the string's own file, numbered from 1: DLL 2 is element 1.
            // They are loaded for this one string and released at the end of the block, after the
            // text has been copied out.
            cache.loadingPrimary = true;
            const auto name =
                GetInfoFieldString(file, kDdInfoResourceDlls, static_cast<uint16_t>(dll - 1));
            cache.loadingPrimary = false;
            CModuleOwner module(name ? LoadResourceDll(*name) : nullptr);
            if (module)
                decoded = LoadResourceString(module.Get(), id, scratch, out);
        }
    }
    // Also the way out for a reference that could not be loaded: its bytes are then decoded as
    // text up to the first FF.
    if (!decoded)
        DecodeText(stored, scratch, out);
    cache.scratchInUse[slot] = false;
    return kDdOk;
}

uint32_t ReadDdStringAt(DdFile* file, CDdCursor& cursor, std::u16string& out)
{
    uint16_t length = 0;
    std::span<const uint8_t> stored;
    if (!cursor.ReadU16(length) || !cursor.Take(length, stored))
        return kDdBadRead;
    // Returns before ReadDdString, so an empty string needs neither a cache nor a free slot.
    if (length == 0) {
        out.clear();
        return kDdOk;
    }
    return ReadDdString(file, stored, out);
}

uint32_t ReadDdTypedValue(DdFile* file, CDdCursor& cursor, DdTypedValue& out)
{
    uint8_t type = 0;
    uint16_t length = 0;
    if (!cursor.ReadU8(type) || !cursor.ReadU16(length))
        return kDdBadRead;
    out = DdTypedValue{};
    out.type = type;
    out.length = length;
    // No payload follows a zero length, whatever the type.
    if (length == 0)
        return kDdOk;
    std::span<const uint8_t> raw;
    switch (type) {
    // Type 1 takes one byte and type 10 takes four, regardless of the stored length, which
    // out.length still reports.
    case 1: {
        uint8_t flag = 0;
        if (!cursor.ReadU8(flag))
            return kDdBadRead;
        out.inlineValue[0] = flag != 0 ? 1 : 0;
        return kDdOk;
    }
    case 10:
        if (!cursor.Take(4, raw))
            return kDdBadRead;
        std::memcpy(out.inlineValue, raw.data(), 4);
        return kDdOk;
    case 6: {
        if (!cursor.Take(length, raw))
            return kDdBadRead;
        out.ownsString = true;
        return ReadDdString(file, raw, out.text);
    }
    default:
        if (!cursor.Take(length, raw))
            return kDdBadRead;
        // Short values are kept inline in file byte order; longer ones go to longValue, so readers
        // must check the length to know which holds the value.
        if (length <= sizeof(out.inlineValue))
            std::memcpy(out.inlineValue, raw.data(), length);
        else
            out.longValue.assign(raw.begin(), raw.end());
        return kDdOk;
    }
}

} // namespace Qvpf
