// The control base's seams: nothing opens.
#include "ui/controls/ControlSeams.h"

namespace Qvpf::ControlSeams {

INT_PTR OpenDialogByName(CSystemUIInfo*, IDataMgr*, bool, const std::string&, HWND, HWND)
{
    return 0;
}

bool TrackHelpMenu(CSystemUIInfo*, IDataMgr*, HWND, const std::string&, POINT)
{
    return false;
}

} // namespace Qvpf::ControlSeams
