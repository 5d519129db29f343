// rendhost's report of the private escapes the sample printer supports: the feature table's rows
// a render device answers under PCL XL 2.0 and 2.1, with their flags and limits.
#pragma once

#include <functional>
#include <string>

#include "tools/rendhost/RenderDeviceReport.h"

namespace QvRendhost {

// `enable` as for ShowRenderDevice.
void ShowPrivateEscapeSupport(const std::function<std::string(const EnabledDeviceUse&)>& enable);

} // namespace QvRendhost
