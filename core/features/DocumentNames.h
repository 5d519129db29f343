// Document names as the job shows them: the application prefixes the driver may strip.
#pragma once

#include <string>
#include <vector>

namespace Qvpf {

class IDeviceModelMgr;

// The application prefixes of "ExePrefixInfo" (each option's `*Description:`), in option order.
void GetExePrefixList(IDeviceModelMgr* manager, std::vector<std::u16string>& prefixes);
// With "RemoveAppNamefromDocName" "On", removes the first listed prefix the name begins with.
void StripAppNameFromDocName(IDeviceModelMgr* manager, std::u16string& documentName);

} // namespace Qvpf
