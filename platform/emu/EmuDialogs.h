// The script the choosers answer from, and the record of what each was given: popup menus, the
// file, colour and font dialogs and the help calls. All of it is reset with the machine.
#pragma once

#include <string>
#include <vector>

#include "platform/WinUser.h"

namespace QvEmu {

// ---- Popup menus
// A user's answer to one TrackPopupMenu: an item's id, a path of item texts through submenus
// ("&" marks ignored), or dismissed. A menu without a scripted answer is dismissed, as is one
// whose answer names no enabled command item.
struct CMenuAnswer
{
    UINT id = 0;
    std::vector<std::u16string> path;
};
void ScriptMenuAnswers(const std::vector<CMenuAnswer>& answers);

struct CShownMenuItem
{
    std::u16string text;
    UINT id = 0;
    UINT type = 0;  // MFT_*
    UINT state = 0; // MFS_*
    std::vector<CShownMenuItem> submenu;
};
struct CShownMenu
{
    HWND owner = nullptr;
    UINT flags = 0;
    POINT at{};
    std::vector<CShownMenuItem> items;
    UINT chosen = 0; // 0: dismissed
};
std::vector<CShownMenu> ShownMenus();

// ---- File, colour and font choosers
enum class EChooser
{
    Open,
    Save,
    Color,
    Font,
};

// A user's answer to one chooser of its kind: cancel, a failure with its extended error, or a
// choice. A chooser without a scripted answer is cancelled. A choice the dialog would refuse (a
// missing file that must exist, an existing one whose replacement the user declines in the
// message box, a size outside the limits, a file the hook rejects) is refused and the next
// answer of the kind taken.
struct CChooserAnswer
{
    bool cancel = false;
    DWORD error = 0; // nonzero: the chooser fails with this CommDlgExtendedError
    std::u16string path;
    int filterIndex = 0; // 0: the one the caller gave
    COLORREF colour = 0;
    std::vector<COLORREF> customColours; // replaces the first ones of a colour chooser's 16
    std::u16string face;                 // a font chooser's face, point size in tenths
    int pointSize = 0;
    LONG weight = 400;
    bool italic = false;
};
void ScriptChooserAnswers(EChooser kind, const std::vector<CChooserAnswer>& answers);

struct CShownChooser
{
    EChooser kind = EChooser::Open;
    HWND owner = nullptr;
    DWORD flags = 0;                                                // OFN_, FOS_, CC_ or CF_ flags
    std::vector<std::pair<std::u16string, std::u16string>> filters; // name, patterns, in order
    DWORD filterIndex = 0;
    std::u16string fileName; // the buffer's text when shown
    std::u16string folder;
    std::u16string title;
    std::u16string okLabel; // an item-based dialog's SetOkButtonLabel
    std::u16string defaultExtension;
    bool itemBased = false; // IFileOpenDialog or IFileSaveDialog; else the classic call
    bool hooked = false;
    COLORREF colour = 0;
    std::vector<COLORREF> customColours;
    std::u16string face;
    int pointSize = 0;
    int minSize = 0;
    int maxSize = 0;
    DWORD result = 0; // what the call answered: 1 chosen, 0 cancelled or failed
    DWORD error = 0;  // CommDlgExtendedError after it
};
std::vector<CShownChooser> ShownChoosers();
// Makes an item-based dialog's SetOkButtonLabel fail with E_FAIL from now on (true), or succeed.
void SetOkButtonLabelFails(bool fails);
// Makes a shell item's GetDisplayName(SIGDN_FILESYSPATH) fail with E_FAIL from now on (true), as
// for an item outside the file system, or succeed again.
void SetFileSystemPathFails(bool fails);

// ---- Help
struct CHelpCall
{
    bool html = false; // HtmlHelpW; else WinHelpW
    HWND caller = nullptr;
    std::u16string file; // "file::topic" as given
    UINT command = 0;
    ULONG_PTR data = 0;
};
std::vector<CHelpCall> HelpCalls();

} // namespace QvEmu
