// The compiled description image: builder, loaders with their validation, writer.
#include "core/description/DxdImage.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "core/description/CDxdTree.h"
#include "core/util/CQvFile.h"
#include "core/util/FileHelpers.h"

namespace Qvpf {

using DxdBytes::ReadU16;
using DxdBytes::ReadU32;
using DxdBytes::WriteU16;
using DxdBytes::WriteU32;

namespace {

DxdImageHeader DecodeHeader(const uint8_t* p)
{
    DxdImageHeader h;
    h.zero = ReadU16(p + 0);
    h.reserved1 = ReadU16(p + 2);
    h.magic = ReadU32(p + 4);
    h.stamp = ReadU32(p + 8);
    h.formatNumber = ReadU16(p + 12);
    h.headerSize = ReadU16(p + 14);
    h.totalSize = ReadU32(p + 16);
    h.nodeCount = ReadU32(p + 20);
    h.stringCount = ReadU16(p + 24);
    h.reserved2 = ReadU16(p + 26);
    h.poolSize = ReadU32(p + 28);
    h.nodeTableOffset = ReadU32(p + 32);
    h.offsetTableOffset = ReadU32(p + 36);
    h.poolOffset = ReadU32(p + 40);
    return h;
}

void EncodeHeader(const DxdImageHeader& h, uint8_t* p)
{
    WriteU16(p + 0, h.zero);
    WriteU16(p + 2, h.reserved1);
    WriteU32(p + 4, h.magic);
    WriteU32(p + 8, h.stamp);
    WriteU16(p + 12, h.formatNumber);
    WriteU16(p + 14, h.headerSize);
    WriteU32(p + 16, h.totalSize);
    WriteU32(p + 20, h.nodeCount);
    WriteU16(p + 24, h.stringCount);
    WriteU16(p + 26, h.reserved2);
    WriteU32(p + 28, h.poolSize);
    WriteU32(p + 32, h.nodeTableOffset);
    WriteU32(p + 36, h.offsetTableOffset);
    WriteU32(p + 40, h.poolOffset);
}

// The pool holds the strings in index order, each ended by its zero byte, without gaps; `hashes`
// receives each string's hash. `offsets` and the pool lie inside the block, and the pool ends
// with a zero byte, so every string found here ends inside it.
bool ChecksStrings(const uint8_t* offsets, const uint8_t* pool, uint32_t poolSize,
                   uint32_t stringCount, std::vector<uint16_t>& hashes)
{
    hashes.assign(stringCount, 0);
    uint32_t at = 0;
    for (uint32_t i = 1; i < stringCount; ++i) {
        if (ReadU32(offsets + size_t{4} * i) != at || at >= poolSize)
            return false;
        const size_t length = std::strlen(reinterpret_cast<const char*>(pool + at));
        hashes[i] = DxdHash(std::string_view(reinterpret_cast<const char*>(pool + at), length));
        at += static_cast<uint32_t>(length) + 1;
    }
    return at == poolSize;
}

// One pass over the nodes. Each index must lie inside its table, and an entry needs a real value
// string (index 0 holds the string count). Each entry's two hashes must be those of the strings
// it names: a changed byte of a string changes its hash (137 is odd), so a damaged pool is found
// here rather than served. A block list starts after its node and inside the table, and every
// list (the top level at node 1, each entry's block) owns its nodes alone: a list shared by two
// entries, or running into another, would make an import revisit whole subtrees. A list can
// only start at a node after the one that names it, so a forward pass has seen every start of a
// node before it reaches that node.
bool ChecksNodes(const uint8_t* nodes, uint32_t nodeCount, uint32_t stringCount,
                 const std::vector<uint16_t>& hashes)
{
    std::vector<uint8_t> isStart(nodeCount, 0);
    if (nodeCount > 1)
        isStart[1] = 1;
    bool inList = false;
    for (uint32_t i = 1; i < nodeCount; ++i) {
        const uint8_t* n = nodes + size_t{kDxdNodeSize} * i;
        const uint16_t keyword = ReadU16(n);
        const uint32_t firstChild = ReadU32(n + 8);
        if (keyword >= stringCount)
            return false;
        if (firstChild != 0 && (firstChild <= i || firstChild >= nodeCount))
            return false;
        if (isStart[i]) {
            if (inList)
                return false;
            inList = true;
        }
        if (keyword == 0) {
            inList = false;
            continue;
        }
        const uint16_t value = ReadU16(n + 2);
        if (value == 0 || value >= stringCount || ReadU16(n + 4) != hashes[keyword] ||
            ReadU16(n + 6) != hashes[value])
            return false;
        if (firstChild != 0) {
            if (isStart[firstChild])
                return false;
            isStart[firstChild] = 1;
        }
    }
    return true;
}

} // namespace

DxdImage::DxdImage() : m_block(kDxdHeaderSize, 0)
{
    m_header.stamp = kDxdInvalidStamp;
    m_header.totalSize = kDxdHeaderSize;
    EncodeHeader(m_header, m_block.data());
}

DxdImage::DxdImage(const std::vector<uint8_t>& bytes)
    : DxdImage(DxdBlock(bytes.begin(), bytes.end()))
{}

DxdImage::DxdImage(DxdBlock block) : DxdImage()
{
    if (!ValidateDxdImage(block))
        return;
    m_block = std::move(block);
    m_header = DecodeHeader(m_block.data());
    m_nodes = m_block.data() + m_header.nodeTableOffset;
    m_offsets = m_block.data() + m_header.offsetTableOffset;
    m_pool = m_block.data() + m_header.poolOffset;
}

DxdImageNode DxdImage::Node(uint32_t node) const
{
    return {KeywordIndex(node), ValueIndex(node), KeywordHash(node), ValueHash(node),
            FirstChild(node)};
}

const char* DxdImage::String(uint32_t index) const
{
    if (index == 0 || index >= m_header.stringCount || !m_offsets)
        return nullptr;
    return reinterpret_cast<const char*>(m_pool + ReadU32(m_offsets + size_t{4} * index));
}

void DxdImage::SetMagic(uint32_t magic)
{
    m_header.magic = magic;
    WriteU32(m_block.data() + 4, magic);
}

void DxdImage::SetStamp(uint32_t stamp)
{
    m_header.stamp = stamp;
    WriteU32(m_block.data() + 8, stamp);
}

bool ValidateDxdImage(std::span<const uint8_t> block)
{
    if (block.size() < kDxdHeaderSize)
        return false;
    const DxdImageHeader h = DecodeHeader(block.data());
    const uint64_t nodeOffset = h.nodeTableOffset;
    const uint64_t offsetTable = h.offsetTableOffset;
    const uint64_t pool = h.poolOffset;
    if (nodeOffset != h.headerSize)
        return false;
    if (offsetTable != nodeOffset + uint64_t{kDxdNodeSize} * h.nodeCount)
        return false;
    if (pool != offsetTable + uint64_t{4} * h.stringCount)
        return false;
    if (h.totalSize != pool + h.poolSize || h.totalSize != block.size())
        return false;
    if (h.nodeCount == 0 || h.stringCount == 0)
        return false;

    const uint8_t* nodes = block.data() + nodeOffset;
    const uint8_t* offsets = block.data() + offsetTable;
    const uint8_t* strings = block.data() + pool;
    if (ReadU32(nodes + 8) != h.nodeCount || ReadU16(offsets) != h.stringCount)
        return false;

    // With a NUL as the pool's last byte, every string that starts inside it also ends inside.
    if (h.stringCount > 1 && (h.poolSize == 0 || strings[h.poolSize - 1] != 0))
        return false;
    std::vector<uint16_t> hashes;
    return ChecksStrings(offsets, strings, h.poolSize, h.stringCount, hashes) &&
           ChecksNodes(nodes, h.nodeCount, h.stringCount, hashes);
}

std::unique_ptr<DxdImage> LoadDxdImageFile(const std::u16string& path)
{
    const DWORD size = GetFileSizeByName(path);
    if (size <= kDxdHeaderSize)
        return std::make_unique<DxdImage>();
    CQvFile file;
    if (!file.Open(path, CQvFile::kModeRead))
        return std::make_unique<DxdImage>();
    DxdBlock block(size);
    const uint32_t read = file.Read(std::as_writable_bytes(std::span(block)));
    file.Close();
    if (read < size)
        return std::make_unique<DxdImage>();
    return std::make_unique<DxdImage>(std::move(block));
}

std::unique_ptr<DxdImage> LoadDxdImageBuffer(std::span<const std::byte> data)
{
    if (data.size() < kDxdHeaderSize)
        return std::make_unique<DxdImage>();
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    return std::make_unique<DxdImage>(DxdBlock(bytes, bytes + data.size()));
}

bool SerializeDxdImage(const DxdImage& image, BYTE* buffer, DWORD* size)
{
    if (!size)
        return false;
    const std::span<const std::byte> bytes = image.Bytes();
    if (buffer) {
        if (*size < bytes.size())
            return false;
        std::memcpy(buffer, bytes.data(), bytes.size());
    }
    *size = static_cast<DWORD>(bytes.size());
    return bytes.size() == image.Header().totalSize;
}

std::unique_ptr<DxdImage> BuildDxdImage(const CDxdTree& tree)
{
    // Lay the lists out breadth first. Each slot is a node: its entry (null for node 0 and end
    // nodes), its first-child index and where its two string indexes will be.
    struct PendingList
    {
        uint32_t owner;
        const CParseNode* placeholder;
    };
    struct Slot
    {
        const uint32_t* keyword = nullptr;
        const uint32_t* value = nullptr;
        uint32_t firstChild = 0;
    };
    using StringMap = std::unordered_map<std::string_view, uint32_t>;
    StringMap strings;
    std::vector<Slot> slots(1);
    std::vector<PendingList> queue{{0, tree.GetRoot()}};
    for (size_t next = 0; next < queue.size(); ++next) {
        const PendingList list = queue[next];
        if (list.owner != 0)
            slots[list.owner].firstChild = static_cast<uint32_t>(slots.size());
        for (const CParseNode* e = list.placeholder->GetNext(); e; e = e->GetNext()) {
            if (e->GetFirstChild())
                queue.push_back({static_cast<uint32_t>(slots.size()), e->GetFirstChild()});
            slots.push_back({&strings.try_emplace(e->GetKeyword(), 0).first->second,
                             &strings.try_emplace(e->GetValue(), 0).first->second, 0});
        }
        slots.emplace_back();
        if (slots.size() > UINT32_MAX)
            throw std::invalid_argument("the description has too many entries");
    }
    if (strings.size() > kDxdMaxStrings)
        throw std::invalid_argument("the description has too many distinct strings");

    // Number the strings in byte order and lay out the pool.
    std::vector<StringMap::value_type*> sorted;
    sorted.reserve(strings.size());
    for (auto& entry : strings)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    uint64_t poolSize = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        sorted[i]->second = static_cast<uint32_t>(i + 1);
        poolSize += sorted[i]->first.size() + 1;
    }

    DxdImageHeader h;
    h.magic = kDxdMagicBuilt;
    h.formatNumber = 1;
    h.headerSize = kDxdHeaderSize;
    h.nodeCount = static_cast<uint32_t>(slots.size());
    h.stringCount = static_cast<uint16_t>(sorted.size() + 1);
    h.nodeTableOffset = kDxdHeaderSize;
    const uint64_t offsetTable = uint64_t{kDxdHeaderSize} + uint64_t{kDxdNodeSize} * h.nodeCount;
    const uint64_t pool = offsetTable + uint64_t{4} * h.stringCount;
    const uint64_t total = pool + poolSize;
    if (total > UINT32_MAX)
        throw std::invalid_argument("the description is too large to compile");
    h.offsetTableOffset = static_cast<uint32_t>(offsetTable);
    h.poolOffset = static_cast<uint32_t>(pool);
    h.poolSize = static_cast<uint32_t>(poolSize);
    h.totalSize = static_cast<uint32_t>(total);

    // End nodes and the gaps of node 0 stay zero.
    DxdBlock block(total, 0);
    EncodeHeader(h, block.data());

    std::vector<uint16_t> hashes(sorted.size() + 1, 0);
    for (size_t i = 0; i < sorted.size(); ++i)
        hashes[i + 1] = DxdHash(sorted[i]->first);
    uint8_t* nodes = block.data() + kDxdHeaderSize;
    WriteU32(nodes + 8, h.nodeCount);
    for (uint32_t i = 1; i < h.nodeCount; ++i) {
        const Slot& slot = slots[i];
        if (!slot.keyword)
            continue;
        uint8_t* n = nodes + size_t{kDxdNodeSize} * i;
        const auto keyword = static_cast<uint16_t>(*slot.keyword);
        const auto value = static_cast<uint16_t>(*slot.value);
        WriteU16(n, keyword);
        WriteU16(n + 2, value);
        WriteU16(n + 4, hashes[keyword]);
        WriteU16(n + 6, hashes[value]);
        WriteU32(n + 8, slot.firstChild);
    }

    uint8_t* offsets = block.data() + offsetTable;
    uint8_t* poolBytes = block.data() + pool;
    WriteU32(offsets, h.stringCount);
    uint32_t at = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const std::string_view text = sorted[i]->first;
        WriteU32(offsets + 4 * (i + 1), at);
        std::memcpy(poolBytes + at, text.data(), text.size());
        at += static_cast<uint32_t>(text.size() + 1);
    }
    return std::make_unique<DxdImage>(std::move(block));
}

} // namespace Qvpf
