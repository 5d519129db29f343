// What the loader shares with the resource functions, and the system modules' export table.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/WinModule.h"
#include "platform/modules/internal/ResourceImage.h"

namespace QvPlatform {

// A system module the layer serves itself; its HMODULE is the address of its row.
struct alignas(16) CSystemModule
{
    std::u16string_view fileName; // lower case, with extension
    // What the module does when it is loaded (its process attach); null for nothing. Run at each
    // load, so it must do its work once; false fails the load.
    bool (*attach)() = nullptr;
};

// One function of the layer exported by a system module. Rows are sorted by module, then name
// (a test checks it); ordinal 0 means the export has none.
struct CSystemExport
{
    std::string_view module; // a CSystemModule's file name
    std::string_view name;
    WORD ordinal;
    FARPROC proc;
};

std::span<const CSystemModule> SystemModules();
std::span<const CSystemExport> SystemExports();

// The resources of a module. known is false for a handle that is no loaded module; image is null
// for a module without resources. The image stays valid while the caller holds it.
struct CModuleResources
{
    bool known = false;
    std::shared_ptr<const CResourceImage> image;
};
CModuleResources ResourcesOfModule(HMODULE module);

} // namespace QvPlatform
