// Control of the emulated machine for tests and host programs: which root, and a fresh one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace QvEmu {

// Points the process at the machine rooted in the folder (created when missing); every facility
// drops what it cached and open handles of the old machine become invalid.
void UseMachine(const std::filesystem::path& root);

// Points the process at a new machine in a fresh temporary folder and returns its root. The
// folder of the previous fresh machine is removed.
std::filesystem::path UseFreshMachine();

// The current machine's root folder.
const std::filesystem::path& MachineRoot();

// The host path of a Windows path on the current machine, as the file functions map it (existing
// components matched without regard to case); nothing for a path the machine cannot hold.
std::optional<std::filesystem::path> HostPathOf(std::u16string_view windowsPath);

// The Windows form of a host path: "X:\..." inside a drive folder of the root, else "Z:\...".
std::u16string WindowsPathOf(const std::filesystem::path& hostPath);

// Registers a function that drops what a caller above the layer cached about the machine; it runs
// whenever the process switches machines. Register once, from a function-local static.
void OnMachineReset(std::function<void()> hook);

// Switches the user this process runs as (HKEY_CURRENT_USER, GetUserNameW); empty restores the
// default. Reset with the machine.
void SetUserName(const std::u16string& name);

// Fixes the machine's clock at a FILETIME count (100 ns since 1601 UTC); 0 lets it run with the
// host clock again. Reset with the machine.
void SetClock(uint64_t fileTime);

} // namespace QvEmu
