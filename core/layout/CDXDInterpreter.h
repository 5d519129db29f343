// The interpreters of layout nodes: what a node shows (features, resources, attributes, children),
// with conditional blocks resolved against the current settings. One base and three kinds, each
// answering for a set of layout types.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/description/DxdNodeRef.h"
#include "core/layout/CLayoutInfo.h"

namespace Qvpf {

class CDXDLayoutAccess;
class IDeviceModelMgr;

// `*Switch:` blocks nested deeper than this are refused with an invalid-argument error.
inline constexpr int32_t kMaxLayoutSwitchDepth = 64;

// Holds the layout accessor and the device model manager, neither owned. Questions about absent
// entries answer false or empty text; a bad kind argument raises std::invalid_argument naming
// the operation.
class CDXDInterpreter
{
public:
    CDXDInterpreter(const CDXDLayoutAccess* access, IDeviceModelMgr* manager)
        : m_access(access), m_manager(manager)
    {}
    virtual ~CDXDInterpreter() = default;

    // The names of every level-2 and level-3 child, in table or document order. True.
    virtual bool EnumChildren(const CLayoutInfo& node, std::list<std::string>& names,
                              bool documentOrder) const;
    // Kind "Resource", "Title", "Name", "SubResource" or "FavoriteName": the DLL list and string
    // id of the node's reference RESDLL.<option>.<id>. The id is set to 0 first.
    virtual bool GetResource(const CLayoutInfo& node, const std::string& kind, std::u16string& dlls,
                             uint32_t& id) const;
    // The node's `*Feature:`, through the branches the current settings select.
    virtual bool GetFeature(const CLayoutInfo& node, std::string& feature) const;
    // Every `*Feature:` of the node, or of all branches of its switches when it has none
    // directly; sorted by bytes, without duplicates. True.
    virtual bool GetFeatures(const CLayoutInfo& node, std::vector<std::string>& features) const;
    // The value of the attribute keyword through the selected branches; empty when absent.
    [[nodiscard]] virtual std::string GetAttribute(const CLayoutInfo& node,
                                                   const std::string& keyword) const;
    [[nodiscard]] virtual bool IsHandled(const CLayoutInfo& node) const;
    // The record and its ancestors: 1 for a top-level container.
    [[nodiscard]] virtual int32_t GetDepth(const CLayoutInfo& node) const;

protected:
    [[nodiscard]] bool GetValueWithSwitch(const DxdNodeRef& node, const std::string& keyword,
                                          std::string& value, int32_t depth) const;
    void GetValuesWithSwitch(const DxdNodeRef& node, const std::string& keyword,
                             std::vector<std::string>& values, int32_t depth) const;
    [[nodiscard]] bool SelectSwitchCase(const DxdNodeRef& switchNode, DxdNodeRef& branch) const;

    const CDXDLayoutAccess* m_access;
    IDeviceModelMgr* m_manager;
};

// Type id 0, and the description-wide questions.
class CRootInterpreter : public CDXDInterpreter
{
public:
    using CDXDInterpreter::CDXDInterpreter;

    [[nodiscard]] bool IsHandled(const CLayoutInfo& node) const override;
    // Every option's first `*Name:` of `*Feature: RESDLL`, sorted, without duplicates; false
    // without that feature.
    virtual bool EnumResourceDlls(std::list<std::string>& dlls) const;
    // Kind "String" or "Layout".
    virtual bool GetDefaultResourceDll(const std::string& kind, std::u16string& dlls) const;
    // Kind "DOCPROP" or "DEVPROP": every container of that hierarchy at any depth, sorted,
    // without duplicates; false without the hierarchy.
    virtual bool EnumTopLevels(const std::string& kind, std::list<std::string>& names) const;
    // The hierarchy's `*Tab:` children in document order; false without the hierarchy.
    virtual bool EnumTabs(const std::string& kind, std::list<std::string>& names) const;

private:
    [[nodiscard]] bool FindHierarchy(const std::string& kind, const char* operation,
                                     DxdNodeRef& hierarchy) const;
};

// Type ids 1 to 4: tabs, dialogs, property sheets and pages.
class CDlgInterpreter : public CDXDInterpreter
{
public:
    using CDXDInterpreter::CDXDInterpreter;
    [[nodiscard]] bool IsHandled(const CLayoutInfo& node) const override;
};

// Type ids 26 and 29 (menus and trees, at any level) and every node below level 1.
class CCtrlInterpreter : public CDXDInterpreter
{
public:
    using CDXDInterpreter::CDXDInterpreter;
    [[nodiscard]] bool IsHandled(const CLayoutInfo& node) const override;
};

} // namespace Qvpf
