// rendhost's drawing report: a line of TrueType text and two blits printed through rendplug.dll,
// with the runs the text writer made of the line and what each blit became.
#pragma once

#include <filesystem>

namespace QvRendhost {

// false when the pages cannot be printed or their stream read back.
// The job is kept in `out` for the run command's interpreter.
bool ShowDrawingReport(const std::filesystem::path& out, int width);

} // namespace QvRendhost
