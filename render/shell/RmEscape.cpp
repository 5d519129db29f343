#include "render/shell/RmEscape.h"

namespace Qvpf {

// No escape is answered yet.
ULONG RmDrvEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)
{
    return 0;
}

} // namespace Qvpf
