// The `PaperSize` feature under the PostScript core: sizes, names and areas from the PPD, the
// custom size as the core's own custom page size.
#pragma once

#include "core/features/CFeature_PaperSize.h"

namespace Qvpf {

class CFeature_PaperSize_PS : public CFeature_PaperSize
{
public:
    CFeature_PaperSize_PS(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                          const char* keyword, const DxdNodeRef& entry);
    ~CFeature_PaperSize_PS() override;

    // "PageSize" "CustomPageSize" and "%CustomPageSize" "<w> <l> 0 0 ShortEdge" in points, in one
    // core write with conflict resolution; E_FAIL without a core model.
    HRESULT SetCustomSizeInCore(DEVMODEW* devmode, DWORD devmodeSize, int32_t width, int32_t length,
                                DWORD* result) override;
    HRESULT GetSizeDimensions(const char* option, int32_t& width, int32_t& length) override;
    // The core's display name whatever the language.
    bool GetSizeDisplayName(const char* option, std::u16string& name, LANGID language) override;
    // By display name only, all positions in order.
    DWORD FindFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count) override;
    bool ComputeCustomSizeArea() override;
    bool ComputeCustomFormArea(FormEntry& entry) override;
    bool ComputeSizeArea(FormEntry& entry) override;
    [[nodiscard]] uint32_t GetCoreCustomPaperNumber() const override { return 32767; }

private:
    // A core option attribute of the option's core name under the core keyword.
    HRESULT CoreOptionAttribute(const char* option, const char* attribute, DWORD* type,
                                const BYTE** data, DWORD* size);
    // h1 and h4 of the custom size's `HWMargins`, the margins taken for all four sides.
    bool ReadHardwareMargins(int32_t& left, int32_t& top);
    [[nodiscard]] static PaperArea AreaInside(int32_t width, int32_t length, int32_t left,
                                              int32_t top);
};

} // namespace Qvpf
