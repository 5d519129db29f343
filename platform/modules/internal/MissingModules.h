// Which system modules and exports the machine lacks (platform/emu/EmuNet.h sets them).
#pragma once

#include <string_view>

namespace QvPlatform {

// File name compared without regard to case.
bool IsSystemModuleMissing(std::u16string_view module);
// Module file name and export name as in the export table.
bool IsSystemExportMissing(std::string_view module, std::string_view name);

} // namespace QvPlatform
