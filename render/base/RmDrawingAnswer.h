// What a drawing hook answers before it draws anything: the document's state may settle it.
#pragma once

#include <optional>

#include "render/base/RmPdev.h"

namespace Qvpf {

// FALSE once the document failed, TRUE while output is suppressed (the drawing succeeds and
// writes nothing); none when the hook draws.
[[nodiscard]] inline std::optional<BOOL> DrawingAnswerWithoutOutput(const RmPdev& pdev)
{
    if ((pdev.shellFlags & kShellDocumentFailed) != 0)
        return FALSE;
    if ((pdev.shellFlags & kShellOutputSuppressed) != 0)
        return TRUE;
    return std::nullopt;
}

} // namespace Qvpf
