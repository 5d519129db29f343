// Printer-driver information holders over GetPrinterDriverW.
#include "core/util/CDriverInfo.h"

#include <atomic>

namespace Qvpf {

namespace {

// The largest record read so far: the first call then usually holds the whole record, and the
// spooler reads the driver once instead of once to measure and once to fill.
std::atomic<DWORD> g_sizeHint{2048};

void RaiseHint(DWORD size)
{
    DWORD hint = g_sizeHint.load(std::memory_order_relaxed);
    while (size > hint && !g_sizeHint.compare_exchange_weak(hint, size, std::memory_order_relaxed)) {
    }
}

// The scope in charge on this thread; null outside every scope. In the module's static TLS, as
// every thread-local of the core: a plug-in is unloaded while the host's threads live on, and
// per-thread blocks made on demand would outlive it.
[[gnu::tls_model("initial-exec")]] thread_local CDriverInfoScope* t_scope = nullptr;

// A level is one of a few (1 to 8): more records than that are not kept.
constexpr size_t kMaxScopeRecords = 8;

} // namespace

CDriverInfoScope::CDriverInfoScope(HANDLE printer) : m_printer(printer)
{
    if (t_scope == nullptr && printer != nullptr) {
        t_scope = this;
        m_active = true;
    }
}

CDriverInfoScope::~CDriverInfoScope()
{
    if (m_active)
        t_scope = nullptr;
}

void CDriverInfo::Load(HANDLE printer, DWORD level)
{
    m_buffer.reset();
    CDriverInfoScope* scope =
        t_scope != nullptr && t_scope->m_printer == printer ? t_scope : nullptr;
    if (scope != nullptr) {
        for (const CDriverInfoScope::CRecord& record : scope->m_records) {
            if (record.level == level) {
                m_buffer = record.buffer;
                return;
            }
        }
    }
    std::vector<BYTE> buffer(g_sizeHint.load(std::memory_order_relaxed));
    DWORD needed = 0;
    bool read = GetPrinterDriverW(printer, nullptr, level, buffer.data(),
                                  static_cast<DWORD>(buffer.size()), &needed) != FALSE;
    // A record larger than the guess is asked for once more at the size the spooler named.
    if (!read && needed > buffer.size() && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        buffer.assign(needed, 0);
        read = GetPrinterDriverW(printer, nullptr, level, buffer.data(), needed, &needed) != FALSE;
    }
    if (!read || needed == 0 || needed > buffer.size())
        return;
    // The strings may lie anywhere in the buffer given, so it is kept whole.
    RaiseHint(needed);
    m_buffer = std::make_shared<const std::vector<BYTE>>(std::move(buffer));
    if (scope != nullptr && scope->m_records.size() < kMaxScopeRecords)
        scope->m_records.push_back({level, m_buffer});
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
