// rendhost's PCL XL output report: a 4-up frame sheet and a few shapes written through the
// output sink to a spooler job of the sample printer, decoded operator by operator, with the
// bytes, the WritePrinter calls and the state operators the cache skipped.
#pragma once

#include <cstddef>

namespace QvRendhost {

// false when the job cannot be written.
bool ShowXlOutput(size_t width);

} // namespace QvRendhost
