// qvhost's image-quality report.
#include "tools/qvhost/ImageQualityReport.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "tools/jobstart/RenderJobStart.h"
#include "tools/qvhost/JobControlReport.h"

namespace QvHost {
namespace {

// Starts a real spooler job, builds its job-control header before and after ImageQuality is set to
// HighResolution, and prints the lines that differ. Both headers come from the same CRenderJob, so
// nothing but that one setting is asked for between them. Lines cuts a header after each line feed
// and keeps the line feed, and ShowImageQuality looks the lines of one header up in the other, so
// a line that only moves is not reported. The spooler job comes first because StartDoc needs its
// number.
std::vector<std::string> Lines(const std::vector<BYTE>& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (const BYTE byte : bytes) {
        line += static_cast<char>(byte);
        if (byte == '\n') {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace

bool ShowImageQuality(HANDLE printer)
{
    QvJobStart::CRenderJob job;
    std::string error;
    if (!job.Open(printer, error)) {
        std::printf("Image quality: the job cannot be started (%s)\n", error.c_str());
        return false;
    }
    // The name stands in a string of its own because DOC_INFO_1W takes a writable pointer to it.
    // The two null members leave the output to the printer's port and the data type to its
    // default.
    std::u16string document = u"Site plan.pdf";
    (void)CreateDirectoryW(u"C:\\Jobs", nullptr);
    DOC_INFO_1W doc{document.data(), nullptr, nullptr};
    const DWORD jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (jobId == 0) {
        std::printf("Image quality: the spooler takes no job (error %u)\n", GetLastError());
        return false;
    }
    job.StartDoc(jobId);
    // The sample's "Color" is the public DEVMODE's; the device's tables know "Auto" and "Gray".
    (void)job.Manager().SetCurrentOptionString("OutputColor", "Auto");
    std::printf("Image quality: a job of \"Site plan.pdf\" with OutputColor=Auto (imager type "
                "Kelos)\n");
    const std::vector<BYTE> standard = job.JobControl(true);
    PrintJobControlBlock("header", standard);

    (void)job.Manager().SetCurrentOptionString("ImageQuality", "HighResolution");
    std::printf("  with ImageQuality=HighResolution, these lines change:\n");
    const std::vector<std::string> before = Lines(standard);
    const std::vector<std::string> after = Lines(job.JobControl(true));
    // Sets answer only whether a line occurs at all, so neither its place nor its repeat count
    // matters.
    const std::set<std::string> kept(before.begin(), before.end());
    const std::set<std::string> now(after.begin(), after.end());
    // The clock may tick between the two headers: the comments are left out of the comparison.
    auto show = [](const char* mark, const std::string& line) {
        if (line.find("@PJL COMMENT") == std::string::npos)
            std::printf("    %s %s<LF>\n", mark, line.substr(0, line.size() - 1).c_str());
    };
    // A line whose value changes shows up twice: its old form here with "-", its new form below
    // with "+".
    for (const std::string& line : before)
        if (now.count(line) == 0)
            show("-", line);
    for (const std::string& line : after)
        if (kept.count(line) == 0)
            show("+", line);
    (void)EndDocPrinter(printer);
    return true;
}

} // namespace QvHost
