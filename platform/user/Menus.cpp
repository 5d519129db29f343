// Popup menus: records of items with their ids, states and submenus, and a menu loop the script
// answers (platform/emu/EmuDialogs.h) in place of a user's clicks.
#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuDialogs.h"
#include "platform/kernel/internal/Machine.h"

namespace {

// Deeper submenus than this are not followed (a menu may hold itself).
constexpr int kMaxDepth = 16;
// InsertMenuItemW refuses to grow a menu past this, and AppendMenuW is bound by it too because it
// goes through that function.
constexpr size_t kMaxItems = 10000;

struct CMenuItem
{
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    // A handle, not a pointer: it is looked up at each use, so a submenu destroyed on its own is
    // simply not found later.
    HMENU submenu = nullptr;
    ULONG_PTR data = 0;
    std::u16string text;
};

struct CMenu
{
    std::vector<CMenuItem> items;
    bool popup = true;
};

// One lock covers the menus, the scripted answers and the record of shown menus. The helpers that
// take a CMenus& expect it to be held already, and it is not recursive, so they must not call the
// exported functions.
struct CMenus
{
    std::mutex lock;
    std::unordered_map<HMENU, CMenu> menus;
    // Make advances this by 4 for each menu, and a reset does not rewind it, so an old handle does
    // not come to name a newer menu.
    uintptr_t next = 0x00A10010;
    // Used from the front, one for each menu shown.
    std::deque<QvEmu::CMenuAnswer> answers;
    std::vector<QvEmu::CShownMenu> shown;
};

CMenus& Menus()
{
    static QvPlatform::NoDestructor<CMenus> state(QvPlatform::kSetUp, [](CMenus* s) {
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->menus.clear();
            s->answers.clear();
            s->shown.clear();
        });
    });
    return *state;
}

// The pointer is good only while the lock is held and the menu is not erased.
CMenu* Find(CMenus& m, HMENU menu)
{
    const auto it = m.menus.find(menu);
    return it == m.menus.end() ? nullptr : &it->second;
}

BOOL BadMenu()
{
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
}

// The item by position, or by command through the submenus.
CMenuItem* Locate(CMenus& m, HMENU menu, UINT item, bool byPosition, int depth = 0)
{
    CMenu* record = Find(m, menu);
    if (record == nullptr || depth > kMaxDepth)
        return nullptr;
    // A position refers to this menu alone; submenus are searched only for commands.
    if (byPosition)
        return item < record->items.size() ? &record->items[item] : nullptr;
    // Plain items of this menu win over anything deeper, and the ids of the submenu items
    // themselves are tried last. Separators never match, as their id is usually left at 0.
    for (CMenuItem& it : record->items)
        if (it.submenu == nullptr && it.id == item && (it.type & MFT_SEPARATOR) == 0)
            return &it;
    for (CMenuItem& it : record->items)
        if (it.submenu != nullptr)
            if (CMenuItem* found = Locate(m, it.submenu, item, false, depth + 1))
                return found;
    // A submenu item may be named by its id too.
    for (CMenuItem& it : record->items)
        if (it.submenu != nullptr && it.id == item)
            return &it;
    return nullptr;
}

bool ValidInfo(LPCMENUITEMINFOW info)
{
    return info != nullptr && info->cbSize == sizeof(MENUITEMINFOW);
}

// Only the fields named in fMask change, so the same function fills a new item from its defaults
// and updates an existing one. Text is copied, and the caller's buffer is not needed afterwards.
void Apply(CMenuItem& item, const MENUITEMINFOW& info)
{
    if ((info.fMask & MIIM_TYPE) != 0) {
        item.type = info.fType;
        // For these types dwTypeData is not a string, so it must not be read as one, and the item
        // keeps the text it had.
        if ((info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) == 0)
            item.text = info.dwTypeData != nullptr ? std::u16string(info.dwTypeData) : u"";
    }
    if ((info.fMask & MIIM_FTYPE) != 0)
        item.type = info.fType;
    if ((info.fMask & MIIM_STRING) != 0)
        item.text = info.dwTypeData != nullptr ? std::u16string(info.dwTypeData) : u"";
    if ((info.fMask & MIIM_STATE) != 0)
        item.state = info.fState;
    if ((info.fMask & MIIM_ID) != 0)
        item.id = info.wID;
    if ((info.fMask & MIIM_SUBMENU) != 0)
        item.submenu = info.hSubMenu;
    if ((info.fMask & MIIM_DATA) != 0)
        item.data = info.dwItemData;
}

void DestroyLocked(CMenus& m, HMENU menu, int depth)
{
    const auto it = m.menus.find(menu);
    if (it == m.menus.end() || depth > kMaxDepth)
        return;
    // The submenu handles are gathered first because erasing the menu frees its items. Erasing
    // before going deeper also ends the recursion for a menu that holds itself: the second visit
    // no longer finds it.
    std::vector<HMENU> subs;
    for (const CMenuItem& item : it->second.items)
        if (item.submenu != nullptr)
            subs.push_back(item.submenu);
    m.menus.erase(it);
    for (HMENU sub : subs)
        DestroyLocked(m, sub, depth + 1);
}

HMENU Make(bool popup)
{
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    const auto handle = reinterpret_cast<HMENU>(m.next);
    m.next += 4;
    m.menus[handle].popup = popup;
    return handle;
}

// Drops the & that marks an access key and turns && into one &: "&Open" becomes "Open" and "A &&
// B" becomes "A & B". An & at the very end is kept.
std::u16string WithoutMarks(std::u16string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] != u'&')
            continue;
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Copies the whole tree by value, so the record of a shown menu does not change when the menu is
// edited or destroyed. The depth limit is what stops a menu that holds itself.
std::vector<QvEmu::CShownMenuItem> Snapshot(CMenus& m, HMENU menu, int depth)
{
    std::vector<QvEmu::CShownMenuItem> out;
    const CMenu* record = Find(m, menu);
    if (record == nullptr || depth > kMaxDepth)
        return out;
    for (const CMenuItem& item : record->items) {
        QvEmu::CShownMenuItem v{item.text, item.id, item.type, item.state, {}};
        if (item.submenu != nullptr)
            v.submenu = Snapshot(m, item.submenu, depth + 1);
        out.push_back(std::move(v));
    }
    return out;
}

// What a user's click could pick: not a submenu, a separator or a greyed item.
bool Choosable(const CMenuItem& item)
{
    return item.submenu == nullptr && (item.type & MFT_SEPARATOR) == 0 &&
           (item.state & MFS_GRAYED) == 0;
}

// The id the answer names, with the submenus a user opens on the way to it; 0 for none.
UINT Resolve(CMenus& m, HMENU menu, const QvEmu::CMenuAnswer& answer, std::vector<HMENU>& opened)
{
    // An answer without a path names a command by id. It is searched for through the submenus, but
    // none of them is listed in opened.
    if (answer.path.empty()) {
        if (answer.id == 0)
            return 0;
        CMenuItem* item = Locate(m, menu, answer.id, false);
        return item != nullptr && Choosable(*item) ? answer.id : 0;
    }
    HMENU at = menu;
    // Each step matches an item's text in the current menu, with access marks removed on both
    // sides, and the first match counts. The path "File", "Open" finds File, adds its submenu to
    // opened, and then returns the id of Open from there.
    for (size_t step = 0; step < answer.path.size() && step <= kMaxDepth; ++step) {
        CMenu* record = Find(m, at);
        if (record == nullptr)
            return 0;
        const std::u16string want = WithoutMarks(answer.path[step]);
        const auto it =
            std::find_if(record->items.begin(), record->items.end(),
                         [&](const CMenuItem& i) { return WithoutMarks(i.text) == want; });
        // A missing or greyed item ends the walk at any step, as a user could not go further
        // either. Submenus opened before it stay listed.
        if (it == record->items.end() || (it->state & MFS_GRAYED) != 0)
            return 0;
        // An item whose id is 0 gives the same result here as no choice at all.
        if (step + 1 == answer.path.size())
            return Choosable(*it) ? it->id : 0;
        if (it->submenu == nullptr)
            return 0;
        at = it->submenu;
        opened.push_back(at);
    }
    return 0;
}

} // namespace

extern "C" {

HMENU WINAPI CreatePopupMenu()
{
    return Make(true);
}

HMENU WINAPI CreateMenu()
{
    return Make(false);
}

BOOL WINAPI DestroyMenu(HMENU hMenu)
{
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    // Checked here because DestroyLocked passes over unknown handles in silence, as it must for
    // submenus that are already gone.
    if (Find(m, hMenu) == nullptr)
        return BadMenu();
    DestroyLocked(m, hMenu, 0);
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU hMenu)
{
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    return Find(m, hMenu) != nullptr ? TRUE : FALSE;
}

BOOL WINAPI InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW lpmi)
{
    if (!ValidInfo(lpmi)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    CMenu* record = Find(m, hmenu);
    if (record == nullptr)
        return BadMenu();
    // A submenu must exist when it is attached. A null handle is allowed and means no submenu.
    if ((lpmi->fMask & MIIM_SUBMENU) != 0 && lpmi->hSubMenu != nullptr &&
        Find(m, lpmi->hSubMenu) == nullptr)
        return BadMenu();
    if (record->items.size() >= kMaxItems) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The item starts from the defaults, so whatever fMask leaves out stays a plain string item
    // with id 0 and no state.
    CMenuItem added;
    Apply(added, *lpmi);
    size_t at = record->items.size();
    if (fByPosition) {
        // A position past the end appends: 99 in a menu of three items becomes 3.
        at = std::min<size_t>(item, record->items.size());
    } else {
        // Unlike Locate, this looks only at the menu's own items, submenu items included. The new
        // item goes before the match, or at the end when there is none.
        const auto it = std::find_if(record->items.begin(), record->items.end(),
                                     [&](const CMenuItem& i) { return i.id == item; });
        if (it != record->items.end())
            at = static_cast<size_t>(it - record->items.begin());
    }
    record->items.insert(record->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
    return TRUE;
}

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
    info.fType = uFlags & (MF_SEPARATOR | MF_OWNERDRAW);
    info.fState = uFlags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
    // MFS_GRAYED is both bits together, so either flag alone is widened to the full state that
    // Choosable and EnableMenuItem work with.
    if ((info.fState & (MF_GRAYED | MF_DISABLED)) != 0)
        info.fState = (info.fState & ~(MF_GRAYED | MF_DISABLED)) | MFS_GRAYED;
    // With MF_POPUP the id argument carries the submenu's handle, and the item's id stays 0.
    if ((uFlags & MF_POPUP) != 0) {
        info.fMask |= MIIM_SUBMENU;
        info.hSubMenu = reinterpret_cast<HMENU>(uIDNewItem);
    } else {
        info.wID = static_cast<UINT>(uIDNewItem);
    }
    // Separators and owner-drawn items take no text, so lpNewItem is not read for them.
    if ((uFlags & (MF_SEPARATOR | MF_OWNERDRAW)) == 0) {
        info.fMask |= MIIM_STRING;
        info.dwTypeData = const_cast<LPWSTR>(lpNewItem);
    }
    // As an unsigned position, -1 is the largest value, which InsertMenuItemW clamps to the end of
    // the menu.
    return InsertMenuItemW(hMenu, static_cast<UINT>(-1), TRUE, &info);
}

BOOL WINAPI SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii)
{
    if (!ValidInfo(lpmii)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    // Checked before anything is applied, so a call with a bad submenu leaves the item unchanged.
    if ((lpmii->fMask & MIIM_SUBMENU) != 0 && lpmii->hSubMenu != nullptr &&
        Find(m, lpmii->hSubMenu) == nullptr)
        return BadMenu();
    CMenuItem* found = Locate(m, hmenu, item, fByPositon != FALSE);
    // A missing item and an unknown menu look the same to Locate, so the menu is looked up again
    // to choose the error code.
    if (found == nullptr)
        return Find(m, hmenu) == nullptr ? BadMenu()
                                         : (SetLastError(ERROR_INVALID_PARAMETER), FALSE);
    Apply(*found, *lpmii);
    return TRUE;
}

BOOL WINAPI GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii)
{
    if (lpmii == nullptr || lpmii->cbSize != sizeof(MENUITEMINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    const CMenuItem* found = Locate(m, hmenu, item, fByPosition != FALSE);
    if (found == nullptr) {
        if (Find(m, hmenu) == nullptr)
            return BadMenu();
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((lpmii->fMask & (MIIM_TYPE | MIIM_FTYPE)) != 0)
        lpmii->fType = found->type;
    if ((lpmii->fMask & MIIM_STATE) != 0)
        lpmii->fState = found->state;
    if ((lpmii->fMask & MIIM_ID) != 0)
        lpmii->wID = found->id;
    if ((lpmii->fMask & MIIM_SUBMENU) != 0)
        lpmii->hSubMenu = found->submenu;
    if ((lpmii->fMask & MIIM_DATA) != 0)
        lpmii->dwItemData = found->data;
    // On entry cch is the buffer size with room for the terminator; on return it is the full text
    // length without it. "Open" with a cch of 3 stores "Op" and returns 4. A null buffer just asks
    // for the length, and the caller adds one for the terminator.
    if ((lpmii->fMask & (MIIM_TYPE | MIIM_STRING)) != 0) {
        if (lpmii->dwTypeData != nullptr && lpmii->cch > 0) {
            const size_t n = std::min<size_t>(found->text.size(), lpmii->cch - 1);
            std::copy_n(found->text.data(), n, lpmii->dwTypeData);
            lpmii->dwTypeData[n] = u'\0';
        }
        lpmii->cch = static_cast<UINT>(found->text.size());
    }
    return TRUE;
}

int WINAPI GetMenuItemCount(HMENU hMenu)
{
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    const CMenu* record = Find(m, hMenu);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(record->items.size());
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos)
{
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    // A negative position is turned away before the cast, which would make it a huge unsigned one.
    const CMenuItem* found = nPos < 0 ? nullptr : Locate(m, hMenu, static_cast<UINT>(nPos), true);
    // An item that opens a submenu has no command to report, so it gives -1 just as a missing item
    // does.
    if (found == nullptr || found->submenu != nullptr)
        return static_cast<UINT>(-1);
    return found->id;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos)
{
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    const CMenuItem* found = nPos < 0 ? nullptr : Locate(m, hMenu, static_cast<UINT>(nPos), true);
    return found != nullptr ? found->submenu : nullptr;
}

// Returns the earlier check state, or -1 when there is no such item. The flags in uCheck also
// decide whether the item is named by position or by command.
DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    CMenuItem* found = Locate(m, hMenu, uIDCheckItem, (uCheck & MF_BYPOSITION) != 0);
    if (found == nullptr)
        return static_cast<DWORD>(-1);
    const DWORD before = found->state & MF_CHECKED;
    found->state = (found->state & ~MFS_CHECKED) | (uCheck & MF_CHECKED);
    return before;
}

// The result is the earlier grey state, not success: 0 for enabled, the MFS_GRAYED bits for
// greyed, and -1 when the item is missing.
BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    CMenuItem* found = Locate(m, hMenu, uIDEnableItem, (uEnable & MF_BYPOSITION) != 0);
    if (found == nullptr)
        return -1;
    // Grey and disabled are one state of an item, as GetMenuItemInfoW reports it.
    const BOOL before = static_cast<BOOL>(found->state & MFS_GRAYED);
    found->state = (found->state & ~MFS_GRAYED) |
                   ((uEnable & (MF_GRAYED | MF_DISABLED)) != 0 ? MFS_GRAYED : 0);
    return before;
}

// Does not wait for input. It notifies the window, takes the next scripted answer, records what
// was shown, and reports the choice as the flags ask.
BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, TPMPARAMS*)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!IsMenu(hMenu))
        return BadMenu();
    const bool notify = (uFlags & TPM_NONOTIFY) == 0;
    // These are sent before the snapshot, so a handler can still add, check or grey items and have
    // that count. The lock is not held, because such handlers call menu functions that take it.
    if (notify) {
        (void)SendMessageW(hwnd, WM_ENTERMENULOOP, TRUE, 0);
        (void)SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu),
                           MAKELPARAM(0, 0));
    }
    UINT chosen = 0;
    std::vector<HMENU> opened;
    {
        CMenus& m = Menus();
        std::lock_guard guard(m.lock);
        QvEmu::CShownMenu shown{hwnd, uFlags, POINT{x, y}, Snapshot(m, hMenu, 0), 0};
        // With no answer left, the menu counts as dismissed and chosen stays 0.
        if (!m.answers.empty()) {
            const QvEmu::CMenuAnswer answer = m.answers.front();
            m.answers.pop_front();
            chosen = Resolve(m, hMenu, answer, opened);
        }
        shown.chosen = chosen;
        m.shown.push_back(std::move(shown));
    }
    // The choice is already fixed here, so these handlers cannot alter it. Each submenu is checked
    // again because an earlier handler may have destroyed it.
    if (notify) {
        for (HMENU sub : opened)
            if (IsMenu(sub))
                (void)SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub),
                                   MAKELPARAM(0, 0));
        (void)SendMessageW(hwnd, WM_EXITMENULOOP, TRUE, 0);
    }
    // The id itself is the result, with 0 for no choice, and no WM_COMMAND follows.
    if ((uFlags & TPM_RETURNCMD) != 0)
        return static_cast<BOOL>(chosen);
    // Posted, not sent, so the window gets the command from its queue after the messages above.
    // With TPM_NONOTIFY the choice shows up only in the record.
    if (chosen != 0 && notify)
        (void)PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

// The reserved argument and the rectangle are ignored.
BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*)
{
    return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

} // extern "C"

namespace QvEmu {

void ScriptMenuAnswers(const std::vector<CMenuAnswer>& answers)
{
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    // New answers join the end of the queue, so those left from an earlier call are used first.
    m.answers.insert(m.answers.end(), answers.begin(), answers.end());
}

// Returns a copy made under the lock, in the order the menus were shown. Reading it does not clear
// the record.
std::vector<CShownMenu> ShownMenus()
{
    CMenus& m = Menus();
    std::lock_guard guard(m.lock);
    return m.shown;
}

} // namespace QvEmu
