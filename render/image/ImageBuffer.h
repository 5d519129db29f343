// A work buffer of the image writers in the process heap: empty when the memory cannot be had,
// so that a writer can fall back instead of failing the job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/WinMemory.h"

namespace Qvpf {

class CImageBuffer
{
public:
    CImageBuffer() = default;
    explicit CImageBuffer(uint64_t bytes)
    {
        if (bytes > 0 && bytes <= 0x7FFFFFFF)
            m_block =
                static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(bytes)));
        m_size = m_block != nullptr ? static_cast<size_t>(bytes) : 0;
    }
    ~CImageBuffer() { Reset(); }
    CImageBuffer(const CImageBuffer&) = delete;
    CImageBuffer& operator=(const CImageBuffer&) = delete;
    CImageBuffer(CImageBuffer&& other) noexcept
        : m_block(std::exchange(other.m_block, nullptr)), m_size(std::exchange(other.m_size, 0))
    {}
    CImageBuffer& operator=(CImageBuffer&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_block = std::exchange(other.m_block, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }

    explicit operator bool() const { return m_block != nullptr; }
    [[nodiscard]] uint8_t* Get() const { return m_block; }
    [[nodiscard]] size_t Size() const { return m_size; }
    void Reset()
    {
        if (m_block != nullptr)
            (void)HeapFree(GetProcessHeap(), 0, m_block);
        m_block = nullptr;
        m_size = 0;
    }

private:
    uint8_t* m_block = nullptr;
    size_t m_size = 0;
};

} // namespace Qvpf
