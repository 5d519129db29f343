// qvhost's property sheets: the sample sheet of the layout module through PropertySheetW and the
// printing preferences of the probe UI plug-in through the core's sheet host, drawn to PNG files
// with the notifications of OK and of a refused Apply.
#pragma once

#include <filesystem>

#include "platform/WinTypes.h"

namespace QvHost {

// Writes sample-sheet-page1.png, sample-sheet-page2.png and printing-preferences.png into the
// folder and prints each sheet's notifications; false when a module, a sheet or a picture cannot
// be had.
bool ShowPropertySheets(HANDLE printer, const std::filesystem::path& folder);

} // namespace QvHost
