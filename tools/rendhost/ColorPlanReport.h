// rendhost's colour report: the colour engine the sample printer's default settings set up, and
// the engines of two changed ones (5000 K with gamma 2.2; a display profile), each with the plan
// and result of a few solid colours.
#pragma once

#include <cstddef>

namespace QvRendhost {

// false when an engine cannot be set up.
bool ShowColorPlans();

} // namespace QvRendhost
