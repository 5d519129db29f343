// The opening checks' seams: nothing to check, no margins.
#include "ui/sheet/SheetSeams.h"

namespace Qvpf::SheetSeams {

void CheckPosterOnOpen(IDataMgr&, const std::string&, const std::string&) {}

std::vector<MarginsEntry> MarginsEntries(IDataMgr&)
{
    return {};
}

void ResetMarginsEntry(IDataMgr&, int32_t) {}

} // namespace Qvpf::SheetSeams
