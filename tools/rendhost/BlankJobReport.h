// rendhost's blank-document part: a three-page blank A4 document printed through rendplug.dll.
#pragma once

#include <filesystem>

// Prints the job's header lines, its stream-header line, one decoded line per sheet and its
// job-information lines, and saves the job as blank-job.prn in `out` for the interpreter: true
// when the document printed.
bool ShowBlankJob(const std::filesystem::path& out);
