// qvhost's image-quality report: the header lines of the screening, colour-processing,
// resolution, output and comment makers.
#pragma once

#include "platform/WinTypes.h"

namespace QvHost {

// Prints the job-control header of a job of a named document with automatic colour, then the
// lines that change under ImageQuality "HighResolution"; false when the job cannot be started.
bool ShowImageQuality(HANDLE printer);

} // namespace QvHost
