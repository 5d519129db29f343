// The discovery object of a handle: one sysObjectID broadcast per run, the answers of known
// models that pass the filters, handed out last answer first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "devmgmt/api/IPSWPluginUSM.h"
#include "devmgmt/api/internal/PSWModelTable.h"
#include "devmgmt/net/IPmcNetworkAddress.h"
#include "devmgmt/net/PmcOwned.h"

class CPmcFindDeviceSnmp;

// One kept device; each text cut to 63 characters and terminated.
struct PSWFoundDevice
{
    char sys_object_id[64];
    char model_name[64];
    char address[64];
};

class CPSWFindDevice
{
public:
    using EProtocol = IPmcNetworkAddress::EProtocol;
    static constexpr size_t kFilterSlots = 50;
    static constexpr size_t kTextSize = 64;
    static constexpr size_t kCommunitySize = 256;
    static constexpr uint16_t kPortIp = 161;
    static constexpr uint16_t kPortIpx = 36879;

    CPSWFindDevice();
    ~CPSWFindDevice();
    CPSWFindDevice(const CPSWFindDevice&) = delete;
    CPSWFindDevice& operator=(const CPSWFindDevice&) = delete;

    // Into the first empty slot; 0, also when all slots are taken and nothing is stored. -2 for
    // a null prefix or one of 64 characters or more: cut, it would keep other devices.
    [[nodiscard]] int32_t add_filter(const char* prefix);
    void clear_filter();
    // Null changes nothing; at most 255 characters are kept.
    void set_community(const char* text);
    // A new find-device object and an empty result list for one run: 0; -2 when the address
    // text is not of the kind; the find-device object's failure otherwise.
    [[nodiscard]] int32_t prepare(EProtocol kind, const char* address, const IPSWPluginUSM* usm,
                                  int32_t timeout_ms, int32_t retries, uint32_t max_message_size);
    // Broadcasts the sysObjectID GET and keeps the answers that match a row of the table and
    // the filters; *count is their number (0 on failure). -2 without a prepared run.
    [[nodiscard]] int32_t find(const PSWModelRow* table, int32_t* count);
    void reset_position();
    // The device at the read position into the three 64-byte buffers, the flag set to 0, and
    // the position advanced: true; false when none is left.
    [[nodiscard]] bool get_next(char* address, char* model_name, uint8_t* flag,
                                char* sys_object_id);

    [[nodiscard]] const char* filter(size_t slot) const { return m_filters[slot]; }

private:
    void discard_run();
    [[nodiscard]] bool passes_filters(const char* sys_object_id) const;

    CPmcOwned<CPmcFindDeviceSnmp> m_pFindDeviceSnmp;
    // The kept devices in the order of their answers; handed out from the back.
    std::vector<PSWFoundDevice> m_found;
    size_t m_position = 0;
    char m_filters[kFilterSlots][kTextSize] = {};
    const PSWModelRow* m_model_table = nullptr;
    char m_community[kCommunitySize] = {};
};
