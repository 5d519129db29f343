// The special-pages job ticket ahead of the job-control header: whether the device wants one,
// the special-pages setting it is built from, and where the ticket goes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/jobcontrol/CJclMakerBase.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// What the ticket builder works with for one ticket: the job's manager, and the builder it made,
// which the holder owns and frees.
struct MpifTicketHolder
{
    IDeviceModelMgr* model = nullptr;
    std::shared_ptr<void> builder;
};

// Builds the MPIF ticket from the special-pages setting's bytes: true with the ticket text in
// `ticket`, false (text unchanged) when no ticket results.
using MpifTicketBuilder = bool (*)(MpifTicketHolder& holder, std::string& ticket, size_t size,
                                   const BYTE* bytes);

// The ticket builder of the job-control text; until one is set, no ticket results.
[[nodiscard]] bool BuildMpifTicket(MpifTicketHolder& holder, std::string& ticket, size_t size,
                                   const BYTE* bytes);
// Puts a builder in (null takes it out again).
void SetMpifTicketBuilder(MpifTicketBuilder builder);

class CMPIFMaker : public CJclMakerBase
{
public:
    using CJclMakerBase::CJclMakerBase;

    // True when "pfsst_MPIF_SpecialPages" reads exactly "ON".
    [[nodiscard]] bool IsEnabled() const;
    // Appends the ticket built from "SpecialPagesSummary" when there is one; always true.
    bool MakeJclHeader(std::string& out) override;
};

} // namespace Qvpf
