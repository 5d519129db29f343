// Jobs beside the driver's own: a RAW printer job of the same printer becomes the sink's printer
// for a sub-job or a marked output, and is ended after it.
#pragma once

#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;

// A new RAW printer job of `printer` named `document` as the sink's printer (printer mode): 0;
// -1 with the sink closed when the job cannot start.
int OpenRawSubJob(RmPdev* pdev, HANDLE printer, LPCWSTR document);
// The sink on the driver's own job is closed as usual; a RAW job is flushed and ended. 0 or -1.
int CloseRawSubJob(RmPdev* pdev);

} // namespace Qvpf
