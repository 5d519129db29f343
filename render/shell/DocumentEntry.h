// The document hooks: StartDoc makes the document's information and starts the render job,
// StartPage opens a page, EndDoc ends or discards the job and closes it.
#pragma once

#include "platform/WinDdi.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class COemPDEVUni;
struct RmPdev;

// Without an announcement the job's job-data file is applied first; its render escapes go to
// the device of `so` (none without one).
BOOL DocumentStartDoc(COemPDEVUni* oem, LPCWSTR documentName, DWORD jobId, SURFOBJ* so = nullptr);
BOOL DocumentStartPage(COemPDEVUni* oem, RmPdev* pdev);
// The job ended (or discarded) and closed: TRUE; FALSE with ERROR_WRITE_FAULT when ending it
// failed (the job is closed and freed all the same), FALSE with ERROR_INVALID_PARAMETER without a
// render device.
BOOL DocumentEndDoc(COemPDEVUni* oem, FLONG flags);

} // namespace Qvpf
