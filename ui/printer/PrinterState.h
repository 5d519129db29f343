// State the user interface keeps per printer outside the DEVMODE: the customised-driver flag,
// the clean-up of a printer's per-user keys, and the help files, documents folder and user name
// other parts ask for.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class CDriverCustomizeInfo;

// The shell's per-user answers to messages the user asked not to see again.
inline constexpr char16_t kDontShowAgainKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";

// Writes the edition's kind (detected when not yet known) as the printer-data DWORD
// "CustomizedDriver"; false, nothing written, when the kind cannot be found or written.
bool StoreCustomizedDriverFlag(CDriverCustomizeInfo& customization, HANDLE printer);

// Removes what a deleted local printer left for the user: its per-user key (only when its stored
// attributes say local) and then its two "don't show again" answers. False when the printer has
// no PRNID; every registry failure is swallowed.
bool CPerPrinterCleanup(HANDLE printer);

// Delete the "WaterMark" or "CustomForms" key below the driver's per-user root with everything
// under it; false when the root does not open or the deletion fails.
bool DeleteUserWaterMarkKey(HANDLE printer);
bool DeleteUserCustomFormsKey(HANDLE printer);

// The driver's dependent files ending in ".chm" (any ASCII case), in list order; false when the
// driver's files cannot be read (the list is emptied first).
bool GetHelpFileCandidates(HANDLE printer, std::vector<std::u16string>& files);

// The user's documents folder; empty when the shell does not know it.
[[nodiscard]] std::u16string GetMyDocumentsFolder();

// The calling thread's user name; false when it cannot be read.
bool GetCurrentUserName(std::u16string& name);

} // namespace Qvpf
