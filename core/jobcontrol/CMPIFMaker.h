// The special-pages job ticket ahead of the job-control header: whether the device wants one,
// the special-pages setting it is built from, and where the ticket goes.
#pragma once

#include <string>

#include "core/jobcontrol/CJclMakerBase.h"
#include "core/jobcontrol/CMpifTicket.h"

namespace Qvpf {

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
