// The device-information object of a bound handle: the device's tables read over SNMP into
// caller records, its job lists, its character sets and job cancelling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devmgmt/api/IPSWPluginUSM.h"
#include "devmgmt/api/PSWRecords.h"
#include "devmgmt/net/IPmcNetworkAddress.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmcGetData.h"

// A job identifier's index held a sub-identifier above 255.
constexpr int32_t kPSWConversionError = -401;

// Belongs to one handle and one thread. Count operations re-read a table from the device and
// give its record count or the failing step's code; copy operations copy from that snapshot
// (index unsigned, 0 first) or give -11, the record untouched.
class CPSWDevInfo
{
public:
    using EProtocol = IPmcNetworkAddress::EProtocol;
    static constexpr size_t kAddressSize = 64;
    static constexpr size_t kCommunitySize = 256;

    // The write community starts as the deployment's default (empty when none is configured).
    CPSWDevInfo();
    // Wipes the communities.
    ~CPSWDevInfo();
    CPSWDevInfo(const CPSWDevInfo&) = delete;
    CPSWDevInfo& operator=(const CPSWDevInfo&) = delete;

    // Cut at 255 characters; null gives the empty text.
    void set_read_community(const char* text);
    void set_write_community(const char* text);
    // Keeps the address data and the USM plug-in's values (references to its texts: the plug-in
    // outlives this object). -2 for a kind other than IPv4, IPX or IPv6, a null or too long
    // address (63 characters at most) or a null plug-in.
    [[nodiscard]] int32_t init(EProtocol protocol, const char* address, IPSWPluginUSM* usm,
                               uint32_t timeout_ms, uint32_t retries, uint32_t max_message_size);

    [[nodiscard]] int32_t get_number_of_storage_info(int32_t* count);
    [[nodiscard]] int32_t get_storage_info(int32_t index, PSWStorageInfo* info) const;
    [[nodiscard]] int32_t get_number_of_device_info(int32_t* count);
    [[nodiscard]] int32_t get_device_info(int32_t index, PSWDeviceInfo* info) const;
    // Reads the printer table now; the last row's values, 0 when it has none.
    [[nodiscard]] int32_t get_printer_info(PSWPrinterInfo* info);
    [[nodiscard]] int32_t get_number_of_input_tray_info(int32_t* count);
    [[nodiscard]] int32_t get_input_tray_info(int32_t index, PSWInputTrayInfo* info) const;
    // Two walks: the trays, then the private column by position (-1 where it gives none).
    // -1 and no count when the device has no trays.
    [[nodiscard]] int32_t get_number_of_input_tray_info_ex(int32_t* count);
    [[nodiscard]] int32_t get_input_tray_info_ex(int32_t index, PSWInputTrayInfoEx* info) const;
    [[nodiscard]] int32_t get_number_of_output_tray_info(int32_t* count);
    [[nodiscard]] int32_t get_output_tray_info(int32_t index, PSWOutputTrayInfo* info) const;
    // Only the toner rows of the supplies table.
    [[nodiscard]] int32_t get_number_of_toner_info(int32_t* count);
    [[nodiscard]] int32_t get_toner_info(int32_t index, PSWTonerInfo* info) const;
    [[nodiscard]] int32_t get_number_of_alert_info(int32_t* count);
    [[nodiscard]] int32_t get_alert_info(int32_t index, PSWAlertInfo* info) const;

    // Kind 0 every job, 1 those whose kind value is not 17, 2 those where it is. Reads the
    // private character set first while it is 0; its failure leaves the job table as it was.
    // A failing row ends the read: the rows before it stay, no count is given.
    [[nodiscard]] int32_t get_number_of_job_info(uint32_t kind, int32_t* count);
    [[nodiscard]] int32_t get_job_info(int32_t index, PSWJobInfo* info) const;
    // Selector 0 the Printer MIB's character set, 1 the private one, read now; a device without
    // localization rows keeps the previous value.
    [[nodiscard]] int32_t get_char_set(uint32_t selector, int32_t* value);
    // One SET of INTEGER 1414 for the job under the write community. -2 for a null identifier,
    // or when no write community is configured or set (nothing is sent then).
    [[nodiscard]] int32_t cancel_job(const char* job_id);

    // The identifier of a job from the dotted index after its column (device index and length
    // dropped, then at most eight octets) into a field of capacity bytes, cut to it; -401 for an
    // octet above 255. An index of fewer than three sub-identifiers gives the empty text.
    [[nodiscard]] static int32_t decode_job_id(const char* index, char* field, size_t capacity);
    // The instance of a job's cancel binding: "101", the length and each octet, dotted.
    [[nodiscard]] static std::string encode_job_id(std::string_view job_id);

private:
    // A get-data object with the read community (or the given one) and the address data, or the
    // failing step's code with its log line.
    [[nodiscard]] int32_t open_request(CPmcOwned<CPmcGetData>* out, const char* community) const;
    // Walks the columns into one record per row that fill keeps; on success the number of
    // records goes to count (when given).
    template <typename Record, typename Fill>
    [[nodiscard]] int32_t read_table(std::vector<Record>& table,
                                     std::span<const char* const> columns, int32_t* count,
                                     Fill fill);
    [[nodiscard]] int32_t read_char_set(uint32_t selector);
    [[nodiscard]] int32_t get_index_integer(const char* oid, int32_t* value) const;
    [[nodiscard]] int32_t get_device_text(uint32_t table_index, int32_t value, char* field,
                                          size_t capacity) const;
    [[nodiscard]] int32_t fill_job(const IPmsPdu& row, PSWJobInfo& job) const;

    EProtocol m_protocol = EProtocol::IPv4;
    char m_address[kAddressSize] = {};
    uint16_t m_port = 161;
    uint32_t m_timeout_ms = 0;
    uint32_t m_retries = 0;
    uint32_t m_max_message_size = 0;
    char m_read_community[kCommunitySize] = {};
    bool m_read_community_set = false;
    char m_write_community[kCommunitySize] = {};
    std::vector<PSWStorageInfo> m_storage;
    std::vector<PSWDeviceInfo> m_devices;
    std::vector<PSWInputTrayInfo> m_input_trays;
    std::vector<PSWInputTrayInfoEx> m_input_trays_ex;
    std::vector<PSWOutputTrayInfo> m_output_trays;
    std::vector<PSWTonerInfo> m_toners;
    std::vector<PSWAlertInfo> m_alerts;
    std::vector<PSWJobInfo> m_jobs;
    int32_t m_printer_status = 0;
    uint8_t m_printer_error_state[4] = {};
    int32_t m_char_set_printer = 0;
    int32_t m_char_set_private = 0;
    int32_t m_snmp_mode = -1;
    PmcUsmData m_usm{};
};
