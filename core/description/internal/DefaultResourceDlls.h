// The process-wide default string and layout DLL lists, guarded by ResourceLock().
#pragma once

#include <string>

namespace Qvpf {

struct CDefaultResourceDlls
{
    std::u16string strings; // empty until found
    std::u16string layouts;
};

CDefaultResourceDlls& DefaultResourceDlls();

} // namespace Qvpf
