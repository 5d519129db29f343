// What the common-controls library does when it is loaded into a process.
#pragma once

namespace QvPlatform {

// The library's process attach: version 6, the one the sheets' activation context selects,
// registers every window class it has at load, before any of its entry points runs. Idempotent
// per machine; false when a class could not be registered.
[[nodiscard]] bool AttachCommonControls();

} // namespace QvPlatform
