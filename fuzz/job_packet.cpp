// Fuzz target: a job-information packet of the user-interface plug-in read into the rendering
// plug-in's job-information record, whose every entry must then read back within its maximum; the
// header composed over the record must pass the header check (fuzz/JobHeaderCheck.h), with the
// settings the packet's first byte picks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/jobcontrol/JobInfoBlock.h"
#include "fuzz/JobHeaderCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Qvpf::JobInfoBlock record;
    (void)record.LoadPacket(std::span<const BYTE>(data, size));
    for (const Qvpf::JobInfoField& field : Qvpf::kJobInfoFieldTable) {
        if (record.GetText(field.id).size() > field.maximum ||
            record.GetSize(field.id) > field.maximum + 1)
            std::abort();
    }
    if (size > 0) {
        QvTest::CJobSettingsMgr settings;
        QvFuzz::SetJobSettings(settings, data[0]);
        record.SetUtf8((data[0] & 0x4) != 0);
        QvFuzz::ComposeAndCheck(settings, record, data[0]);
    }
    return 0;
}
