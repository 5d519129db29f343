// Holders of one printer-driver information record as the spooler returns it.
#pragma once

#include <vector>

#include "platform/WinSpool.h"

namespace Qvpf {

// Owns the spooler's result buffer (empty when nothing is held); the record's strings point into
// it, so they live as long as the holder and its next Load.
class CDriverInfo
{
public:
    CDriverInfo() = default;
    CDriverInfo(const CDriverInfo&) = delete;
    CDriverInfo& operator=(const CDriverInfo&) = delete;
    virtual ~CDriverInfo() = default;

    // Drops the held record, then asks the spooler (no environment name) at the level. The holder
    // stays empty when the spooler needs no bytes or either call fails.
    void Load(HANDLE printer, DWORD level);

    [[nodiscard]] bool IsEmpty() const { return m_buffer.empty(); }

protected:
    // The start of the held record; null when empty.
    [[nodiscard]] const BYTE* Buffer() const
    {
        return m_buffer.empty() ? nullptr : m_buffer.data();
    }

private:
    std::vector<BYTE> m_buffer;
};

// The printer's driver at level 1 (its name).
class CDriverInfo1 : public CDriverInfo
{
public:
    explicit CDriverInfo1(HANDLE printer);
    // Null when the spooler call failed.
    [[nodiscard]] virtual const DRIVER_INFO_1W* Get() const;
};

// The printer's driver at level 3 (its files, the dependent files among them).
class CDriverInfo3 : public CDriverInfo
{
public:
    explicit CDriverInfo3(HANDLE printer);
    // Null when the spooler call failed.
    [[nodiscard]] virtual const DRIVER_INFO_3W* Get() const;
};

} // namespace Qvpf
