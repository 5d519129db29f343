// qvhost's job-information report.
#include "tools/qvhost/JobInfoReport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/SpecialPagesSummaryWriter.h"
#include "tools/jobstart/RenderJobStart.h"

namespace QvHost {
namespace {

// Each line of the text indented under its title, its CR LF left out; tabs kept.
void PrintLines(const std::string& text)
{
    // A closing CR LF gives no empty line: for "A\r\n" the first pass moves start to 3, the size
    // of the text, and the loop ends.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // A last line without CR LF is printed whole; start then passes the size and the loop
        // ends.
        if (end == std::string::npos)
            end = text.size();
        std::printf("    %s\n", text.substr(start, end - start).c_str());
        start = end + 2;
    }
}

// The header as a string, so that the callers can search it for markers.
std::string Header(QvJobStart::CRenderJob& job)
{
    const std::vector<BYTE> bytes = job.JobControl(true);
    return {bytes.begin(), bytes.end()};
}

} // namespace

bool ShowJobInfo(HANDLE printer)
{
    QvJobStart::CRenderJob job;
    std::string error;
    if (!job.Open(printer, error)) {
        std::printf("Job information: the job cannot be started (%s)\n", error.c_str());
        return false;
    }
    (void)job.Manager().SetCurrentOptionString("PDLKind", "PS");
    (void)job.Manager().SetCurrentOptionString("pfsst_PJLJobInfoCommentExtention", "On");
    std::printf("Job information of a PostScript job (pfsst_PJLJobInfoCommentExtention=On)\n");
    // Built after both settings above, because the header reflects the settings at the time of the
    // call.
    const std::string header = Header(job);
    const size_t begin = header.find("@PJL COMMENT QVJOBINFO VERSION");
    // This finds only the start of the block's last line, so the cut below runs on to the CR LF
    // after it. Both markers have to be present for the block to be printed.
    const size_t end = header.find("@PJL COMMENT QVJOBINFO END");
    if (begin == std::string::npos || end == std::string::npos)
        std::printf("    (no block)\n");
    else
        PrintLines(header.substr(begin, header.find("\r\n", end) - begin));

    // Option values as the sample describes them: A4 (2), thick (1), blue (2), the cover printed
    // on its front (1), inserts after their page (0), long-edge duplex (2).
    const QvTest::SummaryMedia a4Thick = {2, 2, 1, 0, 0, 0, 0};
    // The same A4 with the second and third fields at 0, so neither the colour nor the thick stock
    // of a4Thick applies.
    const QvTest::SummaryMedia a4Plain = {2, 0, 0, 0, 0, 0, 0};
    // The calls describe the job in the heading below: a front cover (1), 2 sheets after page 5,
    // and pages 3 to 4 printed long-edge duplex (2) on the thick stock.
    const std::vector<BYTE> summary = QvTest::CSpecialPagesSummaryWriter()
                                          .Cover(true, 0, 1, a4Thick)
                                          .Insert(0, 2, 5, a4Plain)
                                          .PageOverride(2, 3, 4, a4Thick)
                                          .Bytes(8283);
    (void)job.Manager().SetCurrentOptionString("PDLKind", "PCL");
    (void)job.Manager().SetCurrentOptionString("pfsst_MPIF_SpecialPages", "ON");
    // The result is kept because the ticket is made from this summary; when it is not stored, the
    // report prints "(no ticket)".
    const bool stored =
        job.Manager().SetCurrentOptionBytes("SpecialPagesSummary", summary.data(),
                                            static_cast<DWORD>(summary.size())) == S_OK;
    std::printf("MPIF ticket (pfsst_MPIF_SpecialPages=ON: a front cover, 2 sheets inserted after "
                "page 5, pages 3-4 on other media)\n");
    const std::string ticketed = Header(job);
    // The ticket is whatever stands before the escape sequence that opens the job-control part. A
    // position of 0 means that nothing leads the header, and npos that the sequence is not there
    // at all.
    const size_t uel = ticketed.find("\x1B%-12345X");
    if (!stored || uel == 0 || uel == std::string::npos)
        std::printf("    (no ticket)\n");
    else
        PrintLines(ticketed.substr(0, uel));
    // A missing block or ticket is reported in the text only; false is kept for a job that cannot
    // be started.
    return true;
}

} // namespace QvHost
