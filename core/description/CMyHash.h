// The 32-bit running hash of the description stamp.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Qvpf {

// value := value * 137 + byte, modulo 2^32, from 0. The bytes of "abc" give 0x001BFC86.
class CMyHash
{
public:
    virtual ~CMyHash() = default;

    virtual uint32_t Get() const { return m_value; }
    virtual void AddByte(uint8_t byte) { m_value = m_value * 137u + byte; }
    // Low byte first.
    virtual void AddWord(uint16_t word);
    // Least significant byte first.
    virtual void AddDword(uint32_t dword);
    // Each character up to the terminating zero; nothing for null.
    virtual void AddWString(const WCHAR* text);

private:
    uint32_t m_value = 0;
};

} // namespace Qvpf
