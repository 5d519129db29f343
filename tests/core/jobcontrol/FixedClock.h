// The clock the job-control tests print their date and time comments at.
#pragma once

#include <cstdint>

#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuTime.h"

namespace QvTest {

// 7 March 2025 14:05:09 UTC on the machine's clock, the local time biasMinutes behind it.
inline void SetFixedClock(LONG biasMinutes = 0)
{
    QvEmu::SetClock(static_cast<uint64_t>(1741356309ll * 10000000 + 116444736000000000ll));
    QvEmu::SetTimeZoneBias(biasMinutes);
}

} // namespace QvTest
