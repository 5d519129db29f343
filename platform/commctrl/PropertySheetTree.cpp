// The common UI's tree page: OPTITEM records shown in a "SysTreeView32" by their Level, with
// their selections and extensions, the owner's callback for each reason and the actions it
// answers, and the hooks that act on the page as a user.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/WinMemory.h"
#include "platform/base/BoundaryGuard.h"
#include "platform/commctrl/internal/PropertySheets.h"
#include "platform/emu/EmuWindows.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/DialogTemplate.h"

namespace QvPlatform {

using QvEmu::CTreePageSource;
using QvEmu::kMaxTreeOptions;
using QvEmu::kMaxTreeText;

namespace {

// Describe writes this id into the template and Attach looks the tree up by it, so both must use
// the same value.
constexpr DWORD kTreeId = 0x3031;
// The core's standard page, in dialog units.
constexpr short kPageWidth = 252;
// Describe uses these sizes for the dialog and, less kPageMargin on each side, for the tree: 252 -
// 14 = 238 wide and 218 - 14 = 204 high.
constexpr short kPageHeight = 218;
constexpr short kPageMargin = 7;
// The most callbacks a page remembers for the hooks.
constexpr size_t kMaxKeptCallbacks = 4096;

// Declared ahead because Describe stores its address, while its body needs the complete CTreePage
// class.
INT_PTR CALLBACK TreePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Checks the sizes and the option array of a type before other code indexes into it. A null type
// is accepted, since an item may have no selection at all; callers must still test for null.
bool TypeValid(const OPTTYPE* type)
{
    if (type == nullptr)
        return true;
    // Count is bounded and the array pointer checked here, before the loop below reads the
    // entries.
    if (type->cbSize != sizeof(OPTTYPE) || type->Count > kMaxTreeOptions ||
        (type->Count > 0 && type->pOptParam == nullptr))
        return false;
    for (WORD k = 0; k < type->Count; ++k)
        if (type->pOptParam[k].cbSize != sizeof(OPTPARAM))
            return false;
    return true;
}

// Checks the item's own size first, because no other field can be relied on if the layout differs.
bool ItemValid(const OPTITEM& item)
{
    if (item.cbSize != sizeof(OPTITEM) || !TypeValid(item.pOptType))
        return false;
    // OPTIF_EXT_IS_EXTPUSH tells which extension pointer is in use, so the structure is read as an
    // EXTPUSH or an EXTCHKBOX accordingly. A null extension is valid and means the item has none.
    if ((item.Flags & OPTIF_EXT_IS_EXTPUSH) != 0)
        return item.pExtPush == nullptr || item.pExtPush->cbSize == sizeof(EXTPUSH);
    return item.pExtChkBox == nullptr || item.pExtChkBox->cbSize == sizeof(EXTCHKBOX);
}

// A caller's text; a string id (which the page does not load) shows nothing.
std::u16string Text(LPCWSTR text)
{
    // An integer resource id travels in the pointer itself, so it must be caught before anything
    // reads it as a string.
    if (text == nullptr || IS_INTRESOURCE(text))
        return {};
    return CallerText(text, kMaxTreeText);
}

// For these types Sel is an index into pOptParam, which is why SelectionText and Change both bound
// it by Count.
bool IsListType(BYTE type)
{
    return type == TVOT_2STATES || type == TVOT_3STATES || type == TVOT_LISTBOX ||
           type == TVOT_COMBOBOX;
}

// For these types Sel is the number itself. Entry 0 of pOptParam supplies the text shown after it,
// and entry 1 the range that Change enforces: IconID is the lowest value, lParam the highest.
bool IsNumberType(BYTE type)
{
    return type == TVOT_UDARROW || type == TVOT_TRACKBAR || type == TVOT_SCROLLBAR;
}

// What the item's selection shows; empty for an index outside its options.
std::u16string SelectionText(const OPTITEM& item)
{
    const OPTTYPE* type = item.pOptType;
    if (type == nullptr || !TypeValid(type))
        return {};
    if (IsListType(type->Type)) {
        // Sel is signed, so a negative value needs its own test before it is used as an index.
        if (item.Sel < 0 || item.Sel >= static_cast<LONG>(type->Count))
            return {};
        return Text(type->pOptParam[item.Sel].pData);
    }
    if (IsNumberType(type->Type)) {
        std::u16string text;
        for (char c : std::to_string(item.Sel))
            text.push_back(static_cast<char16_t>(c));
        // The unit is added only when it has text, which avoids a trailing space. Sel 3 with the
        // unit "copies" gives "3 copies"; without a unit it gives "3".
        if (type->Count > 0 && !Text(type->pOptParam[0].pData).empty())
            text += u" " + Text(type->pOptParam[0].pData);
        return text;
    }
    if (type->Type == TVOT_CHKBOX && type->Count > 0)
        return (item.Sel != 0 ? u"[x] " : u"[ ] ") + Text(type->pOptParam[0].pData);
    // Other types, push buttons among them, have no selection to show, and ItemText then leaves
    // out the colon.
    return {};
}

// Builds the label as name, selection and extension. Name "Copies", selection "3 copies" and a
// checked extension "Collate" give "Copies: 3 copies [x] Collate".
std::u16string ItemText(const OPTITEM& item)
{
    // An invalid item still shows its name if its size matches, since pName is then where it is
    // expected. With another size nothing in it is read and the label is empty.
    if (!ItemValid(item))
        return Text(item.cbSize == sizeof(OPTITEM) ? item.pName : nullptr);
    std::u16string text = Text(item.pName);
    const std::u16string sel = SelectionText(item);
    if (!sel.empty())
        text += u": " + sel;
    // A hidden extension adds nothing. Otherwise the flag picks the push button or the check box,
    // and a null pointer for the chosen kind also adds nothing.
    if ((item.Flags & OPTIF_EXT_HIDE) == 0) {
        if ((item.Flags & OPTIF_EXT_IS_EXTPUSH) != 0 && item.pExtPush != nullptr)
            text += u" [" + Text(item.pExtPush->pTitle) + u"...]";
        else if ((item.Flags & OPTIF_EXT_IS_EXTPUSH) == 0 && item.pExtChkBox != nullptr)
            text += ((item.Flags & OPTIF_ECB_CHECKED) != 0 ? u" [x] " : u" [ ] ") +
                    Text(item.pExtChkBox->pTitle);
    }
    return text;
}

} // namespace

// One tree page, working directly on the owner's OPTITEM array: selections and flags are written
// into it, so the array must outlive the page. Describe comes first, then Attach once the dialog
// exists; user actions and notifications then go through Call, whose answer may refresh the tree.
class CTreePage
{
public:
    explicit CTreePage(CTreePageSource source) : m_source(std::move(source)) {}
    ~CTreePage()
    {
        // The template is freed only with the page object, since the page description refers to
        // this memory rather than to a copy made here.
        if (m_template != nullptr)
            (void)GlobalFree(m_template);
    }
    // Copying is barred because the object owns m_template and its address is stored in the page's
    // lParam.
    CTreePage(const CTreePage&) = delete;
    CTreePage& operator=(const CTreePage&) = delete;

    // The page's description: the layer's own template, this page as lParam.
    bool Describe(PROPSHEETPAGEW& desc)
    {
        CDialogTemplate t;
        t.extended = true;
        t.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
        t.face = u"MS Shell Dlg";
        t.pointSize = 8;
        t.weight = 400;
        t.cx = kPageWidth;
        t.cy = kPageHeight;
        t.title = m_source.title;
        CDialogItemTemplate tree;
        tree.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS |
                     TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
        tree.x = kPageMargin;
        tree.y = kPageMargin;
        tree.cx = kPageWidth - 2 * kPageMargin;
        tree.cy = kPageHeight - 2 * kPageMargin;
        tree.id = kTreeId;
        tree.className.text = WC_TREEVIEWW;
        t.items.push_back(tree);
        const std::string bytes = WriteDialogTemplateEx(t);
        // GMEM_FIXED makes the returned handle the memory address itself, so it can be copied into
        // and used as pResource without GlobalLock.
        m_template = GlobalAlloc(GMEM_FIXED, bytes.size());
        if (m_template == nullptr)
            return false;
        std::memcpy(m_template, bytes.data(), bytes.size());
        desc.dwSize = sizeof(desc);
        desc.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
        desc.pResource = m_template;
        // The title pointer refers into m_source, so it stays good only while this object lives
        // and the title is left unchanged.
        desc.pszTitle = m_source.title.c_str();
        desc.pfnDlgProc = TreePageProc;
        // TreePageProc gets this pointer back at WM_INITDIALOG, so the object must not move after
        // this.
        desc.lParam = reinterpret_cast<LPARAM>(this);
        return true;
    }

    void Attach(HWND page)
    {
        m_page = page;
        m_tree = GetDlgItem(page, static_cast<int>(kTreeId));
        Build();
    }

    [[nodiscard]] HWND Tree() const { return m_tree; }
    [[nodiscard]] const std::vector<QvEmu::CTreeCallback>& Calls() const { return m_calls; }
    // Gives null for an index out of range and also before the first Build, when m_shown is still
    // empty.
    [[nodiscard]] HTREEITEM Shown(size_t item) const
    {
        return item < m_shown.size() ? m_shown[item] : nullptr;
    }

    // The tree again from the items: hidden items and their children left out, each item under
    // the nearest item before it of a lower Level, expanded unless it asks to be collapsed.
    void Build()
    {
        if (m_tree == nullptr)
            return;
        // Deleting and inserting items can make the tree report selection changes. While this is
        // set, Notified ignores them, so a rebuild neither moves m_focus nor calls the owner.
        m_building = true;
        (void)SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        // Old handles died with the deletion above, so each entry is reset before new ones are
        // stored.
        m_shown.assign(m_source.count, nullptr);
        HTREEITEM root = TVI_ROOT;
        // The caption node carries -1 as its parameter. Converted to size_t that is larger than
        // any item count, so selecting the caption is not taken for an item.
        if (!m_source.rootCaption.empty())
            root = Insert(TVI_ROOT, m_source.rootCaption, static_cast<LPARAM>(-1));
        // A stack of the shown items that can still take children, with levels rising towards the
        // back. For levels 0, 1, 2, 1 the last item pops the 2 and the earlier 1, and lands under
        // the 0.
        std::vector<std::pair<int, HTREEITEM>> parents;
        int hiddenBelow = -1; // the level of a hidden item whose children are left out
        for (size_t i = 0; i < m_source.count; ++i) {
            const OPTITEM& item = m_source.items[i];
            const int level = item.Level;
            // With an item hidden at level 1, following items of level 2 or more are skipped. The
            // next item of level 1 or 0 ends the skipping and is judged by its own flag.
            if (hiddenBelow >= 0 && level > hiddenBelow)
                continue;
            hiddenBelow = -1;
            while (!parents.empty() && parents.back().first >= level)
                parents.pop_back();
            if ((item.Flags & OPTIF_HIDE) != 0) {
                hiddenBelow = level;
                continue;
            }
            const HTREEITEM parent = parents.empty() ? root : parents.back().second;
            m_shown[i] = Insert(parent, ItemText(item), static_cast<LPARAM>(i));
            // An item that failed to insert is not made a parent; its children go under the
            // nearest shown item of a lower level.
            if (m_shown[i] != nullptr)
                parents.emplace_back(level, m_shown[i]);
        }
        if (root != TVI_ROOT)
            (void)SendMessageW(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
        // Expansion waits for a second pass, because an item has no children to expand at the
        // moment it is inserted.
        for (size_t i = 0; i < m_source.count; ++i)
            if (m_shown[i] != nullptr && (m_source.items[i].Flags & OPTIF_COLLAPSE) == 0)
                (void)SendMessageW(m_tree, TVM_EXPAND, TVE_EXPAND,
                                   reinterpret_cast<LPARAM>(m_shown[i]));
        m_building = false;
    }

    // The items the owner marked OPTIF_CHANGED shown again, the mark cleared.
    void ShowChanged()
    {
        bool rebuild = false;
        for (size_t i = 0; i < m_source.count; ++i) {
            OPTITEM& item = m_source.items[i];
            if ((item.Flags & OPTIF_CHANGED) == 0)
                continue;
            item.Flags &= ~static_cast<DWORD>(OPTIF_CHANGED);
            // The two sides differ when a shown item is now to be hidden, or an item that is not
            // shown is no longer marked hidden. Changing one label cannot fix that, so the tree is
            // rebuilt once, after all marks have been cleared.
            if (((item.Flags & OPTIF_HIDE) != 0) != (m_shown[i] == nullptr)) {
                rebuild = true;
                continue;
            }
            ShowText(i);
        }
        if (rebuild)
            Build();
    }

    // The owner's answer honoured: the items re-read as it asks.
    void Act(LONG action)
    {
        switch (action) {
        case CPSUICB_ACTION_OPTIF_CHANGED:
            ShowChanged();
            break;
        case CPSUICB_ACTION_REINIT_ITEMS:
        case CPSUICB_ACTION_ITEMS_APPLIED:
            // Build reads every item afresh, so pending marks are cleared first; otherwise a later
            // OPTIF_CHANGED answer would handle them again.
            for (size_t i = 0; i < m_source.count; ++i)
                m_source.items[i].Flags &= ~static_cast<DWORD>(OPTIF_CHANGED);
            Build();
            break;
        default:
            break;
        }
    }

    // The owner's callback for the item; NONE without one.
    LONG Call(WORD reason, size_t item, LONG oldSel = 0)
    {
        // The bounds test also covers a page with no items, where m_focus is 0 and the count is 0
        // as well.
        if (!m_source.callback || item >= m_source.count)
            return CPSUICB_ACTION_NONE;
        CPSUICBPARAM call{};
        call.cbSize = sizeof(call);
        call.Reason = reason;
        call.hDlg = m_page;
        call.pOptItem = m_source.items;
        call.cOptItem = static_cast<WORD>(m_source.count);
        call.pCurItem = &m_source.items[item];
        call.OldSel = oldSel;
        // A nonzero value for the whole page wins; otherwise the current item's own UserData is
        // passed.
        call.UserData = m_source.userData != 0 ? m_source.userData : call.pCurItem->UserData;
        const LONG action = m_source.callback(call);
        // Once the record is full, the owner is still called and answered, but later calls are no
        // longer kept.
        if (m_calls.size() < kMaxKeptCallbacks)
            m_calls.push_back({reason, item, oldSel, action});
        // The answer is carried out before returning, so the tree may have been rebuilt and
        // handles taken from Shown earlier may be stale.
        Act(action);
        return action;
    }

    // An item's own reason, for an item that asks for callbacks.
    LONG CallItem(WORD reason, size_t item, LONG oldSel = 0)
    {
        // The index is not checked before this read, so callers must pass one below
        // m_source.count. Page-wide reasons go straight to Call and do not depend on this flag.
        if ((m_source.items[item].Flags & OPTIF_CALLBACK) == 0)
            return CPSUICB_ACTION_NONE;
        return Call(reason, item, oldSel);
    }

    // The page's notifications: its answer, or nullopt to leave the message to the dialog.
    std::optional<LRESULT> Notified(const NMHDR& head)
    {
        // Notifications from the tree always return nullopt, so the control's default handling
        // goes on.
        if (head.hwndFrom == m_tree) {
            if (head.code == TVN_SELCHANGEDW && !m_building) {
                const auto& note = reinterpret_cast<const NMTREEVIEWW&>(head);
                const auto item = static_cast<size_t>(note.itemNew.lParam);
                if (item < m_source.count) {
                    // Focus is recorded even if the item asks for no callbacks, because the
                    // SETACTIVE and APPLYNOW calls pass it as the current item.
                    m_focus = item;
                    (void)CallItem(CPSUICB_REASON_OPTITEM_SETFOCUS, item);
                }
            }
            return std::nullopt;
        }
        switch (head.code) {
        case PSN_SETACTIVE:
            (void)Call(CPSUICB_REASON_SETACTIVE, m_focus);
            return 0;
        case PSN_APPLY:
            // Only CPSUICB_ACTION_NO_APPLY_EXIT refuses the apply and keeps the sheet on this
            // page; any other answer, including NONE without a callback, lets it go ahead.
            return Call(CPSUICB_REASON_APPLYNOW, m_focus) == CPSUICB_ACTION_NO_APPLY_EXIT
                       ? PSNRET_INVALID_NOCHANGEPAGE
                       : PSNRET_NOERROR;
        default:
            return std::nullopt;
        }
    }

    // Whether the user may act on the item now.
    [[nodiscard]] bool Usable(size_t item) const
    {
        // Shown comes back null for items hidden themselves or below a hidden one. ItemValid runs
        // again here since the owner can alter the array after the page was created.
        return item < m_source.count && Shown(item) != nullptr && ItemValid(m_source.items[item]) &&
               (m_source.items[item].Flags & OPTIF_DISABLED) == 0;
    }

    // Applies a selection as the user would. It returns false when the value or item is refused,
    // and true when the item ends up holding sel, even if nothing had to change.
    bool Change(size_t index, LONG sel)
    {
        if (!Usable(index) || !m_source.mayChange)
            return false;
        OPTITEM& item = m_source.items[index];
        const OPTTYPE* type = item.pOptType;
        if (type == nullptr)
            return false;
        if (IsListType(type->Type)) {
            // The bounds come first so the option's flags are read only for an existing entry.
            // Hidden and disabled options cannot be chosen.
            if (sel < 0 || sel >= static_cast<LONG>(type->Count) ||
                (type->pOptParam[sel].Flags & (OPTPF_HIDE | OPTPF_DISABLED)) != 0)
                return false;
        } else if (IsNumberType(type->Type)) {
            // Without a second entry there is no range, so every value is refused. With IconID 1
            // and lParam 999, both 1 and 999 pass while 0 and 1000 are refused.
            if (type->Count < 2 || sel < static_cast<LONG>(type->pOptParam[1].IconID) ||
                sel > static_cast<LONG>(type->pOptParam[1].lParam))
                return false;
        } else if (type->Type != TVOT_CHKBOX || (sel != 0 && sel != 1)) {
            return false;
        }
        const LONG old = item.Sel;
        // Choosing the current value again succeeds silently: no change mark, no message to the
        // sheet and no callback.
        if (sel == old)
            return true;
        // The new value is stored and shown before the owner is called, so the callback sees it in
        // the item and gets the former one as OldSel.
        item.Sel = sel;
        Changed(index);
        (void)CallItem(CPSUICB_REASON_SEL_CHANGED, index, old);
        return true;
    }

    // Unlike Change and Toggle, this does not ask for mayChange, as pressing a button alters no
    // selection here. True means the press was accepted, even if the item takes no callbacks.
    bool Push(size_t index)
    {
        if (!Usable(index) || m_source.items[index].pOptType == nullptr ||
            m_source.items[index].pOptType->Type != TVOT_PUSHBUTTON)
            return false;
        (void)CallItem(CPSUICB_REASON_PUSHBUTTON, index);
        return true;
    }

    bool PushExtension(size_t index)
    {
        if (!Usable(index))
            return false;
        const OPTITEM& item = m_source.items[index];
        // The flag is tested along with the pointer, since pExtPush is meaningful only when the
        // extension is a push button.
        if ((item.Flags & OPTIF_EXT_IS_EXTPUSH) == 0 || item.pExtPush == nullptr ||
            (item.Flags & (OPTIF_EXT_HIDE | OPTIF_EXT_DISABLED)) != 0)
            return false;
        (void)CallItem(CPSUICB_REASON_EXTPUSH, index);
        return true;
    }

    bool Toggle(size_t index)
    {
        if (!Usable(index) || !m_source.mayChange)
            return false;
        OPTITEM& item = m_source.items[index];
        if ((item.Flags & OPTIF_EXT_IS_EXTPUSH) != 0 || item.pExtChkBox == nullptr ||
            (item.Flags & (OPTIF_EXT_HIDE | OPTIF_EXT_DISABLED)) != 0)
            return false;
        // Flips just the check bit; Sel and the other flags stay as they are.
        item.Flags ^= OPTIF_ECB_CHECKED;
        Changed(index);
        (void)CallItem(CPSUICB_REASON_ECB_CHANGED, index);
        return true;
    }

private:
    HTREEITEM Insert(HTREEITEM parent, const std::u16string& text, LPARAM param)
    {
        // TVINSERTSTRUCTW takes a writable text pointer, so a local copy provides one for the
        // length of the message.
        std::u16string keep = text;
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = keep.data();
        // The item's index is stored as its parameter, which is how Notified finds the item from a
        // tree notification.
        insert.item.lParam = param;
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }

    void ShowText(size_t index)
    {
        // Items left out of the tree have no handle to update; their text is built when a rebuild
        // shows them.
        if (m_shown[index] == nullptr)
            return;
        std::u16string text = ItemText(m_source.items[index]);
        TVITEMW item{};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = m_shown[index];
        item.pszText = text.data();
        (void)SendMessageW(m_tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }

    // A user's change: the item marks it, shows it, and the sheet enables Apply.
    void Changed(size_t index)
    {
        // CHANGEONCE is a separate mark from OPTIF_CHANGED, which ShowChanged clears; nothing in
        // this class removes it.
        m_source.items[index].Flags |= OPTIF_CHANGEONCE;
        ShowText(index);
        if (const HWND sheet = GetParent(m_page))
            (void)SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(m_page), 0);
    }

    CTreePageSource m_source;
    HGLOBAL m_template = nullptr;
    HWND m_page = nullptr;
    HWND m_tree = nullptr;
    std::vector<HTREEITEM> m_shown; // per item; null for one not shown
    std::vector<QvEmu::CTreeCallback> m_calls;
    // The item last selected in the tree, starting with the first.
    size_t m_focus = 0;
    bool m_building = false;
};

namespace {

INT_PTR CALLBACK TreePageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto* desc = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        // The pointer is put in DWLP_USER before Attach fills the tree, so notifications sent
        // during the filling can already find the page object.
        auto* tree = reinterpret_cast<CTreePage*>(desc->lParam);
        (void)SetWindowLongPtrW(page, DWLP_USER, desc->lParam);
        tree->Attach(page);
        return TRUE;
    }
    if (message != WM_NOTIFY || lParam == 0)
        return FALSE;
    CTreePage* tree = TreePageOf(page);
    if (tree == nullptr)
        return FALSE;
    const std::optional<LRESULT> answer = tree->Notified(*reinterpret_cast<const NMHDR*>(lParam));
    if (!answer)
        return FALSE;
    (void)SetWindowLongPtrW(page, DWLP_MSGRESULT, *answer);
    // A dialog procedure returns only whether it handled the message; the sheet reads the actual
    // answer from DWLP_MSGRESULT, set just before.
    return TRUE;
}

} // namespace

CTreePage* TreePageOf(HWND page)
{
    // DWLP_USER holds a CTreePage pointer only in dialogs run by TreePageProc, so the procedure is
    // compared before the value is cast. Before WM_INITDIALOG the slot is still zero and the
    // result is null.
    if (page == nullptr || !IsWindow(page) ||
        reinterpret_cast<DLGPROC>(GetWindowLongPtrW(page, DWLP_DLGPROC)) != TreePageProc)
        return nullptr;
    return reinterpret_cast<CTreePage*>(GetWindowLongPtrW(page, DWLP_USER));
}

} // namespace QvPlatform

namespace QvEmu {

using QvPlatform::TreePageOf;

// An empty list is valid even with a null pointer; one bad item rejects the whole list.
bool TreeItemsValid(const OPTITEM* items, size_t count)
{
    if (count > 0 && items == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!QvPlatform::ItemValid(items[i]))
            return false;
    return true;
}

HPROPSHEETPAGE CreateTreePage(CTreePageSource source)
{
    if (source.count > kMaxTreeItems || !TreeItemsValid(source.items, source.count)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Held by a shared pointer so that each early return frees the object and its template.
    auto tree = std::make_shared<QvPlatform::CTreePage>(std::move(source));
    PROPSHEETPAGEW desc{};
    if (!tree->Describe(desc))
        return nullptr;
    const HPROPSHEETPAGE page = CreatePropertySheetPageW(&desc);
    // The page handle takes over ownership, which keeps the template, the title and the lParam
    // pointer valid for as long as it holds the object.
    if (page != nullptr)
        page->tree = std::move(tree);
    return page;
}

std::vector<CTreeCallback> TreePageCallbacks(HWND page)
{
    const QvPlatform::CTreePage* tree = TreePageOf(page);
    // Returns a copy, so later callbacks do not alter what the caller holds. A window that is not
    // a tree page gives an empty list.
    return tree != nullptr ? tree->Calls() : std::vector<CTreeCallback>{};
}

HWND TreePageTree(HWND page)
{
    const QvPlatform::CTreePage* tree = TreePageOf(page);
    return tree != nullptr ? tree->Tree() : nullptr;
}

HTREEITEM TreePageItem(HWND page, size_t item)
{
    const QvPlatform::CTreePage* tree = TreePageOf(page);
    return tree != nullptr ? tree->Shown(item) : nullptr;
}

bool FocusTreePageItem(HWND page, size_t item)
{
    QvPlatform::CTreePage* tree = TreePageOf(page);
    if (tree == nullptr || !tree->Usable(item))
        return false;
    // Goes through the tree control instead of setting m_focus, which changes only when the tree
    // reports the new selection to Notified.
    return ClickTreeItem(tree->Tree(), tree->Shown(item), false);
}

// This hook and those below return false both for a window that is not a tree page and for an
// action the page refuses.
bool ChangeTreePageItem(HWND page, size_t item, LONG sel)
{
    QvPlatform::CTreePage* tree = TreePageOf(page);
    return tree != nullptr && tree->Change(item, sel);
}

bool PushTreePageItem(HWND page, size_t item)
{
    QvPlatform::CTreePage* tree = TreePageOf(page);
    return tree != nullptr && tree->Push(item);
}

bool PushTreePageExtension(HWND page, size_t item)
{
    QvPlatform::CTreePage* tree = TreePageOf(page);
    return tree != nullptr && tree->PushExtension(item);
}

bool ToggleTreePageCheck(HWND page, size_t item)
{
    QvPlatform::CTreePage* tree = TreePageOf(page);
    return tree != nullptr && tree->Toggle(item);
}

} // namespace QvEmu
