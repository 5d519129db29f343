// The data items the device description maps onto its own features with `*DdmMap:` numbers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ddm/DdmValueKind.h"
#include "core/ddm/internal/SettingsCache.h"
#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

// One description-mapped item.
struct DdmFeatureEntry
{
    const char* feature = nullptr; // the `*Feature:` value, owned by the loaded description
    DdmValueKind kind = DdmValueKind::Enumerated;
    uint32_t size = 4; // bytes, from `*DataType:`; 4 without one
};

// Built from the description on first use (again while it maps no item) and never refreshed;
// the process keeps the last few built for other managers over the same description. Used on its
// manager's thread. The manager must outlive the table.
class CDdmFeature
{
public:
    // Reads the PDLKind once, now.
    explicit CDdmFeature(IDeviceModelMgr& owner);
    CDdmFeature(const CDdmFeature&) = delete;
    CDdmFeature& operator=(const CDdmFeature&) = delete;
    virtual ~CDdmFeature();

    // Appends the numbers of the items of that kind in ascending order; PerItem appends all.
    virtual void GetItemNumbers(std::vector<DdmItemId>& items, DdmValueKind filter);
    // Replaces `values` with the item's option numbers (enumerated) or its minimum and maximum
    // (integer); false for an unknown item, a text or font item, or an unreadable source.
    virtual bool GetItemValues(DdmItemId item, std::vector<int32_t>& values);
    // False for an unknown item.
    virtual bool GetItemFeature(DdmItemId item, const char*& feature, DdmValueKind& kind,
                                uint32_t& size);
    // The first option of the item's feature numbered `value`; false when none is.
    virtual bool OptionForValue(DdmItemId item, int32_t value, std::string& option);
    // The number of an option of an enumerated item; false for another kind or an option
    // without a number.
    virtual bool ValueForOption(DdmItemId item, const std::string& option, int32_t& value);

private:
    using ItemTable = std::map<DdmItemId, DdmFeatureEntry>;
    // The process's table for the description and PDLKind choice; null when none is kept.
    [[nodiscard]] static std::shared_ptr<const ItemTable>
    KeptItemTable(const CDeviceDescription_PlugIn& description, bool postScript);
    // Keeps a table that maps an item for the others (dropping the oldest past a few) and
    // answers it.
    static std::shared_ptr<const ItemTable>
    KeepItemTable(const CDeviceDescription_PlugIn& description, bool postScript,
                  std::shared_ptr<const ItemTable> items);
    void BuildTable();
    [[nodiscard]] const DdmFeatureEntry* Find(DdmItemId item);
    // Paper sizes are numbered by their form identifier, other options by `*DdmMap:`.
    [[nodiscard]] bool OptionNumber(const char* feature, const std::string& option,
                                    uint32_t& number);

    // Shared with the other managers of the process over the same description and PDLKind
    // choice; null until built.
    std::shared_ptr<const ItemTable> m_items;
    // By feature and option: each read of an item asks its option's number, which changes only
    // with the settings (the forms among them).
    CSettingsCache<std::map<std::pair<std::string, std::string>, std::optional<uint32_t>>>
        m_optionNumbers;
    IDeviceModelMgr& m_owner;
    std::string m_pdlKind;
};

} // namespace Qvpf
