// A keyed cache of owned data blocks.
#include "core/description/CDataCache.h"

namespace Qvpf {

// Keeps data blocks, each with two numbers, under string keys; the cache owns the blocks and
// lookups only lend them out.
CDataCache::~CDataCache() = default;

bool CDataCache::Find(const std::string& key, int32_t& first, const BYTE*& block,
                      int32_t& second) const
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return false;
    first = found->second.first;
    // An Insert under the same key frees this block and leaves the lent pointer dangling.
    block = found->second.block.get();
    second = found->second.second;
    return true;
}

void CDataCache::Insert(const std::string& key, int32_t first, std::unique_ptr<BYTE[]> block,
                        int32_t second)
{
    // A null block is ignored, so an existing entry stays unchanged.
    if (!block)
        return;
    Entry& entry = m_entries[key];
    entry.first = first;
    entry.block = std::move(block);
    entry.second = second;
}

} // namespace Qvpf
