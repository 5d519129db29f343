// Common controls the window system gives: image lists and the scaled icon load.
//
// Emulation notes: an image list keeps each image as a 32-bit picture and a mask; drawing goes
// through the icon drawing of platform/WinUser.h.
#pragma once

#include "platform/WinUser.h"

// Declares image lists and the messages, styles, codes and records through which a program talks
// to the common controls. A program registers the classes with InitCommonControlsEx, creates a
// window by class name and sends it messages, many with a pointer to a record declared here; the
// control reports back to its parent with a record whose NMHDR tells sender and code. In the item
// records a mask says which of the other fields count. Values and field orders are those of the
// Windows headers, so they are a binary interface: renumbering or reordering breaks callers.
struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

// A flag to be combined with one colour value. The colour values are the bit depth itself:
// ILC_COLOR24 is 0x18, which is 24.
#define ILC_MASK 0x00000001u
#define ILC_COLOR 0x00000000u
#define ILC_COLOR4 0x00000004u
#define ILC_COLOR8 0x00000008u
#define ILC_COLOR16 0x00000010u
#define ILC_COLOR24 0x00000018u
#define ILC_COLOR32 0x00000020u

// Zero, so it cannot be tested as a bit; it is the absence of the other styles.
#define ILD_NORMAL 0x00000000u
#define ILD_TRANSPARENT 0x00000001u
#define ILD_MASK 0x00000010u

extern "C" {

// Images of cx by cy pixels; at most 65,536 of them.
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// One image per cx of the bitmap's width; the index of the first, -1 on failure. Without a mask
// (or without ILC_MASK) the images are opaque.
int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// The mask made from the colour: pixels of crMask show through.
int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
// i -1 adds; another index replaces. The icon is scaled to the list's size.
int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);

// The icon of the size, scaled down from a larger image when there is no exact one.
HRESULT WINAPI LoadIconWithScaleDown(HINSTANCE hinst, LPCWSTR pszName, int cx, int cy,
                                     HICON* phico);

} // extern "C"

// Index -1 asks for a new image at the end, so the result is the new image's index, or -1 on
// failure.
inline int ImageList_AddIcon(HIMAGELIST himl, HICON hicon)
{
    return ImageList_ReplaceIcon(himl, -1, hicon);
}

// ---- The common control classes -----------------------------------------------------------------
// InitCommonControlsEx registers the classes of the groups asked for, once per process; each keeps
// its own state and tells its parent of a user's changes by WM_NOTIFY (an NMHDR-headed record,
// wParam the control's id).

#define WC_LISTVIEWW u"SysListView32"
#define WC_TREEVIEWW u"SysTreeView32"
#define TRACKBAR_CLASSW u"msctls_trackbar32"
#define UPDOWN_CLASSW u"msctls_updown32"
#define WC_TABCONTROLW u"SysTabControl32"
#define TOOLTIPS_CLASSW u"tooltips_class32"
#define DATETIMEPICK_CLASSW u"SysDateTimePick32"

struct INITCOMMONCONTROLSEX
{
    // The caller sets this to sizeof the record, 8 bytes, before the call.
    DWORD dwSize;
    DWORD dwICC;
};
using LPINITCOMMONCONTROLSEX = INITCOMMONCONTROLSEX*;

#define ICC_LISTVIEW_CLASSES 0x00000001u
#define ICC_TREEVIEW_CLASSES 0x00000002u
#define ICC_BAR_CLASSES 0x00000004u // trackbar and tooltips
#define ICC_TAB_CLASSES 0x00000008u // tab control and tooltips
#define ICC_UPDOWN_CLASS 0x00000010u
#define ICC_PROGRESS_CLASS 0x00000020u
#define ICC_HOTKEY_CLASS 0x00000040u
#define ICC_ANIMATE_CLASS 0x00000080u
// The eight groups above together, bits 0x01 to 0x80. The date picker's group lies outside it and
// has to be asked for by name.
#define ICC_WIN95_CLASSES 0x000000FFu
#define ICC_DATE_CLASSES 0x00000100u
#define ICC_STANDARD_CLASSES 0x00004000u

// Notifications every control sends.
#define NM_CLICK (0u - 2u)
// Codes are negative numbers held as unsigned: 0u - 3u is 0xFFFFFFFD. They are compared with the
// unsigned code in NMHDR. Each control counts down from a start of its own, so the code ranges
// stay apart.
#define NM_DBLCLK (0u - 3u)
#define NM_RETURN (0u - 4u)
#define NM_RCLICK (0u - 5u)
#define NM_SETFOCUS (0u - 7u)
#define NM_KILLFOCUS (0u - 8u)

// Set by the control into an item's text pointer: the parent is asked for the text.
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<INT_PTR>(-1)))
// Stands in cChildren of a tree item as LPSTR_TEXTCALLBACKW does in a text pointer: the parent is
// asked whether there are children.
#define I_CHILDRENCALLBACK (-1)

// ---- "SysTreeView32" ----
struct TREEITEM_;
using HTREEITEM = TREEITEM_*;

// These four are reserved values, not items, and must not be dereferenced. TVI_ROOT serves as a
// parent; the other three say where among its siblings a new item goes.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<INT_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<INT_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<INT_PTR>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<INT_PTR>(-0x0FFFD)))

#define TVS_HASBUTTONS 0x0001u
#define TVS_HASLINES 0x0002u
#define TVS_LINESATROOT 0x0004u
#define TVS_DISABLEDRAGDROP 0x0010u
#define TVS_SHOWSELALWAYS 0x0020u

// Bits of TVITEMW's mask. A field whose bit is missing is ignored on setting and not filled on
// getting.
#define TVIF_TEXT 0x0001u
#define TVIF_IMAGE 0x0002u
#define TVIF_PARAM 0x0004u
#define TVIF_STATE 0x0008u
#define TVIF_HANDLE 0x0010u
#define TVIF_SELECTEDIMAGE 0x0020u
#define TVIF_CHILDREN 0x0040u

// State bits work in pairs with stateMask: state 0 with stateMask TVIS_BOLD takes bold away and
// leaves the other bits alone.
#define TVIS_SELECTED 0x0002u
#define TVIS_CUT 0x0004u
#define TVIS_DROPHILITED 0x0008u
#define TVIS_BOLD 0x0010u
#define TVIS_EXPANDED 0x0020u
#define TVIS_EXPANDEDONCE 0x0040u

struct TVITEMW
{
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    // When text is fetched, the size of the caller's buffer in characters, not bytes; it is
    // ignored when text is set.
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};
// With 64-bit pointers: mask and padding 8, handle 8, the two states 8, text pointer 8, four ints
// 16, lParam 8. A field that changes the size stops the build here.
static_assert(sizeof(TVITEMW) == 56);
using LPTVITEMW = TVITEMW*;

struct TVINSERTSTRUCTW
{
    HTREEITEM hParent;
    // Another child of hParent, or TVI_FIRST, TVI_LAST or TVI_SORT.
    HTREEITEM hInsertAfter;
    TVITEMW item;
};
using LPTVINSERTSTRUCTW = TVINSERTSTRUCTW*;

#define TVM_FIRST 0x1100u
#define TVM_DELETEITEM (TVM_FIRST + 1)
#define TVM_EXPAND (TVM_FIRST + 2)
#define TVM_GETITEMRECT (TVM_FIRST + 4)
#define TVM_GETCOUNT (TVM_FIRST + 5)
#define TVM_GETINDENT (TVM_FIRST + 6)
#define TVM_SETIMAGELIST (TVM_FIRST + 9)
#define TVM_GETNEXTITEM (TVM_FIRST + 10)
#define TVM_SELECTITEM (TVM_FIRST + 11)
#define TVM_GETVISIBLECOUNT (TVM_FIRST + 16)
#define TVM_HITTEST (TVM_FIRST + 17)
#define TVM_ENSUREVISIBLE (TVM_FIRST + 20)
#define TVM_INSERTITEMW (TVM_FIRST + 50)
#define TVM_GETITEMW (TVM_FIRST + 62)
#define TVM_SETITEMW (TVM_FIRST + 63)

// TVE_TOGGLE has the bits of both others, so an action is compared as a whole value and not tested
// bit by bit.
#define TVE_COLLAPSE 0x0001u
#define TVE_EXPAND 0x0002u
#define TVE_TOGGLE 0x0003u

// Relations for TVM_GETNEXTITEM, numbered and not combinable. TVM_SELECTITEM uses a few of them
// too: TVGN_CARET moves the selection, TVGN_DROPHILITE the drop highlight.
#define TVGN_ROOT 0x0000u
#define TVGN_NEXT 0x0001u
#define TVGN_PREVIOUS 0x0002u
#define TVGN_PARENT 0x0003u
#define TVGN_CHILD 0x0004u
#define TVGN_FIRSTVISIBLE 0x0005u
#define TVGN_NEXTVISIBLE 0x0006u
#define TVGN_PREVIOUSVISIBLE 0x0007u
#define TVGN_DROPHILITE 0x0008u
#define TVGN_CARET 0x0009u
#define TVGN_LASTVISIBLE 0x000Au

#define TVSIL_NORMAL 0

// How a selection or expansion came about.
#define TVC_UNKNOWN 0x0000u
#define TVC_BYMOUSE 0x0001u
#define TVC_BYKEYBOARD 0x0002u

// Works both ways: the caller fills pt in client coordinates, the control fills flags and hItem,
// which is null when no item is there.
struct TVHITTESTINFO
{
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};

#define TVHT_NOWHERE 0x0001u
#define TVHT_ONITEMICON 0x0002u
#define TVHT_ONITEMLABEL 0x0004u
#define TVHT_ONITEMINDENT 0x0008u
#define TVHT_ONITEMBUTTON 0x0010u
#define TVHT_ONITEMRIGHT 0x0020u
// Two bits, 0x0006, so a hit is tested with & and not with ==. The expand button and the indent do
// not count as the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL)

#define TVN_FIRST (0u - 400u)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_SELCHANGINGW (TVN_FIRST - 50)
#define TVN_SELCHANGEDW (TVN_FIRST - 51)
#define TVN_ITEMEXPANDINGW (TVN_FIRST - 54)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)
#define TVN_DELETEITEMW (TVN_FIRST - 58)
#define TVN_SELCHANGING TVN_SELCHANGINGW
#define TVN_SELCHANGED TVN_SELCHANGEDW
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGW
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDW
#define TVN_DELETEITEM TVN_DELETEITEMW

struct NMTREEVIEWW
{
    NMHDR hdr;
    UINT action; // TVC_* for selections, TVE_* for expansions
    // A selection change fills both: the item that loses the selection and the one that gains it.
    // An expansion is described by itemNew.
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
};
using LPNMTREEVIEWW = NMTREEVIEWW*;

// Key notifications carry the key unaligned, as the system lays them out.
#pragma pack(push, 1)
struct NMKEYRECORD
{
    NMHDR hdr;
    WORD wVKey;
    // With one-byte packing this field sits at offset 26, right after the 24-byte NMHDR and the
    // 2-byte key; normal alignment would move it to 28 and readers would get wrong flags.
    UINT flags;
};
#pragma pack(pop)
using NMTVKEYDOWN = NMKEYRECORD;
using NMLVKEYDOWN = NMKEYRECORD;
using NMTCKEYDOWN = NMKEYRECORD;

// ---- "SysListView32" ----
#define LVS_ICON 0x0000u
#define LVS_REPORT 0x0001u
#define LVS_SMALLICON 0x0002u
#define LVS_LIST 0x0003u
// The low two bits are a number, not flags: LVS_LIST is 3, the bits of LVS_REPORT and
// LVS_SMALLICON together. Mask the style first, then compare.
#define LVS_TYPEMASK 0x0003u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_NOCOLUMNHEADER 0x4000u
#define LVS_NOSORTHEADER 0x8000u

// Not window styles: these are set with LVM_SETEXTENDEDLISTVIEWSTYLE after the window exists,
// since their bits mean something else in the style passed at creation.
#define LVS_EX_GRIDLINES 0x00000001u
#define LVS_EX_CHECKBOXES 0x00000004u
#define LVS_EX_FULLROWSELECT 0x00000020u

#define LVIF_TEXT 0x0001u
#define LVIF_IMAGE 0x0002u
#define LVIF_PARAM 0x0004u
#define LVIF_STATE 0x0008u
#define LVIF_INDENT 0x0010u

#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
#define LVIS_CUT 0x0004u
#define LVIS_DROPHILITED 0x0008u
// Four bits holding a number from 0 to 15, where 0 means no image. With LVS_EX_CHECKBOXES image 1
// is the empty box and 2 the ticked one, so ticked is INDEXTOSTATEIMAGEMASK(2), 0x2000.
#define LVIS_STATEIMAGEMASK 0xF000u
#define INDEXTOSTATEIMAGEMASK(i) ((static_cast<UINT>(i)) << 12)

struct LVITEMW
{
    UINT mask;
    // Items are addressed by position, which shifts when an item before them is inserted or
    // deleted; lParam is the place for a lasting key.
    int iItem;
    // 0 is the item itself, 1 and up are the texts in further columns.
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
// The five leading fields take 20 bytes and 4 of padding, the pointer 8, the next two ints 8,
// lParam 8, iIndent 4 and 4 of padding.
static_assert(sizeof(LVITEMW) == 56);
using LPLVITEMW = LVITEMW*;

#define LVCF_FMT 0x0001u
#define LVCF_WIDTH 0x0002u
#define LVCF_TEXT 0x0004u
#define LVCF_SUBITEM 0x0008u

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002

struct LVCOLUMNW
{
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
};
using LPLVCOLUMNW = LVCOLUMNW*;

struct LVHITTESTINFO
{
    POINT pt;
    UINT flags;
    // Set by the control, -1 when the point is on no item.
    int iItem;
    int iSubItem;
};

#define LVHT_NOWHERE 0x0001u
#define LVHT_ONITEMICON 0x0002u
#define LVHT_ONITEMLABEL 0x0004u
#define LVHT_ONITEMSTATEICON 0x0008u
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)

// Zero, so it sets no condition; the other bits narrow the search of LVM_GETNEXTITEM. The item the
// search starts from is not itself considered, so -1 as start covers the whole list.
#define LVNI_ALL 0x0000u
#define LVNI_FOCUSED 0x0001u
#define LVNI_SELECTED 0x0002u
#define LVNI_ABOVE 0x0100u
#define LVNI_BELOW 0x0200u

// Goes into the left field of the RECT passed with LVM_GETITEMRECT, which the control then
// overwrites with the result.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

// Negative stand for a real width in LVM_SETCOLUMNWIDTH: this one fits the items' texts, the next
// also the header's.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define LVM_FIRST 0x1000u
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)

#define LVN_FIRST (0u - 100u)
// Comes before the change, and the parent may refuse it by returning TRUE; LVN_ITEMCHANGED comes
// after it.
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_KEYDOWN (LVN_FIRST - 55)

struct NMLISTVIEW
{
    NMHDR hdr;
    int iItem;
    int iSubItem;
    // Compare with uOldState to see what happened: an item has just been selected when
    // LVIS_SELECTED is in this field and not in the old one.
    UINT uNewState;
    UINT uOldState;
    UINT uChanged; // LVIF_* of what changed
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;

// NM_CLICK, NM_DBLCLK and NM_RCLICK of a list view.
struct NMITEMACTIVATE
{
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    // The fields before this one match NMLISTVIEW in type and order, so code that reads those can
    // take either record.
    UINT uKeyFlags;
};

// ---- "msctls_trackbar32" ----
#define TBS_AUTOTICKS 0x0001u
#define TBS_VERT 0x0002u
#define TBS_HORZ 0x0000u
#define TBS_NOTICKS 0x0010u

// Trackbar, up-down and tooltip messages all count from WM_USER, so a number has meaning only
// together with the window's class: WM_USER + 1 is TBM_GETRANGEMIN here and TTM_ACTIVATE for a
// tooltip.
#define TBM_GETPOS (WM_USER + 0)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
// Packs both ends into the two 16-bit halves of lParam; larger ranges need TBM_SETRANGEMIN and
// TBM_SETRANGEMAX.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)

// The codes of the trackbar's WM_HSCROLL and WM_VSCROLL.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
// This code and TB_THUMBTRACK bring the position in the high word of wParam; for the others the
// parent asks with TBM_GETPOS.
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- "msctls_updown32" ----
#define UDS_WRAP 0x0001u
// The control writes its position into the buddy window as text, with thousands separators unless
// UDS_NOTHOUSANDS is set.
#define UDS_SETBUDDYINT 0x0002u
#define UDS_ALIGNRIGHT 0x0004u
#define UDS_ALIGNLEFT 0x0008u
#define UDS_AUTOBUDDY 0x0010u
#define UDS_ARROWKEYS 0x0020u
#define UDS_HORZ 0x0040u
#define UDS_NOTHOUSANDS 0x0080u

#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

#define UDN_FIRST (0u - 721u)
#define UDN_DELTAPOS (UDN_FIRST - 1)

struct NMUPDOWN
{
    NMHDR hdr;
    int iPos;
    // The step about to be made from iPos. UDN_DELTAPOS comes before the change, and a nonzero
    // answer from the parent stops it.
    int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

// ---- "SysTabControl32" ----
#define TCIF_TEXT 0x0001u
#define TCIF_IMAGE 0x0002u
// 0x0008 here, while the tree and list views use 0x0004 for their lParam bit, so the masks are not
// interchangeable.
#define TCIF_PARAM 0x0008u

struct TCITEMW
{
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
using LPTCITEMW = TCITEMW*;

#define TCM_FIRST 0x1300u
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
// wParam gives the direction: TRUE turns a display area into the window rectangle it needs, FALSE
// a window rectangle into the display area.
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)

#define TCN_FIRST (0u - 550u)
#define TCN_KEYDOWN (TCN_FIRST - 0)
// Comes after the tab has changed. TCN_SELCHANGING comes before, and TRUE from the parent keeps
// the old tab.
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

// ---- "tooltips_class32" ----
#define TTS_ALWAYSTIP 0x01u
#define TTS_NOPREFIX 0x02u

#define TTF_IDISHWND 0x0001u
#define TTF_CENTERTIP 0x0002u
// The tooltip watches the tool's mouse messages by itself; without this flag the program has to
// pass them on.
#define TTF_SUBCLASS 0x0010u
#define TTF_TRANSPARENT 0x0100u

// A tool: a window (TTF_IDISHWND, uId its handle) or a rectangle of hwnd's client area.
struct TOOLINFOW
{
    // States how much of the record the caller has, one of the three sizes below, so fields beyond
    // that size must not be read.
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};
using LPTOOLINFOW = TOOLINFOW*;
// The record's sizes callers state: without lParam, without the reserved pointer, whole.
#define TTTOOLINFOW_V1_SIZE 56u
#define TTTOOLINFOW_V2_SIZE 64u
#define TTTOOLINFOW_V3_SIZE 72u
// Up to lpszText the fields take 56 bytes with 64-bit pointers; lParam makes 64 and lpReserved 72.
static_assert(sizeof(TOOLINFOW) == TTTOOLINFOW_V3_SIZE);

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)

// Derives all three delays from one value; the other kinds set a single delay, in milliseconds.
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define TTN_FIRST (0u - 520u)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)

struct NMTTDISPINFOW
{
    NMHDR hdr;
    LPWSTR lpszText;
    // Room for 79 characters and the NUL. A longer text goes through lpszText and has to stay
    // valid after the notification returns.
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using LPNMTTDISPINFOW = NMTTDISPINFOW*;

// ---- "SysDateTimePick32" ----
#define DTS_UPDOWN 0x0001u
#define DTS_SHOWNONE 0x0002u
#define DTS_SHORTDATEFORMAT 0x0000u
#define DTS_LONGDATEFORMAT 0x0004u
// Contains the bit of DTS_UPDOWN: 0x0009 is 0x0008 and 0x0001. Test for the whole value, or an
// up-down date picker is taken for a time picker.
#define DTS_TIMEFORMAT 0x0009u

#define GDT_ERROR (-1)
#define GDT_VALID 0
#define GDT_NONE 1

// The same start as LVM_FIRST: 0x1032 is DTM_SETFORMATW to a date picker and LVM_GETSELECTEDCOUNT
// to a list view.
#define DTM_FIRST 0x1000u
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)
#define DTM_SETFORMATW (DTM_FIRST + 50)

#define DTN_FIRST2 (0u - 753u)
#define DTN_DATETIMECHANGE (DTN_FIRST2 - 6)

struct NMDATETIMECHANGE
{
    NMHDR hdr;
    DWORD dwFlags; // GDT_VALID or GDT_NONE
    // Holds a date only when dwFlags is GDT_VALID; with GDT_NONE the user has cleared the box of a
    // DTS_SHOWNONE picker.
    SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;

extern "C" {

// False for a record of another size, or when a class cannot be registered.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

} // extern "C"
