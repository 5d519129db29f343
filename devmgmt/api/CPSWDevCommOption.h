// The exported option object of one device: identity texts, memory, installed units, trays and
// private settings, read by refresh_options and answered by name. Outside code derives from it
// and copies it, so its data layout and virtual slots are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devmgmt/api/IPSWPluginUSM.h"
#include "devmgmt/api/PSW.h"
#include "devmgmt/net/IPmcNetworkAddress.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmcGetData.h"

struct PSWDeviceEntry
{
    int32_t hr_device_index;
    int32_t hr_device_status;
    char description[64];
};
static_assert(sizeof(PSWDeviceEntry) == 72);

struct PSWInputTrayEntry
{
    int32_t tray_number; // 1-based row of the walk
    int32_t type;
    int32_t media_size;      // 10000 when not recognised
    int32_t media_direction; // 1 unknown, 2 feed side the smaller, 3 not smaller
    int32_t max_capacity;    // sheets, or -1
    int32_t current_level;   // percent, or -1
    int32_t dim_feed;        // as the device gives them
    int32_t dim_xfeed;
    char name[64];
    char description[256];
    char media_type[256];
};
static_assert(sizeof(PSWInputTrayEntry) == 608);

struct PSWOutputTrayEntry
{
    int32_t tray_number;
    int32_t type;
    int32_t offset_stacking;
    char name[64];
};
static_assert(sizeof(PSWOutputTrayEntry) == 76);

// Every data member of the option object, in its binary order (after the virtual-table pointer).
struct PSWDevCommOptionData
{
    static constexpr int32_t kMaxDevices = 50;
    static constexpr int32_t kMaxTrays = 20;

    IPmcNetworkAddress::EProtocol protocol;
    char address[64];
    uint16_t port;
    uint32_t timeout_ms;
    uint32_t retries;
    uint32_t max_message_size;
    int32_t snmp_mode;
    PmcUsmData usm; // pointers into the USM plug-in, which outlives the object
    char community[256];
    uint8_t community_set;
    char controller_version[64];
    char sys_name[256];
    char netware_sap_unit_name[256];
    uint8_t duplex_module;
    uint8_t reserved_flag;
    uint8_t manual_feed;
    uint8_t offset_catch;
    uint8_t reserved_flags[5];
    uint8_t isdn_g4_kit;
    uint8_t line_switch_kit;
    int32_t memory_size_kb;
    int32_t fax_max_speed_dials;
    int32_t fax_type;
    int32_t embedded_fax_status;
    int32_t version_major;
    int32_t version_minor;
    int32_t version_revision;
    int32_t paper_size_group;
    int32_t paper_size_8k;
    int32_t reserved_values_1[2];
    int32_t limited_color;
    int32_t min_password_length;
    int32_t user_prompt;
    int32_t reserved_values_2[2];
    int32_t monochrome_free_mode;
    int32_t cardif_ext[5];
    int32_t device_count;
    PSWDeviceEntry devices[kMaxDevices];
    int32_t input_tray_count;
    PSWInputTrayEntry input_trays[kMaxTrays];
    int32_t output_tray_count;
    PSWOutputTrayEntry output_trays[kMaxTrays];
};
// Offsets in the object are these plus 8, the virtual-table pointer.
static_assert(offsetof(PSWDevCommOptionData, address) == 4);
static_assert(offsetof(PSWDevCommOptionData, port) == 68);
static_assert(offsetof(PSWDevCommOptionData, timeout_ms) == 72);
static_assert(offsetof(PSWDevCommOptionData, snmp_mode) == 84);
static_assert(offsetof(PSWDevCommOptionData, usm) == 88);
static_assert(sizeof(PmcUsmData) == 48);
static_assert(offsetof(PSWDevCommOptionData, community) == 136);
static_assert(offsetof(PSWDevCommOptionData, community_set) == 392);
static_assert(offsetof(PSWDevCommOptionData, controller_version) == 393);
static_assert(offsetof(PSWDevCommOptionData, sys_name) == 457);
static_assert(offsetof(PSWDevCommOptionData, netware_sap_unit_name) == 713);
static_assert(offsetof(PSWDevCommOptionData, duplex_module) == 969);
static_assert(offsetof(PSWDevCommOptionData, line_switch_kit) == 979);
static_assert(offsetof(PSWDevCommOptionData, memory_size_kb) == 980);
static_assert(offsetof(PSWDevCommOptionData, monochrome_free_mode) == 1044);
static_assert(offsetof(PSWDevCommOptionData, device_count) == 1068);
static_assert(offsetof(PSWDevCommOptionData, input_tray_count) == 4672);
static_assert(offsetof(PSWDevCommOptionData, output_tray_count) == 16836);
static_assert(sizeof(PSWDevCommOptionData) == 18360);

class QVPF_PSW_EXPORT CPSWDevCommOption
{
public:
    using EProtocol = IPmcNetworkAddress::EProtocol;

    // Values cleared, community empty; no address until Init.
    CPSWDevCommOption();
    // Every member, the security references too (the copy shares the source's USM plug-in).
    CPSWDevCommOption(const CPSWDevCommOption& other);
    CPSWDevCommOption& operator=(const CPSWDevCommOption& other);

    // The virtual slots, in order. Deletes the object.
    virtual void destroy();
    // At most 255 characters; the next reader uses it.
    virtual void SetCommunityStr(const char* community);
    // Clears the values and runs the twelve readers in order up to the first failure, whose
    // status it returns; -1 for a controller description of an unknown form.
    virtual int32_t refresh_options();
    // Keeps the address data and the plug-in's references; sends nothing. -2 for a protocol
    // other than IPv4, IPX or IPv6, for a null address or plug-in, or an address of 64
    // characters or more.
    virtual int32_t Init(EProtocol protocol, const char* address, IPSWPluginUSM* usm,
                         uint32_t timeout_ms, uint32_t retries, uint32_t max_message_size);
    virtual bool is_supported_OID(const char* oid) = 0;
    // Option values by name: 0; -2 null name or pointer; -5 unknown name; -11 tray index. The
    // text points into this object until the next refresh_options.
    virtual int32_t get_option(const char* name, const char** value, int32_t index) const;
    virtual int32_t get_option(const char* name, uint32_t* value, int32_t index) const;
    virtual int32_t get_option(const char* name, int32_t* value, int32_t index) const;
    virtual int32_t get_option(const char* name, bool* value, int32_t index) const;
    virtual ~CPSWDevCommOption();

    // For readers of the layout: the members, lent.
    [[nodiscard]] const PSWDevCommOptionData& data() const { return m_data; }

protected:
    void initialize_data();
    int32_t parse_version_value();
    static void MediaDimensionToMediumSize(int32_t unit, int32_t feed, int32_t xfeed, int32_t* size,
                                           int32_t* direction);
    static void ConvertMediumLevel(int32_t unit, int32_t max_capacity, int32_t current,
                                   int32_t* capacity, int32_t* level);
    bool has_device_index(int32_t index, int32_t* status) const;

    int32_t refresh_system_attributes();
    int32_t refresh_hrdevice_table();
    int32_t refresh_input_tray_table();
    int32_t refresh_output_tray_table();
    int32_t refresh_memory_size();
    int32_t refresh_prt_media_table();
    int32_t refresh_netware_attributes();
    int32_t refresh_fax_attributes();
    int32_t refresh_wcm_hrdev_detail_setting();
    int32_t refresh_embedded_fax_service_status();
    int32_t refresh_wcm_svc_mon_service_detail_setting();
    int32_t refresh_qv_prop_cardifExtPDI();

    // A get-data object set up for the kept device (community, init), in *out: 0; else the
    // failing step's status with its log line, and nothing in *out.
    int32_t open_request(CPmcOwned<CPmcGetData>* out) const;

    PSWDevCommOptionData m_data;
};
static_assert(sizeof(CPSWDevCommOption) == 8 + sizeof(PSWDevCommOptionData));
static_assert(sizeof(CPSWDevCommOption) == 18368);
