// The special-pages ticket maker and the ticket builder it hands the setting to.
#include "core/jobcontrol/CMPIFMaker.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {
namespace {

std::atomic<MpifTicketBuilder>& BuilderSlot()
{
    static std::atomic<MpifTicketBuilder> builder{nullptr};
    return builder;
}

} // namespace

bool BuildMpifTicket(MpifTicketHolder& holder, std::string& ticket, size_t size, const BYTE* bytes)
{
    const MpifTicketBuilder builder = BuilderSlot().load();
    return builder != nullptr && builder(holder, ticket, size, bytes);
}

void SetMpifTicketBuilder(MpifTicketBuilder builder)
{
    BuilderSlot().store(builder);
}

bool CMPIFMaker::IsEnabled() const
{
    std::string option;
    return Model() != nullptr &&
           Model()->GetCurrentOptionString("pfsst_MPIF_SpecialPages", option) == S_OK &&
           option == "ON";
}

bool CMPIFMaker::MakeJclHeader(std::string& out)
{
    if (Model() == nullptr)
        return true;
    DWORD size = 0;
    if (Model()->GetCurrentOptionBytes("SpecialPagesSummary", nullptr, &size) != S_OK || size == 0)
        return true;
    std::vector<BYTE> bytes(size);
    if (Model()->GetCurrentOptionBytes("SpecialPagesSummary", bytes.data(), &size) != S_OK)
        return true;
    MpifTicketHolder holder{Model(), nullptr};
    std::string ticket;
    if (BuildMpifTicket(holder, ticket, std::min<size_t>(size, bytes.size()), bytes.data()))
        out += ticket;
    return true;
}

} // namespace Qvpf
