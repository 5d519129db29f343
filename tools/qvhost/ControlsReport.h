// qvhost's run through the standard controls and choosers: a dialog with an edit, a drop-down
// combo and an owner-drawn list driven as a user would, a popup menu, a file-open dialog and the
// colour and font choosers answered by the run's script.
#pragma once

#include <filesystem>

namespace QvHost {

// Types, picks and undoes in the controls, printing each notification and the final states,
// writes controls.png into the folder, then shows the menu, the file dialog and the colour and
// font choosers with what each was given and answered; false when the dialog cannot be made or the
// picture cannot be written.
bool ShowControls(const std::filesystem::path& folder);

} // namespace QvHost
