// qvhost's run through the common controls of the sample dialog's second page.
#pragma once

#include <filesystem>

#include "platform/WinTypes.h"

namespace QvHost {

// Builds dialog 201 of the printer's layout module (a report list view, a tree, a trackbar, an
// up-down with its buddy and a date picker), drives each as a user would, prints the
// notifications and the states, and writes common-controls.png into the folder; false when the
// dialog cannot be made or the picture cannot be written.
bool ShowCommonControls(HANDLE printer, const std::filesystem::path& folder);

} // namespace QvHost
