// The bytes around one page that let a PCL XL interpreter print what the writers drew, until the
// job stream writes its own: the stream header, a session at a resolution and an A4 portrait
// page; and their end.
#pragma once

#include <cstdint>

namespace Qvpf {
struct RmPdev;
}

namespace QvTest {

// Also sets the device's sheet (A4 in pixels at the resolution) and resets its cached state.
int BeginXlFramePage(Qvpf::RmPdev* pdev, uint16_t dpi);
int EndXlFramePage(Qvpf::RmPdev* pdev);

} // namespace QvTest
