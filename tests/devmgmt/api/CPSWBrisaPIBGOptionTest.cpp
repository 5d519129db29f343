// The option object of the supported model: the model check of a bind, prefix tests of the kept
// sysObjectID, refused binds against snmpsim and snmpd.
#include "devmgmt/api/CPSWBrisaPIBGOption.h"

#include <gtest/gtest.h>

#include <string>

#include "devmgmt/api/internal/CPSWPluginUSM.h"
#include "devmgmt/snmp/IPmsValue.h"
#include "tests/devmgmt/api/PSWTestSupport.h"
#include "tests/devmgmt/snmp/SwitchAgentSupport.h"

using namespace NPswTest;
using NPmsTest::CMibRow;
using NPmsTest::CSwitchSnmpAgent;

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

// Binds handles to simulated and real SNMP agents and checks how the model is judged from the
// sysObjectID they answer. Two rules are at work: a bind compares whole arcs, while
// PSWIsSupportedOID compares plain characters against the answer kept from the bind. A bind
// refused for its model still leaves an option object, so values can be refreshed and read
// afterwards. A refresh has to come before a read, as a new bind starts with cleared values.
const std::string kModel = kModelOid;

// Rows for sysObjectID and sysName. The name repeats the identifier, so a value read back shows
// which agent it came from.
std::vector<CMibRow> Answering(const std::string& sys_object_id)
{
    return {{"1.3.6.1.2.1.1.2.0", kPmsObjectIdType, sys_object_id},
            {"1.3.6.1.2.1.1.5.0", kPmsOctetString, "name of " + sys_object_id}};
}

} // namespace

// An identifier below the model's is accepted. One with a 5 appended to the last arc starts with
// the same text but holds another number there, so it gets -2.
TEST(CPSWBrisaPIBGOptionTest, BindChecksTheModelByWholeArcs)
{
    const struct
    {
        std::string oid;
        int32_t status;
    } cases[] = {
        {kModel, 0},
        {kModel + ".5.1", 0},
        {kModel + "5", -2},
        {"1.3.6.1.4.1.32473.1.1", -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oid);
        // Lives for one pass of the loop, since the next agent takes the same address and port.
        CSwitchSnmpAgent agent("127.0.0.41", 161, Answering(c.oid));
        CHandle handle;
        EXPECT_EQ(PSWInitDevice(handle.get(), "127.0.0.41", kPSWProtocolIPv4, 200, 0), c.status);
        ASSERT_NE(handle.context().option(), nullptr) << "bound also when refused";
        EXPECT_EQ(handle.context().option()->sys_object_id(), c.oid) << "the real answer";
        // The options still read that device.
        EXPECT_EQ(PSWRefreshOptions(handle.get()), 0);
        char name[256] = {};
        ASSERT_EQ(PSWGetOptionValueString(handle.get(), "SysName", 0, name), 0);
        EXPECT_EQ(std::string(name), "name of " + c.oid);
    }
}

// The argument is the prefix and the kept answer the longer text. Null and the empty text match,
// and so does a text that breaks off in the middle of an arc.
TEST(CPSWBrisaPIBGOptionTest, SupportedOidIsACharacterPrefixOfTheKeptAnswer)
{
    CSwitchSnmpAgent agent("127.0.0.41", 161, Answering(kModel + ".5.1"));
    CHandle handle;
    ASSERT_EQ(PSWInitDevice(handle.get(), "127.0.0.41", kPSWProtocolIPv4, 200, 0), 0);
    const struct
    {
        const char* oid;
        int16_t supported;
    } cases[] = {
        {nullptr, 1},
        {"", 1},
        {"1.3.6.1.4.1", 1},
        {kModelOid, 1},
        {"1.3.6.1.4.1.324", 1}, // ends inside an arc
        {"1.3.6.1.4.1.32473.2.1.11.93.1.41.1.2.5.1.7", 0},
        {"1.3.6.1.4.1.32473.1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PSWIsSupportedOID(handle.get(), c.oid), c.supported) << (c.oid ? c.oid : "null");
    EXPECT_TRUE(handle.context().option()->is_supported_OID(nullptr));
}

TEST(CPSWBrisaPIBGOptionTest, AnAddressOfAnotherKindIsRefusedBeforeSending)
{
    // An agent listens at this address, so its empty log below shows that the refusal came before
    // a request went out.
    CSwitchSnmpAgent agent("127.0.0.41", 161, Answering(kModel));
    WriteUsualDeployment();
    CPSWPluginUSM usm;
    CPSWBrisaPIBGOption option;
    EXPECT_EQ(option.Init(EProtocol::IPv6, "127.0.0.41", &usm, 200, 0, 0), -2);
    EXPECT_EQ(option.Init(EProtocol::Reserved, "127.0.0.41", &usm, 200, 0, 0), -2);
    EXPECT_TRUE(agent.heard().empty());
    EXPECT_STREQ(option.sys_object_id(), "");
    // The replaced get_option refuse null arguments themselves.
    const char* text = nullptr;
    int32_t value = 0;
    bool flag = false;
    EXPECT_EQ(option.get_option(nullptr, &text, 0), -2);
    // The cast picks the text overload; a bare nullptr would fit several.
    EXPECT_EQ(option.get_option("SysName", static_cast<const char**>(nullptr), 0), -2);
    EXPECT_EQ(option.get_option(nullptr, &value, 0), -2);
    EXPECT_EQ(option.get_option(nullptr, &flag, 0), -2);

    CPSWBrisaPIBGOption copy(option);
    // Pins the size of the object in bytes, so a change to its data members can fail here.
    EXPECT_EQ(sizeof copy, 18624u);
}

TEST(CPSWBrisaPIBGOptionTest, ANewBindReplacesTheOptionObject)
{
    CSwitchSnmpAgent first("127.0.0.41", 161, Answering(kModel));
    CSwitchSnmpAgent second("127.0.0.42", 161, Answering(kModel + ".5.1"));
    CHandle handle;
    ASSERT_EQ(PSWInitDevice(handle.get(), "127.0.0.41", kPSWProtocolIPv4, 200, 0), 0);
    // Loads the first device's name, so that the empty name after the second bind shows it was
    // dropped.
    ASSERT_EQ(PSWRefreshOptions(handle.get()), 0);
    ASSERT_EQ(PSWInitDevice(handle.get(), "127.0.0.42", kPSWProtocolIPv4, 200, 0), 0);
    EXPECT_STREQ(handle.context().option()->data().address, "127.0.0.42");
    // Cleared until the next refresh.
    char name[256] = "x";
    // Reading before a refresh is no error: the status is 0 and the x in the buffer is replaced by
    // an empty text.
    ASSERT_EQ(PSWGetOptionValueString(handle.get(), "SysName", 0, name), 0);
    EXPECT_STREQ(name, "");
}

// Adds nothing to its base; it gives these tests a suite name of their own.
class CPSWBindAgentTest : public CDataSetAgentTest
{};

TEST_F(CPSWBindAgentTest, AnotherModelOfTheFamilyIsRefusedYetReadable)
{
    CHandle handle;
    EXPECT_EQ(Bind(handle.get(), "othermodel"), -2);
    // The two rules part here: the character test accepts this device although the bind has just
    // refused it. With a dot appended the text no longer matches, so the device's last arc goes on
    // with further digits.
    EXPECT_EQ(PSWIsSupportedOID(handle.get(), kModelOid), 1) << "its text starts like ours";
    EXPECT_EQ(PSWIsSupportedOID(handle.get(), (kModel + ".").c_str()), 0);
    ASSERT_EQ(PSWRefreshOptions(handle.get()), 0);
    char name[256] = {};
    ASSERT_EQ(PSWGetOptionValueString(handle.get(), "SysName", 0, name), 0);
    EXPECT_STREQ(name, "selvane-m2250");
    int32_t value = 0;
    ASSERT_EQ(PSWGetOptionValueInteger(handle.get(), "PrinterRomVersionRevision", 0, &value), 0);
    EXPECT_EQ(value, 3);

    // The same handle binds to the colour model through its own community.
    EXPECT_EQ(Bind(handle.get(), "colour"), 0);
}

TEST(CPSWBrisaPIBGOptionAgentTest, AHostAgentIsRefusedAndItsHostResourcesRead)
{
    NPmsTest::CSnmpd agent;
    if (!agent.installed())
        GTEST_SKIP() << "snmpd is not installed";
    ASSERT_TRUE(agent.started()) << "snmpd did not start";
    // The agent listens on a port of its own, while the bind goes to 161; the mapping joins the
    // two.
    ASSERT_TRUE(QvEmu::MapRemotePort("127.0.0.1", 161, agent.port()));
    CHandle handle;
    int32_t code = kPSWTimeout;
    // The agent may not answer yet just after its start, so a timeout is tried again, up to 240
    // times. Another code ends the loop at once, and starting from kPSWTimeout makes the first
    // attempt run.
    for (int i = 0; i < 240 && code == kPSWTimeout; ++i)
        code = PSWInitDevice(handle.get(), "127.0.0.1", kPSWProtocolIPv4, 300, 0);
    ASSERT_EQ(code, -2) << "net-snmp's own sysObjectID";
    EXPECT_EQ(handle.context().option()->sys_object_id(), std::string("1.3.6.1.4.1.8072.3.2.10"));
    ASSERT_EQ(PSWRefreshOptions(handle.get()), 0);
    int32_t memory = 0;
    ASSERT_EQ(PSWGetOptionValueInteger(handle.get(), "MemorySizeInKByte", 0, &memory), 0);
    EXPECT_GT(memory, 0);
    // Starts at -1, so a 0 afterwards must have been written by the call.
    int32_t trays = -1;
    ASSERT_EQ(PSWGetOptionValueInteger(handle.get(), "NumberOfInputTray", 0, &trays), 0);
    EXPECT_EQ(trays, 0) << "no Printer MIB";
}
