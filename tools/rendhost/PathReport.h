// rendhost's path report: the sample document's vector art printed through rendplug.dll, with
// the operator and the clip each path call was written with.
#pragma once

namespace QvRendhost {

// false when the pages cannot be printed or their stream read back.
bool ShowPathReport(int width);

} // namespace QvRendhost
