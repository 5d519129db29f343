// qvhost's data-item report.
#include "tools/qvhost/ItemReport.h"

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/ddm/CDdmAdpt_PaperInDevice.h"
#include "core/ddm/CDdmAdpt_Password.h"
#include "core/ddm/CDeviceModelMgrDdm.h"
#include "core/util/TextConvert.h"
#include "tools/qvhost/ReportSupport.h"

namespace QvHost {

namespace {

using Qvpf::DdmItemId;
using Qvpf::DdmValueKind;

// Lists the printer's data items with the values a rendering manager gives for them. ShowItems
// opens the printer, loads the settings, fetches the item list and asks each item's adapter for
// its feature, kind and size; the small text helpers turn the answers into columns. Items served
// by CDdmAdpt_PaperInDevice are gathered first and printed by ShowTrays as one group, at the place
// of the first of them. Password items are reduced to set or not set before the general value text
// is considered.
const char* KindText(DdmValueKind kind)
{
    switch (kind) {
    case DdmValueKind::Enumerated:
        return "enumerated";
    case DdmValueKind::Integer:
        return "integer";
    case DdmValueKind::String:
        return "string";
    case DdmValueKind::Font:
        return "font";
    case DdmValueKind::PerItem:
        break;
    }
    return "?";
}

// Gives the unit of the size column, which depends on the type: a string's size counts characters,
// the others count bytes.
const char* TypeText(Qvpf::DdmValueType type)
{
    switch (type) {
    case Qvpf::DdmValueType::Integer:
        return "bytes";
    case Qvpf::DdmValueType::String:
        return "chars";
    case Qvpf::DdmValueType::Font:
        return "bytes (LOGFONTA)";
    }
    return "?";
}

// True when the item's feature keeps a secret, which the report does not show.
bool IsSecret(Qvpf::IDeviceModelMgr& manager, const char* feature)
{
    // The feature name is tested for null and empty before the lookup. Only the first "*Security:"
    // value is compared, and it has to be exactly "Encrypt".
    std::vector<std::string> security;
    return feature != nullptr && *feature != '\0' &&
           manager.GetFeatureAttribute(feature, "*Security:", security) == S_OK &&
           !security.empty() && security.front() == "Encrypt";
}

// The kind picks the getter: strings come back in quotes, fonts as face name and height, and
// everything else, enumerated items included, as an integer. Any result other than S_OK, even
// another success code, reads "(fails)".
std::string ValueText(Qvpf::CDeviceModelMgrDdm& manager, DdmItemId item, DdmValueKind kind)
{
    if (kind == DdmValueKind::String) {
        const WCHAR* text = nullptr;
        // A null text is turned away here because the conversion below needs a real string.
        if (manager.GetDdmItemStringPtr(nullptr, 0, item, &text) != S_OK || text == nullptr)
            return "(fails)";
        return "\"" + Qvpf::WideToUtf8(text) + "\"";
    }
    if (kind == DdmValueKind::Font) {
        LOGFONTW font{};
        if (manager.GetDdmItemFontW(item, &font) != S_OK)
            return "(fails)";
        // The height is printed as stored; LOGFONT allows it to be negative.
        return "\"" + Qvpf::WideToUtf8(font.lfFaceName) + "\" " + std::to_string(font.lfHeight);
    }
    int32_t value = 0;
    if (manager.GetDdmItemInt(nullptr, 0, item, &value) != S_OK)
        return "(fails)";
    return std::to_string(value);
}

// Up to eight values, then their count.
std::string ValuesText(Qvpf::CDeviceModelMgrDdm& manager, DdmItemId item)
{
    // Two empty cases are kept apart: "-" when the manager gives no value list for the item,
    // "(none)" when it gives a list without entries.
    std::vector<int32_t> values;
    if (!manager.GetDdmItemValues(item, values))
        return "-";
    // Ten values 1 to 10 print as "1,2,3,4,5,6,7,8,... (10)"; exactly eight print in full without
    // a count.
    constexpr size_t kShown = 8;
    std::string text;
    for (size_t i = 0; i < values.size() && i < kShown; ++i)
        text += (i == 0 ? "" : ",") + std::to_string(values[i]);
    if (values.size() > kShown)
        text += ",... (" + std::to_string(values.size()) + ")";
    return text.empty() ? "(none)" : text;
}

// A password item only says whether its feature holds a password.
std::string PasswordText(Qvpf::CDeviceModelMgrDdm& manager, const char* feature)
{
    // The password stays in this local; the caller gets only a fixed text.
    std::string password;
    if (manager.GetCurrentOptionString(feature, password) != S_OK)
        return "(fails)";
    return password.empty() ? "(not set)" : "(set)";
}

// The tray paper items, tray by tray: each tray's six items with their values; the positions
// without a tray in one line.
void ShowTrays(Qvpf::CDeviceModelMgrDdm& manager, const std::vector<DdmItemId>& trayItems)
{
    using Qvpf::CDdmAdpt_PaperInDevice;
    using Qvpf::ETrayValue;
    // The order of this table is the order in which a tray's values are printed. Its size also
    // sets the number of columns in byPosition.
    constexpr struct
    {
        ETrayValue value;
        const char* name;
    } kValues[] = {{ETrayValue::Size, "size"},     {ETrayValue::Direction, "direction"},
                   {ETrayValue::Type, "type"},     {ETrayValue::Width, "width"},
                   {ETrayValue::Length, "length"}, {ETrayValue::Color, "colour"}};
    // Positions run from 0 to 29; a larger one has no row in the table below.
    constexpr uint8_t kPositions = 30;
    // Each cell is a list, so several items that describe the same value of the same tray are all
    // kept.
    std::vector<DdmItemId> byPosition[kPositions][std::size(kValues)];
    for (const DdmItemId item : trayItems) {
        const std::optional<Qvpf::TrayItem> row = CDdmAdpt_PaperInDevice::Describe(item);
        // The column is the enumerator less one, so the ETrayValue enumerators have to run from 1
        // to 6 to stay inside the six columns. Items that Describe does not know, or whose
        // position is out of range, are left out of the rows but still count in the total below.
        if (row && row->position < kPositions)
            byPosition[row->position][static_cast<size_t>(row->value) - 1].push_back(item);
    }
    std::printf("  Tray paper, %zu items (CDdmAdpt_PaperInDevice), per tray: item=value\n",
                trayItems.size());
    size_t emptyPositions = 0;
    size_t emptyItems = 0;
    for (uint8_t position = 0; position < kPositions; ++position) {
        // The size feature stands for the whole tray: when a position has no name for it, the
        // position counts as having no tray.
        const std::string feature = CDdmAdpt_PaperInDevice::TrayFeature(position, ETrayValue::Size);
        if (feature.empty()) {
            ++emptyPositions;
            // Items of a position without a tray are only counted, for the closing line.
            for (const auto& items : byPosition[position])
                emptyItems += items.size();
            continue;
        }
        // Cuts the feature name down to its tray part, so that a name ending in "_Tray1" gives
        // "Tray1". The name has to contain "Tray", because substr throws when find returns npos.
        std::string line = "    " + feature.substr(feature.find("Tray")) + " (position " +
                           std::to_string(position) + "):";
        // The column is found from the enumerator, as when the table was filled, so the print
        // order can change without touching the table.
        for (const auto& [value, name] : kValues) {
            for (const DdmItemId item : byPosition[position][static_cast<size_t>(value) - 1])
                line += std::string(" ") + name + " " + std::to_string(item) + "=" +
                        ValueText(manager, item, Qvpf::DdmValueKind::Integer);
        }
        std::printf("%s\n", line.c_str());
    }
    std::printf("    %zu positions without a tray: %zu items, each reading 0 and keeping nothing\n",
                emptyPositions, emptyItems);
}

} // namespace

bool ShowItems(HANDLE printer)
{
    // The manager is declared last and so destroyed first, while the printer and DEVMODE it was
    // opened with still exist.
    CReportPrinter opened;
    CReportDevmode devmode;
    Qvpf::CDeviceModelMgrDdm manager;
    if (!OpenReportManager(printer, "Data items", opened, devmode, manager, Qvpf::kInitModeRender))
        return false;
    // The settings are loaded before any item is read. The 4 is the store kind named in the
    // heading.
    manager.LoadSettings(printer, 4, false, false);

    std::vector<DdmItemId> items;
    manager.GetDdmItemList(items);
    std::printf("Data items (Unidrv core, store kind 4), in list order: number, kind, size, "
                "value, values, adapter\n");
    // The tray items come as one group where the first of them is listed.
    std::vector<DdmItemId> trayItems;
    // A pass of its own, because the tray group is printed at its first item and has to be
    // complete by then.
    for (const DdmItemId item : items) {
        const Qvpf::CDdmAdapter* adapter = manager.FindDdmAdapter(item);
        if (adapter != nullptr && adapter->ClassName() == "CDdmAdpt_PaperInDevice")
            trayItems.push_back(item);
    }
    bool traysShown = false;
    for (const DdmItemId item : items) {
        Qvpf::CDdmAdapter* adapter = manager.FindDdmAdapter(item);
        if (adapter != nullptr && adapter->ClassName() == "CDdmAdpt_PaperInDevice") {
            // Later tray items are skipped without a line, since the group has already shown them.
            if (!traysShown)
                ShowTrays(manager, trayItems);
            traysShown = true;
            continue;
        }
        const char* feature = nullptr;
        DdmValueKind kind = DdmValueKind::PerItem;
        uint32_t bytes = 0;
        // The null test has to come first, as GetItemInfo is called on the adapter. It fills
        // feature, kind and bytes, and an item it refuses gets no value lookup.
        if (adapter == nullptr || !adapter->GetItemInfo(item, feature, kind, bytes)) {
            std::printf("  %-6u (not served)\n", item);
            continue;
        }
        Qvpf::DdmValueType type = Qvpf::DdmValueType::Integer;
        // The call also sets type, which the next line needs to name the unit.
        const uint32_t size = manager.GetDdmItemSize(item, &type);
        const std::string sizeText = std::to_string(size) + " " + TypeText(type);
        // The prefix covers every adapter class whose name begins this way. When
        // PasswordItemFeature gives null, the item goes on to the secret test like the others.
        const char* password = adapter->ClassName().starts_with("CDdmAdpt_Password")
                                   ? Qvpf::PasswordItemFeature(item)
                                   : nullptr;
        // The order of the tests matters: ValueText is called only when the item is neither a
        // password nor marked as secret.
        const std::string value = password != nullptr          ? PasswordText(manager, password)
                                  : IsSecret(manager, feature) ? "(not shown)"
                                                               : ValueText(manager, item, kind);
        std::printf("  %-6u %-11s %-22s %-22s %-40s %s\n", item, KindText(kind), sizeText.c_str(),
                    value.c_str(), ValuesText(manager, item).c_str(),
                    std::string(adapter->ClassName()).c_str());
    }
    return true;
}

} // namespace QvHost
