// qvhost's job-identity report: the header of a held job with its document, and the job client
// identifier.
#pragma once

#include "platform/WinTypes.h"

namespace QvHost {

// Prints the header of a sample-print job of a named document (secrets only as set or not set)
// and the job client identifier; false when the job cannot be started.
bool ShowJobIdentity(HANDLE printer);

} // namespace QvHost
