// The log-enabler file: its name, its keys and the settings the debug log takes from it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

// Each character from 33 to 126 becomes 33 + (c + 14) mod 94; the others stay ("abc" -> "234").
[[nodiscard]] std::u16string Rot47Wide(std::u16string text);

// The MD5 digest of the bytes as 32 lower-case hexadecimal digits. False, with 32 "0" digits,
// when the platform's provider cannot compute it.
[[nodiscard]] bool Md5HexString(const std::string& text, std::string& hex);

// Hexadecimal after "0x"/"0X", else decimal (StringToULong).
[[nodiscard]] uint32_t ParseLogFlags(const std::string& text);

// Finds the printer's enabler file and reads its keys. The file's name is the printer-data value
// "LogEnablerFileName", computed from the driver name and stored when missing (nothing is stored
// when the digest fails: the printer then has no enabler). The keys are read only from a plain
// file (no link) of the current user or the administrators; any other file, or none, gives the
// defaults: empty folder, flags 0, expiry 0. `enablerPath` is empty when the printer has no
// name. Always true.
bool RunLogEnabler(HANDLE printer, std::u16string& destinationFolder, uint32_t& flags,
                   int32_t& expiryTime, std::u16string& enablerPath);

// Stores the four values in the process's log settings.
void SetLogEnablerSettings(const std::u16string& destinationFolder, uint32_t flags,
                           int32_t expiryTime, const std::u16string& enablerPath);

} // namespace Qvpf
