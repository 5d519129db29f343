// The reset of the process-wide UI language, for ResetHostCaches.
#pragma once

namespace Qvpf {

void ResetUiLanguageCache();

} // namespace Qvpf
