// qvhost's report of the document sheet of uiplug.dll under both cores: a paper set, the sheet
// applied, and what the apply reconciled, stored and refreshed.
#pragma once

namespace QvHost {

// False (with the reason on stderr) when the sample printer or the plug-in cannot be had.
bool ShowDocumentSheet();

} // namespace QvHost
