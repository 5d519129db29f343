// What the PCL XL writers need before it exists: the records of live temporary files.
#pragma once

#include "platform/WinTypes.h"

namespace Qvpf {

// Live temporary files of this process. The purge of earlier jobs' files has nothing to delete
// until the records are kept where other processes see them.
void RegisterTempFile(LPCWSTR path);
void UnregisterTempFile(LPCWSTR path);
int PurgeRegisteredTempFiles();
[[nodiscard]] bool IsTempFileRegistered(LPCWSTR path);

} // namespace Qvpf
