// The interpreters of layout nodes.
#include "core/layout/CDXDInterpreter.h"

#include <algorithm>
#include <stdexcept>

#include "core/description/CResourceHandler.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/layout/CDXDLayoutAccess.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Answers questions about layout nodes by reading the device description through m_access:
// resource references, features, attributes, child names and top-level names. A keyword that a
// node lacks is looked for in its *Switch: blocks, which may nest. The single-value read follows
// the branch chosen by the current option in m_manager, while the multi-value read collects from
// all branches. The derived interpreters claim nodes by layout type through IsHandled; the base
// claims none.
constexpr char kSwitch[] = "*Switch:";

// std::unique drops only neighbouring duplicates, so the sort must come first; the order of the
// description is lost.
void SortUnique(std::vector<std::string>& values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// std::sort needs random access, which a list lacks, so the list's own members do the work.
void SortUnique(std::list<std::string>& values)
{
    values.sort();
    values.unique();
}

// The description keyword of a resource kind; null for a kind that has none.
const char* ResourceKeyword(const std::string& kind)
{
    struct CRow
    {
        const char* kind;
        const char* keyword;
    };
    constexpr CRow kRows[] = {{"Resource", "*Resource:"},
                              {"Title", "*Title:"},
                              {"Name", "*rcNameID:"},
                              {"SubResource", "*SubResource:"},
                              {"FavoriteName", "*FavoriteName:"}};
    for (const CRow& row : kRows)
        if (kind == row.kind)
            return row.keyword;
    return nullptr;
}

// Bounds the recursion of the two switch readers. Depth starts at 0 and the limit itself still
// passes; one level more throws.
void CheckSwitchDepth(int32_t depth, const char* operation)
{
    if (depth > kMaxLayoutSwitchDepth)
        throw std::invalid_argument(std::string(operation) + ": *Switch: blocks nested too deeply");
}

} // namespace

bool CDXDInterpreter::EnumChildren(const CLayoutInfo& node, std::list<std::string>& names,
                                   bool documentOrder) const
{
    return m_access->EnumLayoutNames(&node.Node(), 2, names, true, documentOrder);
}

bool CDXDInterpreter::GetResource(const CLayoutInfo& node, const std::string& kind,
                                  std::u16string& dlls, uint32_t& id) const
{
    // Cleared before anything can fail. `dlls` is not: it keeps the caller's text until a *Name:
    // is found.
    id = 0;
    const char* keyword = ResourceKeyword(kind);
    // An unknown kind is a caller's mistake and throws; a missing or malformed value just returns
    // false.
    if (keyword == nullptr)
        throw std::invalid_argument("CDXDInterpreter::GetResource");
    std::string value;
    if (!m_access->GetValueOf(&node.Node(), keyword, 0, value))
        return false;

    // RESDLL.<option>.<id>, anywhere in the value.
    constexpr std::string_view kPrefix = "RESDLL.";
    const size_t prefix = value.find(kPrefix);
    if (prefix == std::string::npos)
        return false;
    const size_t optionStart = prefix + kPrefix.size();
    const size_t dot = value.find('.', optionStart);
    if (dot == std::string::npos)
        return false;
    // For "RESDLL.Main.12" the option starts at 7 and the dot is at 11, giving "Main"; the ID is
    // read from 12 on.
    const std::string option = value.substr(optionStart, dot - optionStart);
    DxdNodeRef feature;
    DxdNodeRef optionNode;
    if (!m_access->FindNode(nullptr, "*Feature:", "RESDLL", feature) ||
        !m_access->FindNode(&feature, "*Option:", option, optionNode))
        return false;
    std::string names;
    if (m_access->GetValueOf(&optionNode, "*Name:", 0, names))
        dlls = Utf8ToWide(names);
    // The ID alone decides the result, so `dlls` may be set although this returns false, or
    // unchanged although it returns true.
    return ParseDecimalUInt(std::string_view(value).substr(dot + 1), id);
}

bool CDXDInterpreter::GetFeature(const CLayoutInfo& node, std::string& feature) const
{
    return GetValueWithSwitch(node.Node(), "*Feature:", feature, 0);
}

bool CDXDInterpreter::GetFeatures(const CLayoutInfo& node, std::vector<std::string>& features) const
{
    GetValuesWithSwitch(node.Node(), "*Feature:", features, 0);
    SortUnique(features);
    // True even when no feature was found; look at the list instead.
    return true;
}

// An empty result can mean a missing attribute or an empty one.
std::string CDXDInterpreter::GetAttribute(const CLayoutInfo& node, const std::string& keyword) const
{
    std::string value;
    if (!GetValueWithSwitch(node.Node(), keyword, value, 0))
        value.clear();
    return value;
}

bool CDXDInterpreter::IsHandled(const CLayoutInfo& /*node*/) const
{
    return false;
}

// Counts the node itself: 1 without a parent, 3 for a grandchild.
int32_t CDXDInterpreter::GetDepth(const CLayoutInfo& node) const
{
    int32_t depth = 0;
    for (const CLayoutInfo* record = &node; record != nullptr; record = record->Parent())
        ++depth;
    return depth;
}

bool CDXDInterpreter::GetValueWithSwitch(const DxdNodeRef& node, const std::string& keyword,
                                         std::string& value, int32_t depth) const
{
    CheckSwitchDepth(depth, "CDXDInterpreter::GetValueWithSwitch()");
    // The node's own value wins; switches are consulted only without one.
    if (m_access->GetValueOf(&node, keyword, 0, value))
        return true;
    std::list<DxdNodeRef> switches;
    (void)m_access->FindNodeList(&node, kSwitch, switches);
    // A switch with no selected branch, or whose branch lacks the keyword, does not end the
    // search; the next one is tried.
    for (const DxdNodeRef& switchNode : switches) {
        DxdNodeRef branch;
        if (SelectSwitchCase(switchNode, branch) &&
            GetValueWithSwitch(branch, keyword, value, depth + 1))
            return true;
    }
    return false;
}

void CDXDInterpreter::GetValuesWithSwitch(const DxdNodeRef& node, const std::string& keyword,
                                          std::vector<std::string>& values, int32_t depth) const
{
    CheckSwitchDepth(depth, "CDXDInterpreter::GetValuesWithSwitch()");
    // The vector may already hold values from sibling branches, so growth, not being non-empty,
    // shows that this node had its own.
    const size_t before = values.size();
    (void)m_access->GetValues(&node, keyword, values, false);
    if (values.size() > before)
        return;
    // Every branch counts here, whatever the current settings select.
    std::vector<DxdNodeRef> switches;
    (void)m_access->FindNodes(&node, kSwitch, switches);
    for (const DxdNodeRef& switchNode : switches) {
        if (switchNode.index == 0)
            continue;
        std::vector<DxdNodeRef> branches;
        (void)m_access->FindNodes(&switchNode, "*Case:", branches);
        (void)m_access->FindNodes(&switchNode, "*Default:", branches);
        for (const DxdNodeRef& branch : branches)
            if (branch.index != 0)
                GetValuesWithSwitch(branch, keyword, values, depth + 1);
    }
}

// The switch's value names a feature, whose current option picks the *Case:, with the first
// *Default: as fallback. When the option cannot be read, not even the default is taken.
bool CDXDInterpreter::SelectSwitchCase(const DxdNodeRef& switchNode, DxdNodeRef& branch) const
{
    std::string feature;
    std::string option;
    if (m_manager == nullptr || !m_access->GetNodeValue(switchNode, feature) ||
        m_manager->GetCurrentOptionString(feature, option) != S_OK)
        return false;
    return m_access->FindNode(&switchNode, "*Case:", option, branch) ||
           m_access->FindNthNode(&switchNode, "*Default:", 0, branch);
}

bool CRootInterpreter::IsHandled(const CLayoutInfo& node) const
{
    return node.GetType().typeId == kLayoutTypeRoot;
}

bool CRootInterpreter::EnumResourceDlls(std::list<std::string>& dlls) const
{
    DxdNodeRef feature;
    if (!m_access->FindNode(nullptr, "*Feature:", "RESDLL", feature))
        return false;
    std::vector<std::string> options;
    (void)m_access->GetValues(&feature, "*Option:", options, false);
    // An option without a *Name: is skipped and does not fail the call.
    for (const std::string& option : options) {
        DxdNodeRef node;
        std::string name;
        if (m_access->FindNode(&feature, "*Option:", option, node) &&
            m_access->GetValueOf(&node, "*Name:", 0, name))
            dlls.push_back(name);
    }
    SortUnique(dlls);
    return true;
}

bool CRootInterpreter::GetDefaultResourceDll(const std::string& kind, std::u16string& dlls) const
{
    return FindDefaultResourceDll(*m_access, kind, dlls);
}

bool CRootInterpreter::FindHierarchy(const std::string& kind, const char* operation,
                                     DxdNodeRef& hierarchy) const
{
    // Other kinds throw with the caller's name in the message; a valid kind absent from the
    // description returns false.
    if (kind != "DOCPROP" && kind != "DEVPROP")
        throw std::invalid_argument(operation);
    return m_access->FindNode(nullptr, "*LayoutHierarchy:", kind, hierarchy);
}

bool CRootInterpreter::EnumTopLevels(const std::string& kind, std::list<std::string>& names) const
{
    DxdNodeRef hierarchy;
    if (!FindHierarchy(kind, "CRootInterpreter::EnumTopLevels", hierarchy))
        return false;
    // Breadth first over the hierarchy's nesting; the list grows behind the walk.
    std::list<DxdNodeRef> nodes;
    (void)m_access->FindLayoutNodes(&hierarchy, 1, nodes, false);
    // Appending to a std::list keeps iterators valid, so the walk reaches nodes added during it; a
    // vector could reallocate and break the loop.
    for (auto node = nodes.begin(); node != nodes.end(); ++node) {
        (void)m_access->FindLayoutNodes(&*node, 1, nodes, false);
        std::string name;
        // A node without a value adds no name, but its children are already queued.
        if (m_access->GetNodeValue(*node, name))
            names.push_back(name);
    }
    SortUnique(names);
    return true;
}

bool CRootInterpreter::EnumTabs(const std::string& kind, std::list<std::string>& names) const
{
    DxdNodeRef hierarchy;
    // Unlike EnumTopLevels, the names are not sorted or made unique afterwards.
    if (!FindHierarchy(kind, "CRootInterpreter::EnumTabs", hierarchy))
        return false;
    (void)m_access->GetValueList(&hierarchy, "*Tab:", names, false);
    return true;
}

bool CDlgInterpreter::IsHandled(const CLayoutInfo& node) const
{
    const int32_t type = node.GetType().typeId;
    return type >= 1 && type <= 4;
}

bool CCtrlInterpreter::IsHandled(const CLayoutInfo& node) const
{
    const LayoutTypeRow& row = node.GetType();
    // Menu and tree types count whatever their level; other types need a level above 1.
    return row.typeId == kLayoutTypeMenu || row.typeId == kLayoutTypeTree || row.level > 1;
}

} // namespace Qvpf
