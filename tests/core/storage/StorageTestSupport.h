// Helpers of the storage tests: device descriptions compiled from text and held alive.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/DxdImage.h"

namespace QvTest {

// The compiled image of description text (written as C:\drv\main.dxd on the test's machine, so
// call it inside a test). The text uses the description syntax, e.g.
//   "*Feature: Duplex\n{\n*InputType: PickOne\n*DataType: BYTE\n*Option: Off\n}\n".
std::unique_ptr<Qvpf::DxdImage> CompileDescriptionImage(std::string_view text);

// A description over the image of the text; shared, so objects under test and the test can both
// hold it for as long as they need.
std::shared_ptr<Qvpf::CDeviceDescription_PlugIn_bin> MakeTextDescription(std::string_view text);

// The node index of the top-level `*Feature:` entry of that name; 0 (and a test failure) when
// the description has none.
uint32_t FeatureNodeOf(const Qvpf::CDeviceDescription_PlugIn& description, const char* feature);

} // namespace QvTest
