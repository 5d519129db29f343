// Fuzz target: arbitrary special-pages setting bytes made into the MPIF job ticket over the tests'
// scripted media maps. No input may crash, loop or leak; a ticket is empty (no bytes) or a whole
// document, and a failed build leaves the caller's text alone. The first byte also picks the
// booklet flag.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/jobcontrol/CMpifTicket.h"
#include "tests/core/jobcontrol/MpifSettingsMgr.h"
#include "platform/base/NoDestructor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QvPlatform::NoDestructor<QvTest::CMpifSettingsMgr> settings(
        QvPlatform::kSetUp, [](QvTest::CMpifSettingsMgr* made) { made->AddTicketOptions(); });
    settings->options["BookletLayout"] = size > 0 && (data[0] & 1) != 0 ? "On" : "Off";
    Qvpf::MpifTicketHolder holder{settings.get(), nullptr};
    std::string ticket = "unchanged";
    if (!Qvpf::BuildMpifTicket(holder, ticket, std::span<const BYTE>(data, size))) {
        if (ticket != "unchanged")
            std::abort();
        return 0;
    }
    const std::string end = "\r\n</mpif>";
    if (size == 0 ? !ticket.empty()
                  : ticket.rfind("<?xml ", 0) != 0 || ticket.size() < end.size() ||
                        ticket.compare(ticket.size() - end.size(), end.size(), end) != 0)
        std::abort();
    return 0;
}
