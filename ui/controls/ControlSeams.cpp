// The controls' seams: no menu opens.
#include "ui/controls/ControlSeams.h"

namespace Qvpf::ControlSeams {

bool TrackHelpMenu(CSystemUIInfo*, IDataMgr*, HWND, const std::string&, POINT)
{
    return false;
}

bool ShowMenuBelow(CCtrlBase*, HWND)
{
    return false;
}

} // namespace Qvpf::ControlSeams
