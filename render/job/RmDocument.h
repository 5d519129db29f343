// The render side of a document: the job options and output sink made at StartDoc, the lazy
// start of the job and of each page, the page end at SendPage, and the job end or abort.
#pragma once

#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;

// 0 for success, -1 (or another non-zero value) for failure.
int RmStartDocJob(RmPdev* pdev, HANDLE printer);
int RmStartDocOutput(RmPdev* pdev, LPCWSTR documentName);
// The render halves of the page hooks: TRUE or FALSE.
BOOL RmStartPage(RmPdev* pdev);
BOOL RmSendPage(RmPdev* pdev);
// Called before anything is drawn: 0 when drawing may go on; -1 without a page while output is
// suppressed.
int EnsurePageStarted(RmPdev* pdev);
int StartPageOutput(RmPdev* pdev);
int BeginJobOutput(RmPdev* pdev);
int EndJob(RmPdev* pdev);
int AbortJobOutput(RmPdev* pdev);
// The sink's printer and a clean spool state for the document.
int InitIntermediateSpool(RmPdev* pdev, HANDLE printer);
// Hands the running job (options, layout, page state, escape overrides, sink, image store and
// job information) from the record of a reset device to its successor, which carries on writing
// it; nothing handed over stays in the old record's heap.
void MoveRenderJob(RmPdev* from, RmPdev* to);
// Frees the job's resources (the job-information record, the page state, the rotation buffer): 0.
int ReleaseJobResources(RmPdev* pdev);
// The sink closed when it is open, then its tables and the sink freed: 0.
int FreeJobSink(RmPdev* pdev);

} // namespace Qvpf
