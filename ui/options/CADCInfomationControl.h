// The installed-options query: one session with the device-configuration library that reads the
// device's address, options, trays and character set into the driver's settings.
#pragma once

#include <cstdint>
#include <map>
#include <string>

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
    ~CADCInfomationControl() = default;

    // Opens the device and sends the session's attributes in their fixed order; 0 or 8 keeps
    // the handle open, any failure closes it and is returned (1 when the library cannot start).
    int32_t OpenSession();
    // Reads the device's own address (and, for an explicit query, its community) after a
    // session with the given result and keeps it; an explicit query also writes both settings,
    // the address emptied after a failed session. False when the address-only mode's session
    // failed or a read failed (the device is then closed).
    bool ReadDeviceAddress(int32_t result);
    // The code page of the texts the device sends: its character set, else the feature set's.
    UINT GetDeviceCodePage();

protected:
    void CloseDevice();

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
