// Which drawing layer a page's drawing goes to: the stamp or header/footer layer that the render
// escapes switch, as the drawing and colour code ask about it.
#pragma once

#include <cstdint>

namespace Qvpf {

struct RmPdev;

// 1 while drawing goes to the stamp or header/footer layer.
[[nodiscard]] int IsStampOrHeaderMode(const RmPdev* pdev);
// The stamp value the drawing hooks ask for; 0 outside the stamp layer.
[[nodiscard]] int32_t GetStampModeValue(const RmPdev* pdev);

} // namespace Qvpf
