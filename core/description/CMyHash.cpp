// The 32-bit running hash of the description stamp.
#include "core/description/CMyHash.h"

namespace Qvpf {

void CMyHash::AddWord(uint16_t word)
{
    AddByte(static_cast<uint8_t>(word));
    AddByte(static_cast<uint8_t>(word >> 8));
}

void CMyHash::AddDword(uint32_t dword)
{
    AddWord(static_cast<uint16_t>(dword));
    AddWord(static_cast<uint16_t>(dword >> 16));
}

void CMyHash::AddWString(const WCHAR* text)
{
    if (text == nullptr)
        return;
    for (; *text != 0; ++text)
        AddWord(*text);
}

} // namespace Qvpf
