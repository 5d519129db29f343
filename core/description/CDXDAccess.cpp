// Description queries with string objects.
#include "core/description/CDXDAccess.h"

namespace Qvpf {

// Turns the status codes and raw pointers of a device description's queries into bools and
// standard containers. Text is copied out, so callers hold no pointers into the description. Only
// S_OK counts as success; any other success code also gives false. The node list searches build on
// the value query: they collect the values first, then look each one up again by keyword and
// value.
CDXDAccess::~CDXDAccess() = default;

size_t CDXDAccess::FindNodes(const DxdNodeRef* parent, const std::string& keyword,
                             std::vector<DxdNodeRef>& nodes) const
{
    std::vector<std::string> values;
    (void)GetValues(parent, keyword, values, false);
    // A failed value query leaves the list empty, so the result is 0. Repeated values find the
    // same first entry: for the values A, B, A the third node equals the first.
    for (const std::string& value : values) {
        DxdNodeRef node;
        if (!FindNode(parent, keyword, value, node))
            node = {};
        // A failed search still adds a node, which keeps the added nodes in step with the values
        // and with the returned count.
        nodes.push_back(node);
    }
    return values.size();
}

size_t CDXDAccess::FindNodeList(const DxdNodeRef* parent, const std::string& keyword,
                                std::list<DxdNodeRef>& nodes) const
{
    std::vector<DxdNodeRef> found;
    const size_t count = FindNodes(parent, keyword, found);
    nodes.insert(nodes.end(), found.begin(), found.end());
    return count;
}

bool CDXDAccess::GetValues(const DxdNodeRef* parent, const std::string& keyword,
                           std::vector<std::string>& values, bool prefix) const
{
    const char* const* array = nullptr;
    DWORD count = 0;
    // On failure nothing is appended, and what the caller already had in the vector stays.
    if (m_description->GetValues(parent, &array, &count, keyword.c_str(), prefix) != S_OK)
        return false;
    for (DWORD i = 0; i < count; ++i)
        values.emplace_back(array[i]);
    return true;
}

bool CDXDAccess::GetValueList(const DxdNodeRef* parent, const std::string& keyword,
                              std::list<std::string>& values, bool prefix) const
{
    std::vector<std::string> found;
    if (!GetValues(parent, keyword, found, prefix))
        return false;
    values.insert(values.end(), found.begin(), found.end());
    return true;
}

bool CDXDAccess::FindNode(const DxdNodeRef* parent, const std::string& keyword,
                          const std::string& value, DxdNodeRef& node) const
{
    return m_description->FindNode(parent, &node, keyword.c_str(), value.c_str()) == S_OK;
}

bool CDXDAccess::FindNthNode(const DxdNodeRef* parent, const std::string& keyword, uint32_t n,
                             DxdNodeRef& node) const
{
    return m_description->FindNthNode(parent, &node, keyword.c_str(), n) == S_OK;
}

bool CDXDAccess::GetNodeValue(const DxdNodeRef& node, std::string& value) const
{
    const char* text = nullptr;
    DWORD length = 0;
    if (m_description->GetNodeValueLen(&node, &text, &length) != S_OK)
        return false;
    // The result can be true without any text; the caller's string then keeps its old content.
    if (text)
        value = text;
    return true;
}

bool CDXDAccess::GetValueOf(const DxdNodeRef* parent, const std::string& keyword, uint32_t n,
                            std::string& value) const
{
    const char* text = nullptr;
    DWORD length = 0;
    if (m_description->GetValueOf(parent, &text, &length, keyword.c_str(), n) != S_OK)
        return false;
    if (text)
        value = text;
    return true;
}

} // namespace Qvpf
