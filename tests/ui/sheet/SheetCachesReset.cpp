// Every test runs on a fresh machine: the plug-in's activation context goes with the old one.
#include "ui/sheet/IsolationAware.h"
#include "platform/emu/EmuMachine.h"

namespace {

const bool kRegistered = [] {
    QvEmu::OnMachineReset([] { Qvpf::ResetIsolationAware(); });
    return true;
}();

} // namespace
