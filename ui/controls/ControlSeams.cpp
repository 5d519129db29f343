// The controls' seams: no defaults are restored.
#include "ui/controls/ControlSeams.h"

namespace Qvpf::ControlSeams {

int64_t RestoreDefaults(EDefaultsGroup, IDataMgr*, int32_t, const std::string&)
{
    return 0;
}

int64_t RestoreAllDefaults(IDataMgr*, int32_t, int32_t)
{
    return 0;
}

} // namespace Qvpf::ControlSeams
