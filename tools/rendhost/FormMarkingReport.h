// rendhost's forms and marking report: a form-creation job saved as a form file, a two-page job
// printed over that form (saved for the interpreter), and that job marked through the recording
// marking library, with the library's calls and the printer jobs its two outputs went to.
#pragma once

#include <filesystem>

namespace QvRendhost {

// false when a job cannot be written.
bool ShowFormAndMarkingJobs(const std::filesystem::path& out);

} // namespace QvRendhost
