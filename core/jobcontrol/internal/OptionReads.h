// Reading a feature's current option where a setting that does not read must be told apart from
// any option it could have.
#pragma once

#include <optional>
#include <string>

#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

// The current option's keyword; none when the manager is missing or the feature does not read.
[[nodiscard]] inline std::optional<std::string> CurrentOption(IDeviceModelMgr* model,
                                                              const std::string& feature)
{
    std::string option;
    if (model == nullptr || model->GetCurrentOptionString(feature, option) != S_OK)
        return std::nullopt;
    return option;
}

// The current option read as a number by the manager; none when it does not read.
[[nodiscard]] inline std::optional<int32_t> CurrentInt(IDeviceModelMgr* model,
                                                       const std::string& feature)
{
    int32_t value = 0;
    if (model == nullptr || model->GetCurrentOptionInt(feature, value) != S_OK)
        return std::nullopt;
    return value;
}

} // namespace Qvpf
