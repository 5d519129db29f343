// Reading and writing resource module images.
#include "platform/modules/internal/ResourceImage.h"

#include <algorithm>
#include <cstring>

#include "platform/WinTypes.h"
#include "platform/kernel/internal/Machine.h"

namespace QvPlatform {
namespace {

// Turns a set of resources into one byte image and reads such an image back. The writer sorts the
// items, drops duplicates, reserves the entry table, appends the names and then the data, and
// fills in the table as offsets become known. Parse() checks counts and offsets against the image
// size before reading through them, since the read helpers do no checks of their own. Both sides
// depend on the order of CResourceKey, which has to agree with Matches().
void PutU16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Overwrites four bytes that must already exist, such as the slots of the reserved entry table.
void SetU32(std::string& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint16_t GetU16(std::span<const std::byte> in, size_t at)
{
    return static_cast<uint16_t>(std::to_integer<uint16_t>(in[at]) |
                                 (std::to_integer<uint16_t>(in[at + 1]) << 8));
}

uint32_t GetU32(std::span<const std::byte> in, size_t at)
{
    uint32_t v = 0;
    // From the highest byte down: 78 56 34 12 reads as 0x12345678.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::to_integer<uint32_t>(in[at + i]);
    return v;
}

// Reads a type or name reference; nothing when it points outside the image or is id 0.
std::optional<CResourceKey> ReadKey(std::span<const std::byte> in, uint32_t ref)
{
    CResourceKey key;
    if ((ref & kNamedRef) == 0) {
        if (ref == 0 || ref > 0xFFFF)
            return std::nullopt;
        key.id = static_cast<uint16_t>(ref);
        return key;
    }
    const size_t at = ref & ~kNamedRef;
    // The first test keeps the subtraction from wrapping when the offset lies past the end.
    if (at > in.size() || in.size() - at < 2)
        return std::nullopt;
    const size_t count = GetU16(in, at);
    // With 100 bytes and a name at 90, 8 bytes follow the count, so at most 4 characters are
    // accepted.
    if (count == 0 || (in.size() - at - 2) / 2 < count)
        return std::nullopt;
    key.name.resize(count);
    for (size_t i = 0; i < count; ++i)
        key.name[i] = static_cast<char16_t>(GetU16(in, at + 2 + 2 * i));
    return key;
}

} // namespace

bool CResourceKey::Matches(const CResourceKey& other) const
{
    // An id never matches a name: the name's id is 0, so the ids differ.
    if (id != 0 || other.id != 0)
        return id == other.id;
    return EqualsNoCase(name, other.name);
}

bool CResourceKey::operator<(const CResourceKey& other) const
{
    if ((id != 0) != (other.id != 0))
        return id != 0;
    if (id != 0)
        return id < other.id;
    return CompareNoCase(name, other.name) < 0;
}

std::optional<CResourceKey> ResourceKeyOf(const char16_t* typeOrName)
{
    if (typeOrName == nullptr)
        return std::nullopt;
    CResourceKey key;
    // Has to come before the text is read, as such a pointer holds a number and not an address.
    if (IS_INTRESOURCE(typeOrName)) {
        key.id = static_cast<uint16_t>(reinterpret_cast<ULONG_PTR>(typeOrName));
        if (key.id == 0)
            return std::nullopt;
        return key;
    }
    const std::u16string_view text(typeOrName, WideLength(typeOrName));
    // The writer stores the length in 16 bits.
    if (text.empty() || text.size() > 0xFFFF)
        return std::nullopt;
    if (text.size() > 1 && text[0] == u'#') {
        uint32_t id = 0;
        bool digits = true;
        for (char16_t c : text.substr(1)) {
            // Testing id before the next digit is added keeps it at 655359 or less, so it can't
            // overflow. A character that is no digit makes the whole text a name, as in "#12ab".
            if (c < u'0' || c > u'9' || id > 0xFFFF) {
                digits = false;
                break;
            }
            id = id * 10 + (c - u'0');
        }
        if (digits) {
            if (id == 0 || id > 0xFFFF)
                return std::nullopt;
            key.id = static_cast<uint16_t>(id);
            return key;
        }
    }
    key.name = text;
    return key;
}

std::string WriteResourceImage(std::vector<CResourceItem> items)
{
    auto less = [](const CResourceItem& a, const CResourceItem& b) {
        if (a.type < b.type || b.type < a.type)
            return a.type < b.type;
        if (a.name < b.name || b.name < a.name)
            return a.name < b.name;
        return a.language < b.language;
    };
    auto same = [](const CResourceItem& a, const CResourceItem& b) {
        return a.type.Matches(b.type) && a.name.Matches(b.name) && a.language == b.language;
    };
    // Stable, so that among equal items the last one given ends the run and is kept.
    std::stable_sort(items.begin(), items.end(), less);
    std::vector<CResourceItem> unique;
    for (auto& item : items) {
        // Equal items are neighbours after the sort, so comparing with the last one kept is
        // enough.
        if (!unique.empty() && same(unique.back(), item))
            unique.back() = std::move(item);
        else
            unique.push_back(std::move(item));
    }

    std::string out(kResourceSignature, sizeof(kResourceSignature));
    PutU32(out, kResourceFormatVersion);
    PutU32(out, static_cast<uint32_t>(unique.size()));
    const size_t entriesAt = out.size();
    // The table's size follows from the item count, so it can be reserved before its contents are
    // known: two entries take 40 bytes and the first name starts at 56.
    out.resize(entriesAt + unique.size() * kResourceEntrySize, '\0');

    auto writeKey = [&out](const CResourceKey& key) -> uint32_t {
        if (key.id != 0)
            return key.id;
        // The offset has to leave the top bit free for kNamedRef. Names precede the data, so the
        // size of the data doesn't add to it.
        const auto at = static_cast<uint32_t>(out.size());
        PutU16(out, static_cast<uint16_t>(key.name.size()));
        for (char16_t c : key.name)
            PutU16(out, c);
        return kNamedRef | at;
    };
    // Two references per item, type then name, so item i finds its own at 2 * i and 2 * i + 1.
    std::vector<uint32_t> refs;
    for (const auto& item : unique) {
        refs.push_back(writeKey(item.type));
        refs.push_back(writeKey(item.name));
    }
    for (size_t i = 0; i < unique.size(); ++i) {
        // Rounds the end up to a multiple of 8, as 61 to 64. It has to happen before the data
        // offset is taken from out.size().
        out.resize((out.size() + kResourceDataAlignment - 1) / kResourceDataAlignment *
                       kResourceDataAlignment,
                   '\0');
        const size_t at = entriesAt + i * kResourceEntrySize;
        SetU32(out, at, refs[2 * i]);
        SetU32(out, at + 4, refs[2 * i + 1]);
        // Written as 32 bits: the upper half lands in the reserved field, which Parse() requires
        // to be 0.
        SetU32(out, at + 8, unique[i].language);
        SetU32(out, at + 12, static_cast<uint32_t>(out.size()));
        SetU32(out, at + 16, static_cast<uint32_t>(unique[i].bytes.size()));
        out += unique[i].bytes;
    }
    return out;
}

bool CResourceImage::HasSignature(std::span<const std::byte> prefix)
{
    return prefix.size() >= sizeof(kResourceSignature) &&
           std::memcmp(prefix.data(), kResourceSignature, sizeof(kResourceSignature)) == 0;
}

std::optional<CResourceImage> CResourceImage::Parse(std::vector<std::byte> bytes)
{
    const std::span<const std::byte> in(bytes);
    // The size test has to come first, as GetU32() reads the header unchecked.
    if (in.size() < kResourceHeaderSize || !HasSignature(in) ||
        GetU32(in, 8) != kResourceFormatVersion || in.size() > 0xFFFFFFFFu)
        return std::nullopt;
    const size_t count = GetU32(in, 12);
    // Also bounds the reserve() below: a count the file has no room for is refused before memory
    // is set aside.
    if ((in.size() - kResourceHeaderSize) / kResourceEntrySize < count)
        return std::nullopt;

    CResourceImage image;
    image.m_entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kResourceHeaderSize + i * kResourceEntrySize;
        auto type = ReadKey(in, GetU32(in, at));
        auto name = ReadKey(in, GetU32(in, at + 4));
        CResourceEntry entry;
        entry.language = GetU16(in, at + 8);
        entry.offset = GetU32(in, at + 12);
        entry.size = GetU32(in, at + 16);
        // An offset equal to the image size passes with size 0, which the writer produces for an
        // empty last item. The range test subtracts because offset plus size could wrap in 32
        // bits.
        if (!type || !name || GetU16(in, at + 10) != 0 || entry.offset > in.size() ||
            in.size() - entry.offset < entry.size || entry.offset % kResourceDataAlignment != 0)
            return std::nullopt;
        entry.type = std::move(*type);
        entry.name = std::move(*name);
        image.m_entries.push_back(std::move(entry));
    }

    // Duplicates would make a lookup depend on entry order. The writer sorts the entries, so one
    // pass over them usually settles it; other images are sorted here to find them.
    auto before = [](const CResourceEntry* a, const CResourceEntry* b) {
        if (a->type < b->type || b->type < a->type)
            return a->type < b->type;
        if (a->name < b->name || b->name < a->name)
            return a->name < b->name;
        return a->language < b->language;
    };
    bool ascending = true;
    // The test is strict, so equal neighbours count as not ascending and lead to the search below.
    for (size_t i = 1; ascending && i < image.m_entries.size(); ++i)
        ascending = before(&image.m_entries[i - 1], &image.m_entries[i]);
    if (!ascending) {
        std::vector<const CResourceEntry*> sorted;
        for (const auto& entry : image.m_entries)
            sorted.push_back(&entry);
        // Sorts pointers, so the entries themselves keep the order of the file.
        std::sort(sorted.begin(), sorted.end(), before);
        for (size_t i = 1; i < sorted.size(); ++i)
            if (!before(sorted[i - 1], sorted[i]))
                return std::nullopt;
    }

    // Comes last because in refers to this vector while the entries are read. Entries hold
    // offsets, not pointers, so the move doesn't affect them.
    image.m_bytes = std::move(bytes);
    return image;
}

} // namespace QvPlatform
