// qvhost's run through the standard controls, a popup menu and a file-open dialog.
#include "tools/qvhost/ControlsReport.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "platform/WinCommDlg.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuDialogs.h"
#include "platform/emu/EmuWindows.h"

namespace QvHost {
namespace {

// Drives a dialog built in memory with emulated typing, picks and keys, then runs a popup menu and
// the file, colour and font choosers from scripted answers. ControlsProc fills the dialog, paints
// its tray list and adds notification names to the list in Notes(); PrintStep prints and empties
// that list, so messages are pumped before each call. The menu and choosers wait for a user, so
// their answers are scripted beforehand and what was shown is read from the emulator's record
// afterwards. ShowControls stops at the first part that fails.
enum : WORD
{
    kJobName = 1001,
    kPaper = 1002,
    kTray = 1003
};
// With TPM_RETURNCMD the menu call returns one of these ids, or 0 when nothing is chosen, so none
// of them may be 0.
enum : UINT
{
    kCopy = 40001,
    kA4 = 40002,
    kLetter = 40003,
    kHelp = 40004
};

// A classic dialog template in memory, with items by their class atoms.
class CTemplate
{
public:
    // Writes the header in the order the dialog manager reads it: style, extended style, item
    // count, position and size, menu, class, caption, font. The count is not updated by Item, so
    // it must equal the number of Item calls that follow.
    CTemplate(std::u16string_view caption, short cx, short cy, WORD items)
    {
        // DS_SETFONT promises a point size and a face name after the caption; without them the
        // items would be read from the wrong place.
        Long(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
        Long(0);
        m_words.push_back(items);
        for (short v : {short{0}, short{0}, cx, cy})
            m_words.push_back(static_cast<WORD>(v));
        m_words.push_back(0); // no menu
        m_words.push_back(0); // the dialog class
        Text(caption);
        m_words.push_back(8);
        Text(u"MS Shell Dlg");
    }
    // Appends one control. The rectangle comes as edges in dialog units and is stored as position
    // and size: {60, 7, 205, 21} becomes x 60, y 7, width 145, height 14.
    void Item(WORD atom, WORD id, std::u16string_view text, RECT r, DWORD style)
    {
        // Each item has to start on a 4-byte boundary. The vector holds 2-byte words, so an odd
        // count needs one word of padding.
        if (m_words.size() % 2 != 0)
            m_words.push_back(0);
        Long(WS_CHILD | WS_VISIBLE | style);
        Long(0);
        for (LONG v : {r.left, r.top, r.right - r.left, r.bottom - r.top})
            m_words.push_back(static_cast<WORD>(v));
        m_words.push_back(id);
        // 0xFFFF says that the class follows as an atom and not as a string.
        m_words.push_back(0xFFFF);
        m_words.push_back(atom);
        Text(text);
        m_words.push_back(0); // no creation data
    }
    // The pointer holds until the next Item call, which may move the vector, and no longer than
    // the template itself.
    const void* Data() const { return m_words.data(); }

private:
    // The low word goes first, which is how a DWORD lies in memory on a little-endian machine.
    void Long(DWORD v)
    {
        m_words.push_back(static_cast<WORD>(v & 0xFFFF));
        m_words.push_back(static_cast<WORD>(v >> 16));
    }
    // Ends the text with a zero word, which the view does not bring along; an empty text is just
    // that zero.
    void Text(std::u16string_view text)
    {
        m_words.insert(m_words.end(), text.begin(), text.end());
        m_words.push_back(0);
    }
    std::vector<WORD> m_words;
};

// The predefined atoms for the standard window classes; 0x0084, the scroll bar, is left out.
constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kListBox = 0x0083,
               kComboBox = 0x0085;

// A character array passed here becomes a view that ends at its first zero, so the unused rest of
// a buffer is not converted.
std::string Narrow(std::u16string_view text)
{
    return Qvpf::WideToUtf8(std::u16string(text));
}

// The control is checked before the code because the classes share numbers: code 1 is
// CBN_SELCHANGE from the combo but LBN_SELCHANGE from the list. An unknown code of these three
// controls still shows, with a question mark, while any other control gives null and is not
// recorded.
const char* NotificationName(WORD id, WORD code)
{
    if (id == kJobName) {
        switch (code) {
        case EN_SETFOCUS:
            return "EN_SETFOCUS";
        case EN_KILLFOCUS:
            return "EN_KILLFOCUS";
        case EN_CHANGE:
            return "EN_CHANGE";
        case EN_UPDATE:
            return "EN_UPDATE";
        case EN_MAXTEXT:
            return "EN_MAXTEXT";
        default:
            return "EN_?";
        }
    }
    if (id == kPaper) {
        switch (code) {
        case CBN_SELCHANGE:
            return "CBN_SELCHANGE";
        case CBN_SETFOCUS:
            return "CBN_SETFOCUS";
        case CBN_KILLFOCUS:
            return "CBN_KILLFOCUS";
        case CBN_EDITCHANGE:
            return "CBN_EDITCHANGE";
        case CBN_EDITUPDATE:
            return "CBN_EDITUPDATE";
        case CBN_DROPDOWN:
            return "CBN_DROPDOWN";
        case CBN_CLOSEUP:
            return "CBN_CLOSEUP";
        case CBN_SELENDOK:
            return "CBN_SELENDOK";
        case CBN_SELENDCANCEL:
            return "CBN_SELENDCANCEL";
        default:
            return "CBN_?";
        }
    }
    if (id == kTray) {
        switch (code) {
        case LBN_SELCHANGE:
            return "LBN_SELCHANGE";
        case LBN_DBLCLK:
            return "LBN_DBLCLK";
        case LBN_SETFOCUS:
            return "LBN_SETFOCUS";
        case LBN_KILLFOCUS:
            return "LBN_KILLFOCUS";
        default:
            return "LBN_?";
        }
    }
    return nullptr;
}

// The one list that ControlsProc appends to and PrintStep clears. It has no lock, so both have to
// run on the same thread.
std::vector<std::string>& Notes()
{
    static std::vector<std::string> notes;
    return notes;
}

INT_PTR CALLBACK ControlsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const HWND paper = GetDlgItem(dialog, kPaper), tray = GetDlgItem(dialog, kTray);
        for (const char16_t* name : {u"A4", u"Letter", u"Legal", u"A3", u"A5"})
            (void)SendMessageW(paper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        const struct
        {
            const char16_t* name;
            COLORREF swatch;
        } trays[] = {
            {u"Automatic", RGB(128, 128, 128)},
            {u"Tray 1", RGB(0, 120, 215)},
            {u"Tray 2", RGB(16, 124, 16)},
            {u"Manual feed", RGB(202, 80, 16)},
        };
        for (const auto& t : trays) {
            // The returned index ties the colour to the text just added. The colour comes back as
            // itemData when the item is drawn.
            const LRESULT at =
                SendMessageW(tray, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.name));
            (void)SendMessageW(tray, LB_SETITEMDATA, static_cast<WPARAM>(at), t.swatch);
        }
        (void)SendMessageW(paper, CB_SETCURSEL, 0, 0);
        (void)SendMessageW(tray, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_MEASUREITEM:
        // A fixed-height owner-drawn list asks this while it is being created, before
        // WM_INITDIALOG, so the answer cannot depend on anything set up there.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 18;
        return TRUE;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // An item of -1 means the list is empty and there is no text or colour to draw.
        if (item->itemID == static_cast<UINT>(-1))
            return TRUE;
        const bool selected = (item->itemState & ODS_SELECTED) != 0;
        (void)FillRect(item->hDC, &item->rcItem,
                       GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        // This brush is made for each item and must be deleted after use. The system colour
        // brushes above belong to the system and are not deleted.
        const HBRUSH swatch = CreateSolidBrush(static_cast<COLORREF>(item->itemData));
        // With the item height of 18 the swatch is 12 by 12 pixels: from 3 to 15 across and from 3
        // to 15 down.
        RECT box{item->rcItem.left + 3, item->rcItem.top + 3, item->rcItem.left + 15,
                 item->rcItem.bottom - 3};
        (void)FillRect(item->hDC, &box, swatch);
        (void)DeleteObject(swatch);
        // LB_GETTEXT is not told the size of the buffer. The longest name, "Manual feed", needs 12
        // characters with its zero; longer names must still fit in 64.
        WCHAR text[64]{};
        (void)SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID,
                           reinterpret_cast<LPARAM>(text));
        RECT label = item->rcItem;
        // The text starts 5 pixels to the right of the swatch, which ends at 15.
        label.left += 20;
        (void)SetBkMode(item->hDC, TRANSPARENT);
        (void)SetTextColor(item->hDC,
                           GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        (void)DrawTextW(item->hDC, text, -1, &label, DT_SINGLELINE | DT_VCENTER);
        return TRUE;
    }
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam), code = HIWORD(wParam);
        // lParam is zero for commands from a menu or an accelerator, so only notifications from a
        // control are recorded.
        if (const char* name = lParam != 0 ? NotificationName(id, code) : nullptr)
            Notes().push_back(name);
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// The notifications since the last step on one line, a repeated pair shown once with its count.
void PrintStep(const char* what)
{
    std::vector<std::string>& notes = Notes();
    std::string line;
    // At each position the repeat that covers the most entries is taken, either of one name or of
    // a pair. For A B A B C the pair fits twice, giving "(A B) x2", and the scan goes on at C.
    for (size_t i = 0; i < notes.size();) {
        size_t period = 1, count = 1;
        for (size_t p : {size_t{1}, size_t{2}}) {
            size_t n = 1;
            while (i + (n + 1) * p <= notes.size() &&
                   std::equal(notes.begin() + static_cast<std::ptrdiff_t>(i),
                              notes.begin() + static_cast<std::ptrdiff_t>(i + p),
                              notes.begin() + static_cast<std::ptrdiff_t>(i + n * p)))
                ++n;
            // Only a larger cover replaces the choice, so four equal names stay "(A) x4" and do
            // not become a pair twice.
            if (n > 1 && n * p > count * period) {
                period = p;
                count = n;
            }
        }
        std::string group = notes[i];
        for (size_t k = 1; k < period; ++k)
            group += " " + notes[i + k];
        line += (line.empty() ? "" : ", ") +
                (count > 1 ? "(" + group + ") x" + std::to_string(count) : group);
        // Both factors are at least 1, so the scan moves on in each round and ends.
        i += period * count;
    }
    std::printf("  %-34s %s\n", what, line.empty() ? "(none)" : line.c_str());
    // Emptied here so that the next step lists only its own notifications.
    notes.clear();
}

void PrintEdit(HWND edit)
{
    const QvEmu::CEditView v = QvEmu::ReadEdit(edit);
    // The converted strings are temporaries that live until the printf call has returned, so their
    // pointers hold for its duration.
    std::printf("    edit \"%s\", selection %zu-%zu, %s\n", Narrow(v.text).c_str(), v.selStart,
                v.selEnd,
                v.canUndo ? ("undo gives \"" + Narrow(v.undoText) + "\"").c_str() : "no undo");
}

void PrintList(const char* name, HWND control)
{
    // A negative selection means none and is printed as "-", without indexing the items. The field
    // text appears only when it is not empty.
    const QvEmu::CListView v = QvEmu::ReadList(control);
    std::string items;
    for (size_t i = 0; i < v.items.size(); ++i)
        items += (i == 0 ? "" : ", ") + Narrow(v.items[i]);
    std::printf("    %s: selection %d (%s)%s, items %s\n", name, v.selection,
                v.selection >= 0 ? Narrow(v.items[static_cast<size_t>(v.selection)]).c_str() : "-",
                v.editText.empty() ? "" : (", field \"" + Narrow(v.editText) + "\"").c_str(),
                items.c_str());
}

bool DriveControls(const std::filesystem::path& folder)
{
    // The 8 is the number of Item calls below; adding or removing a control means changing it too.
    CTemplate t(u"Controls", 212, 120, 8);
    // Each label stands directly before its control, because its mnemonic moves the focus to the
    // next control that can take it. The labels are never looked up, so they share one id.
    t.Item(kStatic, 0xFFFF, u"Job &name:", {7, 9, 57, 17}, 0);
    t.Item(kEdit, kJobName, u"", {60, 7, 205, 21}, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
    t.Item(kStatic, 0xFFFF, u"&Paper:", {7, 29, 57, 37}, 0);
    // The height of a drop-down combo includes its opened list, hence 63 units for a single-line
    // field.
    t.Item(kComboBox, kPaper, u"", {60, 27, 140, 90}, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP);
    t.Item(kStatic, 0xFFFF, u"&Tray:", {7, 47, 57, 55}, 0);
    // LBS_HASSTRINGS makes the list keep the names that the drawing code asks for, and LBS_NOTIFY
    // makes it report selection changes.
    t.Item(kListBox, kTray, u"", {60, 46, 140, 96},
           LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP);
    t.Item(kButton, IDOK, u"OK", {101, 101, 151, 115}, BS_DEFPUSHBUTTON | WS_TABSTOP);
    t.Item(kButton, IDCANCEL, u"Cancel", {155, 101, 205, 115}, WS_TABSTOP);
    const HWND dialog = CreateDialogIndirectParamW(nullptr, t.Data(), nullptr, ControlsProc, 0);
    if (dialog == nullptr) {
        std::fprintf(stderr, "qvhost: the controls dialog cannot be made (error %u)\n",
                     GetLastError());
        return false;
    }
    const HWND edit = GetDlgItem(dialog, kJobName), paper = GetDlgItem(dialog, kPaper),
               tray = GetDlgItem(dialog, kTray);
    (void)QvEmu::PumpMessages();
    // Making and filling the dialog can leave notifications behind. They are dropped after the
    // pump so that the first step starts with an empty list.
    Notes().clear();

    std::printf("Notifications to the dialog, step by step:\n");
    (void)QvEmu::FocusWindow(edit);
    (void)QvEmu::TypeText(u"Quarterly reprot");
    (void)QvEmu::PumpMessages();
    PrintStep("type \"Quarterly reprot\"");
    // Three Backspaces turn "reprot" into "rep", and "ort" then makes it "report".
    for (int i = 0; i < 3; ++i)
        (void)QvEmu::PressKey(VK_BACK);
    (void)QvEmu::TypeText(u"ort");
    (void)QvEmu::PumpMessages();
    PrintStep("3 x Backspace, type \"ort\"");
    PrintEdit(edit);
    (void)QvEmu::PressKey('Z', QvEmu::kControl);
    (void)QvEmu::PumpMessages();
    PrintStep("Ctrl+Z");
    PrintEdit(edit);
    (void)SendMessageW(edit, EM_UNDO, 0, 0);
    (void)QvEmu::PumpMessages();
    // An edit control keeps a single level of undo and undoing swaps it, so a second undo brings
    // back the text from before Ctrl+Z.
    PrintStep("EM_UNDO (the undo undone)");
    PrintEdit(edit);

    (void)QvEmu::FocusWindow(paper);
    (void)QvEmu::PumpMessages();
    PrintStep("focus to the paper combo");
    (void)QvEmu::TypeText(u"Let");
    (void)QvEmu::PumpMessages();
    PrintStep("type \"Let\" in its edit");
    (void)QvEmu::PickItemText(paper, u"A3");
    (void)QvEmu::PumpMessages();
    PrintStep("pick \"A3\" from its list");

    (void)QvEmu::PickItem(tray, 2);
    (void)QvEmu::PumpMessages();
    // Index 2 is "Tray 2", as "Automatic" is 0 and "Tray 1" is 1. Down then moves on to "Manual
    // feed".
    PrintStep("click \"Tray 2\" in the tray list");
    (void)QvEmu::PressKey(VK_DOWN);
    (void)QvEmu::PumpMessages();
    PrintStep("Down");

    std::printf("Final states:\n");
    PrintEdit(edit);
    PrintList("paper", paper);
    PrintList("tray", tray);

    const std::filesystem::path file = folder / "controls.png";
    // Taken before the dialog is destroyed. Its result alone decides the return value; the printed
    // steps are not checked.
    const bool saved = QvEmu::SaveWindowPng(dialog, file);
    std::printf("Picture: %s\n", saved ? file.string().c_str() : "not written");
    (void)DestroyWindow(dialog);
    return saved;
}

// Calls itself for each submenu, indenting by two more spaces per level; an item with an empty
// submenu ends the descent.
void PrintMenu(const std::vector<QvEmu::CShownMenuItem>& items, int depth)
{
    for (const QvEmu::CShownMenuItem& item : items) {
        std::string states;
        if ((item.state & MFS_CHECKED) != 0)
            states += " checked";
        if ((item.state & MFS_GRAYED) != 0)
            states += " greyed";
        if ((item.type & MFT_SEPARATOR) != 0)
            std::printf("    %*s----\n", depth * 2, "");
        else
            std::printf("    %*s%-14s id %u%s\n", depth * 2, "", Narrow(item.text).c_str(), item.id,
                        states.c_str());
        PrintMenu(item.submenu, depth + 1);
    }
}

bool ShowMenu()
{
    // The menu call needs an owner window. This one is never shown and serves only for that.
    const HWND owner = CreateWindowExW(0, u"Static", u"owner", WS_POPUP, 0, 0, 10, 10, nullptr,
                                       nullptr, nullptr, nullptr);
    // Appending the Paper menu with MF_POPUP hands it over to the outer menu, whose destruction
    // takes it along, so it is not destroyed on its own.
    const HMENU paper = CreatePopupMenu(), menu = CreatePopupMenu();
    (void)AppendMenuW(paper, MF_STRING, kA4, u"A4");
    (void)AppendMenuW(paper, MF_STRING | MF_CHECKED, kLetter, u"Letter");
    (void)AppendMenuW(menu, MF_STRING, kCopy, u"&Copy settings");
    (void)AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    (void)AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(paper), u"&Paper");
    (void)AppendMenuW(menu, MF_STRING | MF_GRAYED, kHelp, u"&Help");
    // Must be set before the menu is tracked, as that call returns only once a choice is made. The
    // answer names the submenu first and then its item, without the ampersands.
    QvEmu::ScriptMenuAnswers({{0, {u"Paper", u"A4"}}});
    const BOOL chosen =
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 120, 80, 0, owner, nullptr);
    const std::vector<QvEmu::CShownMenu> shown = QvEmu::ShownMenus();
    (void)DestroyMenu(menu);
    (void)DestroyWindow(owner);
    if (shown.empty())
        return false;
    std::printf("\nA popup menu at (%d,%d), flags 0x%X, answered by the script with "
                "Paper > A4:\n",
                static_cast<int>(shown.back().at.x), static_cast<int>(shown.back().at.y),
                shown.back().flags);
    PrintMenu(shown.back().items, 0);
    std::printf("  TrackPopupMenu answered %d\n", chosen);
    // The result is declared BOOL but holds the chosen command id, so it is compared with kA4 and
    // not with TRUE.
    return chosen == static_cast<BOOL>(kA4);
}

// An existing file is replaced, so the report can be run again. A short write counts as failure,
// and the handle is closed either way.
bool WriteForm(const std::u16string& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, "form", 4, &written, nullptr) && written == 4;
    (void)CloseHandle(file);
    return ok;
}

bool ShowFileOpen()
{
    const std::u16string folder = u"C:\\Users\\Public\\Documents\\Forms";
    // The call also reports an error when the folder is already there, so a failure counts only if
    // no such folder exists.
    if (SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr) != ERROR_SUCCESS &&
        !PathIsDirectoryW(folder.c_str()))
        return false;
    if (!WriteForm(folder + u"\\Letterhead.frm"))
        return false;
    // Three answers serve two dialogs. The first dialog refuses the missing file, stays open and
    // takes the second answer; the third cancels the second dialog.
    QvEmu::CChooserAnswer missing, form, cancel;
    missing.path = u"Missing.frm";
    form.path = u"Letterhead.frm";
    cancel.cancel = true;
    QvEmu::ScriptChooserAnswers(QvEmu::EChooser::Open, {missing, form, cancel});
    // Earlier reports' choosers stay in the record.
    const size_t earlier = QvEmu::ShownChoosers().size();

    // The zero at the start of the file buffer means that the dialog proposes no name.
    WCHAR file[MAX_PATH]{}, title[MAX_PATH]{};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    // Pairs of name and pattern, each ended by a zero, with one more zero to end the list; the
    // literal's own terminator supplies that last one.
    ofn.lpstrFilter = u"Forms (*.frm)\0*.frm\0All files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = MAX_PATH;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = u"Import a form";
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    const BOOL chose = GetOpenFileNameW(&ofn);
    const OPENFILENAMEW again = ofn;
    // A separate structure keeps the offsets in ofn from the first call for the printout, while
    // both still point to the same file buffer.
    OPENFILENAMEW second = again;
    const BOOL cancelled = GetOpenFileNameW(&second);
    // This has to follow the cancelled call directly: 0 means that the user cancelled, another
    // value that the dialog failed.
    const DWORD error = CommDlgExtendedError();

    const std::vector<QvEmu::CShownChooser> shown = QvEmu::ShownChoosers();
    // One record per dialog is expected, so the refused name must not add a third; the first of
    // the two new ones is at index earlier.
    if (shown.size() != earlier + 2)
        return false;
    std::printf("\nA file-open dialog answered by the script (\"Missing.frm\", refused as the "
                "file must exist, then \"Letterhead.frm\"):\n");
    const QvEmu::CShownChooser& given = shown[earlier];
    std::printf("  given: title \"%s\", folder %s, flags 0x%X, filter %u of",
                Narrow(given.title).c_str(), Narrow(given.folder).c_str(), given.flags,
                given.filterIndex);
    for (const auto& [name, patterns] : given.filters)
        std::printf(" [%s: %s]", Narrow(name).c_str(), Narrow(patterns).c_str());
    // The offsets count characters in the full path: for Letterhead.frm in the Forms folder the
    // name starts at 32 and the extension at 43.
    std::printf("\n  answered %d: %s (name at %u, extension at %u), title \"%s\"\n", chose,
                Narrow(file).c_str(), ofn.nFileOffset, ofn.nFileExtension, Narrow(title).c_str());
    std::printf("  the same dialog cancelled: answered %d, extended error %u, buffer still %s\n",
                cancelled, error, Narrow(second.lpstrFile).c_str());
    return chose == TRUE && cancelled == FALSE;
}

// A COLORREF holds red in its lowest byte, so printing the number directly would reverse the
// order. RGB(0, 102, 204) comes out as #0066CC.
std::string Colour(COLORREF c)
{
    char text[16];
    std::snprintf(text, sizeof(text), "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

bool ShowColourAndFont()
{
    // The colour chooser needs sixteen entries from its caller and writes changed ones back, which
    // is why the first is printed before and after.
    COLORREF custom[16]{};
    custom[0] = RGB(255, 240, 200);
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.rgbResult = RGB(200, 0, 0);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    QvEmu::CChooserAnswer colour;
    colour.colour = RGB(0, 102, 204);
    colour.customColours = {RGB(0, 102, 204)};
    QvEmu::ScriptChooserAnswers(QvEmu::EChooser::Color, {colour});
    const BOOL chosenColour = ChooseColorW(&cc);

    LOGFONTW font{};
    font.lfHeight = -16; // 12 points at 96 dots per inch
    const std::u16string_view face = u"DejaVu Sans";
    // The structure starts zeroed, so the copied name is followed by a zero; it must stay shorter
    // than the face name array.
    std::copy(face.begin(), face.end(), font.lfFaceName);
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof(cf);
    cf.lpLogFont = &font;
    // CF_INITTOLOGFONTSTRUCT makes the chooser start from font, and without CF_LIMITSIZE the two
    // sizes below would be ignored.
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_TTONLY;
    cf.nSizeMin = 6;
    cf.nSizeMax = 72;
    QvEmu::CChooserAnswer tooBig, serif;
    tooBig.face = u"DejaVu Serif";
    // Sizes are in tenths of a point, so 960 is 96 points and lies above the limit of 72. The next
    // answer, 140, is 14 points and is accepted.
    tooBig.pointSize = 960;
    serif.face = u"DejaVu Serif";
    serif.pointSize = 140;
    serif.weight = FW_BOLD;
    QvEmu::ScriptChooserAnswers(QvEmu::EChooser::Font, {tooBig, serif});
    const BOOL chosenFont = ChooseFontW(&cf);

    const std::vector<QvEmu::CShownChooser> shown = QvEmu::ShownChoosers();
    if (shown.size() < 2)
        return false;
    // The colour chooser ran before the font chooser, so the last two records are theirs in that
    // order, whatever was recorded earlier.
    const QvEmu::CShownChooser& givenColour = shown[shown.size() - 2];
    const QvEmu::CShownChooser& givenFont = shown.back();
    std::printf("\nA colour chooser given %s (custom 1: %s), answered %d: %s, custom 1 now %s\n",
                Colour(givenColour.colour).c_str(), Colour(givenColour.customColours[0]).c_str(),
                chosenColour, Colour(cc.rgbResult).c_str(), Colour(custom[0]).c_str());
    std::printf("A font chooser given \"%s\" %d.%d pt, sizes %d to %d pt; 96 pt refused, "
                "answered %d: \"%s\" %d.%d pt, weight %d, height %d at 96 dpi\n",
                Narrow(givenFont.face).c_str(), givenFont.pointSize / 10, givenFont.pointSize % 10,
                givenFont.minSize, givenFont.maxSize, chosenFont, Narrow(font.lfFaceName).c_str(),
                cf.iPointSize / 10, cf.iPointSize % 10, static_cast<int>(font.lfWeight),
                static_cast<int>(font.lfHeight));
    return chosenColour == TRUE && chosenFont == TRUE;
}

} // namespace

bool ShowControls(const std::filesystem::path& folder)
{
    std::printf("\nThe standard controls driven as a user would (an edit, a drop-down combo and "
                "an owner-drawn list)\n");
    std::error_code error;
    // The error is ignored: if the folder cannot be made, saving the picture fails and
    // DriveControls returns false.
    std::filesystem::create_directories(folder, error);
    return DriveControls(folder) && ShowMenu() && ShowFileOpen() && ShowColourAndFont();
}

} // namespace QvHost
