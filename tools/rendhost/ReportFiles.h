// Files the rendhost reports read back off the emulated machine, and the sample job they print.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tools/testkit/XlReader.h"
#include "platform/WinTypes.h"

namespace QvRendhost {

// The file's bytes; empty when it cannot be opened.
std::string ReadWholeFile(std::u16string_view path);

// A job the run command renders with the interpreter: its file name in the folder, and the label
// the run shows it under.
struct CKeptJob
{
    std::filesystem::path folder;
    const char* name = "";
    const char* label = "";
};

// Writes the job as `folder/name` and lists it with its label in `folder/jobs.txt`, the list the
// run command renders; the path written.
std::filesystem::path KeepJob(const CKeptJob& kept, const std::string& job);

// Prints a document of the name on the sample printer, the render record cleared first; pages
// draws on the DC and answers whether every page went out. The job is kept as `kept` says, and
// its PCL XL read back from the job file; nothing, with a line saying why, when the printer gives
// no DC, the pages fail or the job cannot be read.
std::optional<QvTest::XlStream>
PrintSampleJob(LPCWSTR document, const CKeptJob& kept, const std::function<bool(HDC)>& pages);

} // namespace QvRendhost
