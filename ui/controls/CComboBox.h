// The owner-drawn drop-down list of a feature's options: hidden options left out, disabled ones
// grey, a mark icon for options whose choice changes, marks or is refused; with the combo-box
// extension a dropped list wide enough for the longest option and a tip for a cut-off text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/controls/CCtrlBase.h"
#include "ui/controls/StateIcons.h"

namespace Qvpf {

// Driver switches of the owner-drawn lists.
inline constexpr const char* kSettingUseComboBoxExtension = "pfsst_UseComboBoxExtension";

// LoadIconWithScaleDown of the common controls inside the plug-in's activation context, bound
// by name once. When the context cannot be activated or the entry is missing: the last error as
// an HRESULT (ERROR_INTERNAL_ERROR for none; a negative one as it is).
HRESULT IsolationAwareLoadIconWithScaleDown(HINSTANCE module, LPCWSTR name, int cx, int cy,
                                            HICON* icon);

class CComboBox : public CCtrlBase
{
public:
    CComboBox(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog, std::string layoutName);
    ~CComboBox() override;

    // Binds without the tooltip, then attaches it; false (hidden) when the base refuses.
    bool Init(CToolTip* tooltip) override;
    // The combo and its drop-down list.
    bool MatchHwnd(HWND window) override;
    LRESULT InitDisplay(CMsgInfo& message) override;
    // CBN_DROPDOWN widens the list, CBN_CLOSEUP refreshes, CBN_SELENDOK selects.
    LRESULT OnCommand(CMsgInfo& message) override;
    // 1 when the item (or the selection field) was drawn.
    LRESULT OnDrawItem(DRAWITEMSTRUCT* item) override;
    // Unless neither the combo-box extension nor "pfsst_UseToolTip" is "On".
    bool IsToolTipEnabled() override;
    // Refills the list on a new binding or option list, then selects the current option.
    void UpdateWindow(uint32_t flags, bool valueChanged) override;

    // Selects the option chosen in the list and runs its action (also when it was current); 1.
    virtual LRESULT OnSelChange(CMsgInfo& message);
    // The item's text colour set; the one before.
    virtual COLORREF SetItemTextColor(const DRAWITEMSTRUCT& item);
    // The item's rectangle filled; the background colour before.
    virtual COLORREF FillItemBackground(const DRAWITEMSTRUCT& item);
    virtual void DrawItemIcons(DRAWITEMSTRUCT& item);
    // The mark of the option's state: information (2, 3), the marked icon (4), warning (5).
    virtual void DrawStateIcon(DRAWITEMSTRUCT item);
    virtual void DrawOptionIcon(DRAWITEMSTRUCT& /*item*/) {}
    virtual void DrawItemText(DRAWITEMSTRUCT& item);
    // Selection field and items at GetItemHeight, for a fixed owner-drawn combo.
    virtual void InitItemHeights();
    virtual void AdjustStateIconRect(RECT& /*rect*/) {}
    virtual void AdjustOptionIconRect(RECT& rect);
    virtual void AdjustTextRect(RECT& rect);
    // Pixels; 0 without a device context.
    virtual int GetItemHeight(HDC dc);
    // The small icon and its margin, in pixels.
    virtual int GetIconColumnWidth();
    // The font's height less 2, scaled from 96 dots per inch; 0 without a device context.
    virtual int GetFontItemHeight(HDC dc);
    // Registers the combo with the tooltip (its text asked for when shown); null detaches.
    virtual void AttachToolTip(CToolTip* tooltip);
    [[nodiscard]] virtual CToolTip* GetToolTip() const { return m_toolTip; }
    // The tip of a cut-off text, or the control's name where tips are on; empty shows none.
    virtual void UpdateToolTip();
    // The current option's display name; empty when it cannot be read.
    virtual std::u16string GetToolTipText();
    virtual HICON LoadStateIcon(LPCWSTR systemIcon, int width, int height);
    // The small-icon size, no taller or wider than the font's item height.
    virtual SIZE GetStateIconSize(HDC dc);
    virtual void ApplyDroppedWidth();
    // With the extension: whether the widest text (pixels) fits the closed combo, and the
    // dropped width that shows it.
    virtual void ComputeDroppedWidth(int widest);
    // Pixels of one line in the dialog's font.
    virtual int MeasureText(std::u16string_view text);

    [[nodiscard]] int GetDroppedWidth() const { return m_droppedWidth; }
    [[nodiscard]] bool IsTextTruncated() const { return m_truncated; }

protected:
    void SetDroppedWidth(int width) { m_droppedWidth = width; }
    void SetTextTruncated(bool truncated) { m_truncated = truncated; }
    // The option shown at a list position, and its text for this control.
    [[nodiscard]] uint32_t OptionAt(uint32_t listPosition) const;
    [[nodiscard]] std::u16string FormattedOptionText(uint32_t index);
    [[nodiscard]] bool IsSwitchOn(const char* setting);
    // The combo's client DC's dots per inch, 96 without one.
    [[nodiscard]] int DpiX();
    [[nodiscard]] int DpiY();
    // The icon from the layout's resource modules, or null.
    virtual HICON LoadLayoutIcon(UINT id, int width, int height, UINT flags);

private:
    HICON StateIconFor(int32_t optionState, SIZE size);

    int m_droppedWidth = 0;
    bool m_truncated = false;
    HICON m_warningIcon = nullptr;
    HICON m_informationIcon = nullptr;
    HICON m_resourceIcon = nullptr;
    bool m_systemIconsShared = false; // loaded LR_SHARED: not destroyed
    CToolTip* m_toolTip = nullptr;
};

// Each option with its picture beside the text, on taller items.
class CIconicComboBox : public CComboBox
{
public:
    using CComboBox::CComboBox;

    // Also redraws the whole control, pictures included.
    void UpdateWindow(uint32_t flags, bool valueChanged) override;
    void DrawItemIcons(DRAWITEMSTRUCT& item) override;
    // The option's "*Icon:" picture at its own size.
    void DrawOptionIcon(DRAWITEMSTRUCT& item) override;
    void AdjustStateIconRect(RECT& rect) override;
    void AdjustOptionIconRect(RECT& rect) override;
    void AdjustTextRect(RECT& rect) override;
    // 26 pixels at 96 dots per inch.
    int GetItemHeight(HDC dc) override;
};

// Stands in for a page's bypass feed orientation: its title stays hidden, the combo as it is.
class CComboBox_BypassFeedOrientation_Dummy : public CComboBox
{
public:
    using CComboBox::CComboBox;

    void ShowState(int32_t state, HWND window) override;
};

} // namespace Qvpf
