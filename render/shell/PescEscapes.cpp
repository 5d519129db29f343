#include "render/shell/PescEscapes.h"

namespace Qvpf {

// None is available yet.
ULONG RmPescEscape(RmPdev*, ULONG, ULONG, PVOID, ULONG, PVOID, bool)
{
    return 0;
}

} // namespace Qvpf
