// A parent for the common-control tests: it records each WM_NOTIFY as it comes (the records are
// gone once the control returns) and may answer one by a test's rule.
#pragma once

#include <functional>
#include <vector>

#include "platform/WinCommCtrl.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuWindows.h"
#include "tests/platform/user/WindowProbe.h"

namespace QvTest {

// Gives control tests a parent window whose WM_NOTIFY traffic can be checked afterwards. The
// constructor installs a handler that turns each notification into a CNote, lets Fill copy the
// control-specific part while the pointer is still valid, stores the record and then asks the
// optional rule for the reply. Handler() is shared with the probe, so a second live CControlParent
// would take over the first one's messages.
struct CNote
{
    UINT code = 0;
    HWND from = nullptr;
    UINT_PTR id = 0;
    // Tree views: the action and both items.
    UINT action = 0;
    HTREEITEM oldItem = nullptr;
    HTREEITEM newItem = nullptr;
    UINT newState = 0;
    // List views: the item and its states; up-downs: position and delta; keys: the key.
    int item = -1;
    UINT oldStates = 0;
    UINT newStates = 0;
    UINT changed = 0;
    int pos = 0;
    int delta = 0;
    WORD key = 0;
};

struct CControlParent
{
    // The handler captures this, so the object must stay where it was built; do not copy or move
    // it.
    CControlParent()
    {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
        (void)InitCommonControlsEx(&init);
        // Made before the handler is set, so the handler can compare against a known parent and
        // sees nothing of the creation.
        parent = probe.Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 420});
        Handler() = [this](HWND w, UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
            if (w != parent || message != WM_NOTIFY)
                return false;
            const auto* head = reinterpret_cast<const NMHDR*>(lParam);
            CNote n;
            n.code = head->code;
            n.from = head->hwndFrom;
            n.id = head->idFrom;
            // Fill reads n.code, so the header fields have to be copied first.
            Fill(n, head);
            // Stored before the rule runs, so a rule that looks at notes finds the current one
            // last. The rule gets the local copy, which stays valid even if it clears notes.
            notes.push_back(n);
            *result = answer ? answer(n) : 0;
            return true;
        };
    }
    ~CControlParent()
    {
        // Removed first, so notifications sent while the controls are torn down are neither
        // recorded nor answered.
        Handler() = nullptr;
        (void)DestroyWindow(parent);
    }

    // The control in the dialogs' font, as a dialog would make it.
    HWND Make(LPCWSTR className, DWORD style, RECT r, int id = 7) const
    {
        const HWND w = CreateWindowExW(0, className, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style,
                                       r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                       reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                                       nullptr);
        if (w != nullptr)
            (void)SendMessageW(w, WM_SETFONT,
                               reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return w;
    }
    std::vector<UINT> Codes(std::initializer_list<UINT> skip = {NM_SETFOCUS, NM_KILLFOCUS}) const
    {
        // Keeps arrival order. A caller's skip list replaces the default one, so Codes({NM_CLICK})
        // does report focus changes.
        std::vector<UINT> out;
        for (const CNote& n : notes)
            if (std::find(skip.begin(), skip.end(), n.code) == skip.end())
                out.push_back(n.code);
        return out;
    }
    static void Fill(CNote& n, const NMHDR* head);

    CProbeClass probe;
    HWND parent = nullptr;
    std::vector<CNote> notes;
    std::function<LRESULT(const CNote&)> answer;
};

inline void CControlParent::Fill(CNote& n, const NMHDR* head)
{
    const HWND from = head->hwndFrom;
    WCHAR name[40]{};
    (void)GetClassNameW(from, name, 40);
    const std::u16string cls(name);
    if (cls == u"SysTreeView32") {
        // Tested before the range below, because TVN_KEYDOWN lies inside that range but carries a
        // different structure.
        if (n.code == TVN_KEYDOWN) {
            n.key = reinterpret_cast<const NMTVKEYDOWN*>(head)->wVKey;
        } else if (n.code <= TVN_FIRST && n.code > TVN_FIRST - 100) {
            const auto* t = reinterpret_cast<const NMTREEVIEWW*>(head);
            n.action = t->action;
            n.oldItem = t->itemOld.hItem;
            n.newItem = t->itemNew.hItem;
            n.newState = t->itemNew.state;
        }
    } else if (cls == u"SysListView32") {
        if (n.code == LVN_KEYDOWN) {
            n.key = reinterpret_cast<const NMLVKEYDOWN*>(head)->wVKey;
        } else if (n.code == LVN_ITEMCHANGING || n.code == LVN_ITEMCHANGED ||
                   n.code == LVN_DELETEITEM || n.code == NM_CLICK || n.code == NM_DBLCLK ||
                   n.code == NM_RCLICK) {
            // The click codes carry NMITEMACTIVATE, whose leading members match NMLISTVIEW, so one
            // cast serves them all.
            const auto* l = reinterpret_cast<const NMLISTVIEW*>(head);
            n.item = l->iItem;
            n.oldStates = l->uOldState;
            n.newStates = l->uNewState;
            n.changed = l->uChanged;
        }
    } else if (cls == u"msctls_updown32" && n.code == UDN_DELTAPOS) {
        const auto* u = reinterpret_cast<const NMUPDOWN*>(head);
        n.pos = u->iPos;
        n.delta = u->iDelta;
    }
}

} // namespace QvTest
