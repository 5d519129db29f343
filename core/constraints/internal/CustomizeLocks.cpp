// Customisation locks read through the manager's feature attributes.
#include "core/constraints/internal/CustomizeLocks.h"

#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CCustomizeState.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// A failed read or an empty list counts as not locked. When several values come back, the first
// one decides.
bool IsNotChangeable(IDeviceModelMgr& manager, const std::string& feature)
{
    std::vector<std::string> flags;
    if (manager.GetFeatureAttribute(feature, "*CustomizeFlag:", flags) != S_OK || flags.empty())
        return false;
    CCustomizeState state;
    state.Parse(flags.front().c_str());
    return state.IsLocked();
}

bool IsLockedToOption(IDeviceModelMgr& manager, const std::string& feature,
                      const std::string& option)
{
    // The lock is tested first, so the default is read just for locked features. False therefore
    // has two meanings: the feature is free, or it is locked but its default is unreadable or
    // another option.
    if (!IsNotChangeable(manager, feature))
        return false;
    std::vector<std::string> defaults;
    return manager.GetFeatureAttribute(feature, "DefaultOption", defaults) == S_OK &&
           !defaults.empty() && defaults.front() == option;
}

} // namespace Qvpf
