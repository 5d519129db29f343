// One indexed layout node: where it stands in the description, the node it was found under and
// the row of the layout type table it was found by.
#pragma once

#include <string>

#include "core/description/DxdNodeRef.h"
#include "core/layout/LayoutTypeTable.h"

namespace Qvpf {

class CLayoutInfo
{
public:
    // The parent (null for a top-level container) and the row are not owned.
    CLayoutInfo(const DxdNodeRef& node, const CLayoutInfo* parent, const LayoutTypeRow* type,
                std::string name)
        : m_node(node), m_parent(parent), m_type(type), m_name(std::move(name))
    {}
    virtual ~CLayoutInfo() = default;

    [[nodiscard]] virtual const LayoutTypeRow& GetType() const { return *m_type; }
    [[nodiscard]] virtual const std::string& GetName() const { return m_name; }

    [[nodiscard]] const DxdNodeRef& Node() const { return m_node; }
    [[nodiscard]] const CLayoutInfo* Parent() const { return m_parent; }

private:
    DxdNodeRef m_node;
    const CLayoutInfo* m_parent;
    const LayoutTypeRow* m_type;
    std::string m_name;
};

} // namespace Qvpf
