// The file format of resource modules: the layer's own container of Windows resources.
//
// A resource module is a file (usually "name.dll") that LoadLibraryExW loads as a module without
// code; FindResourceW, LoadResource and LoadStringW read it. Integers are little-endian.
//
//   offset  size    field
//   0       8       signature "QVRESMOD"
//   8       4       format version: 1
//   12      4       entry count N
//   16      20 * N  entries:
//                     +0   u32  type: an integer id 1..0xFFFF, or kNamedRef | offset of a name
//                     +4   u32  name: likewise
//                     +8   u16  language (LANGID)
//                     +10  u16  reserved, 0
//                     +12  u32  data offset from the start of the file, a multiple of 8
//                     +16  u32  data size in bytes
//   then            name records (u16 character count, then that many UTF-16LE characters, no
//                   NUL) and data blocks, in any order.
//
// No two entries have the same type, name and language; names compare without regard to ASCII
// case, as Windows compares resource names. The writer sorts entries by type, name and language
// (integer ids before names) and puts the name records before the data.
//
// String tables are RT_STRING entries as Windows keeps them: string id lives in the bundle named
// id / 16 + 1 at position id % 16; a bundle is 16 entries, each a u16 length and that many UTF-16LE
// characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace QvPlatform {

inline constexpr char kResourceSignature[8] = {'Q', 'V', 'R', 'E', 'S', 'M', 'O', 'D'};
inline constexpr uint32_t kResourceFormatVersion = 1;
inline constexpr uint32_t kNamedRef = 0x80000000u;
inline constexpr size_t kResourceHeaderSize = 16;
inline constexpr size_t kResourceEntrySize = 20;
inline constexpr size_t kResourceDataAlignment = 8;

// A resource type or name: an integer id (1..0xFFFF), or a text name when id is 0.
struct CResourceKey
{
    uint16_t id = 0;
    std::u16string name;

    // Integer ids compare by value, names without regard to ASCII case.
    bool Matches(const CResourceKey& other) const;
    // Integer ids first, in order; then names, ordered without regard to ASCII case.
    bool operator<(const CResourceKey& other) const;
};

// The key a Win32 type or name argument stands for: MAKEINTRESOURCE ids, "#123" as id 123, other
// text as a name. Nothing for null, id 0 and the empty or over-long name.
std::optional<CResourceKey> ResourceKeyOf(const char16_t* typeOrName);

// One resource as the writer takes it.
struct CResourceItem
{
    CResourceKey type;
    CResourceKey name;
    uint16_t language = 0;
    std::string bytes;
};

// The file image of a set of resources (items with the same type, name and language: the last
// one wins).
std::string WriteResourceImage(std::vector<CResourceItem> items);

// One entry of a loaded image; the data lies inside the image's bytes.
struct CResourceEntry
{
    CResourceKey type;
    CResourceKey name;
    uint16_t language = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// A loaded resource module image, checked entry by entry against its own size.
class CResourceImage
{
public:
    // True when the bytes begin with the format's signature (whatever follows).
    static bool HasSignature(std::span<const std::byte> prefix);
    // Nothing when the bytes are not a well-formed image.
    static std::optional<CResourceImage> Parse(std::vector<std::byte> bytes);

    const std::vector<CResourceEntry>& Entries() const { return m_entries; }
    const std::byte* Data(const CResourceEntry& entry) const
    {
        return m_bytes.data() + entry.offset;
    }
    // The range of the image's bytes in memory.
    const std::byte* Begin() const { return m_bytes.data(); }
    const std::byte* End() const { return m_bytes.data() + m_bytes.size(); }

private:
    std::vector<std::byte> m_bytes;
    std::vector<CResourceEntry> m_entries;
};

} // namespace QvPlatform
