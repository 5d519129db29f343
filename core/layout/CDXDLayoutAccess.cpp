// Description queries by layout level.
#include "core/layout/CDXDLayoutAccess.h"

#include <map>

#include "core/layout/LayoutTypeTable.h"

namespace Qvpf {

namespace {

bool RowMatches(const LayoutTypeRow& row, int32_t level, bool deeper)
{
    return row.level == level || (deeper && row.level > level);
}

} // namespace

size_t CDXDLayoutAccess::FindLayoutNodes(const DxdNodeRef* parent, int32_t level,
                                         std::list<DxdNodeRef>& nodes, bool deeper) const
{
    size_t count = 0;
    for (const LayoutTypeRow& row : kLayoutTypeTable)
        if (RowMatches(row, level, deeper))
            count += FindNodeList(parent, std::string(row.keyword), nodes);
    return count;
}

bool CDXDLayoutAccess::EnumLayoutNames(const DxdNodeRef* parent, int32_t level,
                                       std::list<std::string>& names, bool deeper,
                                       bool documentOrder) const
{
    std::list<std::string> byTable;
    for (const LayoutTypeRow& row : kLayoutTypeTable)
        if (RowMatches(row, level, deeper))
            (void)GetValueList(parent, std::string(row.keyword), byTable, false);
    if (!documentOrder) {
        names.splice(names.end(), byTable);
        return true;
    }

    // Every entry's value in document order, kept as often as the layout keywords gave it, so
    // an attribute whose value happens to be a node's name adds nothing.
    std::map<std::string, size_t> wanted;
    for (const std::string& name : byTable)
        ++wanted[name];
    std::list<std::string> all;
    (void)GetValueList(parent, "*", all, true);
    for (std::string& value : all) {
        const auto found = wanted.find(value);
        if (found == wanted.end() || found->second == 0)
            continue;
        --found->second;
        names.push_back(std::move(value));
    }
    return true;
}

} // namespace Qvpf
