// The option object: its readers over SNMP and its answers by option name.
#include "devmgmt/api/CPSWDevCommOption.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "devmgmt/api/CPSWDevInfoRows.h"
#include "devmgmt/api/internal/PSWText.h"
#include "devmgmt/log/PmcLog.h"
#include "devmgmt/net/CPmsOctetBuffer.h"
#include "devmgmt/snmp/CPmsList.h"
#include "devmgmt/snmp/CPmsVarBind.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/IPmsValue.h"

namespace {

// Fetches a printer's settings and fitted units over SNMP into one data block, m_data, and answers
// queries by name from that block without asking the device again. Init checks and stores the
// connection settings; refresh_options clears the old answers and runs the readers in a fixed
// order, stopping at the first failure. The readers open their own requests, fetch single values
// or walk table columns, and fill their fields. The get_option overloads only read m_data, so
// before a refresh they give the starting values.
constexpr uint32_t kLogError = 1;
// The hrDeviceIndex of the row whose description is parsed as the controller's version.
constexpr int32_t kControllerIndex = 10;
// The hrDeviceIndex looked for before the fax values are asked for.
constexpr int32_t kFaxIndex = 104;
// Stays as a tray's media size when no row of kMediumSizes fits; no row uses this code.
constexpr int32_t kUnknownSize = 10000;

// The walked tables' columns, in the order their rows are read.
constexpr const char* kDeviceColumns[] = {"1.3.6.1.2.1.25.3.2.1.1", "1.3.6.1.2.1.25.3.2.1.3",
                                          "1.3.6.1.2.1.25.3.2.1.5"};
// The row callback addresses columns by their position here: integer(0) is the tray type, text(7)
// the name. A column put in the middle shifts the numbers used in refresh_input_tray_table.
constexpr const char* kInputTrayColumns[] = {"1.3.6.1.2.1.43.8.2.1.2",  "1.3.6.1.2.1.43.8.2.1.3",
                                             "1.3.6.1.2.1.43.8.2.1.6",  "1.3.6.1.2.1.43.8.2.1.7",
                                             "1.3.6.1.2.1.43.8.2.1.8",  "1.3.6.1.2.1.43.8.2.1.9",
                                             "1.3.6.1.2.1.43.8.2.1.10", "1.3.6.1.2.1.43.8.2.1.13",
                                             "1.3.6.1.2.1.43.8.2.1.18", "1.3.6.1.2.1.43.8.2.1.21"};
// Positions 0, 1 and 2 are read as type, name and offset stacking.
constexpr const char* kOutputTrayColumns[] = {"1.3.6.1.2.1.43.9.2.1.2", "1.3.6.1.2.1.43.9.2.1.7",
                                              "1.3.6.1.2.1.43.9.2.1.24"};
constexpr const char* kMediaPathColumns[] = {"1.3.6.1.2.1.43.13.4.1.9"};

// The step goes through "%s", so a percent sign in it would not be taken as a format.
void log_error(const char* step)
{
    (void)pmc_log_write("PSW", kLogError, "%s", step);
}

// The get-data object and the row list of one reader, released on every path.
struct CRequest : NPSWDevInfoRows::COwnedRequest
{
    // The OIDs in order; the log line of the step on failure.
    [[nodiscard]] int32_t add(std::initializer_list<const char*> oids, bool instance)
    {
        for (const char* oid : oids)
            if (const int32_t code = get_data->add_oid_string(oid, instance); code != 0) {
                log_error("pGetData->add_oid_string()");
                return code;
            }
        return 0;
    }
    template <size_t N>
    [[nodiscard]] int32_t walk(const char* const (&columns)[N])
    {
        // N is deduced from the array, so the column count cannot differ from the list.
        return NPSWDevInfoRows::walk_columns(*get_data, columns, N, &rows);
    }
};

// Calls visit with a view of each row of the walk over the columns, in order.
template <size_t N, typename Visit>
void for_each_row(CPmsPduList& rows, const char* const (&columns)[N], Visit visit)
{
    (void)NPSWDevInfoRows::for_each_row(rows, [&](const IPmsPdu& row) {
        // The visitor returns nothing; one that can fail, as in refresh_hrdevice_table, reports
        // through a captured variable.
        visit(NPSWDevInfoRows::CRowView(row, columns, N));
        return 0;
    });
}

// A known paper format and the code reported for it. The shorter side comes first whatever the
// feed direction, because MediaDimensionToMediumSize sorts the measured sides before it compares
// them.
struct CMediumSize
{
    int32_t short_side, long_side, code; // micrometres
};

// First match wins: the rows overlap (10017 before 5).
constexpr CMediumSize kMediumSizes[] = {
    {215900, 279400, 1},     {215900, 355600, 2},     {254000, 330200, 3},
    {228600, 304800, 4},     {104800, 241300, 10017}, {104775, 241300, 5},
    {177800, 228600, 6},     {228600, 279400, 7},     {254000, 355600, 8},
    {152400, 228600, 10},    {254000, 381000, 11},    {98400, 190500, 12},
    {431800, 558800, 15},    {558800, 863600, 16},    {863600, 1117600, 17},
    {841000, 1189000, 21},   {594000, 841000, 22},    {420000, 594000, 23},
    {297000, 420000, 24},    {210000, 297000, 25},    {148000, 210000, 26},
    {105000, 148000, 27},    {74000, 105000, 28},     {52000, 74000, 29},
    {37000, 52000, 30},      {26000, 37000, 31},      {1000000, 1414000, 41},
    {707000, 1000000, 42},   {500000, 707000, 43},    {353000, 500000, 44},
    {250000, 353000, 45},    {176000, 250000, 46},    {125000, 176000, 47},
    {88000, 125000, 48},     {62000, 88000, 49},      {44000, 62000, 50},
    {31000, 44000, 51},      {917000, 1297000, 61},   {648000, 917000, 62},
    {458000, 648000, 63},    {324000, 458000, 64},    {229000, 324000, 65},
    {162000, 229000, 66},    {114000, 162000, 67},    {81000, 114000, 68},
    {57000, 81000, 69},      {110000, 220000, 70},    {1030000, 1456000, 81},
    {728000, 1030000, 82},   {515000, 728000, 83},    {364000, 515000, 84},
    {257000, 364000, 85},    {182000, 257000, 86},    {128000, 182000, 87},
    {91000, 128000, 88},     {64000, 91000, 89},      {45000, 64000, 90},
    {32000, 45000, 91},      {279400, 431800, 10001}, {215900, 330200, 10002},
    {100000, 148000, 10003}, {267000, 388000, 10005}, {194000, 267000, 10006},
    {140000, 215900, 10007}, {203200, 254000, 10008}, {304800, 457200, 10009},
    {304800, 482600, 10010}, {320000, 457200, 10011}, {320000, 450000, 10012},
    {120000, 235000, 10013}, {184200, 266700, 10014}, {270000, 390000, 10015},
    {195000, 270000, 10016}, {223000, 297000, 10018}, {226000, 310000, 10019},
    {328000, 453000, 10020}, {148000, 200000, 10021}, {320000, 487700, 10022},
    {330200, 457200, 10023}, {330200, 482600, 10024}, {215000, 351000, 10025},
};
// Stops the build when a row is lost or doubled while the table is edited.
static_assert(std::size(kMediumSizes) == 81);

// Written out by hand, so the result depends neither on the locale nor on the sign of char.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The reading of "Printer Controller v%d.%d.%d - Processor": a blank of the pattern matches any
// run of blanks, a number takes leading blanks and a sign; what follows the third is not read.
class CVersionReader
{
public:
    // Keeps the pointer, not a copy: the text must be NUL-terminated and outlive the reader.
    explicit CVersionReader(const char* text) : m_at(text) {}
    // True even when there is no blank, so that it fits into the && chain of parse_version_value;
    // "PrinterController" therefore passes as well as "Printer Controller".
    bool blanks()
    {
        while (is_blank(*m_at))
            ++m_at;
        return true;
    }
    // Moves on only after a full match. strncmp stops at the text's NUL, so a text shorter than
    // the word is not read past its end.
    bool word(const char* word)
    {
        const size_t length = std::strlen(word);
        if (std::strncmp(m_at, word, length) != 0)
            return false;
        m_at += length;
        return true;
    }
    // Reads one signed decimal number. Characters already read are not given back on failure, so
    // the caller has to give up the whole text then; *out is written only on success.
    bool number(int32_t* out)
    {
        blanks();
        bool negative = false;
        if (*m_at == '+' || *m_at == '-')
            negative = *m_at++ == '-';
        // A sign alone is not a number: at least one digit must follow it.
        if (*m_at < '0' || *m_at > '9')
            return false;
        int64_t value = 0;
        while (*m_at >= '0' && *m_at <= '9') {
            value = value * 10 + (*m_at++ - '0');
            // Tested after each digit, so even a very long run cannot overflow the 64-bit value.
            // 2147483648 is let through because with a minus sign it is the lowest int32_t;
            // without one the test after the loop refuses it.
            if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1)
                return false; // beyond any version number
        }
        value = negative ? -value : value;
        if (value > std::numeric_limits<int32_t>::max())
            return false;
        *out = static_cast<int32_t>(value);
        return true;
    }

private:
    // The next unread character; it stops at the terminating NUL at the latest.
    const char* m_at;
};

} // namespace

CPSWDevCommOption::CPSWDevCommOption() : m_data{}
{
    // m_data{} has already zeroed the block, so the one thing this call changes here is
    // monochrome_free_mode, which starts at 2.
    initialize_data();
}

CPSWDevCommOption::CPSWDevCommOption(const CPSWDevCommOption& other) = default;

CPSWDevCommOption& CPSWDevCommOption::operator=(const CPSWDevCommOption& other) = default;

CPSWDevCommOption::~CPSWDevCommOption() = default;

// The object must have been created with new, and the caller must not touch it afterwards.
void CPSWDevCommOption::destroy()
{
    delete this;
}

void CPSWDevCommOption::SetCommunityStr(const char* community)
{
    psw_copy_text(m_data.community, sizeof m_data.community, community);
    // The flag makes open_request pass the community on; while it is 0, set_community is not
    // called.
    m_data.community_set = 1;
}

// Resets the answers of an earlier refresh. Fields are cleared by position, from duplex_module up
// to memory_size_kb and from there to the end of the structure, so where a new field is placed
// decides whether a refresh clears it. The connection settings must stay outside these ranges,
// because refresh_options calls this just before the readers use them.
void CPSWDevCommOption::initialize_data()
{
    PSWDevCommOptionData& d = m_data;
    d.controller_version[0] = d.sys_name[0] = d.netware_sap_unit_name[0] = '\0';
    std::memset(&d.duplex_module, 0,
                offsetof(PSWDevCommOptionData, memory_size_kb) -
                    offsetof(PSWDevCommOptionData, duplex_module));
    std::memset(&d.memory_size_kb, 0,
                sizeof(PSWDevCommOptionData) - offsetof(PSWDevCommOptionData, memory_size_kb));
    d.monochrome_free_mode = 2;
}

// Checks and stores the settings; open_request uses them later. With an unknown protocol the error
// comes after the address and protocol have been stored, while the port, timeouts and USM data
// still hold their former values.
int32_t CPSWDevCommOption::Init(EProtocol protocol, const char* address, IPSWPluginUSM* usm,
                                uint32_t timeout_ms, uint32_t retries, uint32_t max_message_size)
{
    // A length equal to the field size leaves no room for the NUL. Such an address is refused,
    // since a cut one could name another device.
    if (address == nullptr || usm == nullptr ||
        psw_field_length(address, sizeof m_data.address) == sizeof m_data.address)
        return kPSWInvalidArgument;
    psw_copy_text(m_data.address, sizeof m_data.address, address);
    m_data.protocol = protocol;
    switch (protocol) {
    case EProtocol::IPv4:
    case EProtocol::IPv6:
        // The standard port of an SNMP agent, used for both IP versions.
        m_data.port = 161;
        break;
    case EProtocol::IPX:
        // The socket for SNMP over IPX, 0x900F.
        m_data.port = 36879;
        break;
    default:
        return kPSWInvalidArgument;
    }
    m_data.timeout_ms = timeout_ms;
    m_data.retries = retries;
    m_data.max_message_size = max_message_size;
    m_data.snmp_mode = usm->get_snmp_mode();
    // The values are assigned by position, so their order has to follow the fields of PmcUsmData.
    m_data.usm =
        PmcUsmData{usm->get_user_name(),     usm->get_security_level(),  usm->get_auth_protocol(),
                   usm->get_priv_protocol(), usm->get_auth_passphrase(), usm->get_priv_passphrase(),
                   usm->get_context_name()};
    return kPSWOk;
}

// Builds a request from the stored settings, ready to take OIDs. *out is emptied first and filled
// only after init has succeeded, so on an error the caller holds no half-prepared request.
int32_t CPSWDevCommOption::open_request(CPmcOwned<CPmcGetData>* out) const
{
    out->reset();
    int32_t code = 0;
    CPmcOwned<CPmcGetData> request(pmc_create_get_data(&code));
    if (request == nullptr) {
        log_error("pmc_create_get_data()");
        return code;
    }
    if (m_data.community_set != 0)
        request->set_community(m_data.community);
    code = request->init(m_data.address, m_data.protocol, m_data.port, m_data.snmp_mode,
                         &m_data.usm, static_cast<int32_t>(m_data.timeout_ms),
                         static_cast<int32_t>(m_data.retries), m_data.max_message_size);
    if (code != 0) {
        log_error("pGetData->init()");
        return code;
    }
    *out = std::move(request);
    return kPSWOk;
}

// Nothing cleared at the start survives from an earlier refresh. When a reader fails, its code is
// returned, the values of the readers before it stay, and those after it do not run.
int32_t CPSWDevCommOption::refresh_options()
{
    initialize_data();
    using Reader = int32_t (CPSWDevCommOption::*)();
    // The order matters: refresh_hrdevice_table fills the device list in which
    // refresh_fax_attributes and refresh_wcm_hrdev_detail_setting look for the fax unit, so it has
    // to run before them.
    static constexpr Reader kReaders[] = {
        &CPSWDevCommOption::refresh_system_attributes,
        &CPSWDevCommOption::refresh_hrdevice_table,
        &CPSWDevCommOption::refresh_input_tray_table,
        &CPSWDevCommOption::refresh_output_tray_table,
        &CPSWDevCommOption::refresh_memory_size,
        &CPSWDevCommOption::refresh_prt_media_table,
        &CPSWDevCommOption::refresh_netware_attributes,
        &CPSWDevCommOption::refresh_fax_attributes,
        &CPSWDevCommOption::refresh_wcm_hrdev_detail_setting,
        &CPSWDevCommOption::refresh_embedded_fax_service_status,
        &CPSWDevCommOption::refresh_wcm_svc_mon_service_detail_setting,
        &CPSWDevCommOption::refresh_qv_prop_cardifExtPDI,
    };
    for (const Reader reader : kReaders)
        if (const int32_t code = (this->*reader)(); code != kPSWOk)
            return code;
    return kPSWOk;
}

int32_t CPSWDevCommOption::refresh_system_attributes()
{
    CRequest request;
    if (const int32_t code = open_request(&request.get_data); code != 0)
        return code;
    if (const int32_t code = request.add({"1.3.6.1.2.1.1.5"}, true); code != 0)
        return code;
    return request.get_data->get_string(m_data.sys_name, sizeof m_data.sys_name);
}

// Walks index, description and status of hrDeviceTable into the list that has_device_index
// searches. The row with index 10 also supplies the controller's version text.
int32_t CPSWDevCommOption::refresh_hrdevice_table()
{
    CRequest request;
    if (const int32_t code = open_request(&request.get_data); code != 0)
        return code;
    if (const int32_t code = request.walk(kDeviceColumns); code != 0)
        return code;
    int32_t status = kPSWOk;
    for_each_row(*request.rows, kDeviceColumns, [&](const NPSWDevInfoRows::CRowView& row) {
        PSWDeviceEntry entry{row.integer(0), row.integer(2), {}};
        row.text(1, entry.description);
        if (entry.hr_device_index == kControllerIndex) {
            psw_copy_text(m_data.controller_version, sizeof m_data.controller_version,
                          entry.description);
            // A text that cannot be parsed makes the reader fail, and the refresh with it, but
            // only after the remaining rows have been handled. Without a row 10 the status stays
            // kPSWOk.
            status = parse_version_value();
        }
        // Rows beyond kMaxDevices are dropped and has_device_index will not find them; the version
        // above is taken even from such a row.
        if (m_data.device_count < PSWDevCommOptionData::kMaxDevices)
            m_data.devices[m_data.device_count++] = entry;
    });
    return status;
}

// Makes one entry from each row of the input tray table, with a paper code worked out from the two
// dimensions and a fill level in percent.
int32_t CPSWDevCommOption::refresh_input_tray_table()
{
    CRequest request;
    if (const int32_t code = open_request(&request.get_data); code != 0)
        return code;
    if (const int32_t code = request.walk(kInputTrayColumns); code != 0)
        return code;
    int32_t rowNumber = 0;
    for_each_row(*request.rows, kInputTrayColumns, [&](const NPSWDevInfoRows::CRowView& row) {
        PSWInputTrayEntry tray{};
        tray.tray_number = ++rowNumber; // every row counts, stored or not
        tray.type = row.integer(0);
        tray.dim_feed = row.integer(2);
        tray.dim_xfeed = row.integer(3);
        // These two values are what gets stored when MediaDimensionToMediumSize returns without
        // writing, for a foreign unit or an unlisted size.
        tray.media_size = kUnknownSize;
        tray.media_direction = 1;
        MediaDimensionToMediumSize(row.integer(1), tray.dim_feed, tray.dim_xfeed, &tray.media_size,
                                   &tray.media_direction);
        // ConvertMediumLevel likewise writes nothing for a unit other than sheets, so -1 then
        // stands for not known.
        tray.max_capacity = -1;
        tray.current_level = -1;
        ConvertMediumLevel(row.integer(4), row.integer(5), row.integer(6), &tray.max_capacity,
                           &tray.current_level);
        // Tested before the limit below, so a manual feed in a row that is no longer stored still
        // sets the flag.
        if (tray.type == 5) // manual sheet feed
            m_data.manual_feed = 1;
        // Ends this row only; the walk goes on to the next one.
        if (m_data.input_tray_count >= PSWDevCommOptionData::kMaxTrays)
            return;
        row.text(7, tray.name);
        row.text(8, tray.description);
        row.text(9, tray.media_type);
        m_data.input_trays[m_data.input_tray_count++] = tray;
    });
    return kPSWOk;
}

int32_t CPSWDevCommOption::refresh_output_tray_table()
{
    CRequest request;
    if (const int32_t code = open_request(&request.get_data); code != 0)
        return code;
    if (const int32_t code = request.walk(kOutputTrayColumns); code != 0)
        return code;
    int32_t rowNumber = 0;
    for_each_row(*request.rows, kOutputTrayColumns, [&](const NPSWDevInfoRows::CRowView& row) {
        PSWOutputTrayEntry tray{++rowNumber, row.integer(0), row.integer(2), {}};
        // One tray with stacking on is enough for the device-wide flag, even a tray beyond the
        // stored ones.
        if (tray.offset_stacking == 3) // on
            m_data.offset_catch = 1;
        if (m_data.output_tray_count >= PSWDevCommOptionData::kMaxTrays)
            return;
        row.text(1, tray.name);
        m_data.output_trays[m_data.output_tray_count++] = tray;
    });
    return kPSWOk;
}

// Reads hrMemorySize, which counts in units of 1024 bytes; get_option divides it once more for
// "MemorySizeInMByte".
int32_t CPSWDevCommOption::refresh_memory_size()
{
    CRequest request;
    if (const int32_t code = open_request(&request.get_data); code != 0)
        return code;
    if (const int32_t code = request.add({"1.3.6.1.2.1.25.2.2"}, true); code != 0)
        return code;
    const int32_t code = request.get_data->get_integer(&m_data.memory_size_kb);
    if (code != 0)
        log_error("pGetData->get_data()");
    return code;
}

// Duplex is inferred from the media path table: one path of a duplex type sets the flag, and other
// types leave it as it is.
int32_t CPSWDevCommOption::refresh_prt_media_table()
{
    CRequest request;
    if (const int32_t code = open_request(&request.get_data); code != 0)
        return code;
    if (const int32_t code = request.walk(kMediaPathColumns); code != 0)
        return code;
    for_each_row(*request.rows, kMediaPathColumns, [&](const NPSWDevInfoRows::CRowView& row) {
        const int32_t pathType = row.integer(0);
        if (pathType == 3 || pathType == 4) // long-edge or short-edge duplex
            m_data.duplex_module = 1;
    });
    return kPSWOk;
}

int32_t CPSWDevCommOption::refresh_netware_attributes()
{
    CRequest request;
    if (const int32_t code = open_request(&request.get_data); code != 0)
        return code;
    if (const int32_t code = request.add({"1.3.6.1.4.1.32473.1.8.64.4.2.1.7.10.19159104"}, false);
        code != 0)
        return code;
    const int32_t code = request.get_data->get_string(m_data.netware_sap_unit_name,
                                                      sizeof m_data.netware_sap_unit_name);
    if (code != 0)
        log_error("pGetData->get_data()");
    return code;
}

int32_t CPSWDevCommOption::refresh_fax_attributes()
{
    // A printer without the fax unit is no error: nothing is asked and the fax fields keep their
    // values.
    if (!has_device_index(kFaxIndex, nullptr))
        return kPSWOk;
    CRequest request;
    if (const int32_t code = open_request(&request.get_data); code != 0)
        return code;
    if (const int32_t code = request.add({"1.3.6.1.4.1.32473.1.8.64.4.2.1.5.10.13124141",
                                          "1.3.6.1.4.1.32473.1.8.64.4.2.1.5.10.13124142",
                                          "1.3.6.1.4.1.32473.1.8.64.4.2.1.5.10.13124143"},
                                         false);
        code != 0)
        return code;
    int32_t values[3] = {};
    if (const int32_t code = request.get_data->get_integers(values, 3); code != 0) {
        log_error("pGetData->get_data()");
        return code;
    }
    // For the two kits only the answer 1 counts as fitted, any other number gives 0; the speed
    // dial count is stored as it comes.
    m_data.isdn_g4_kit = values[0] == 1 ? 1 : 0;
    m_data.line_switch_kit = values[1] == 1 ? 1 : 0;
    m_data.fax_max_speed_dials = values[2];
    return kPSWOk;
}

// Reads five settings, and the fax type as a sixth when the device list has a fax unit.
int32_t CPSWDevCommOption::refresh_wcm_hrdev_detail_setting()
{
    const bool fax = has_device_index(kFaxIndex, nullptr);
    CRequest request;
    if (const int32_t code = open_request(&request.get_data); code != 0)
        return code;
    if (const int32_t code = request.add(
            {"1.3.6.1.4.1.32473.1.8.53.13.2.1.6.1.1.1", "1.3.6.1.4.1.32473.1.8.53.13.2.1.6.1.1.2",
             "1.3.6.1.4.1.32473.1.8.53.13.2.1.6.1.1.4", "1.3.6.1.4.1.32473.1.8.53.13.2.1.6.1.1.5",
             "1.3.6.1.4.1.32473.1.8.53.13.2.1.6.1.1.6"},
            false);
        code != 0)
        return code;
    // Added last, so the first five values keep their positions with or without a fax unit.
    if (fax)
        if (const int32_t code = request.add({"1.3.6.1.4.1.32473.1.8.53.13.2.1.6.104.1.1"}, false);
            code != 0)
            return code;
    // -1 marks a value that was not read: without a fax unit values[5] keeps it and fax_type is
    // not overwritten.
    int32_t values[6] = {-1, -1, -1, -1, -1, -1};
    if (const int32_t code = request.get_data->get_integers(values, fax ? 6 : 5); code != 0) {
        log_error("pGetData->get_data()");
        return code;
    }
    // Must follow the order in which the OIDs were added; the last target belongs to the fax OID.
    int32_t* const targets[] = {&m_data.paper_size_group, &m_data.paper_size_8k,
                                &m_data.limited_color,    &m_data.min_password_length,
                                &m_data.user_prompt,      &m_data.fax_type};
    // A negative answer counts as none and leaves its field alone, while 0 is a real answer and is
    // stored.
    for (size_t i = 0; i < std::size(targets); ++i)
        if (values[i] >= 0)
            *targets[i] = values[i];
    return kPSWOk;
}

int32_t CPSWDevCommOption::refresh_embedded_fax_service_status()
{
    CRequest request;
    if (const int32_t code = open_request(&request.get_data); code != 0)
        return code;
    if (const int32_t code = request.add({"1.3.6.1.4.1.32473.1.8.74.5.2.1.4.11"}, false); code != 0)
        return code;
    int32_t value = -1;
    if (const int32_t code = request.get_data->get_integer(&value); code != 0)
        return code;
    // A failed read ends the refresh, but a negative answer is no error and leaves the field as it
    // was.
    if (value >= 0)
        m_data.embedded_fax_status = value;
    return kPSWOk;
}

int32_t CPSWDevCommOption::refresh_wcm_svc_mon_service_detail_setting()
{
    CRequest request;
    if (const int32_t code = open_request(&request.get_data); code != 0)
        return code;
    if (const int32_t code = request.add({"1.3.6.1.4.1.32473.1.8.74.6.2.1.7.2.101.143.48"}, false);
        code != 0)
        return code;
    int32_t value = -1;
    if (const int32_t code = request.get_data->get_integer(&value); code != 0)
        return code;
    // After a negative answer the field keeps the 2 that initialize_data gave it.
    if (value >= 0)
        m_data.monochrome_free_mode = value;
    return kPSWOk;
}

int32_t CPSWDevCommOption::refresh_qv_prop_cardifExtPDI()
{
    CRequest request;
    if (const int32_t code = open_request(&request.get_data); code != 0)
        return code;
    if (const int32_t code = request.add(
            {"1.3.6.1.4.1.32473.2.2.9999.960.101.1.0", "1.3.6.1.4.1.32473.2.2.9999.960.101.2.0",
             "1.3.6.1.4.1.32473.2.2.9999.960.101.3.0", "1.3.6.1.4.1.32473.2.2.9999.960.101.4.0",
             "1.3.6.1.4.1.32473.2.2.9999.960.101.5.0"},
            false);
        code != 0)
        return code;
    int32_t values[5] = {-1, -1, -1, -1, -1};
    if (const int32_t code = request.get_data->get_integers(values, 5); code != 0) {
        log_error("pGetData->get_data()");
        return code;
    }
    // Each value is judged by itself: answers of 4, -1, 7, 0 and 2 store four numbers and leave
    // cardif_ext[1] alone.
    for (size_t i = 0; i < std::size(values); ++i)
        if (values[i] >= 0)
            m_data.cardif_ext[i] = values[i];
    return kPSWOk;
}

// Splits the stored version text into its three numbers: "Printer Controller v1.20.3 - Processor"
// gives 1, 20 and 3. The chain stops at the first part that does not fit, and the version fields
// are written only when all three numbers have been read.
int32_t CPSWDevCommOption::parse_version_value()
{
    CVersionReader reader(m_data.controller_version);
    int32_t numbers[3] = {};
    const bool ok = reader.blanks() && reader.word("Printer") && reader.blanks() &&
                    reader.word("Controller") && reader.blanks() && reader.word("v") &&
                    reader.number(&numbers[0]) && reader.word(".") && reader.number(&numbers[1]) &&
                    reader.word(".") && reader.number(&numbers[2]);
    if (!ok) {
        log_error("invalid PrinterROMVersion format");
        return kPSWBadController;
    }
    m_data.version_major = numbers[0];
    m_data.version_minor = numbers[1];
    m_data.version_revision = numbers[2];
    return kPSWOk;
}

// Finds the paper code for two measured sides, allowing 2 mm of difference on each. Feed 297000
// and cross-feed 210000 are sorted to 210000 by 297000 and give code 25 with direction 3; the same
// sheet turned round gives code 25 with direction 2. Without a match the outputs are not written,
// so the caller sets them beforehand.
void CPSWDevCommOption::MediaDimensionToMediumSize(int32_t unit, int32_t feed, int32_t xfeed,
                                                   int32_t* size, int32_t* direction)
{
    constexpr int32_t kMicrometres = 4;
    constexpr int32_t kReach = 2000;
    // The Printer MIB gives unknown dimensions as negative numbers, and its other unit counts in
    // fractions of an inch; neither can be compared with the table.
    if (unit != kMicrometres || feed < 0 || xfeed < 0 || size == nullptr || direction == nullptr)
        return;
    const int64_t shortSide = feed < xfeed ? feed : xfeed;
    const int64_t longSide = feed < xfeed ? xfeed : feed;
    // The tolerances make neighbouring rows overlap, so order decides: 104775 by 241300 equals the
    // row of code 5 but meets 10017 first and gets that code.
    for (const CMediumSize& row : kMediumSizes) {
        if (shortSide >= row.short_side - kReach && shortSide <= row.short_side + kReach &&
            longSide >= row.long_side - kReach && longSide <= row.long_side + kReach) {
            *size = row.code;
            *direction = feed >= xfeed ? 3 : 2;
            return;
        }
    }
}

// Passes the capacity on and turns the current level into percent: 250 of 500 sheets gives (25000
// + 50) / 500 = 50. A result too large for int32_t is held at its maximum.
void CPSWDevCommOption::ConvertMediumLevel(int32_t unit, int32_t max_capacity, int32_t current,
                                           int32_t* capacity, int32_t* level)
{
    constexpr int32_t kSheets = 8;
    // Capacities in other units are left out, and the outputs keep what the caller put there.
    if (unit != kSheets || capacity == nullptr || level == nullptr)
        return;
    *capacity = max_capacity;
    // Negative levels are the Printer MIB's codes, such as -2 for unknown, and not amounts. A
    // capacity of 0 would divide by zero below.
    if (current < 0 || max_capacity <= 0) {
        *level = -1;
        return;
    }
    // In 64 bits: a device's current level times 100 must not overflow.
    const int64_t percent = (int64_t{current} * 100 + 50) / max_capacity;
    *level = percent > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                           : static_cast<int32_t>(percent);
}

// Searches the device list of the last refresh, where the first match wins. *status is written
// only on a match, so a caller that reads it afterwards gives it a starting value.
bool CPSWDevCommOption::has_device_index(int32_t index, int32_t* status) const
{
    for (int32_t i = 0; i < m_data.device_count; ++i)
        if (m_data.devices[i].hr_device_index == index) {
            // Callers that ask only whether the unit is there pass null.
            if (status != nullptr)
                *status = m_data.devices[i].hr_device_status;
            return true;
        }
    return false;
}

namespace {

// A tray option's index against the stored count.
bool tray_in_range(int32_t index, int32_t count)
{
    // In an empty list no index is valid, not even 0.
    return index >= 0 && index < count;
}

// An exact, case-sensitive match. strcmp needs a real string, so the get_option overloads refuse a
// null name before they come here.
bool named(const char* name, const char* option)
{
    return std::strcmp(name, option) == 0;
}

} // namespace

// Hands out a pointer into m_data, not a copy: the text changes with the next refresh and is gone
// with the object. The index counts stored trays from 0 and is ignored for names that do not
// belong to a tray.
int32_t CPSWDevCommOption::get_option(const char* name, const char** value, int32_t index) const
{
    if (name == nullptr || value == nullptr)
        return kPSWInvalidArgument;
    const PSWDevCommOptionData& d = m_data;
    if (named(name, "PrinterRomVersion"))
        *value = d.controller_version;
    else if (named(name, "SysName"))
        *value = d.sys_name;
    else if (named(name, "NetWareSAPUnitName"))
        *value = d.netware_sap_unit_name;
    else if (named(name, "InputTrayName") || named(name, "InputTrayDescription") ||
             named(name, "InputTrayMediaType")) {
        if (!tray_in_range(index, d.input_tray_count))
            return kPSWIndexOutOfRange;
        const PSWInputTrayEntry& tray = d.input_trays[index];
        *value = named(name, "InputTrayName")          ? tray.name
                 : named(name, "InputTrayDescription") ? tray.description
                                                       : tray.media_type;
    } else if (named(name, "OutputTrayName")) {
        if (!tray_in_range(index, d.output_tray_count))
            return kPSWIndexOutOfRange;
        *value = d.output_trays[index].name;
    } else
        return kPSWNotSupported;
    return kPSWOk;
}

int32_t CPSWDevCommOption::get_option(const char* name, uint32_t* value, int32_t) const
{
    if (name == nullptr || value == nullptr)
        return kPSWInvalidArgument;
    return kPSWNotSupported; // no unsigned option exists
}

// Tries the plain fields, then the two computed answers, then the tray fields, where alone the
// index counts. *value is written only when kPSWOk is returned.
int32_t CPSWDevCommOption::get_option(const char* name, int32_t* value, int32_t index) const
{
    if (name == nullptr || value == nullptr)
        return kPSWInvalidArgument;
    const PSWDevCommOptionData& d = m_data;
    // Pairs a name with the address of a field in this very object, which is why the table is
    // built on each call and is not static.
    struct CPlain
    {
        const char* name;
        const int32_t* value;
    };
    const CPlain plain[] = {
        {"MemorySizeInKByte", &d.memory_size_kb},
        {"FAXMaxSpeedDial", &d.fax_max_speed_dials},
        {"FAXType", &d.fax_type},
        {"NumberOfInputTray", &d.input_tray_count},
        {"NumberOfOutputTray", &d.output_tray_count},
        {"PrinterRomVersionMajor", &d.version_major},
        {"PrinterRomVersionMinor", &d.version_minor},
        {"PrinterRomVersionRevision", &d.version_revision},
        {"PaperSizeGroupSetting", &d.paper_size_group},
        {"PaperSize8KSetting", &d.paper_size_8k},
        {"PrintLimitedColorSetting", &d.limited_color},
        {"UserPromptSetting", &d.user_prompt},
        {"MinPasswordLength", &d.min_password_length},
        {"MonochromeFreemodeSetting", &d.monochrome_free_mode},
        {"EmbeddedFAXServiceStatus", &d.embedded_fax_status},
        {"CardifExtPDIInfo1", &d.cardif_ext[0]},
        {"CardifExtPDIInfo2", &d.cardif_ext[1]},
        {"CardifExtPDIInfo3", &d.cardif_ext[2]},
        {"CardifExtPDIInfo4", &d.cardif_ext[3]},
        {"CardifExtPDIInfo5", &d.cardif_ext[4]},
    };
    for (const CPlain& option : plain)
        if (named(name, option.name)) {
            *value = *option.value;
            return kPSWOk;
        }
    // Integer division drops the remainder: 1048575 KB answers 1023.
    if (named(name, "MemorySizeInMByte")) {
        *value = d.memory_size_kb / 1024;
        return kPSWOk;
    }
    if (named(name, "FAXSIPStatus")) {
        // A unit missing from the device list answers 0 with kPSWOk, not an error.
        int32_t status = 0;
        *value = has_device_index(141, &status) ? status : 0;
        return kPSWOk;
    }
    using Field = int32_t PSWInputTrayEntry::*;
    // Holds a member pointer instead of an address, so a single static table serves all trays of
    // all objects.
    struct CTray
    {
        const char* name;
        Field field;
    };
    static constexpr CTray kTrays[] = {
        {"InputTrayIndex", &PSWInputTrayEntry::tray_number},
        {"InputTrayType", &PSWInputTrayEntry::type},
        {"InputTrayMaxCapacityInSheets", &PSWInputTrayEntry::max_capacity},
        {"InputTrayCurrentLevelInPercent", &PSWInputTrayEntry::current_level},
        {"InputTrayMediaSize", &PSWInputTrayEntry::media_size},
        {"InputTrayMediaDirection", &PSWInputTrayEntry::media_direction},
        {"InputTrayMediaDimFeedDirChosen", &PSWInputTrayEntry::dim_feed},
        {"InputTrayMediaDimXFeedDirChosen", &PSWInputTrayEntry::dim_xfeed},
    };
    for (const CTray& option : kTrays)
        if (named(name, option.name)) {
            // The index is zero-based while the stored tray numbers start at 1, so
            // "InputTrayIndex" at index 0 answers 1.
            if (!tray_in_range(index, d.input_tray_count))
                return kPSWIndexOutOfRange;
            *value = d.input_trays[index].*option.field;
            return kPSWOk;
        }
    return kPSWNotSupported;
}

// Answers yes-or-no questions from three sources: units from the device list, flags set by the
// readers, and the stacking of one output tray.
int32_t CPSWDevCommOption::get_option(const char* name, bool* value, int32_t index) const
{
    if (name == nullptr || value == nullptr)
        return kPSWInvalidArgument;
    const PSWDevCommOptionData& d = m_data;
    // A unit counts as present when its index is in the device list; its status is not looked at.
    // "HardDisk" is true for index 11 or 45.
    struct CUnit
    {
        const char* name;
        int32_t index, other; // hrDeviceIndex numbers; other 0: none
    };
    static constexpr CUnit kUnits[] = {
        {"Scanner", 102, 0},
        {"Copier", 103, 0},
        {"FAXUnit", 104, 0},
        {"HardDisk", 11, 45},
        {"InTrayExistHCF", 107, 0},
        {"InTrayExistHCF2", 133, 0},
        {"InTrayExistTTM", 135, 0},
        {"InTrayExistHCFA3", 136, 0},
        {"InTrayExistHCFPF35", 167, 0},
        {"InTrayExistHCFPF32", 163, 0},
        {"InTrayExistHCFPF31", 169, 0},
    };
    // Points at flag bytes of this object, so this table too is built on each call.
    struct CFlag
    {
        const char* name;
        const uint8_t* flag;
    };
    const CFlag flags[] = {
        {"DuplexModule", &d.duplex_module},
        {"OffsetCatch", &d.offset_catch},
        {"InTrayMSI", &d.manual_feed},
        {"FAXISDNG4Kit", &d.isdn_g4_kit},
        {"FAXLineSwitchKit", &d.line_switch_kit},
    };
    for (const CUnit& unit : kUnits)
        if (named(name, unit.name)) {
            *value = has_device_index(unit.index, nullptr) ||
                     (unit.other != 0 && has_device_index(unit.other, nullptr));
            return kPSWOk;
        }
    for (const CFlag& flag : flags)
        if (named(name, flag.name)) {
            *value = *flag.flag != 0;
            return kPSWOk;
        }
    // The answer for one tray, where "OffsetCatch" tells whether some tray of the device has
    // stacking on.
    if (named(name, "OutputOffsetStacking")) {
        if (!tray_in_range(index, d.output_tray_count))
            return kPSWIndexOutOfRange;
        *value = d.output_trays[index].offset_stacking == 3;
        return kPSWOk;
    }
    return kPSWNotSupported;
}
