// Every test runs on a fresh machine: the debug log's process-wide settings go with the old one.
#include "core/config/CLog.h"
#include "platform/emu/EmuMachine.h"

namespace {

const bool kRegistered = [] {
    QvEmu::OnMachineReset([] { Qvpf::ResetLogSettings(); });
    return true;
}();

} // namespace
