// Status codes of the network layer: addresses, sockets and IP Helper.
#pragma once

#include <cstdint>

constexpr int32_t kPmcOk = 0;
constexpr int32_t kPmcSocketFailed = -1; // a Winsock call failed, or a text is not numeric
constexpr int32_t kPmcBadArgument = -2;  // null argument or unusable address
constexpr int32_t kPmcNoMemory = -3;
constexpr int32_t kPmcUnknownAddressKind = -7; // a text of no known address kind
constexpr int32_t kPmcLibraryMissing = -10;    // the socket library or IP Helper cannot be loaded
