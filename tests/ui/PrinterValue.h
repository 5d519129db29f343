// A printer's stored value read back as bytes, for the tests that check what the driver wrote.
#pragma once

#include <string>
#include <vector>

#include "platform/WinSpool.h"

namespace QvTest {

// The bytes of value `name` under `key` of the printer's data; empty when it is missing.
inline std::vector<BYTE> PrinterValue(HANDLE printer, const std::u16string& key,
                                      const char16_t* name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (GetPrinterDataExW(printer, key.c_str(), name, &type, nullptr, 0, &size) != ERROR_MORE_DATA)
        return {};
    std::vector<BYTE> bytes(size);
    if (GetPrinterDataExW(printer, key.c_str(), name, &type, bytes.data(), size, &size) !=
        ERROR_SUCCESS)
        return {};
    return bytes;
}

} // namespace QvTest
