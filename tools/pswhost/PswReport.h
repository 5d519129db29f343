// pswhost's two commands over the PSW exports of the loaded library: discovery of the family's
// devices and the report of one bound device.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/pswhost/PswLibrary.h"

namespace QvPswHost {

// Exit codes of the program.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a call of the interface failed; its status is printed
constexpr int kExitUsage = 2;   // bad arguments or a bad address
constexpr int kExitRefused = 3; // the device is not a model of the family
constexpr int kExitSilent = 4;  // nothing answered within the time-out

struct CHostOptions
{
    std::string community = "public"; // read community of discovery and bind
    int32_t timeoutMs = 1000;         // per try
    // Non-zero: datagrams to port 161 of the loopback addresses named go to this port instead,
    // where a simulated agent listens.
    uint16_t agentPort = 0;
};

// The devices that answer at one address or at each address of a loopback range "first-last"
// (at most kMaxRange addresses): a table of address, model, device name and object identifier.
constexpr uint32_t kMaxRange = 256;
[[nodiscard]] int Discover(const CPswExports& psw, const CHostOptions& options,
                           std::string_view target, FILE* out, FILE* err);

// Binds to the device and prints its options, input and output trays, toner, alerts and jobs.
[[nodiscard]] int Show(const CPswExports& psw, const CHostOptions& options,
                       std::string_view address, FILE* out, FILE* err);

} // namespace QvPswHost
