// The control base's seam: no menu opens.
#include "ui/controls/ControlSeams.h"

namespace Qvpf::ControlSeams {

bool TrackHelpMenu(CSystemUIInfo*, IDataMgr*, HWND, const std::string&, POINT)
{
    return false;
}

} // namespace Qvpf::ControlSeams
