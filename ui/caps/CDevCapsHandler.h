// The capability dispatcher: which indexes the plug-in answers, one capability object per group
// made on first need, queries and refreshes over one cache; and its variant over the printer's
// default DEVMODE.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "ui/caps/CDevCaps.h"
#include "ui/caps/CDevCapsCache.h"
#include "ui/caps/CapsCompute.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceModelMgr;

// The fifteen indexes of the Unidrv core and the six of the PostScript core.
[[nodiscard]] bool IsCapabilityAnswered(WORD capability, bool postScript);

// A change flag is "On", or the printer-wide form-database stamp does not match the forms.
[[nodiscard]] bool NeedsCapabilityCacheRebuild(HANDLE printer, CDeviceModelMgr& manager);

// Refresh lists of the callers, in their order.
inline constexpr WORD kCapsApplyRefresh[] = {2, 6, 5, 22, 7, 30};
inline constexpr WORD kCapsPrinterRefresh[] = {2, 6, 5, 22, 7, 30, 13, 32};

class CDevCaps_Handler
{
public:
    // The manager is borrowed and must outlive the handler. `rows` is the factory's table.
    CDevCaps_Handler(CDeviceModelMgr* manager, bool postScript, HANDLE printer, bool printerStamps,
                     std::span<const CCapsRow> rows = CapsRows());
    virtual ~CDevCaps_Handler();
    CDevCaps_Handler(const CDevCaps_Handler&) = delete;
    CDevCaps_Handler& operator=(const CDevCaps_Handler&) = delete;

    // The object answering the index, made and kept on first need; null when none can be.
    CDevCaps* FindCapability(WORD capability);
    // False when no object answers (or, without force, no stored answer serves).
    virtual bool Query(bool force, WORD capability, void* output, DWORD oldValue, DWORD* result);
    // Refreshes each answered index in order (`resetFlags` also means only changed groups), then
    // with `resetFlags` sets the four change flags "Off" whatever the refreshes gave.
    virtual void RefreshCapabilities(std::span<const WORD> capabilities, DWORD kind,
                                     bool resetFlags);
    void ResetCapsChangedFlags();

    [[nodiscard]] CDeviceModelMgr* Manager() const { return m_manager; }
    [[nodiscard]] CDevCapsCache* Cache() const { return m_cache.get(); }
    // The printer handle the cache works through; borrowed.
    [[nodiscard]] HANDLE Printer() const { return m_printer; }
    [[nodiscard]] size_t CapabilityCount() const { return m_capabilities.size(); }

protected:
    // The variant's start: no manager yet.
    CDevCaps_Handler(bool postScript, HANDLE printer, std::span<const CCapsRow> rows);
    void MakeCache(bool printerStamps);

    CDeviceModelMgr* m_manager = nullptr;
    std::vector<std::unique_ptr<CDevCaps>> m_capabilities;
    bool m_postScript;
    HANDLE m_printer;
    std::unique_ptr<CDevCapsCache> m_cache;
    std::span<const CCapsRow> m_rows;
};

// Answers from the printer's global default DEVMODE and the device's installed options rather
// than the calling sheet's settings. Printer stamps are always written.
class CDevCaps_HandlerForDevice final : public CDevCaps_Handler
{
public:
    CDevCaps_HandlerForDevice(CDeviceModelMgr* manager, bool postScript, HANDLE printer,
                              std::span<const CCapsRow> rows = CapsRows());
    ~CDevCaps_HandlerForDevice() override;

    [[nodiscard]] bool OwnsManager() const { return m_ownManager != nullptr; }

private:
    std::vector<BYTE> m_devmode;
    std::unique_ptr<CDeviceModelMgr> m_ownManager;
};

// The plug-in's private part inside a DEVMODE copy of `size` bytes: after the core's private
// part, whose size word sits at byte 114 (PostScript, with more than 116 extra bytes) or byte 8
// (Unidrv, more than 10) of the driver-private area. Empty when the sizes do not fit the copy.
[[nodiscard]] std::span<BYTE> LocatePlugInPart(std::span<BYTE> devmode, bool postScript);

} // namespace Qvpf
