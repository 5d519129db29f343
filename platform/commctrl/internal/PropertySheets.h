// The layer's property-sheet pages behind HPROPSHEETPAGE, and the tree pages they may show
// (platform/emu/EmuWindows.h makes them).
#pragma once

#include <memory>

#include "platform/WinPrsht.h"
#include "platform/emu/EmuWindows.h"

namespace QvPlatform {

class CTreePage;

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
