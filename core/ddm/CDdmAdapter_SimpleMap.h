// The adapter of the items the device description maps onto its features itself; the only one
// that serves fonts.
#pragma once

#include "core/ddm/CDdmAdapter.h"
#include "core/ddm/CDdmFeature.h"

namespace Qvpf {

// Enumerated items set and read the option numbered by the value; Integer items the value as
// decimal text (no range check); String items the text; Font items the LOGFONTW bytes.
class CDdmAdapter_SimpleMap : public CDdmAdapter
{
public:
    // The table belongs to the manager and must outlive the adapter.
    CDdmAdapter_SimpleMap(IDeviceModelMgr& owner, CDdmFeature& table);

    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdapter_SimpleMap"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    // Fails for items of 5 bytes or more; an empty option leaves the value as it was.
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    // Values of another size than the record's: a shorter one takes the record's start, a
    // longer one the record followed by zeros.
    HRESULT SetItemFontW(DdmItemId item, const LOGFONTW& font) override;
    // The face name is converted and cut at a character boundary to fit.
    HRESULT SetItemFontA(DdmItemId item, const LOGFONTA& font) override;
    HRESULT GetItemFontW(DdmItemId item, LOGFONTW* font) override;
    HRESULT GetItemFontA(DdmItemId item, LOGFONTA* font) override;
    void GetItemList(std::vector<DdmItemId>& items) override;
    uint32_t GetItemSize(DdmItemId item, DdmValueType* type) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;
    HRESULT GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           std::u16string& text) override;
    HRESULT SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           const std::u16string& text) override;
    bool GetItemInfo(DdmItemId item, const char*& feature, DdmValueKind& kind,
                     uint32_t& size) override;

private:
    [[nodiscard]] bool Entry(DdmItemId item, DdmFeatureEntry& entry);
    // The font item's feature and the bytes of its value; false for another item or a value
    // larger than any font needs.
    [[nodiscard]] bool FontItem(DdmItemId item, const char*& feature, DWORD& bytes);

    CDdmFeature& m_table;
};

} // namespace Qvpf
