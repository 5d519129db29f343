// The sheet's seams: nothing to check, no margins, no marking interaction.
#include "ui/sheet/SheetSeams.h"

namespace Qvpf::SheetSeams {

void CheckPosterOnOpen(IDataMgr&, const std::string&, const std::string&) {}

std::vector<MarginsEntry> MarginsEntries(IDataMgr&)
{
    return {};
}

void ResetMarginsEntry(IDataMgr&, int32_t) {}

bool ValidateJobTypeSettings(IDataMgr&, CSystemUIInfo&, HWND)
{
    return true;
}

bool IsMarkingInteractionEnabled(HANDLE)
{
    return false;
}

} // namespace Qvpf::SheetSeams
