// qvhost's job-control report.
#include "tools/qvhost/JobControlReport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tools/jobstart/RenderJobStart.h"

namespace QvHost {
namespace {

// The bytes with the escape byte and the line ends shown, one output line per job-control line.
void PrintBlock(const char* title, const std::vector<BYTE>& bytes)
{
    // The count is of the raw bytes, not of the longer text shown for them.
    std::printf("  %s (%zu bytes)\n    ", title, bytes.size());
    // The index is needed to look ahead: a line feed starts a new indented line only when more
    // bytes follow, so a block ending in one leaves no empty line. The bytes of "A\r\nB" print as
    // "A<CR><LF>" and, on the next line, "B".
    for (size_t i = 0; i < bytes.size(); ++i) {
        const BYTE byte = bytes[i];
        // Escape, CR and LF are tested before the general control range, which would otherwise
        // show them as <1B>, <0D> and <0A>. Bytes from 0x80 up are put out unchanged.
        if (byte == 0x1B)
            std::printf("<ESC>");
        else if (byte == '\r')
            std::printf("<CR>");
        else if (byte == '\n')
            std::printf(i + 1 < bytes.size() ? "<LF>\n    " : "<LF>");
        else if (byte < 0x20 || byte == 0x7F)
            std::printf("<%02X>", byte);
        else
            std::putchar(byte);
    }
    std::printf("\n");
}

} // namespace

bool ShowJobControl(HANDLE printer)
{
    QvJobStart::CRenderJob job;
    std::string error;
    if (!job.Open(printer, error)) {
        std::printf("Job control: the job cannot be started (%s)\n", error.c_str());
        return false;
    }
    std::string language;
    (void)job.Manager().GetCurrentOptionString("PDLKind", language);
    std::printf("Job control (rendering plug-in, the sample printer's defaults, PDLKind %s)\n",
                language.c_str());
    // The flag passed to JobControl chooses the header when true and the trailer when false.
    PrintBlock("header", job.JobControl(true));
    PrintBlock("trailer", job.JobControl(false));

    // The address uses a domain reserved for examples.
    constexpr const char* kAddress = "print-done@example.com";
    (void)job.Manager().SetCurrentOptionString("MailNotify", "On");
    (void)job.Manager().SetCurrentOptionString("EMailAddress", kAddress);
    std::printf("Job control with MailNotify=On, EMailAddress=%s\n", kAddress);
    // Built from the same job as the first header, so the two can be compared for the effect of
    // the mail settings.
    PrintBlock("header", job.JobControl(true));
    return true;
}

bool ShowStapledJobControl(HANDLE printer)
{
    // A job object of its own, so the mail settings made in ShowJobControl are not set on it.
    QvJobStart::CRenderJob job;
    std::string error;
    if (!job.Open(printer, error)) {
        std::printf("Job control: the job cannot be started (%s)\n", error.c_str());
        return false;
    }
    // The finisher as the device settings page fits it, and the staples the Staple menu's
    // "DualLeft" gives the finisher's own settings.
    constexpr const char* kSettings[][2] = {
        {"FinisherUnit", "Installed"}, {"Finisher", "CFinisher"}, {"Staple", "DualLeft"},
        {"StapleInMenu", "Staple2"},   {"2Staple", "P_L_L_T"},
    };
    std::printf("Job control stapled at the left:");
    // The settings are made one by one in the order of the table. Their results are not looked at,
    // so the printed line tells what was asked for, not what was accepted.
    for (const auto& [feature, option] : kSettings) {
        (void)job.Manager().SetCurrentOptionString(feature, option);
        std::printf(" %s=%s", feature, option);
    }
    std::printf("\n");
    PrintBlock("header", job.JobControl(true));
    return true;
}

} // namespace QvHost
