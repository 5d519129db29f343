// The manager's data-item routing and adapter registration.
#include "core/ddm/CDeviceModelMgrDdm.h"

#include <algorithm>
#include <new>

namespace Qvpf {

// Sends each data-item call to one adapter, picked by item number. The first settings load builds
// the description-mapped table and then the adapters; registration hands each adapter to an owning
// list and appends a row per item to a flat map of raw pointers. The first look-up after a
// registration sorts that map and drops the later rows of an item, so the earliest adapter wins.
// An item without an adapter yields E_FAIL, 0 or false.
CDeviceModelMgrDdm::CDeviceModelMgrDdm() = default;

CDeviceModelMgrDdm::~CDeviceModelMgrDdm()
{
    m_ddmFeatureTable.reset();
    // The rows point at adapters that m_adapterList owns, so they go before the adapters do.
    m_adapterMap.clear();
    m_adapterList.clear();
}

void CDeviceModelMgrDdm::LoadSettings(HANDLE printer, SettingsStoreKind storeKind, bool markLoaded,
                                      bool reset)
{
    // The factory reads PDLKind from the current settings, so the base load has to finish first.
    CDeviceModelMgr::LoadSettings(printer, storeKind, markLoaded, reset);
    BuildDdmAdapters();
}

void CDeviceModelMgrDdm::BuildDdmAdapters()
{
    // Later loads stop here: a PDLKind changed since the first one neither adds nor removes
    // adapters.
    if (m_adaptersBuilt)
        return;
    try {
        // The factory dereferences the table, so it must exist before CreateDdmAdapters runs.
        if (!m_ddmFeatureTable)
            m_ddmFeatureTable = std::make_unique<CDdmFeature>(*this);
        CreateDdmAdapters();
    } catch (const std::bad_alloc&) {
        // What was registered stays; the items of the rest have no adapter.
    }
    // Set after a bad_alloc too: another run would register the rows that succeeded a second time.
    m_adaptersBuilt = true;
}

void CDeviceModelMgrDdm::RegisterDdmAdapter(std::unique_ptr<CDdmAdapter> adapter)
{
    if (!adapter)
        return;
    // The raw pointer stays valid when the vector grows, because the unique_ptr moves and the
    // adapter does not.
    CDdmAdapter* registered = m_adapterList.emplace_back(std::move(adapter)).get();
    const size_t before = m_adapterMap.size();
    m_itemScratch.clear();
    registered->GetItemList(m_itemScratch);
    for (const DdmItemId item : m_itemScratch) {
        if (item != 0)
            m_adapterMap.push_back({item, registered});
    }
    m_itemScratch.clear();
    // An adapter that added no row leaves the order intact, so no new sort is due.
    if (m_adapterMap.size() != before)
        m_adapterMapSorted = false;
}

CDdmAdapter* CDeviceModelMgrDdm::FindDdmAdapter(DdmItemId item) const
{
    // Rows {5,A}, {3,A}, {5,B} sort to {3,A}, {5,A}, {5,B}; the erase leaves {3,A}, {5,A}, so B
    // never serves 5. A {5,C} registered later is appended behind them and loses the same way.
    if (!m_adapterMapSorted) {
        // Sorted once the adapters are in, not at each one: the rows keep their registration
        // order within an item, and the first of each item serves it.
        std::stable_sort(
            m_adapterMap.begin(), m_adapterMap.end(),
            [](const ItemAdapter& a, const ItemAdapter& b) { return a.item < b.item; });
        m_adapterMap.erase(std::unique(m_adapterMap.begin(), m_adapterMap.end(),
                                       [](const ItemAdapter& a, const ItemAdapter& b) {
                                           return a.item == b.item;
                                       }),
                           m_adapterMap.end());
        m_adapterMapSorted = true;
    }
    const auto found = std::lower_bound(
        m_adapterMap.begin(), m_adapterMap.end(), item,
        [](const ItemAdapter& row, DdmItemId wanted) { return row.item < wanted; });
    // lower_bound may stop at a higher item or at the end: with rows 3 and 5, asking for 4 finds
    // 5, which the comparison turns into null.
    return found != m_adapterMap.end() && found->item == item ? found->adapter : nullptr;
}

std::optional<uint64_t> CDeviceModelMgrDdm::SettingsChangeCount() const
{
    // Without the description model there is no count; SettingsStampOf then gives no stamp, and a
    // CSettingsCache makes its value anew at each call.
    const CDeviceModel* model = Model(kDescriptionModel);
    return model != nullptr ? model->SettingsChangeCount() : std::nullopt;
}

HRESULT CDeviceModelMgrDdm::SetDdmItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          int32_t value)
{
    CDdmAdapter* adapter = FindDdmAdapter(item);
    return adapter != nullptr ? adapter->SetItemInt(devmode, devmodeSize, item, value) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetDdmItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          int32_t* value)
{
    CDdmAdapter* adapter = FindDdmAdapter(item);
    return adapter != nullptr && value != nullptr
               ? adapter->GetItemInt(devmode, devmodeSize, item, value)
               : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::SetDdmItemString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                             const char* text, DWORD length)
{
    CDdmAdapter* adapter = FindDdmAdapter(item);
    return adapter != nullptr ? adapter->SetItemString(devmode, devmodeSize, item, text, length)
                              : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetDdmItemStringPtr(DEVMODEW* devmode, DWORD devmodeSize,
                                                DdmItemId item, const WCHAR** text)
{
    CDdmAdapter* adapter = FindDdmAdapter(item);
    return adapter != nullptr ? adapter->GetItemStringPtr(devmode, devmodeSize, item, text)
                              : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetDdmItemStringBuf(DEVMODEW* devmode, DWORD devmodeSize,
                                                DdmItemId item, char* buffer, DWORD* length)
{
    CDdmAdapter* adapter = FindDdmAdapter(item);
    return adapter != nullptr
               ? adapter->GetItemStringBuf(devmode, devmodeSize, item, buffer, length)
               : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::SetDdmItemFontW(DdmItemId item, const LOGFONTW& font)
{
    CDdmAdapter* adapter = FindDdmAdapter(item);
    return adapter != nullptr ? adapter->SetItemFontW(item, font) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::SetDdmItemFontA(DdmItemId item, const LOGFONTA& font)
{
    CDdmAdapter* adapter = FindDdmAdapter(item);
    return adapter != nullptr ? adapter->SetItemFontA(item, font) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetDdmItemFontW(DdmItemId item, LOGFONTW* font)
{
    CDdmAdapter* adapter = FindDdmAdapter(item);
    return adapter != nullptr && font != nullptr ? adapter->GetItemFontW(item, font) : E_FAIL;
}

HRESULT CDeviceModelMgrDdm::GetDdmItemFontA(DdmItemId item, LOGFONTA* font)
{
    CDdmAdapter* adapter = FindDdmAdapter(item);
    return adapter != nullptr && font != nullptr ? adapter->GetItemFontA(item, font) : E_FAIL;
}

void CDeviceModelMgrDdm::GetDdmItemList(std::vector<DdmItemId>& items)
{
    std::vector<DdmItemId> listed;
    // Walks the adapters, not the map, so an item that two adapters report is listed twice
    // although the first one serves it. The caller's list is appended to, not cleared.
    for (const std::unique_ptr<CDdmAdapter>& adapter : m_adapterList) {
        adapter->GetItemList(listed);
        items.insert(items.end(), listed.begin(), listed.end());
        listed.clear();
    }
}

uint32_t CDeviceModelMgrDdm::GetDdmItemSize(DdmItemId item, DdmValueType* type)
{
    CDdmAdapter* adapter = FindDdmAdapter(item);
    return adapter != nullptr ? adapter->GetItemSize(item, type) : 0;
}

bool CDeviceModelMgrDdm::GetDdmItemValues(DdmItemId item, std::vector<int32_t>& values)
{
    // Cleared before the look-up, so an unserved item does not leave the caller's old numbers
    // behind.
    values.clear();
    CDdmAdapter* adapter = FindDdmAdapter(item);
    return adapter != nullptr && adapter->GetItemValues(item, values);
}

} // namespace Qvpf
