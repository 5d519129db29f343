// Control of the emulated machine's environment block for tests and host programs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace QvEmu {

// Defines a variable of the machine's environment, or removes it when the value is nothing; the
// defaults come back when the machine is switched.
void SetEnvironment(std::u16string_view name, std::optional<std::u16string_view> value);

} // namespace QvEmu
