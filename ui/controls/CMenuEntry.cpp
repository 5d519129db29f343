// Menus and separators: the tree built from the layout, and its popup shown and answered.
#include "ui/controls/CMenuEntry.h"

#include <stdexcept>
#include <utility>

#include "core/interfaces/IDataMgr.h"
#include "core/layout/LayoutTypeTable.h"
#include "core/util/MessageText.h"
#include "ui/controls/CCtrCreator.h"
#include "ui/controls/CMenuItems.h"
#include "platform/WinGdi.h"

namespace Qvpf {

namespace {

// Turns layout nodes into a tree of menu entries, shows it as a native popup and routes the chosen
// command back to its owner. Building comes first: an entry takes consecutive command ids from its
// first id on, and the parent passes the next free id to the following child. Insertion then fills
// native menus from the item records, and tracking yields one id, which is offered to the children
// in order until one accepts it. The records point into text held elsewhere in the entries, so the
// tree must stay alive through all of this.
constexpr UINT kItemMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
constexpr UINT kSubmenuMask = kItemMask | MIIM_SUBMENU;
// The chosen id comes back as the call's return value and the dialog gets no menu notifications,
// so commands are handled in TrackPopup alone.
constexpr UINT kTrackFlags = TPM_RETURNCMD | TPM_NONOTIFY;
constexpr UINT kNonClientMetricsSize = 504;
// Room kept beside a fitted text for the check mark and the submenu arrow.
constexpr int kCheckMarksKept = 5;

bool IsHelpFeature(const std::string& feature)
{
    return feature == "Help" || feature == "ContextHelp";
}

} // namespace

CMenuEntry::CMenuEntry(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                       std::string layoutName, uint16_t firstId)
    : CCtrlBase(systemUIInfo, dataMgr, dialog, std::move(layoutName), 0), m_firstId(firstId),
      m_nextId(firstId)
{
    (void)CCtrlBase::Init(nullptr);
    (void)CCtrlBase::GetChangeFlags();
    if (CDspInfo* info = GetDspInfo())
        (void)info->LoadValue();
}

CMenuEntry::~CMenuEntry() = default;

// The id doubles as the position. Ids rise in the order the items were added, so the items keep
// that order in the menu.
void CMenuEntry::InsertInto(HMENU menu)
{
    for (const auto& item : m_items)
        (void)InsertMenuItemW(menu, item->wID, TRUE, item.get());
}

bool CMenuEntry::OnMenuCommand(uint16_t id)
{
    return OwnsId(id);
}

// Stores the text pointer without copying the text, so the caller must keep the buffer alive and
// unmoved until the item is inserted. Separators use up an id as well, which index calculations
// from ids have to allow for.
void CMenuEntry::AddItem(UINT mask, UINT type, UINT state, LPWSTR text)
{
    auto item = std::make_unique<MENUITEMINFOW>();
    item->cbSize = sizeof(MENUITEMINFOW);
    item->fType = type;
    item->fMask |= mask;
    item->fState |= state;
    item->dwTypeData = text;
    item->wID = m_nextId;
    m_items.push_back(std::move(item));
    ++m_nextId;
}

UINT CMenuEntry::MapState(int32_t displayState) const
{
    if (displayState == kDspStateChecked)
        return MFS_CHECKED;
    if (displayState == kDspStateDisabled)
        return MFS_DISABLED;
    return 0;
}

// Returns true once a text item was found, even when the text is already too wide and stays
// unchanged; ShowBelow stops at that child. False means the first item is missing or has no text,
// as with a separator.
bool CMenuEntry::FitText(HWND button, int width)
{
    if (m_items.empty() || m_items.front()->dwTypeData == nullptr)
        return false;
    const HWND dialog = GetDialogWindow();
    const HDC dc = GetDC(dialog);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = kNonClientMetricsSize;
    (void)SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &metrics, 0);
    // Measuring has to use the menu font, since the dialog's own font would give other widths.
    const HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
    const HGDIOBJ previous = SelectObject(dc, font);
    const int check = GetSystemMetrics(SM_CXMENUCHECK);
    RECT space{};
    (void)DrawTextW(dc, u" ", 1, &space, DT_CALCRECT);
    std::u16string text = m_items.front()->dwTypeData;
    RECT measured{};
    (void)DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT);
    const int room = width - kCheckMarksKept * check;
    const int textWidth = measured.right - measured.left;
    const int spaceWidth = space.right - space.left;
    // Only whole spaces are added. With width 200 and a check mark of 15, room is 125; a text of
    // 60 and a space of 4 give 65 / 4 = 16 spaces. The width test also keeps the division from a
    // zero divisor.
    if (room >= textWidth && spaceWidth > 0) {
        text.append(static_cast<size_t>((room - textWidth) / spaceWidth), u' ');
        // The padded text moves into the member first, because the item record keeps pointing at
        // it after this method returns.
        m_fitted = std::move(text);
        m_items.front()->dwTypeData = m_fitted.data();
    }
    (void)SelectObject(dc, previous);
    (void)DeleteObject(font);
    (void)ReleaseDC(dialog, dc);
    (void)button;
    return true;
}

// The menu's own item must be added before the children, as it takes the first id and InsertInto
// expects it at the front. A hidden menu adds nothing and uses no id, so InsertInto skips it.
void CMenu::Build()
{
    if (GetDisplayState() == kDspStateHidden)
        return;
    BuildItems();
    BuildChildren();
}

void CMenu::BuildItems()
{
    m_caption = u"&" + GetCaption();
    AddItem(kSubmenuMask, MFT_STRING, MapState(GetDisplayState()), m_caption.data());
}

// A bound menu shows its current option's text, or the feature's text when there are no options.
// An unbound one uses its "Name" resource, and an empty caption makes ShowBelow widen an item.
std::u16string CMenu::GetCaption()
{
    CDspInfo* info = GetDspInfo();
    if (info != nullptr && !info->GetFeatureName().empty()) {
        // The menu puts its own accelerator in front.
        if (info->GetOptionCount() > 0)
            return StripAccelerator(
                SelectTextVariant(info->GetOptionText(info->GetCurrentIndex())));
        return StripAccelerator(SelectTextVariant(info->GetText()));
    }
    IDataMgr* data = GetDataMgr();
    std::u16string dlls;
    uint32_t id = 0;
    std::u16string text;
    if (data != nullptr && data->GetResource(GetName(), "Name", dlls, id) &&
        data->LoadStringFromDlls(dlls, id, text))
        return text;
    return {};
}

// The cast is tested before ownership is given up, so an object of another type is still destroyed
// by the argument.
std::unique_ptr<CMenuEntry> CMenu::AsEntry(std::unique_ptr<CCtrlBase> made)
{
    auto* entry = dynamic_cast<CMenuEntry*>(made.get());
    if (entry == nullptr)
        return nullptr;
    (void)made.release();
    return std::unique_ptr<CMenuEntry>(entry);
}

void CMenu::BuildChildren()
{
    IDataMgr* data = GetDataMgr();
    if (data == nullptr || GetSystemUIInfo() == nullptr)
        return;
    std::list<std::string> names;
    if (!data->EnumLayout(GetName(), names, true))
        return;
    CCtrCreator creator(*data, *GetSystemUIInfo());
    bool separatorAllowed = false;
    bool lastIsSeparator = false;
    // Remembers the next free id from before the latest separator, so that removing the separator
    // can give its id back.
    uint16_t beforeSeparator = GetNextId();
    for (const std::string& name : names) {
        const int32_t type = data->GetLayoutTypeID(name);
        const bool separator = type == kLayoutTypeMenuSeparator;
        // Drops a leading separator and one that directly follows another. For separator, A,
        // separator, separator, B the children become A, separator, B.
        if (separator && !separatorAllowed)
            continue;
        const uint16_t before = GetNextId();
        std::unique_ptr<CMenuEntry> entry =
            AsEntry(creator.CreateMenuEntry(GetDialogWindow(), type, name, before));
        if (entry == nullptr)
            continue;
        if (separator) {
            separatorAllowed = false;
            beforeSeparator = before;
        } else if (entry->GetNextId() != before) {
            separatorAllowed = true;
        }
        lastIsSeparator = separator;
        SetNextId(entry->GetNextId());
        AddChild(std::move(entry));
    }
    // A separator added as the last child is taken out again, and its id becomes free for whatever
    // follows this menu.
    if (lastIsSeparator) {
        m_children.pop_back();
        SetNextId(beforeSeparator);
    }
}

void CMenu::ClearChildren()
{
    m_children.clear();
}

void CMenu::AddChild(std::unique_ptr<CMenuEntry> entry)
{
    m_children.push_back(std::move(entry));
}

// Fills the submenu before hanging it on the menu's own item. Once inserted, it belongs to the
// parent menu and is destroyed along with it.
void CMenu::InsertInto(HMENU menu)
{
    if (GetItems().empty())
        return;
    const HMENU submenu = CreatePopupMenu();
    for (const auto& child : m_children)
        child->InsertInto(submenu);
    MENUITEMINFOW& item = *GetItems().front();
    item.hSubMenu = submenu;
    (void)InsertMenuItemW(menu, item.wID, TRUE, &item);
}

// The menu's own id is not handled here; only the children can accept a command.
bool CMenu::OnMenuCommand(uint16_t id)
{
    for (const auto& child : m_children) {
        if (child->OnMenuCommand(id))
            return true;
    }
    return false;
}

bool CMenu::TrackPopup(POINT at)
{
    const HMENU popup = CreatePopupMenu();
    for (const auto& child : m_children)
        child->InsertInto(popup);
    // The result is 0 when nothing was chosen, so command ids have to start at 1 or higher.
    const BOOL chosen =
        TrackPopupMenu(popup, kTrackFlags, at.x, at.y, 0, GetDialogWindow(), nullptr);
    const bool handled = chosen != 0 && OnMenuCommand(LOWORD(static_cast<UINT>(chosen)));
    (void)DestroyMenu(popup);
    return handled;
}

bool CMenu::ShowBelow(HWND button)
{
    RECT frame{};
    (void)GetWindowRect(button, &frame);
    if (GetCaption().empty()) {
        for (const auto& child : m_children) {
            if (child->FitText(button, frame.right - frame.left))
                break;
        }
    }
    return TrackPopup(POINT{frame.left, frame.bottom});
}

CContextMenu::CContextMenu(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                           std::string layoutName, std::string helpTopic)
    : CMenu(systemUIInfo, dataMgr, dialog, std::move(layoutName), 1),
      m_helpTopic(std::move(helpTopic))
{}

// Adds no item for the menu itself, so the first child gets id 1.
void CContextMenu::Build()
{
    BuildChildren();
}

void CContextMenu::BuildChildren()
{
    IDataMgr* data = GetDataMgr();
    if (data == nullptr)
        return;
    std::list<std::string> names;
    if (!data->EnumLayout(GetName(), names, true))
        return;
    bool lastWasSeparator = false;
    for (const std::string& name : names) {
        const int32_t type = data->GetLayoutTypeID(name);
        std::unique_ptr<CMenuEntry> entry;
        if (type == kLayoutTypeMenuSeparator) {
            // Only adjacent separators are merged here; unlike in CMenu, a leading or trailing one
            // stays.
            if (lastWasSeparator)
                continue;
            entry = std::make_unique<CMenuSeparator>(GetSystemUIInfo(), data, GetDialogWindow(),
                                                     name, GetNextId());
        } else if (type == kLayoutTypeMenuItem) {
            std::string feature;
            if (!data->GetFeature(name, feature))
                feature.clear();
            if (IsHelpFeature(feature))
                entry = std::make_unique<CMenuActionHelp>(
                    GetSystemUIInfo(), data, GetDialogWindow(), name, GetNextId(), m_helpTopic);
            else if (feature == "OpenVersions")
                entry = std::make_unique<CMenuAction_OpenVersions>(
                    GetSystemUIInfo(), data, GetDialogWindow(), name, GetNextId());
            else
                entry = std::make_unique<CMenuAction>(GetSystemUIInfo(), data, GetDialogWindow(),
                                                      name, GetNextId());
        } else {
            continue;
        }
        lastWasSeparator = type == kLayoutTypeMenuSeparator;
        // The entries are constructed directly in this loop, so each must be built before its next
        // id is read, or the following entry would get the same ids.
        entry->Build();
        SetNextId(entry->GetNextId());
        AddChild(std::move(entry));
    }
}

void CMenuSeparator::BuildItems()
{
    AddItem(kItemMask, MFT_SEPARATOR, 0, nullptr);
}

bool ShowMenuBelow(CSystemUIInfo& info, IDataMgr& data, HWND dialog, const std::string& name,
                   HWND window)
{
    std::unique_ptr<CCtrlBase> made;
    try {
        made = CCtrCreator(data, info).CreateMenuEntry(dialog, kLayoutTypeMenu, name, 1);
    } catch (const std::invalid_argument&) {
        // An invalid_argument thrown while the menu is made is treated as a menu that cannot be
        // shown, not passed on to the caller.
        return false;
    }
    // A null result or an entry that is not a menu also ends in false.
    auto* menu = dynamic_cast<CMenu*>(made.get());
    return menu != nullptr && menu->ShowBelow(window);
}

bool TrackHelpMenu(CSystemUIInfo* info, IDataMgr& data, HWND dialog, const std::string& topic,
                   POINT at)
{
    std::unique_ptr<CContextMenu> menu;
    try {
        menu = std::make_unique<CContextMenu>(info, &data, dialog, "MN_ContextMenu", topic);
        menu->Build();
    } catch (const std::invalid_argument&) {
        return false;
    }
    return menu->TrackPopup(at);
}

} // namespace Qvpf
