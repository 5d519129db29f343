// File write faults for tests: WriteFile falls short or fails (a full disk) on demand, as the
// spooler's WritePrinter does with FailPrinterWrites; and the count of INI parses.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/WinTypes.h"
#include "platform/emu/EmuSpooler.h"

namespace QvEmu {

// After `skip` more WriteFile calls go through, the next `count` calls (0: every later one)
// write at most maxBytes and answer TRUE with the shorter count (Short), or write nothing and
// fail with the error (Fail). Every file of the process is concerned. Cleared by
// ClearFileWriteFaults and the machine.
void FailFileWrites(EWriteFault fault, uint32_t skip, uint32_t count = 0, DWORD maxBytes = 0,
                    DWORD error = ERROR_DISK_FULL);
void ClearFileWriteFaults();

// How many INI files the profile functions of this process have parsed; a file is parsed again
// only when it changed.
[[nodiscard]] uint64_t IniFileParses();
// The parses of one file (a full Windows path) while the process keeps its parse; 0 for a file
// it does not keep.
[[nodiscard]] uint64_t IniFileParses(std::u16string_view windowsPath);

} // namespace QvEmu
