// rendhost's brush report: a cross-hatched box through SetupBrush, as decoded PCL XL operators
// with the hatch's rows.
#pragma once

namespace QvRendhost {

// false when the fill cannot be written or read back.
bool ShowHatchFill();

} // namespace QvRendhost
