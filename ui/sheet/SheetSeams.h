// What the sheet's opening checks and pages call of the rooms still to come: the poster and
// page-layout checker (retired by ui/tabs/), the print-margins table (retired by ui/dialogs/),
// the job type's entry check (retired by ui/tabs/) and the marking conflict check on apply
// (retired by ui/outside/'s marking interaction). Each answers as the sheet goes on without it:
// nothing is checked, the table has no entry, the entries stand, no interaction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinUser.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr;

namespace SheetSeams {

// The poster and page-layout checker for the event, run once with no owner window: nothing.
void CheckPosterOnOpen(IDataMgr& data, const std::string& feature, const std::string& option);

// One entry of the print-margins table (1 to 6), margins in the table's units.
struct MarginsEntry
{
    int32_t index = 0;
    std::string paperSize;
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};
// The table's entries: none.
[[nodiscard]] std::vector<MarginsEntry> MarginsEntries(IDataMgr& data);
// Resets the entry to the description's default margins: nothing to reset.
void ResetMarginsEntry(IDataMgr& data, int32_t index);

// The entries the current job type needs, checked over the page window: they stand (true).
[[nodiscard]] bool ValidateJobTypeSettings(IDataMgr& data, CSystemUIInfo& info, HWND window);

// Whether the marking library asks about conflicts before the sheet is applied: no (false).
[[nodiscard]] bool IsMarkingInteractionEnabled(HANDLE printer);

} // namespace SheetSeams

} // namespace Qvpf
