// Property sheets: page handles, the modal sheet window with its tab control and buttons, the
// notifications to the pages and the sheet's messages, and the hooks that act on a sheet.
#include "platform/WinPrsht.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/base/BoundaryGuard.h"
#include "platform/base/NoDestructor.h"
#include "platform/commctrl/internal/CommonControls.h"
#include "platform/commctrl/internal/PropertySheets.h"
#include "platform/emu/EmuWindows.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/DialogTemplate.h"

using namespace QvPlatform;

namespace {

// The sizes of the record's versions a caller may give.
constexpr DWORD kPageSizes[] = {offsetof(PROPSHEETPAGEW, pszHeaderTitle),
                                offsetof(PROPSHEETPAGEW, hActCtx),
                                offsetof(PROPSHEETPAGEW, hbmHeader), sizeof(PROPSHEETPAGEW)};
// The shorter header ends before hbmWatermark. PropertySheetW copies it into a zeroed full record,
// so the fields past its end read as zero.
constexpr DWORD kHeaderSizes[] = {offsetof(PROPSHEETHEADERW, hbmWatermark),
                                  sizeof(PROPSHEETHEADERW)};
// The sheet's layout in dialog units: the margin, the tab strip above a page, the buttons.
constexpr short kMargin = 4;
constexpr short kTabStrip = 20;
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;
constexpr short kButtonGap = 4;
// Frame also uses this face as its sign that no page has supplied another one yet.
constexpr char16_t kSheetFace[] = u"MS Shell Dlg";
constexpr WORD kSheetPoints = 8;

// The live pages of the process and the notifications of the sheet opened last.
struct CPages
{
    std::mutex lock;
    // A handle is the address of its record and is valid while its entry is here. The unique_ptr
    // keeps that address fixed as the map changes.
    std::map<_PSP*, std::unique_ptr<_PSP>> live;
    // Filled by Notify up to kMaxSheetNotices and cleared when the next sheet opens, so it can
    // still be read after a sheet has closed.
    std::vector<QvEmu::CSheetNotice> notices;
};

CPages& Pages()
{
    static NoDestructor<CPages> pages(kSetUp, [](CPages* p) {
        OnMachineReset([p] {
            std::lock_guard guard(p->lock);
            p->live.clear();
            p->notices.clear();
        });
    });
    return *pages;
}

// The handle is compared, not dereferenced, so a value without an entry gives null. The pointer is
// used after the lock is gone; inSheet keeps DestroyPropertySheetPage from freeing it while a
// sheet has it.
_PSP* Live(HPROPSHEETPAGE page)
{
    CPages& p = Pages();
    std::lock_guard guard(p.lock);
    const auto it = p.live.find(page);
    return it != p.live.end() ? it->second.get() : nullptr;
}

bool KnownSize(DWORD size, std::span<const DWORD> sizes)
{
    return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
}

// The record enters the map before the callback runs, so the handle is already live by then. The
// callback is made outside the lock because it may create or destroy pages, which take the same
// non-recursive mutex.
HPROPSHEETPAGE Adopt(std::unique_ptr<_PSP> record)
{
    _PSP* handle = record.get();
    {
        CPages& p = Pages();
        std::lock_guard guard(p.lock);
        p.live.emplace(handle, std::move(record));
    }
    if ((handle->desc.dwFlags & PSP_USECALLBACK) != 0 && handle->desc.pfnCallback != nullptr)
        (void)handle->desc.pfnCallback(nullptr, PSPCB_ADDREF, &handle->desc);
    return handle;
}

// The callback comes first, while the description still exists, and outside the lock for the same
// reason as in Adopt.
void Release(_PSP* page)
{
    if ((page->desc.dwFlags & PSP_USECALLBACK) != 0 && page->desc.pfnCallback != nullptr)
        (void)page->desc.pfnCallback(nullptr, PSPCB_RELEASE, &page->desc);
    CPages& p = Pages();
    // Declared before the guard and therefore destroyed after it: the record is freed once the
    // mutex has been released.
    std::unique_ptr<_PSP> gone;
    std::lock_guard guard(p.lock);
    if (const auto it = p.live.find(page); it != p.live.end()) {
        gone = std::move(it->second);
        p.live.erase(it);
    }
}

// The caller's description, checked by its own size and copied within it.
std::unique_ptr<_PSP> Describe(LPCPROPSHEETPAGEW desc)
{
    // The exact match with a known version also bounds the copy below, so dwSize cannot reach past
    // the record.
    if (desc == nullptr || !KnownSize(desc->dwSize, kPageSizes))
        return nullptr;
    auto record = std::make_unique<_PSP>();
    std::memcpy(&record->desc, desc, desc->dwSize);
    // The record is a full structure whatever version the caller gave, and the page's callback and
    // dialog procedure are handed this one.
    record->desc.dwSize = sizeof(PROPSHEETPAGEW);
    return record;
}

// The page's template, as a dialog would find it.
std::optional<std::span<const std::byte>> PageTemplate(const PROPSHEETPAGEW& desc)
{
    // pResource and pszTemplate share storage in the structure, so the flag has to decide which of
    // them is meant.
    if ((desc.dwFlags & PSP_DLGINDIRECT) != 0) {
        if (desc.pResource == nullptr)
            return std::nullopt;
        return DialogTemplateMemory(desc.pResource);
    }
    return DialogTemplateResource(desc.hInstance, desc.pszTemplate);
}

// The text is either a string or a resource id packed into the pointer. A failed load counts as
// length 0 and gives an empty text; a long resource string is cut to 255 characters by the buffer.
std::u16string ResourceText(HINSTANCE module, LPCWSTR text)
{
    if (text == nullptr)
        return {};
    if (!IS_INTRESOURCE(text))
        return CallerText(text, 256);
    WCHAR buffer[256] = {};
    const int n = LoadStringW(module, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer,
                              static_cast<int>(std::size(buffer)));
    return std::u16string(buffer, static_cast<size_t>(std::max(0, n)));
}

// Declared early because SheetOf recognises a sheet by comparing its dialog procedure with this
// one.
INT_PTR CALLBACK SheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);

// One sheet while it is shown.
class CSheet
{
public:
    // A slot's position never changes: the tab index, m_current and the index in the notices are
    // the same number.
    struct CSlot
    {
        // Borrowed from the live map; PropertySheetW releases it only after the sheet is over.
        _PSP* page = nullptr;
        std::optional<CDialogTemplate> shape; // the template, read once for the sheet's size
        std::u16string title;
        // Null until Made succeeds, which is how the other methods recognise and skip pages
        // without a window.
        HWND window = nullptr;
        bool tried = false; // its window was asked for once; a page that failed stays blank
        // Set by PSM_CHANGED, cleared by PSM_UNCHANGED or a successful Apply; a single one set is
        // enough to enable the Apply button.
        bool changed = false;
    };

    // A page whose template is not found has no shape but still gets its slot and tab, so the
    // indexes match the caller's page order. Without PSP_USETITLE the tab shows the template's
    // title.
    CSheet(const PROPSHEETHEADERW& header, std::vector<_PSP*> pages) : m_header(header)
    {
        for (_PSP* page : pages) {
            CSlot slot;
            slot.page = page;
            if (const auto bytes = PageTemplate(page->desc))
                slot.shape = ReadDialogTemplate(*bytes);
            slot.title = (page->desc.dwFlags & PSP_USETITLE) != 0
                             ? ResourceText(page->desc.hInstance, page->desc.pszTitle)
                             : (slot.shape ? slot.shape->title : std::u16string());
            m_slots.push_back(std::move(slot));
        }
    }

    // The sheet frame's template: sized to the largest page, in the first page's font.
    CDialogTemplate Frame() const
    {
        CDialogTemplate t;
        t.extended = true;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.face = kSheetFace;
        t.pointSize = kSheetPoints;
        t.weight = 400;
        short width = 0, height = 0;
        for (const CSlot& slot : m_slots) {
            if (!slot.shape)
                continue;
            // Pages are tried in order until one brings a face other than the default; its point
            // size comes with it, and later pages then count only for the size of the sheet.
            if (t.face == kSheetFace && (slot.shape->style & DS_SETFONT) != 0 &&
                !slot.shape->face.empty()) {
                t.face = slot.shape->face;
                t.pointSize = slot.shape->pointSize;
            }
            width = std::max(width, slot.shape->cx);
            height = std::max(height, slot.shape->cy);
        }
        const std::u16string caption = ResourceText(m_header.hInstance, m_header.pszCaption);
        t.title = (m_header.dwFlags & PSH_PROPTITLE) != 0 ? u"Properties for " + caption : caption;
        // For a largest page of 212 by 188 units the tabs take 220 by 212 (188 + 20 + 4) and the
        // frame 228 by 238 (212 + three margins of 4 + 14 for the buttons).
        const short tabsWidth = static_cast<short>(std::max<int>(width + 8, 4 * kButtonWidth));
        const short tabsHeight = static_cast<short>(height + kTabStrip + 4);
        t.cx = static_cast<short>(tabsWidth + 2 * kMargin);
        t.cy = static_cast<short>(tabsHeight + 3 * kMargin + kButtonHeight);
        CDialogItemTemplate tabs;
        tabs.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS;
        tabs.x = kMargin;
        tabs.y = kMargin;
        tabs.cx = tabsWidth;
        tabs.cy = tabsHeight;
        tabs.id = IDD_SHEET_TABS;
        tabs.className.text = WC_TABCONTROLW;
        t.items.push_back(tabs);
        // OK, Cancel, Apply and Help from the right edge inwards.
        struct CButton
        {
            int id;
            const char16_t* text;
            DWORD style;
        };
        std::vector<CButton> buttons = {
            {IDOK, u"OK", BS_DEFPUSHBUTTON},
            {IDCANCEL, u"Cancel", BS_PUSHBUTTON},
        };
        // Apply starts disabled until UpdateApply finds a changed page. With PSH_NOAPPLYNOW the
        // button does not exist, so code that looks it up must allow for null.
        if ((m_header.dwFlags & PSH_NOAPPLYNOW) == 0)
            buttons.push_back({ID_APPLY_NOW, u"&Apply", BS_PUSHBUTTON | WS_DISABLED});
        buttons.push_back({IDHELP, u"Help", BS_PUSHBUTTON | WS_DISABLED});
        // With tabs 220 wide, right starts at 224 and moves 54 units per button: Help lands at
        // 174, Apply at 120, Cancel at 66 and OK at 12.
        int right = kMargin + tabsWidth;
        for (size_t i = buttons.size(); i-- > 0;) {
            CDialogItemTemplate b;
            b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | buttons[i].style;
            b.x = static_cast<short>(right - kButtonWidth);
            b.y = static_cast<short>(2 * kMargin + tabsHeight);
            b.cx = kButtonWidth;
            b.cy = kButtonHeight;
            b.id = static_cast<DWORD>(buttons[i].id);
            b.className.ordinal = 0x80;
            b.text.text = buttons[i].text;
            t.items.push_back(b);
            right -= kButtonWidth + kButtonGap;
        }
        return t;
    }

    // The tabs are inserted before the first Activate, because it places the page inside the tab
    // control's display area and selects a tab.
    void Init(HWND sheet)
    {
        m_sheet = sheet;
        m_tabs = GetDlgItem(sheet, IDD_SHEET_TABS);
        for (size_t i = 0; i < m_slots.size(); ++i) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = m_slots[i].title.data();
            (void)SendMessageW(m_tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
        // A start page out of range falls back to the first page.
        const size_t start = m_header.nStartPage < m_slots.size() ? m_header.nStartPage : 0;
        (void)Activate(start);
    }

    [[nodiscard]] HWND Sheet() const { return m_sheet; }
    [[nodiscard]] const std::vector<CSlot>& Slots() const { return m_slots; }
    [[nodiscard]] int Current() const { return m_current; }

    // A user's move to another page: the current one may refuse to be left.
    bool MoveTo(size_t index)
    {
        if (index >= m_slots.size())
            return false;
        // Asking for the current page succeeds without sending it PSN_KILLACTIVE or a second
        // PSN_SETACTIVE.
        if (static_cast<int>(index) == m_current)
            return true;
        if (!Leave())
            return false;
        return Activate(index);
    }

    // KILLACTIVE to the current page: false when it keeps itself current.
    bool Leave()
    {
        // m_current is -1 until Show has run once, so there is nothing to leave before the first
        // page.
        if (m_current < 0)
            return true;
        return Notify(static_cast<size_t>(m_current), PSN_KILLACTIVE, 0) == 0;
    }

    // Shows the page (made now if it was not), unless its SETACTIVE answer names another page:
    // -1 the next one, a template id the page with it. Each page is asked at most once.
    bool Activate(size_t index)
    {
        // The bound ends a ring of pages that keep naming each other: after as many rounds as
        // there are pages the result is false and m_current keeps its value.
        for (size_t tries = 0; tries < m_slots.size(); ++tries) {
            // A page that has no window is shown blank without being asked, so its tab can still
            // be selected.
            if (!Made(index)) {
                Show(index);
                return true;
            }
            const LRESULT answer = Notify(index, PSN_SETACTIVE, 0);
            if (answer == 0) {
                Show(index);
                return true;
            }
            // With three pages, -1 from page 2 gives (2 + 1) % 3 = 0. An id that no page has
            // yields m_slots.size(), and the page that answered is then shown after all.
            const size_t next = answer == -1 ? (index + 1) % m_slots.size() : PageWithId(answer);
            if (next >= m_slots.size()) {
                Show(index);
                return true;
            }
            index = next;
        }
        return false;
    }

    // OK (closing) or Apply: the current page is left first, then every page made so far is
    // applied in order until one refuses.
    bool Apply(bool closing)
    {
        if (!Leave())
            return false;
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].window == nullptr)
                continue;
            const LRESULT answer = Notify(i, PSN_APPLY, closing ? TRUE : FALSE);
            // PSNRET_INVALID brings up the refusing page, PSNRET_INVALID_NOCHANGEPAGE leaves the
            // current one. Either way the changed flags stay, and the next attempt asks the made
            // pages again from the first, including those that had accepted.
            if (answer == PSNRET_INVALID) {
                (void)Activate(i);
                return false;
            }
            if (answer == PSNRET_INVALID_NOCHANGEPAGE)
                return false;
        }
        for (CSlot& slot : m_slots)
            slot.changed = false;
        UpdateApply();
        return true;
    }

    // The enabled state is checked here because PSM_PRESSBUTTON posts its command without looking;
    // a press of a disabled or absent button does nothing.
    void Press(int id)
    {
        const HWND button = GetDlgItem(m_sheet, id);
        if (button == nullptr || !IsWindowEnabled(button))
            return;
        switch (id) {
        case IDOK:
            // The dialog ends with 1 after OK and 0 after Cancel. A refused OK leaves the sheet
            // open.
            if (Apply(true))
                (void)EndDialog(m_sheet, 1);
            break;
        case ID_APPLY_NOW:
            (void)Apply(false);
            break;
        case IDCANCEL:
            // A non-zero answer keeps the sheet open. PSN_RESET goes out only after this consent,
            // and before EndDialog, while the page windows still exist.
            if (m_current >= 0 && Notify(static_cast<size_t>(m_current), PSN_QUERYCANCEL, 0) != 0)
                break;
            for (size_t i = 0; i < m_slots.size(); ++i)
                if (m_slots[i].window != nullptr)
                    (void)Notify(i, PSN_RESET, FALSE);
            (void)EndDialog(m_sheet, 0);
            break;
        case IDHELP:
            if (m_current >= 0)
                (void)Notify(static_cast<size_t>(m_current), PSN_HELP, 0);
            break;
        default:
            break;
        }
    }

    void MarkChanged(HWND page, bool changed)
    {
        // Slots without a window hold null, so without the first test a null page handle would
        // match them all.
        for (CSlot& slot : m_slots)
            if (slot.window != nullptr && slot.window == page)
                slot.changed = changed;
        UpdateApply();
    }

    // The result -1, for a page of another sheet or an unknown handle, makes PSM_SETCURSEL answer
    // FALSE.
    [[nodiscard]] int IndexOf(HPROPSHEETPAGE page) const
    {
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].page == page)
                return static_cast<int>(i);
        return -1;
    }

    // PSM_QUERYSIBLINGS to each made page in order; the first non-zero answer.
    LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam)
    {
        for (const CSlot& slot : m_slots)
            if (slot.window != nullptr)
                if (const LRESULT a = SendMessageW(slot.window, PSM_QUERYSIBLINGS, wParam, lParam))
                    return a;
        return 0;
    }

    // Null before the first page is shown, and also while the current page is a blank one.
    [[nodiscard]] HWND CurrentWindow() const
    {
        return m_current >= 0 ? m_slots[static_cast<size_t>(m_current)].window : nullptr;
    }

private:
    // A page without a window answers 0, which Leave takes as consent. A notice is recorded after
    // the reply, so notifications that a page's handler sets off are listed before the one it was
    // handling.
    LRESULT Notify(size_t index, UINT code, LPARAM lParam)
    {
        const HWND page = m_slots[index].window;
        if (page == nullptr)
            return 0;
        PSHNOTIFY note{};
        note.hdr.hwndFrom = m_sheet;
        note.hdr.idFrom = 0;
        note.hdr.code = code;
        note.lParam = lParam;
        const LRESULT answer = SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
        // Locked only after SendMessageW has returned, since the page's handler may call functions
        // that take this mutex. Once the list is full the notice is dropped, but the answer still
        // counts.
        CPages& p = Pages();
        std::lock_guard guard(p.lock);
        if (p.notices.size() < QvEmu::kMaxSheetNotices)
            p.notices.push_back({static_cast<int>(index), code, answer});
        return answer;
    }

    size_t PageWithId(LRESULT id) const
    {
        for (size_t i = 0; i < m_slots.size(); ++i) {
            const PROPSHEETPAGEW& d = m_slots[i].page->desc;
            // Only a numeric resource id can match. Under PSP_DLGINDIRECT the same storage holds a
            // memory pointer, and a named template is a pointer to a string.
            if ((d.dwFlags & PSP_DLGINDIRECT) == 0 && IS_INTRESOURCE(d.pszTemplate) &&
                reinterpret_cast<ULONG_PTR>(d.pszTemplate) == static_cast<ULONG_PTR>(id))
                return i;
        }
        return m_slots.size();
    }

    // The page's window, made the first time it is needed; false when it cannot be made.
    bool Made(size_t index)
    {
        CSlot& slot = m_slots[index];
        if (slot.window != nullptr)
            return true;
        if (slot.tried || !slot.shape)
            return false;
        // Set before the callback and the creation, so a page that fails is not attempted again
        // each time its tab is picked.
        slot.tried = true;
        PROPSHEETPAGEW& desc = slot.page->desc;
        // Answering PSPCB_CREATE with 0 refuses the page, and it stays blank.
        if ((desc.dwFlags & PSP_USECALLBACK) != 0 && desc.pfnCallback != nullptr &&
            desc.pfnCallback(nullptr, PSPCB_CREATE, &desc) == 0)
            return false;
        // A page is a control of the sheet, whatever frame its template asks for.
        CDialogTemplate t = *slot.shape;
        // WS_VISIBLE is taken out so that the page stays hidden until it has answered
        // PSN_SETACTIVE and Show displays it; WS_DISABLED goes so that it can take input.
        t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | DS_MODALFRAME |
                               WS_VISIBLE | WS_DISABLED)) |
                  WS_CHILD | DS_CONTROL;
        // Lets keyboard navigation pass from the sheet's controls into those of the page.
        t.exStyle |= WS_EX_CONTROLPARENT;
        t.x = 0;
        t.y = 0;
        const std::string bytes = WriteDialogTemplateEx(t);
        const HGLOBAL memory = GlobalAlloc(GMEM_FIXED, bytes.size());
        if (memory == nullptr)
            return false;
        std::memcpy(memory, bytes.data(), bytes.size());
        ULONG_PTR cookie = 0;
        // The page's activation context covers just the creation of its dialog. It is ended by its
        // cookie before the result is examined, so a failed creation does not leave it active.
        const bool context = (desc.dwFlags & PSP_USEFUSIONCONTEXT) != 0 &&
                             desc.hActCtx != nullptr && desc.hActCtx != INVALID_HANDLE_VALUE;
        if (context && !ActivateActCtx(desc.hActCtx, &cookie)) {
            (void)GlobalFree(memory);
            return false;
        }
        // The dialog procedure receives the record's own description as the lParam of
        // WM_INITDIALOG; it stays in place until the page is released.
        const HWND window = CreateDialogIndirectParamW(
            desc.hInstance, memory, m_sheet, desc.pfnDlgProc, reinterpret_cast<LPARAM>(&desc));
        if (context)
            (void)DeactivateActCtx(0, cookie);
        (void)GlobalFree(memory);
        if (window == nullptr)
            return false;
        slot.window = window;
        // The tab control's rectangle goes from screen to sheet coordinates, and TCM_ADJUSTRECT
        // with FALSE then reduces it to the area inside the tabs. The page moves to that corner
        // and keeps its size. HWND_TOP, with WS_CLIPSIBLINGS on the tab control, keeps the tabs
        // from painting over it.
        RECT area{};
        (void)GetWindowRect(m_tabs, &area);
        (void)MapWindowPoints(nullptr, m_sheet, reinterpret_cast<POINT*>(&area), 2);
        (void)SendMessageW(m_tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
        (void)SetWindowPos(window, HWND_TOP, area.left, area.top, 0, 0,
                           SWP_NOSIZE | SWP_NOACTIVATE);
        return true;
    }

    // Also sets the tab selection, which matters when PSN_SETACTIVE led to a page other than the
    // tab clicked. TCM_SETCURSEL sends no TCN_SELCHANGE, so this does not come back into Activate.
    void Show(size_t index)
    {
        const int old = m_current;
        // Changed before windows are hidden or shown, so that messages sent during those calls
        // already find the new current page.
        m_current = static_cast<int>(index);
        if (old >= 0 && old != m_current && m_slots[static_cast<size_t>(old)].window != nullptr)
            (void)ShowWindow(m_slots[static_cast<size_t>(old)].window, SW_HIDE);
        if (const HWND page = m_slots[index].window) {
            (void)ShowWindow(page, SW_SHOWNA);
        }
        (void)SendMessageW(m_tabs, TCM_SETCURSEL, index, 0);
        // PSH_HASHELP enables Help for the whole sheet, PSP_HASHELP only while that page is shown,
        // so the button is set anew at each change of page.
        const bool help = (m_header.dwFlags & PSH_HASHELP) != 0 ||
                          (m_slots[index].page->desc.dwFlags & PSP_HASHELP) != 0;
        (void)EnableWindow(GetDlgItem(m_sheet, IDHELP), help ? TRUE : FALSE);
    }

    void UpdateApply()
    {
        const bool any =
            std::any_of(m_slots.begin(), m_slots.end(), [](const CSlot& s) { return s.changed; });
        if (const HWND apply = GetDlgItem(m_sheet, ID_APPLY_NOW))
            (void)EnableWindow(apply, any ? TRUE : FALSE);
    }

    // A copy of the structure only: the caption it points to remains the caller's and is read
    // while PropertySheetW is still running.
    PROPSHEETHEADERW m_header{};
    std::vector<CSlot> m_slots;
    HWND m_sheet = nullptr;
    HWND m_tabs = nullptr;
    int m_current = -1;
};

// DWLP_USER holds a CSheet only in a dialog run by SheetProc, so the procedure is compared before
// the cast. Until WM_INITDIALOG has stored the pointer the result is null.
CSheet* SheetOf(HWND sheet)
{
    if (sheet == nullptr ||
        reinterpret_cast<DLGPROC>(GetWindowLongPtrW(sheet, DWLP_DLGPROC)) != SheetProc)
        return nullptr;
    return reinterpret_cast<CSheet*>(GetWindowLongPtrW(sheet, DWLP_USER));
}

// A dialog procedure's return value says only whether the message was handled; the sender's result
// is taken from DWLP_MSGRESULT. TRUE is therefore returned even when value is FALSE.
INT_PTR Answer(HWND sheet, LRESULT value)
{
    (void)SetWindowLongPtrW(sheet, DWLP_MSGRESULT, value);
    return TRUE;
}

INT_PTR CALLBACK SheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer is stored before Init runs, because Init makes the first page, whose code may
    // already send messages to the sheet that need SheetOf.
    if (message == WM_INITDIALOG) {
        auto* s = reinterpret_cast<CSheet*>(lParam);
        (void)SetWindowLongPtrW(sheet, DWLP_USER, lParam);
        s->Init(sheet);
        return TRUE;
    }
    CSheet* s = SheetOf(sheet);
    if (s == nullptr)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            s->Press(LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        const auto* head = reinterpret_cast<const NMHDR*>(lParam);
        if (head == nullptr || head->idFrom != IDD_SHEET_TABS)
            return FALSE;
        // The sense is reversed here: TRUE stops the change of tab, so a page that agrees to be
        // left gives FALSE.
        if (head->code == TCN_SELCHANGING)
            return Answer(sheet, s->Leave() ? FALSE : TRUE);
        if (head->code == TCN_SELCHANGE) {
            // The old page consented at TCN_SELCHANGING, so Activate is called directly; MoveTo
            // would send PSN_KILLACTIVE a second time.
            const LRESULT tab = SendMessageW(head->hwndFrom, TCM_GETCURSEL, 0, 0);
            if (tab >= 0)
                (void)s->Activate(static_cast<size_t>(tab));
            return TRUE;
        }
        return FALSE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED:
        s->MarkChanged(reinterpret_cast<HWND>(wParam), message == PSM_CHANGED);
        return Answer(sheet, TRUE);
    case PSM_SETCURSEL: {
        int index = static_cast<int>(wParam);
        // A page handle in lParam takes precedence over the index in wParam.
        if (lParam != 0)
            index = s->IndexOf(reinterpret_cast<HPROPSHEETPAGE>(lParam));
        return Answer(sheet, index >= 0 && s->MoveTo(static_cast<size_t>(index)) ? TRUE : FALSE);
    }
    case PSM_GETCURRENTPAGEHWND:
        return Answer(sheet, reinterpret_cast<LRESULT>(s->CurrentWindow()));
    case PSM_QUERYSIBLINGS:
        return Answer(sheet, s->QuerySiblings(wParam, lParam));
    case PSM_PRESSBUTTON: {
        // Pressed once the caller's message is done, as a click would be.
        const int ids[] = {IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
        if (wParam < PSBTN_OK || wParam > PSBTN_HELP)
            return Answer(sheet, FALSE);
        // ids follows the order of the PSBTN_ values from PSBTN_OK on, so PSBTN_CANCEL, two above
        // PSBTN_OK, picks IDCANCEL. The range check above keeps the subtraction within 0 to 3.
        const int id = ids[wParam - PSBTN_OK];
        (void)PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(GetDlgItem(sheet, id)));
        return Answer(sheet, TRUE);
    }
    case PSM_SETTITLEW: {
        const std::u16string text = CallerText(reinterpret_cast<LPCWSTR>(lParam), 256);
        const std::u16string title =
            (wParam & PSH_PROPTITLE) != 0 ? u"Properties for " + text : text;
        (void)SetWindowTextW(sheet, title.c_str());
        return Answer(sheet, TRUE);
    }
    default:
        return FALSE;
    }
}

INT_PTR RunSheet(const PROPSHEETHEADERW& header, std::vector<_PSP*> pages)
{
    // A caller linked to the layer reaches the sheet without the loader; its import would have
    // loaded the library, and with it every class a page template may name, first.
    if (!AttachCommonControls())
        return -1;
    {
        CPages& p = Pages();
        std::lock_guard guard(p.lock);
        p.notices.clear();
    }
    // The sheet lives in this stack frame and its address goes to SheetProc as the dialog's
    // lParam. That holds because the call is modal and returns only when the dialog has ended.
    CSheet sheet(header, std::move(pages));
    const std::string bytes = WriteDialogTemplateEx(sheet.Frame());
    const HGLOBAL memory = GlobalAlloc(GMEM_FIXED, bytes.size());
    if (memory == nullptr)
        return -1;
    std::memcpy(memory, bytes.data(), bytes.size());
    const INT_PTR result = DialogBoxIndirectParamW(header.hInstance, memory, header.hwndParent,
                                                   SheetProc, reinterpret_cast<LPARAM>(&sheet));
    (void)GlobalFree(memory);
    return result;
}

} // namespace

extern "C" {

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer)
{
    return GuardResult<HPROPSHEETPAGE>(nullptr, [&]() -> HPROPSHEETPAGE {
        // The caller may drop its structure after this call, but the record copies only the
        // pointers in it, not the strings or templates they lead to.
        std::unique_ptr<_PSP> record = Describe(constPropSheetPagePointer);
        if (!record) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        return Adopt(std::move(record));
    });
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage)
{
    return GuardBool([&] {
        _PSP* page = Live(hPSPage);
        // A page in an open sheet is refused, because PropertySheetW releases it when the sheet
        // ends.
        if (page == nullptr || page->inSheet) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        Release(page);
        return TRUE;
    });
}

INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW lppsph)
{
    return GuardResult<INT_PTR>(-1, [&]() -> INT_PTR {
        if (lppsph == nullptr || !KnownSize(lppsph->dwSize, kHeaderSizes) || lppsph->nPages == 0 ||
            lppsph->nPages > kMaxSheetPages || lppsph->ppsp == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        PROPSHEETHEADERW header{};
        std::memcpy(&header, lppsph, lppsph->dwSize);
        // The pages: made here from the descriptions (each as long as its own dwSize), or the
        // caller's handles, which the sheet now owns.
        std::vector<_PSP*> pages;
        bool refused = false;
        if ((header.dwFlags & PSH_PROPSHEETPAGE) != 0) {
            // Descriptions of different versions may follow one another, so each step is the
            // caller's own dwSize, used once CreatePropertySheetPageW has accepted it. The
            // record's dwSize would not do, as Describe sets it to the full size.
            const auto* at = reinterpret_cast<const BYTE*>(header.ppsp);
            for (UINT i = 0; i < header.nPages && !refused; ++i) {
                const auto* desc = reinterpret_cast<LPCPROPSHEETPAGEW>(at);
                const HPROPSHEETPAGE page = CreatePropertySheetPageW(desc);
                refused = page == nullptr;
                if (page != nullptr) {
                    pages.push_back(page);
                    at += desc->dwSize;
                }
            }
        } else {
            for (UINT i = 0; i < header.nPages && !refused; ++i) {
                _PSP* page = Live(header.phpage[i]);
                // A handle listed twice would fill two slots and be released twice, so a repeat is
                // refused like a page that is already in a sheet.
                refused = page == nullptr || page->inSheet ||
                          std::find(pages.begin(), pages.end(), page) != pages.end();
                if (!refused)
                    pages.push_back(page);
            }
        }
        for (_PSP* page : pages)
            page->inSheet = true;
        // The vector is passed by value, so this one still lists the pages to release below.
        const INT_PTR result = refused ? -1 : RunSheet(header, pages);
        // The sheet's pages go with it; handles it refused stay the caller's.
        for (_PSP* page : pages) {
            page->inSheet = false;
            // If the second of three descriptions is refused, the first was made here and is
            // released. If the second of three handles is refused, the first stays live and goes
            // back to the caller.
            if (!refused || (header.dwFlags & PSH_PROPSHEETPAGE) != 0)
                Release(page);
        }
        // Set last, since a page's PSPCB_RELEASE callback may change the last error.
        if (refused)
            SetLastError(ERROR_INVALID_PARAMETER);
        return result;
    });
}

} // extern "C"

namespace QvEmu {

bool PressSheetButton(HWND sheet, ESheetButton button)
{
    CSheet* s = SheetOf(sheet);
    // Indexed by ESheetButton, with Cancel before Apply, unlike the array for PSM_PRESSBUTTON. The
    // click is sent, not posted, so the sheet has dealt with it on return; true means that the
    // button was there and enabled, not that the pages accepted.
    const int ids[] = {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP};
    const int id = ids[static_cast<int>(button)];
    const HWND control = s != nullptr ? GetDlgItem(sheet, id) : nullptr;
    if (control == nullptr || !IsWindowEnabled(control))
        return false;
    (void)SendMessageW(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(control));
    return true;
}

bool PickSheetPage(HWND sheet, int index)
{
    CSheet* s = SheetOf(sheet);
    if (s == nullptr || index < 0 || static_cast<size_t>(index) >= s->Slots().size())
        return false;
    // Tabs and slots share their indexes, so the page index serves as the tab index.
    return ClickTab(GetDlgItem(sheet, IDD_SHEET_TABS), index);
}

CSheetView ReadSheet(HWND sheet)
{
    CSheetView view;
    CSheet* s = SheetOf(sheet);
    // For a window that is not a sheet the view is returned before known is set to true.
    if (s == nullptr)
        return view;
    view.known = true;
    WCHAR title[256] = {};
    (void)GetWindowTextW(sheet, title, static_cast<int>(std::size(title)));
    view.title = title;
    view.current = s->Current();
    for (const CSheet::CSlot& slot : s->Slots()) {
        view.tabs.push_back(slot.title);
        // Kept in step with tabs: a page without a window yet has a null entry here.
        view.pages.push_back(slot.window);
    }
    const HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
    view.applyShown = apply != nullptr;
    view.applyEnabled = apply != nullptr && IsWindowEnabled(apply);
    view.helpEnabled = IsWindowEnabled(GetDlgItem(sheet, IDHELP)) != FALSE;
    return view;
}

// Returns a copy made under the lock, so the caller can walk it while a sheet goes on adding
// notices.
std::vector<CSheetNotice> SheetNotices()
{
    CPages& p = Pages();
    std::lock_guard guard(p.lock);
    return p.notices;
}

std::string SheetNoticeName(UINT code)
{
    switch (code) {
    case PSN_SETACTIVE:
        return "PSN_SETACTIVE";
    case PSN_KILLACTIVE:
        return "PSN_KILLACTIVE";
    case PSN_APPLY:
        return "PSN_APPLY";
    case PSN_RESET:
        return "PSN_RESET";
    case PSN_HELP:
        return "PSN_HELP";
    case PSN_QUERYCANCEL:
        return "PSN_QUERYCANCEL";
    default:
        // The codes are negative numbers held in a UINT; the cast prints 0xFFFFFF30 as -208
        // instead of 4294967088.
        return std::to_string(static_cast<int>(code));
    }
}

} // namespace QvEmu
