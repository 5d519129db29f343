// What the controls call of the parts of the framework still to come: the popup menus (the help
// context menu, a button's menu). Each answers as though nothing could be opened.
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

} // namespace ControlSeams

} // namespace Qvpf
