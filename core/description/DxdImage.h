// The compiled device description: one flat little-endian block of header, node table, string
// offsets and string pool, as built from a parsed tree, cached on disk and kept in printer data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/description/internal/LittleEndian.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDxdTree;

constexpr uint32_t kDxdHeaderSize = 44;
constexpr uint32_t kDxdNodeSize = 12;
constexpr uint32_t kDxdMagicBuilt = 0x44584442; // "BDXD" as stored
constexpr uint32_t kDxdMagicCache = 0x44584443; // "CDXD" as stored
constexpr uint32_t kDxdInvalidStamp = 0xFFFFFFFF;
constexpr size_t kDxdMaxStrings = 65534; // string indexes and the string count are 16-bit

// The header fields, decoded (44 bytes on disk, offsets in the comments).
struct DxdImageHeader
{
    uint16_t zero = 0;              // 0: zero in every image; tells compiled files from text
    uint16_t reserved1 = 0;         // 2
    uint32_t magic = 0;             // 4: kDxdMagicBuilt or kDxdMagicCache
    uint32_t stamp = 0;             // 8: source stamp of a cache; kDxdInvalidStamp when invalid
    uint16_t formatNumber = 0;      // 12
    uint16_t headerSize = 0;        // 14
    uint32_t totalSize = 0;         // 16: bytes of the whole image
    uint32_t nodeCount = 0;         // 20: N, node 0 included
    uint16_t stringCount = 0;       // 24: S, distinct strings + 1
    uint16_t reserved2 = 0;         // 26
    uint32_t poolSize = 0;          // 28
    uint32_t nodeTableOffset = 0;   // 32
    uint32_t offsetTableOffset = 0; // 36
    uint32_t poolOffset = 0;        // 40
};

// One node, decoded (12 bytes on disk). A node whose keyword index is 0 ends its list.
struct DxdImageNode
{
    uint16_t keyword = 0;
    uint16_t value = 0;
    uint16_t keywordHash = 0;
    uint16_t valueHash = 0;
    uint32_t firstChild = 0; // start of the entry's block list; 0 without a block
};

// The 16-bit hash of the nodes: h = h * 137 + byte, the byte taken as signed 8-bit. Taken four
// bytes a step, h * 137^4 + c0 * 137^3 + c1 * 137^2 + c2 * 137 + c3, the same sum; 32-bit
// arithmetic keeps its low 16 bits exact.
[[nodiscard]] constexpr uint16_t DxdHash(std::string_view text)
{
    constexpr uint32_t k1 = 137;
    constexpr uint32_t k2 = k1 * k1;
    constexpr uint32_t k3 = k2 * k1;
    constexpr uint32_t k4 = k3 * k1;
    const auto c = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i])));
    };
    uint32_t h = 0;
    size_t i = 0;
    for (; i + 4 <= text.size(); i += 4)
        h = h * k4 + c(i) * k3 + c(i + 1) * k2 + c(i + 2) * k1 + c(i + 3);
    for (; i < text.size(); ++i)
        h = h * k1 + c(i);
    return static_cast<uint16_t>(h);
}

// Leaves the elements a vector adds uncleared: for blocks that a read or a copy fills whole
// before they are used.
template <class T>
class CUnclearedAllocator : public std::allocator<T>
{
public:
    template <class U>
    struct rebind
    {
        using other = CUnclearedAllocator<U>;
    };
    CUnclearedAllocator() = default;
    template <class U>
    CUnclearedAllocator(const CUnclearedAllocator<U>&) noexcept
    {}
    template <class U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// The bytes of one image.
using DxdBlock = std::vector<uint8_t, CUnclearedAllocator<uint8_t>>;

// An image held in one block. The tables of a loaded image have passed validation, so every
// node, string index and first-child index read through this class lies inside the block.
class DxdImage
{
public:
    // The invalid image: a 44-byte header, stamp kDxdInvalidStamp, no tables and no entries.
    DxdImage();
    // Takes the block when ValidateDxdImage accepts it; otherwise the invalid image.
    explicit DxdImage(DxdBlock block);
    // The same over a copy of the bytes.
    explicit DxdImage(const std::vector<uint8_t>& bytes);

    const DxdImageHeader& Header() const { return m_header; }
    // False for the invalid image.
    bool HasTables() const { return m_nodes != nullptr; }
    uint32_t NodeCount() const { return m_header.nodeCount; }
    uint32_t StringCount() const { return m_header.stringCount; }

    // Node fields; the index must be below NodeCount().
    uint16_t KeywordIndex(uint32_t node) const { return DxdBytes::ReadU16(NodeAt(node)); }
    uint16_t ValueIndex(uint32_t node) const { return DxdBytes::ReadU16(NodeAt(node) + 2); }
    uint16_t KeywordHash(uint32_t node) const { return DxdBytes::ReadU16(NodeAt(node) + 4); }
    uint16_t ValueHash(uint32_t node) const { return DxdBytes::ReadU16(NodeAt(node) + 6); }
    uint32_t FirstChild(uint32_t node) const { return DxdBytes::ReadU32(NodeAt(node) + 8); }
    DxdImageNode Node(uint32_t node) const;

    // The zero-terminated string of an index from 1 to StringCount() - 1; null for others.
    const char* String(uint32_t index) const;
    const char* KeywordOf(uint32_t node) const { return String(KeywordIndex(node)); }
    const char* ValueOf(uint32_t node) const { return String(ValueIndex(node)); }

    // The image's bytes as stored: header, node table, offset table and pool in one run.
    std::span<const std::byte> Bytes() const { return std::as_bytes(std::span(m_block)); }

    // A cache file carries its own magic and the source stamp; nothing else of an image changes.
    void SetMagic(uint32_t magic);
    void SetStamp(uint32_t stamp);

private:
    const uint8_t* NodeAt(uint32_t node) const { return m_nodes + size_t{kDxdNodeSize} * node; }

    DxdBlock m_block;
    DxdImageHeader m_header;
    const uint8_t* m_nodes = nullptr;
    const uint8_t* m_offsets = nullptr;
    const uint8_t* m_pool = nullptr;
};

// Compiles the merged tree: strings sorted byte-wise and stored once, lists laid out breadth
// first, each closed by an end node; magic "BDXD", stamp 0. Raises std::invalid_argument when
// the tree holds more than kDxdMaxStrings distinct strings or more than 4 GB.
[[nodiscard]] std::unique_ptr<DxdImage> BuildDxdImage(const CDxdTree& tree);

// Always gives an image: the file's or the block's when it is valid, else the invalid image.
// The buffer form copies the block; the caller keeps its own.
[[nodiscard]] std::unique_ptr<DxdImage> LoadDxdImageFile(const std::u16string& path);
[[nodiscard]] std::unique_ptr<DxdImage> LoadDxdImageBuffer(std::span<const std::byte> data);

// True when the block is a well-formed image: the header's offsets and sizes agree with each
// other and with the block, node 0 and the offset table's entry 0 hold the counts, and (since
// caches and printer data are outside input) every string index, string offset and first-child
// index lies inside its table, each string ends before the pool does, and no node belongs to
// two lists, so walks and imports stay inside the block and finish in linear time.
[[nodiscard]] bool ValidateDxdImage(std::span<const uint8_t> block);

// Writes the whole image into the buffer. *size is the buffer's capacity on entry and the
// image's total size on return. With a null buffer only the size is stored. False when size is
// null or the capacity is too small.
[[nodiscard]] bool SerializeDxdImage(const DxdImage& image, BYTE* buffer, DWORD* size);

} // namespace Qvpf
