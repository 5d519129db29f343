// Saving and restoring the current options of a core-driver or public model in a favorite.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceModel;

// Under the printer's per-user key, sub key BuildFavoriteSubKey(name): one string value per
// feature, named by its keyword, holding the option. Nothing happens for a null printer or an
// empty name; features whose option cannot be read are skipped; failed writes are not reported.
void SaveModelFavorite(CDeviceModel& model, HANDLE printer, const std::u16string& name,
                       const std::vector<std::string>& features);
// Sets every feature that has a value; the set results are not checked.
void LoadModelFavorite(CDeviceModel& model, HANDLE printer, const std::u16string& name,
                       const std::vector<std::string>& features);

} // namespace Qvpf
