// The cover page's layout and its drawing as filled text outlines.
#include "ui/fax/CoverSheetLayout.h"

#include "core/interfaces/IDataMgr.h"
#include "platform/WinSystem.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Lays out the cover page from top to bottom and draws its texts as filled outlines.
// DrawCoverSheet runs a fresh CCoverDrawer, which draws the sender, the destination and the
// comment, each only if there is something to show, and stops at the first failure. Positions are
// kept in screen pixels in one shared rectangle, whose top moves down by the height of each text
// drawn. DrawCoverText scales these to the printer's resolution, so the layout itself does not
// depend on the printer.
constexpr int kTitleWeight = 700;
constexpr int kTextPoints = 12;
constexpr int kListLines = 25;
constexpr int kCommentLines = 15;
constexpr double kA4CommentLimit = 11.2;     // inches from the top of the page
constexpr double kLetterCommentLimit = 10.5; // inches from the top of the page

// One drawer serves one page: the constructor sets the start position and Draw uses it up, so a
// second Draw would go on below the first.
class CCoverDrawer
{
public:
    explicit CCoverDrawer(CoverSheetLayout& layout) : m_layout(layout)
    {
        const int dpiX = layout.screen.dpiX;
        const int dpiY = layout.screen.dpiY;
        // A negative height asks GDI for the character height without internal leading. 12 points
        // at 96 dpi give -16.
        m_font.lfHeight = -MulDiv(kTextPoints, dpiX, 72);
        m_font.lfWeight = FW_NORMAL;
        m_font.lfCharSet = DEFAULT_CHARSET;
        const std::u16string_view face = u"MS Shell Dlg";
        // copy adds no NUL; the face name is ended by the zeros that m_font was initialised with.
        face.copy(m_font.lfFaceName, face.size());
        m_bold = m_font;
        m_bold.lfWeight = kTitleWeight;
        // At 96 dpi the column runs from 48 to 720 and starts 144 pixels below the top.
        m_rect.left = static_cast<LONG>(dpiX * 0.5);
        m_rect.right = m_rect.left + static_cast<LONG>(dpiX * 7);
        m_rect.top = static_cast<LONG>(dpiY * 1.5);
        m_rect.bottom = m_rect.top;
        (void)layout.data.GetDefaultResourceDll("String", m_dlls);
    }

    bool Draw()
    {
        (void)SetTextColor(m_layout.dc, 0);
        // Must come before the blocks, since the title height, the gaps and the boxes for list and
        // comment are all multiples of this line height.
        m_line = ScreenHeight(u" ", DT_CALCRECT);
        const FaxCoverSheetData& r = m_layout.record;
        bool ok = true;
        if (HasSenderBlock())
            ok = DrawSenderBlock();
        const uint8_t kind = r.Byte(kFaxDestinationKindAt);
        // A text or list destination counts only when it has content. Any other kind except 0 also
        // counts, but for it DrawDestinationBlock prints just the title.
        const bool destination =
            (kind == kFaxDestinationText && !r.Text(kFaxDestinationTextAt).empty()) ||
            (kind == kFaxDestinationList && !r.List().empty()) ||
            (kind != 0 && kind != kFaxDestinationText && kind != kFaxDestinationList);
        if (ok && destination)
            ok = DrawDestinationBlock(kind);
        if (ok && !r.Text(kFaxCommentAt).empty())
            ok = DrawCommentBlock();
        return ok;
    }

private:
    bool HasSenderBlock() const
    {
        const FaxCoverSheetData& r = m_layout.record;
        if (r.Byte(kFaxSenderWantedAt) == 0)
            return false;
        for (const size_t at :
             {kFaxSender1At, kFaxSender2At, kFaxSender3At, kFaxSender4At, kFaxSender5At})
            if (!r.Text(at).empty())
                return true;
        return false;
    }

    std::u16string String(UINT id)
    {
        std::u16string text;
        (void)m_layout.data.LoadStringFromDlls(m_dlls, id, text);
        return text;
    }

    // The height DrawTextW gives on the screen's DC with its default font.
    int ScreenHeight(const std::u16string& text, UINT format) const
    {
        const HDC screen = GetDC(nullptr);
        if (screen == nullptr)
            return 0;
        // A copy, because DT_CALCRECT makes DrawTextW change the rectangle it is given, and m_rect
        // is the layout position.
        RECT box = m_rect;
        const int height = DrawTextW(screen, text.c_str(), -1, &box, format);
        ReleaseDC(nullptr, screen);
        return height;
    }

    // The text drawn into the memory DC's path and filled through the graphics; the height
    // DrawTextW answered, 0 when the scale, the path or the fill failed.
    int DrawCoverText(const LOGFONTW& logFont, const std::u16string& text, UINT format)
    {
        CGraphics& g = m_layout.graphics;
        const HDC dc = m_layout.dc;
        // The graphics is shared by all texts, so without the reset each call would multiply its
        // scale onto the last one.
        g.ResetTransform();
        const POINT resolution = g.Resolution();
        const int dpiX = m_layout.screen.dpiX;
        const int dpiY = m_layout.screen.dpiY;
        // Maps screen pixels to device units: 600 dpi on a 96 dpi screen gives a factor of 6.25.
        // The dpi tests come first and prevent a division by zero.
        const bool scaled = dpiX > 0 && dpiY > 0 &&
                            g.ScaleTransform(static_cast<double>(resolution.x) / dpiX,
                                             static_cast<double>(resolution.y) / dpiY);
        const CFont font(logFont);
        CPath path(dc);
        const HFONT made = CreateFontIndirectW(&font.LogFont());
        // Between BeginPath and EndPath the text is recorded as outlines instead of being painted.
        // The transparent background keeps the character boxes out of the path.
        const HGDIOBJ old = SelectObject(dc, made);
        (void)SetBkMode(dc, TRANSPARENT);
        (void)BeginPath(dc);
        RECT box = m_rect;
        const int height = DrawTextW(dc, text.c_str(), -1, &box, format);
        (void)EndPath(dc);
        // The path can be read only once EndPath has closed it. The old font is then selected
        // again before the new one is deleted, because GDI does not delete a font that is still in
        // use by a DC.
        const bool read = path.Read();
        (void)SelectObject(dc, old);
        (void)DeleteObject(made);
        // A text of blanks has no outline points; it counts as drawn, so its height still moves
        // the layout on.
        bool filled = true;
        if (!path.Points().empty())
            filled = g.FillPath(path, CSolidBrush(0));
        // The entry is added even when scaling, reading or filling failed, so the trace shows the
        // text at which a page stopped.
        if (m_layout.trace != nullptr)
            m_layout.trace->push_back(
                {m_rect, text, format, logFont.lfWeight == kTitleWeight, height});
        return scaled && read && filled ? height : 0;
    }

    bool DrawTitle(UINT id)
    {
        m_rect.bottom = m_rect.top + m_line;
        const int height = DrawCoverText(m_bold, String(id), 0);
        m_rect.top += height;
        return height != 0;
    }

    bool DrawCoverLine(const std::u16string& text)
    {
        // The height is measured with wrapping on the screen first, so a long entry gets a box of
        // several lines.
        m_rect.bottom = m_rect.top + ScreenHeight(text, DT_CALCRECT | DT_WORDBREAK);
        const int height = DrawCoverText(m_font, text, DT_WORDBREAK);
        m_rect.top += height;
        return height != 0;
    }

    bool DrawSenderBlock()
    {
        const FaxCoverSheetData& r = m_layout.record;
        if (!DrawTitle(kCoverSenderTitle))
            return false;
        // The first three sender entries print as they are, the last two with a label from the
        // resource DLLs in front. Empty entries take up no line.
        for (const size_t at : {kFaxSender1At, kFaxSender2At, kFaxSender3At}) {
            const std::u16string text = r.Text(at);
            if (!text.empty() && !DrawCoverLine(text))
                return false;
        }
        for (const auto& [at, label] :
             {std::pair{kFaxSender4At, kCoverSender4Label}, {kFaxSender5At, kCoverSender5Label}}) {
            const std::u16string text = r.Text(at);
            if (!text.empty() && !DrawCoverLine(String(label) + text))
                return false;
        }
        m_rect.top += m_line / 2;
        return true;
    }

    bool DrawDestinationBlock(uint8_t kind)
    {
        if (!DrawTitle(kCoverDestinationTitle))
            return false;
        const FaxCoverSheetData& r = m_layout.record;
        if (kind == kFaxDestinationText) {
            m_rect.bottom = m_rect.top + m_line;
            // The box is one line high while the text may wrap over more; DT_NOCLIP lets those
            // further lines be drawn.
            const int height =
                DrawCoverText(m_font, r.Text(kFaxDestinationTextAt), DT_WORDBREAK | DT_NOCLIP);
            m_rect.top += height + m_line / 2;
            return height != 0;
        }
        if (kind == kFaxDestinationList) {
            // Entries are joined by single spaces into one running text, so "a" and "b" give "a
            // b", which then wraps in a box of 25 lines.
            std::u16string joined;
            for (const std::u16string& entry : r.List())
                joined += (joined.empty() ? u"" : u" ") + entry;
            m_rect.bottom = m_rect.top + kListLines * m_line;
            const int height = DrawCoverText(m_font, joined, DT_WORDBREAK);
            m_rect.top += height + m_line / 2;
            return height != 0;
        }
        return true;
    }

    bool DrawCommentBlock()
    {
        if (!DrawTitle(kCoverCommentTitle))
            return false;
        m_rect.bottom = m_rect.top + kCommentLines * m_line;
        const uint8_t paper = m_layout.record.Byte(kFaxCoverPaperAt);
        const int dpiY = m_layout.screen.dpiY;
        if (paper == kFaxPaperA4 || paper == kFaxPaperLetter) {
            // The limit is a distance from the top of the page, like m_rect, so the two compare
            // directly. At 96 dpi it is 1075 for A4 and 1008 for Letter. With a line of 16 and a
            // top of 900, the 15 lines would end at 1140, so on A4 the box is cut to 1075. For
            // other paper codes the 15 lines stand.
            const LONG limit = static_cast<LONG>(
                dpiY * (paper == kFaxPaperA4 ? kA4CommentLimit : kLetterCommentLimit));
            if (limit < m_rect.bottom)
                m_rect.bottom = limit;
        }
        const int height = DrawCoverText(m_font, m_layout.record.Text(kFaxCommentAt), DT_WORDBREAK);
        m_rect.top += height;
        return height != 0;
    }

    CoverSheetLayout& m_layout;
    LOGFONTW m_font{};
    LOGFONTW m_bold{};
    // Left and right stay as the constructor set them; top is where the next text starts, and
    // bottom is set anew before each text.
    RECT m_rect{};
    int m_line = 0;
    std::u16string m_dlls;
};

} // namespace

bool DrawCoverSheet(CoverSheetLayout& layout)
{
    return CCoverDrawer(layout).Draw();
}

} // namespace Qvpf
