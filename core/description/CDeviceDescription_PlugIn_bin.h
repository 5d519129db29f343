// The device description over a compiled image, with its lookup cache and feature index.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/description/CCriticalSection2.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/DxdImage.h"

namespace Qvpf {

// Shared by all threads of a process: the searches that fill or read the lookup cache or the
// top-level index run under the object's recursive lock, which guards them; the image itself
// never changes, so the walks that read only the image need no lock.
class CDeviceDescription_PlugIn_bin : public CDeviceDescription_PlugIn
{
public:
    // Takes ownership of the image (an invalid image answers every search with nothing found).
    explicit CDeviceDescription_PlugIn_bin(std::unique_ptr<DxdImage> image);
    ~CDeviceDescription_PlugIn_bin() override;

    HRESULT FindNodes(const DxdNodeRef* parent, const char* keyword,
                      std::vector<DxdNodeRef>& nodes) const override;
    HRESULT GetChildValues(const DxdNodeRef* parent, std::vector<std::string>& values,
                           const char* keyword, bool prefix) const override;
    HRESULT GetValues(const DxdNodeRef* parent, const char* const** values, DWORD* count,
                      const char* keyword, bool prefix) const override;
    uint32_t GetFirstChildIndex(const DxdNodeRef* node) const override;
    HRESULT FindNode(const DxdNodeRef* parent, DxdNodeRef* node, const char* keyword,
                     const char* value) const override;
    HRESULT FindNthNode(const DxdNodeRef* parent, DxdNodeRef* node, const char* keyword,
                        uint32_t n) const override;
    const char* GetValueByIndex(uint32_t index) const override;
    const char* GetNodeValue(const DxdNodeRef* node) const override;
    HRESULT GetNodeValueLen(const DxdNodeRef* node, const char** value,
                            DWORD* length) const override;
    HRESULT GetValueOf(const DxdNodeRef* parent, const char** value, DWORD* length,
                       const char* keyword, uint32_t n) const override;

    // Counts the matching entries; with an out pointer and a count above 0 also makes a new
    // null-terminated array of their values. An empty keyword or no list gives 0. No lock.
    virtual DWORD CollectValues(const DxdNodeRef* parent, std::unique_ptr<const char*[]>* values,
                                const char* keyword, bool prefix) const;
    // The first top-level entry (index 1); true.
    virtual bool GetTopNode(DxdNodeRef* node) const;
    // The first entry of the parent's block (the top level for null); false without a block.
    virtual bool GetFirstChild(const DxdNodeRef* parent, DxdNodeRef* node) const;

    // The image the description answers from, for writing it out.
    const DxdImage& GetImage() const { return *m_image; }

    // The lookup cache's key of one list and keyword: "1%%*Feature:", "12%%*MinMax%%true".
    static std::string MakeCacheKey(uint32_t listStart, const char* keyword, bool prefix);

private:
    struct CachedValues
    {
        std::unique_ptr<const char*[]> values;
        DWORD count = 0;
    };

    // The first node of the parent's list; 0 when there is none.
    uint32_t ListStart(const DxdNodeRef* parent) const;
    bool IsEntry(uint32_t node) const
    {
        return node != 0 && node < m_image->NodeCount() && m_image->KeywordIndex(node) != 0;
    }
    bool KeywordMatches(uint32_t node, const char* keyword, size_t length, bool prefix) const;
    // Calls visit(node) for each entry of the list from start whose keyword hash is the one
    // given, until it answers true; whether one did.
    template <class Visit>
    bool WalkList(uint32_t start, uint16_t keywordHash, Visit&& visit) const;
    // Keeps the array under the key unless the key already has one; the array it holds.
    const char* const* CacheValues(const std::string& key, std::unique_ptr<const char*[]> values,
                                   DWORD count) const;

    std::unique_ptr<DxdImage> m_image;
    mutable CCriticalSection2 m_lock;
    mutable std::map<std::string, CachedValues> m_cache;
    // The top-level entry of a keyword and value; 0 when there is none. Fills the index first.
    uint32_t FindTopLevel(const char* keyword, const char* value) const;

    // The first top-level entry of each keyword and value, filled on the first search: an open
    // table of node indexes (0 free) placed by the two hashes the image keeps for each entry, a
    // power of two at least twice the entries. Equal entries were put in list order along one
    // probe run, so a search meets the first of them first.
    mutable std::vector<uint32_t> m_topLevelIndex;
};

} // namespace Qvpf
