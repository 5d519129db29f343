// Fuzz target: the one-time fax file's bytes through the line check that decides whether they
// become job-control lines. What it takes must be lines the fax maker writes as they are: each a
// fax job attribute, none with a control byte or a second command.
//
// Input: the file's bytes; the first byte chooses the code page (machine, Shift-JIS or UTF-8).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/jobcontrol/FaxMakers.h"
#include "fuzz/FuzzFile.h"
#include "ui/docevent/AccountingPrompts.h"
#include "platform/WinNls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > Qvpf::kMaxFaxOneTimeFile + 1)
        return 0;
    const UINT pages[] = {CP_ACP, 932, CP_UTF8};
    const UINT codePage = pages[data[0] % 3];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::optional<std::string> taken = Qvpf::FaxAttributeText(text, codePage);
    const std::string kept = Qvpf::KeepFaxAttributeLines(text, codePage);
    if (taken)
        QvFuzz::Require(*taken == kept);
    constexpr std::string_view kLead = "@PJL SET JOBATTR=\"@";
    for (std::string_view rest = kept; !rest.empty();) {
        const size_t end = rest.find('\n');
        QvFuzz::Require(end != std::string_view::npos);
        const std::string_view line = rest.substr(0, end);
        QvFuzz::Require(line.starts_with(kLead) && line.ends_with('"'));
        for (const char c : line)
            QvFuzz::Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        // An attribute's name may begin with those letters; its value never holds a command.
        QvFuzz::Require(line.find("@PJL", line.find('=', kLead.size())) == std::string_view::npos);
        rest.remove_prefix(end + 1);
    }
    return 0;
}
