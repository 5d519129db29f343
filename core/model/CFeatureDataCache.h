// The object the feature-layout cache operations are called on, made on the stack for one access.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/WinTypes.h"

namespace Qvpf {

// Holds nothing: each operation is the printer-data operation of the same name.
class CFeatureDataCache
{
public:
    CFeatureDataCache() = default;
    CFeatureDataCache(const CFeatureDataCache&) = delete;
    CFeatureDataCache& operator=(const CFeatureDataCache&) = delete;
    virtual ~CFeatureDataCache();

    [[nodiscard]] bool IsFeatureDataCacheIdCurrent(HANDLE printer, uint32_t id) const;
    [[nodiscard]] std::unique_ptr<BYTE[]>
    ReadFeatureDataCacheValue(HANDLE printer, const WCHAR* name, DWORD& size, uint32_t id) const;
    [[nodiscard]] bool IsFeatureDataCacheIdChecked(HANDLE printer) const;
    [[nodiscard]] bool WriteFeatureDataCacheValue(HANDLE printer, const WCHAR* name,
                                                  std::span<const BYTE> records) const;
};

} // namespace Qvpf
