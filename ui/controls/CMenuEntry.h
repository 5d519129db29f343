// Popup menus built from the layout: a menu node is a (sub)menu, an item node one fixed action or
// one item per option of its feature, a separator node a separator. Each entry owns a range of
// command ids, handed out depth first; a tree lives only while it is shown.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/CCtrlBase.h"

namespace Qvpf {

class CMenuEntry : public CCtrlBase
{
public:
    // Binds the entry to its feature and loads the value; its ids start at `firstId`.
    CMenuEntry(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog, std::string layoutName,
               uint16_t firstId);
    ~CMenuEntry() override;

    // A menu is built anew each time it opens: nothing to refresh.
    LRESULT OnUpdate(CMsgInfo& /*message*/) override { return 0; }

    virtual void Build() {}
    [[nodiscard]] virtual uint16_t GetNextId() const { return m_nextId; }
    virtual void InsertInto(HMENU menu);
    // True when the id is the entry's and was handled.
    virtual bool OnMenuCommand(uint16_t id);
    virtual void AddItem(UINT mask, UINT type, UINT state, LPWSTR text);
    // 6 checked, 7 disabled, else 0.
    [[nodiscard]] virtual UINT MapState(int32_t displayState) const;
    // Pads the first item's text with spaces to the width less five check marks; false without
    // items.
    virtual bool FitText(HWND button, int width);
    virtual void BuildItems() = 0;

    [[nodiscard]] uint16_t GetFirstId() const { return m_firstId; }
    [[nodiscard]] const std::vector<std::unique_ptr<MENUITEMINFOW>>& GetItems() const
    {
        return m_items;
    }

protected:
    void SetNextId(uint16_t id) { m_nextId = id; }
    [[nodiscard]] bool OwnsId(uint16_t id) const { return id >= m_firstId && id < m_nextId; }

private:
    uint16_t m_firstId;
    uint16_t m_nextId;
    std::vector<std::unique_ptr<MENUITEMINFOW>> m_items;
    std::u16string m_fitted;
};

class CMenu : public CMenuEntry
{
public:
    using CMenuEntry::CMenuEntry;

    void Build() override;
    void InsertInto(HMENU menu) override;
    bool OnMenuCommand(uint16_t id) override;
    void BuildItems() override;

    // Shows the menu at the screen point, owned by the dialog window; true when the chosen
    // command was handled.
    virtual bool TrackPopup(POINT at);
    // At the button's lower left corner; a menu without caption is first widened to the button.
    virtual bool ShowBelow(HWND button);
    virtual void BuildChildren();
    virtual void ClearChildren();
    virtual std::u16string GetCaption();
    [[nodiscard]] virtual const std::vector<std::unique_ptr<CMenuEntry>>& GetChildren() const
    {
        return m_children;
    }
    virtual void AddChild(std::unique_ptr<CMenuEntry> entry);

protected:
    // The child, when the creator gave one that is a menu entry.
    static std::unique_ptr<CMenuEntry> AsEntry(std::unique_ptr<CCtrlBase> made);

private:
    std::vector<std::unique_ptr<CMenuEntry>> m_children;
    std::u16string m_caption;
};

// The help menu of a control: its items only, help items carrying the control's topic.
class CContextMenu : public CMenu
{
public:
    CContextMenu(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                 std::string layoutName, std::string helpTopic);

    void Build() override;
    void BuildChildren() override;

private:
    std::string m_helpTopic;
};

// The select-paper menu of the special pages' dialogs.
class CMenu_SPSelectPaper : public CMenu
{
public:
    using CMenu::CMenu;
};

class CMenuSeparator : public CMenuEntry
{
public:
    using CMenuEntry::CMenuEntry;

    void Build() override { BuildItems(); }
    void BuildItems() override;
};

// The menu the description names, built and shown below the window; false when the layout holds
// no such menu (the description may name one it lacks) or nothing was handled.
bool ShowMenuBelow(CSystemUIInfo& info, IDataMgr& data, HWND dialog, const std::string& name,
                   HWND window);
// The help menu "MN_ContextMenu" for the topic at the screen point; false as above.
bool TrackHelpMenu(CSystemUIInfo* info, IDataMgr& data, HWND dialog, const std::string& topic,
                   POINT at);

} // namespace Qvpf
