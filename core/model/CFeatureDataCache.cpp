// The feature-layout cache operations on their stack object.
#include "core/model/CFeatureDataCache.h"

#include "core/description/FeatureDataCacheValues.h"

namespace Qvpf {

// Forwards the feature-layout cache operations to the free functions of the same names, adding no
// state or checks of its own.
CFeatureDataCache::~CFeatureDataCache() = default;

bool CFeatureDataCache::IsFeatureDataCacheIdCurrent(HANDLE printer, uint32_t id) const
{
    // The qualification is needed in these methods: an unqualified name would find the member
    // itself and recurse without end.
    return Qvpf::IsFeatureDataCacheIdCurrent(printer, id);
}

std::unique_ptr<BYTE[]> CFeatureDataCache::ReadFeatureDataCacheValue(HANDLE printer,
                                                                     const WCHAR* name, DWORD& size,
                                                                     uint32_t id) const
{
    // The unique_ptr passes straight through, so the caller owns the bytes.
    return Qvpf::ReadFeatureDataCacheValue(printer, name, size, id);
}

bool CFeatureDataCache::IsFeatureDataCacheIdChecked(HANDLE printer) const
{
    return Qvpf::IsFeatureDataCacheIdChecked(printer);
}

bool CFeatureDataCache::WriteFeatureDataCacheValue(HANDLE printer, const WCHAR* name,
                                                   std::span<const BYTE> records) const
{
    return Qvpf::WriteFeatureDataCacheValue(printer, name, records);
}

} // namespace Qvpf
