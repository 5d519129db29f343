// The base of every capability object: where an answer comes from (long-time entry, fresh
// short-lived entry, or computation) and how it is stored afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceModelMgr;
class CDevCapsCache;

// Success code of a list capability, a success distinct from S_OK.
inline constexpr HRESULT kCapsListSuccess = 0x0004DC01;

// Refresh kinds: the printer-wide long-time entries, or the user's copies of them.
inline constexpr DWORD kCapsRefreshPrinter = 1;
inline constexpr DWORD kCapsRefreshUser = 2;

// The four settings that say the installed options changed a group's answers ("On"/"Off").
inline constexpr char kCapsPapersChanged[] = "CapsPapersChanged";
inline constexpr char kCapsInputBinsChanged[] = "CapsInputBinsChanged";
inline constexpr char kCapsExtentChanged[] = "CapsExtentChanged";
inline constexpr char kCapsOtherChanged[] = "CapsOtherChanged";

class CDevCaps
{
public:
    // The manager and the cache belong to the handler; a null cache means never cached.
    CDevCaps(CDeviceModelMgr* manager, CDevCapsCache* cache, HRESULT successCode)
        : m_manager(manager), m_cache(cache), m_successCode(successCode)
    {}
    virtual ~CDevCaps() = default;
    CDevCaps(const CDevCaps&) = delete;
    CDevCaps& operator=(const CDevCaps&) = delete;

    // The answer into `*result` (and `output` when given); false leaves it to the core. Without
    // force, only stored answers are used: false then asks for a forced call with the settings
    // loaded.
    virtual bool GetCapability(WORD capability, bool force, void* output, DWORD oldValue,
                               DWORD* result);
    // Rebuilds the long-time entries of the kind; with `onlyIfChanged`, only when the group's
    // change flag is on (true without work otherwise).
    virtual bool Refresh(WORD capability, DWORD kind, bool onlyIfChanged);
    [[nodiscard]] virtual bool Handles(WORD capability) const = 0;
    [[nodiscard]] virtual HRESULT GetSuccessCode() const { return m_successCode; }

protected:
    virtual bool Compute(WORD capability, void* output, DWORD oldValue, DWORD* result) = 0;
    // Computes and writes the long-time entries; false for a class that keeps none.
    virtual bool BuildLongTimeCache(WORD capability, void* output, DWORD oldValue, DWORD* result,
                                    DWORD kind);
    // The entry name ("DC_PAPERS"); false when the class is not stored.
    virtual bool GetCacheName(WORD capability, std::u16string& name) const;
    // Bytes of "Data" for an answer of `count` (a list's items, or a fixed size); 0 for none.
    [[nodiscard]] virtual uint64_t GetItemBytes(WORD capability, DWORD count) const;
    virtual bool ReadShortLived(WORD capability, void* output, DWORD oldValue, DWORD* result);
    virtual bool ReadLongTime(WORD capability, void* output, DWORD oldValue, DWORD* result,
                              bool force);
    virtual bool WriteShortLived(WORD capability, void* output, DWORD count);
    virtual bool WriteLongTime(WORD capability, void* output, DWORD count, DWORD kind,
                               LANGID language);
    [[nodiscard]] virtual bool IsChangedFlagOn(WORD capability, DWORD kind);
    [[nodiscard]] virtual bool UseCache(bool force) const { return !force && m_cache != nullptr; }

    // The setting is exactly "On".
    [[nodiscard]] bool IsSettingOn(const char* keyword) const;

    CDeviceModelMgr* m_manager;
    CDevCapsCache* m_cache;
    HRESULT m_successCode;
};

} // namespace Qvpf
