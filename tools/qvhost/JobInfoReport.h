// qvhost's job-information report: the PostScript header's job-information block and the
// special-pages ticket that leads a header.
#pragma once

#include "platform/WinTypes.h"

namespace QvHost {

// Prints the QVJOBINFO block of a PostScript job with the extended set on, then the MPIF ticket
// of a job with a front cover, two sheets inserted after page 5 and pages 3 to 4 on other media;
// false when the job cannot be started.
bool ShowJobInfo(HANDLE printer);

} // namespace QvHost
