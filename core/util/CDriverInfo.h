// Holders of one printer-driver information record as the spooler returns it.
#pragma once

#include <memory>
#include <vector>

#include "platform/WinSpool.h"

namespace Qvpf {

// Holds the spooler's result buffer (empty when nothing is held); the record's strings point into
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

    [[nodiscard]] bool IsEmpty() const { return m_buffer == nullptr; }

protected:
    // The start of the held record; null when empty.
    [[nodiscard]] const BYTE* Buffer() const { return m_buffer ? m_buffer->data() : nullptr; }

private:
    // Never empty when held; shared with the scope that read it, never changed.
    std::shared_ptr<const std::vector<BYTE>> m_buffer;
};

// One host call's reads of its printer's driver record. While a scope lives on a thread, each
// level of the record of the scope's printer handle is asked of the spooler once, by the first
// holder that needs it, and the holders loaded after it on that thread share that answer: the
// steps of one call that each need the driver's files read them once. A failed read is not
// kept. An inner scope on the same thread leaves the outer one in charge. The handle must stay
// open while the scope lives (the host's handle of the call).
class CDriverInfoScope
{
public:
    explicit CDriverInfoScope(HANDLE printer);
    ~CDriverInfoScope();
    CDriverInfoScope(const CDriverInfoScope&) = delete;
    CDriverInfoScope& operator=(const CDriverInfoScope&) = delete;

private:
    friend class CDriverInfo;
    struct CRecord
    {
        DWORD level = 0;
        std::shared_ptr<const std::vector<BYTE>> buffer;
    };

    HANDLE m_printer = nullptr;
    bool m_active = false;          // false for an inner scope
    std::vector<CRecord> m_records; // at most one per level asked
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
