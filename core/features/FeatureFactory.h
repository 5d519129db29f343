#pragma once

// Class names of the manager's factory table mapped to the constructors of the feature classes.

#include <memory>
#include <string_view>

#include "core/description/DxdNodeRef.h"

namespace Qvpf {

class CFeature;
class CDeviceModelContainer;
class IDeviceModelMgr;

using FeatureMaker = std::unique_ptr<CFeature> (*)(IDeviceModelMgr* manager,
                                                   CDeviceModelContainer* container,
                                                   const char* keyword, const DxdNodeRef& entry);

// The constructor of a class of the factory table; null for a class without its own code, which
// the manager builds as a plain description feature.
[[nodiscard]] FeatureMaker FindFeatureMaker(std::string_view className);

} // namespace Qvpf
