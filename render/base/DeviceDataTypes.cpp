// The device-data records' own clean-up, beside their types: whoever holds a record (the render
// enable keeps one between two calls) frees it without the readers.
#include "render/base/DeviceDataTypes.h"

#include "platform/WinModule.h"

namespace Qvpf {

DdStringCache::~DdStringCache()
{
    if (primaryDll != nullptr)
        FreeLibrary(primaryDll);
}

} // namespace Qvpf
