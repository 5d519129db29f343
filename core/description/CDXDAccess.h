// Description queries with string objects, built on the stack around a description.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn.h"

namespace Qvpf {

// Results are true when the description answers S_OK. The description is not owned.
class CDXDAccess
{
public:
    explicit CDXDAccess(const CDeviceDescription_PlugIn* description) : m_description(description)
    {}
    virtual ~CDXDAccess();

    // For each value of the parent's entries with the keyword, the first entry with that keyword
    // and value (a zero reference when the search fails); the number of values.
    virtual size_t FindNodes(const DxdNodeRef* parent, const std::string& keyword,
                             std::vector<DxdNodeRef>& nodes) const;
    virtual size_t FindNodeList(const DxdNodeRef* parent, const std::string& keyword,
                                std::list<DxdNodeRef>& nodes) const;
    // Appends the values of the matching entries.
    virtual bool GetValues(const DxdNodeRef* parent, const std::string& keyword,
                           std::vector<std::string>& values, bool prefix) const;
    virtual bool GetValueList(const DxdNodeRef* parent, const std::string& keyword,
                              std::list<std::string>& values, bool prefix) const;
    virtual bool FindNode(const DxdNodeRef* parent, const std::string& keyword,
                          const std::string& value, DxdNodeRef& node) const;
    virtual bool FindNthNode(const DxdNodeRef* parent, const std::string& keyword, uint32_t n,
                             DxdNodeRef& node) const;
    // The value is copied when the description gives one.
    virtual bool GetNodeValue(const DxdNodeRef& node, std::string& value) const;
    virtual bool GetValueOf(const DxdNodeRef* parent, const std::string& keyword, uint32_t n,
                            std::string& value) const;

protected:
    const CDeviceDescription_PlugIn* m_description;
};

} // namespace Qvpf
