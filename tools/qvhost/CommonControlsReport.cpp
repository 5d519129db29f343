// qvhost's run through the common controls: the second page of the sample dialog filled with
// papers, features, a darkness, copies and a date, then clicked, dragged and keyed.
#include "tools/qvhost/CommonControlsReport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "platform/WinCommCtrl.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuPicture.h"
#include "platform/emu/EmuWindows.h"
#include "tools/qvhost/DialogReport.h"

namespace QvHost {
namespace {

// Drives one dialog page of the printer's layout module with emulated clicks, keys and a thumb
// drag, and reports what its controls send and end up holding. ShowCommonControls makes the page
// with PageProc as its procedure, Fill loads the controls, and the steps follow in a fixed order.
// PageProc prints notifications as they arrive, so each step's heading is printed before its
// action. PrintStates then reads the controls back and a picture is saved, both while the page
// still exists.
constexpr WORD kPage = 201;
// GetDlgItem looks the controls up by these ids, so they have to match the template in the layout
// module. The copies box and its up-down are two controls with an id each.
enum : int
{
    kPapers = 2001,
    kFeatures = 2002,
    kDarkness = 2003,
    kCopies = 2004,
    kCopiesSpin = 2005,
    kPrintAfter = 2006
};

// Gives null for a code that is not listed, which PageProc takes as the sign to print nothing. The
// wide codes are shown without their W.
const char* CodeName(UINT code)
{
    switch (code) {
    case NM_CLICK:
        return "NM_CLICK";
    case NM_DBLCLK:
        return "NM_DBLCLK";
    case NM_RCLICK:
        return "NM_RCLICK";
    case NM_SETFOCUS:
        return "NM_SETFOCUS";
    case NM_KILLFOCUS:
        return "NM_KILLFOCUS";
    case LVN_ITEMCHANGING:
        return "LVN_ITEMCHANGING";
    case LVN_ITEMCHANGED:
        return "LVN_ITEMCHANGED";
    case LVN_KEYDOWN:
        return "LVN_KEYDOWN";
    case TVN_SELCHANGINGW:
        return "TVN_SELCHANGING";
    case TVN_SELCHANGEDW:
        return "TVN_SELCHANGED";
    case TVN_ITEMEXPANDINGW:
        return "TVN_ITEMEXPANDING";
    case TVN_ITEMEXPANDEDW:
        return "TVN_ITEMEXPANDED";
    case TVN_KEYDOWN:
        return "TVN_KEYDOWN";
    case UDN_DELTAPOS:
        return "UDN_DELTAPOS";
    case DTN_DATETIMECHANGE:
        return "DTN_DATETIMECHANGE";
    default:
        return nullptr;
    }
}

// The table is indexed by the scroll code itself, so its order is fixed: 0 is LINEUP, 3 is
// PAGEDOWN, 8 is ENDTRACK. Another value gives "?" instead of reading past the table.
const char* ScrollName(int code)
{
    static const char* const names[] = {"LINEUP",        "LINEDOWN",   "PAGEUP",
                                        "PAGEDOWN",      "THUMBPOSITION", "THUMBTRACK",
                                        "TOP",           "BOTTOM",     "ENDTRACK"};
    return code >= 0 && code <= 8 ? names[code] : "?";
}

INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    // TRUE lets the dialog manager set the focus to the first control itself.
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_NOTIFY) {
        // Each notification structure begins with an NMHDR, so the code can be read first and
        // lParam then cast to the larger structure that belongs to that code.
        const auto* head = reinterpret_cast<const NMHDR*>(lParam);
        const char* name = CodeName(head->code);
        // Focus changes are left out of the listing although they have names. FALSE means not
        // handled, so the "changing" and "expanding" notifications veto nothing.
        if (name == nullptr || head->code == NM_SETFOCUS || head->code == NM_KILLFOCUS)
            return FALSE;
        std::printf("    %4u %s", static_cast<unsigned>(head->idFrom), name);
        if (head->code == LVN_ITEMCHANGED) {
            const auto* n = reinterpret_cast<const NMLISTVIEW*>(lParam);
            std::printf(" item %d, state 0x%X -> 0x%X", n->iItem, n->uOldState, n->uNewState);
        } else if (head->code == LVN_KEYDOWN || head->code == TVN_KEYDOWN) {
            // The list view and the tree send the same layout here, the header followed by the
            // key, so one structure serves both.
            std::printf(" key 0x%02X", reinterpret_cast<const NMKEYRECORD*>(lParam)->wVKey);
        } else if (head->code == TVN_SELCHANGEDW || head->code == TVN_ITEMEXPANDEDW) {
            const auto* n = reinterpret_cast<const NMTREEVIEWW*>(lParam);
            std::printf(" action %u", n->action);
        } else if (head->code == UDN_DELTAPOS) {
            // This arrives before the position changes: iPos is still the old value and iDelta the
            // proposed step. The first click on the up arrow at 1 therefore shows pos 1, delta +1.
            const auto* n = reinterpret_cast<const NMUPDOWN*>(lParam);
            std::printf(" pos %d, delta %+d", n->iPos, n->iDelta);
        } else if (head->code == DTN_DATETIMECHANGE) {
            const auto* n = reinterpret_cast<const NMDATETIMECHANGE*>(lParam);
            std::printf(" %04u-%02u-%02u", n->st.wYear, n->st.wMonth, n->st.wDay);
        }
        std::printf("\n");
        return FALSE;
    }
    if (message == WM_HSCROLL || message == WM_VSCROLL) {
        // A scroll message from a control carries its window in lParam, which is how the trackbar
        // and the up-down are told apart.
        const auto from = reinterpret_cast<HWND>(lParam);
        const int code = LOWORD(static_cast<DWORD>(wParam));
        // An up-down ends with SB_ENDSCROLL, the trackbar's TB_ENDTRACK of the same value.
        const bool spin = GetDlgCtrlID(from) == kCopiesSpin;
        std::printf("    %4d %s %s", GetDlgCtrlID(from),
                    message == WM_HSCROLL ? "WM_HSCROLL" : "WM_VSCROLL",
                    spin && code == SB_ENDSCROLL ? "ENDSCROLL" : ScrollName(code));
        // Only the two thumb codes carry a position in the high word; for the others it would mean
        // nothing.
        if (code == TB_THUMBPOSITION || code == TB_THUMBTRACK)
            std::printf(" %d", static_cast<int>(HIWORD(static_cast<DWORD>(wParam))));
        std::printf("\n");
        return FALSE;
    }
    return FALSE;
}

// Appends the item after its siblings, so the tree keeps the order of the calls. The returned
// handle is what a later call passes as parent to put items below this one.
HTREEITEM AddItem(HWND tree, HTREEITEM parent, const char16_t* text)
{
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPWSTR>(text);
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
}

// Fills the controls and hands back the item of Finishing, which the caller needs for its click.
// The notifications this causes are printed by PageProc under the first heading.
void Fill(HWND page, HTREEITEM* finishing)
{
    const HWND papers = GetDlgItem(page, kPapers);
    (void)SendMessageW(papers, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                       LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const char16_t* heads[] = {u"Paper", u"Size", u"Tray"};
    for (int c = 0; c < 3; ++c) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = const_cast<LPWSTR>(heads[c]);
        // The width is provisional; the columns are sized again once the rows are in.
        col.cx = 70;
        (void)SendMessageW(papers, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
    }
    const char16_t* rows[][3] = {{u"Letter", u"8.5 x 11 in", u"Tray 1"},
                                 {u"A4", u"210 x 297 mm", u"Tray 2"},
                                 {u"Legal", u"8.5 x 14 in", u"Manual"}};
    for (int r = 0; r < 3; ++r) {
        // The row has to be inserted with its first text before the other cells can be set. The
        // same structure is then reused: LVM_SETITEMTEXTW takes the row from wParam and the column
        // from iSubItem.
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = r;
        item.pszText = const_cast<LPWSTR>(rows[r][0]);
        (void)SendMessageW(papers, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int c = 1; c < 3; ++c) {
            item.iSubItem = c;
            item.pszText = const_cast<LPWSTR>(rows[r][c]);
            (void)SendMessageW(papers, LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
        }
    }
    // This comes after the rows because LVSCW_AUTOSIZE measures the texts present. The header
    // variant on the last column also stretches it over the remaining width.
    for (int c = 0; c < 3; ++c)
        (void)SendMessageW(papers, LVM_SETCOLUMNWIDTH, c,
                           c == 2 ? LVSCW_AUTOSIZE_USEHEADER : LVSCW_AUTOSIZE);

    const HWND tree = GetDlgItem(page, kFeatures);
    // The children are added before TVM_EXPAND is sent, since an item without children has nothing
    // to expand.
    const HTREEITEM paper = AddItem(tree, TVI_ROOT, u"Paper");
    for (const char16_t* t : {u"Size", u"Source", u"Type"})
        (void)AddItem(tree, paper, t);
    *finishing = AddItem(tree, TVI_ROOT, u"Finishing");
    for (const char16_t* t : {u"Staple", u"Punch"})
        (void)AddItem(tree, *finishing, t);
    (void)AddItem(tree, TVI_ROOT, u"Color");
    (void)SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper));

    // The range is set before the position, which is clamped to it. The range messages pass FALSE
    // to hold back the redraw, and TBM_SETPOS with TRUE draws the result once.
    const HWND darkness = GetDlgItem(page, kDarkness);
    (void)SendMessageW(darkness, TBM_SETRANGEMIN, FALSE, 0);
    (void)SendMessageW(darkness, TBM_SETRANGEMAX, FALSE, 10);
    (void)SendMessageW(darkness, TBM_SETPAGESIZE, 0, 2);
    (void)SendMessageW(darkness, TBM_SETTICFREQ, 1, 0);
    (void)SendMessageW(darkness, TBM_SETPOS, TRUE, 5);

    // The 32-bit message takes the lower limit in wParam and the upper in lParam; again the range
    // precedes the position.
    const HWND spin = GetDlgItem(page, kCopiesSpin);
    (void)SendMessageW(spin, UDM_SETRANGE32, 1, 999);
    (void)SendMessageW(spin, UDM_SETPOS32, 0, 1);

    // The third field is the day of the week, left at 0; the day of the month is the fourth, 17,
    // and the hour the fifth, 9.
    SYSTEMTIME day{2026, 12, 0, 17, 9, 0, 0, 0};
    (void)SendMessageW(GetDlgItem(page, kPrintAfter), DTM_SETSYSTEMTIME, GDT_VALID,
                       reinterpret_cast<LPARAM>(&day));
}

// The focus is moved first because keys go to the focused window. Pumping at the end delivers the
// notifications before the caller prints its next heading.
void Key(HWND control, UINT key)
{
    (void)QvEmu::FocusWindow(control);
    (void)QvEmu::PressKey(key);
    (void)QvEmu::PumpMessages();
}

// Reads the contents back from the controls instead of repeating what Fill sent, so the effect of
// the steps shows. The page must still exist.
void PrintStates(HWND page)
{
    const QvEmu::CReportView papers = QvEmu::ReadListView(GetDlgItem(page, kPapers));
    std::printf("  States:\n    papers: ");
    for (size_t c = 0; c < papers.columns.size(); ++c)
        std::printf("%s%s (%d px)", c == 0 ? "" : " | ",
                    Qvpf::WideToUtf8(papers.columns[c].text).c_str(), papers.columns[c].width);
    std::printf("\n");
    for (size_t r = 0; r < papers.rows.size(); ++r) {
        // Relies on each row having at least one text; the loop below starts at the second.
        std::printf("      %s", Qvpf::WideToUtf8(papers.rows[r].texts[0]).c_str());
        for (size_t c = 1; c < papers.rows[r].texts.size(); ++c)
            std::printf(" | %s", Qvpf::WideToUtf8(papers.rows[r].texts[c]).c_str());
        // The row is compared as a signed number, so a negative focused index marks no row.
        std::printf("%s%s\n", (papers.rows[r].state & LVIS_SELECTED) != 0 ? "  [selected]" : "",
                    static_cast<int>(r) == papers.focused ? " [focus]" : "");
    }
    std::printf("    features (\"-\" expanded, \"+\" collapsed, \"*\" selected):\n");
    const std::string tree = Qvpf::WideToUtf8(QvEmu::ReadTree(GetDlgItem(page, kFeatures)));
    size_t from = 0;
    while (from < tree.size()) {
        const size_t end = tree.find('\n', from);
        // For a last line without a newline end is npos, and substr cuts the oversized length down
        // to what is left.
        std::printf("      %s\n", tree.substr(from, end - from).c_str());
        from = end == std::string::npos ? tree.size() : end + 1;
    }
    const QvEmu::CRangeView darkness = QvEmu::ReadRange(GetDlgItem(page, kDarkness));
    std::printf("    darkness: %d in %d..%d (line %d, page %d)\n", darkness.pos, darkness.min,
                darkness.max, darkness.line, darkness.page);
    // Position and range belong to the up-down, so it is read here and not the box; the box's text
    // comes along as the buddy text.
    const QvEmu::CRangeView copies = QvEmu::ReadRange(GetDlgItem(page, kCopiesSpin));
    std::printf("    copies: %d in %d..%d, buddy \"%s\"\n", copies.pos, copies.min, copies.max,
                Qvpf::WideToUtf8(copies.buddyText).c_str());
    const QvEmu::CDateView date = QvEmu::ReadDatePicker(GetDlgItem(page, kPrintAfter));
    std::printf("    print after: \"%s\" (field %d)\n", Qvpf::WideToUtf8(date.text).c_str(),
                date.field);
}

} // namespace

bool ShowCommonControls(HANDLE printer, const std::filesystem::path& folder)
{
    std::printf("\nThe sample dialog's second page (dialog %u): the common controls driven as a "
                "user would\n",
                kPage);
    // The classes must be registered before the page is made, because creating a dialog fails when
    // its template names an unknown window class.
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
    if (!InitCommonControlsEx(&init)) {
        std::fprintf(stderr, "qvhost: the common controls cannot be registered\n");
        return false;
    }
    const HMODULE module = LoadLayoutModule(printer);
    if (module == nullptr)
        return false;
    // A modeless dialog: the call returns at once and the steps below can drive the page, where a
    // modal one would run its own loop.
    const HWND page = CreateDialogParamW(module, MAKEINTRESOURCEW(kPage), nullptr, PageProc, 0);
    if (page == nullptr) {
        // The error is read before FreeLibrary, which could overwrite it.
        std::fprintf(stderr, "qvhost: dialog %u cannot be made (error %u)\n", kPage,
                     GetLastError());
        (void)FreeLibrary(module);
        return false;
    }
    (void)ShowWindow(page, SW_SHOW);
    std::printf("  Notifications (control id, code):\n");
    std::printf("   the page filled, Paper expanded by TVM_EXPAND:\n");
    HTREEITEM finishing = nullptr;
    Fill(page, &finishing);
    (void)QvEmu::PumpMessages();
    std::printf("   a click on Legal, then Up:\n");
    (void)QvEmu::ClickListViewItem(GetDlgItem(page, kPapers), 2);
    // Legal is row 2, so Up moves the selection to A4 in row 1.
    Key(GetDlgItem(page, kPapers), VK_UP);
    std::printf("   a click on the button of Finishing, then on Staple:\n");
    const HWND tree = GetDlgItem(page, kFeatures);
    (void)QvEmu::ClickTreeItem(tree, finishing, true);
    // Fill does not return Staple's item, so it is fetched as the first child of Finishing. The
    // click on the button came first because a collapsed child cannot be clicked.
    const HTREEITEM staple = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(finishing)));
    (void)QvEmu::ClickTreeItem(tree, staple, false);
    std::printf("   Right and Page Down on the darkness, a drag of its thumb to 3:\n");
    const HWND darkness = GetDlgItem(page, kDarkness);
    // From 5, Right adds the line size of 1 and Page Down the page size of 2, giving 6 and then 8
    // before the drag to 3.
    Key(darkness, VK_RIGHT);
    Key(darkness, VK_NEXT);
    (void)QvEmu::DragTrackbarThumb(darkness, 3);
    std::printf("   two clicks on the copies' up arrow, Down in the copies box:\n");
    (void)QvEmu::ClickUpDown(GetDlgItem(page, kCopiesSpin), true);
    (void)QvEmu::ClickUpDown(GetDlgItem(page, kCopiesSpin), true);
    // Two clicks have raised the copies from 1 to 3. This key goes to the box, not to the up-down.
    Key(GetDlgItem(page, kCopies), VK_DOWN);
    std::printf("   Right and Up on the print-after date:\n");
    // Right moves to the next field of the date and Up raises that field by one.
    Key(GetDlgItem(page, kPrintAfter), VK_RIGHT);
    Key(GetDlgItem(page, kPrintAfter), VK_UP);
    PrintStates(page);
    std::error_code error;
    // With an error code the call does not throw, and a folder that exists is no error. A real
    // failure shows when the picture cannot be saved.
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = folder / "common-controls.png";
    const QvEmu::CPicture picture = QvEmu::SnapshotWindow(page);
    // An empty snapshot is not handed to SavePng and counts as not written, which also makes the
    // whole report return false.
    const bool saved = !picture.Empty() && QvEmu::SavePng(picture, file);
    std::printf("  Picture: %dx%d pixels, %s\n", picture.width, picture.height,
                saved ? file.string().c_str() : "not written");
    (void)DestroyWindow(page);
    (void)FreeLibrary(module);
    return saved;
}

} // namespace QvHost
