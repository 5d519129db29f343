// The marked job's hand-off to the marking library and the printing of its outputs.
#include "render/job/RmMarkingHandOff.h"

#include <memory>
#include <string>
#include <vector>

#include "core/jobcontrol/JobControlText.h"
#include "core/util/CHandleOwner.h"
#include "core/util/TextConvert.h"
#include "render/base/COemPDEV.h"
#include "render/base/DocumentInfoUni.h"
#include "render/base/RenderBridge.h"
#include "render/base/RmFileIo.h"
#include "render/base/RmPdev.h"
#include "render/job/RmJobStream.h"
#include "core/marking/MarkingBridge.h"
#include "render/job/RmMarkingSetup.h"
#include "render/job/RmRawSubJobs.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlOutputSink.h"
#include "platform/WinFile.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// Turns a finished job file into marked outputs and sends them to the printer. TakeMarkingValues
// first puts the announced output count into the job options, and a count of zero stops the
// hand-off before the library is touched. ApplyGuardmarkToJob then obtains the library handle, has
// PrepareGuardmarkHandle configure it and compare the counts, and lets SendGuardmarkOutputs
// produce and copy one output after another. The handle is released at the end whether or not
// those two steps succeeded.
constexpr uint16_t kRmSettingModelName = 259;
constexpr DWORD kOutputCopyBytes = 32768;

DocumentInfoUni* DocumentInfo(RmPdev* pdev)
{
    return pdev != nullptr && pdev->oemPdev != nullptr ? pdev->oemPdev->GetDocumentInfo() : nullptr;
}

// The ANSI form of a path, or empty when it has none.
std::string AnsiPath(const std::u16string& path)
{
    const std::string ansi = WideToAnsi(path);
    // Converting back shows whether a character was lost. One that the code page lacks comes back
    // as a substitute, so the strings differ and the path is refused instead of naming another
    // file.
    return AnsiToWide(ansi) == path ? ansi : std::string();
}

bool FileExists(LPCWSTR path)
{
    return path != nullptr && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// The output file's bytes to the sink, block by block until a short one.
bool CopyOutputToSink(RmPdev* pdev, HANDLE file, BYTE* buffer)
{
    for (;;) {
        DWORD read = 0;
        if (!ReadRmFile(file, buffer, kOutputCopyBytes, &read))
            return false;
        if (read > 0 && WriteSinkData(pdev, read, buffer) != 0)
            return false;
        // A full block says nothing about the end, so a file of 65536 bytes takes three reads:
        // 32768, 32768 and 0. The last one writes nothing and ends the loop, and an empty file
        // succeeds in the same way.
        if (read < kOutputCopyBytes)
            return true;
    }
}

void FreeHolder(GmbHandleHolder* holder)
{
    if (holder != nullptr)
        (void)GlobalFree(holder);
}

} // namespace

MarkingBlocks JobMarkingBlocks(RmPdev* pdev)
{
    const DocumentInfoUni* info = DocumentInfo(pdev);
    if (info == nullptr)
        return {};
    return {info->jobInfo.SideBuffer(EJobInfoSide::MarkingData),
            info->jobInfo.SideBuffer(EJobInfoSide::MarkingData2)};
}

bool TakeMarkingValues(RmPdev* pdev)
{
    const DocumentInfoUni* info = DocumentInfo(pdev);
    const MarkingBlocks blocks = JobMarkingBlocks(pdev);
    // With both blocks empty the job options keep the values they had.
    if (info == nullptr || (blocks.first.empty() && blocks.second.empty()))
        return false;
    pdev->jobOptions.markingFlag = info->markingValues[0];
    pdev->jobOptions.markingOutputCount = info->markingValues[1];
    return !blocks.second.empty();
}

int ApplyGuardmarkToJob(RmPdev* pdev, LPCWSTR jobFile)
{
    if (pdev == nullptr || !FileExists(jobFile) || pdev->jobOptions.markingOutputCount == 0)
        return -1;
    MarkingJobRecord texts{};
    if (GetMarkingJobInfo(pdev->oemPdev, &texts) != 1)
        return -1;
    // The string setting comes back as an address inside an integer, hence the double cast.
    const auto* model = reinterpret_cast<const char16_t*>(
        static_cast<uintptr_t>(GetRmSettingValue(pdev, kRmSettingModelName, kRmTypeString)));
    // Without a library handle nothing of the job is printed: it stays unmarked in its file.
    GmbHandleHolder* holder = nullptr;
    // A null model skips the interaction test, but CreateMarkingHandle refuses it, so both cases
    // end at the null holder check below.
    if (model == nullptr || IsMarkingInteractionEnabled(pdev, model) == 1) {
        if (CreateMarkingHandle(texts.printerName, model, nullptr, &holder) != kMarkingOk)
            holder = nullptr;
    }
    if (holder == nullptr)
        return -1;
    int result = PrepareGuardmarkHandle(holder, pdev, JobMarkingBlocks(pdev));
    if (result == 0)
        result = SendGuardmarkOutputs(holder, pdev->jobOptions.markingOutputCount, jobFile, pdev);
    // The release is tried even after a failed step. If it fails, the result is -1 although
    // outputs may already have been printed.
    if (holder->library == nullptr || GmbReleaseHandle(holder->library) == 0)
        result = -1;
    FreeHolder(holder);
    return result;
}

int PrepareGuardmarkHandle(GmbHandleHolder* holder, RmPdev* pdev, const MarkingBlocks& blocks)
{
    if (holder == nullptr || holder->library == nullptr || pdev == nullptr)
        return -1;
    const HANDLE library = holder->library;
    if (GmbSetGmbSettings(library, blocks.first.data(), static_cast<DWORD>(blocks.first.size()),
                          blocks.second.data(), static_cast<DWORD>(blocks.second.size())) == 0)
        return -1;
    const int outputs = GmbGetNumOfOutputs(library);
    if (outputs < 0)
        return -1;
    holder->outputCount = static_cast<uint32_t>(outputs);
    // A different count is refused here, before any output is sent. If the job announced 3 and the
    // library offers 2, nothing is printed.
    if (holder->outputCount != pdev->jobOptions.markingOutputCount)
        return -1;
    // The list builder wants both blocks present; an empty one stands as an empty block.
    static constexpr BYTE kNone = 0;
    MarkingIdList* list = nullptr;
    if (BuildMarkingIdList(holder, pdev, blocks.first.empty() ? &kNone : blocks.first.data(),
                           blocks.second.empty() ? &kNone : blocks.second.data(),
                           &list) != kMarkingOk)
        return -1;
    MarkingJobRecord texts{};
    // The chain stops at the first failure, so the driver settings are set only after a conflict
    // check that gave exactly 1. The job texts are fetched right before they are sent.
    const bool done =
        GmbCheckConflict(library, list, blocks.first.data(),
                         static_cast<DWORD>(blocks.first.size()), nullptr) == 1 &&
        GmbSetDriverSettings(library, list) != 0 &&
        GetMarkingJobInfo(pdev->oemPdev, &texts) == 1 &&
        SendMarkingJobInfo(library, texts.hostAddress, texts.userName, texts.hostName,
                           texts.documentName) == kMarkingOk;
    // BuildMarkingIdList left the list to this caller, so it is freed whether the chain succeeded
    // or not.
    FreeMarkingIdList(list);
    return done ? 0 : -1;
}

int SendGuardmarkOutputs(GmbHandleHolder* holder, uint32_t count, LPCWSTR jobFile, RmPdev* pdev)
{
    if (holder == nullptr || jobFile == nullptr || pdev == nullptr)
        return -1;
    std::vector<BYTE> buffer(kOutputCopyBytes);
    WCHAR outputName[MAX_PATH] = {};
    // One temp name serves all outputs, so each must be copied completely before the next is made.
    if (MakeRmTempFileName(outputName) != 1)
        return -1;
    const std::string jobA = AnsiPath(jobFile);
    const std::string outputA = AnsiPath(outputName);
    // A path without an ANSI form skips the loop but still reaches the deletion of the temp file.
    int result = jobA.empty() || outputA.empty() ? -1 : 0;
    const RmJobOptions& o = pdev->jobOptions;
    for (uint32_t i = 1; result == 0 && i <= count; ++i) {
        // The job client ID goes with the outputs that print as jobs of their own.
        char clientId[kJobClientIdChars] = {};
        // A missing client ID does not stop the output; the library then gets null in its place.
        const bool haveClientId =
            i >= 2 && GetJobClientIdA(nullptr, pdev->oemPdev, clientId) != 0 && clientId[0] != 0;
        // Output numbers start at 1, so a number above outputCount has no output behind it. The
        // caller's count is checked against the holder once more, because this function takes the
        // two separately.
        if (i > holder->outputCount ||
            GmbAddGm(holder->library, jobA.c_str(), outputA.c_str(),
                     haveClientId ? clientId : nullptr, static_cast<int32_t>(i)) == 0) {
            result = -1;
            break;
        }
        // The handle belongs to one pass of the loop. It closes before the library is given the
        // same name again and before the file is deleted.
        const CFileHandle output(OpenRmFile(outputName, kRmFileReadOnly));
        bool ok = static_cast<bool>(output);
        // Output 1 goes into the job that is already open, while output 2 and later need a sub-job
        // opened before the first byte is copied.
        if (ok && i >= 2)
            ok = OpenRawSubJob(pdev, o.rawJobPrinter, o.rawJobDocument) == 0;
        if (ok)
            ok = CopyOutputToSink(pdev, output.Get(), buffer.data());
        // The job is ended even after a failed copy, so that the printer is not left waiting.
        if (pdev->outputSink != nullptr && pdev->outputSink->printer != nullptr)
            ok = CloseRawSubJob(pdev) == 0 && ok;
        // A failed close counts as a failure too, and the loop condition then keeps further
        // outputs from being made.
        if (!ok)
            result = -1;
    }
    (void)DeleteFileW(outputName);
    return result;
}

} // namespace Qvpf
