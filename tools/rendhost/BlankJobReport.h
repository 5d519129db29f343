// rendhost's whole jobs through rendplug.dll: a three-page blank A4 document, a one-page sample
// print of a named document, and blank documents laid out by choices made in their DEVMODE.
#pragma once

#include <filesystem>
#include <span>

#include "platform/WinPrintCore.h"

// Prints the job's header lines, its stream-header line, one decoded line per sheet and its
// job-information lines, and saves the job as blank-job.prn in `out` for the interpreter: true
// when the document printed.
bool ShowBlankJob(const std::filesystem::path& out);

// Prints a one-page sample-print job of "Quarterly report" whose job type the application's
// DEVMODE chooses: its document-name, JOB and job-attribute lines, its trailer's job-type lines
// and whether the printer's stored defaults stayed the same; saves it as proof-job.prn in `out`.
// True when it printed and the defaults stayed.
bool ShowProofJob(const std::filesystem::path& out);

// A blank document of `pages` pages printed with `choices` made in its DEVMODE's private part
// and `coreChoices` in the core driver's block of it; its job is saved as `file`.
struct LayoutJob
{
    const char* title;
    const char* label;
    const char* file;
    std::span<const PRINT_FEATURE_OPTION> choices;
    std::span<const PRINT_FEATURE_OPTION> coreChoices;
    int pages = 1;
};

// Prints the job's header lines of sides, binding, pages per sheet, booklet and colour, one
// decoded line per side of each sheet in the order printed, and its trailer's layout and count
// lines; saves the job in `out`. True when it printed.
bool ShowLayoutJob(const std::filesystem::path& out, const LayoutJob& layout);
