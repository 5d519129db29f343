// What the control base calls of the parts of the framework still to come: the dialogs opened by
// layout name (retired when ui/sheet/ gets its dialog factories and commands) and the help
// context menu (retired by the popup menus of ui/controls/). Each answers as though nothing could
// be opened.
#pragma once

#include <string>

#include "platform/WinUser.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr;

namespace ControlSeams {

// The help context menu "MN_ContextMenu" for the topic, tracked at the screen point: no menu
// class exists yet, so none runs (false).
[[nodiscard]] bool TrackHelpMenu(CSystemUIInfo* info, IDataMgr* data, HWND dialog,
                                 const std::string& topic, POINT screen);

} // namespace ControlSeams

} // namespace Qvpf
