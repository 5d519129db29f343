// The job-control composer: the header that opens every print job and the trailer that closes it,
// made by running the command makers in the fixed order of the job's language.
#pragma once

#include <cstdint>
#include <string>

#include "core/jobcontrol/CJclMakerBase.h"

namespace Qvpf {

// One per request: constructed over the job's manager and record, used for one header or trailer.
// The sheet count (booklet sheets) is the caller's; makers that need it get the reference.
class CJclComposer : public CJclMakerBase
{
public:
    CJclComposer(IDeviceModelMgr* model, const JobInfoBlock* jobInfo, int32_t& sheetCount);

    // Both append to `out` (which may already hold a job ticket) and always succeed: a maker that
    // cannot read its settings writes nothing.
    bool MakeJclHeader(std::string& out) override;
    bool MakeJclTrailer(std::string& out) override;

    // 0 PostScript ("PDLKind" "PS", missing or unknown), 1 PCL XL ("PCL"), 2 RDK ("RDK").
    [[nodiscard]] int32_t PdlKind() const { return m_pdlKind; }

private:
    int32_t m_mode;
    int32_t m_pdlKind = 0;
    int32_t* m_sheetCount;
};

} // namespace Qvpf
