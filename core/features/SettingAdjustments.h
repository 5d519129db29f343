// Writes of several settings from one input: the packed pairs an application sends by escape,
// and the mailbox bin chosen through the system's output bin.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;

// Sets each (keyword, option) pair of a packed block: NUL-terminated keyword, NUL-terminated
// option, repeated, ended by an empty keyword or by the byte count. Nothing is read at or past
// `size`: a pair whose keyword or option is not terminated within it is dropped.
void ApplyNameValuePairs(IDeviceModelMgr* manager, DWORD size, const BYTE* pairs);

// With "SpecifyMailboxBin" "System", moves a mailbox bin given as output bin into
// "OutputMethod" (and its main-bin twin into "OutputBin"); true when both were set.
[[nodiscard]] bool ApplySystemMailboxBin(IDeviceModelMgr* manager, std::string binOption);

} // namespace Qvpf
