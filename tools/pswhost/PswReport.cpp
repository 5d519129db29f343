// pswhost's commands: every device call goes through the PSW exports of devmgmt.dll.
#include "tools/pswhost/PswReport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include "devmgmt/api/PSW.h"
#include "tools/pswhost/TextTable.h"
#include "platform/emu/EmuSock.h"

namespace QvPswHost {

namespace {

// One retry: a datagram lost on the way does not hide a device.
constexpr int32_t kRetries = 1;

// StatusText walks the rows from the top and takes the first match, so the lookup itself does not
// depend on the sorting.
constexpr struct
{
    int32_t code;
    const char* text;
} kStatusTexts[] = {
    // sorted by code
    {kPSWRequestIdMismatch, "an answer's request-id does not match the request"},
    {kPSWUndecodable, "an answer cannot be decoded"},
    {kPSWSecurityRefused, "the SNMPv3 security parameters were refused"},
    {kPSWTooBig, "the answer is too big and the request cannot be split"},
    {kPSWMessageTooLarge, "the request exceeds the maximum message size"},
    {kPSWSendFailed, "sending failed"},
    {kPSWReceiveFailed, "receiving failed"},
    {kPSWTimeout, "no answer within the time-out"},
    {kPSWSocketCreate, "a socket cannot be created"},
    {kPSWSnmpLibrary, "the SNMP library failed"},
    {kPSWIndexOutOfRange, "index out of range"},
    {kPSWV3NoValueKind, "an answer of no value kind"},
    {kPSWNoDevice, "no device bound"},
    {kPSWNoValue, "an answer carried no value"},
    {kPSWNotSupported, "not supported"},
    {kPSWNoMemory, "out of memory"},
    {kPSWInvalidArgument, "invalid argument"},
    {kPSWBadController, "the controller description is of an unknown form"},
    {kPSWOk, "success"},
    {kPSWInitNoMemory, "the handle cannot be allocated"},
};

std::string StatusText(int32_t code)
{
    // A code without a row still yields its number: "status 7" alone, against "status 7 (text)"
    // for a listed one.
    std::string text = "status " + std::to_string(code);
    for (const auto& row : kStatusTexts)
        if (row.code == code)
            return text + " (" + row.text + ")";
    return text;
}

// The handle of one command, ended with it.
class CPswHandle
{
public:
    // PSWInit runs inside the initializer list and its result is only kept, so whoever creates the
    // object must check status() before using get().
    explicit CPswHandle(const CPswExports& psw) : m_psw(psw), m_status(psw.PSWInit(&m_handle)) {}
    // Runs on every way out of a command, early returns included, and also after a PSWInit that
    // reported an error.
    ~CPswHandle() { m_psw.PSWUnInit(m_handle); }
    // A copy would hand the same handle to PSWUnInit twice.
    CPswHandle(const CPswHandle&) = delete;
    CPswHandle& operator=(const CPswHandle&) = delete;
    [[nodiscard]] int32_t status() const { return m_status; }
    [[nodiscard]] PSWHandle get() const { return m_handle; }
    [[nodiscard]] const CPswExports& psw() const { return m_psw; }

private:
    // Held by reference: the export table, and the library behind it, must outlive this object
    // because the destructor still calls through it.
    const CPswExports& m_psw;
    // Must stay declared before m_status. Members are initialized in declaration order, and
    // initializing m_status calls PSWInit, which writes m_handle; the other way round, the nullptr
    // initializer would wipe the new handle.
    PSWHandle m_handle = nullptr;
    int32_t m_status;
};

// A text field of a record, up to its terminator or its end.
template <size_t N>
std::string Field(const char (&text)[N])
{
    // The search ends at N, so a field filled to its last byte without a NUL is taken whole
    // instead of being read past its end. N comes from the array type, so a plain pointer does not
    // compile here.
    return Printable(std::string_view(text, std::find(text, text + N, '\0') - text));
}

std::string Number(int64_t value)
{
    // Widening to int64_t lets signed and unsigned 32-bit values share one function without
    // changing their value.
    return std::to_string(value);
}

// A strict dotted quad: four decimal numbers of 0 to 255.
std::optional<uint32_t> ParseIPv4(std::string_view text)
{
    uint32_t address = 0;
    // Each turn consumes a dot, except before the first number, then a number; the view shrinks
    // from the front as it goes.
    for (int part = 0; part < 4; ++part) {
        if (part != 0) {
            if (text.empty() || text[0] != '.')
                return std::nullopt;
            text.remove_prefix(1);
        }
        unsigned value = 0;
        // from_chars for an unsigned type takes neither a sign nor leading blanks, so " 1" and
        // "+1" fail here.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        const size_t digits = static_cast<size_t>(end - text.data());
        // The three-digit limit refuses "0001", while "010" passes and is read as decimal 10, not
        // as octal.
        if (error != std::errc() || digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        address = (address << 8) | value;
        text.remove_prefix(digits);
    }
    if (!text.empty())
        return std::nullopt;
    return address;
}

std::string IPv4Text(uint32_t address)
{
    return Number(address >> 24) + "." + Number((address >> 16) & 0xFF) + "." +
           Number((address >> 8) & 0xFF) + "." + Number(address & 0xFF);
}

bool IsLoopbackIPv4(uint32_t address)
{
    return (address >> 24) == 127;
}

// A numeric IPv6 address: at most eight groups of one to four hexadecimal digits, one "::" at
// most, a dotted quad in place of the last two groups, and a decimal zone after '%'.
bool IsIPv6(std::string_view text)
{
    // The zone is checked and cut off first, so the group rules below see only the address.
    // "fe80::1%2" goes on as "fe80::1"; an interface name such as "%eth0" is refused, as is a bare
    // '%'.
    if (const size_t zone = text.find('%'); zone != std::string_view::npos) {
        const std::string_view digits = text.substr(zone + 1);
        if (digits.empty() ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        text = text.substr(0, zone);
    }
    const size_t gap = text.find("::");
    // Searching from gap + 1 rather than gap + 2 also catches ":::", whose second "::" overlaps
    // the first.
    if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos)
        return false;
    // The groups on each side of the gap.
    const auto groups = [](std::string_view side, bool last, size_t* count) {
        *count = 0;
        // An empty side is fine next to a gap: "::1" has 0 groups before and 1 after. A wholly
        // empty text also gets through here, but then fails the test for eight groups.
        if (side.empty())
            return true;
        while (true) {
            const size_t colon = side.find(':');
            const std::string_view group = side.substr(0, colon);
            if (colon == std::string_view::npos && last && ParseIPv4(group)) {
                *count += 2;
                return true;
            }
            // The empty test refuses a single colon at either end: "1:" leaves an empty group on
            // the second turn.
            if (group.empty() || group.size() > 4 ||
                !std::all_of(group.begin(), group.end(),
                             [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
                return false;
            ++*count;
            if (colon == std::string_view::npos)
                return true;
            side.remove_prefix(colon + 1);
        }
    };
    size_t before = 0;
    size_t after = 0;
    // Without a gap nothing can stand for omitted groups, so exactly eight are required.
    if (gap == std::string_view::npos)
        return groups(text, true, &before) && before == 8;
    // The left side passes false for last, so a quad before the gap is refused. The limit is 7
    // because "::" stands for at least one group here: "1:2:3:4:5:6:7::" passes with 7 + 0, and an
    // eighth group would not.
    return groups(text.substr(0, gap), false, &before) &&
           groups(text.substr(gap + 2), true, &after) && before + after <= 7;
}

// The protocol code of a numeric address; nullopt for anything else. Host names are refused:
// resolving one would ask a name server on the network.
std::optional<int32_t> AddressProtocol(std::string_view text)
{
    // One byte is kept for the terminator of a device text field. The check matters mainly for
    // IPv6, where the decimal zone has no length limit of its own.
    if (text.size() > kPSWDeviceTextSize - 1)
        return std::nullopt;
    if (ParseIPv4(text))
        return kPSWProtocolIPv4;
    if (IsIPv6(text))
        return kPSWProtocolIPv6;
    return std::nullopt;
}

void BadAddress(FILE* err, std::string_view address)
{
    // The address is what the user typed, so it goes through Printable before it reaches the
    // terminal.
    std::fprintf(err, "pswhost: bad address \"%s\": give a numeric IPv4 or IPv6 address\n",
                 Printable(address).c_str());
}

// Points port 161 of the loopback address at the simulated agent's port.
bool MapAgentPort(const CHostOptions& options, const std::string& address, FILE* err)
{
    // Port 0 means that no simulated agent was asked for, and the address is used as it stands.
    if (options.agentPort == 0)
        return true;
    // Has to happen before the first request to the address, which is why both commands call this
    // ahead of PSWInit. A refusal ends the command as a usage error.
    if (QvEmu::MapRemotePort(address, 161, options.agentPort))
        return true;
    std::fprintf(err, "pswhost: --agent-port serves loopback addresses only, not %s\n",
                 address.c_str());
    return false;
}

// What Discover works through: the addresses in ascending order and the one protocol code they
// share.
struct CTarget
{
    std::vector<std::string> addresses;
    // The default serves ranges, whose ends are parsed as IPv4 only; a single address sets its own
    // code.
    int32_t protocol = kPSWProtocolIPv4;
};

// One address, or each address of a loopback range "first-last".
std::optional<CTarget> ParseTarget(std::string_view text, FILE* err)
{
    // No accepted address form contains '-', so its presence alone tells a range from a single
    // address.
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        const std::optional<int32_t> protocol = AddressProtocol(text);
        if (!protocol) {
            BadAddress(err, text);
            return std::nullopt;
        }
        return CTarget{{std::string(text)}, *protocol};
    }
    const std::optional<uint32_t> first = ParseIPv4(text.substr(0, dash));
    const std::optional<uint32_t> last = ParseIPv4(text.substr(dash + 1));
    if (!first || !last) {
        std::fprintf(err, "pswhost: bad range \"%s\": give first-last as two IPv4 addresses\n",
                     Printable(text).c_str());
        return std::nullopt;
    }
    // Checking both ends is enough: the loopback block is contiguous, so everything between two
    // ordered loopback addresses is loopback too.
    if (!IsLoopbackIPv4(*first) || !IsLoopbackIPv4(*last) || *first > *last) {
        std::fprintf(err, "pswhost: bad range \"%s\": a range runs upwards inside 127.0.0.0/8\n",
                     Printable(text).c_str());
        return std::nullopt;
    }
    if (*last - *first >= kMaxRange) {
        std::fprintf(err, "pswhost: bad range \"%s\": at most %u addresses\n",
                     Printable(text).c_str(), kMaxRange);
        return std::nullopt;
    }
    CTarget target;
    // The loop includes the last address and still ends, since a loopback address is at most
    // 0x7FFFFFFF and the increment cannot wrap to 0.
    for (uint32_t address = *first; address <= *last; ++address)
        target.addresses.push_back(IPv4Text(address));
    return target;
}

bool SetCommunity(const CPswHandle& handle, const char* name, const std::string& community,
                  FILE* err)
{
    // The name picks which community is set: Discover passes the one for finding, Show and the
    // like the one for reading options. It has to be set on the same handle before the request it
    // is meant for.
    const int32_t code = handle.psw().PSWCommandString(handle.get(), name, community.c_str());
    if (code == kPSWOk)
        return true;
    std::fprintf(err, "pswhost: the community cannot be set: %s\n", StatusText(code).c_str());
    return false;
}

// Selects which of the three PSWGetOptionValue exports reads an option, and whether its tray
// column is aligned left or right.
enum class EOptionType
{
    Text,
    Integer,
    Boolean
};

// An option's name as the export expects it, with the type that decides the getter; a wrong type
// here would call the wrong export.
struct COptionName
{
    const char* name;
    EOptionType type;
};

// Options of the device as a whole, in the order the interface lists them.
constexpr COptionName kDeviceOptions[] = {
    {"PrinterRomVersion", EOptionType::Text},
    {"SysName", EOptionType::Text},
    {"NetWareSAPUnitName", EOptionType::Text},
    {"MemorySizeInKByte", EOptionType::Integer},
    {"MemorySizeInMByte", EOptionType::Integer},
    {"FAXMaxSpeedDial", EOptionType::Integer},
    {"FAXType", EOptionType::Integer},
    {"NumberOfInputTray", EOptionType::Integer},
    {"NumberOfOutputTray", EOptionType::Integer},
    {"PrinterRomVersionMajor", EOptionType::Integer},
    {"PrinterRomVersionMinor", EOptionType::Integer},
    {"PrinterRomVersionRevision", EOptionType::Integer},
    {"FAXSIPStatus", EOptionType::Integer},
    {"PaperSizeGroupSetting", EOptionType::Integer},
    {"PaperSize8KSetting", EOptionType::Integer},
    {"PrintLimitedColorSetting", EOptionType::Integer},
    {"UserPromptSetting", EOptionType::Integer},
    {"MinPasswordLength", EOptionType::Integer},
    {"MonochromeFreemodeSetting", EOptionType::Integer},
    {"EmbeddedFAXServiceStatus", EOptionType::Integer},
    {"CardifExtPDIInfo1", EOptionType::Integer},
    {"CardifExtPDIInfo2", EOptionType::Integer},
    {"CardifExtPDIInfo3", EOptionType::Integer},
    {"CardifExtPDIInfo4", EOptionType::Integer},
    {"CardifExtPDIInfo5", EOptionType::Integer},
    {"Scanner", EOptionType::Boolean},
    {"Copier", EOptionType::Boolean},
    {"FAXUnit", EOptionType::Boolean},
    {"HardDisk", EOptionType::Boolean},
    {"DuplexModule", EOptionType::Boolean},
    {"OffsetCatch", EOptionType::Boolean},
    {"InTrayMSI", EOptionType::Boolean},
    {"InTrayExistHCF", EOptionType::Boolean},
    {"InTrayExistHCF2", EOptionType::Boolean},
    {"InTrayExistTTM", EOptionType::Boolean},
    {"InTrayExistHCFA3", EOptionType::Boolean},
    {"InTrayExistHCFPF35", EOptionType::Boolean},
    {"InTrayExistHCFPF32", EOptionType::Boolean},
    {"InTrayExistHCFPF31", EOptionType::Boolean},
    {"FAXISDNG4Kit", EOptionType::Boolean},
    {"FAXLineSwitchKit", EOptionType::Boolean},
};

// Options of one input tray by its index; the table shows each without its "InputTray" prefix.
constexpr const char* kInputTrayPrefix = "InputTray";
// Every name must begin with the prefix, because ShowOptions skips that many characters to make
// the heading: "InputTrayIndex" is shown as "Index". Columns and cells both follow this order.
constexpr COptionName kInputTrayOptions[] = {
    {"InputTrayIndex", EOptionType::Integer},
    {"InputTrayType", EOptionType::Integer},
    {"InputTrayMaxCapacityInSheets", EOptionType::Integer},
    {"InputTrayCurrentLevelInPercent", EOptionType::Integer},
    {"InputTrayMediaSize", EOptionType::Integer},
    {"InputTrayMediaDirection", EOptionType::Integer},
    {"InputTrayMediaDimFeedDirChosen", EOptionType::Integer},
    {"InputTrayMediaDimXFeedDirChosen", EOptionType::Integer},
    {"InputTrayName", EOptionType::Text},
    {"InputTrayMediaType", EOptionType::Text},
    {"InputTrayDescription", EOptionType::Text},
};

// ShowOptions writes the headings of this table out by hand, so a change of rows or order here
// needs the same change there.
constexpr COptionName kOutputTrayOptions[] = {
    {"OutputTrayName", EOptionType::Text},
    {"OutputOffsetStacking", EOptionType::Boolean},
};

const char* TypeText(EOptionType type)
{
    switch (type) {
    case EOptionType::Text:
        return "text";
    case EOptionType::Integer:
        return "integer";
    case EOptionType::Boolean:
        return "boolean";
    }
    // Reached only by a value outside the enumeration; a new type needs its own case here and in
    // OptionValue.
    return "";
}

// The value as text, or the failing status.
std::string OptionValue(const CPswExports& psw, PSWHandle handle, const COptionName& option,
                        uint16_t index, bool* failed)
{
    int32_t code = kPSWOk;
    std::string value;
    switch (option.type) {
    case EOptionType::Text: {
        // Zeroed first, so Field finds an empty text if the call fails without writing anything.
        char text[kPSWOptionTextSize] = {};
        code = psw.PSWGetOptionValueString(handle, option.name, index, text);
        value = Field(text);
        break;
    }
    case EOptionType::Integer: {
        int32_t number = 0;
        code = psw.PSWGetOptionValueInteger(handle, option.name, index, &number);
        value = Number(number);
        break;
    }
    case EOptionType::Boolean: {
        int16_t flag = 0;
        code = psw.PSWGetOptionValueBoolean(handle, option.name, index, &flag);
        // Any non-zero flag reads as "yes", not just 1.
        value = flag != 0 ? "yes" : "no";
        break;
    }
    }
    // The value built above is used only on success. The caller's flag is set on failure but not
    // cleared on success, so one flag can gather the outcome of many calls.
    if (code == kPSWOk)
        return value;
    *failed = true;
    // The status takes the place of the value in the cell, so one unanswered option does not cost
    // the rest of the row.
    return "(" + StatusText(code) + ")";
}

int32_t IntegerOption(const CPswExports& psw, PSWHandle handle, const char* name)
{
    int32_t value = 0;
    // A failed read counts as 0 and leaves the tray table empty. Both counts asked for this way
    // are also rows of kDeviceOptions, where a failure is shown and noted.
    return psw.PSWGetOptionValueInteger(handle, name, 0, &value) == kPSWOk ? value : 0;
}

// False, with a line on the error stream, when an option did not answer.
bool ShowOptions(const CPswExports& psw, PSWHandle handle, FILE* out, FILE* err)
{
    // Shared by the three tables below; each is still read and printed after a failure in an
    // earlier one.
    bool failed = false;
    CTextTable options("\nOptions", {{"Option"}, {"Type"}, {"Value"}});
    for (const COptionName& option : kDeviceOptions)
        options.AddRow(
            {option.name, TypeText(option.type), OptionValue(psw, handle, option, 0, &failed)});
    std::fputs(options.Render().c_str(), out);

    // The headings are built from kInputTrayOptions itself, so they cannot drift from the cells
    // that the loop below fills from the same array.
    std::vector<CColumn> columns{{"Tray", EAlign::Right}};
    const size_t prefix = std::strlen(kInputTrayPrefix);
    for (const COptionName& option : kInputTrayOptions)
        columns.push_back({option.name + prefix,
                           option.type == EOptionType::Text ? EAlign::Left : EAlign::Right});
    const int32_t inputs = IntegerOption(psw, handle, "NumberOfInputTray");
    CTextTable input("\nInput tray options (InputTray..., by tray index): " + Number(inputs),
                     std::move(columns));
    // Trays are numbered from 0 in the call and in the first column alike. A count of zero or less
    // gives a table without rows.
    for (int32_t tray = 0; tray < inputs; ++tray) {
        std::vector<std::string> row{Number(tray)};
        for (const COptionName& option : kInputTrayOptions)
            row.push_back(OptionValue(psw, handle, option, static_cast<uint16_t>(tray), &failed));
        input.AddRow(std::move(row));
    }
    std::fputs(input.Render().c_str(), out);

    const int32_t outputs = IntegerOption(psw, handle, "NumberOfOutputTray");
    // Three fixed headings: the tray number, then one for each entry of kOutputTrayOptions in its
    // order.
    CTextTable output("\nOutput tray options (by tray index): " + Number(outputs),
                      {{"Tray", EAlign::Right}, {"OutputTrayName"}, {"OutputOffsetStacking"}});
    for (int32_t tray = 0; tray < outputs; ++tray) {
        std::vector<std::string> row{Number(tray)};
        for (const COptionName& option : kOutputTrayOptions)
            row.push_back(OptionValue(psw, handle, option, static_cast<uint16_t>(tray), &failed));
        output.AddRow(std::move(row));
    }
    std::fputs(output.Render().c_str(), out);
    // One line covers all failures, since the cells already show each status.
    if (failed)
        std::fprintf(err, "pswhost: some options did not answer; their status is shown\n");
    return !failed;
}

// Reads a table through its count call and prints a row per record. False, with the status on
// the error stream, when the count or a record cannot be read.
template <typename Record, typename Count, typename Get, typename Row>
bool ShowTable(const char* title, std::vector<CColumn> columns, Count count, Get get, Row row,
               FILE* out, FILE* err)
{
    // Count, get and row are callables supplied by the Show functions below; Record appears in no
    // parameter, so it cannot be deduced and callers name it.
    int32_t records = 0;
    const int32_t code = count(&records);
    // Without a count there is nothing to index, so not even the heading is printed.
    if (code != kPSWOk) {
        std::fprintf(err, "pswhost: %s cannot be read: %s\n", title, StatusText(code).c_str());
        return false;
    }
    // The title gives the count the device announced, which exceeds the rows shown if reading
    // stops early.
    CTextTable table(std::string("\n") + title + ": " + Number(records), std::move(columns));
    bool complete = true;
    for (int32_t index = 0; index < records; ++index) {
        // A fresh zeroed record each turn keeps the fields of the previous one from showing up in
        // a row the call fills only in part.
        Record record{};
        if (const int32_t got = get(index, &record); got != kPSWOk) {
            std::fprintf(err, "pswhost: %s record %d cannot be read: %s\n", title, index,
                         StatusText(got).c_str());
            complete = false;
            // The first unreadable record ends the table, yet the rows read so far are still
            // printed; with 5 announced and a failure at index 3, rows 0 to 2 appear and the
            // result is false.
            break;
        }
        // The index fills the "#" column here, so row must return one cell fewer than there are
        // headings, in the same order.
        std::vector<std::string> cells{Number(index)};
        // The range-for keeps the returned vector alive for the whole loop, which is what allows
        // its strings to be moved out.
        for (std::string& cell : row(record))
            cells.push_back(std::move(cell));
        table.AddRow(std::move(cells));
    }
    std::fputs(table.Render().c_str(), out);
    return complete;
}

constexpr CColumn Right(const char* header)
{
    return {header, EAlign::Right};
}

std::string DateTime(const PSWDateTime& time)
{
    // The numbers are printed as they come, without a check that they form a date: a zeroed time
    // reads "0000-00-00 00:00:00". snprintf keeps the text within the buffer.
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

bool ShowInputTrays(const CPswExports& psw, PSWHandle handle, FILE* out, FILE* err)
{
    // The widest table, 17 headings against the 16 cells returned below; the two lists have to be
    // changed together.
    return ShowTable<PSWInputTrayInfoEx>(
        "Input trays",
        {Right("#"),
         {"Name"},
         Right("Type"),
         Right("Status"),
         Right("DimUnit"),
         Right("FeedDeclared"),
         Right("XFeedDeclared"),
         Right("FeedChosen"),
         Right("XFeedChosen"),
         Right("CapacityUnit"),
         Right("MaxCapacity"),
         Right("CurrentLevel"),
         {"MediaName"},
         {"MediaType"},
         {"MediaColor"},
         Right("PrivateTray"),
         {"Description"}},
        [&](int32_t* count) {
            // Only the count is translated. Any other failing status goes back to ShowTable, which
            // reports it.
            const int32_t code = psw.PSWGetNumberOfInputTrayInfoEx(handle, count);
            // The extended count gives -1 for a device without trays.
            if (code == kPSWBadController) {
                *count = 0;
                // Reported as success with no records, so such a device shows an empty table and
                // does not make the whole command fail.
                return kPSWOk;
            }
            return code;
        },
        [&](int32_t index, PSWInputTrayInfoEx* info) {
            return psw.PSWGetInputTrayInfoEx(handle, index, info);
        },
        [](const PSWInputTrayInfoEx& ex) {
            // Most columns come from the nested basic record; the private tray value is the one
            // taken from the extended part.
            const PSWInputTrayInfo& tray = ex.basic;
            return std::vector<std::string>{
                Field(tray.name),
                Number(tray.type),
                Number(tray.status),
                Number(tray.dim_unit),
                Number(tray.media_dim_feed_declared),
                Number(tray.media_dim_xfeed_declared),
                Number(tray.media_dim_feed_chosen),
                Number(tray.media_dim_xfeed_chosen),
                Number(tray.capacity_unit),
                Number(tray.max_capacity),
                Number(tray.current_level),
                Field(tray.media_name),
                Field(tray.media_type),
                Field(tray.media_color),
                Number(ex.private_tray),
                Field(tray.description),
            };
        },
        out, err);
}

bool ShowOutputTrays(const CPswExports& psw, PSWHandle handle, FILE* out, FILE* err)
{
    // No status is translated here, unlike for the input trays: any count that does not return
    // kPSWOk is an error and makes the command incomplete.
    return ShowTable<PSWOutputTrayInfo>(
        "Output trays", {Right("#"), {"Name"}, Right("Type"), Right("Status"), {"Description"}},
        [&](int32_t* count) { return psw.PSWGetNumberOfOutputTrayInfo(handle, count); },
        [&](int32_t index, PSWOutputTrayInfo* info) {
            return psw.PSWGetOutputTrayInfo(handle, index, info);
        },
        [](const PSWOutputTrayInfo& tray) {
            return std::vector<std::string>{Field(tray.name), Number(tray.type),
                                            Number(tray.status), Field(tray.description)};
        },
        out, err);
}

bool ShowToner(const CPswExports& psw, PSWHandle handle, FILE* out, FILE* err)
{
    // The level is shown next to its unit and maximum, as raw numbers; no percentage is worked
    // out.
    return ShowTable<PSWTonerInfo>(
        "Toner",
        {Right("#"), {"Description"}, Right("SupplyUnit"), Right("MaxCapacity"), Right("Level")},
        [&](int32_t* count) { return psw.PSWGetNumberOfTonerInfo(handle, count); },
        [&](int32_t index, PSWTonerInfo* info) { return psw.PSWGetTonerInfo(handle, index, info); },
        [](const PSWTonerInfo& toner) {
            return std::vector<std::string>{Field(toner.description), Number(toner.supply_unit),
                                            Number(toner.max_capacity), Number(toner.level)};
        },
        out, err);
}

bool ShowAlerts(const CPswExports& psw, PSWHandle handle, FILE* out, FILE* err)
{
    // All codes stay numeric, and only the description is text. A device without alerts gives the
    // title with a count of 0.
    return ShowTable<PSWAlertInfo>(
        "Alerts",
        {Right("#"),
         Right("Severity"),
         Right("Group"),
         Right("GroupIndex"),
         Right("Location"),
         Right("Code"),
         {"Description"}},
        [&](int32_t* count) { return psw.PSWGetNumberOfAlertInfo(handle, count); },
        [&](int32_t index, PSWAlertInfo* info) { return psw.PSWGetAlertInfo(handle, index, info); },
        [](const PSWAlertInfo& alert) {
            return std::vector<std::string>{Number(alert.severity_level), Number(alert.group),
                                            Number(alert.group_index),    Number(alert.location),
                                            Number(alert.code),           Field(alert.description)};
        },
        out, err);
}

// Every job (kind 0); the record's columns keep the names of its fields.
bool ShowJobs(const CPswExports& psw, PSWHandle handle, FILE* out, FILE* err)
{
    // The 0 handed to the count call asks for every kind; the record calls that follow carry only
    // an index, so the count has to come first on this handle.
    return ShowTable<PSWJobInfo>(
        "Jobs",
        {Right("#"),
         {"JobId"},
         Right("Type"),
         Right("KindValue"),
         Right("Value10"),
         Right("Value16.5"),
         Right("Value16.6"),
         {"Text6.3"},
         {"Text6.5"},
         {"Text6.6"},
         {"Text10.7"},
         {"DateTime1"},
         {"DateTime2"},
         {"DateTime3"}},
        [&](int32_t* count) { return psw.PSWGetNumberOfJobInfo(handle, 0, count); },
        [&](int32_t index, PSWJobInfo* info) { return psw.PSWGetJobInfo(handle, index, info); },
        [](const PSWJobInfo& job) {
            return std::vector<std::string>{
                Field(job.job_id),         Number(job.job_type),      Number(job.kind_value),
                Number(job.value_10),      Number(job.value_16_5),    Number(job.value_16_6),
                Field(job.text_6_3),       Field(job.text_6_5),       Field(job.text_6_6),
                Field(job.text_10_7),      DateTime(job.date_time_1), DateTime(job.date_time_2),
                DateTime(job.date_time_3),
            };
        },
        out, err);
}

// The exit code of a failed bind or refresh.
int DeviceFailure(const CHostOptions& options, const std::string& address, const char* step,
                  int32_t code, FILE* err)
{
    // Silence gets its own exit code, so a caller can tell a device that did not answer from one
    // that answered with an error. The message names the community because a wrong one can also
    // look like silence in SNMP.
    if (code == kPSWTimeout) {
        std::fprintf(err, "pswhost: no answer from %s within %d ms (community \"%s\")\n",
                     address.c_str(), options.timeoutMs, Printable(options.community).c_str());
        return kExitSilent;
    }
    std::fprintf(err, "pswhost: %s %s failed: %s\n", step, address.c_str(),
                 StatusText(code).c_str());
    return kExitFailed;
}

// The device's own name (sysName), read through a bind of a handle of its own; "?" when the
// device does not give it.
std::string DeviceName(const CPswExports& psw, const CHostOptions& options, const char* address,
                       int32_t protocol)
{
    // Discover is still stepping through the finds of its own handle when this runs, so the bind
    // happens on a second one and leaves that handle alone.
    CPswHandle handle(psw);
    // The || chain keeps the order: community and bind are tried only if the step before
    // succeeded, and the first failure ends it.
    if (handle.status() != kPSWOk ||
        psw.PSWCommandString(handle.get(), "CmdSetCommunityGetOption", options.community.c_str()) !=
            kPSWOk ||
        psw.PSWInitDevice(handle.get(), address, protocol, options.timeoutMs, kRetries) != kPSWOk)
        return "?";
    // The name is read first: a controller description of another form (-1) comes later.
    const int32_t refreshed = psw.PSWRefreshOptions(handle.get());
    char name[kPSWOptionTextSize] = {};
    // A refresh that ended in kPSWBadController still lets the name be asked for; any other
    // failure gives "?". Nothing is printed, and the device keeps its row.
    if ((refreshed != kPSWOk && refreshed != kPSWBadController) ||
        psw.PSWGetOptionValueString(handle.get(), "SysName", 0, name) != kPSWOk)
        return "?";
    return Field(name);
}

} // namespace

int Discover(const CPswExports& psw, const CHostOptions& options, std::string_view target,
             FILE* out, FILE* err)
{
    // Returns kExitOk, kExitSilent, kExitFailed or kExitUsage; the target is parsed in full before
    // any handle exists.
    const std::optional<CTarget> parsed = ParseTarget(target, err);
    if (!parsed)
        return kExitUsage;
    // All addresses are mapped before the first request, so a refusal in the middle of a range
    // stops the command with nothing sent.
    for (const std::string& address : parsed->addresses)
        if (!MapAgentPort(options, address, err))
            return kExitUsage;
    CPswHandle handle(psw);
    if (handle.status() != kPSWOk) {
        std::fprintf(err, "pswhost: PSWInit failed: %s\n", StatusText(handle.status()).c_str());
        return kExitFailed;
    }
    // A community the library does not take is treated as a mistake in the command line, not as a
    // device failure.
    if (!SetCommunity(handle, "CmdSetCommunityFind", options.community, err))
        return kExitUsage;

    CTextTable table("", {{"Address"}, {"Model"}, {"Name"}, {"Object ID"}});
    bool failed = false;
    // Addresses are asked one after another, each with its own time-out and retry, so a silent
    // range takes time in proportion to its length.
    for (const std::string& address : parsed->addresses) {
        int32_t count = 0;
        const int32_t code = psw.PSWFindDeviceSNMP(handle.get(), address.c_str(), parsed->protocol,
                                                   options.timeoutMs, kRetries, &count);
        // An address where nothing answers is normal in a range: it is skipped without a message
        // and does not count as a failure.
        if (code == kPSWTimeout)
            continue;
        if (code != kPSWOk) {
            std::fprintf(err, "pswhost: discovery at %s failed: %s\n", address.c_str(),
                         StatusText(code).c_str());
            // Remembered rather than returned, so the remaining addresses are still tried; the
            // exit code shows it at the end even if devices were found.
            failed = true;
            continue;
        }
        // Starts the walk below at the first find; PSWGetDeviceNext then moves on by one with each
        // call.
        psw.PSWFindResetPosition(handle.get());
        char found[kPSWDeviceTextSize] = {};
        char model[kPSWDeviceTextSize] = {};
        char oid[kPSWDeviceTextSize] = {};
        // Needed by the call but not shown in the table.
        uint8_t flag = 0;
        // The walk ends at the first result other than 1; the count from the search is not used
        // for it.
        while (psw.PSWGetDeviceNext(handle.get(), found, model, &flag, oid) == 1)
            table.AddRow({Field(found), Field(model),
                          DeviceName(psw, options, found, parsed->protocol), Field(oid)});
    }
    if (table.Rows() == 0) {
        std::fprintf(err, "pswhost: no device of the family answered at %s (community \"%s\")\n",
                     Printable(target).c_str(), Printable(options.community).c_str());
        // With no rows, an error at some address outweighs plain silence: kExitSilent is returned
        // only if every address timed out or had nothing to list.
        return failed ? kExitFailed : kExitSilent;
    }
    // The count is known only after the search, so the heading is printed here and the table was
    // created with an empty title.
    std::fprintf(out, "Devices found at %s (community \"%s\"): %zu\n", Printable(target).c_str(),
                 Printable(options.community).c_str(), table.Rows());
    std::fputs(table.Render().c_str(), out);
    return failed ? kExitFailed : kExitOk;
}

int Show(const CPswExports& psw, const CHostOptions& options, std::string_view address, FILE* out,
         FILE* err)
{
    // Only a single address is accepted: a range contains '-' and fails as a bad address.
    const std::optional<int32_t> protocol = AddressProtocol(address);
    if (!protocol) {
        BadAddress(err, address);
        return kExitUsage;
    }
    // A string_view need not end in a NUL, while the exports and the messages take C strings,
    // hence the copy.
    const std::string text(address);
    if (!MapAgentPort(options, text, err))
        return kExitUsage;
    CPswHandle handle(psw);
    if (handle.status() != kPSWOk) {
        std::fprintf(err, "pswhost: PSWInit failed: %s\n", StatusText(handle.status()).c_str());
        return kExitFailed;
    }
    // Set before the bind, on the handle that all later reads use.
    if (!SetCommunity(handle, "CmdSetCommunityGetOption", options.community, err))
        return kExitUsage;

    const int32_t bound =
        psw.PSWInitDevice(handle.get(), text.c_str(), *protocol, options.timeoutMs, kRetries);
    // Tested before the general failure, so this status gets its own message and kExitRefused
    // instead of kExitFailed.
    if (bound == kPSWInvalidArgument) {
        // The address form was checked above: the device answered as another model.
        std::fprintf(err, "pswhost: the device at %s is not a model of the family (status %d)\n",
                     text.c_str(), bound);
        return kExitRefused;
    }
    if (bound != kPSWOk)
        return DeviceFailure(options, text, "binding to", bound, err);
    // The information tables do not depend on the options: a device whose options cannot be
    // read is still shown, unless it has stopped answering.
    const int32_t refreshed = psw.PSWRefreshOptions(handle.get());
    // Only a time-out ends the command here, sparing one wait for each table; other failures are
    // reported below and the tables are still read.
    if (refreshed == kPSWTimeout)
        return DeviceFailure(options, text, "reading the options of", refreshed, err);

    // The first output comes after the bind and the refresh, so a device that cannot be reached
    // leaves nothing on out.
    std::fprintf(out, "Device %s (community \"%s\")\n", text.c_str(),
                 Printable(options.community).c_str());
    // Starts from the result of the refresh, so options that could not be read make the exit code
    // kExitFailed even if all tables succeed.
    bool complete = refreshed == kPSWOk;
    if (complete)
        complete = ShowOptions(psw, handle.get(), out, err);
    else
        std::fprintf(err, "pswhost: the options of %s cannot be read: %s\n", text.c_str(),
                     StatusText(refreshed).c_str());
    // The call stands to the left of && on purpose of order: written the other way round, one
    // earlier failure would skip this table and those after it.
    complete = ShowInputTrays(psw, handle.get(), out, err) && complete;
    complete = ShowOutputTrays(psw, handle.get(), out, err) && complete;
    complete = ShowToner(psw, handle.get(), out, err) && complete;
    complete = ShowAlerts(psw, handle.get(), out, err) && complete;
    complete = ShowJobs(psw, handle.get(), out, err) && complete;
    // Partial output and kExitFailed can go together: what was read is on out, and the reasons for
    // the gaps are on err.
    return complete ? kExitOk : kExitFailed;
}

} // namespace QvPswHost
