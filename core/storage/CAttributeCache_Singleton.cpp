// The attribute cache: one process-wide instance with maps per recent description.
#include "core/storage/CAttributeCache_Singleton.h"

#include <cstring>

#include "core/description/CCriticalSection2.h"
#include "core/description/CDeviceDescription_PlugIn.h"

namespace Qvpf {

namespace {

// Made before the instance, so it outlives it at process exit.
CCriticalSection2& CacheLock()
{
    static CCriticalSection2 lock;
    return lock;
}

constexpr const char* kGroupKeywords[][2] = {
    {"*OEMDataType:", nullptr},
    {"*Featuretype:", nullptr},
    {"*GPDKeywordMap:", "*PPDKeywordMap:"},
    {"*InputType:", nullptr},
    {"*Security:", nullptr},
    {"*DataType:", nullptr},
    {"*FeatureProperty:", nullptr},
};

// The map of the keyword, or -1 for a keyword that is never cached.
int GroupOf(const char* keyword)
{
    if (!keyword)
        return -1;
    for (size_t group = 0; group < std::size(kGroupKeywords); ++group) {
        for (const char* name : kGroupKeywords[group]) {
            if (name && std::strcmp(name, keyword) == 0)
                return static_cast<int>(group);
        }
    }
    return -1;
}

} // namespace

CAttributeCache_Singleton&
CAttributeCache_Singleton::Use(const CDeviceDescription_PlugIn* description)
{
    CCriticalSectionLock lock(CacheLock());
    static CAttributeCache_Singleton instance;
    instance.SetDescription(description);
    return instance;
}

CAttributeCache_Singleton::~CAttributeCache_Singleton() = default;

void CAttributeCache_Singleton::SetDescription(const CDeviceDescription_PlugIn* description)
{
    m_description = description;
    m_current = kKeptDescriptions;
    if (!description)
        return;

    // A description new to the cache takes the slot used least recently, emptied.
    const uint64_t serial = description->Serial();
    size_t slot = 0;
    for (size_t i = 0; i < kKeptDescriptions; ++i) {
        if (m_entries[i].serial == serial) {
            slot = i;
            break;
        }
        if (m_entries[i].lastUse < m_entries[slot].lastUse)
            slot = i;
    }
    CDescriptionEntries& entries = m_entries[slot];
    if (entries.serial != serial) {
        entries.serial = serial;
        for (auto& map : entries.maps)
            map.clear();
    }
    entries.lastUse = ++m_useCounter;
    m_current = slot;
}

void CAttributeCache_Singleton::Put(const char* keyword, uint32_t node, const char* value)
{
    CCriticalSectionLock lock(CacheLock());
    const int group = GroupOf(keyword);
    if (group < 0 || m_current == kKeptDescriptions || !value)
        return;
    m_entries[m_current].maps[group].emplace(node, value);
}

const char* CAttributeCache_Singleton::Get(const char* keyword, uint32_t node) const
{
    CCriticalSectionLock lock(CacheLock());
    const int group = GroupOf(keyword);
    if (group < 0 || m_current == kKeptDescriptions)
        return nullptr;
    const auto& map = m_entries[m_current].maps[group];
    const auto found = map.find(node);
    return found != map.end() ? found->second : nullptr;
}

const char* GetCachedFeatureAttribute(const CDeviceDescription_PlugIn& description,
                                      uint32_t featureNode, const char* keyword)
{
    // The lock is recursive: holding it across Use and Get keeps another thread from making its
    // own description current in between.
    {
        CCriticalSectionLock lock(CacheLock());
        if (const char* cached =
                CAttributeCache_Singleton::Use(&description).Get(keyword, featureNode))
            return cached;
    }

    // Searched without the lock; when two threads race, the first Put wins and both return it.
    const DxdNodeRef feature{0, featureNode};
    DxdNodeRef child;
    if (description.FindNthNode(&feature, &child, keyword, 0) != S_OK)
        return nullptr;
    const char* value = description.GetNodeValue(&child);
    if (!value)
        return nullptr;

    CCriticalSectionLock lock(CacheLock());
    CAttributeCache_Singleton& cache = CAttributeCache_Singleton::Use(&description);
    cache.Put(keyword, featureNode, value);
    const char* kept = cache.Get(keyword, featureNode);
    return kept ? kept : value;
}

} // namespace Qvpf
