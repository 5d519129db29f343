// What the user interface keeps per printer and clears when the printer goes: the clean-up of
// a deleted printer and the customised-driver record written at initialisation.
#pragma once

#include "platform/WinTypes.h"

namespace Qvpf {

class CDriverCustomizeInfo;

// Removes the printer's per-user state; true when the printer had a PRNID. Answers false and
// removes nothing until the per-printer state is kept here.
bool CPerPrinterCleanup(HANDLE printer);

// Writes the customised-driver kind as the printer-data DWORD "CustomizedDriver" when it is
// known or can be found; writes nothing until the per-printer state is kept here.
void StoreCustomizedDriverFlag(CDriverCustomizeInfo& info);

} // namespace Qvpf
