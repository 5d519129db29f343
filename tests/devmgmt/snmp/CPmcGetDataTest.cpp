// The get-data object: set-up, the readers, SET, and column walks against agents on the
// machine's datagram switch and against snmpd and snmpsim on loopback.
#include "devmgmt/snmp/CPmcGetData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "devmgmt/net/DataGramSocket.h"
#include "devmgmt/snmp/CPmsVarBind.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/net/CPmcSocketService.h"
#include "devmgmt/net/NPmcSocketAPI.h"
#include "devmgmt/net/PmcNetStatus.h"
#include "platform/emu/EmuNet.h"
#include "platform/emu/EmuSock.h"
#include "platform/emu/EmuTime.h"
#include "tests/devmgmt/snmp/AgentProcessSupport.h"
#include "tests/devmgmt/snmp/SwitchAgentSupport.h"

using namespace NPmsTest;

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

constexpr const char* kPrinter = "127.0.0.5"; // an agent of the switch
// Stem of the table's names. A column number and then a row index are appended, so
// 1.3.6.1.2.1.25.3.2.1.3.45 names the description of row 45.
constexpr const char* kDevice = "1.3.6.1.2.1.25.3.2.1";

// With the default of no retries a request goes out once, which is why later tests can expect an
// exact number of requests at the agent. The init check is an EXPECT because a fatal gtest
// assertion cannot be used in a function that returns a value, so the object comes back even when
// init fails.
Owned<CPmcGetData> GetDataAt(const char* address, uint16_t port = 161, int32_t timeout_ms = 500,
                             int32_t retries = 0, const char* community = nullptr)
{
    Owned<CPmcGetData> object(pmc_create_get_data(nullptr));
    // The community goes in before init, which builds the target from the text held at that
    // moment.
    if (community != nullptr)
        object->set_community(community);
    EXPECT_EQ(object->init(address, EProtocol::IPv4, port, 0, nullptr, timeout_ms, retries, 0), 0);
    return object;
}

// The hrDeviceTable of a printer: indexes whose text order is not their numeric order.
std::vector<CMibRow> DeviceTable()
{
    std::vector<CMibRow> mib;
    // As text these indexes sort 1, 10, 102, 45, 9. A walk that took text order for agent order
    // would see 9 -> 10 as a step backwards and end after two rows.
    for (const int index : {1, 9, 10, 45, 102}) {
        const std::string i = std::to_string(index);
        mib.push_back({std::string(kDevice) + ".1." + i, kPmsInteger, i});
        mib.push_back({std::string(kDevice) + ".3." + i, kPmsOctetString, "device " + i});
    }
    // The one name beyond the table. It gives a walk of the description column something to run
    // into after row 102, and it serves other tests as a single INTEGER that reads 3.
    mib.push_back({"1.3.6.1.2.1.25.3.5.1.1.1", kPmsInteger, "3"});
    return mib;
}

// Both columns are kept without an index, as a walk starts from the bare column name and the agent
// answers with the first row below it.
const std::string kIndexColumn = std::string(kDevice) + ".1";
const std::string kDescrColumn = std::string(kDevice) + ".3";

// Walks the index and description columns of the device table at kPrinter into rows.
int32_t WalkDevices(Owned<CPmsPduList>& rows)
{
    // The index column is added first and is also the column handed to get_data, so it decides
    // where the walk ends while the description column follows along. The get-data object dies on
    // return, but the rows stay valid in the caller's list.
    Owned<CPmcGetData> object = GetDataAt(kPrinter);
    EXPECT_EQ(object->add_oid_string(kIndexColumn.c_str(), false), 0);
    EXPECT_EQ(object->add_oid_string(kDescrColumn.c_str(), false), 0);
    rows.reset(pms_create_pdu_list(nullptr));
    return object->get_data(rows.get(), kIndexColumn.c_str());
}

// A binding that is not there reads as an empty name, so a short row shows up as a failed
// comparison and not as a crash.
std::string NameAt(const IPmsPdu& pdu, uint64_t index)
{
    const CPmsVarBind* bind = pdu.get_var_binds()->at(index);
    return bind != nullptr ? bind->get_oid()->text() : "";
}

// A missing binding, a binding without a value and an empty text all give "". Tests that must tell
// them apart look at the binding itself.
std::string ValueAt(const IPmsPdu& pdu, uint64_t index)
{
    const CPmsVarBind* bind = pdu.get_var_binds()->at(index);
    return bind != nullptr && bind->get_value() != nullptr ? text_of(*bind->get_value()) : "";
}

std::vector<std::string> FirstValues(CPmsPduList& rows)
{
    std::vector<std::string> values;
    auto* at = rows.new_iterator(nullptr);
    // The iterator is moved first and read afterwards; current() gives null once the last row is
    // passed, and for an empty list at once, so the result is then empty.
    for (IPmsPdu* row = rows.current(at); row != nullptr; rows.next(at), row = rows.current(at))
        values.push_back(ValueAt(*row, 0));
    // The position belongs to the list and has to be handed back to the same list. The row
    // pointers do not depend on it.
    rows.release_iterator(at);
    return values;
}

} // namespace

TEST(CPmcGetDataTest, InitSizesMessagesByAddressKind)
{
    const struct
    {
        const char* address;
        EProtocol kind;
        uint32_t asked;
        // Zero asks for the default and a larger wish is cut to the limit of the address kind:
        // 2000 becomes 1400 on IPv4 and 5000 becomes 546 on IPX. A smaller wish stands, as the 600
        // on IPv6 shows.
        uint64_t expected;
    } cases[] = {
        {"127.0.0.1", EProtocol::IPv4, 0, 1400},
        {"127.0.0.1", EProtocol::IPv4, 2000, 1400},
        {"0000000a:000000000001", EProtocol::IPX, 5000, 546},
        {"0000000a:000000000001", EProtocol::IPX, 0, 546},
        {"::1", EProtocol::IPv6, 600, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Owned<CPmcGetData> object(pmc_create_get_data(nullptr));
        ASSERT_EQ(object->init(c.address, c.kind, 161, 0, nullptr, 100, 0, c.asked), 0);
        EXPECT_EQ(object->get_target()->get_max_message_size(), c.expected);
        EXPECT_EQ(object->get_target()->get_address()->get_protocol(), c.kind);
    }
    Owned<CPmcGetData> object(pmc_create_get_data(nullptr));
    EXPECT_EQ(object->init(nullptr, EProtocol::IPv4, 161, 0, nullptr, 100, 0, 0), kPmsBadArgument);
    // An object is set up once. The second init is refused even though its arguments are the same
    // valid ones.
    Owned<CPmcGetData> twice = GetDataAt("127.0.0.1");
    EXPECT_EQ(twice->init("127.0.0.1", EProtocol::IPv4, 161, 0, nullptr, 100, 0, 0),
              kPmsBadArgument);
}

TEST(CPmcGetDataTest, SnmpModeChoosesTheTarget)
{
    // Mode 0, mode 1 and the unknown -1 all end in a community target of version 0, so a mode
    // outside the known ones is no error.
    for (const int32_t mode : {0, 1, -1}) {
        SCOPED_TRACE(mode);
        Owned<CPmcGetData> object(pmc_create_get_data(nullptr));
        object->set_community("private");
        ASSERT_EQ(object->init("127.0.0.1", EProtocol::IPv4, 161, mode, nullptr, 250, 2, 0), 0);
        auto* target = dynamic_cast<CPmsCommunityTarget*>(object->get_target());
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->get_version(), 0);
        EXPECT_STREQ(target->get_community(), "private");
        EXPECT_EQ(target->get_timeout(), 250);
        EXPECT_EQ(target->get_retries(), 2);
    }
    // One character over the limit of 32, the shortest name that is refused.
    const std::string long_name(33, 'u');
    for (const std::string& name : {std::string("operator"), long_name}) {
        SCOPED_TRACE(name);
        // The struct holds pointers into name, which lives until the end of the loop pass and so
        // outlasts the init call that reads them.
        const PmcUsmData usm{name.c_str(), 3, 2, 1, "auth pass", "priv pass", "ctx"};
        Owned<CPmcGetData> object(pmc_create_get_data(nullptr));
        // Init still returns 0 for the overlong name. The refusal can be seen only in the empty
        // user name of the target, while the level and the context are set as usual.
        ASSERT_EQ(object->init("127.0.0.1", EProtocol::IPv4, 161, 2, &usm, 250, 1, 0), 0);
        auto* target = dynamic_cast<CPmsUsmTarget*>(object->get_target());
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->get_version(), 2);
        // A user name over 32 characters is refused and the target keeps its empty one.
        EXPECT_STREQ(target->get_user_name(), name.size() > 32 ? "" : "operator");
        EXPECT_EQ(target->get_security_level(), 3);
        EXPECT_STREQ(target->get_context_name(), "ctx");
    }
}

TEST(CPmcGetDataTest, AddedVariablesNameTheirInstance)
{
    Owned<CPmcGetData> object = GetDataAt("127.0.0.1");
    // The true flag appends the instance 0 of a scalar, giving 1.3.6.1.2.1.1.2.0. With false the
    // name is sent as written, as walks and table cells need.
    EXPECT_EQ(object->add_oid_string("1.3.6.1.2.1.1.2", true), 0);
    EXPECT_EQ(object->add_oid_string("1.3.6.1.2.1.25.3.2.1.1", false), 0);
    // An empty name with the instance added becomes plain "0", without a leading dot.
    EXPECT_EQ(object->add_oid_string("", true), 0);
    EXPECT_EQ(object->add_oid_string("1..3", true), kPmsBadArgument);
    // The instance is joined to the name with a dot, and a null instance leaves the name alone.
    // The number becomes an INTEGER value in both cases.
    EXPECT_EQ(object->add_oid_value("1.3.6.1.4.1.32473.1.8.76.3.2.1.1", "101.2.65.66", 1414), 0);
    EXPECT_EQ(object->add_oid_value("1.3.6.1.2.1.1.7", nullptr, -5), 0);
    EXPECT_EQ(object->add_oid_value("1..3", "1", 1), kPmsBadArgument);
    const IPmsPdu& pdu = *object->get_pdu();
    // Seven calls but five bindings: the two malformed names were refused without leaving a
    // half-made binding behind.
    ASSERT_EQ(pdu.get_var_binds()->count(), 5u);
    const char* names[] = {"1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.25.3.2.1.1", "0",
                           "1.3.6.1.4.1.32473.1.8.76.3.2.1.1.101.2.65.66", "1.3.6.1.2.1.1.7"};
    const char* values[] = {"", "", "", "1414", "-5"};
    for (uint64_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(NameAt(pdu, i), names[i]);
        const IPmsValue* value = pdu.get_var_binds()->at(i)->get_value();
        ASSERT_NE(value, nullptr);
        // The first three came from add_oid_string and carry the null value of a question. The two
        // from add_oid_value carry the number to be set.
        EXPECT_EQ(value->type(), i < 3 ? kPmsNullType : kPmsInteger);
        if (i >= 3) {
            EXPECT_EQ(text_of(*value), values[i]);
        }
    }

    // There is no request to add to before init, so adding and reading are both refused with the
    // argument error.
    Owned<CPmcGetData> fresh(pmc_create_get_data(nullptr));
    EXPECT_EQ(fresh->add_oid_string("1.3.6", true), kPmsBadArgument) << "before init";
    int32_t value = 0;
    EXPECT_EQ(fresh->get_integer(&value), kPmsBadArgument);
}

TEST(CPmcGetDataTest, CommunityAndDeviceTextsAreCutAtTheirCapacity)
{
    const std::string long_text(300, 'x');
    CSwitchSnmpAgent agent(kPrinter, 161,
                           {{"1.3.6.1.2.1.1.1.0", kPmsOctetString, long_text},
                            {"1.3.6.1.2.1.1.5.0", kPmsOctetString, ""},
                            {"1.3.6.1.2.1.1.2.0", kPmsObjectIdType, "1.3.6.1.4.1.32473.2.1"}});
    const struct
    {
        const char* oid;
        // The capacity counts the closing zero: 16 keeps 15 characters, 1 leaves room for the zero
        // alone and gives "", and 17 keeps the first 16 characters of the object identifier.
        size_t capacity;
        std::string expected; // what the first 17 bytes of the destination then read
    } cases[] = {
        {"1.3.6.1.2.1.1.1", 16, std::string(15, 'x')},
        {"1.3.6.1.2.1.1.1", 1, ""},
        {"1.3.6.1.2.1.1.5", 16, "untouched"}, // an empty text leaves it as it was
        {"1.3.6.1.2.1.1.2", 17, "1.3.6.1.4.1.3247"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oid);
        Owned<CPmcGetData> object = GetDataAt(kPrinter);
        ASSERT_EQ(object->add_oid_string(c.oid, true), 0);
        char destination[32];
        // The filler makes an overrun visible. The largest capacity is 17, which covers bytes 0 to
        // 16, so byte 17 must still hold its '#' in every case.
        std::memset(destination, '#', sizeof destination);
        std::strcpy(destination, "untouched");
        // The code is 0 in all four cases, for a cut text and for an empty one too. A caller who
        // must notice an empty answer has to prepare the destination beforehand.
        ASSERT_EQ(object->get_string(destination, c.capacity), 0);
        EXPECT_EQ(std::string(destination), c.expected);
        EXPECT_EQ(destination[17], '#') << "nothing written past the capacity";
    }

    // The community field keeps 255 characters of a longer text.
    Owned<CPmcGetData> object(pmc_create_get_data(nullptr));
    // 300 characters go in and the first 255 reach the target. The cut is silent, as set_community
    // reports nothing here and init succeeds.
    object->set_community(long_text.c_str());
    ASSERT_EQ(object->init("127.0.0.1", EProtocol::IPv4, 161, 0, nullptr, 100, 0, 0), 0);
    auto* target = dynamic_cast<CPmsCommunityTarget*>(object->get_target());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(std::string(target->get_community()), long_text.substr(0, 255));
}

TEST(CPmcGetDataTest, ReadersGiveTheIntegerViewAndMissingBindings)
{
    CSwitchSnmpAgent agent(kPrinter, 161,
                           {{"1.3.6.1.2.1.1.7.0", kPmsInteger, "-5"},
                            {"1.3.6.1.2.1.43.11.1.1.9.1.1", kPmsGauge32Type, "64"},
                            {"1.3.6.1.2.1.1.1.0", kPmsOctetString, "12"}});
    int32_t value = 0;
    Owned<CPmcGetData> integer = GetDataAt(kPrinter);
    // One object is made per question, because a reader sends whatever variables the object has
    // collected.
    ASSERT_EQ(integer->add_oid_string("1.3.6.1.2.1.1.7", true), 0);
    ASSERT_EQ(integer->get_integer(&value), 0);
    EXPECT_EQ(value, -5);
    Owned<CPmcGetData> gauge = GetDataAt(kPrinter);
    ASSERT_EQ(gauge->add_oid_string("1.3.6.1.2.1.43.11.1.1.9.1.1", false), 0);
    // A Gauge32 of 64 is a good answer, so the code is 0, but the number given is -1. The code
    // alone does not tell this from an INTEGER that really is -1.
    ASSERT_EQ(gauge->get_integer(&value), 0);
    EXPECT_EQ(value, -1) << "only INTEGER has a number";

    // Three asked of an answer of two: the two stay, the third is untouched.
    Owned<CPmcGetData> several = GetDataAt(kPrinter);
    ASSERT_EQ(several->add_oid_string("1.3.6.1.2.1.1.7", true), 0);
    ASSERT_EQ(several->add_oid_string("1.3.6.1.2.1.1.1", true), 0);
    // The nines mark what the reader has not written. The OCTET STRING "12" is not parsed as a
    // number and overwrites its nine with -1, whereas the third keeps its 9.
    int32_t values[3] = {9, 9, 9};
    EXPECT_EQ(several->get_integers(values, 3), kPmcNoVarBind);
    EXPECT_EQ(values[0], -5);
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(values[2], 9);

    Owned<CPmcGetData> none = GetDataAt(kPrinter);
    EXPECT_EQ(none->get_integer(&value), kPmcNoVarBind) << "a GET of nothing";
}

TEST(CPmcGetDataTest, SetAnswersByTheErrorStatus)
{
    const std::string job = "1.3.6.1.4.1.32473.1.8.76.3.2.1.1.101.2.65.66";
    // The fourth field of the job row makes it writable. The other row leaves it out, so a SET on
    // it is answered with readOnly.
    CSwitchSnmpAgent agent(
        kPrinter, 161, {{job, kPmsInteger, "0", true}, {"1.3.6.1.2.1.1.7.0", kPmsInteger, "72"}});
    const struct
    {
        const char* oid;
        const char* instance;
        // Of the two refusals only noSuchName turns into a failure code. A SET refused as readOnly
        // returns 0 just like one that worked, so a caller who needs to know must read the error
        // status of the PDU.
        int32_t code;
    } cases[] = {
        {"1.3.6.1.4.1.32473.1.8.76.3.2.1.1", "101.2.65.66", 0},
        {"1.3.6.1.2.1.1.7", "0", 0},              // readOnly (4)
        {"1.3.6.1.2.1.1.99", "0", kPmcNoVarBind}, // noSuchName (2)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oid);
        Owned<CPmcGetData> object = GetDataAt(kPrinter);
        ASSERT_EQ(object->add_oid_value(c.oid, c.instance, 1414), 0);
        EXPECT_EQ(object->set_data(), c.code);
    }
    // Proof from the agent's side that the first SET took effect, which the code 0 could not give.
    EXPECT_EQ(agent.value_of(job), "1414");
    EXPECT_EQ(agent.heard().at(0).type, kPmsPduSet);
}

TEST(CPmcGetDataTest, WalkCollectsRowsInTheNumericOrderOfTheirNames)
{
    CSwitchSnmpAgent agent(kPrinter, 161, DeviceTable());
    Owned<CPmsPduList> rows;
    ASSERT_EQ(WalkDevices(rows), 0);
    // 45 -> 102 and 9 -> 10 go on, as agents order names.
    EXPECT_EQ(FirstValues(*rows), (std::vector<std::string>{"1", "9", "10", "45", "102"}));
    auto* at = rows->new_iterator(nullptr);
    IPmsPdu* fourth = nullptr;
    // The row is read before each move, so the passes with i from 0 to 3 read rows 1, 9, 10 and
    // 45, and the last one read stays in fourth.
    for (int i = 0; i < 4; ++i, rows->next(at))
        fourth = rows->current(at);
    // Releasing the iterator leaves the row usable, since the list owns it.
    rows->release_iterator(at);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(NameAt(*fourth, 1), kDescrColumn + ".45");
    EXPECT_EQ(ValueAt(*fourth, 1), "device 45");
    // Each step asks from the names the previous answer gave; the sixth leaves the column.
    const std::vector<CHeard> heard = agent.heard();
    // Five answers gave the five rows. The sixth request asks from index .102, and the next name
    // the agent holds is the description of row 1, which lies outside the index column.
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard[0].names, (std::vector<std::string>{kIndexColumn, kDescrColumn}));
    EXPECT_EQ(heard[5].names[0], kIndexColumn + ".102");
    EXPECT_EQ(heard[5].type, kPmsPduGetNext);
    // The whole walk leaves from one socket.
    for (const CHeard& step : heard)
        EXPECT_EQ(step.from_port, heard[0].from_port);
}

TEST(CPmcGetDataTest, WalkAsksWithNullValuesHoweverLongTheRowsAre)
{
    // Each value nearly fills a message: sent back, it would not fit a request.
    const std::string column = "1.3.6.1.2.1.43.8.2.1.18";
    // With the 1400 byte limit of an IPv4 target, 1380 characters leave only 20 bytes for the name
    // and all the message framing, too few for a request that echoed the value.
    const std::string text(1380, 'd');
    CSwitchSnmpAgent agent(kPrinter, 161,
                           {{column + ".1.1", kPmsOctetString, text},
                            {column + ".1.2", kPmsOctetString, text},
                            {"1.3.6.1.2.1.43.8.2.1.19.1.1", kPmsInteger, "0"}});
    Owned<CPmcGetData> object = GetDataAt(kPrinter);
    ASSERT_EQ(object->add_oid_string(column.c_str(), false), 0);
    Owned<CPmsPduList> rows(pms_create_pdu_list(nullptr));
    ASSERT_EQ(object->get_data(rows.get(), column.c_str()), 0);
    EXPECT_EQ(FirstValues(*rows), (std::vector<std::string>{text, text}));
    const std::vector<CHeard> heard = agent.heard();
    // One request from the bare column, one from each of the two rows. The last is answered from
    // the next column and ends the walk.
    ASSERT_EQ(heard.size(), 3u);
    for (const CHeard& request : heard)
        EXPECT_EQ(request.value_types, std::vector<int32_t>{kPmsNullType});
}

TEST(CPmcGetDataTest, WalkAsksEveryColumnFromTheRowOfTheFirst)
{
    // Row 9 has no description: the second column answers it with row 10's, then falls in line.
    std::vector<CMibRow> mib = DeviceTable();
    // Only the description is taken out. Index 9 stays, so the first column still has five rows
    // and the walk keeps its length.
    std::erase_if(mib, [](const CMibRow& row) { return row.oid == kDescrColumn + ".9"; });
    CSwitchSnmpAgent agent(kPrinter, 161, mib);
    Owned<CPmsPduList> rows;
    ASSERT_EQ(WalkDevices(rows), 0);
    const std::string& index = kIndexColumn;
    const std::string& description = kDescrColumn;
    std::vector<std::string> cells;
    auto* at = rows->new_iterator(nullptr);
    for (IPmsPdu* row = rows->current(at); row != nullptr; rows->next(at), row = rows->current(at))
        cells.push_back(NameAt(*row, 1) + "=" + ValueAt(*row, 1));
    rows->release_iterator(at);
    // Request 1 asks both columns from row 1 and gets index 9 together with description 10.
    // Request 2 asks both from row 9 and gets 10 and 10. So description 10 appears twice, and the
    // name of a cell, not its place in the list, tells which row it belongs to.
    EXPECT_EQ(cells, (std::vector<std::string>{
                         description + ".1=device 1", description + ".10=device 10",
                         description + ".10=device 10", description + ".45=device 45",
                         description + ".102=device 102"}));
    const std::vector<CHeard> heard = agent.heard();
    ASSERT_EQ(heard.size(), 6u);
    // The name asked for is description .9, although the previous answer named .10. The row part
    // of the first column was put behind the second column, and asking from .10 instead would have
    // left the two columns one row apart to the end.
    EXPECT_EQ(heard[2].names, (std::vector<std::string>{index + ".9", description + ".9"}));
    EXPECT_EQ(heard[3].names, (std::vector<std::string>{index + ".10", description + ".10"}));
}

using CPmcGetDataWalkTest = CCodecLogTest;

TEST_F(CPmcGetDataWalkTest, SurplusBindingsOfAnAnswerAreIgnored)
{
    // The fixture gives access to the log through messages(), which the last check of this test
    // reads.
    CSwitchSnmpAgent agent(kPrinter, 161, DeviceTable(), {.surplus = 3});
    Owned<CPmsPduList> rows;
    ASSERT_EQ(WalkDevices(rows), 0);
    EXPECT_EQ(FirstValues(*rows), (std::vector<std::string>{"1", "9", "10", "45", "102"}));
    auto* at = rows->new_iterator(nullptr);
    // The rows are cut to the two columns asked for before they are stored, so extra bindings do
    // not reach the caller.
    for (IPmsPdu* row = rows->current(at); row != nullptr; rows->next(at), row = rows->current(at))
        EXPECT_EQ(row->get_var_binds()->count(), 2u);
    rows->release_iterator(at);
    // Every step asks for the two columns, from the first two names of the answer.
    const std::vector<CHeard> heard = agent.heard();
    ASSERT_EQ(heard.size(), 6u);
    for (const CHeard& request : heard)
        EXPECT_EQ(request.names.size(), 2u);
    EXPECT_EQ(heard[5].names[1], kDescrColumn + ".102");
    const std::vector<std::string> lines = messages();
    // One line is expected for a walk of six requests, so a talkative agent does not fill the log
    // with the same message at each step.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("surplus") != std::string::npos;
                            }),
              1);
}

TEST(CPmcGetDataTest, WalkEndsWhereTheAgentStops)
{
    const std::string column = std::string(kDevice) + ".3";
    const struct
    {
        const char* what;
        // An empty set of faults is an agent that behaves. Each case names only the one behaviour
        // it changes.
        CAgentFaults faults;
        std::string walked;
        std::vector<std::string> rows;
        size_t requests;
    } cases[] = {
        {"noSuchName past the end", {}, "1.3.6.1.2.1.25.3.5.1.1", {"3"}, 2},
        {"endOfMibView past the end",
         {.end_of_mib_view = true},
         "1.3.6.1.2.1.25.3.5.1.1",
         {"3"},
         2},
        {"a repeated name", {.repeat_from = column + ".9"}, column, {"device 1", "device 9"}, 3},
        {"the first answer leaves the column", {}, std::string(kDevice) + ".2", {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSwitchSnmpAgent agent(kPrinter, 161, DeviceTable(), c.faults);
        Owned<CPmcGetData> object = GetDataAt(kPrinter);
        ASSERT_EQ(object->add_oid_string(c.walked.c_str(), false), 0);
        Owned<CPmsPduList> rows(pms_create_pdu_list(nullptr));
        EXPECT_EQ(object->get_data(rows.get(), c.walked.c_str()), 0);
        EXPECT_EQ(FirstValues(*rows), c.rows);
        EXPECT_EQ(agent.heard().size(), c.requests);
    }
}

TEST(CPmcGetDataTest, WalkOfAnEndlessColumnStopsAtTheRowLimit)
{
    const std::string column = "1.3.6.1.4.1.32473.1.8.59.6.1.1.4";
    CSwitchSnmpAgent agent(kPrinter, 161, {}, {.endless_column = column});
    Owned<CPmcGetData> object = GetDataAt(kPrinter);
    ASSERT_EQ(object->add_oid_string(column.c_str(), false), 0);
    Owned<CPmsPduList> rows(pms_create_pdu_list(nullptr));
    // Unlike an ordinary end this one is reported, but the rows up to the limit remain in the
    // list, so a caller can find data there next to a failure code.
    EXPECT_EQ(object->get_data(rows.get(), column.c_str()), kPmcWalkOutOfBounds);
    EXPECT_EQ(rows->size(), kPmcMaxWalkRows);
}

TEST(CPmcGetDataTest, HostileWalksEndWithinTheirBounds)
{
    const std::string table = "1.3.6.1.2.1.43.8.2.1";
    const struct
    {
        const char* what;
        CAgentFaults faults;
        std::vector<int> columns;
    } cases[] = {
        // Each answer one level deeper: names soon too long for a request, split ever more.
        {"deepening rows", {.deepening = true}, {2, 3, 6, 7, 8, 9, 10, 13, 18, 21}},
        // One row more each time, and every request of more than one name refused as too big.
        {"endless rows, each split",
         {.too_big_above = 1, .endless_column = table + ".2"},
         {2, 3, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSwitchSnmpAgent agent(kPrinter, 161, {}, c.faults);
        Owned<CPmcGetData> object = GetDataAt(kPrinter);
        for (const int column : c.columns)
            ASSERT_EQ(object->add_oid_string((table + "." + std::to_string(column)).c_str(), false),
                      0);
        Owned<CPmsPduList> rows(pms_create_pdu_list(nullptr));
        // The walk is given up with the same code as at the row limit, whether it was the names or
        // the number of requests that went beyond the bounds.
        EXPECT_EQ(object->get_data(rows.get(), (table + ".2").c_str()), kPmcWalkOutOfBounds);
        EXPECT_LT(rows->size(), kPmsMaxSubIds);
        // On average one request per column and row, and the step that went beyond: at most
        // 2n - 1 more.
        EXPECT_LE(agent.heard().size(), c.columns.size() * (rows->size() + 4));
    }
}

TEST(CPmcGetDataTest, WalkTimingOutOnTheSecondStepKeepsTheFirstRow)
{
    // The tick count wraps during the tries: each still lasts its time-out.
    QvEmu::SetTickCount(0xFFFFFFFFull - 120);
    // Requests are counted from zero: number 0 is answered and everything from number 1 on meets
    // silence.
    CSwitchSnmpAgent agent(kPrinter, 161, DeviceTable(), {.silent_from = 1});
    Owned<CPmcGetData> object = GetDataAt(kPrinter, 161, 100, 1);
    const std::string column = std::string(kDevice) + ".1";
    ASSERT_EQ(object->add_oid_string(column.c_str(), false), 0);
    Owned<CPmsPduList> rows(pms_create_pdu_list(nullptr));
    // The time-out is reported to the caller, yet the row of the first step is not thrown away.
    EXPECT_EQ(object->get_data(rows.get(), column.c_str()), kPmcReceiveTimeout);
    EXPECT_EQ(FirstValues(*rows), (std::vector<std::string>{"1"}));
    const std::vector<CHeard> heard = agent.heard();
    ASSERT_EQ(heard.size(), 3u) << "one answered step, then both tries of the second";
    // A retry is the same request sent again. As the id does not change, an answer to either try
    // would fit.
    EXPECT_EQ(heard[1].request_id, heard[2].request_id);
    QvEmu::SetTickCount(std::nullopt);
}

TEST(CPmcGetDataTest, StrayForeignAndOversizeDatagramsThroughTheSwitch)
{
    // Before each answer: the same answer from another address, then one for another request.
    CSwitchSnmpAgent agent(
        kPrinter, 161, DeviceTable(), {.before = [](size_t, const Bytes& answer) {
            return std::vector<QvEmu::CSwitchReply>{{.bytes = answer, .from = "127.0.0.9"},
                                                    {.bytes = with_request_id_shift(answer, 3)}};
        }});
    Owned<CPmcGetData> object = GetDataAt(kPrinter);
    ASSERT_EQ(object->add_oid_string("1.3.6.1.2.1.25.3.5.1.1.1", false), 0);
    int32_t value = 0;
    ASSERT_EQ(object->get_integer(&value), 0);
    EXPECT_EQ(value, 3);
    // The strays neither end the wait nor cause another send. The object goes on listening within
    // the same try until the right answer comes.
    EXPECT_EQ(agent.heard().size(), 1u) << "accepted within the first try";

    // A datagram larger than the receive block: from anyone but the target it is a stray like
    // any other, whatever its size; the target's own cannot be read.
    const struct
    {
        const char* what;
        QvEmu::CSwitchReply oversize;
        int32_t code;
    } cases[] = {
        {"another port of the agent's host", {.bytes = Bytes(4096, 0x30), .fromPort = 162}, 0},
        {"another address", {.bytes = Bytes(4096, 0x30), .from = "127.0.0.9"}, 0},
        {"the target itself", {.bytes = Bytes(4096, 0x30)}, kPmcReceiveFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A second address is used because the agent above still holds port 161 of kPrinter. The
        // hook refers to c, which outlives this agent within the loop pass.
        CSwitchSnmpAgent oversize("127.0.0.6", 161, DeviceTable(),
                                  {.before = [&](size_t, const Bytes&) {
                                      return std::vector<QvEmu::CSwitchReply>{c.oversize};
                                  }});
        Owned<CPmcGetData> second = GetDataAt("127.0.0.6");
        ASSERT_EQ(second->add_oid_string("1.3.6.1.2.1.25.3.5.1.1.1", false), 0);
        value = 0;
        EXPECT_EQ(second->get_integer(&value), c.code);
        // After a failed receive the destination still holds the 0 set just before, so a caller
        // never sees a number from an unreadable datagram.
        EXPECT_EQ(value, c.code == 0 ? 3 : 0);
        EXPECT_EQ(oversize.heard().size(), 1u);
    }
}

TEST(CPmcGetDataTest, TooBigRequestIsSplitAndMergedWithTheErrorIndexOffset)
{
    // Seven names, the sixth unknown; more than four at once are refused as tooBig.
    CSwitchSnmpAgent agent(kPrinter, 161, DeviceTable(), {.too_big_above = 4});
    Owned<CPmcGetData> object = GetDataAt(kPrinter);
    // Index 103 is the unknown one. Index 1 is asked again at the end, so that the failing name is
    // neither the first nor the last of its fragment.
    for (const int index : {1, 9, 10, 45, 102, 103, 1})
        ASSERT_EQ(object->add_oid_string(
                      (std::string(kDevice) + ".1." + std::to_string(index)).c_str(), false),
                  0);
    int32_t values[7] = {};
    // The first value is read with the code 0 although the merged answer carries an error status.
    // The other six slots of the array are not asked for.
    ASSERT_EQ(object->get_integers(values, 1), 0);
    const std::vector<CHeard> heard = agent.heard();
    ASSERT_EQ(heard.size(), 3u);
    // The refused seven are halved with the larger part first: 1, 9, 10 and 45, then 102, 103 and
    // 1. Both parts are within the agent's limit of four, so no further split follows.
    EXPECT_EQ(heard[1].names.size(), 4u);
    EXPECT_EQ(heard[2].names.size(), 3u);
    // The second fragment's error at its second binding is the sixth of the request.
    EXPECT_EQ(object->get_pdu()->get_error_status(), 2);
    // The agent reports index 2 for 103 in the second fragment. The four names of the first
    // fragment are added, 4 + 2 = 6, which is its place in the request as the caller built it.
    EXPECT_EQ(object->get_pdu()->get_error_index(), 6);
    EXPECT_EQ(object->get_pdu()->get_var_binds()->count(), 6u) << "all seven, less the one read";
}

TEST(CPmcGetDataTest, OldSocketLibraryServesRequestsAndNoLibraryIsMinusTen)
{
    // Bound again on the machine as each case leaves it.
    auto unload = [] {
        // The service goes before the API below it, so no service object is left that was set up
        // on an unloaded library.
        CPmcSocketService::release_instance();
        NPmcSocketAPI::unload_api();
    };
    CSwitchSnmpAgent agent(kPrinter, 161, DeviceTable());
    const struct
    {
        const char16_t* missing[2];
        int32_t code;
    } cases[] = {
        {{u"ws2_32.dll", nullptr}, 0},
        {{u"ws2_32.dll", u"wsock32.dll"}, kPmcLibraryMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A library that is already loaded would hide the missing module, so each pass drops it
        // before the request makes it load again.
        unload();
        for (const char16_t* module : c.missing)
            if (module != nullptr)
                QvEmu::SetSystemModuleMissing(module);
        // Set-up and adding variables succeed even with no library at all. The lack shows only
        // when a request has to be sent.
        Owned<CPmcGetData> object = GetDataAt(kPrinter);
        ASSERT_EQ(object->add_oid_string("1.3.6.1.2.1.25.3.5.1.1.1", false), 0);
        int32_t value = 0;
        EXPECT_EQ(object->get_integer(&value), c.code);
        EXPECT_EQ(value, c.code == 0 ? 3 : 0);
        // The modules are made available again within the pass, so a case does not pass its
        // missing libraries on to the next one.
        for (const char16_t* module : c.missing)
            if (module != nullptr)
                QvEmu::SetSystemModuleMissing(module, false);
    }
    // Drops whatever the last case left loaded, so that later tests bind to the full set of
    // libraries.
    unload();
}

TEST(CPmcGetDataTest, AgainstSnmpsimThroughThePrintersPort)
{
    CSnmpSim agent(QVPF_SOURCE_DIR "/tests/devmgmt/data");
    if (!agent.started())
        GTEST_SKIP() << "snmpsim is not installed";
    // The printer's port 161 on loopback is the agent's.
    ASSERT_TRUE(QvEmu::MapRemotePort("127.0.0.1", 161, agent.port()));
    char text[256] = {};
    int32_t code = kPmcReceiveTimeout;
    // Waits for the agent to come up: at most 50 tries of 300 ms, about 15 seconds. Only a
    // time-out is tried again; any other failure leaves the loop and is reported by the check
    // after it.
    for (int i = 0; i < 50 && code == kPmcReceiveTimeout; ++i) {
        Owned<CPmcGetData> object = GetDataAt("127.0.0.1", 161, 300, 0);
        ASSERT_EQ(object->add_oid_string("1.3.6.1.2.1.1.2", true), 0);
        code = object->get_string(text, sizeof text);
    }
    ASSERT_EQ(code, 0);
    EXPECT_STREQ(text, "1.3.6.1.4.1.32473.2.1.11.93.1.41.1.2");

    Owned<CPmcGetData> values = GetDataAt("127.0.0.1");
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(
            values->add_oid_string(
                ("1.3.6.1.4.1.32473.2.2.9999.960.101." + std::to_string(i) + ".0").c_str(), false),
            0);
    int32_t numbers[5] = {};
    ASSERT_EQ(values->get_integers(numbers, 5), 0);
    // The -1 is the agent's own number and not the mark for a value that is no INTEGER: the walk
    // over the same names below reads it as the text "-1".
    EXPECT_EQ(std::vector<int32_t>(numbers, numbers + 5),
              (std::vector<int32_t>{10, 20, 30, -1, 50}));

    // hrDeviceTable: indexes 1, 9, 10, 45, 102, 104; then the card values at the end of the MIB.
    const struct
    {
        std::string column, second;
        std::vector<std::string> first_values;
    } walks[] = {
        {std::string(kDevice) + ".1",
         std::string(kDevice) + ".3",
         {"1", "9", "10", "45", "102", "104"}},
        {"1.3.6.1.4.1.32473.2.2.9999.960.101", "", {"10", "20", "30", "-1", "50"}},
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.column);
        Owned<CPmcGetData> object = GetDataAt("127.0.0.1");
        ASSERT_EQ(object->add_oid_string(walk.column.c_str(), false), 0);
        // An empty second column means a walk of one column only. Adding the empty name would
        // instead put another variable into the request.
        if (!walk.second.empty()) {
            ASSERT_EQ(object->add_oid_string(walk.second.c_str(), false), 0);
        }
        Owned<CPmsPduList> rows(pms_create_pdu_list(nullptr));
        // The device walk ends by leaving its column, while the other runs off the end of the
        // agent's data. Both ways of ending give 0 with a real agent as well.
        ASSERT_EQ(object->get_data(rows.get(), walk.column.c_str()), 0);
        EXPECT_EQ(FirstValues(*rows), walk.first_values);
    }
}

TEST(CPmcGetDataTest, SetAndWalkAgainstSnmpd)
{
    CSnmpd agent;
    if (!agent.installed())
        GTEST_SKIP() << "snmpd is not installed";
    // A machine without snmpd skips the test, but an installed snmpd that does not start is a
    // failure, so a broken set-up is not mistaken for a missing one.
    ASSERT_TRUE(agent.started()) << "snmpd did not start";
    ASSERT_TRUE(QvEmu::MapRemotePort("127.0.0.1", 161, agent.port()));
    int32_t code = kPmcReceiveTimeout;
    Owned<CPmsPduList> rows(pms_create_pdu_list(nullptr));
    // The daemon may need a moment before it answers, so the walk itself is repeated while it
    // times out, each time with a new object.
    for (int i = 0; i < 50 && code == kPmcReceiveTimeout; ++i) {
        Owned<CPmcGetData> object = GetDataAt("127.0.0.1", 161, 300, 0);
        ASSERT_EQ(object->add_oid_string("1.3.6.1.2.1.1.9.1.2", false), 0);
        code = object->get_data(rows.get(), "1.3.6.1.2.1.1.9.1.2");
    }
    ASSERT_EQ(code, 0);
    EXPECT_GT(rows->size(), 1u) << "sysORID rows";

    // An INTEGER where sysName holds text: refused with badValue, which is no failure here; the
    // reading community has no access, which snmpd answers as noSuchName.
    const struct
    {
        const char* community;
        int32_t code;
    } sets[] = {{"private", 0}, {"public", kPmcNoVarBind}};
    for (const auto& set : sets) {
        SCOPED_TRACE(set.community);
        Owned<CPmcGetData> object = GetDataAt("127.0.0.1", 161, 500, 0, set.community);
        ASSERT_EQ(object->add_oid_value("1.3.6.1.2.1.1.5", "0", 5), 0);
        EXPECT_EQ(object->set_data(), set.code);
        // Both SETs were refused, also the one that returned 0. The error status in the PDU is
        // what shows it.
        EXPECT_NE(object->get_pdu()->get_error_status(), 0);
    }
}
