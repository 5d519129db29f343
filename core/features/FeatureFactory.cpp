#include "core/features/FeatureFactory.h"

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

namespace {

template <class Feature>
std::unique_ptr<CFeature> Make(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                               const char* keyword, const DxdNodeRef& entry)
{
    return std::make_unique<Feature>(manager, container, keyword, entry);
}

struct MakerRow
{
    std::string_view className;
    FeatureMaker make;
};

// One row per feature class with its own code; each class takes the description feature's
// constructor arguments.
constexpr MakerRow kMakers[] = {
    {"CFeature_PlugIn", nullptr},
};

} // namespace

FeatureMaker FindFeatureMaker(std::string_view className)
{
    for (const MakerRow& row : kMakers) {
        if (row.className == className)
            return row.make;
    }
    return nullptr;
}

} // namespace Qvpf
