// Reading a feature's current option where a maker must tell an unreadable feature from an empty
// text.
#pragma once

#include <string>

#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

// True with the current option's text; false, `option` emptied, when it cannot be read.
[[nodiscard]] inline bool ReadCurrentOption(IDeviceModelMgr* model, const std::string& feature,
                                            std::string& option)
{
    option.clear();
    if (model != nullptr && model->GetCurrentOptionString(feature, option) == S_OK)
        return true;
    option.clear();
    return false;
}

} // namespace Qvpf
