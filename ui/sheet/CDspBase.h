// The root of every display (page, dialog, dialog-hosted sheet, tree tab): what each needs
// without a window of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WinUser.h"

namespace Qvpf {

class CCstMessage;
class CSystemUIInfo;
class IDataMgr;

// Built from one layout node over the open sheet's record and data manager, neither owned.
class CDspBase
{
public:
    CDspBase(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
             bool changeable);
    virtual ~CDspBase();
    CDspBase(const CDspBase&) = delete;
    CDspBase& operator=(const CDspBase&) = delete;

    // Makes the display known to the core's user interface: a page adds itself to the sheet;
    // dialogs answer null.
    virtual void* Create() = 0;
    virtual void SetOwnerWindow(HWND window) { m_ownerWindow = window; }
    [[nodiscard]] virtual const std::string& GetLayoutName() const { return m_layoutName; }
    [[nodiscard]] virtual CSystemUIInfo* GetSystemUIInfo() const { return m_systemUIInfo; }
    [[nodiscard]] virtual IDataMgr* GetDataMgr() const { return m_dataMgr; }
    [[nodiscard]] virtual HWND GetOwnerWindow() const { return m_ownerWindow; }
    [[nodiscard]] virtual bool IsChangeable() const { return m_changeable; }
    [[nodiscard]] virtual void* GetPageHandle() const { return m_pageHandle; }
    virtual void SetPageHandle(void* handle) { m_pageHandle = handle; }
    // The sheet's first-open work: the settings loaded for the way the sheet was opened, the
    // outside information refreshed and the opening checks run. With `once`, nothing when this
    // sheet's settings are loaded already. `window` becomes the sheet's first page window.
    virtual void InitSheet(bool once, HWND window);
    // False only when "pfsst_UseToolTip" is "Off".
    [[nodiscard]] virtual bool IsToolTipEnabled();
    virtual void ClearPendingMessages();

    // Queued while the sheet opens, shown later by the page.
    void AddPendingMessage(std::unique_ptr<CCstMessage> message);
    [[nodiscard]] const std::vector<std::unique_ptr<CCstMessage>>& PendingMessages() const
    {
        return m_pendingMessages;
    }

private:
    CSystemUIInfo* m_systemUIInfo;
    IDataMgr* m_dataMgr;
    std::string m_layoutName;
    bool m_changeable;
    HWND m_ownerWindow = nullptr;
    void* m_pageHandle = nullptr;
    std::vector<std::unique_ptr<CCstMessage>> m_pendingMessages;
};

} // namespace Qvpf
