// rendhost's path report: the sample document's vector art printed through rendplug.dll, with
// the operator and the clip each path call was written with.
#pragma once

#include <filesystem>

namespace QvRendhost {

// false when the pages cannot be printed or their stream read back.
// The job is kept in `out` for the run command's interpreter.
bool ShowPathReport(const std::filesystem::path& out, int width);

} // namespace QvRendhost
