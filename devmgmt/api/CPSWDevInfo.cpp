// The device-information object: binding data, the device request and the table readers.
#include "devmgmt/api/CPSWDevInfo.h"

#include <cstring>
#include <iterator>

#include "devmgmt/api/PSWStatus.h"
#include "devmgmt/api/CPSWDevInfoRows.h"
#include "devmgmt/api/internal/PSWDeployment.h"
#include "devmgmt/api/internal/PSWText.h"

// Every field the readers fill, where callers expect it.
static_assert(offsetof(PSWStorageInfo, allocation_units) == 4);
static_assert(offsetof(PSWStorageInfo, size) == 8);
static_assert(offsetof(PSWDeviceInfo, status) == 4);
static_assert(offsetof(PSWInputTrayInfo, dim_unit) == 4);
static_assert(offsetof(PSWInputTrayInfo, media_dim_feed_declared) == 8);
static_assert(offsetof(PSWInputTrayInfo, media_dim_xfeed_declared) == 12);
static_assert(offsetof(PSWInputTrayInfo, media_dim_feed_chosen) == 16);
static_assert(offsetof(PSWInputTrayInfo, media_dim_xfeed_chosen) == 20);
static_assert(offsetof(PSWInputTrayInfo, capacity_unit) == 24);
static_assert(offsetof(PSWInputTrayInfo, max_capacity) == 28);
static_assert(offsetof(PSWInputTrayInfo, current_level) == 32);
static_assert(offsetof(PSWOutputTrayInfo, status) == 4);
static_assert(offsetof(PSWTonerInfo, max_capacity) == 4);
static_assert(offsetof(PSWTonerInfo, level) == 8);
static_assert(offsetof(PSWAlertInfo, group) == 4);
static_assert(offsetof(PSWAlertInfo, group_index) == 8);
static_assert(offsetof(PSWAlertInfo, location) == 12);
static_assert(offsetof(PSWAlertInfo, code) == 16);
static_assert(offsetof(PSWJobInfo, kind_value) == 4);
static_assert(offsetof(PSWJobInfo, value_10) == 8);
static_assert(offsetof(PSWJobInfo, value_16_5) == 12);
static_assert(offsetof(PSWJobInfo, value_16_6) == 16);
// PSWDateTime is a row of 16-bit fields starting with the year at 0, so month falls at 2 and
// second, the sixth, at 5 * 2 = 10. Widening a field or inserting one before second stops the
// build here.
static_assert(offsetof(PSWDateTime, month) == 2);
static_assert(offsetof(PSWDateTime, second) == 10);

using namespace NPSWDevInfoRows;

namespace {

// The well-known SNMP agent port; init() uses it for IPv4 and IPv6 alike.
constexpr uint16_t kPortIp = 161;
// The IPX socket assigned to SNMP requests, 0x900F in hexadecimal.
constexpr uint16_t kPortIpx = 36879;

// Copies the record at the index of the snapshot.
template <typename Record>
int32_t copy_record(const std::vector<Record>& table, int32_t index, Record* out)
{
    // The cast folds both bounds into one comparison: -1 becomes 4294967295, which is beyond the
    // end of the table like any index that is too large.
    const auto at = static_cast<uint32_t>(index);
    // An empty table refuses every index, so a getter called before its count operation, or after
    // one that failed before reading a row, gives kPSWIndexOutOfRange and leaves the caller's
    // record alone.
    if (at >= table.size())
        return kPSWIndexOutOfRange;
    *out = table[at];
    return kPSWOk;
}

// The order in each of these column lists is a contract with its reader, which addresses a cell by
// position here and not by the column's own number. In this list position 3 is column 3, the
// description, because column 3 was put last. Reordering a list means changing the positions in
// its fill function too.
constexpr const char* kStorageColumns[] = {"1.3.6.1.2.1.25.2.3.1.2", "1.3.6.1.2.1.25.2.3.1.4",
                                           "1.3.6.1.2.1.25.2.3.1.5", "1.3.6.1.2.1.25.2.3.1.3"};
constexpr const char* kDeviceColumns[] = {"1.3.6.1.2.1.25.3.2.1.2", "1.3.6.1.2.1.25.3.2.1.5",
                                          "1.3.6.1.2.1.25.3.2.1.3"};
constexpr const char* kPrinterColumns[] = {"1.3.6.1.2.1.25.3.5.1.1", "1.3.6.1.2.1.25.3.5.1.2"};
// The first ten entries are numbers and the last five texts; fill_input_tray() relies on that
// split, so a new numeric column cannot simply be appended.
constexpr const char* kInputColumns[] = {
    "1.3.6.1.2.1.43.8.2.1.2",  "1.3.6.1.2.1.43.8.2.1.3",  "1.3.6.1.2.1.43.8.2.1.4",
    "1.3.6.1.2.1.43.8.2.1.5",  "1.3.6.1.2.1.43.8.2.1.6",  "1.3.6.1.2.1.43.8.2.1.7",
    "1.3.6.1.2.1.43.8.2.1.8",  "1.3.6.1.2.1.43.8.2.1.9",  "1.3.6.1.2.1.43.8.2.1.10",
    "1.3.6.1.2.1.43.8.2.1.11", "1.3.6.1.2.1.43.8.2.1.12", "1.3.6.1.2.1.43.8.2.1.13",
    "1.3.6.1.2.1.43.8.2.1.18", "1.3.6.1.2.1.43.8.2.1.21", "1.3.6.1.2.1.43.8.2.1.22"};
// Kept out of kInputColumns because it lies in another subtree; it is walked by itself and joined
// to the trays by row position.
constexpr const char* kPrivateTrayColumn = "1.3.6.1.4.1.32473.2.2.9999.43.8.2.1.2";
constexpr const char* kOutputColumns[] = {"1.3.6.1.2.1.43.9.2.1.2", "1.3.6.1.2.1.43.9.2.1.6",
                                          "1.3.6.1.2.1.43.9.2.1.7", "1.3.6.1.2.1.43.9.2.1.12"};
// The supply type comes first because it decides whether a row is kept; the description, column 6,
// stands last at position 4.
constexpr const char* kSupplyColumns[] = {"1.3.6.1.2.1.43.11.1.1.5", "1.3.6.1.2.1.43.11.1.1.7",
                                          "1.3.6.1.2.1.43.11.1.1.8", "1.3.6.1.2.1.43.11.1.1.9",
                                          "1.3.6.1.2.1.43.11.1.1.6"};
constexpr const char* kAlertColumns[] = {"1.3.6.1.2.1.43.18.1.1.2", "1.3.6.1.2.1.43.18.1.1.4",
                                         "1.3.6.1.2.1.43.18.1.1.5", "1.3.6.1.2.1.43.18.1.1.6",
                                         "1.3.6.1.2.1.43.18.1.1.7", "1.3.6.1.2.1.43.18.1.1.8"};

// The value toner(3) of the Printer MIB's supply type; other supplies, such as waste toner or ink,
// have other values.
constexpr int32_t kTonerSupply = 3;

// Sorted; the codes of hrDeviceType that the family reports.
constexpr uint32_t kHrDeviceTypes[] = {1,  2,  3,  4,  5,  6,  10, 11, 12,
                                       13, 14, 15, 16, 17, 18, 19, 20, 21};
constexpr uint32_t kPrivateDeviceTypes[] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 151,
                                            152, 153, 154, 201, 202, 203, 204, 205, 206, 207};
constexpr uint32_t kStorageTypes[] = {1, 2, 3, 4, 5, 6, 7, 8};

// Tries the standard host-resources types first and the private ones only when that gives 0. The
// two code lists do not overlap (1 to 21 against 101 to 207), so the result also tells which list
// it came from.
int32_t device_type_code(const IPmsValue* value)
{
    if (const int32_t code = type_code(value, "1.3.6.1.2.1.25.3.1.", kHrDeviceTypes); code != 0)
        return code;
    return type_code(value, "1.3.6.1.4.1.32473.1.8.52.2.", kPrivateDeviceTypes);
}

} // namespace

CPSWDevInfo::CPSWDevInfo()
{
    // Not configured leaves it empty: cancelling then needs the caller's write community.
    (void)psw_default_write_community(m_write_community, sizeof m_write_community);
}

// Only the two community buffers are cleared. The texts m_usm refers to belong to the plug-in and
// are not touched.
CPSWDevInfo::~CPSWDevInfo()
{
    psw_wipe(m_read_community, sizeof m_read_community);
    psw_wipe(m_write_community, sizeof m_write_community);
}

void CPSWDevInfo::set_read_community(const char* text)
{
    psw_copy_text(m_read_community, sizeof m_read_community, text);
    // Set even for a null or empty text: from then on open_request() passes the stored community,
    // empty or not, instead of leaving the request's own setting alone.
    m_read_community_set = true;
}

void CPSWDevInfo::set_write_community(const char* text)
{
    // Replaces the default taken in the constructor. An empty text makes cancel_job() refuse to
    // send.
    psw_copy_text(m_write_community, sizeof m_write_community, text);
}

int32_t CPSWDevInfo::init(EProtocol protocol, const char* address, IPSWPluginUSM* usm,
                          uint32_t timeout_ms, uint32_t retries, uint32_t max_message_size)
{
    // All checks come before the first assignment, so a refused call leaves the earlier binding
    // data in force.
    if (protocol != EProtocol::IPv4 && protocol != EProtocol::IPX && protocol != EProtocol::IPv6)
        return kPSWInvalidArgument;
    // The null test has to come first because the length is read through the pointer. A length
    // equal to the buffer size means no terminator within 64 characters, so 63 characters pass and
    // 64 are refused instead of being cut.
    if (address == nullptr || usm == nullptr ||
        psw_field_length(address, sizeof m_address) == sizeof m_address)
        return kPSWInvalidArgument;
    m_protocol = protocol;
    psw_copy_text(m_address, sizeof m_address, address);
    m_port = protocol == EProtocol::IPX ? kPortIpx : kPortIp;
    m_timeout_ms = timeout_ms;
    m_retries = retries;
    m_max_message_size = max_message_size;
    m_snmp_mode = usm->get_snmp_mode();
    // The plug-in is asked once, here. Later requests reuse these values, so a plug-in that
    // changes its user, levels or protocols needs another init() to take effect.
    m_usm =
        PmcUsmData{usm->get_user_name(),     usm->get_security_level(),  usm->get_auth_protocol(),
                   usm->get_priv_protocol(), usm->get_auth_passphrase(), usm->get_priv_passphrase(),
                   usm->get_context_name()};
    return kPSWOk;
}

// Each operation builds its own request through here, so none of them shares request state. The
// values come from the last init(), which therefore has to succeed before any table is read.
int32_t CPSWDevInfo::open_request(CPmcOwned<CPmcGetData>* out, const char* community) const
{
    // Emptied first, so that on every failing path the caller holds no request, not even one it
    // passed in.
    out->reset();
    int32_t code = 0;
    CPmcOwned<CPmcGetData> request(pmc_create_get_data(&code));
    if (request == nullptr) {
        log_error("pmc_create_get_data()");
        // A missing object with no error code still has to be reported as a failure, otherwise
        // callers would go on to use a null request.
        return code != 0 ? code : kPSWNoMemory;
    }
    // A community given by the caller wins over the stored read community; cancel_job() uses this
    // to send the write community. With neither, set_community() is not called at all.
    if (community != nullptr)
        request->set_community(community);
    else if (m_read_community_set)
        request->set_community(m_read_community);
    code = request->init(m_address, m_protocol, m_port, m_snmp_mode, &m_usm,
                         static_cast<int32_t>(m_timeout_ms), static_cast<int32_t>(m_retries),
                         m_max_message_size);
    if (code != 0) {
        log_error("pGetData->init()");
        return code;
    }
    *out = std::move(request);
    return kPSWOk;
}

// Shared by the table readers: it opens a request, walks the columns, then turns each row into a
// zeroed record that fill completes. The table is both the result and the snapshot that the index
// getters copy from.
template <typename Record, typename Fill>
int32_t CPSWDevInfo::read_table(std::vector<Record>& table, std::span<const char* const> columns,
                                int32_t* count, Fill fill)
{
    // Cleared before anything can fail, so a failed read never leaves records of an earlier one to
    // be taken for current data.
    table.clear();
    COwnedRequest request;
    if (const int32_t code = open_request(&request.get_data, nullptr); code != 0)
        return code;
    if (const int32_t code =
            walk_columns(*request.get_data, columns.data(), columns.size(), &request.rows);
        code != 0)
        return code;
    const int32_t code = for_each_row(*request.rows, [&](const IPmsPdu& row) {
        const CRowView view(row, columns.data(), columns.size());
        Record record{};
        // A row that fill rejects leaves no gap, so record indexes count kept rows and can differ
        // from the device's row numbers.
        if (fill(view, record))
            table.push_back(record);
        return kPSWOk;
    });
    // After a failure part way through, the rows read so far stay in the table but count is not
    // written; callers must look at the code first.
    if (code == kPSWOk && count != nullptr)
        *count = static_cast<int32_t>(table.size());
    return code;
}

int32_t CPSWDevInfo::get_number_of_storage_info(int32_t* count)
{
    return read_table(
        m_storage, kStorageColumns, count, [](const CRowView& row, PSWStorageInfo& record) {
            // The type arrives as an object identifier; type_code() reduces it to its number under
            // this prefix, from the codes listed in kStorageTypes.
            record.storage_type = type_code(row.value(0), "1.3.6.1.2.1.25.2.1.", kStorageTypes);
            record.allocation_units = row.integer(1);
            // The size is counted in allocation units, not bytes, and is stored that way:
            // 4096-byte units and a size of 1000 mean 4,096,000 bytes, a product the caller has to
            // form in more than 32 bits for large disks.
            record.size = row.integer(2);
            row.text(3, record.description);
            return true;
        });
}

int32_t CPSWDevInfo::get_storage_info(int32_t index, PSWStorageInfo* info) const
{
    return copy_record(m_storage, index, info);
}

int32_t CPSWDevInfo::get_number_of_device_info(int32_t* count)
{
    return read_table(m_devices, kDeviceColumns, count,
                      [](const CRowView& row, PSWDeviceInfo& record) {
                          record.device_type = device_type_code(row.value(0));
                          record.status = row.integer(1);
                          row.text(2, record.description);
                          return true;
                      });
}

int32_t CPSWDevInfo::get_device_info(int32_t index, PSWDeviceInfo* info) const
{
    return copy_record(m_devices, index, info);
}

// Unlike the other tables this one keeps no snapshot of rows. They go to a local vector, and the
// outcome is held in two members.
int32_t CPSWDevInfo::get_printer_info(PSWPrinterInfo* info)
{
    // Reset before the read, so a printer table without rows gives status 0 and four zero octets
    // instead of the previous result.
    m_printer_status = 0;
    std::memset(m_printer_error_state, 0, sizeof m_printer_error_state);
    std::vector<PSWPrinterInfo> rows;
    const int32_t code =
        read_table(rows, kPrinterColumns, nullptr, [](const CRowView& row, PSWPrinterInfo& record) {
            record.status = row.integer(0);
            row.octets(1, record.detected_error_state, sizeof record.detected_error_state);
            return true;
        });
    // Done before the code is looked at: a read that broke off after some rows still updates the
    // members, while the caller's record is filled only on success.
    if (!rows.empty()) {
        m_printer_status = rows.back().status;
        std::memcpy(m_printer_error_state, rows.back().detected_error_state,
                    sizeof m_printer_error_state);
    }
    if (code == kPSWOk) {
        info->status = m_printer_status;
        std::memcpy(info->detected_error_state, m_printer_error_state,
                    sizeof info->detected_error_state);
    }
    return code;
}

namespace {

// Serves both the plain and the extended tray list, so the two agree on every basic field.
bool fill_input_tray(const CRowView& row, PSWInputTrayInfo& record)
{
    // Entry i receives column position i of kInputColumns, for example position 7 (column 9) goes
    // to max_capacity. The order here must follow that list, not the order of the members in the
    // record.
    int32_t* const numbers[] = {&record.type,
                                &record.dim_unit,
                                &record.media_dim_feed_declared,
                                &record.media_dim_xfeed_declared,
                                &record.media_dim_feed_chosen,
                                &record.media_dim_xfeed_chosen,
                                &record.capacity_unit,
                                &record.max_capacity,
                                &record.current_level,
                                &record.status};
    for (size_t i = 0; i < std::size(numbers); ++i)
        *numbers[i] = row.integer(i);
    row.text(10, record.media_name);
    row.text(11, record.name);
    row.text(12, record.description);
    row.text(13, record.media_type);
    row.text(14, record.media_color);
    return true;
}

} // namespace

int32_t CPSWDevInfo::get_number_of_input_tray_info(int32_t* count)
{
    return read_table(m_input_trays, kInputColumns, count, fill_input_tray);
}

int32_t CPSWDevInfo::get_input_tray_info(int32_t index, PSWInputTrayInfo* info) const
{
    return copy_record(m_input_trays, index, info);
}

int32_t CPSWDevInfo::get_number_of_input_tray_info_ex(int32_t* count)
{
    // No count is passed on, because the caller's count may be written only after the private
    // column has been dealt with as well.
    const int32_t code = read_table(m_input_trays_ex, kInputColumns, nullptr,
                                    [](const CRowView& row, PSWInputTrayInfoEx& record) {
                                        // Preset for each tray, since the second walk may bring
                                        // fewer rows than there are trays, or none.
                                        record.private_tray = -1;
                                        return fill_input_tray(row, record.basic);
                                    });
    if (code != kPSWOk)
        return code;

    // The private column by position; a failed walk leaves every tray at -1.
    COwnedRequest request;
    if (const int32_t opened = open_request(&request.get_data, nullptr); opened != 0)
        return opened;
    const char* const columns[] = {kPrivateTrayColumn};
    const int32_t walked = walk_columns(*request.get_data, columns, 1, &request.rows);
    if (walked == kPSWOk) {
        size_t at = 0;
        (void)for_each_row(*request.rows, [&](const IPmsPdu& row) {
            // Rows are paired purely by order. With four trays and three private rows the fourth
            // keeps -1; with five private rows the fifth is dropped by the bound instead of being
            // written past the end.
            if (at < m_input_trays_ex.size())
                m_input_trays_ex[at++].private_tray = CRowView(row, columns, 1).integer(0);
            return kPSWOk;
        });
    } else if (request.rows == nullptr) {
        // The column could not even be asked for.
        return walked;
    }
    // Unlike the plain tray list, which reports success with a count of 0, an empty list is a
    // failure here.
    if (m_input_trays_ex.empty())
        return -1;
    *count = static_cast<int32_t>(m_input_trays_ex.size());
    return kPSWOk;
}

int32_t CPSWDevInfo::get_input_tray_info_ex(int32_t index, PSWInputTrayInfoEx* info) const
{
    return copy_record(m_input_trays_ex, index, info);
}

int32_t CPSWDevInfo::get_number_of_output_tray_info(int32_t* count)
{
    return read_table(m_output_trays, kOutputColumns, count,
                      [](const CRowView& row, PSWOutputTrayInfo& record) {
                          record.type = row.integer(0);
                          record.status = row.integer(1);
                          row.text(2, record.name);
                          row.text(3, record.description);
                          return true;
                      });
}

int32_t CPSWDevInfo::get_output_tray_info(int32_t index, PSWOutputTrayInfo* info) const
{
    return copy_record(m_output_trays, index, info);
}

int32_t CPSWDevInfo::get_number_of_toner_info(int32_t* count)
{
    // With supply types 3, 4, 3 in the device's rows the count is 2, and index 1 is the third row.
    return read_table(m_toners, kSupplyColumns, count,
                      [](const CRowView& row, PSWTonerInfo& record) {
                          // Tested before any other field is filled, as a rejected record is
                          // thrown away.
                          if (row.integer(0) != kTonerSupply)
                              return false;
                          record.supply_unit = row.integer(1);
                          record.max_capacity = row.integer(2);
                          record.level = row.integer(3);
                          row.text(4, record.description);
                          return true;
                      });
}

int32_t CPSWDevInfo::get_toner_info(int32_t index, PSWTonerInfo* info) const
{
    return copy_record(m_toners, index, info);
}

int32_t CPSWDevInfo::get_number_of_alert_info(int32_t* count)
{
    // The snapshot is a moment's view: alerts come and go on the device, so an index is good only
    // until the next count call.
    return read_table(m_alerts, kAlertColumns, count,
                      [](const CRowView& row, PSWAlertInfo& record) {
                          record.severity_level = row.integer(0);
                          record.group = row.integer(1);
                          record.group_index = row.integer(2);
                          record.location = row.integer(3);
                          record.code = row.integer(4);
                          row.text(5, record.description);
                          return true;
                      });
}

int32_t CPSWDevInfo::get_alert_info(int32_t index, PSWAlertInfo* info) const
{
    return copy_record(m_alerts, index, info);
}
