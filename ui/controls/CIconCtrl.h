// The icon controls: a foreground icon (the current option's) over a background icon, scaled to
// the screen, and the icon button that steps through the options with its hot and pressed looks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ui/controls/CCtrlBase.h"
#include "ui/controls/internal/PictureSubclass.h"

namespace Qvpf {

// The icon button's background icons.
inline constexpr int32_t kIconButtonNormal = 28300;
inline constexpr int32_t kIconButtonPressed = 28301;
inline constexpr int32_t kIconButtonHot = 28302;

class CIconCtrl : public CCtrlBase
{
public:
    // The icon has no caption of its own.
    CIconCtrl(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog, std::string layoutName)
        : CCtrlBase(systemUIInfo, dataMgr, dialog, std::move(layoutName), 0)
    {}
    // Gives the window its procedure back.
    ~CIconCtrl() override;

    // Keeps the tooltip for the control's own text.
    bool Init(CToolTip* tooltip) override;
    LRESULT InitDisplay(CMsgInfo& message) override;
    // Icon, tooltip text and window refreshed, then redrawn; the redraw's result.
    LRESULT OnUpdate(CMsgInfo& message) override;
    LRESULT OnGetToolTipText(CMsgInfo& message) override;
    bool IsToolTipEnabled() override { return m_toolTipEnabled; }

    // Icon ids of the layout's resource modules; 0 for none.
    virtual void SetForegroundIcon(int32_t id) { m_foregroundId = id; }
    virtual void SetBackgroundIcon(int32_t id) { m_backgroundId = id; }
    virtual LRESULT WindowProc(CMsgInfo& message);
    virtual LRESULT Invalidate();
    virtual void SetToolTip(CToolTip* tooltip) { m_toolTip = tooltip; }
    [[nodiscard]] virtual CToolTip* GetToolTip() const { return m_toolTip; }
    // The display text without accelerator marks, then the current option's text.
    virtual void UpdateToolTipText();
    // Places and sizes at 96 DPI.
    virtual POINT GetForegroundOffset() { return {0, 0}; }
    virtual POINT GetBackgroundOffset() { return {0, 0}; }
    virtual SIZE GetBackgroundSize() { return {40, 40}; }
    virtual SIZE GetForegroundSize() { return {32, 32}; }
    // The icon drawn at the offset and size scaled to the DC.
    virtual void DrawIconAt(HDC dc, HMODULE module, int32_t id, POINT offset, SIZE size);
    [[nodiscard]] virtual POINT ScalePoint(HDC dc, POINT point) const;
    // Background, then foreground; 1.
    virtual LRESULT OnPaint(CMsgInfo& message);
    virtual RECT GetRectInDialog();
    virtual bool NeedsRedraw() { return true; }
    virtual LRESULT CallDefaultProc(CMsgInfo& message);
    virtual void Subclass();
    virtual void RefreshIcon() {}

    [[nodiscard]] int32_t GetForegroundIcon() const { return m_foregroundId; }
    [[nodiscard]] int32_t GetBackgroundIcon() const { return m_backgroundId; }
    [[nodiscard]] const std::u16string& GetToolTipText() const { return m_toolTipText; }

private:
    CPictureSubclass m_subclass;
    int32_t m_foregroundId = 0;
    int32_t m_backgroundId = 0;
    CToolTip* m_toolTip = nullptr;
    std::u16string m_toolTipText;
    bool m_toolTipEnabled = true;
};

// The icon button's mouse states.
enum class EIconButtonState : int32_t
{
    Normal = 0,
    Hot = 1,
    Pressed = 2,
    Released = 3,
};

class CClickIconCtrl : public CIconCtrl
{
public:
    // `offsetX`, `offsetY`: where the foreground icon sits at 96 DPI.
    CClickIconCtrl(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                   std::string layoutName, int32_t offsetX, int32_t offsetY);
    ~CClickIconCtrl() override = default;

    // Single clicks only, and the normal background.
    LRESULT InitDisplay(CMsgInfo& message) override;
    // On "RDK" printers the title also names the current option and string 23112.
    void UpdateWindow(uint32_t flags, bool valueChanged) override;
    LRESULT WindowProc(CMsgInfo& message) override;
    // The construction offset, one pixel down and right while pressed.
    POINT GetForegroundOffset() override;
    // The current option's "*Icon:" id.
    void RefreshIcon() override;

    virtual LRESULT OnSetCursor(CMsgInfo& message);
    virtual void OnLButtonDown(CMsgInfo& message);
    // A release after a press on the button chooses the next option.
    virtual void OnLButtonUp(CMsgInfo& message);
    virtual void OnMouseMove(CMsgInfo& message);
    virtual void OnMouseLeave(CMsgInfo& message);
    // The next selectable option; 1.
    LRESULT OnClick(CMsgInfo& message) override;
    // Asks for WM_MOUSELEAVE when the mouse leaves the window.
    virtual void TrackMouseLeave();
    // The second "*Icon:" value of the current option when there are exactly two; 0 otherwise.
    virtual int32_t GetIconId();
    // The background icon of the state (the released state keeps the one it has).
    virtual void UpdateBackground();
    [[nodiscard]] virtual POINT GetPressedOffset() const { return {1, 1}; }

    [[nodiscard]] EIconButtonState GetState() const { return m_state; }

private:
    EIconButtonState m_state = EIconButtonState::Normal;
    int32_t m_offsetX;
    int32_t m_offsetY;
};

} // namespace Qvpf
