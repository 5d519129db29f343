// The host locale the layer's character tables come from, fixed so that results do not depend on
// the environment the process was started in.
#pragma once

#include <locale.h>

namespace QvPlatform {

// glibc's C.UTF-8 locale (full Unicode case mapping, character classes and transliteration);
// the plain C locale when the host lacks it. Made on first use, freed when the library ends.
locale_t NlsHostLocale();

} // namespace QvPlatform
