// Printer-driver information holders over GetPrinterDriverW.
#include "core/util/CDriverInfo.h"

namespace Qvpf {

void CDriverInfo::Load(HANDLE printer, DWORD level)
{
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed);
    if (needed == 0)
        return;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, level, buffer.data(), needed, &needed))
        return;
    m_buffer = std::move(buffer);
}

CDriverInfo1::CDriverInfo1(HANDLE printer)
{
    Load(printer, 1);
}

const DRIVER_INFO_1W* CDriverInfo1::Get() const
{
    return reinterpret_cast<const DRIVER_INFO_1W*>(Buffer());
}

CDriverInfo3::CDriverInfo3(HANDLE printer)
{
    Load(printer, 3);
}

const DRIVER_INFO_3W* CDriverInfo3::Get() const
{
    return reinterpret_cast<const DRIVER_INFO_3W*>(Buffer());
}

} // namespace Qvpf
