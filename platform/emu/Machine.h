// Control of the emulated machine for tests and host programs: which root, and a fresh one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace QvEmu {

// Points the process at the machine rooted in the folder (created when missing); every facility
// drops what it cached and open handles of the old machine become invalid.
void UseMachine(const std::filesystem::path& root);

// Points the process at a new machine in a fresh temporary folder and returns its root. The
// folder of the previous fresh machine is removed.
std::filesystem::path UseFreshMachine();

// The current machine's root folder.
const std::filesystem::path& MachineRoot();

// Switches the user this process runs as (HKEY_CURRENT_USER, GetUserNameW); empty restores the
// default. Reset with the machine.
void SetUserName(const std::u16string& name);

// Fixes the machine's clock at a FILETIME count (100 ns since 1601 UTC); 0 lets it run with the
// host clock again. Reset with the machine.
void SetClock(uint64_t fileTime);

} // namespace QvEmu
