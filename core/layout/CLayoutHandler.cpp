// The layout handler: node index, property hierarchies and dispatch to the interpreters.
#include "core/layout/CLayoutHandler.h"

#include <stdexcept>

namespace Qvpf {

namespace {

// Initialize reads this with kind - 1, so the order here fixes the kind number stored in every
// hierarchy entry.
constexpr const char* kHierarchyKinds[] = {"DOCPROP", "DEVPROP"}; // kinds 1 and 2

} // namespace

CLayoutHandler::CLayoutHandler() = default;
CLayoutHandler::~CLayoutHandler() = default;

// Creates the accessor before the interpreters because each of them keeps the raw pointer it is
// given. A repeated call replaces all four objects and rebuilds the index, but leaves a hierarchy
// that already has entries as it is.
bool CLayoutHandler::Initialize(const CDeviceDescription_PlugIn* description,
                                IDeviceModelMgr* manager)
{
    m_access = std::make_unique<CDXDLayoutAccess>(description);
    m_root = std::make_unique<CRootInterpreter>(m_access.get(), manager);
    m_dialog = std::make_unique<CDlgInterpreter>(m_access.get(), manager);
    m_control = std::make_unique<CCtrlInterpreter>(m_access.get(), manager);
    BuildIndex();
    if (m_hierarchy.empty()) {
        // Built aside, so that a refused hierarchy leaves none behind.
        std::vector<LayoutHierarchyEntry> entries;
        for (int32_t kind = 1; kind <= 2; ++kind) {
            DxdNodeRef hierarchy;
            if (m_access->FindNode(nullptr, "*LayoutHierarchy:", kHierarchyKinds[kind - 1],
                                   hierarchy))
                BuildHierarchy(hierarchy, "Root", kind, 1, entries);
        }
        m_hierarchy = std::move(entries);
    }
    return true;
}

// Fills m_records level by level and only then the name index, so a node of a lower level number
// wins a name it shares with a deeper one.
void CLayoutHandler::BuildIndex()
{
    m_records.clear();
    m_index.clear();
    // Top-level containers, then the level-2 nodes below them (at any depth of level-2
    // nesting), then the level-3 nodes below any of these.
    for (const LayoutTypeRow& row : kLayoutTypeTable) {
        if (row.level != 1)
            continue;
        std::list<DxdNodeRef> nodes;
        (void)m_access->FindNodeList(nullptr, std::string(row.keyword), nodes);
        for (const DxdNodeRef& node : nodes) {
            std::string name;
            (void)m_access->GetNodeValue(node, name);
            m_records.push_back(std::make_unique<CLayoutInfo>(node, nullptr, &row, name));
        }
    }
    // m_records grows while this loop walks it, and the size is read again each time, so nodes
    // appended in a pass become parents in the same pass. A "*Menu:" found under a tab is
    // appended, reached later in the level-2 pass, and its "*MenuItem:" children are found then.
    // An iterator would not survive the push_back.
    for (int32_t level = 2; level <= 3; ++level)
        for (size_t i = 0; i < m_records.size(); ++i) {
            // Stays valid when the vector reallocates, since that moves the owning pointers and
            // not the records.
            const CLayoutInfo* parent = m_records[i].get();
            for (const LayoutTypeRow& row : kLayoutTypeTable) {
                if (row.level != level)
                    continue;
                std::list<DxdNodeRef> nodes;
                (void)m_access->FindNodeList(&parent->Node(), std::string(row.keyword), nodes);
                for (const DxdNodeRef& node : nodes) {
                    std::string name;
                    (void)m_access->GetNodeValue(node, name);
                    m_records.push_back(std::make_unique<CLayoutInfo>(node, parent, &row, name));
                }
            }
        }
    // A record that loses its name to an earlier one stays alive: nodes found below it point to
    // it as their parent.
    for (const auto& record : m_records)
        m_index.emplace(record->GetName(), record.get());
}

// Adds each container before descending into it. CollectDescendants reads subtrees by position and
// depends on this pre-order.
void CLayoutHandler::BuildHierarchy(const DxdNodeRef& parent, const std::string& parentName,
                                    int32_t kind, int32_t depth,
                                    std::vector<LayoutHierarchyEntry>& entries) const
{
    // Level 1 without deeper levels: groups and controls get no hierarchy entry.
    std::list<DxdNodeRef> children;
    (void)m_access->FindLayoutNodes(&parent, 1, children, false);
    for (const DxdNodeRef& child : children) {
        std::string name;
        (void)m_access->GetNodeValue(child, name);
        // Tested for each child, so a container at depth 64 is accepted and the first one found at
        // depth 65 raises the error.
        if (depth > kMaxLayoutHierarchyDepth)
            throw std::invalid_argument(
                "CLayoutHandler::Initialize(): layout hierarchy nested too deeply");
        entries.push_back({name, parentName, kind, depth});
        BuildHierarchy(child, name, kind, depth + 1, entries);
    }
}

// The operation text becomes the whole message of the exception, which is how callers tell which
// lookup failed.
const CLayoutInfo& CLayoutHandler::Find(const std::string& name, const char* operation) const
{
    const auto found = m_index.find(name);
    if (found == m_index.end())
        throw std::invalid_argument(operation);
    return *found->second;
}

// Looks the name up once and hands back both the record and the first interpreter that accepts it,
// asked in the order root, dialog, control. Before Initialize the index is empty, so Find raises
// its error first.
CDXDInterpreter& CLayoutHandler::GetInterpreter(const std::string& name, const CLayoutInfo*& record)
{
    record = &Find(name, "CLayoutHandler::GetInterpreter()");
    for (CDXDInterpreter* interpreter : {static_cast<CDXDInterpreter*>(m_root.get()),
                                         static_cast<CDXDInterpreter*>(m_dialog.get()),
                                         static_cast<CDXDInterpreter*>(m_control.get())})
        if (interpreter != nullptr && interpreter->IsHandled(*record))
            return *interpreter;
    throw std::runtime_error("CLayoutHandler::GetInterpreter()");
}

// This and the next three questions concern the whole description, so they go to the root
// interpreter without a name lookup and answer false before Initialize.
bool CLayoutHandler::EnumResourceDlls(std::list<std::string>& dlls)
{
    return m_root != nullptr && m_root->EnumResourceDlls(dlls);
}

bool CLayoutHandler::GetDefaultResourceDll(const std::string& kind, std::u16string& dlls)
{
    return m_root != nullptr && m_root->GetDefaultResourceDll(kind, dlls);
}

bool CLayoutHandler::EnumTopLevels(const std::string& kind, std::list<std::string>& names)
{
    return m_root != nullptr && m_root->EnumTopLevels(kind, names);
}

bool CLayoutHandler::EnumTabs(const std::string& kind, std::list<std::string>& names)
{
    return m_root != nullptr && m_root->EnumTabs(kind, names);
}

bool CLayoutHandler::EnumLayoutAll(const std::string& name, std::list<std::string>& names,
                                   bool sort)
{
    // Collected apart from the caller's list, so sorting and removing duplicates cannot touch
    // names that were already in it.
    std::list<std::string> found;
    (void)CollectDescendants(name, found);
    if (sort) {
        // unique() drops only neighbouring equals and therefore needs the sort before it.
        found.sort();
        found.unique();
    }
    names.splice(names.end(), found);
    return true;
}

// A name can be appended more than once. With A holding B, B holding another A and that one
// holding C, asking for "A" gives B, A, C from the first match and C again from the inner A.
bool CLayoutHandler::CollectDescendants(const std::string& name, std::list<std::string>& names)
{
    for (size_t i = 0; i < m_hierarchy.size(); ++i) {
        // Compares names only, not kinds, so "Root" gathers the containers of both hierarchies.
        if (m_hierarchy[i].parentName != name)
            continue;
        names.push_back(m_hierarchy[i].name);
        // The entry's subtree follows it in pre-order: every deeper entry up to the next one of
        // its depth or less.
        for (size_t j = i + 1;
             j < m_hierarchy.size() && m_hierarchy[j].depth > m_hierarchy[i].depth; ++j)
            names.push_back(m_hierarchy[j].name);
    }
    return true;
}

bool CLayoutHandler::EnumLayout(const std::string& name, std::list<std::string>& names,
                                bool documentOrder)
{
    const CLayoutInfo* record = nullptr;
    CDXDInterpreter& interpreter = GetInterpreter(name, record);
    return interpreter.EnumChildren(*record, names, documentOrder);
}

bool CLayoutHandler::GetResource(const std::string& name, const std::string& kind,
                                 std::u16string& dlls, uint32_t& id)
{
    const CLayoutInfo* record = nullptr;
    CDXDInterpreter& interpreter = GetInterpreter(name, record);
    return interpreter.GetResource(*record, kind, dlls, id);
}

bool CLayoutHandler::GetFeature(const std::string& name, std::string& feature)
{
    const CLayoutInfo* record = nullptr;
    CDXDInterpreter& interpreter = GetInterpreter(name, record);
    return interpreter.GetFeature(*record, feature);
}

bool CLayoutHandler::GetFeatures(const std::string& name, std::vector<std::string>& features)
{
    const CLayoutInfo* record = nullptr;
    CDXDInterpreter& interpreter = GetInterpreter(name, record);
    return interpreter.GetFeatures(*record, features);
}

// Reads the type row straight from the record and asks no interpreter, so it also answers for a
// record that none of them handles.
int32_t CLayoutHandler::GetLayoutTypeID(const std::string& name)
{
    return Find(name, "CLayoutHandler::GetLayoutTypeID()").GetType().typeId;
}

// The keyword comes before the name here, while GetResource takes the name first. Both are
// strings, so the compiler does not notice a swap.
std::string CLayoutHandler::GetLayoutAttrID(const std::string& keyword, const std::string& name)
{
    const CLayoutInfo* record = nullptr;
    CDXDInterpreter& interpreter = GetInterpreter(name, record);
    return interpreter.GetAttribute(*record, keyword);
}

// The answer is the interpreter's GetDepth, not the level column of the type table.
int32_t CLayoutHandler::GetLayoutLevel(const std::string& name)
{
    const CLayoutInfo* record = nullptr;
    CDXDInterpreter& interpreter = GetInterpreter(name, record);
    return interpreter.GetDepth(*record);
}

} // namespace Qvpf
