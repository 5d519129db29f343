// rendhost's whole jobs through rendplug.dll: a three-page blank A4 document and a one-page
// sample print of a named document.
#pragma once

#include <filesystem>

// Prints the job's header lines, its stream-header line, one decoded line per sheet and its
// job-information lines, and saves the job as blank-job.prn in `out` for the interpreter: true
// when the document printed.
bool ShowBlankJob(const std::filesystem::path& out);

// Prints a one-page sample-print job of "Quarterly report" whose job type the application's
// DEVMODE chooses: its document-name, JOB and job-attribute lines, its trailer's job-type lines
// and whether the printer's stored defaults stayed the same; saves it as proof-job.prn in `out`.
// True when it printed and the defaults stayed.
bool ShowProofJob(const std::filesystem::path& out);
