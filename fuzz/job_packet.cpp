// Fuzz target: a job-information packet of the user-interface plug-in read into the rendering
// plug-in's job-information record, whose every entry must then read back within its maximum; the
// header composed over the record must pass the shared oracle (tests/support/JobTextOracle.h).
//
// Input: byte 0 picks the settings (QvFuzz::SetJobSettings), byte 1 the ANSI code page
// (QvFuzz::SetJobCodePage); the rest is the packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/jobcontrol/JobInfoBlock.h"
#include "fuzz/JobHeaderCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t choice = data[0];
    (void)QvFuzz::SetJobCodePage(data[1]);
    Qvpf::JobInfoBlock record;
    (void)record.LoadPacket(std::span<const BYTE>(data + 2, size - 2));
    for (const Qvpf::JobInfoField& field : Qvpf::kJobInfoFieldTable) {
        if (record.GetText(field.id).size() > field.maximum ||
            record.GetSize(field.id) > field.maximum + 1)
            std::abort();
    }
    QvTest::CJobSettingsMgr settings;
    QvFuzz::SetJobSettings(settings, choice);
    record.SetUtf8((choice & 0x4) != 0);
    (void)QvFuzz::ComposeAndCheck(settings, record, choice);
    return 0;
}
