// The keys a subclassed edit field hands on before it sees them: F1 for help, Alt+D for the
// Defaults and Cancel buttons, Alt+H, and Alt with another letter or digit for the page's
// accelerators, which move the focus away only from a valid value.
#pragma once

#include "ui/sheet/CMsgInfo.h"

namespace Qvpf {

class CCtrlBase;
class IDataMgr;

// Built for one message of the edit field.
class CHotKeyEvent
{
public:
    // `control` owns the edit field `edit` on the dialog window `dialog`; none is owned.
    CHotKeyEvent(const CMsgInfo& message, IDataMgr* dataMgr, CCtrlBase* control, HWND edit,
                 HWND dialog);
    virtual ~CHotKeyEvent() = default;

    // 1 when the key is handled (the edit field does not see it), 0 otherwise.
    virtual LRESULT OnKey();

protected:
    [[nodiscard]] const CMsgInfo& Message() const { return m_message; }
    // False when the owning control refuses its value.
    bool ControlValueValid();
    void FocusEdit();
    bool SetFlag(const char* setting, bool on);

private:
    // Alt with a letter or digit other than D and H.
    LRESULT OnAccelerator(WPARAM key);

    CMsgInfo m_message;
    IDataMgr* m_dataMgr;
    CCtrlBase* m_control;
    HWND m_edit;
    HWND m_dialog;
};

// For the fields whose Alt+D is the Delete button's: with an invalid value it only takes the
// focus back.
class CHotKeyEvent_DeleteAction : public CHotKeyEvent
{
public:
    using CHotKeyEvent::CHotKeyEvent;

    LRESULT OnKey() override;
};

} // namespace Qvpf
