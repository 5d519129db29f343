// rendhost's documents through the user-interface plug-in's document events.
#pragma once

#include <cstddef>

namespace QvRendhost {

// The sample document through uiplug.dll and rendplug.dll (events, private escapes with their
// answers, the route, the job-control header), from the print host by file (the container's
// items), and a PostScript document's injections; false when one does not print.
bool ShowDocEventJobs(size_t width);

} // namespace QvRendhost
