// The special-pages ticket maker.
#include "core/jobcontrol/CMPIFMaker.h"

#include <algorithm>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {
namespace {

// Far above the special-pages list's own 8283 bytes; a larger stored value is no list of ours.
constexpr DWORD kMaxSpecialPagesSize = 64 * 1024;

} // namespace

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
    // The manager answers the size query as a buffer that is too small.
    DWORD size = 0;
    const HRESULT sized = Model()->GetCurrentOptionBytes("SpecialPagesSummary", nullptr, &size);
    if ((sized != S_OK && sized != E_OUTOFMEMORY) || size == 0 || size > kMaxSpecialPagesSize)
        return true;
    std::vector<BYTE> bytes(size);
    if (Model()->GetCurrentOptionBytes("SpecialPagesSummary", bytes.data(), &size) != S_OK)
        return true;
    MpifTicketHolder holder{Model(), nullptr};
    std::string ticket;
    if (BuildMpifTicket(holder, ticket,
                        std::span<const BYTE>(bytes).first(std::min<size_t>(size, bytes.size()))))
        out += ticket;
    return true;
}

} // namespace Qvpf
