// qvhost's job-identity report.
#include "tools/qvhost/JobIdentityReport.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "tools/jobstart/RenderJobStart.h"

namespace QvHost {
namespace {

// The keys whose values are secrets (in their scrambled form, still not for the screen).
constexpr std::string_view kSecretKeys[] = {
    "@ACEP=", "@JOEP=", "BOXENCRYPTKEY=", "HOLDENCRYPTKEY="};

// One job-control line with the escape byte shown and a secret's value as set or not set.
std::string Shown(std::string line)
{
    // Each key is looked for separately, so a line that holds several different keys has each
    // value replaced; only the first occurrence of a key is handled.
    for (const std::string_view key : kSecretKeys) {
        const size_t at = line.find(key);
        if (at == std::string::npos)
            continue;
        // An own key's value ends at the attribute's closing quote; a SET line's is quoted.
        const size_t start = at + key.size();
        // A key with "@" sits inside an attribute, so a quote right after it closes the attribute
        // and means an empty value. After the other keys a quote opens the value: in
        // HOLDENCRYPTKEY="ab" the value starts at 16 and ends at 18, giving
        // HOLDENCRYPTKEY="(set)".
        const bool quoted = key[0] != '@' && start < line.size() && line[start] == '"';
        const size_t valueStart = quoted ? start + 1 : start;
        // Without a closing quote everything to the end of the line counts as the value, so
        // nothing after the key is shown.
        size_t end = line.find('"', valueStart);
        if (end == std::string::npos)
            end = line.size();
        const bool set = end > valueStart;
        // Only the text between the quotes is replaced; the quotes stay.
        line.replace(valueStart, end - valueStart, set ? "(set)" : "(not set)");
    }
    std::string out;
    for (const char c : line) {
        // Where char is signed, bytes from 0x80 up would be negative and fall under the control
        // test below, so the comparison uses the unsigned value.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x1B)
            out += "<ESC>";
        else if (byte == '\r')
            out += "<CR>";
        else if (byte < 0x20 || byte == 0x7F) {
            // Room for the four characters of a form such as <07> and the closing zero.
            char hex[8];
            (void)std::snprintf(hex, sizeof hex, "<%02X>", byte);
            out += hex;
        } else
            out += c;
    }
    return out;
}

} // namespace

bool ShowJobIdentity(HANDLE printer)
{
    QvJobStart::CRenderJob job;
    std::string error;
    if (!job.Open(printer, error)) {
        std::printf("Job identity: the job cannot be started (%s)\n", error.c_str());
        return false;
    }
    std::u16string document = u"Quarterly report.docx";
    // The sample printer's port is a file in C:\Jobs.
    (void)CreateDirectoryW(u"C:\\Jobs", nullptr);
    DOC_INFO_1W doc{document.data(), nullptr, nullptr};
    const DWORD jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (jobId == 0) {
        std::printf("Job identity: the spooler takes no job (error %u)\n", GetLastError());
        return false;
    }
    // Gives the job the spooler's number before the header is built.
    job.StartDoc(jobId);
    (void)job.Manager().SetCurrentOptionString("JobType", "SamplePrint");
    std::printf("Job identity: a sample-print job of \"Quarterly report.docx\" (JobType "
                "SamplePrint)\n");
    const std::vector<BYTE> header = job.JobControl(true);
    std::printf("  header (%zu bytes)\n", header.size());
    const std::string text(header.begin(), header.end());
    // Cuts the header at line feeds. For "A\nB" the first pass prints "A<LF>" and moves start to
    // 2; the second finds no line feed, prints "B" and sets start to 4, past the size of 3, which
    // ends the loop.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        std::printf("    %s%s\n", Shown(text.substr(start, stop - start)).c_str(),
                    end == std::string::npos ? "" : "<LF>");
        start = stop + 1;
    }
    (void)EndDocPrinter(printer);

    // The buffer starts zero-filled. Having no identifier is a normal outcome with a line of its
    // own, and the function still returns true.
    std::array<char, 64> id{};
    if (QvJobStart::GetJobClientIdA(printer, job.Manager(), id))
        std::printf("  job client identifier: %s\n", id.data());
    else
        std::printf("  job client identifier: none (off, or no address on this machine)\n");
    return true;
}

} // namespace QvHost
