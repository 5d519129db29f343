// The paper sizes of special pages: `SPPaperSize` and, for the back cover, `SPPaperSize2nd`.
#pragma once

#include <cstdint>

#include "core/features/CFeature_PaperSize_Common.h"

namespace Qvpf {

// Their options are their own; only the dimensions of "SpecifySize" come from their own
// custom-size features (tenths of a millimetre, answered in micrometres; 0 when unreadable).
class CFeature_PaperSize_SPPaperSize : public CFeature_PaperSize_Common
{
public:
    CFeature_PaperSize_SPPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                   const char* keyword, const DxdNodeRef& entry);
    ~CFeature_PaperSize_SPPaperSize() override;

    HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                               DWORD* size, LANGID language) override;

private:
    int32_t m_customSize[2] = {}; // width, length
};

class CFeature_PaperSize_SPPaperSize2nd : public CFeature_PaperSize_Common
{
public:
    CFeature_PaperSize_SPPaperSize2nd(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                      const char* keyword, const DxdNodeRef& entry);
    ~CFeature_PaperSize_SPPaperSize2nd() override;

    HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                               DWORD* size, LANGID language) override;

private:
    int32_t m_customSize[2] = {};
};

} // namespace Qvpf
