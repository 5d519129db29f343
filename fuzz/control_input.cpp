// Fuzz target: a user's keys, characters and clicks on a dialog holding one edit, one list box,
// one drop-down combo and one drop-down-list combo, with the controls' invariants checked after.
//
// Input: pairs of bytes, an action and its argument, at most 512 pairs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSetUp.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuWindows.h"

namespace {

// This limit and the combo's are set before the first action and checked after the last, so
// neither typing nor pasting may get past them.
constexpr int kEditLimit = 40;
constexpr int kComboLimit = 30;
constexpr size_t kMaxActions = 512;
constexpr UINT kKeys[] = {VK_BACK, VK_DELETE, VK_LEFT,   VK_RIGHT,  VK_UP, VK_DOWN,  VK_HOME,
                          VK_END,  VK_TAB,    VK_RETURN, VK_ESCAPE, VK_F4, VK_PRIOR, VK_NEXT,
                          'A',     'C',       'V',       'X',       'Z'};

HWND Child(HWND parent, LPCWSTR className, DWORD style, int id, RECT r)
{
    return CreateWindowExW(0, className, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, r.left,
                           r.top, r.right - r.left, r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

// Adds "Item A" to "Item L". CheckList expects exactly these twelve, so the two numbers must
// change together.
void Fill(HWND control, UINT message)
{
    for (int i = 0; i < 12; ++i) {
        const std::u16string text = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        (void)SendMessageW(control, message, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// No action adds or removes items, so the count must still be twelve. A selection of -1 means
// none, and the view read from the control must agree with what its messages answer.
void CheckList(HWND control, UINT getCount, UINT getSelection)
{
    const LRESULT count = SendMessageW(control, getCount, 0, 0);
    const LRESULT selection = SendMessageW(control, getSelection, 0, 0);
    Check(count == 12);
    Check(selection >= -1 && selection < count);
    const QvEmu::CListView view = QvEmu::ReadList(control);
    Check(view.items.size() == static_cast<size_t>(count));
    Check(view.selection == static_cast<int>(selection));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The machine is set up once for all runs, so each run makes its own dialog and destroys it at
    // the end.
    const HWND dialog = CreateWindowExW(0, u"#32770", u"Fuzz", WS_POPUP | WS_VISIBLE | WS_CAPTION,
                                        50, 50, 420, 300, nullptr, nullptr, nullptr, nullptr);
    QvFuzz::RequireSetUp(dialog != nullptr, "the dialog window cannot be made");
    const HWND edit = Child(dialog, u"Edit", ES_AUTOHSCROLL | WS_BORDER, 1, {10, 10, 200, 32});
    const HWND list =
        Child(dialog, u"ListBox", LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 2, {10, 40, 200, 140});
    const HWND combo =
        Child(dialog, u"ComboBox", CBS_DROPDOWN | WS_VSCROLL, 3, {210, 10, 400, 150});
    const HWND pick =
        Child(dialog, u"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 4, {210, 40, 400, 180});
    // The order matters: the focus action uses all four, while the pick action starts at index 1
    // to skip the edit, which has no items.
    const HWND controls[] = {edit, list, combo, pick};
    for (HWND control : controls)
        QvFuzz::RequireSetUp(control != nullptr, "a control of the dialog cannot be made");
    (void)SendMessageW(edit, EM_LIMITTEXT, kEditLimit, 0);
    (void)SendMessageW(combo, CB_LIMITTEXT, kComboLimit, 0);
    Fill(list, LB_ADDSTRING);
    Fill(combo, CB_ADDSTRING);
    Fill(pick, CB_ADDSTRING);
    (void)QvEmu::FocusWindow(edit);

    RECT frame{};
    (void)GetWindowRect(dialog, &frame);
    // The test on i + 1 drops an odd last byte before its missing argument would be read.
    for (size_t i = 0; i + 1 < size && i / 2 < kMaxActions; i += 2) {
        const uint8_t action = data[i], argument = data[i + 1];
        switch (action % 6) {
        // Any value from 0 to 255 is typed, control characters included.
        case 0:
            (void)QvEmu::TypeText(std::u16string(1, static_cast<char16_t>(argument)));
            break;
        // What the action selector leaves over supplies the third argument: action 13 is 13 % 6 =
        // 1, a key press, with 13 / 6 = 2 passed along.
        case 1:
            (void)QvEmu::PressKey(kKeys[argument % std::size(kKeys)], (action / 6) % 8);
            break;
        case 2: {
            // The argument names a cell of a 16 by 16 grid over the window, title bar included.
            // Argument 37 is column 5, row 2, so the click lands 130 right and 38 down; the
            // farthest cell, at 390 and 285, is still inside 420 by 300.
            const POINT at{frame.left + (argument % 16) * 26, frame.top + (argument / 16) * 19};
            (void)QvEmu::ClickAt(at);
            break;
        }
        case 3:
            (void)QvEmu::FocusWindow(controls[argument % 4]);
            break;
        // The item runs from -1 to 12, one step beyond the list at either end: argument 0 asks the
        // list box for -1 and argument 39 asks it for 12.
        case 4:
            (void)QvEmu::PickItem(controls[1 + argument % 3], argument / 3 % 14 - 1);
            break;
        // Even arguments undo in the edit, odd ones show or hide the combo's list: 3 / 2 % 2 = 1
        // opens it, 1 / 2 % 2 = 0 closes it.
        default:
            (void)SendMessageW(argument % 2 == 0 ? edit : combo,
                               argument % 2 == 0 ? EM_UNDO : CB_SHOWDROPDOWN, argument / 2 % 2, 0);
            break;
        }
        (void)QvEmu::PumpMessages();
    }

    const QvEmu::CEditView text = QvEmu::ReadEdit(edit);
    Check(text.text.size() <= static_cast<size_t>(kEditLimit));
    // The selection is kept in order and within the text, also after an undo or a deletion has
    // shortened it.
    Check(text.selStart <= text.selEnd && text.selEnd <= text.text.size());
    Check(text.caret <= text.text.size());
    Check(GetWindowTextLengthW(edit) == static_cast<int>(text.text.size()));
    CheckList(list, LB_GETCOUNT, LB_GETCURSEL);
    CheckList(combo, CB_GETCOUNT, CB_GETCURSEL);
    CheckList(pick, CB_GETCOUNT, CB_GETCURSEL);
    // Picking an item copies at most six characters, well below the limit, so a longer text could
    // only come from input that ignored it.
    Check(QvEmu::ReadList(combo).editText.size() <= static_cast<size_t>(kComboLimit));
    (void)DestroyWindow(dialog);
    (void)QvEmu::PumpMessages();
    return 0;
}
