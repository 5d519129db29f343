// The picture controls: a feature's current value shown as a bitmap of the layout's resource
// modules, drawn at 96 DPI with magenta transparent and enlarged to the screen, and the pictures
// that react to a click (nothing, the next option, the feature's action).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/CCtrlBase.h"
#include "ui/controls/internal/PictureSubclass.h"
#include "platform/WinGdi.h"

namespace Qvpf {

// The colour of a picture's transparent pixels.
inline constexpr COLORREF kPictureTransparent = RGB(255, 0, 255);

// One picture to draw: its bitmap id and place at 96 DPI, relative to the control.
struct CPictureEntry
{
    int32_t id = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t flag = 1;
};

// A loaded picture ready for the two-step transparent draw: the mask (black where transparent,
// white elsewhere) and the image (transparent pixels white), each selected into its own DC.
struct CTransparentPicture
{
    HDC imageDc = nullptr;
    HBITMAP image = nullptr;
    HGDIOBJ imageOld = nullptr;
    HDC maskDc = nullptr;
    HBITMAP mask = nullptr;
    HGDIOBJ maskOld = nullptr;
    int width = 0;
    int height = 0;
};

class CBitmapCtrl : public CCtrlBase
{
public:
    // Reads the screen's scales (LOGPIXELSX and LOGPIXELSY over 96).
    CBitmapCtrl(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                std::string layoutName);
    // Gives the window its procedure back and deletes the background copy.
    ~CBitmapCtrl() override;

    LRESULT InitDisplay(CMsgInfo& message) override;
    // Subclasses once and refreshes the state; the control repainted when NeedsRedraw says so.
    LRESULT OnUpdate(CMsgInfo& message) override;

    virtual void MoveToRect(const RECT& rect);
    // WM_PAINT paints; anything else goes to the window's own procedure.
    virtual LRESULT WindowProc(CMsgInfo& message);
    // The pictures of the current value; 1.
    virtual LRESULT OnPaint(CMsgInfo& message);
    // The window in the dialog's client coordinates, grown to the last picture when not mixed.
    virtual RECT GetRectInDialog();
    // Redraws the dialog over the control; 1 when it ran.
    virtual LRESULT Invalidate();
    virtual bool NeedsRedraw(uint32_t flags, bool valueChanged);
    // The bitmap `id` of `module` prepared for the transparent draw; false, with nothing held,
    // when a step fails.
    virtual bool LoadTransparentPicture(HMODULE module, int32_t id, CTransparentPicture& picture);
    virtual void FreeTransparentPicture(CTransparentPicture& picture);
    virtual void Subclass();
    virtual LRESULT CallDefaultProc(CMsgInfo& message);
    // Draws the picture list on the control between BeginPaint and EndPaint.
    virtual void PaintPictures();
    // Appends {id, x, y, 1} and paints.
    virtual void AddPicture(int32_t id, int32_t x, int32_t y);
    // Composes the list at 96 DPI over the background and enlarges it onto `target`.
    virtual void DrawPictures(HDC target, const std::vector<CPictureEntry>& pictures);
    // The bitmap at its own size; null when it cannot be loaded.
    virtual HBITMAP LoadPictureBitmap(HMODULE module, int32_t id);
    virtual void PrepareRefresh() {}
    // The second "*Bitmap:" value of the current option (of the feature without options) when
    // there are exactly two; 0 otherwise.
    virtual int32_t GetPictureId();
    // One entry per option in display state 8, in option order, at its offsets.
    virtual void CollectMixedPictures();
    // What the control shows, kept in the background copy, put into `target` (width by height).
    virtual bool CopyBackground(HDC target, int width, int height);
    // The modules the first "*Bitmap:" value names when one holds the id, else the layout's.
    virtual HMODULE FindPictureModule(int32_t id);
    virtual void ClearPictures() { m_pictures.clear(); }
    // The feature's "*ImageMixed:" is "True".
    virtual bool IsImageMixed();
    // The client size when mixed, else the current picture's size at 96 DPI.
    virtual SIZE GetDrawSize();
    [[nodiscard]] virtual int ScaleX(int value) const;
    [[nodiscard]] virtual int ScaleY(int value) const;
    // The current picture's size at 96 DPI; 0 by 0 when it cannot be loaded.
    virtual SIZE GetPictureSize();
    virtual bool StretchPicture(HDC target, HDC source, const SIZE& size, bool mixed);

    [[nodiscard]] const std::vector<CPictureEntry>& GetPictures() const { return m_pictures; }
    // The screen size of the last picture drawn; the control grows to it.
    [[nodiscard]] SIZE GetPictureScreenSize() const { return {m_pictureWidth, m_pictureHeight}; }

private:
    // The id of the "*Bitmap:" values, and their module list.
    bool ReadPictureAttribute(std::vector<std::string>& values);
    void DeleteBackground();
    // The picture prepared for drawing, loaded once: a module's bitmaps do not change while it
    // is loaded, and every paint would otherwise load and mask it anew. Null when it cannot be.
    const CTransparentPicture* PreparedPicture(int32_t id);

    std::vector<CPictureEntry> m_pictures;
    struct CPrepared
    {
        HMODULE module;
        int32_t id;
        CTransparentPicture picture;
    };
    std::vector<CPrepared> m_prepared;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    HDC m_backgroundDc = nullptr;
    HBITMAP m_background = nullptr;
    HGDIOBJ m_backgroundOld = nullptr;
    SIZE m_backgroundSize{};
    CPictureSubclass m_subclass;
    int32_t m_pictureWidth = 0;
    int32_t m_pictureHeight = 0;
};

// A picture that takes clicks: the hand cursor, single clicks only.
class CClickBitmap : public CBitmapCtrl
{
public:
    using CBitmapCtrl::CBitmapCtrl;

    // Double clicks off for the window's class, then the update.
    LRESULT InitDisplay(CMsgInfo& message) override;
    LRESULT WindowProc(CMsgInfo& message) override;
    virtual LRESULT OnSetCursor(CMsgInfo& message);
    // Nothing happens; 1.
    LRESULT OnClick(CMsgInfo& /*message*/) override { return 1; }
};

// A click chooses the next selectable option.
class CSelectOptionBitmap : public CClickBitmap
{
public:
    using CClickBitmap::CClickBitmap;

    LRESULT OnClick(CMsgInfo& message) override;
    // Clears the clicked flag first.
    LRESULT Invalidate() override;
    bool NeedsRedraw(uint32_t flags, bool valueChanged) override;

    // A click changed the setting since the last redraw.
    [[nodiscard]] bool WasClicked() const { return m_clicked; }

private:
    bool m_clicked = false;
};

// A click runs the feature's "*Action:" "OpenDialog <name>".
class CActionBitmap : public CClickBitmap
{
public:
    using CClickBitmap::CClickBitmap;

    LRESULT OnClick(CMsgInfo& message) override;
};

// Turns the double clicks of the window's class into single ones.
void DisableDoubleClicks(HWND window);
// The hand cursor over an enabled, visible window.
void ShowHandCursor(HWND window);
// The window's rectangle in the dialog's client coordinates.
RECT WindowRectInDialog(HWND window, HWND dialog);
// A decimal picture or icon number of an attribute value; 0 when it is none.
int32_t PictureNumberOf(const std::string& text);
// The next selectable option of the control's feature chosen through the constraint engine, with
// its messages on the control's dialog; true when the setting changed.
bool SelectNextOption(CCtrlBase& control);

} // namespace Qvpf
