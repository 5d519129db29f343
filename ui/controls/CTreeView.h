// The tree of a page: one item per "*Node:" below the tree's layout node, nested as the layout
// nests them, each named by its feature or its "Name".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/CCtrlBase.h"
#include "platform/WinCommCtrl.h"

namespace Qvpf {

// One node of the tree; owns its children.
class CNodeItem : public CCtrlBase
{
public:
    // `tree`: the tree window the node is inserted into.
    CNodeItem(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog, std::string layoutName,
              HWND tree, int captionId = 0);
    ~CNodeItem() override;

    // Takes the text and, unless its feature may not be shown, the children; false (dropped)
    // for a node whose feature may not be shown, or without feature and without children.
    bool Init(CToolTip* tooltip) override;

    // The node inserted last below the parent item, then its children below it.
    virtual void InsertItem(HTREEITEM parent);
    // The "*Node:" children of the layout node, in order, those whose Init fails left out.
    virtual void BuildChildren();
    // The feature's display name, else the node's "Name" string, without accelerator marks;
    // empty when there is none.
    virtual std::u16string GetNodeText();
    virtual void SetNodeText(std::u16string text) { m_text = std::move(text); }
    [[nodiscard]] virtual HWND GetTreeWindow() const { return m_tree; }
    virtual void SetTreeWindow(HWND tree) { m_tree = tree; }
    [[nodiscard]] virtual const std::vector<std::unique_ptr<CNodeItem>>& GetChildren() const
    {
        return m_children;
    }
    virtual void DeleteChildren() { m_children.clear(); }
    // Null until inserted.
    [[nodiscard]] virtual HTREEITEM GetItemHandle() const { return m_item; }

    [[nodiscard]] const std::u16string& NodeText() const { return m_text; }

protected:
    // The node's feature keyword; false when the layout names none.
    bool FindFeature(std::string& keyword);

private:
    HTREEITEM m_item = nullptr;
    HWND m_tree;
    std::u16string m_text;
    std::vector<std::unique_ptr<CNodeItem>> m_children;
};

// The tree control itself: the root node, whose children are the top-level items.
class CTreeView : public CNodeItem
{
public:
    CTreeView(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog, std::string layoutName,
              int captionId);

    // The children built; without one the tree is hidden and false.
    bool Init(CToolTip* tooltip) override;
    // Every child inserted at the root; 1.
    LRESULT InitDisplay(CMsgInfo& message) override;
    // On a reported change the tree is built and filled anew; 0.
    LRESULT OnUpdate(CMsgInfo& message) override;
    // The plain tree never changes.
    uint32_t GetChangeFlags() override { return 0; }
};

} // namespace Qvpf
