// The special-pages setting feature.
#include "core/features/CFeature_SpecialPageSummary.h"

#include <new>
#include <string>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/features/internal/SpecialFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/NumberText.h"

namespace Qvpf {

namespace {

// Supplies a zero-filled block as the default value of the special-pages setting. The constructor
// reads the declared size from the description, replaces 0 by the default size and allocates the
// block once; GetAttributeValue then hands out a pointer to it. An empty m_block therefore means
// that no default can be given.
uint32_t DeclaredBlockSize(const CDeviceDescription_PlugIn* description, const DxdNodeRef& entry)
{
    DxdNodeRef dataType;
    if (description == nullptr ||
        description->FindNthNode(&entry, &dataType, "*DataType:", 0) != S_OK)
        return 0;
    std::vector<std::string> tokens;
    uint32_t size = 0;
    // The token count is tested before the second token is read; "BYTE" alone yields 0, as does a
    // size that is not a decimal number.
    if (!description->SplitValue(description->GetNodeValue(&dataType), tokens) ||
        tokens.size() < 2 || !ParseDecimalUInt(tokens[1], size))
        return 0;
    return size;
}

} // namespace

CFeature_SpecialPageSummary::CFeature_SpecialPageSummary(IDeviceModelMgr* manager,
                                                         CDeviceModelContainer* container,
                                                         const char* keyword,
                                                         const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{
    m_blockSize =
        DeclaredBlockSize(manager != nullptr ? manager->GetDeviceDescription() : nullptr, entry);
    if (m_blockSize == 0)
        m_blockSize = kDefaultBlockSize;
    // m_blockSize keeps the refused size while the block stays empty. 1048576 is still accepted,
    // 1048577 is not.
    if (m_blockSize > kMaxBlockSize)
        return;
    try {
        m_block.assign(m_blockSize, 0);
    } catch (const std::bad_alloc&) {
        // A failed allocation does not escape the constructor; the feature stays usable for its
        // other attributes.
        m_block.clear();
    }
}

HRESULT CFeature_SpecialPageSummary::GetAttributeValue(const char* name, DWORD* type,
                                                       const BYTE** data, DWORD* size)
{
    if (!SpecialFeature::IsDefaultOption(name))
        return CFeature_PlugIn::GetAttributeValue(name, type, data, size);
    // Covers both a refused size and a failed allocation.
    if (m_block.empty())
        return E_OUTOFMEMORY;
    // Each output is optional, so a caller may ask for the size alone.
    if (type != nullptr)
        *type = kADT_BINARY;
    if (data != nullptr)
        *data = m_block.data();
    if (size != nullptr)
        *size = m_blockSize;
    return S_OK;
}

} // namespace Qvpf
