// Canonical composition of a base character and a nonspacing mark, for WC_COMPOSITECHECK.
#pragma once

namespace QvPlatform {

// True for a nonspacing mark that composes with some base character.
bool IsComposingMark(char16_t c);
// The precomposed character of base + mark; 0 when Unicode has none in the BMP.
char16_t ComposeWithMark(char16_t base, char16_t mark);

} // namespace QvPlatform
