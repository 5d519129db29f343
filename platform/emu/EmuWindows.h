// Control of the machine's windows for tests and host programs: what a window holds, a user's
// clicks and keys, pumping the queue, the screen's dots per inch and failing activation. All of it
// is reset with the machine.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinCommCtrl.h"
#include "platform/WinOemUI.h"
#include "platform/WinPrsht.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuPicture.h"

namespace QvEmu {

// One window as a user would see it.
struct CWindowView
{
    HWND handle = nullptr;
    int depth = 0; // 1 for a child of the window listed, 2 for its child, ...
    LONG_PTR id = 0;
    std::u16string className;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT windowRect{}; // screen coordinates
    RECT clientRect{}; // the client area in screen coordinates
    bool visible = false;
    bool enabled = false;
    bool focused = false;
};

// Every descendant of the window, each child followed by its own, in z-order.
std::vector<CWindowView> ListChildren(HWND parent);

// Modifier keys held with a key.
enum EKeys : unsigned
{
    kNoKeys = 0,
    kShift = 1,
    kControl = 2,
    kAlt = 4,
};

// A user's key press on the focus window (the foreground window when nothing has the focus):
// WM_KEYDOWN then WM_KEYUP, or WM_SYSKEYDOWN/UP with Alt or for F10, posted to its queue. False
// when no window would get it.
bool PressKey(UINT virtualKey, unsigned modifiers = kNoKeys);
// Types the text into the focus window as an input method would: one WM_CHAR each unit.
bool TypeText(std::u16string_view text);
// Moves the cursor to a screen point (WM_MOUSEMOVE to the window under it, WM_MOUSELEAVE to a
// tracked window it leaves).
void MoveMouse(POINT screen);
// A left or right click at a screen point: the cursor moves there, then the button goes down and
// up on the window under it (the capture window if there is one) in its client coordinates.
// False when no enabled window is there.
bool ClickAt(POINT screen);
bool RightClickAt(POINT screen);
// A drag with the left button: down at one screen point, the cursor moved to the other in steps
// (each pumped), up there; the messages go to the capture window while there is one.
bool DragMouse(POINT from, POINT to, int steps = 4);
// Gives the window the focus as a user would (SetFocus on its thread).
bool FocusWindow(HWND window);
// Takes and dispatches (through TranslateMessage) this thread's queued messages until it is
// empty, painting each window at most once; the number dispatched.
size_t PumpMessages();

// Runs on each turn of a modal dialog's loop, before it takes a message, with the innermost
// dialog: it may act as a user, pump, or end the dialog (EndDialog). Null removes it.
void SetModalLoopHook(std::function<void(HWND dialog)> hook);

// The cursor set last by SetCursor (null for none).
HCURSOR CurrentCursor();

// The screen's dots per inch: 96 (the default), 120 or 144; false for another value.
bool SetScreenDpi(int dpi);
// Makes ActivateActCtx fail from now on (true) or succeed again.
void SetActivationFails(bool fails);

// The window, frame and children, repainted through the painting cycle (WM_NCPAINT,
// WM_ERASEBKGND, WM_PAINT; a hidden top-level window paints too) and read from its surface, at
// the screen's dots per inch; empty for no window.
CPicture SnapshotWindow(HWND window);
// What is alive now, for leak tests: GDI objects behind handles (stock ones and the system
// colours' brushes apart), icons (shared ones apart) and DCs.
struct CGdiCounts
{
    size_t objects = 0;
    size_t icons = 0;
    size_t dcs = 0;
    bool operator==(const CGdiCounts&) const = default;
};
CGdiCounts LiveGdiCounts();
// The window's pixels as they are on its surface now, without repainting.
CPicture WindowPicture(HWND window);
// The snapshot written as a PNG file; false when there is no picture or the file cannot be written.
[[nodiscard]] bool SaveWindowPng(HWND window, const std::filesystem::path& file);

// An "Edit" as a user sees it: text, selection and caret, states, the undo buffer and limit.
struct CEditView
{
    std::u16string text;
    size_t selStart = 0;
    size_t selEnd = 0;
    size_t caret = 0;
    bool readOnly = false;
    char16_t passwordChar = 0; // 0: not a password edit
    bool canUndo = false;
    std::u16string undoText;
    size_t limit = 0;
};
CEditView ReadEdit(HWND edit);
// What cut and copy in an edit left for paste.
std::u16string ClipboardText();
void SetClipboardText(std::u16string_view text);

// A "ListBox" or "ComboBox" as a user sees it.
struct CListView
{
    std::vector<std::u16string> items;
    std::vector<ULONG_PTR> data;
    int selection = -1;
    int top = 0;             // the first item shown
    bool dropped = false;    // a combo's list is open
    std::u16string editText; // a combo's edit or selection field
};
CListView ReadList(HWND control);
// A user's choice of an item (by index, or the first with exactly the text) in a list box (a
// click on it, scrolled into view) or a combo box (its list opened, the item clicked); false for
// no such item or control. The notifications go as for the mouse.
bool PickItem(HWND control, int index);
bool PickItemText(HWND control, std::u16string_view text);
// A double click at a screen point (down, up, WM_LBUTTONDBLCLK, up), posted to the window there.
bool DoubleClickAt(POINT screen);

// A "SysTreeView32" read back as indented text: two spaces a level, then "+ " for a collapsed
// item with children, "- " for an expanded one, "  " for one without; the caret's line ends in
// " *".
std::u16string ReadTree(HWND tree);
// Every item of the tree, each before its children.
std::vector<HTREEITEM> TreeItems(HWND tree);
// A user's click on an item's text (selecting it) or on its button (expanding or collapsing it),
// scrolled into view first; false for no such item, or no button.
bool ClickTreeItem(HWND tree, HTREEITEM item, bool onButton);

// A "SysListView32" as a user sees it: columns, rows with every column's text, states (LVIS_*)
// and data, the first row shown, the focus (-1 for none) and the selection.
struct CReportView
{
    struct CColumnView
    {
        std::u16string text;
        int width = 0;
    };
    struct CRowView
    {
        std::vector<std::u16string> texts;
        UINT state = 0;
        LPARAM param = 0;
    };
    std::vector<CColumnView> columns;
    std::vector<CRowView> rows;
    int top = 0;
    int focused = -1;
    std::vector<int> selected;
    DWORD extendedStyle = 0;
};
CReportView ReadListView(HWND view);
// How a user's click on a list-view item lands.
enum EClick
{
    kOnLabel,
    kOnCheckbox,
    kRightClick,
    kDoubleClick,
};
// A click on the item (scrolled into view first); false for no such item.
bool ClickListViewItem(HWND view, int index, EClick click = kOnLabel);

// A trackbar's or an up-down's range and position as a user sees them, with an up-down's buddy
// and its text; known is false for another window.
struct CRangeView
{
    bool known = false;
    int min = 0;
    int max = 0;
    int pos = 0;
    int line = 0;
    int page = 0;
    HWND buddy = nullptr;
    std::u16string buddyText;
};
CRangeView ReadRange(HWND control);
// A user's click on an up-down's up (or down) arrow.
bool ClickUpDown(HWND upDown, bool up);
// A user's drag of a trackbar's thumb to where the position would be.
bool DragTrackbarThumb(HWND trackbar, int pos);

// A "SysTabControl32": its tabs' texts and the current one (-1 for none).
struct CTabsView
{
    std::vector<std::u16string> texts;
    int current = -1;
};
CTabsView ReadTabs(HWND tabs);
// A user's click on a tab.
bool ClickTab(HWND tabs, int index);

// The text of the tip a "tooltips_class32" shows now, empty while it shows none. A tip shows once
// the cursor rests on a tool (MoveMouse) for the initial delay on the machine's clock.
std::u16string ShownTipText(HWND tooltip);

// A "SysDateTimePick32": the text it shows, its time (valid false for none) and the field the
// keys change (its index among the format's fields).
struct CDateView
{
    std::u16string text;
    SYSTEMTIME time{};
    bool valid = false;
    int field = 0;
};
CDateView ReadDatePicker(HWND picker);

// ---- Property sheets (platform/WinPrsht.h)
// A sheet's buttons.
enum class ESheetButton
{
    Ok,
    Cancel,
    Apply,
    Help,
};
// A user's click on the sheet's button; false for no sheet, no such button or a disabled one.
bool PressSheetButton(HWND sheet, ESheetButton button);
// A user's click on the sheet's tab (the current page may refuse to be left); false for no such
// tab.
bool PickSheetPage(HWND sheet, int index);

// A sheet as a user sees it; known is false for a window that is no sheet.
struct CSheetView
{
    bool known = false;
    std::u16string title;
    std::vector<std::u16string> tabs;
    std::vector<HWND> pages; // each page's window, null until it was first shown
    int current = -1;
    bool applyShown = false;
    bool applyEnabled = false;
    bool helpEnabled = false;
};
CSheetView ReadSheet(HWND sheet);

// One notification a page of a sheet answered: the page's index, the PSN_ code and the answer.
struct CSheetNotice
{
    int page = 0;
    UINT code = 0;
    LRESULT answer = 0;
    bool operator==(const CSheetNotice&) const = default;
};
// The most notices kept of one sheet.
inline constexpr size_t kMaxSheetNotices = 4096;
// The notifications of the sheet opened last, in order, kept after it ends.
std::vector<CSheetNotice> SheetNotices();
// "PSN_APPLY" for PSN_APPLY, ...; a number for another code.
std::string SheetNoticeName(UINT code);

// ---- The common UI's tree page of OPTITEM records
// The core's sheet host adds such pages: its standard page and each common-UI page of a plug-in.

// Most items a tree page takes, and most options an item's type may have.
inline constexpr size_t kMaxTreeItems = 0x2000;
inline constexpr size_t kMaxTreeOptions = 0x400;

// A tree page as its owner describes it. The items stay the owner's (the callback may change
// their Sel and Flags, which the page reads again as the action asks); names and option texts are
// read no further than kMaxTreeText units.
struct CTreePageSource
{
    std::u16string title;       // the tab's text
    std::u16string rootCaption; // empty: the items are the tree's roots
    OPTITEM* items = nullptr;
    size_t count = 0;
    bool mayChange = true;  // false: the user's changes are refused
    ULONG_PTR userData = 0; // CPSUICBPARAM.UserData; 0 gives each item's own
    // Called for the items with OPTIF_CALLBACK and for the page's SETACTIVE and APPLYNOW; answers
    // CPSUICB_ACTION_. Null: no callback.
    std::function<LONG(CPSUICBPARAM&)> callback;
};
inline constexpr size_t kMaxTreeText = 256;

// Whether every record of the items has its own size and bounded counts: OPTITEM 88, its OPTTYPE
// 48 with at most kMaxTreeOptions OPTPARAMs of 48, an EXTCHKBOX or EXTPUSH 64.
[[nodiscard]] bool TreeItemsValid(const OPTITEM* items, size_t count);

// A page showing the items in a "SysTreeView32"; null with ERROR_INVALID_PARAMETER when the items
// are refused (TreeItemsValid, more than kMaxTreeItems).
[[nodiscard]] HPROPSHEETPAGE CreateTreePage(CTreePageSource source);

// One call of a tree page's callback: the reason, the item (its index in the items) and the
// action answered.
struct CTreeCallback
{
    WORD reason = 0;
    size_t item = 0;
    LONG oldSel = 0;
    LONG action = 0;
    bool operator==(const CTreeCallback&) const = default;
};
// The page's callbacks since it was made; empty for a window that is no tree page.
std::vector<CTreeCallback> TreePageCallbacks(HWND page);
// The page's "SysTreeView32" and the tree item showing an item (null for a hidden one).
HWND TreePageTree(HWND page);
HTREEITEM TreePageItem(HWND page, size_t item);
// A user's acts on an item (its index in the items): giving it the focus (a click on its text),
// choosing a selection (an option's index, an up-down's number, a check box's 0 or 1), pressing
// its push button or its extension push button, toggling its extension check box. False when the
// page refuses: no such item, hidden or disabled, a page the user may not change, a selection
// outside the item's options or one that is hidden or disabled.
bool FocusTreePageItem(HWND page, size_t item);
bool ChangeTreePageItem(HWND page, size_t item, LONG sel);
bool PushTreePageItem(HWND page, size_t item);
bool PushTreePageExtension(HWND page, size_t item);
bool ToggleTreePageCheck(HWND page, size_t item);

} // namespace QvEmu
