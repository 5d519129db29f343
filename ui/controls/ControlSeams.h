// What the controls call of the parts of the framework still to come: the popup menus (the help
// context menu, a button's menu) and the restore-defaults commands. Each answers as though nothing
// could be opened or nothing ran.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinUser.h"

namespace Qvpf {

class CCtrlBase;
class CSystemUIInfo;
class IDataMgr;

namespace ControlSeams {

// The help context menu "MN_ContextMenu" for the topic, tracked at the screen point: no menu
// class exists yet, so none runs (false).
[[nodiscard]] bool TrackHelpMenu(CSystemUIInfo* info, IDataMgr* data, HWND dialog,
                                 const std::string& topic, POINT screen);

// The menu entry popped up below the window when it is a menu: no entry is one yet, so nothing
// shows (false).
[[nodiscard]] bool ShowMenuBelow(CCtrlBase* entry, HWND window);

// The feature groups whose defaults a button restores.
enum class EDefaultsGroup
{
    Page,        // the features of the page
    FuncID1646,  // the group of function id 1646
    PaperOutput, // the paper and output features
};

// The defaults of the group on the page (`pageName`) of a sheet of `sheetKind`: the commands
// are not built yet, so nothing changes (0).
int64_t RestoreDefaults(EDefaultsGroup group, IDataMgr* data, int32_t sheetKind,
                        const std::string& pageName);
// Every feature's default (`flag` as the command takes it): nothing changes yet (0).
int64_t RestoreAllDefaults(IDataMgr* data, int32_t sheetKind, int32_t flag);

} // namespace ControlSeams

} // namespace Qvpf
