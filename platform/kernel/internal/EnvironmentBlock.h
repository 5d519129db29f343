// The machine's environment block as the other facilities of the layer read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace QvPlatform {

// The value of a variable of the machine's environment (names compared without regard to ASCII
// case); nothing when it is not defined. The first use on a machine creates its standard folders.
std::optional<std::u16string> EnvironmentValue(std::u16string_view name);

// Makes the standard folders of the machine and its current user (the Windows folder, the
// profile, the temporary folder, the shell folders) when this machine has not had them yet.
void EnsureMachineFolders();

// The machine's Windows folder, "C:\Windows".
constexpr std::u16string_view kWindowsFolder = u"C:\\Windows";

} // namespace QvPlatform
