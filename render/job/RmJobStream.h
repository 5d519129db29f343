// The frame of a PCL XL job: the job-control header, the stream-header line, the session and
// data source, the version and progress comments; at the end the data source and session closed
// and the trailer with the job-information lines.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;

// Every step returns 0, or -1 when a write failed or a part is missing.

// A block of bytes to the sink; fails unless the job stream is open.
int WriteSinkData(RmPdev* pdev, uint32_t length, const void* data);
int BeginXlJob(RmPdev* pdev, uint32_t subJobIndex);
int EndXlJob(RmPdev* pdev);
int WriteJclHeaderOrTrailer(RmPdev* pdev, bool isHeader);
int WriteVersionComments(RmPdev* pdev);
// A quoted comment of the parts the flags ask for (kProgress...) and the message; with no
// message only the mark is taken.
int WriteProgressComment(RmPdev* pdev, LPCWSTR message, uint32_t flags);

} // namespace Qvpf
