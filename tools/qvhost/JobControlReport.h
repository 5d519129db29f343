// qvhost's job-control report: the header and trailer the rendering plug-in writes for a job.
#pragma once

#include "platform/WinTypes.h"

namespace QvHost {

// Prints the sample printer's header and trailer with its default settings, then the header with
// the job-completion mail on; false when the job cannot be started.
bool ShowJobControl(HANDLE printer);

// Prints the header of a job stapled with two staples at the left, the sample's finisher fitted;
// false when the job cannot be started.
bool ShowStapledJobControl(HANDLE printer);

} // namespace QvHost
