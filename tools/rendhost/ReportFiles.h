// Files the rendhost reports read back off the emulated machine, and the sample job they print.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"
#include "tests/render/XlReader.h"

namespace QvRendhost {

// The file's bytes; empty when it cannot be opened.
std::string ReadWholeFile(std::u16string_view path);

// Prints a document of the name on the sample printer, the render record cleared first; pages
// draws on the DC and answers whether every page went out. The job's PCL XL as read back from
// the job file; nothing, with a line saying why, when the printer gives no DC, the pages fail or
// the job cannot be read.
std::optional<QvTest::XlStream> PrintSampleJob(LPCWSTR document,
                                               const std::function<bool(HDC)>& pages);

} // namespace QvRendhost
