// The option object: its binary layout and slots, its helpers, its readers against agents of the
// datagram switch, every option name against the colour data set, and a data set with a hole.
#include "devmgmt/api/CPSWDevCommOption.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "devmgmt/api/CPSWBrisaPIBGOption.h"
#include "devmgmt/api/internal/CPSWPluginUSM.h"
#include "devmgmt/snmp/IPmsValue.h"
#include "tests/devmgmt/api/PSWTestSupport.h"
#include "tests/devmgmt/snmp/SwitchAgentSupport.h"

using namespace NPswTest;
using NPmsTest::CMibRow;
using NPmsTest::CSwitchSnmpAgent;

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

// Opens the protected helpers and records which slot outside code reached.
class CProbe : public CPSWDevCommOption
{
public:
    void destroy() override { called = "destroy"; }
    void SetCommunityStr(const char*) override { called = "SetCommunityStr"; }
    // The assignment binds tighter than the comma, so this stores the name first and then returns
    // 0. The overrides below use the same form, and the four get_option overloads store different
    // texts because their shared name would not tell them apart.
    int32_t refresh_options() override { return called = "refresh_options", 0; }
    int32_t Init(EProtocol, const char*, IPSWPluginUSM*, uint32_t, uint32_t, uint32_t) override
    {
        return called = "Init", 0;
    }
    bool is_supported_OID(const char*) override { return called = "is_supported_OID", true; }
    int32_t get_option(const char*, const char**, int32_t) const override
    {
        return called = "get_option text", 0;
    }
    int32_t get_option(const char*, uint32_t*, int32_t) const override
    {
        return called = "get_option unsigned", 0;
    }
    int32_t get_option(const char*, int32_t*, int32_t) const override
    {
        return called = "get_option integer", 0;
    }
    int32_t get_option(const char*, bool*, int32_t) const override
    {
        return called = "get_option boolean", 0;
    }

    // Mutable because the get_option overrides are const and must still leave their mark here.
    mutable std::string called;
};

// The plain option object, for its own operations and helpers.
class COption : public CPSWDevCommOption
{
public:
    // A fixed answer, whatever the OID. ClearedStateAndCopies reads it again after an assignment.
    bool is_supported_OID(const char*) override { return false; }
    using CPSWDevCommOption::ConvertMediumLevel;
    using CPSWDevCommOption::has_device_index;
    using CPSWDevCommOption::m_data;
    using CPSWDevCommOption::MediaDimensionToMediumSize;
    using CPSWDevCommOption::parse_version_value;
};

// Function has to spell out the member's signature as a free function with the object pointer in
// front. The cast checks nothing, so a wrong parameter list would still compile and then pass
// garbage to the member.
template <typename Function>
Function Slot(const void* object, size_t slot)
{
    // The virtual-table pointer comes first; each slot takes the object as its first argument.
    void* const* table = *static_cast<void* const* const*>(object);
    // The index counts pointers, not bytes: slot 3 lies three pointer widths into the table.
    return reinterpret_cast<Function>(table[slot]);
}

} // namespace

// Calls slots 0 to 8 by number, without going through the member names, and reads from the probe
// which override ran. Reordering the virtual declarations, or inserting one among them, makes a
// slot report another name. A binary caller would in the same way reach the wrong function.
TEST(CPSWDevCommOptionTest, SlotsAreInTheirExportedOrder)
{
    CProbe probe;
    const char* text = nullptr;
    uint32_t unsignedValue = 0;
    int32_t value = 0;
    bool flag = false;
    Slot<void (*)(CProbe*)>(&probe, 0)(&probe);
    EXPECT_EQ(probe.called, "destroy");
    Slot<void (*)(CProbe*, const char*)>(&probe, 1)(&probe, "c");
    EXPECT_EQ(probe.called, "SetCommunityStr");
    Slot<int32_t (*)(CProbe*)>(&probe, 2)(&probe);
    EXPECT_EQ(probe.called, "refresh_options");
    // The probe ignores its arguments, so a null security object and zero numbers are enough. What
    // counts is that the list has the full length and types of Init after the object pointer.
    Slot<int32_t (*)(CProbe*, EProtocol, const char*, IPSWPluginUSM*, uint32_t, uint32_t,
                     uint32_t)>(&probe, 3)(&probe, EProtocol::IPv4, "a", nullptr, 0, 0, 0);
    EXPECT_EQ(probe.called, "Init");
    Slot<bool (*)(CProbe*, const char*)>(&probe, 4)(&probe, "1");
    EXPECT_EQ(probe.called, "is_supported_OID");
    // From here four slots share the name get_option and differ in the type of the output pointer.
    // Their order is text, unsigned, integer, boolean. The option name "n" is the same in each
    // call, so the slot number alone selects the overload.
    Slot<int32_t (*)(const CProbe*, const char*, const char**, int32_t)>(&probe, 5)(&probe, "n",
                                                                                    &text, 0);
    EXPECT_EQ(probe.called, "get_option text");
    Slot<int32_t (*)(const CProbe*, const char*, uint32_t*, int32_t)>(&probe, 6)(&probe, "n",
                                                                                 &unsignedValue, 0);
    EXPECT_EQ(probe.called, "get_option unsigned");
    Slot<int32_t (*)(const CProbe*, const char*, int32_t*, int32_t)>(&probe, 7)(&probe, "n", &value,
                                                                                0);
    EXPECT_EQ(probe.called, "get_option integer");
    Slot<int32_t (*)(const CProbe*, const char*, bool*, int32_t)>(&probe, 8)(&probe, "n", &flag, 0);
    EXPECT_EQ(probe.called, "get_option boolean");
}

// Pins the position of members by comparing real addresses with fixed byte offsets. Changing a
// field's size or adding a field moves the ones behind it, so the first failing offset shows where
// the layout began to differ.
TEST(CPSWDevCommOptionTest, MembersSitAtTheirExportedOffsets)
{
    COption option;
    // Offsets count from the object itself, not from its data block. The virtual-table pointer
    // fills the first 8 bytes, which is why protocol is expected at 8 and not at 0.
    const auto* base = reinterpret_cast<const char*>(&option);
    const PSWDevCommOptionData& d = option.data();
    // The rows also fix array strides. Devices start at 1080 with 72 bytes each, so fifty of them
    // end at 4680, where input_tray_count follows. Twenty input trays of 608 bytes from 4684 end
    // at 16844, the place of output_tray_count.
    const struct
    {
        const void* member;
        ptrdiff_t offset;
    } cases[] = {
        {&d.protocol, 8},
        {&d.address, 12},
        {&d.port, 76},
        {&d.timeout_ms, 80},
        {&d.snmp_mode, 92},
        {&d.usm, 96},
        {&d.community, 144},
        {&d.community_set, 400},
        {&d.controller_version, 401},
        {&d.sys_name, 465},
        {&d.netware_sap_unit_name, 721},
        {&d.duplex_module, 977},
        {&d.memory_size_kb, 988},
        {&d.device_count, 1076},
        {&d.devices[1], 1080 + 72},
        {&d.input_tray_count, 4680},
        {&d.input_trays[1].name, 4684 + 608 + 32},
        {&d.output_tray_count, 16844},
        {&d.output_trays[19].name, 16848 + 19 * 76 + 12},
    };
    // The expected offset is also the failure message, so it names the row that moved.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<const char*>(c.member) - base, c.offset) << c.offset;
    // The size closes the layout: twenty output trays of 76 bytes from 16848 end at 18368, with no
    // bytes after them.
    EXPECT_EQ(sizeof(CPSWDevCommOption), 18368u);
    // The derived object adds 256 bytes to the 18368 of its base. The check on sys_object_id below
    // shows that they start directly at the end of the base.
    EXPECT_EQ(sizeof(CPSWBrisaPIBGOption), 18624u);
    CPSWBrisaPIBGOption derived;
    EXPECT_EQ(derived.sys_object_id() - reinterpret_cast<const char*>(&derived), 18368);
}

// Reads an object that has had neither Init nor refresh_options: its options must already answer
// with the cleared values. The second half checks that copy construction and assignment carry the
// data across.
TEST(CPSWDevCommOptionTest, ClearedStateAndCopies)
{
    COption option;
    int32_t value = -1;
    const char* text = nullptr;
    bool flag = true;
    EXPECT_EQ(option.get_option("MemorySizeInKByte", &value, 0), 0);
    EXPECT_EQ(value, 0);
    // The cleared value of this option is 2, not 0. Filling the data with zeros is therefore not
    // enough to clear it.
    EXPECT_EQ(option.get_option("MonochromeFreemodeSetting", &value, 0), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(option.get_option("NumberOfInputTray", &value, 0), 0);
    EXPECT_EQ(value, 0);
    // With no trays read the count is 0, so even index 0 is out of range and gives -11 instead of
    // an empty text.
    EXPECT_EQ(option.get_option("InputTrayName", &text, 0), -11);
    EXPECT_EQ(option.get_option("FAXUnit", &flag, 0), 0);
    EXPECT_FALSE(flag);

    // The community field spans offsets 144 to 400, which is 256 bytes. Of the 300 characters 255
    // stay, and the last byte is kept for the terminator.
    option.SetCommunityStr(std::string(300, 'c').c_str());
    EXPECT_EQ(std::strlen(option.data().community), 255u) << "cut to its field";
    EXPECT_EQ(option.data().community_set, 1);
    // Written straight into the data, so that the copies have something to show without an agent
    // to read from.
    option.m_data.sys_name[0] = 'x';
    COption copy(option);
    EXPECT_STREQ(copy.data().sys_name, "x");
    EXPECT_EQ(copy.data().community_set, 1);
    COption assigned;
    assigned = option;
    EXPECT_STREQ(assigned.data().sys_name, "x");
    // The assignment keeps its own virtual table: it is still a COption.
    EXPECT_FALSE(assigned.is_supported_OID("1"));
}

// Covers what Init stores and the order in which it refuses arguments. The port follows from the
// protocol: 36879 for IPX and 161 for IPv6.
TEST(CPSWDevCommOptionTest, InitKeepsTheAddressAndTheSecurityReferences)
{
    CPSWPluginUSM usm;
    // Value-initialised, so the fields other than the user name are zero.
    PSWSnmpV3Param param{};
    std::strcpy(param.user_name, "operator");
    usm.set_v3_param(2, &param);
    COption option;
    ASSERT_EQ(option.Init(EProtocol::IPX, "0000000a:000000000005", &usm, 700, 2, 0), 0);
    EXPECT_EQ(option.data().port, 36879);
    EXPECT_EQ(option.data().snmp_mode, 2);
    // This compares pointers, not text. The option object goes on pointing into the plug-in
    // object, which therefore has to outlive it.
    EXPECT_EQ(option.data().usm.user_name, usm.get_user_name()) << "a reference, not a copy";
    EXPECT_EQ(option.data().timeout_ms, 700u);
    ASSERT_EQ(option.Init(EProtocol::IPv6, "fe80::1", &usm, 700, 2, 0), 0);
    EXPECT_EQ(option.data().port, 161);

    // The address is copied before the protocol is checked, so a refused call still replaces the
    // stored address. A caller cannot rely on a failed Init leaving the object as it was.
    EXPECT_EQ(option.Init(EProtocol::Reserved, "127.0.0.9", &usm, 1, 1, 0), -2);
    EXPECT_STREQ(option.data().address, "127.0.0.9") << "kept before the protocol is refused";
    // The address field takes 64 bytes, from offset 12 to the port at 76. Sixty-four characters
    // leave no room for the terminator, so this is the shortest text that is too long. Its length
    // is checked before anything is copied.
    EXPECT_EQ(option.Init(EProtocol::IPv4, std::string(64, '1').c_str(), &usm, 1, 1, 0), -2);
    EXPECT_STREQ(option.data().address, "127.0.0.9") << "a long address changes nothing";
    // The address and protocol are valid here, so the missing security object alone causes the -2.
    EXPECT_EQ(option.Init(EProtocol::IPv4, "127.0.0.9", nullptr, 1, 1, 0), -2);
}

// Runs the static helper that turns the two measured sides into a size code and a direction.
// Direction 3 means the longer side lies along the feed, 2 the other way round, and 1 that no size
// matched.
TEST(CPSWDevCommOptionTest, MediaDimensionsGiveSizeAndDirection)
{
    // In unit 4 the A4 sides read 297000 and 210000. The rows at 299000 and 299001 show the
    // tolerance: 2000 above the nominal length still matches, and one more does not. Where the
    // reach of two sizes overlaps, the table order decides, so reordering the size table can
    // change results.
    const struct
    {
        int32_t unit, feed, xfeed, size, direction;
    } cases[] = {
        {4, 297000, 210000, 25, 3},    // A4, long side along the feed
        {4, 210000, 297000, 25, 2},    // A4 the other way
        {4, 241300, 104775, 10017, 3}, // the earlier of two overlapping rows wins
        {4, 241300, 102790, 5, 3},     // below the reach of 10017
        {4, 299000, 212000, 25, 3},    // the bounds are included
        {4, 299001, 210000, 10000, 1}, // just outside
        {3, 116900, 82700, 10000, 1},  // ten-thousandths of an inch are not read
        {4, -1, 210000, 10000, 1},     {4, 215000, 351000, 10025, 2}, // the last row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feed);
        // Unmatched rows, among them the negative side and the foreign unit, expect exactly these
        // two starting values afterwards.
        int32_t size = 10000, direction = 1;
        COption::MediaDimensionToMediumSize(c.unit, c.feed, c.xfeed, &size, &direction);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(direction, c.direction);
    }
}

// The level is current times 100 divided by max, with the fraction dropped: 250 of 500 gives 50,
// and 1 of 500 gives 0. A negative current level or a maximum of 0 gives -1. Levels above 100 are
// not capped, so 150 of 100 stays 150.
TEST(CPSWDevCommOptionTest, LevelsInPercentOfSheets)
{
    // Unit 8 is the one converted here; the row with unit 3 leaves both outputs alone. In the last
    // row the product is 214748364700, beyond 32 bits, and the result is held at the largest
    // int32_t.
    const struct
    {
        int32_t unit, max, current, capacity, level;
    } cases[] = {
        {8, 500, 250, 500, 50},
        {8, 500, 1, 500, 0},
        {8, 500, -3, 500, -1},
        {8, 100, 150, 100, 150},
        {8, 0, 10, 0, -1},
        {3, 500, 250, 7, 7},
        {8, 1, 2147483647, 1, 2147483647}, // no overflow
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        // Seven is the mark for "not written": the row with the foreign unit expects it back in
        // both outputs.
        int32_t capacity = 7, level = 7;
        COption::ConvertMediumLevel(c.unit, c.max, c.current, &capacity, &level);
        EXPECT_EQ(capacity, c.capacity);
        EXPECT_EQ(level, c.level);
    }
}

// The form needs the word Printer, the word Controller, a v and three dotted numbers. Blanks
// between the words may be missing, repeated or tabs, the numbers may carry a sign, and text after
// the third number is ignored. A number too large for its field fails the whole text.
TEST(CPSWDevCommOptionTest, ControllerVersionForms)
{
    const struct
    {
        const char* text;
        int32_t status, major, minor, revision;
    } cases[] = {
        {"Printer Controller v1.2.3 - Processor", 0, 1, 2, 3},
        {"Printer Controller v1.2.3", 0, 1, 2, 3},
        {"  Printer\tController   v10.-2.+30 trailing", 0, 10, -2, 30},
        {"PrinterControllerv4.5.6", 0, 4, 5, 6},
        {"Controller v1.2.3 - Processor", -1, 0, 0, 0},
        {"Printer Controller 1.2.3", -1, 0, 0, 0},
        {"Printer Controller v1.2", -1, 0, 0, 0},
        {"Printer Controller v99999999999.1.1", -1, 0, 0, 0},
        {"", -1, 0, 0, 0},
    };
    // Created before the loop, so that it collects what the refused texts log; the check after the
    // loop needs just one such line.
    CKeptLog log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh object for each text, so that a refused one shows zeros instead of the numbers
        // parsed from the row before.
        COption option;
        // The field is 64 bytes long, from offset 401 to 465, and strcpy does not check that. New
        // case texts must stay within 63 characters.
        std::strcpy(option.m_data.controller_version, c.text);
        EXPECT_EQ(option.parse_version_value(), c.status);
        EXPECT_EQ(option.data().version_major, c.major);
        EXPECT_EQ(option.data().version_minor, c.minor);
        EXPECT_EQ(option.data().version_revision, c.revision);
    }
    EXPECT_TRUE(log.contains("invalid PrinterROMVersion format"));
}

namespace {

constexpr const char* kSwitchPrinter = "127.0.0.31";

// A printer of the switch: the device table of these indexes (index 10 with the controller
// text), input trays of these types, and the rows given.
std::vector<CMibRow> PrinterMib(const std::vector<int>& devices, const std::string& controller,
                                const std::vector<int>& tray_types, std::vector<CMibRow> more = {})
{
    std::vector<CMibRow> mib = std::move(more);
    mib.push_back({"1.3.6.1.2.1.1.2.0", kPmsObjectIdType, kModelOid});
    mib.push_back({"1.3.6.1.2.1.1.5.0", kPmsOctetString, "switch-printer"});
    // 1024 kilobytes, which the megabyte option reads back as 1.
    mib.push_back({"1.3.6.1.2.1.25.2.2.0", kPmsInteger, "1024"});
    for (const int index : devices) {
        const std::string i = std::to_string(index);
        mib.push_back({"1.3.6.1.2.1.25.3.2.1.1." + i, kPmsInteger, i});
        // The text at index 10 decides whether a refresh goes on, because the version is parsed
        // from it. The other devices get a filler such as "unit 45".
        mib.push_back({"1.3.6.1.2.1.25.3.2.1.3." + i, kPmsOctetString,
                       index == 10 ? controller : "unit " + i});
        mib.push_back({"1.3.6.1.2.1.25.3.2.1.5." + i, kPmsInteger, "2"});
    }
    // Tray rows are numbered from 1 while the vector starts at 0, so tray_types[0] becomes row
    // ".1.1".
    for (size_t n = 0; n < tray_types.size(); ++n) {
        const std::string row = ".1." + std::to_string(n + 1);
        // These columns all hold 1, so a tray whose cell was read shows 1 and a missing cell shows
        // the cleared value instead.
        for (const int column : {3, 6, 7, 8, 9, 10})
            mib.push_back(
                {"1.3.6.1.2.1.43.8.2.1." + std::to_string(column) + row, kPmsInteger, "1"});
        mib.push_back({"1.3.6.1.2.1.43.8.2.1.2" + row, kPmsInteger, std::to_string(tray_types[n])});
        // The text carries its row: the second tray reads "tray.1.2" in all three columns. A cell
        // that ended up in the wrong tray is therefore visible at once.
        for (const int column : {13, 18, 21})
            mib.push_back({"1.3.6.1.2.1.43.8.2.1." + std::to_string(column) + row, kPmsOctetString,
                           "tray" + row});
    }
    return mib;
}

// Binds an option object to the switch printer, with the usual deployment.
struct CBoundOption
{
    CBoundOption()
    {
        // The deployment is written before Init, so that the option object is bound with it in
        // place.
        WriteUsualDeployment();
        usm.set_v3_param(0, nullptr);
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns from its function
        // with a value expression, which a constructor does not allow.
        EXPECT_EQ(option.Init(EProtocol::IPv4, kSwitchPrinter, &usm, 200, 0, 0), 0);
    }
    int32_t Integer(const char* name, int32_t index = 0) const
    {
        // A reader that fails or writes nothing leaves -99 here, which none of the callers
        // expects.
        int32_t value = -99;
        EXPECT_EQ(option.get_option(name, &value, index), 0) << name;
        return value;
    }
    bool Flag(const char* name) const
    {
        bool value = false;
        EXPECT_EQ(option.get_option(name, &value, 0), 0) << name;
        return value;
    }
    std::string Text(const char* name, int32_t index) const
    {
        const char* value = nullptr;
        EXPECT_EQ(option.get_option(name, &value, index), 0) << name;
        // Building a std::string from a null pointer is undefined, so a null result becomes a
        // visible text that fails the comparison.
        return value != nullptr ? value : "<null>";
    }
    // Declared before the option object and so destroyed after it, which matters because the
    // option keeps pointers into this one.
    CPSWPluginUSM usm;
    COption option;
};

// Compares with the names asked for, not the names answered. A table walk shows up under its bare
// column name, since its first request starts from there, and a partial name does not match.
bool Heard(const CSwitchSnmpAgent& agent, const std::string& name)
{
    for (const auto& request : agent.heard())
        for (const std::string& heard : request.names)
            if (heard == name)
                return true;
    return false;
}

} // namespace

// The controller text lacks the word Printer, so parsing it fails. Index 104, the fax unit, stands
// behind the controller in the table; that its flag is set proves the walk did not stop at index
// 10. The agent also offers two trays and 1024 kilobytes, yet both options stay 0.
TEST(CPSWDevCommOptionTest, ABadControllerStopsTheRefreshAfterTheDeviceTable)
{
    CSwitchSnmpAgent agent(kSwitchPrinter, 161,
                           PrinterMib({1, 10, 104}, "Controller v1.2.3 - Processor", {4, 4}));
    CBoundOption bound;
    CKeptLog log;
    EXPECT_EQ(bound.option.refresh_options(), -1);
    EXPECT_TRUE(bound.Flag("FAXUnit")) << "the whole table was read";
    EXPECT_EQ(bound.Integer("NumberOfInputTray"), 0) << "later readers did not run";
    EXPECT_EQ(bound.Integer("MemorySizeInKByte"), 0);
    EXPECT_TRUE(log.contains("invalid PrinterROMVersion format"));
    // The first column of the tray walk was not even requested, so the zero tray count does not
    // come from a failed read.
    EXPECT_FALSE(Heard(agent, "1.3.6.1.2.1.43.8.2.1.2"));
}

// Feeds more rows than the object has room for: 50 devices and 20 input trays. The surplus rows
// are not stored, but they are still looked at for the feature flags, so those flags can be true
// for a tray that no index reaches.
TEST(CPSWDevCommOptionTest, TablesKeepTheirFirstRowsAndEveryRowSetsItsFlag)
{
    // 51 devices, only 45 of the disk indexes, no fax unit; 21 trays, the last a manual feed.
    std::vector<int> devices = {1, 10, 45};
    // Adds 48 indexes, 200 to 247, to the three above. The stored fifty thus end with 246, and
    // both 247 and 300 fall outside.
    for (int i = 200; i < 248; ++i)
        devices.push_back(i);
    devices.push_back(300); // the 52nd
    // Twenty trays of type 4 fill the array. The one of type 5 comes 21st and can show itself
    // through its flag alone.
    std::vector<int> trays(20, 4);
    trays.push_back(5);
    CSwitchSnmpAgent agent(
        kSwitchPrinter, 161,
        PrinterMib(devices, "Printer Controller v3.4.5", trays,
                   {{"1.3.6.1.4.1.32473.1.8.74.6.2.1.7.2.101.143.48", kPmsInteger, "-4"},
                    {"1.3.6.1.4.1.32473.2.2.9999.960.101.2.0", kPmsInteger, "-9"}}));
    CBoundOption bound;
    ASSERT_EQ(bound.option.refresh_options(), 0);
    EXPECT_EQ(bound.option.data().device_count, 50);
    EXPECT_FALSE(bound.option.has_device_index(300, nullptr)) << "beyond the fiftieth";
    EXPECT_TRUE(bound.Flag("HardDisk")) << "index 45 alone";
    EXPECT_EQ(bound.Integer("PrinterRomVersionMinor"), 4);
    EXPECT_EQ(bound.Integer("NumberOfInputTray"), 20);
    EXPECT_TRUE(bound.Flag("InTrayMSI")) << "set by the 21st row";
    // The option index counts from 0 and the reported tray index from 1, so place 19 answers 20.
    EXPECT_EQ(bound.Integer("InputTrayIndex", 19), 20);
    // Without the fax unit: no fax request, five device-detail values, fax values 0.
    EXPECT_FALSE(Heard(agent, "1.3.6.1.4.1.32473.1.8.64.4.2.1.5.10.13124141"));
    EXPECT_FALSE(Heard(agent, "1.3.6.1.4.1.32473.1.8.53.13.2.1.6.104.1.1"));
    // Shows that the device details were requested at all, so the absence of the fax detail above
    // means that it was left out on purpose.
    EXPECT_TRUE(Heard(agent, "1.3.6.1.4.1.32473.1.8.53.13.2.1.6.1.1.6"));
    EXPECT_EQ(bound.Integer("FAXType"), 0);
    EXPECT_FALSE(bound.Flag("FAXISDNG4Kit"));
    // Negative or missing private values keep the cleared ones.
    EXPECT_EQ(bound.Integer("MonochromeFreemodeSetting"), 2);
    EXPECT_EQ(bound.Integer("CardifExtPDIInfo2"), 0);
    EXPECT_EQ(bound.Integer("PaperSizeGroupSetting"), 0);
    EXPECT_EQ(bound.Integer("FAXSIPStatus"), 0) << "no index 141";
    // 1024 kilobytes divided by 1024.
    EXPECT_EQ(bound.Integer("MemorySizeInMByte"), 1);

    // A second refresh starts from the cleared state.
    ASSERT_EQ(bound.option.refresh_options(), 0);
    EXPECT_EQ(bound.Integer("NumberOfInputTray"), 20);
}

// GETNEXT answers a missing instance with the one that follows it. A reader that took the answers
// in sequence would move later names up by one tray, so cells have to be matched to their row. The
// trays behind the holes are checked for that reason.
TEST(CPSWDevCommOptionTest, AMissingCellLeavesOnlyItsOwnTrayEmpty)
{
    // The second tray has no name and the third no feed dimension.
    std::vector<CMibRow> mib = PrinterMib({1, 10}, "Printer Controller v1.0.0", {4, 4, 4, 4});
    // Removes the name cell (column 13) of row 2 and the feed dimension (column 6) of row 3. The
    // other cells of those rows stay, so both trays still exist and the count remains 4.
    std::erase_if(mib, [](const CMibRow& row) {
        return row.oid == "1.3.6.1.2.1.43.8.2.1.13.1.2" || row.oid == "1.3.6.1.2.1.43.8.2.1.6.1.3";
    });
    CSwitchSnmpAgent agent(kSwitchPrinter, 161, mib);
    CBoundOption bound;
    ASSERT_EQ(bound.option.refresh_options(), 0);
    ASSERT_EQ(bound.Integer("NumberOfInputTray"), 4);
    // A missing text reads as empty and a missing number as 0, while the filler from PrinterMib is
    // 1. The description of the second tray shows that its neighbouring cell is unharmed.
    const struct
    {
        int32_t tray;
        const char *name, *description;
        int32_t feed;
    } cases[] = {
        {0, "tray.1.1", "tray.1.1", 1},
        {1, "", "tray.1.2", 1},
        {2, "tray.1.3", "tray.1.3", 0},
        {3, "tray.1.4", "tray.1.4", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tray);
        EXPECT_EQ(bound.Text("InputTrayName", c.tray), c.name);
        EXPECT_EQ(bound.Text("InputTrayDescription", c.tray), c.description);
        EXPECT_EQ(bound.Integer("InputTrayMediaDimFeedDirChosen", c.tray), c.feed);
    }
}

// A deeper name still sorts after the one before it, so a walk that checked just for advancing
// names would go on. The limit on sub-identifiers is what ends it.
TEST(CPSWDevCommOptionTest, AnAgentDeepeningItsRowsStopsTheRefreshEarly)
{
    // The device walk is the first; each of its steps costs one request until the names pass
    // what SNMP allows.
    CSwitchSnmpAgent agent(kSwitchPrinter, 161,
                           PrinterMib({1, 10}, "Printer Controller v1.0.0", {4}),
                           {.deepening = true});
    CBoundOption bound;
    // The code of the walk comes back from the refresh unchanged.
    EXPECT_EQ(bound.option.refresh_options(), kPSWWalkOutOfBounds);
    EXPECT_LE(agent.heard().size(), kPmsMaxSubIds);
}

TEST(CPSWDevCommOptionTest, ARequestFailureStopsTheRefreshWithItsCode)
{
    // Requests: sysName, three of the device walk, two of the tray walk; then silence, and
    // the output-tray walk times out.
    CSwitchSnmpAgent agent(kSwitchPrinter, 161,
                           PrinterMib({1, 10}, "Printer Controller v1.0.0", {4}),
                           {.silent_from = 6});
    // The six answered requests have the numbers 0 to 5, so silence from 6 hits the first request
    // of the output-tray walk. Adding or merging a request in refresh_options moves that point,
    // and silent_from has to follow.
    CBoundOption bound;
    CKeptLog log;
    EXPECT_EQ(bound.option.refresh_options(), kPSWTimeout);
    // A failed refresh is not rolled back: what was read before the failure stays readable.
    EXPECT_EQ(bound.Integer("NumberOfInputTray"), 1);
    EXPECT_EQ(bound.Integer("NumberOfOutputTray"), 0);
    EXPECT_TRUE(log.contains("pGetData->get_data()"));
}

// Every option name against the colour data set of snmpsim.
class CPSWOptionNamesTest : public CDataSetAgentTest
{};

// Asks for each option twice or more: with the reader of its type, which must succeed, and with
// readers of other types, which must give -5. Adding an option means adding a row here.
TEST_F(CPSWOptionNamesTest, EveryNameAnswersFromTheColourModel)
{
    CHandle handle;
    ASSERT_EQ(Bind(handle.get(), "colour"), 0);
    int32_t before = -1;
    ASSERT_EQ(PSWGetOptionValueInteger(handle.get(), "MemorySizeInKByte", 0, &before), 0);
    EXPECT_EQ(before, 0) << "nothing read before the refresh";
    ASSERT_EQ(PSWGetOptionValueInteger(handle.get(), "MonochromeFreemodeSetting", 0, &before), 0);
    EXPECT_EQ(before, 2);
    ASSERT_EQ(PSWRefreshOptions(handle.get()), 0);

    using Value = std::variant<std::string, int32_t, bool>;
    // The type held by the variant selects the reader. Text rows spell out std::string because a
    // plain literal also converts to bool. Derived values follow the helpers: 524287 kilobytes
    // give 511 megabytes with the fraction dropped, and the tray measuring 116900 by 82700 keeps
    // size 10000 and direction 1.
    const struct
    {
        const char* name;
        uint16_t index;
        Value value;
    } cases[] = {
        {"PrinterRomVersion", 0, std::string("Printer  Controller v2.11.3 - Processor")},
        {"SysName", 0, std::string("selvane-colour")},
        {"NetWareSAPUnitName", 0, std::string("SELVANE_COLOUR")},
        {"InputTrayName", 0, std::string("Tray 1")},
        {"InputTrayName", 6, std::string(63, 'N')},
        {"InputTrayName", 19, std::string("Bypass tray")},
        {"InputTrayDescription", 5, std::string(255, 'D')},
        {"InputTrayMediaType", 1, std::string("stationery")},
        {"OutputTrayName", 19, std::string("Finisher tray 20")},
        {"MemorySizeInKByte", 0, 524287},
        {"MemorySizeInMByte", 0, 511},
        {"FAXMaxSpeedDial", 0, 1000},
        {"FAXType", 0, 3},
        {"NumberOfInputTray", 0, 20},
        {"InputTrayIndex", 0, 1},
        {"InputTrayType", 19, 5},
        {"InputTrayMaxCapacityInSheets", 0, 500},
        {"InputTrayMaxCapacityInSheets", 4, -1},
        {"InputTrayCurrentLevelInPercent", 0, 50},
        {"InputTrayCurrentLevelInPercent", 1, 0},
        {"InputTrayCurrentLevelInPercent", 2, -1},
        {"InputTrayCurrentLevelInPercent", 3, 150},
        {"InputTrayMediaSize", 0, 25},
        {"InputTrayMediaSize", 2, 10017},
        {"InputTrayMediaSize", 3, 10000},
        {"InputTrayMediaDirection", 0, 3},
        {"InputTrayMediaDirection", 1, 2},
        {"InputTrayMediaDirection", 3, 1},
        {"InputTrayMediaDimFeedDirChosen", 3, 116900},
        {"InputTrayMediaDimXFeedDirChosen", 3, 82700},
        {"NumberOfOutputTray", 0, 20},
        {"PrinterRomVersionMajor", 0, 2},
        {"PrinterRomVersionMinor", 0, 11},
        {"PrinterRomVersionRevision", 0, 3},
        {"FAXSIPStatus", 0, 3},
        {"PaperSizeGroupSetting", 0, 2},
        {"PaperSize8KSetting", 0, 1},
        {"PrintLimitedColorSetting", 0, 1},
        {"UserPromptSetting", 0, 0},
        {"MinPasswordLength", 0, 8},
        {"MonochromeFreemodeSetting", 0, 0},
        {"EmbeddedFAXServiceStatus", 0, 1},
        {"CardifExtPDIInfo1", 0, 11},
        {"CardifExtPDIInfo2", 0, 22},
        {"CardifExtPDIInfo3", 0, 0},
        {"CardifExtPDIInfo4", 0, 44},
        {"CardifExtPDIInfo5", 0, 55},
        {"Scanner", 0, true},
        {"Copier", 0, true},
        {"FAXUnit", 0, true},
        {"HardDisk", 0, true},
        {"DuplexModule", 0, true},
        {"OffsetCatch", 0, true},
        {"InTrayMSI", 0, true},
        {"InTrayExistHCF", 0, true},
        {"InTrayExistHCF2", 0, true},
        {"InTrayExistTTM", 0, true},
        {"InTrayExistHCFA3", 0, true},
        {"InTrayExistHCFPF35", 0, true},
        {"InTrayExistHCFPF32", 0, true},
        {"InTrayExistHCFPF31", 0, false},
        {"OutputOffsetStacking", 0, false},
        {"OutputOffsetStacking", 1, true},
        {"FAXISDNG4Kit", 0, true},
        {"FAXLineSwitchKit", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        uint32_t unsignedValue = 0;
        // None of the listed options answers as unsigned, so this check stands outside the
        // branches.
        EXPECT_EQ(PSWGetOptionValueUInteger(handle.get(), c.name, c.index, &unsignedValue), -5);
        if (const auto* text = std::get_if<std::string>(&c.value)) {
            // The call takes no buffer length, so the caller must provide for the longest text.
            // The 255-character description needs all 256 bytes.
            char buffer[256];
            // Filled with a letter, so that a missing terminator shows up as extra characters in
            // the comparison.
            std::memset(buffer, 'x', sizeof buffer);
            ASSERT_EQ(PSWGetOptionValueString(handle.get(), c.name, c.index, buffer), 0);
            EXPECT_EQ(std::string(buffer), *text);
            int32_t value = 0;
            EXPECT_EQ(PSWGetOptionValueInteger(handle.get(), c.name, c.index, &value), -5);
        } else if (const auto* number = std::get_if<int32_t>(&c.value)) {
            int32_t value = -99;
            ASSERT_EQ(PSWGetOptionValueInteger(handle.get(), c.name, c.index, &value), 0);
            EXPECT_EQ(value, *number);
            int16_t flag = 0;
            EXPECT_EQ(PSWGetOptionValueBoolean(handle.get(), c.name, c.index, &flag), -5);
        } else {
            // Starts at neither 0 nor 1, so an output that was not written cannot pass as a
            // boolean.
            int16_t flag = 7;
            ASSERT_EQ(PSWGetOptionValueBoolean(handle.get(), c.name, c.index, &flag), 0);
            EXPECT_EQ(flag, std::get<bool>(c.value) ? 1 : 0);
            char buffer[256];
            EXPECT_EQ(PSWGetOptionValueString(handle.get(), c.name, c.index, buffer), -5);
        }
    }
}

// A difference in case or a trailing blank makes a name unknown. An unknown name and a known name
// of another type share the code -5, while a tray index past the count gives -11.
TEST_F(CPSWOptionNamesTest, NamesAreExactAndTrayIndexesChecked)
{
    CHandle handle;
    ASSERT_EQ(Bind(handle.get(), "colour"), 0);
    ASSERT_EQ(PSWRefreshOptions(handle.get()), 0);
    char buffer[256] = "untouched";
    int32_t value = 77;
    int16_t flag = 7;
    // The calls run while this array is initialised, before the first comparison. The three
    // outputs are shared by the rows, and the checks at the end show that none of the failing
    // calls wrote to them.
    const struct
    {
        int32_t status, expected;
    } cases[] = {
        {PSWGetOptionValueString(handle.get(), "sysname", 0, buffer), -5},
        {PSWGetOptionValueString(handle.get(), "SysName ", 0, buffer), -5},
        {PSWGetOptionValueInteger(handle.get(), "SysName", 0, &value), -5},
        {PSWGetOptionValueString(handle.get(), "InputTrayName", 20, buffer), -11},
        {PSWGetOptionValueString(handle.get(), "OutputTrayName", 20, buffer), -11},
        {PSWGetOptionValueInteger(handle.get(), "InputTrayType", 65535, &value), -11},
        {PSWGetOptionValueBoolean(handle.get(), "OutputOffsetStacking", 20, &flag), -11},
        {PSWGetOptionValueBoolean(handle.get(), "", 0, &flag), -5},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].status, cases[i].expected) << i;
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(value, 77);
    EXPECT_EQ(flag, 7);
}

namespace {

constexpr const char* kMissingCell = "1.3.6.1.2.1.43.8.2.1.13.1.2"; // prtInputName of tray 2

// snmpsim over the data sets and "colourhole", the colour data set without one cell.
class CHoleSnmpSim : public NPmsTest::CSnmpSim
{
public:
    CHoleSnmpSim() : CSnmpSim("snmpsim-hole", QVPF_SOURCE_DIR "/tests/devmgmt/data")
    {
        // Without an installed snmpsim there is nothing to start, so the data set is not written
        // either.
        if (!m_installed)
            return;
        std::ifstream in(QVPF_SOURCE_DIR "/tests/devmgmt/data/colour.snmprec");
        std::ofstream out(m_folder / "data" / "colourhole.snmprec");
        // A record line starts with its OID and a bar. Including the bar in the prefix keeps
        // similar rows: without it, the name of tray 20, whose OID begins with the same
        // characters, would be dropped too.
        for (std::string line; std::getline(in, line);)
            if (line.rfind(std::string(kMissingCell) + "|", 0) != 0)
                out << line << '\n';
        // Closed before the start, so that the buffered lines are on disk when snmpsim opens the
        // file.
        out.close();
        start("--logging-method=null");
    }
};

class PSWMissingCellTest : public CDataSetAgentTest
{
protected:
    // Hides the set-up of the base fixture and puts the agent with the extra data set in its
    // place. The statics belong to the base and are shared with the other suites built on it, so
    // the ready mark of an earlier agent has to be cleared.
    static void SetUpTestSuite()
    {
        s_agent = std::make_unique<CHoleSnmpSim>();
        s_ready = false;
    }

    // Every tray option and every input-tray record of the data set, one "what=value" each.
    static std::vector<std::string> Trays(const char* community)
    {
        // The order of the entries is fixed, because the test compares two of these lists position
        // by position.
        std::vector<std::string> out;
        CHandle handle;
        EXPECT_EQ(Bind(handle.get(), community), 0);
        EXPECT_EQ(PSWRefreshOptions(handle.get()), 0);
        for (uint16_t i = 0; i < 20; ++i) {
            const std::string at = "[" + std::to_string(i) + "]";
            for (const char* name :
                 {"InputTrayName", "InputTrayDescription", "InputTrayMediaType"}) {
                char text[256] = {};
                EXPECT_EQ(PSWGetOptionValueString(handle.get(), name, i, text), 0);
                out.push_back(name + at + "=" + text);
            }
            for (const char* name :
                 {"InputTrayIndex", "InputTrayType", "InputTrayMaxCapacityInSheets",
                  "InputTrayCurrentLevelInPercent", "InputTrayMediaSize", "InputTrayMediaDirection",
                  "InputTrayMediaDimFeedDirChosen", "InputTrayMediaDimXFeedDirChosen"}) {
                int32_t value = 0;
                EXPECT_EQ(PSWGetOptionValueInteger(handle.get(), name, i, &value), 0);
                out.push_back(name + at + "=" + std::to_string(value));
            }
        }
        int32_t count = 0;
        EXPECT_EQ(PSWGetNumberOfInputTrayInfo(handle.get(), &count), 0);
        // The records are fetched through another group of calls than the options above, so a hole
        // is checked on both ways out.
        for (int32_t i = 0; i < count; ++i) {
            PSWInputTrayInfo tray{};
            EXPECT_EQ(PSWGetInputTrayInfo(handle.get(), i, &tray), 0);
            const std::string at = "record[" + std::to_string(i) + "].";
            // The numbers are labelled by position: "record[1].7" is max_capacity. Inserting a
            // field in the middle renames those behind it.
            const int32_t numbers[] = {tray.type,
                                       tray.dim_unit,
                                       tray.media_dim_feed_declared,
                                       tray.media_dim_xfeed_declared,
                                       tray.media_dim_feed_chosen,
                                       tray.media_dim_xfeed_chosen,
                                       tray.capacity_unit,
                                       tray.max_capacity,
                                       tray.current_level,
                                       tray.status};
            for (size_t n = 0; n < std::size(numbers); ++n)
                out.push_back(at + std::to_string(n) + "=" + std::to_string(numbers[n]));
            out.push_back(at + "media_name=" + tray.media_name);
            out.push_back(at + "name=" + tray.name);
            out.push_back(at + "description=" + tray.description);
            out.push_back(at + "media_type=" + tray.media_type);
            out.push_back(at + "media_color=" + tray.media_color);
        }
        return out;
    }
};

} // namespace

TEST_F(PSWMissingCellTest, OneMissingCellChangesOnlyItself)
{
    const std::vector<std::string> whole = Trays("colour");
    const std::vector<std::string> holed = Trays("colourhole");
    // Must stop the test on a difference, since the loop below indexes both lists with the length
    // of one.
    ASSERT_EQ(holed.size(), whole.size());
    std::vector<std::string> changed;
    for (size_t i = 0; i < whole.size(); ++i)
        if (holed[i] != whole[i])
            changed.push_back(whole[i] + " -> " + holed[i]);
    // The same cell appears twice, once as an option and once in the record. Both carry index 1,
    // the second tray. A third entry would mean that the hole had spread.
    EXPECT_EQ(changed, (std::vector<std::string>{"InputTrayName[1]=Tray 2 -> InputTrayName[1]=",
                                                 "record[1].name=Tray 2 -> record[1].name="}));
}
