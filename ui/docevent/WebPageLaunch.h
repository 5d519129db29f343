// The web page opened at the start of an ordinary document, with the printing user's name in its
// query string.
#pragma once

#include <string>
#include <string_view>

namespace Qvpf {

class CDocEvent;

// Digits and ASCII letters stay, a space becomes "+", every other byte "%" and two upper-case
// hexadecimal digits.
[[nodiscard]] std::string UrlFormEncode(std::string_view text);

// True for an address the page may open: "http://" or "https://" (any case), a host of letters,
// digits, "-" and "." (or a bracketed IPv6 address), an optional port, and no space or control
// character anywhere. The setting travels in DEVMODEs, favourites and imports, and the shell
// would run whatever else it named.
[[nodiscard]] bool IsWebPageAddress(std::string_view address);

// At STARTDOCPOST, before the job-started flag: true when the browser was started.
bool OpenSpecifiedUrl(CDocEvent& event);

} // namespace Qvpf
