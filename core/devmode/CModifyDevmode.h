// The rules that bring the public DEVMODE's fields (TrueType, paper source, ICM, colour, scale,
// collation) and the plug-in's own features into agreement.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDMLiteAccess;
class IDeviceModelMgr;

// Made on the stack over a device model manager or a light accessor (neither owned; the manager
// wins when both are given; with neither every rule fails). Public fields are the features
// "DMFields", "TTOption", "DefaultSource", "ColorMode", "Collate" and "ICMMethod". Each rule
// returns true on success and keeps what it wrote before a failure.
class CModifyDevmode
{
public:
    CModifyDevmode(IDeviceModelMgr* manager, CDMLiteAccess* light)
        : m_manager(manager), m_light(light)
    {}
    virtual ~CModifyDevmode() = default;

    // Every rule in order (program overrides under the Unidrv core only); true when all were.
    // Needs a manager.
    bool ApplyPublicDevmode();
    // "TrueTypeFont" or "TTOption" from its partner.
    bool SyncTrueType(const std::string& feature);
    // "InputBin" or "DefaultSource" from its partner, while the application picks the tray.
    bool SyncInputBin(const std::string& feature);
    bool SyncIcmMethod();
    bool SyncColorMode();
    // The public colour from the plug-in's colour.
    bool SyncPublicColor();
    bool SyncApplyZoom();
    // Clears DM_COLLATE when neither the spooler nor the device collates. Both may be null.
    bool SyncCollate(IPrintCoreHelper* coreHelper, HANDLE printer);
    // Presets for host programs that need them (matched by file name, ignoring case). Always
    // true.
    bool ApplyProgramOverrides();

    // 0 on success; failed reads leave the output empty (0).
    HRESULT GetSetting(const std::string& feature, std::string& value);
    HRESULT GetSettingInt(const std::string& feature, int32_t& value);
    HRESULT SetSetting(const std::string& feature, const std::string& value);
    HRESULT SetSettingInt(const std::string& feature, int32_t value);

private:
    // The value, or empty text when it cannot be read.
    std::string ReadOr(const std::string& feature, bool& read);
    [[nodiscard]] bool IsPclInCyrillicGreekCountry();
    [[nodiscard]] bool CameFromPrintTicket();

    IDeviceModelMgr* m_manager;
    CDMLiteAccess* m_light;
};

} // namespace Qvpf
