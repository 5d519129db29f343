// Fuzz target: an application's JobOwnerInfo record stored into the job-information record, then
// the job-control header composed over it, which must pass the shared oracle.
//
// Input: byte 0 picks the settings (QvFuzz::SetJobSettings: the job language, UTF-8 text, the
// accounting identities, the device kind) and with its top three bits the ANSI code page
// (QvFuzz::SetJobCodePage); the next 850 bytes are the JobOwnerInfo record
// (zero-padded); the rest, split at its first three zero bytes, gives the JobID setting, the
// notification address, the job type and the host address text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobcontrol/JobInfoBlock.h"
#include "fuzz/JobHeaderCheck.h"

namespace {

std::string_view NextPiece(std::string_view& rest)
{
    const size_t end = rest.find('\0');
    const std::string_view piece = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return piece;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    QvTest::CJobSettingsMgr settings;
    QvFuzz::SetJobSettings(settings, data[0]);
    (void)QvFuzz::SetJobCodePage(static_cast<uint8_t>(data[0] >> 5));
    const bool utf8 = (data[0] & 0x4) != 0;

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
    (void)record.SetText(Qvpf::JobInfoId::kJobType, NextPiece(rest));
    (void)record.SetText(Qvpf::JobInfoId::kHostAddressText, rest);
    (void)QvFuzz::ComposeAndCheck(settings, record, data[0]);
    return 0;
}
