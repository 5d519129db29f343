// Every test runs on a fresh machine: the core's process-wide caches of resource DLLs, default
// DLL lists, UI language and OS generation go with the old one.
#include "core/description/CResourceAccess.h"
#include "core/util/HostInfo.h"
#include "platform/emu/EmuMachine.h"

namespace {

const bool kRegistered = [] {
    QvEmu::OnMachineReset([] {
        Qvpf::CResourceAccess::ResetShared();
        Qvpf::ResetHostCaches();
    });
    return true;
}();

} // namespace
