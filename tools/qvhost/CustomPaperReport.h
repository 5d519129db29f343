// qvhost's run of the sample's custom paper dialog and of a file-open dialog.
#pragma once

#include <filesystem>

namespace QvHost {

// Opens the sample's custom paper dialog from the document sheet for a user who writes decimals
// with a comma, picks millimetres, types "210,5" and then "abc" into the width, tabbing out each
// time, and lists each box's text, its stored value and the message boxes shown; writes
// custom-paper.png and custom-paper-144dpi.png into `folder`. Then runs a scripted file-open
// dialog and prints the chosen folder, name and the current folder after it. False when the
// sheet or the dialog does not open or a picture cannot be written.
bool ShowCustomPaper(const std::filesystem::path& folder);

} // namespace QvHost
