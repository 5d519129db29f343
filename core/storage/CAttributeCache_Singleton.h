// The process-wide cache of the feature attributes the storage objects read again and again.
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>

namespace Qvpf {

class CDeviceDescription_PlugIn;

// Caches "*OEMDataType:", "*Featuretype:", "*GPDKeywordMap:" and "*PPDKeywordMap:" (one map for
// both), "*InputType:", "*Security:", "*DataType:" and "*FeatureProperty:" by feature node; other
// keywords are never cached. Values are the description's own texts, not copied. Entries belong
// to the description handed in last (by its serial, never its address) and the maps of the few
// most recently used descriptions are kept, so a switch between printers does not empty them and
// a replaced description's texts are never served for another. One process-wide lock guards the
// instance, its description and both operations.
class CAttributeCache_Singleton
{
public:
    // The process-wide instance, made on first use, told the caller's description (under the
    // lock).
    static CAttributeCache_Singleton& Use(const CDeviceDescription_PlugIn* description);
    CAttributeCache_Singleton(const CAttributeCache_Singleton&) = delete;
    CAttributeCache_Singleton& operator=(const CAttributeCache_Singleton&) = delete;
    virtual ~CAttributeCache_Singleton();

    // Caches the value for the current description; an entry already there keeps its value.
    virtual void Put(const char* keyword, uint32_t node, const char* value);
    // The current description's cached value; null when the keyword has no map or the node is
    // not cached.
    [[nodiscard]] virtual const char* Get(const char* keyword, uint32_t node) const;

    // Descriptions whose maps are kept; the least recently used beyond them is dropped.
    static constexpr size_t kKeptDescriptions = 4;

private:
    static constexpr size_t kGroupCount = 7;
    using GroupMaps = std::map<uint32_t, const char*>[kGroupCount];

    struct CDescriptionEntries
    {
        uint64_t serial = 0;
        uint64_t lastUse = 0; // of the use counter
        GroupMaps maps;
    };

    CAttributeCache_Singleton() = default;

    // Makes the description current, with maps of its own.
    void SetDescription(const CDeviceDescription_PlugIn* description);

    const CDeviceDescription_PlugIn* m_description = nullptr; // not owned
    size_t m_current = kKeptDescriptions; // slot of the description; kKeptDescriptions: none
    uint64_t m_useCounter = 0;
    CDescriptionEntries m_entries[kKeptDescriptions];
};

// The value of the feature entry's first child with the attribute keyword, through the cache;
// null when the entry has no such child (not cached then). The text belongs to the description.
[[nodiscard]] const char* GetCachedFeatureAttribute(const CDeviceDescription_PlugIn& description,
                                                    uint32_t featureNode, const char* keyword);

} // namespace Qvpf
