// The trusted open of a log-enabler file, shared by the enabler run and the log's probe.
#pragma once

#include <string>

#include "core/util/CHandleOwner.h"

namespace Qvpf {

// The enabler file opened for reading with the share mode; empty when the path is empty, the file
// does not open, or it is a link, a folder or a file of another user.
[[nodiscard]] CFileHandle OpenTrustedEnabler(const std::u16string& path, DWORD share);

} // namespace Qvpf
