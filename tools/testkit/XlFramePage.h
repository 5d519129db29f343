// The bytes around one page that let a PCL XL interpreter print what the writers drew, until the
// job stream writes its own: the stream header, a session at a resolution and an A4 portrait
// page; and their end.
#pragma once

#include <cstdint>

#include "render/layout/RmJobLayout.h"

namespace Qvpf {
struct RmPdev;
}

namespace QvTest {

// Also sets the device's layout (FrameLayout, one cell) and resets its cached state.
int BeginXlFramePage(Qvpf::RmPdev* pdev, uint16_t dpi);
int EndXlFramePage(Qvpf::RmPdev* pdev);
// A4 of full printable area at the resolution with the cells across, then down.
[[nodiscard]] Qvpf::RmLayoutState FrameLayout(uint16_t dpi, uint16_t cells);

} // namespace QvTest
