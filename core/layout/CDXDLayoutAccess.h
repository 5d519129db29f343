// Description queries by layout level: the layout nodes below a parent, as references or names.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "core/description/CDXDAccess.h"

namespace Qvpf {

// The description is not owned.
class CDXDLayoutAccess : public CDXDAccess
{
public:
    using CDXDAccess::CDXDAccess;

    // Appends, for each layout type row in table order whose level equals `level` (or with
    // `deeper`, exceeds it), the references of the parent's children with the row's keyword;
    // the number appended. A null parent stands for the top level.
    virtual size_t FindLayoutNodes(const DxdNodeRef* parent, int32_t level,
                                   std::list<DxdNodeRef>& nodes, bool deeper) const;
    // Appends the names of the same children: in table order, or with `documentOrder` in the
    // order they stand in the description. True.
    virtual bool EnumLayoutNames(const DxdNodeRef* parent, int32_t level,
                                 std::list<std::string>& names, bool deeper,
                                 bool documentOrder) const;
};

} // namespace Qvpf
