// The file object through which the core reads and writes its own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/util/CHandleOwner.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// Owns one file handle (empty while closed). Positions and sizes are 32-bit: files of 4 GB and more
// are outside the design. The operations are virtual so that users can stand in other sources.
class CQvFile
{
public:
    static constexpr int32_t kModeRead = 0;
    static constexpr int32_t kModeWrite = 1;

    CQvFile() = default;
    CQvFile(const CQvFile&) = delete;
    CQvFile& operator=(const CQvFile&) = delete;
    // Closes an open file.
    virtual ~CQvFile();

    // Closes an open file first. kModeWrite creates or truncates the file; every other mode opens
    // an existing file for sequential reading. Both let others read the file meanwhile.
    [[nodiscard]] virtual bool Open(std::u16string path, int32_t mode);
    // No effect when no file is open.
    virtual void Close();
    // The next byte (0-255), read through Read; -1 at the end of the file or on failure.
    [[nodiscard]] virtual int32_t ReadByte();
    // Bytes read; 0 on failure or when no file is open.
    [[nodiscard]] virtual uint32_t Read(std::span<std::byte> buffer);
    // Bytes written as the system reports them; 0 when no file is open.
    [[nodiscard]] virtual uint32_t Write(std::span<const std::byte> buffer);
    // True when no file is open or the position is at the end.
    [[nodiscard]] virtual bool IsEof();
    // The file's size; 0 when no file is open. The position is kept.
    [[nodiscard]] virtual uint32_t GetSize();

    [[nodiscard]] bool IsOpen() const { return static_cast<bool>(m_file); }

private:
    CFileHandle m_file;
};

} // namespace Qvpf
