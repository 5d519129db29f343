// qvhost's pictures of the sample dialog: drawn through the painting cycle to PNG files at 96 and
// 144 dots per inch, with its controls, their states and rectangles.
#pragma once

#include <filesystem>
#include <string>

#include "platform/WinTypes.h"

namespace QvHost {

// Builds dialog 200 of the printer's layout module, writes sample-dialog.png (96 dpi) and
// sample-dialog-144dpi.png into the folder and lists the controls; false when the module or the
// dialog cannot be had or a picture cannot be written.
bool ShowSampleDialog(HANDLE printer, const std::filesystem::path& folder);
// The layout module's path among the printer driver's dependent files; empty when it has none.
std::u16string LayoutModulePath(HANDLE printer);

} // namespace QvHost
