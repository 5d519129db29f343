// The side job: a tiny second job to the same printer, in create-job mode, that makes the
// rendering plug-in write the main job's job-data file itself.
#pragma once

#include <cstdint>
#include <span>

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

namespace Qvpf {

struct SideJobRequest
{
    HANDLE printer = nullptr;
    int32_t driverKind = 0;
    int32_t jobId = 0; // the main job's
    const DEVMODEW* devmode = nullptr;
};

// S_OK or E_FAIL. The side device context is always ended and deleted. A side job asked for
// while this thread prints one fails at once: its own documents carry no job data.
HRESULT SendJobDataBySideJob(const SideJobRequest& request, uint32_t size, const BYTE* block);
// A device context with a started document and page of the highest priority; null on failure.
HDC CreateSideJobDC(HANDLE printer, const DEVMODEW* devmode, int32_t driverKind);
// Sets DocEventCreateJobType to 1 in the copy's private part; 0 (S_OK) on success.
HRESULT MarkCreateJobType(HANDLE printer, DEVMODEW* devmode, int32_t driverKind);
HRESULT SendSideJobData(HANDLE printer, HDC dc, int32_t jobId, uint32_t size, const BYTE* block);

} // namespace Qvpf
