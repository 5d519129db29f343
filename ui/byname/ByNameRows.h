// The layout names with display classes of their own, registered into the display makers when
// the plug-in loads.
#pragma once

namespace Qvpf {

// Registers every row; again is harmless. A test that links the rooms itself calls it.
void RegisterByNameDisplays();

} // namespace Qvpf
