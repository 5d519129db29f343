// rendhost's documents through the user-interface plug-in's document events.
#pragma once

#include <cstddef>
#include <filesystem>

namespace QvRendhost {

// The sample document through uiplug.dll and rendplug.dll (events, private escapes with their
// answers, the route, the job-control header), from the print host by file (the container's
// items), a PostScript document's injections, and the sample document announced to the
// document monitor's stand-in with the web page opened; false when one does not print. Each job
// of the sample printer is kept in `out` for the run command's interpreter.
bool ShowDocEventJobs(const std::filesystem::path& out, size_t width);

} // namespace QvRendhost
