// Files the rendhost reports read back off the emulated machine.
#pragma once

#include <string>
#include <string_view>

namespace QvRendhost {

// The file's bytes; empty when it cannot be opened.
std::string ReadWholeFile(std::u16string_view path);

} // namespace QvRendhost
