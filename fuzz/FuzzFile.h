// What the fuzz targets over a file share: the input written as the whole file on the emulated
// disk, and the stop on a broken expectation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/WinFile.h"

namespace QvFuzz {

// False when the file cannot be created or not every byte is written.
inline bool WriteWholeFile(const char16_t* path, const uint8_t* data, size_t size)
{
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) != FALSE &&
                    written == size;
    CloseHandle(file);
    return ok;
}

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace QvFuzz
