// Fuzz target: an application's JobOwnerInfo record stored into the job-information record, then
// the job-control header composed over it. The header must open with its one universal exit and
// hold no control byte inside a line.
//
// Input: byte 0 picks the job language (0-2, modulo 3) and, with bit 2, UTF-8 text; the next 850
// bytes are the JobOwnerInfo record (zero-padded); the rest, split at its first two zero bytes,
// gives the JobID setting, the notification address and the host address text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobcontrol/CJclComposer.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"

namespace {

std::string_view NextPiece(std::string_view& rest)
{
    const size_t end = rest.find('\0');
    const std::string_view piece = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return piece;
}

void CheckHeader(std::string_view header, std::string_view terminator)
{
    constexpr std::string_view kUel = "\x1B%-12345X";
    if (!header.starts_with(kUel) || header.find(kUel, 1) != std::string_view::npos ||
        !header.ends_with(terminator))
        std::abort();
    header.remove_prefix(kUel.size());
    while (!header.empty()) {
        const size_t end = header.find(terminator);
        if (end == std::string_view::npos)
            std::abort();
        const std::string_view line = header.substr(0, end);
        if (std::any_of(line.begin(), line.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            std::abort();
        header.remove_prefix(end + terminator.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kLanguages[] = {"PS", "PCL", "RDK"};
    QvTest::CJobSettingsMgr settings;
    settings.options["PDLKind"] = kLanguages[data[0] % 3];
    settings.options["BannerSheet"] = "Printer";
    const bool utf8 = (data[0] & 0x4) != 0;
    if (utf8)
        settings.options["pfsst_PJLUTF8"] = "On";

    std::vector<BYTE> owner(Qvpf::kJobOwnerInfoSize, 0);
    const size_t ownerBytes = std::min(size - 1, owner.size());
    std::copy_n(data + 1, ownerBytes, owner.begin());
    std::string_view rest(reinterpret_cast<const char*>(data + 1 + ownerBytes),
                          size - 1 - ownerBytes);
    settings.options["JobID"] = std::string(NextPiece(rest));

    Qvpf::JobInfoBlock record;
    record.SetModel(&settings);
    record.SetUtf8(utf8);
    if (!record.SetEscapeOverrides(owner))
        std::abort();
    (void)record.SetText(Qvpf::JobInfoId::kMailAddress, NextPiece(rest));
    (void)record.SetText(Qvpf::JobInfoId::kHostAddressText, rest);

    int32_t sheets = 0;
    Qvpf::CJclComposer composer(&settings, &record, sheets);
    std::string header;
    (void)composer.MakeJclHeader(header);
    CheckHeader(header, data[0] % 3 == 0 ? "\r\n" : "\n");
    return 0;
}
