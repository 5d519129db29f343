// Helpers of the storage tests.
#include "tests/core/storage/StorageTestSupport.h"

#include <gtest/gtest.h>

#include "tests/core/description/DescriptionTestSupport.h"

namespace QvTest {

std::unique_ptr<Qvpf::DxdImage> CompileDescriptionImage(std::string_view text)
{
    return std::make_unique<Qvpf::DxdImage>(CompileText(text));
}

std::shared_ptr<Qvpf::CDeviceDescription_PlugIn_bin> MakeTextDescription(std::string_view text)
{
    return std::make_shared<Qvpf::CDeviceDescription_PlugIn_bin>(CompileDescriptionImage(text));
}

uint32_t FeatureNodeOf(const Qvpf::CDeviceDescription_PlugIn& description, const char* feature)
{
    Qvpf::DxdNodeRef node;
    if (description.FindNode(nullptr, &node, "*Feature:", feature) != S_OK) {
        ADD_FAILURE() << "no feature " << feature;
        return 0;
    }
    return node.index;
}

} // namespace QvTest
