// The find-device object: broadcasts over the machine's datagram switch to several agents, over
// IPv4, IPv6 multicast and IPX.
#include "devmgmt/snmp/CPmcFindDeviceSnmp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devmgmt/net/DataGramSocket.h"
#include "devmgmt/snmp/CPmsVarBind.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "platform/emu/EmuSock.h"
#include "tests/devmgmt/snmp/SwitchAgentSupport.h"

using namespace NPmsTest;

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

// Written without the final .0, which add_oid_string appends; the agents' row below carries the
// full name.
constexpr const char* kSysObjectId = "1.3.6.1.2.1.1.2";

// A table of one row, so the value in an agent's answer is the model text given here and tells the
// agents apart.
std::vector<CMibRow> PrinterAnswering(const std::string& model)
{
    return {{"1.3.6.1.2.1.1.2.0", kPmsObjectIdType, model}};
}

// retries counts the tries after the first, so the default of 1 sends two requests per broadcast.
// Tests that need exactly one request pass 0.
Owned<CPmcFindDeviceSnmp> FinderAt(const char* address, EProtocol kind, uint16_t port,
                                   int32_t timeout_ms = 150, int32_t retries = 1)
{
    Owned<CPmcFindDeviceSnmp> finder(pmc_create_find_device_snmp(nullptr));
    EXPECT_EQ(finder->init(address, kind, port, 0, nullptr, timeout_ms, retries, 0), 0);
    EXPECT_EQ(finder->add_oid_string(kSysObjectId), 0);
    return finder;
}

// Address text and answered value of each packet, in list order.
std::vector<std::pair<std::string, std::string>> Answers(IPmsSnmpPacketList& list)
{
    std::vector<std::pair<std::string, std::string>> out;
    // The iterator comes from the list and must go back to the same list through release_iterator.
    // The texts are copied into strings, so the result stays valid after the list is released.
    auto* at = list.new_iterator(nullptr);
    for (IPmsSnmpPacket* p = list.current(at); p != nullptr; list.next(at), p = list.current(at)) {
        // at(0) may give null for a packet without bindings; such a packet is listed with an empty
        // value instead of being dereferenced.
        const CPmsVarBind* bind = p->get_pdu()->get_var_binds()->at(0);
        out.emplace_back(p->get_target()->get_address()->get_text(),
                         bind != nullptr ? text_of(*bind->get_value()) : "");
    }
    list.release_iterator(at);
    return out;
}

} // namespace

TEST(CPmcFindDeviceSnmpTest, AddedNamesAlwaysCarryTheInstance)
{
    Owned<CPmcFindDeviceSnmp> finder(pmc_create_find_device_snmp(nullptr));
    ASSERT_EQ(finder->init("255.255.255.255", EProtocol::IPv4, 161, 0, nullptr, 100, 0, 0), 0);
    EXPECT_EQ(finder->add_oid_string(kSysObjectId), 0);
    // An empty name gets the instance as well and becomes plain "0".
    EXPECT_EQ(finder->add_oid_string(""), 0);
    EXPECT_EQ(finder->add_oid_string("1..3"), kPmsBadArgument);
    const CPmsVarBindList* binds = finder->get_pdu()->get_var_binds();
    // Three calls but two bindings: the malformed "1..3" was refused without adding anything.
    ASSERT_EQ(binds->count(), 2u);
    EXPECT_STREQ(binds->at(0)->get_oid()->text(), "1.3.6.1.2.1.1.2.0");
    EXPECT_STREQ(binds->at(1)->get_oid()->text(), "0");
    EXPECT_EQ(binds->at(0)->get_value()->type(), kPmsNullType);
    // The limit depends on the transport: 1400 over IPv4 here, 546 over IPX in the last test.
    EXPECT_EQ(finder->get_target()->get_max_message_size(), 1400u);
}

TEST(CPmcFindDeviceSnmpTest, BroadcastListsEachAnsweringAgentOnce)
{
    // The third agent answers twice per request; a stranger sends an answer to another request.
    CSwitchSnmpAgent first("127.0.0.11", 161,
                           PrinterAnswering("1.3.6.1.4.1.32473.2.1.11.93.1.41.1.2"));
    CSwitchSnmpAgent second("127.0.0.12", 161, PrinterAnswering("1.3.6.1.4.1.32473.1.1"));
    CSwitchSnmpAgent third(
        "127.0.0.13", 161, PrinterAnswering("1.3.6.1.4.1.99.1"),
        {.before = [](size_t, const Bytes& answer) {
            return std::vector<QvEmu::CSwitchReply>{
                {.bytes = answer},
                {.bytes = with_request_id_shift(answer, 1), .from = "127.0.0.20"}};
        }});
    CSwitchSnmpAgent elsewhere("127.0.0.14", 162, PrinterAnswering("1.3.6.1.4.1.99.2"));
    Owned<CPmcFindDeviceSnmp> finder = FinderAt("255.255.255.255", EProtocol::IPv4, 161);
    IPmsSnmpPacketList* answers = nullptr;
    ASSERT_EQ(finder->send_broad_cast(&answers), 0);
    // The list is handed over to the caller, so it is wrapped at once and released even if a later
    // check ends the test.
    Owned<IPmsSnmpPacketList> list(answers);
    using Answer = std::pair<std::string, std::string>;
    EXPECT_EQ(Answers(*list), (std::vector<Answer>{
                                  {"127.0.0.11", "1.3.6.1.4.1.32473.2.1.11.93.1.41.1.2"},
                                  {"127.0.0.12", "1.3.6.1.4.1.32473.1.1"},
                                  {"127.0.0.13", "1.3.6.1.4.1.99.1"},
                              }));
    // One try plus one retry gives 2. Answers to the first request do not cancel the second, since
    // a broadcast cannot know how many agents are still to answer.
    EXPECT_EQ(first.heard().size(), 2u) << "one request per try";
    EXPECT_TRUE(elsewhere.heard().empty()) << "another port hears nothing";
}

TEST(CPmcFindDeviceSnmpTest, OversizeDatagramsAreDroppedAndTheCollectionGoesOn)
{
    // Before its answer the first agent sends datagrams too long for the receive block, from its
    // own port and another.
    CSwitchSnmpAgent first("127.0.0.11", 161, PrinterAnswering("1.3.6.1.4.1.32473.1.1"),
                           {.before = [](size_t, const Bytes&) {
                               // Both long datagrams arrive ahead of the good answers. If a failed
                               // receive ended the collection, neither agent would be listed.
                               return std::vector<QvEmu::CSwitchReply>{
                                   {.bytes = Bytes(4096, 0x30), .fromPort = 162},
                                   {.bytes = Bytes(4096, 0x30)}};
                           }});
    CSwitchSnmpAgent second("127.0.0.12", 161, PrinterAnswering("1.3.6.1.4.1.32473.1.2"));
    // No retries, so a second request cannot hide a collection that was cut short by the first
    // long datagram.
    Owned<CPmcFindDeviceSnmp> finder = FinderAt("255.255.255.255", EProtocol::IPv4, 161, 150, 0);
    IPmsSnmpPacketList* answers = nullptr;
    ASSERT_EQ(finder->send_broad_cast(&answers), 0);
    Owned<IPmsSnmpPacketList> list(answers);
    using Answer = std::pair<std::string, std::string>;
    EXPECT_EQ(Answers(*list), (std::vector<Answer>{{"127.0.0.11", "1.3.6.1.4.1.32473.1.1"},
                                                   {"127.0.0.12", "1.3.6.1.4.1.32473.1.2"}}));
}

TEST(CPmcFindDeviceSnmpTest, Ipv6MulticastReachesTheAgentsOfThePort)
{
    CSwitchSnmpAgent first("fe80::11", 161, PrinterAnswering("1.3.6.1.4.1.32473.2.1"));
    CSwitchSnmpAgent second("fe80::12", 161, PrinterAnswering("1.3.6.1.4.1.32473.2.2"));
    // The probe only finds out whether the host can open IPv6 sockets; without them the test is
    // skipped instead of failing for a reason outside the code.
    DataGramSocket* probe = nullptr;
    if (pmc_create_datagram_socket(EProtocol::IPv6, 0, &probe) != 0)
        GTEST_SKIP() << "the host has no IPv6 sockets";
    probe->destroy();
    // ff02::1 is the link-local group of all nodes, which takes the place of a broadcast address
    // in IPv6.
    Owned<CPmcFindDeviceSnmp> finder = FinderAt("ff02::1", EProtocol::IPv6, 161, 100, 0);
    IPmsSnmpPacketList* answers = nullptr;
    ASSERT_EQ(finder->send_broad_cast(&answers), 0);
    Owned<IPmsSnmpPacketList> list(answers);
    // ASSERT, because the next line indexes element 1 and needs two entries.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(Answers(*list)[1].first, "fe80::12");
}

TEST(CPmcFindDeviceSnmpTest, IpxBroadcastHearsItsOwnNetworkUnlessNetworkZero)
{
    // Setting up the finder works without an IPX address, as FinderAt expects init to return 0;
    // the failure appears only when the broadcast needs a socket.
    Owned<CPmcFindDeviceSnmp> without = FinderAt("00000000:ffffffffffff", EProtocol::IPX, 36879);
    // A non-null marker that is compared but never dereferenced. Starting from null would not show
    // whether the failed call had written null itself.
    IPmsSnmpPacketList* sentinel = reinterpret_cast<IPmsSnmpPacketList*>(&without);
    IPmsSnmpPacketList* answers = sentinel;
    EXPECT_EQ(without->send_broad_cast(&answers), kPmcSocketCreateFailed) << "no IPX yet";
    EXPECT_EQ(answers, sentinel) << "nothing handed out on failure";

    // Set only after the failure check above, which needs a machine without IPX.
    ASSERT_TRUE(QvEmu::SetIpxAddress("00000001:020000000001"));
    CSwitchSnmpAgent near("0000000a:000000000005", 36879,
                          PrinterAnswering("1.3.6.1.4.1.32473.2.1"));
    CSwitchSnmpAgent far("0000000b:000000000006", 36879, PrinterAnswering("1.3.6.1.4.1.32473.2.2"));
    // Network 00000000 reaches agents on both networks, while 0000000a reaches just the agent
    // whose address begins with it. The from lists are compared in order, near before far.
    const struct
    {
        const char* to;
        std::vector<std::string> from;
    } cases[] = {
        {"00000000:ffffffffffff", {"0000000a:000000000005", "0000000b:000000000006"}},
        {"0000000a:ffffffffffff", {"0000000a:000000000005"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        // A new finder per case with no retries sends one request each, which gives the near agent
        // 1 + 1 = 2 datagrams in the final check.
        Owned<CPmcFindDeviceSnmp> finder = FinderAt(c.to, EProtocol::IPX, 36879, 100, 0);
        EXPECT_EQ(finder->get_target()->get_max_message_size(), 546u);
        IPmsSnmpPacketList* found = nullptr;
        ASSERT_EQ(finder->send_broad_cast(&found), 0);
        Owned<IPmsSnmpPacketList> list(found);
        std::vector<std::string> from;
        for (const auto& answer : Answers(*list))
            from.push_back(answer.first);
        EXPECT_EQ(from, c.from);
    }
    // Both broadcasts reached the near agent.
    EXPECT_EQ(near.heard().size(), 2u);
}
