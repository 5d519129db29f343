// The core's file object over the Win32 file calls.
#include "core/util/CQvFile.h"

#include "platform/WinFile.h"

namespace Qvpf {

namespace {

// Moves to a 32-bit position from the start; the high part keeps positions past 2 GB positive.
void SeekTo(HANDLE file, DWORD position)
{
    LONG high = 0;
    SetFilePointer(file, static_cast<LONG>(position), &high, FILE_BEGIN);
}

// Reads and writes larger than one call can carry are cut to what one call takes.
DWORD CallSize(size_t size)
{
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(size);
}

} // namespace

// Not the virtual Close: the owner closes the file once the derived part is gone.
CQvFile::~CQvFile() = default;

bool CQvFile::Open(std::u16string path, int32_t mode)
{
    Close();
    if (mode == kModeWrite)
        m_file.Reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    else
        m_file.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_READONLY,
                                 nullptr));
    if (!m_file) {
        m_file.Reset();
        return false;
    }
    return true;
}

void CQvFile::Close()
{
    m_file.Reset();
}

int32_t CQvFile::ReadByte()
{
    std::byte b{};
    if (Read(std::span(&b, 1)) != 1)
        return -1;
    return std::to_integer<int32_t>(b);
}

uint32_t CQvFile::Read(std::span<std::byte> buffer)
{
    if (!m_file)
        return 0;
    DWORD done = 0;
    if (!ReadFile(m_file.Get(), buffer.data(), CallSize(buffer.size()), &done, nullptr))
        return 0;
    return done;
}

uint32_t CQvFile::Write(std::span<const std::byte> buffer)
{
    if (!m_file)
        return 0;
    DWORD done = 0;
    // The count is what the system reports, also when the call fails part-way.
    WriteFile(m_file.Get(), buffer.data(), CallSize(buffer.size()), &done, nullptr);
    return done;
}

bool CQvFile::IsEof()
{
    if (!m_file)
        return true;
    const DWORD position = SetFilePointer(m_file.Get(), 0, nullptr, FILE_CURRENT);
    const DWORD end = SetFilePointer(m_file.Get(), 0, nullptr, FILE_END);
    if (position == end)
        return true;
    SeekTo(m_file.Get(), position);
    return false;
}

uint32_t CQvFile::GetSize()
{
    if (!m_file)
        return 0;
    const DWORD position = SetFilePointer(m_file.Get(), 0, nullptr, FILE_CURRENT);
    const DWORD size = SetFilePointer(m_file.Get(), 0, nullptr, FILE_END);
    SeekTo(m_file.Get(), position);
    return size;
}

} // namespace Qvpf
