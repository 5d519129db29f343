// The owner-drawn list of a feature's options, with a state icon before each, and its variant
// with a picture per option.
#pragma once

#include <string>

#include "ui/controls/CCtrlBase.h"
#include "ui/controls/StateIcons.h"

namespace Qvpf {

class CListBox : public CCtrlBase
{
public:
    CListBox(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog, std::string layoutName);
    ~CListBox() override;

    LRESULT InitDisplay(CMsgInfo& message) override { return OnUpdate(message); }
    // LBN_SELCHANGE runs OnSelChange; anything else 0.
    LRESULT OnCommand(CMsgInfo& message) override;
    // Draws a whole or selected item; 1 when it drew.
    LRESULT OnDrawItem(DRAWITEMSTRUCT* item) override;
    // Selects the current option's list position, then shows the control's state.
    void UpdateStateWindow() override;
    // Refills the list (the options not hidden) when bound anew or the options changed.
    void UpdateWindow(uint32_t flags, bool valueChanged) override;

    // The selected list position chosen through the constraint engine; 1.
    virtual LRESULT OnSelChange(CMsgInfo& message);
    // The item's text colour set; the colour it had.
    virtual COLORREF SetItemTextColor(const DRAWITEMSTRUCT& item);
    // The item's background filled; the device context's background colour before.
    virtual COLORREF FillItemBackground(const DRAWITEMSTRUCT& item);
    // The icon drawn for the item's option state; null when it has none.
    virtual HICON DrawStateIcon(const DRAWITEMSTRUCT& item);
    // The item's option text drawn; the text.
    virtual std::u16string DrawItemText(const DRAWITEMSTRUCT& item);
    // The height of the list's items from the device context's font.
    virtual void InitItemHeights(HDC dc);

protected:
    // The option shown at the item's list position.
    [[nodiscard]] uint32_t OptionOfItem(const DRAWITEMSTRUCT& item) const;
    // The item's option text drawn from x = left, vertically centred; the text.
    std::u16string DrawOptionText(const DRAWITEMSTRUCT& item, int left);
    // LB_SETITEMHEIGHT of the selection field and the items.
    void SetItemHeights(int height);

private:
    CStateIconSet m_icons;
};

// A list box whose items are taller and show the option's own picture (its "*Icon:") between
// the state icon and the text.
class CIconicListBox : public CListBox
{
public:
    using CListBox::CListBox;

    // The state icon lowered into the taller item, then the option's picture; the state icon.
    HICON DrawStateIcon(const DRAWITEMSTRUCT& item) override;
    // The text after the picture.
    std::u16string DrawItemText(const DRAWITEMSTRUCT& item) override;
    // 26 pixels at 96 DPI.
    void InitItemHeights(HDC dc) override;
};

} // namespace Qvpf
