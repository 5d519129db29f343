// The document hooks.
#include "render/shell/DocumentEntry.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/CByteWriter.h"
#include "render/job/CEscapeStreamData.h"
#include "render/job/RmDocument.h"
#include "render/base/RmPdev.h"
#include "render/base/COemPDEV.h"
#include "render/base/DocumentInfoUni.h"
#include "render/device/RenderDevice.h"
#include "render/escape/RmEscape.h"
#include "render/settings/RmSettings.h"

namespace Qvpf {

namespace {

constexpr DWORD kEndDocAbort = 1;

// The record's fill asks the spooler for the job by this id: without it the header would carry
// no document name.
void StoreJobId(JobInfoBlock& record, DWORD jobId)
{
    static_assert(kJobInfoFieldTable[0].id == JobInfoId::kJobId &&
                  kJobInfoFieldTable[0].type == EJobInfoType::Dword);
    CByteWriter id;
    id.WriteU32LE(jobId);
    const std::vector<std::byte>& bytes = id.Bytes();
    (void)record.SetBytes(JobInfoId::kJobId,
                          {reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()});
}

} // namespace

BOOL DocumentStartDoc(COemPDEVUni* oem, LPCWSTR documentName, DWORD jobId, SURFOBJ* so)
{
    RmPdev* pdev = oem != nullptr ? oem->RenderPdev() : nullptr;
    IDeviceModelMgr* model = oem != nullptr ? oem->GetDeviceModelMgr() : nullptr;
    if (model != nullptr && IsValidRmPdev(pdev))
        CacheRmSettings(pdev, true);
    if (oem != nullptr && jobId != 0) {
        oem->SetDocumentInfo(std::make_unique<DocumentInfoUni>());
        int32_t createJob = 0;
        if (model != nullptr &&
            model->GetCurrentOptionInt("DocEventCreateJobType", createJob) == S_OK &&
            createJob == 1)
            oem->SetCreateJobMode(1);
        StoreJobId(oem->GetDocumentInfo()->jobInfo, jobId);
        if (oem->EscapeDeliveryState() == EEscapeDelivery::Announced) {
            oem->SetEscapeDeliveryState(EEscapeDelivery::Delivered);
        } else {
            oem->SetEscapeDeliveryState(EEscapeDelivery::LoadedAtStartDoc);
            // Job data that came by no escape lies in the job's own file; the job options
            // below read the settings it changed.
            if (oem->CreateJobMode() != 1)
                (void)CEscapeStreamData().Load(oem->PrinterHandle(), jobId, model,
                                               *oem->GetDocumentInfo(), {so, &RmDrvEscape});
        }
    }
    if (!IsValidRmPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pdev->shellFlags |= kShellDocumentOpen;
    // A carrier only hands another job its data: its render job never starts and whatever it
    // draws is thrown away, so nothing of it reaches the printer and no EndDoc cuts a job off.
    const bool carrier = oem != nullptr && oem->CreateJobMode() == 1;
    if (carrier)
        pdev->shellFlags |= kShellOutputSuppressed;
    if (jobId != 0)
        pdev->jobId = jobId;
    if ((pdev->shellFlags & kShellTookOverJob) != 0 || carrier)
        return TRUE;
    const int job = RmStartDocJob(pdev, pdev->printer);
    const int output = RmStartDocOutput(pdev, documentName);
    pdev->shellFlags &= ~(kShellJobHasPages | kShellPageOpen);
    if (job != 0 || output != 0) {
        pdev->shellFlags |= kShellDocumentFailed;
        return FALSE;
    }
    return TRUE;
}

BOOL DocumentStartPage(COemPDEVUni* oem, RmPdev* pdev)
{
    if (oem != nullptr && oem->GetDocumentInfo() != nullptr)
        oem->GetDocumentInfo()->pageStarted = true;
    return RmStartPage(pdev);
}

BOOL DocumentEndDoc(COemPDEVUni* oem, FLONG flags)
{
    RmPdev* pdev = oem != nullptr ? oem->RenderPdev() : nullptr;
    // A create-job document only delivered the job's data: its drawing is discarded.
    if (oem != nullptr && oem->CreateJobMode() == 1)
        flags |= kEndDocAbort;
    BOOL result = FALSE;
    if (IsValidRmPdev(pdev)) {
        int ended = 0;
        if (flags == kEndDocAbort)
            (void)AbortJobOutput(pdev);
        else if ((pdev->shellFlags & kShellJobHasPages) != 0)
            ended = EndJob(pdev);
        (void)CloseRenderJob(pdev);
        pdev->shellFlags &= ~(kShellDocumentOpen | kShellHotSettingsCached | kShellJobHasPages |
                              kShellTookOverJob | kShellOutputSuppressed);
        // A job that could not be ended is not reported as printed.
        result = ended == 0 ? TRUE : FALSE;
        if (ended != 0)
            SetLastError(ERROR_WRITE_FAULT);
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    if (oem != nullptr)
        oem->SetDocumentInfo(nullptr);
    return result;
}

} // namespace Qvpf
