// The installed-options query: one session with the device-configuration library that reads the
// device's address, options, trays and character set into the driver's settings.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "ui/options/AdcClient.h"

namespace Qvpf {

class IDataMgr;

// Modes of a session.
constexpr uint16_t kAdcModeExplicit = 1;
constexpr uint16_t kAdcModeAddressOnly = 2;
constexpr uint16_t kAdcModeQuick = 3;

// Built by its caller for one call and destroyed by it.
class CADCInfomationControl
{
public:
    CADCInfomationControl(HWND owner, IDataMgr* data, int32_t connectType, bool bidiUpdate)
        : m_data(data), m_owner(owner), m_connectType(connectType), m_bidiUpdate(bidiUpdate)
    {}
    CADCInfomationControl(const CADCInfomationControl&) = delete;
    CADCInfomationControl& operator=(const CADCInfomationControl&) = delete;
    virtual ~CADCInfomationControl() = default;

    // The session of one mode; writes the address it ends with to `out`. 0 or 8 when the device
    // answered; 1 when the session could not start or a locked option stopped the apply; any
    // other library failure as the library gave it.
    virtual int32_t Run(uint16_t mode, std::string& out);
    // The explicit query: its outcome reaches the user through the settings ("ADCResult", the
    // capability-change flags, the bidirectional feature).
    virtual void QueryAndReport(std::string& out);
    // Reads the device's own address (and, for an explicit query, its community) after a
    // session with the given result and keeps it; an explicit query also writes both settings,
    // the address emptied after a failed session. False when the address-only mode's session
    // failed or a read failed (the device is then closed).
    virtual bool ReadDeviceAddress(int32_t result);
    // Maps the device's answers onto the installable options and trays and writes them. False
    // only when a customisation lock would be moved: nothing is written then.
    virtual bool ApplyInstalledOptions();
    // A quick query of the device at an address given by the caller with the community given (8-bit
    // ANSI); both settings are back to their old values afterwards unless the device answered,
    // when "NetworkAddress" holds the device's own. Run's result.
    int32_t QueryDevice(const std::string& address, const std::string& community);

    // Reads what a session needs from the settings, the printer and the description; false when
    // the library cannot be named.
    bool Prepare();
    // Opens the device and sends the session's attributes in their fixed order; 0 or 8 keeps
    // the handle open, any failure closes it and is returned (1 when the library cannot start).
    int32_t OpenSession();
    // The code page of the texts the device sends: its character set, else the feature set's.
    UINT GetDeviceCodePage();

protected:
    using OptionMap = std::map<std::string, std::string>;

    void CloseDevice();
    // The installable options of the list into the option map, one row per name.
    void MapInstalledOptions(const std::list<std::string>& names);
    void MapDualColorPrint();
    void MapScreeningValues();
    // The trays into `trays`: 0, or E_FAIL (and no trays) when no tray can be read.
    HRESULT ReadInputTrays(OptionMap& trays);

    // Device answers on the open handle; an empty flag, or nothing, when the device gives none.
    std::string Flag(const char* name, uint16_t index = 0);
    std::optional<int32_t> Integer(const char* name, uint16_t index = 0);
    std::optional<std::string> Text(const char* name, uint16_t index = 0);
    void SetIfKnown(const std::string& key, const char* name);
    // The options of a feature the constraints do not hide, and its default option.
    std::vector<std::string> VisibleOptions(const std::string& feature);
    std::string DefaultOption(const std::string& feature);
    bool HasOption(const std::string& feature, const std::string& option);
    bool TrayCountKnown() const;

    // The rows that need more than one answer.
    void MapRomVersion(const std::string& key);
    void MapInstalledMemory(const std::string& key);
    void MapTrayComposition(const std::string& key);
    void MapTopTrayOffset(const std::string& key);
    void MapHighCapacityFeeder(const std::string& key);
    void MapFinisher(const std::string& key);
    void MapPunch(const std::string& key);
    void MapBookletNumber(const std::string& key);
    void MapInnerOutputTray(const std::string& key);
    void MapMailbox(const std::string& key);
    void MapTwoSidedTrimmer(const std::string& key);
    void MapOffsetCatchTray(const std::string& key);
    void MapFaxKit2(const std::string& key);
    void MapCreepSize(const std::string& key, const char* name);
    void MapMailboxPermission(const std::string& key, int mailbox);
    std::string StmValue();
    std::string PaperSizeMatch(int32_t width, int32_t length, int32_t medium);
    void WriteCustomName(const std::string& option, const std::string& name);

    IDataMgr* m_data = nullptr;
    AdcDevice m_device = nullptr;
    HWND m_owner = nullptr;
    uint16_t m_languageId = 0;
    uint16_t m_mode = 0;
    std::string m_deviceLibrary;
    std::string m_objectId;
    std::string m_libraryPath;
    std::string m_resourceLibrary;
    std::string m_driverName;
    std::string m_portName;
    std::string m_networkAddress;
    std::string m_communityName;
    std::map<std::string, std::string> m_options;
    int32_t m_trayCountExResult = kAdcMissing;
    int32_t m_trayCountResult = kAdcMissing;
    int32_t m_trayCount = 0;
    int32_t m_trayPatternB = 0;
    uint8_t m_faxKit3 = 0;
    uint8_t m_addressGiven = 0;
    int32_t m_connectType = 0;
    bool m_bidiUpdate = false;
};

} // namespace Qvpf
