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
// The printer's layout module loaded for its dialogs; null, with a line on stderr, when the
// driver has none or it cannot be loaded.
HMODULE LoadLayoutModule(HANDLE printer);

} // namespace QvHost
