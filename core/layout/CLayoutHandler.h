// The entry point to the layout description: every layout node indexed by name, the document
// and device property hierarchies, and each question handed to the node's interpreter.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/interfaces/ILayoutHandler.h"
#include "core/layout/CDXDInterpreter.h"
#include "core/layout/CDXDLayoutAccess.h"
#include "core/layout/CLayoutInfo.h"

namespace Qvpf {

// One container of a property hierarchy, in depth-first pre-order of the hierarchy list.
struct LayoutHierarchyEntry
{
    std::string name;
    std::string parentName; // "Root" directly under a hierarchy
    int32_t kind = 0;       // 1 "DOCPROP", 2 "DEVPROP"
    int32_t depth = 0;      // 1 directly under a hierarchy
};

// Hierarchies nested deeper than this are refused by Initialize with std::invalid_argument.
inline constexpr int32_t kMaxLayoutHierarchyDepth = 64;

// Initialised once; the index and the hierarchy never change afterwards. Errors are raised, none
// is caught: an unknown name gives std::invalid_argument "CLayoutHandler::GetInterpreter()" (or
// "CLayoutHandler::GetLayoutTypeID()"), a record no interpreter handles std::runtime_error
// "CLayoutHandler::GetInterpreter()".
class CLayoutHandler : public ILayoutHandler
{
public:
    CLayoutHandler();
    ~CLayoutHandler() override;
    CLayoutHandler(const CLayoutHandler&) = delete;
    CLayoutHandler& operator=(const CLayoutHandler&) = delete;

    bool Initialize(const CDeviceDescription_PlugIn* description,
                    IDeviceModelMgr* manager) override;
    bool EnumResourceDlls(std::list<std::string>& dlls) override;
    bool GetDefaultResourceDll(const std::string& kind, std::u16string& dlls) override;
    bool EnumTopLevels(const std::string& kind, std::list<std::string>& names) override;
    bool EnumTabs(const std::string& kind, std::list<std::string>& names) override;
    // The containers below the name in the hierarchies ("Root" for all), depth first; with
    // `sort`, sorted by bytes without duplicates. Empty for a name that is no parent. True.
    bool EnumLayoutAll(const std::string& name, std::list<std::string>& names, bool sort) override;
    bool EnumLayout(const std::string& name, std::list<std::string>& names,
                    bool documentOrder) override;
    bool GetResource(const std::string& name, const std::string& kind, std::u16string& dlls,
                     uint32_t& id) override;
    bool GetFeature(const std::string& name, std::string& feature) override;
    bool GetFeatures(const std::string& name, std::vector<std::string>& features) override;
    int32_t GetLayoutTypeID(const std::string& name) override;
    std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override;
    // The node's depth: 1 for a top-level container.
    int32_t GetLayoutLevel(const std::string& name) override;

    // Appends each hierarchy entry under the name and, right after it, that entry's own subtree.
    // Walks the list by position, so a container holding one of its own name ends. True.
    virtual bool CollectDescendants(const std::string& name, std::list<std::string>& names);

    [[nodiscard]] const std::vector<LayoutHierarchyEntry>& Hierarchy() const { return m_hierarchy; }

private:
    void BuildIndex();
    void BuildHierarchy(const DxdNodeRef& parent, const std::string& parentName, int32_t kind,
                        int32_t depth, std::vector<LayoutHierarchyEntry>& entries) const;
    [[nodiscard]] const CLayoutInfo& Find(const std::string& name, const char* operation) const;
    [[nodiscard]] CDXDInterpreter& GetInterpreter(const std::string& name,
                                                  const CLayoutInfo*& record);

    std::unique_ptr<CDXDLayoutAccess> m_access;
    std::unique_ptr<CRootInterpreter> m_root;
    std::unique_ptr<CDlgInterpreter> m_dialog;
    std::unique_ptr<CCtrlInterpreter> m_control;
    std::vector<std::unique_ptr<CLayoutInfo>> m_records; // owns what the index points to
    std::map<std::string, const CLayoutInfo*> m_index;   // the first node of a name wins
    std::vector<LayoutHierarchyEntry> m_hierarchy;
};

} // namespace Qvpf
