// Control of the machine's source of new UUIDs for tests.
#pragma once

#include <functional>

#include "platform/WinTypes.h"

namespace QvEmu {

// Every new UUID (UuidCreate, CoCreateGuid) is the next result of the source, used as it is; an
// empty function restores the default, random version 4 UUIDs. Reset with the machine.
void SetGuidSource(std::function<GUID()> source);

} // namespace QvEmu
