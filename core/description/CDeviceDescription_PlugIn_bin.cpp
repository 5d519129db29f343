// The device description over a compiled image.
#include "core/description/CDeviceDescription_PlugIn_bin.h"

#include <cstring>
#include <string>

#include "core/description/DescriptionKeyword.h"

namespace Qvpf {

namespace {

// Answers description queries from an image whose nodes lie in one table, where a list is a run of
// neighbouring nodes closed by an end node. A parent reference is first turned into the start of
// its list, which is then walked by keyword hash with a text check, or by text alone where
// prefixes are allowed. Values go out as pointers into the image, which the object owns. Two
// stores are filled on demand under the lock: the arrays GetValues has handed out and an index of
// the top level.
constexpr const char* kFeatureKeyword = "*Feature:";
// The shared answer for "no match": callers can loop to the null without testing the pointer, and
// nothing is allocated or cached for it.
const char* const kNoValues[1] = {nullptr};

} // namespace

// A null image is replaced by an empty one, so m_image is never null and the methods use it
// unchecked.
CDeviceDescription_PlugIn_bin::CDeviceDescription_PlugIn_bin(std::unique_ptr<DxdImage> image)
    : m_image(image ? std::move(image) : std::make_unique<DxdImage>())
{}

CDeviceDescription_PlugIn_bin::~CDeviceDescription_PlugIn_bin() = default;

// Index 0 stands for "no node", so the top level starts at 1 and a result of 0 means there is no
// list. The range check comes before FirstChild because a reference is the caller's data and may
// lie outside this table.
uint32_t CDeviceDescription_PlugIn_bin::ListStart(const DxdNodeRef* parent) const
{
    if (!parent)
        return 1;
    if (parent->index == 0 || parent->index >= m_image->NodeCount())
        return 0;
    return m_image->FirstChild(parent->index);
}

// A list runs from its start to its end node (keyword 0) or the table's end. The walk reads the
// validated node table in place, one node a step, rather than through the image's accessors.
template <class Visit>
bool CDeviceDescription_PlugIn_bin::WalkList(uint32_t start, uint16_t keywordHash,
                                             Visit&& visit) const
{
    // The table is addressed directly below, so an image without tables has to stop here.
    if (start == 0 || !m_image->HasTables())
        return false;
    const uint32_t count = m_image->NodeCount();
    const auto* nodes = reinterpret_cast<const uint8_t*>(m_image->Bytes().data()) +
                        m_image->Header().nodeTableOffset;
    for (uint32_t i = start; i < count; ++i) {
        const uint8_t* node = nodes + size_t{kDxdNodeSize} * i;
        if (DxdBytes::ReadU16(node) == 0)
            return false;
        // The hash is only a filter: different keywords can share 16 bits, so each visitor still
        // compares the text.
        if (DxdBytes::ReadU16(node + 4) == keywordHash && visit(i))
            return true;
    }
    return false;
}

// The length counts only for a prefix; an exact match compares through the terminating zero. A
// prefix of length 0 matches every entry, which CollectValues rules out beforehand and
// GetChildValues does not.
bool CDeviceDescription_PlugIn_bin::KeywordMatches(uint32_t node, const char* keyword,
                                                   size_t length, bool prefix) const
{
    const char* own = m_image->KeywordOf(node);
    return prefix ? std::strncmp(own, keyword, length) == 0 : std::strcmp(own, keyword) == 0;
}

// The list start and the prefix flag are part of the key because the same keyword selects other
// entries in another list or mode.
std::string CDeviceDescription_PlugIn_bin::MakeCacheKey(uint32_t listStart, const char* keyword,
                                                        bool prefix)
{
    std::string key = std::to_string(listStart);
    key += "%%";
    key += keyword;
    if (prefix)
        key += "%%true";
    return key;
}

HRESULT CDeviceDescription_PlugIn_bin::FindNodes(const DxdNodeRef* parent, const char* keyword,
                                                 std::vector<DxdNodeRef>& nodes) const
{
    if (!keyword)
        return S_OK;
    std::string made;
    // The hash and the comparison must both use the keyword returned here, not the one passed in.
    // It may point into made, which therefore has to outlive the walk.
    keyword = DescriptionKeyword(keyword, made);
    (void)WalkList(ListStart(parent), DxdHash(keyword), [&](uint32_t i) {
        if (std::strcmp(m_image->KeywordOf(i), keyword) == 0)
            nodes.push_back({0, i});
        // Answering false keeps the walk going, so every match is collected.
        return false;
    });
    return S_OK;
}

HRESULT CDeviceDescription_PlugIn_bin::GetChildValues(const DxdNodeRef* parent,
                                                      std::vector<std::string>& values,
                                                      const char* keyword, bool prefix) const
{
    if (!keyword)
        return S_OK;
    std::string made;
    if (!prefix)
        keyword = DescriptionKeyword(keyword, made);
    const size_t length = std::strlen(keyword);
    // A hash cannot find a prefix, so this walk compares text. A start of 0 is no entry and ends
    // the loop at once.
    for (uint32_t i = ListStart(parent); IsEntry(i); ++i) {
        if (KeywordMatches(i, keyword, length, prefix))
            values.emplace_back(m_image->ValueOf(i));
    }
    return S_OK;
}

// Works in two passes over the same list: the first counts, the second fills an array of exactly
// that size plus the closing null. Both must apply the same match, or the array would be overrun
// or left with gaps. The array is new, but its elements point into the image.
DWORD CDeviceDescription_PlugIn_bin::CollectValues(const DxdNodeRef* parent,
                                                   std::unique_ptr<const char*[]>* values,
                                                   const char* keyword, bool prefix) const
{
    const uint32_t start = ListStart(parent);
    if (!keyword || *keyword == '\0' || start == 0)
        return 0;
    const size_t length = std::strlen(keyword);
    DWORD count = 0;
    for (uint32_t i = start; IsEntry(i); ++i) {
        if (KeywordMatches(i, keyword, length, prefix))
            ++count;
    }
    if (count == 0 || !values)
        return count;
    auto array = std::make_unique<const char*[]>(size_t{count} + 1);
    DWORD at = 0;
    for (uint32_t i = start; IsEntry(i); ++i) {
        if (KeywordMatches(i, keyword, length, prefix))
            array[at++] = m_image->ValueOf(i);
    }
    array[at] = nullptr;
    *values = std::move(array);
    return count;
}

// An array already under the key is kept and the new one freed, since callers may still hold the
// old pointer. Later insertions do not move the arrays either, so a pointer handed out stays valid
// as long as the description.
const char* const* CDeviceDescription_PlugIn_bin::CacheValues(const std::string& key,
                                                              std::unique_ptr<const char*[]> values,
                                                              DWORD count) const
{
    const auto [entry, added] = m_cache.try_emplace(key);
    if (added) {
        entry->second.values = std::move(values);
        entry->second.count = count;
    }
    return entry->second.values.get();
}

HRESULT CDeviceDescription_PlugIn_bin::GetValues(const DxdNodeRef* parent,
                                                 const char* const** values, DWORD* count,
                                                 const char* keyword, bool prefix) const
{
    // Held from the lookup to the insertion, so two threads cannot both miss the key and change
    // the map at once.
    CCriticalSectionLock lock(m_lock);
    if (!keyword)
        return E_FAIL;
    std::string made;
    if (!prefix)
        keyword = DescriptionKeyword(keyword, made);
    const uint32_t start = ListStart(parent);
    if (start != 0) {
        const std::string key = MakeCacheKey(start, keyword, prefix);
        if (const auto cached = m_cache.find(key); cached != m_cache.end()) {
            if (values)
                *values = cached->second.values.get();
            if (count)
                *count = cached->second.count;
            return S_OK;
        }
        std::unique_ptr<const char*[]> array;
        const DWORD found = CollectValues(parent, values ? &array : nullptr, keyword, prefix);
        // Only a result with an array is cached. A call that asks for the count alone stores
        // nothing; otherwise a later call for the values would get a null array from the cache.
        if (found != 0) {
            if (values)
                *values = CacheValues(key, std::move(array), found);
            if (count)
                *count = found;
            return S_OK;
        }
    }
    if (values)
        *values = kNoValues;
    if (count)
        *count = 0;
    return S_OK;
}

uint32_t CDeviceDescription_PlugIn_bin::GetFirstChildIndex(const DxdNodeRef* node) const
{
    return ListStart(node);
}

HRESULT CDeviceDescription_PlugIn_bin::FindNode(const DxdNodeRef* parent, DxdNodeRef* node,
                                                const char* keyword, const char* value) const
{
    if (!node || !keyword || !value)
        return E_FAIL;
    if (*keyword == '\0')
        return E_INVALIDARG;
    std::string made;
    keyword = DescriptionKeyword(keyword, made);
    // Needed although the method is const: the first search of the top level fills the index.
    CCriticalSectionLock lock(m_lock);

    // Top-level entries (and features, whatever the parent) come from one index of the whole
    // top level: descriptions list thousands of features, macros and arrays there.
    const bool feature = std::strcmp(keyword, kFeatureKeyword) == 0;
    if (feature || parent == nullptr) {
        const uint32_t found = FindTopLevel(keyword, value);
        if (found == 0)
            return feature ? E_FAIL : E_INVALIDARG;
        *node = {0, found};
        return S_OK;
    }

    // The value's hash is compared before either text, so most entries with the right keyword but
    // another value cost no string comparison. The node is written only on a match.
    const uint16_t valueHash = DxdHash(value);
    const bool found = WalkList(ListStart(parent), DxdHash(keyword), [&](uint32_t i) {
        if (m_image->ValueHash(i) != valueHash || std::strcmp(m_image->ValueOf(i), value) != 0 ||
            std::strcmp(m_image->KeywordOf(i), keyword) != 0)
            return false;
        *node = {0, i};
        return true;
    });
    return found ? S_OK : E_INVALIDARG;
}

uint32_t CDeviceDescription_PlugIn_bin::FindTopLevel(const char* keyword, const char* value) const
{
    // The product's high bits mix both hashes; its low bits would follow the value's alone.
    const auto slotOf = [](uint16_t keywordHash, uint16_t valueHash) {
        return size_t{(uint32_t{keywordHash} << 16 | valueHash) * 2654435761u >> 8};
    };
    // An empty table means "not built yet". Even a description without entries gets 16 slots, so
    // the build runs once; the image never changes, so the index never goes stale.
    if (m_topLevelIndex.empty()) {
        uint32_t count = 0;
        while (IsEntry(count + 1))
            ++count;
        // Doubles until at least half the slots stay free: 8 entries fit in 16 slots, 9 need 32.
        // The free slots are what ends the probe loops below, and the power of two lets the mask
        // replace a division.
        size_t size = 16;
        while (size < size_t{count} * 2)
            size *= 2;
        m_topLevelIndex.assign(size, 0);
        const size_t mask = size - 1;
        // Ascending order matters: of two equal entries the earlier one takes the earlier slot of
        // the run and is the one found.
        for (uint32_t i = 1; i <= count; ++i) {
            size_t at = slotOf(m_image->KeywordHash(i), m_image->ValueHash(i)) & mask;
            while (m_topLevelIndex[at] != 0)
                at = (at + 1) & mask;
            m_topLevelIndex[at] = i;
        }
    }
    const uint16_t keywordHash = DxdHash(keyword);
    const uint16_t valueHash = DxdHash(value);
    const size_t mask = m_topLevelIndex.size() - 1;
    // Probes from the same slot as the insertion did; the first free slot proves that the pair is
    // absent.
    for (size_t at = slotOf(keywordHash, valueHash) & mask; m_topLevelIndex[at] != 0;
         at = (at + 1) & mask) {
        const uint32_t i = m_topLevelIndex[at];
        if (m_image->KeywordHash(i) == keywordHash && m_image->ValueHash(i) == valueHash &&
            std::strcmp(m_image->ValueOf(i), value) == 0 &&
            std::strcmp(m_image->KeywordOf(i), keyword) == 0)
            return i;
    }
    return 0;
}

HRESULT CDeviceDescription_PlugIn_bin::FindNthNode(const DxdNodeRef* parent, DxdNodeRef* node,
                                                   const char* keyword, uint32_t n) const
{
    if (!node || !keyword)
        return E_FAIL;
    if (*keyword == '\0')
        return E_INVALIDARG;
    std::string made;
    keyword = DescriptionKeyword(keyword, made);
    uint32_t seen = 0;
    const bool found = WalkList(ListStart(parent), DxdHash(keyword), [&](uint32_t i) {
        // The counter moves only when the keyword's text matches, so hash collisions are not
        // counted. For n = 1 the first match sees 0 and goes on, the second sees 1 and is taken.
        if (std::strcmp(m_image->KeywordOf(i), keyword) != 0 || seen++ != n)
            return false;
        *node = {0, i};
        return true;
    });
    return found ? S_OK : E_INVALIDARG;
}

const char* CDeviceDescription_PlugIn_bin::GetValueByIndex(uint32_t index) const
{
    return IsEntry(index) ? m_image->ValueOf(index) : nullptr;
}

const char* CDeviceDescription_PlugIn_bin::GetNodeValue(const DxdNodeRef* node) const
{
    return node ? GetValueByIndex(node->index) : nullptr;
}

HRESULT CDeviceDescription_PlugIn_bin::GetNodeValueLen(const DxdNodeRef* node, const char** value,
                                                       DWORD* length) const
{
    // Success does not mean that a value was stored: for a null reference or a node that is no
    // entry the outputs keep their old contents, so callers set them beforehand.
    if (!node || !value || !IsEntry(node->index))
        return S_OK;
    *value = m_image->ValueOf(node->index);
    // The zero is counted: the value "A4" gives 3.
    if (length)
        *length = static_cast<DWORD>(std::strlen(*value) + 1);
    return S_OK;
}

HRESULT CDeviceDescription_PlugIn_bin::GetValueOf(const DxdNodeRef* parent, const char** value,
                                                  DWORD* length, const char* keyword,
                                                  uint32_t n) const
{
    if (!value || !keyword || *keyword == '\0')
        return E_INVALIDARG;
    // Filled only when the search succeeds, hence the early return. A node that was found is an
    // entry, so the call below does store its value.
    DxdNodeRef found;
    const HRESULT hr = FindNthNode(parent, &found, keyword, n);
    if (FAILED(hr))
        return hr;
    return GetNodeValueLen(&found, value, length);
}

bool CDeviceDescription_PlugIn_bin::GetTopNode(DxdNodeRef* node) const
{
    if (node)
        *node = {0, 1};
    return true;
}

// The node may be null when the caller only wants to know whether the parent has a block.
bool CDeviceDescription_PlugIn_bin::GetFirstChild(const DxdNodeRef* parent, DxdNodeRef* node) const
{
    if (!parent)
        return GetTopNode(node);
    const uint32_t start = ListStart(parent);
    if (start == 0)
        return false;
    if (node)
        *node = {0, start};
    return true;
}

} // namespace Qvpf
