// The host's network address for the job-information record, through Winsock loaded by name.
#pragma once

#include <cstdint>
#include <span>

namespace Qvpf {

// Result codes of the host-address functions.
constexpr uint16_t kHostAddressOk = 0;
constexpr uint16_t kHostAddressWinsockStart = 5; // WSAStartup failed or did not grant 2.2
constexpr uint16_t kHostAddressHostName = 6;     // gethostname failed
constexpr uint16_t kHostAddressLookup = 7;       // gethostbyname failed
constexpr uint16_t kHostAddressNoLibrary = 8;    // Ws2_32 or an entry point missing
constexpr uint16_t kHostAddressNone = 9;         // no usable address (or the buffer is too small)
constexpr uint16_t kHostAddressLoopback = 10;    // only loopback or excluded link-local addresses
constexpr uint16_t kHostAddressLookup6 = 113;    // getaddrinfo failed

// The host's IPv4 address as dotted text. The first 169.254.x.x address serves only when nothing
// but loopback is left. 1 and the text (with its NUL) in the buffer, which needs 16 bytes; 0, the
// empty text and the code otherwise.
[[nodiscard]] int32_t GetHostIPv4Address(std::span<char> buffer, uint16_t& code);

// The host's IPv6 address as 32 lower-case hexadecimal digits. Link-local (fe80::/16) addresses
// serve only when nothing but ::1 is left; fe80::1 and fe80::ffff:ffff:fffd never. 1 and the
// digits (with their NUL) in the buffer, which needs 33 bytes; 0, the empty text and the code
// otherwise.
[[nodiscard]] int32_t GetHostIPv6Address(std::span<char> buffer, uint16_t& code);

} // namespace Qvpf
