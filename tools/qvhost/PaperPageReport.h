// qvhost's run of the sample's paper page: its controls as the sheet binds them, the tray list
// picked as a user picks it, and the job-type dialog cancelled.
#pragma once

#include <filesystem>

namespace QvHost {

// Opens the sample's document sheet on the paper page, writes paper-page.png into `folder`,
// lists each control's layout name, class, value and state; opens the tray list, writes
// paper-page-tray.png, picks a tray and prints "ValidTray" and the list's rows; then runs the
// job-type button's dialog, picks another job type, cancels and shows the setting restored.
// Then draws the graphics page to graphics-page.png and, on a 144-DPI screen,
// graphics-page-144dpi.png, and lists each of its controls with its text and value. False when the sheet does not open or a picture cannot be written.
bool ShowPaperPage(const std::filesystem::path& folder);

} // namespace QvHost
