// The device model manager with data-item adapters: it builds them once, at its first settings
// load, and routes each item operation by number to the adapter registered first for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ddm/CDdmAdapter.h"
#include "core/ddm/CDdmFeature.h"
#include "core/manager/CDeviceModelMgr.h"

namespace Qvpf {

// The adapters, their choice (PDLKind, model family, a description mapping of FoldingType) and
// the description-mapped table are taken at the first load and kept for the manager's life.
// Item operations before that find no adapter.
class CDeviceModelMgrDdm : public CDeviceModelMgr
{
public:
    CDeviceModelMgrDdm();
    ~CDeviceModelMgrDdm() override;

    // The base load with the same arguments, then BuildDdmAdapters.
    void LoadSettings(HANDLE printer, SettingsStoreKind storeKind, bool markLoaded,
                      bool reset) override;

    HRESULT SetDdmItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                          int32_t value) override;
    HRESULT GetDdmItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                          int32_t* value) override;
    HRESULT SetDdmItemString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item, const char* text,
                             DWORD length) override;
    HRESULT GetDdmItemStringPtr(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                const WCHAR** text) override;
    HRESULT GetDdmItemStringBuf(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item, char* buffer,
                                DWORD* length) override;
    HRESULT SetDdmItemFontW(DdmItemId item, const LOGFONTW& font) override;
    HRESULT SetDdmItemFontA(DdmItemId item, const LOGFONTA& font) override;
    HRESULT GetDdmItemFontW(DdmItemId item, LOGFONTW* font) override;
    HRESULT GetDdmItemFontA(DdmItemId item, LOGFONTA* font) override;
    void GetDdmItemList(std::vector<DdmItemId>& items) override;
    uint32_t GetDdmItemSize(DdmItemId item, DdmValueType* type) override;
    bool GetDdmItemValues(DdmItemId item, std::vector<int32_t>& values) override;

    // Creates the description-mapped table and the adapters, once.
    virtual void BuildDdmAdapters();

    // The adapter that serves the item; null when none does.
    [[nodiscard]] CDdmAdapter* FindDdmAdapter(DdmItemId item) const;
    // The change count of the settings container behind the current values; none without one.
    [[nodiscard]] std::optional<uint64_t> SettingsChangeCount() const;
    // Every adapter, in registration order.
    [[nodiscard]] const std::vector<std::unique_ptr<CDdmAdapter>>& DdmAdapters() const
    {
        return m_adapterList;
    }

protected:
    // Takes the adapter; its items not served yet (other than 0) go to it.
    void RegisterDdmAdapter(std::unique_ptr<CDdmAdapter> adapter);
    // The factory: the rows of the adapter table that apply to this description and settings.
    virtual void CreateDdmAdapters();

private:
    std::unique_ptr<CDdmFeature> m_ddmFeatureTable;
    std::vector<std::unique_ptr<CDdmAdapter>> m_adapterList;
    struct ItemAdapter
    {
        DdmItemId item;
        CDdmAdapter* adapter;
    };
    // Each item with its adapter in registration order; once sorted (at the first look-up after
    // a registration), by item with the first registered adapter of each.
    mutable std::vector<ItemAdapter> m_adapterMap;
    mutable bool m_adapterMapSorted = true;
    std::vector<DdmItemId> m_itemScratch; // the list of the adapter being registered
    bool m_adaptersBuilt = false;
};

} // namespace Qvpf
