// qvhost's report of the user interface's messages and input checks on the sample printer.
#pragma once

#include "platform/WinTypes.h"

namespace QvHost {

// Shows, from the box record, the conflict message of a loaded setting and the two custom-form
// limits with their scripted answers, then the colour-profile check's codes for files it writes;
// false when the printer's description or core driver cannot be opened.
bool ShowMessages(HANDLE printer);

} // namespace QvHost
