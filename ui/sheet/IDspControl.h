// What a display asks of the controls on it, and of the creator that builds them by layout name.
// The controls' room implements both and registers its creator; the displays see nothing else of
// it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/WinUser.h"

namespace Qvpf {

class CMsgInfo;
class CSystemUIInfo;
class CToolTip;
class IDataMgr;

// One control of a display, owned by it. The message operations answer the window procedure's
// result for the message (0 when they do nothing with it).
class IDspControl
{
public:
    virtual ~IDspControl() = default;

    // Binds the control to its feature, registering it with the tooltip when one is given; false
    // when the control may not be shown (the display then drops it).
    virtual bool Init(CToolTip* tooltip) = 0;
    virtual bool MatchId(int id) = 0;
    virtual bool MatchHwnd(HWND window) = 0;
    virtual bool MatchTitleHwnd(HWND window) = 0;
    // True: validated only while its display is the current one.
    virtual bool SkipValidation() = 0;
    // False when the value may not stand; the control has told the user.
    virtual bool Validate(intptr_t argument) = 0;
    virtual LRESULT OnLeave(intptr_t argument) = 0;
    virtual LRESULT InitDisplay(CMsgInfo& message) = 0;
    virtual LRESULT OnUpdate(CMsgInfo& message) = 0;
    virtual LRESULT OnCommand(CMsgInfo& message) = 0;
    virtual LRESULT OnHScroll(CMsgInfo& message) = 0;
    virtual LRESULT OnGetToolTipText(CMsgInfo& message) = 0;
    virtual LRESULT OnDateTimeChange(CMsgInfo& message) = 0;
    virtual LRESULT OnDeltaPos(CMsgInfo& message) = 0;
    virtual LRESULT OnDrawItem(DRAWITEMSTRUCT* item) = 0;
    virtual LRESULT OnCtlColorStatic(CMsgInfo& message) = 0;
    virtual LRESULT OnClick(CMsgInfo& message) = 0;
    virtual LRESULT OnDblClk(CMsgInfo& message) = 0;
    virtual LRESULT OnItemChanged(CMsgInfo& message) = 0;
    virtual LRESULT OnKeyDown(CMsgInfo& message) = 0;
    virtual LRESULT OnContextMenu(CMsgInfo& message) = 0;
    virtual LRESULT OnHelp(CMsgInfo& message) = 0;
    virtual bool IsToolTipEnabled() = 0;
    // The control's accelerator characters, UTF-8.
    virtual std::string GetHotKeyText() = 0;
};

// Built on the stack of one display's control creation.
class IDspControlCreator
{
public:
    virtual ~IDspControlCreator() = default;
    // The control of the layout node `controlName` on the dialog window of the page `pageName`,
    // uninitialised; null when the node gives no control. `userData` is the display's.
    virtual std::unique_ptr<IDspControl> Create(const std::string& controlName, HWND dialog,
                                                const std::string& pageName, void* userData) = 0;
};

using ControlCreatorMaker = std::unique_ptr<IDspControlCreator> (*)(IDataMgr& data,
                                                                    CSystemUIInfo& info);
// The creator the controls' room registers when the plug-in loads (a test may set its own);
// null restores none.
void SetControlCreatorMaker(ControlCreatorMaker maker);
[[nodiscard]] ControlCreatorMaker GetControlCreatorMaker();
// A creator over the data manager and the sheet's record; null when none is registered.
[[nodiscard]] std::unique_ptr<IDspControlCreator> MakeControlCreator(IDataMgr& data,
                                                                     CSystemUIInfo& info);

} // namespace Qvpf
