// RAW printer jobs beside the driver's own.
#include "render/job/RmRawSubJobs.h"

#include "render/base/RmFileIo.h"
#include "render/base/RmPdev.h"
#include "render/xl/XlOutputSink.h"
#include "platform/WinSpool.h"

namespace Qvpf {

// Swaps the printer behind the output sink for a separate RAW job, and ends that job again. The
// sink's previous handle is replaced here without being closed, so the caller has to keep it.
int OpenRawSubJob(RmPdev* pdev, HANDLE printer, LPCWSTR document)
{
    if (pdev == nullptr || pdev->outputSink == nullptr)
        return -1;
    XlOutputSink* sink = pdev->outputSink.get();
    // Pending bytes belong to the old printer and must leave before the handle changes.
    const bool flushed = sink->mode == kSinkClosed || FlushOutputSink(sink) == 0;
    const HANDLE raw = OpenRawPrinterJob(printer, document);
    if (!flushed || raw == nullptr) {
        if (raw != nullptr) {
            (void)EndPagePrinter(raw);
            (void)EndDocPrinter(raw);
            (void)ClosePrinter(raw);
        }
        sink->printer = nullptr;
        sink->mode = kSinkClosed;
        return -1;
    }
    sink->printer = raw;
    sink->length = 0;
    sink->mode = kSinkPrinter;
    return 0;
}

int CloseRawSubJob(RmPdev* pdev)
{
    if (pdev == nullptr || pdev->outputSink == nullptr)
        return -1;
    XlOutputSink* sink = pdev->outputSink.get();
    if (sink->printer == nullptr)
        return -1;
    // The driver's own job is recognised by its handle and takes the sink's usual close.
    if (sink->printer == pdev->jobOptions.rawJobPrinter)
        return CloseOutputSink(sink);
    const HANDLE raw = sink->printer;
    bool ok = FlushOutputSink(sink) == 0;
    sink->printer = nullptr;
    sink->mode = kSinkClosed;
    // The call stands before "&& ok", so a failed step does not skip the ones after it.
    ok = EndPagePrinter(raw) != FALSE && ok;
    ok = EndDocPrinter(raw) != FALSE && ok;
    ok = ClosePrinter(raw) != FALSE && ok;
    return ok ? 0 : -1;
}

} // namespace Qvpf
