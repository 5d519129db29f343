// The template of every capability answer over the cache.
#include "ui/caps/CDevCaps.h"

#include "core/manager/CDeviceModelMgr.h"
#include "ui/caps/CDevCapsCache.h"

namespace Qvpf {

// Answers a capability query from stored entries or by computing it, and stores what it computed.
// An unforced call with a cache tries the long-time entry, then a fresh short-lived one, and
// returns false when neither serves. A forced call, or one without a cache, goes through
// BuildLongTimeCache and then Compute, and a computed answer is written back as a short-lived
// entry. Derived classes supply Compute and override the hooks for name, size and long-time
// building; the base hooks decline, which leaves a class uncached. Refresh rebuilds long-time
// entries outside a query.
bool CDevCaps::GetCapability(WORD capability, bool force, void* output, DWORD oldValue,
                             DWORD* result)
{
    if (result == nullptr)
        return false;
    if (ReadLongTime(capability, output, oldValue, result, force))
        return true;
    if (UseCache(force)) {
        // The result of GetCacheName can be ignored, because ReadShortLived asks again and misses
        // when there is no name.
        std::u16string name;
        (void)GetCacheName(capability, name);
        // Age is tested here because reading the entry does not look at its time stamp.
        if (!m_cache->IsShortLivedFresh(name))
            return false;
        return ReadShortLived(capability, output, oldValue, result);
    }
    // A failed write does not change the answer; the next unforced call merely finds nothing new
    // stored.
    const bool computed = Compute(capability, output, oldValue, result);
    if (computed && m_cache != nullptr)
        (void)WriteShortLived(capability, output, *result);
    return computed;
}

bool CDevCaps::Refresh(WORD capability, DWORD kind, bool onlyIfChanged)
{
    if (onlyIfChanged && !IsChangedFlagOn(capability, kind))
        return true;
    DWORD result = 0;
    // No output is passed and the count is dropped: the call is made for the entries it writes.
    return BuildLongTimeCache(capability, nullptr, 0, &result, kind);
}

// Returning false lets a forced GetCapability go on to Compute.
bool CDevCaps::BuildLongTimeCache(WORD, void*, DWORD, DWORD*, DWORD)
{
    return false;
}

bool CDevCaps::GetCacheName(WORD, std::u16string&) const
{
    return false;
}

// Zero means no array: a reader then asks for "Result" alone, and the writers refuse an answer
// that comes with an output.
uint64_t CDevCaps::GetItemBytes(WORD, DWORD) const
{
    return 0;
}

bool CDevCaps::ReadShortLived(WORD capability, void* output, DWORD, DWORD* result)
{
    std::u16string name;
    if (m_cache == nullptr || !GetCacheName(capability, name))
        return false;
    return m_cache->ReadUserEntry(
        name, output, [&](DWORD count) { return GetItemBytes(capability, count); }, *result);
}

bool CDevCaps::ReadLongTime(WORD capability, void* output, DWORD oldValue, DWORD* result,
                            bool force)
{
    if (!UseCache(force))
        return BuildLongTimeCache(capability, output, oldValue, result, kCapsRefreshUser);
    std::u16string name;
    if (!GetCacheName(capability, name))
        return false;
    name += kLongTimeSuffix;
    const bool paper = CDevCapsCache::IsPaperCapability(capability);
    const auto bytes = [&](DWORD count) { return GetItemBytes(capability, count); };
    // Once the user's key exists, a stale copy is a miss and the printer's entry does not stand in
    // for it, so the forced call that follows can renew the copy.
    if (std::u16string user; m_cache->GetUserKey(user)) {
        if (!m_cache->IsUserLongTimeValid(user, name, paper))
            return false;
        return m_cache->ReadUserEntry(name, output, bytes, *result);
    }
    // Without the user's own copies, the printer's entries serve while the forms stand still.
    if (paper && !m_cache->PrinterFormsUnchanged())
        return false;
    return m_cache->ReadPrinterEntry(name, output, bytes, *result);
}

bool CDevCaps::WriteShortLived(WORD capability, void* output, DWORD count)
{
    std::u16string name;
    if (m_cache == nullptr || !GetCacheName(capability, name))
        return false;
    const uint64_t size = GetItemBytes(capability, count);
    // The limit matches the one ReadEntry applies, so nothing is stored that could not be read
    // back.
    if ((output != nullptr && size == 0) || size > kMaxCapsDataBytes)
        return false;
    // A count-only answer of a list is stored without renewing the entry's time.
    const bool touch = m_successCode != kCapsListSuccess || output != nullptr;
    return m_cache->WriteUserEntry(name, output, static_cast<DWORD>(size), count, touch);
}

bool CDevCaps::WriteLongTime(WORD capability, void* output, DWORD count, DWORD kind,
                             LANGID language)
{
    const uint64_t size = GetItemBytes(capability, count);
    std::u16string name;
    if ((output != nullptr && size == 0) || size > kMaxCapsDataBytes || m_cache == nullptr ||
        !GetCacheName(capability, name))
        return false;
    name += kLongTimeSuffix;
    const auto bytes = static_cast<DWORD>(size);
    if (kind == kCapsRefreshPrinter) {
        // The stamp follows a successful write, so it does not vouch for an entry that failed to
        // be stored.
        const bool written = m_cache->WritePrinterEntry(name, output, bytes, count, language);
        if (written)
            (void)m_cache->WritePrinterStamp(name, language);
        return written;
    }
    if (kind == kCapsRefreshUser) {
        // No touch here: it would put a 16-byte clock time into "UpdateTime", where a long-time
        // entry needs the printer's 8-byte stamp that WriteUserStamp copies.
        const bool written = m_cache->WriteUserEntry(name, output, bytes, count, false);
        if (written)
            m_cache->WriteUserStamp(name);
        return written;
    }
    return false;
}

bool CDevCaps::IsChangedFlagOn(WORD, DWORD)
{
    return IsSettingOn(kCapsOtherChanged);
}

// The comparison is exact, so "on" counts as off, as do a missing manager and a failed query.
bool CDevCaps::IsSettingOn(const char* keyword) const
{
    std::string value;
    return m_manager != nullptr && m_manager->GetCurrentOptionString(keyword, value) == S_OK &&
           value == "On";
}

} // namespace Qvpf
