// The layer's property-sheet pages behind HPROPSHEETPAGE, and the common UI's tree page of
// OPTITEM records that the core's sheet host adds as a page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinOemUI.h"
#include "platform/WinPrsht.h"

namespace QvPlatform {

class CTreePage;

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

// The tree page of a page window; null for another window.
CTreePage* TreePageOf(HWND page);

} // namespace QvPlatform

// The record behind a page handle: the caller's description, copied with the fields past its
// dwSize zeroed, and the tree page it shows, if any. Owned by the layer's list of live pages.
struct _PSP
{
    PROPSHEETPAGEW desc{};
    std::shared_ptr<QvPlatform::CTreePage> tree;
    bool inSheet = false; // a sheet holds it: DestroyPropertySheetPage refuses it
};
