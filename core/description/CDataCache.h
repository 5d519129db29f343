// A keyed cache of data blocks that the description-backed device model computes once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

// Owns the blocks of its entries. Used by one device model on one thread: no lock.
class CDataCache
{
public:
    CDataCache() = default;
    CDataCache(const CDataCache&) = delete;
    CDataCache& operator=(const CDataCache&) = delete;
    virtual ~CDataCache();

    // True and the entry's fields when the key is present; the block stays owned by the cache.
    virtual bool Find(const std::string& key, int32_t& first, const BYTE*& block,
                      int32_t& second) const;
    // Stores the entry, replacing (and freeing) one of the same key; a null block stores nothing.
    virtual void Insert(const std::string& key, int32_t first, std::unique_ptr<BYTE[]> block,
                        int32_t second);

private:
    struct Entry
    {
        int32_t first = 0;
        std::unique_ptr<BYTE[]> block;
        int32_t second = 0;
    };
    std::map<std::string, Entry> m_entries;
};

} // namespace Qvpf
