// The special-pages setting block: its default is a zero-filled block of the declared size.
#pragma once

#include <cstdint>
#include <vector>

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

class CFeature_SpecialPageSummary : public CFeature_PlugIn
{
public:
    // The size is the second token of the feature's `*DataType:` ("BYTE(8)" gives 8); none, or
    // 0, gives 8283. A size above kMaxBlockSize gets no block.
    CFeature_SpecialPageSummary(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                const char* keyword, const DxdNodeRef& entry);

    // "DefaultOption": the block (kADT_BINARY) and its size; E_OUTOFMEMORY without a block.
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;

    [[nodiscard]] uint32_t BlockSize() const { return m_blockSize; }

    static constexpr uint32_t kDefaultBlockSize = 8283;
    // The description is outside input: a size beyond any real settings block is refused.
    static constexpr uint32_t kMaxBlockSize = 1024 * 1024;

private:
    uint32_t m_blockSize = 0;
    std::vector<BYTE> m_block;
};

} // namespace Qvpf
