// Control of the machine's time zone for tests and host programs (the clock itself is
// QvEmu::SetClock in platform/emu/EmuMachine.h).
#pragma once

#include <optional>

#include "platform/WinTypes.h"

namespace QvEmu {

// The machine's time-zone bias in minutes, with the Windows sign: UTC = local time + bias (Berlin
// in winter is -60). nullopt restores the default. Reset with the machine.
void SetTimeZoneBias(std::optional<LONG> biasMinutes);

// Makes GetTickCount64 (and GetTickCount, its low 32 bits) read this many milliseconds now and run
// on with the host's clock from there, for time budgets near the 32-bit wrap. nullopt restores the
// default. Reset with the machine.
void SetTickCount(std::optional<ULONGLONG> milliseconds);

} // namespace QvEmu
