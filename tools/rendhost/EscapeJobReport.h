// rendhost's escape jobs through rendplug.dll: a document whose job data comes by escape and one
// whose job data lies in its job-data file.
#pragma once

#include <filesystem>

// Prints the escape conversation of a one-page document (each escape with its answer) and the
// header lines its job data changed against a plain job; then a second document whose job data
// the plug-in finds in the job's file, and the header lines that changed. Saves the jobs as
// escape-job.prn and file-job.prn in `out`. True when both printed.
bool ShowEscapeJobs(const std::filesystem::path& out);
