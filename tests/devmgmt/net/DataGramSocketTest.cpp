// Datagram sockets on loopback: open and bind, send and receive with time-outs, oversize
// datagrams, broadcast flag, IPv6 texts; and the transport checks over scripted adapters.
#include "devmgmt/net/DataGramSocket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devmgmt/net/CPmcSocketService.h"
#include "devmgmt/net/PmcNetStatus.h"
#include "devmgmt/net/PmcOwned.h"
#include "platform/emu/EmuNet.h"
#include "tests/devmgmt/net/NetTestSupport.h"

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;
using testing::HasSubstr;

using CSocketPtr = CPmcOwned<DataGramSocket>;

// Opens a bound socket and hands it over in an owning pointer, with port 0 leaving the choice to
// the system. The tests send between two such sockets on loopback, using LoopbackOf to turn the
// receiver's bound port into a destination. Failures are checked twice, by the returned status and
// by the lines the socket layer logs. The transport tests need no traffic: they script the
// machine's adapters and ask which protocols are usable.
CSocketPtr Open(EProtocol kind, uint16_t port = 0)
{
    DataGramSocket* socket = nullptr;
    EXPECT_EQ(pmc_create_datagram_socket(kind, port, &socket), kPmcOk);
    return CSocketPtr(socket);
}

// Takes only the port from the socket; the host is given by the caller, and its text decides the
// protocol of the result.
std::unique_ptr<IPmcNetworkAddress> LoopbackOf(const DataGramSocket& socket, const char* host)
{
    int32_t status = 0;
    std::unique_ptr<IPmcNetworkAddress> to(
        pmc_create_network_address(host, socket.get_local_address()->get_port(), &status));
    EXPECT_EQ(status, kPmcOk);
    return to;
}

class DataGramSocketTest : public QvTest::CSocketLayerTest
{};

} // namespace

TEST_F(DataGramSocketTest, DatagramGoesOutAndComesBackWithItsSource)
{
    for (const auto& [kind, host] :
         {std::pair{EProtocol::IPv4, "127.0.0.1"}, std::pair{EProtocol::IPv6, "::1"}}) {
        SCOPED_TRACE(host);
        // The counts below are for one pass, so the lines of the IPv4 pass must not remain for the
        // IPv6 one.
        m_sink.lines.clear();
        CSocketPtr receiver = Open(kind);
        CSocketPtr sender = Open(kind);
        ASSERT_TRUE(receiver && sender);
        const uint16_t port = receiver->get_local_address()->get_port();
        EXPECT_NE(port, 0); // chosen by the system, and logged
        EXPECT_EQ(LinesWith("create socket. id:0x"), 2u);
        // The closing "(" ends the number, so that port 5000 is not also found in a line about
        // port 50001.
        EXPECT_EQ(LinesWith("port:" + std::to_string(port) + "("), 1u);

        const auto to = LoopbackOf(*receiver, host);
        const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
        ASSERT_EQ(sender->send(hello, sizeof(hello), to.get()), kPmcOk);
        uint8_t buffer[64] = {};
        int32_t length = 0;
        IPmcNetworkAddress* from = nullptr;
        ASSERT_EQ(receiver->receive(buffer, sizeof(buffer), 1000, &length, &from), kPmcOk);
        // The source address is created by receive and owned by the caller.
        std::unique_ptr<IPmcNetworkAddress> source(from);
        EXPECT_EQ(length, 5);
        EXPECT_EQ(std::memcmp(buffer, hello, 5), 0);
        EXPECT_EQ(source->get_protocol(), kind);
        // The sender was bound when it was created, so its port is already known and must be the
        // one the receiver sees.
        EXPECT_EQ(source->get_port(), sender->get_local_address()->get_port());
        EXPECT_STREQ(source->get_text(), host);
        EXPECT_EQ(LinesWith("[DataGramSocket::receive] receive packet port:"), 1u);
    }
}

TEST_F(DataGramSocketTest, ReceiveTimesOutAtOnceOrWaitsWithoutLimit)
{
    CSocketPtr receiver = Open(EProtocol::IPv4);
    ASSERT_TRUE(receiver);
    uint8_t buffer[16] = {};
    int32_t length = -1;
    IPmcNetworkAddress* from = nullptr;
    // A time-out of 0 only looks for a waiting datagram and returns; no source address is handed
    // out.
    EXPECT_EQ(receiver->receive(buffer, sizeof(buffer), 0, &length, &from), kPmcReceiveTimeout);
    EXPECT_EQ(from, nullptr);
    EXPECT_EQ(LinesWith("select API timeout."), 1u);

    // -1 waits until the datagram sent from another thread arrives.
    const auto to = LoopbackOf(*receiver, "127.0.0.1");
    // The lambda uses the address by reference, so the thread has to be joined before this scope
    // ends.
    std::thread late([&] {
        CSocketPtr sender = Open(EProtocol::IPv4);
        const uint8_t byte[] = {7};
        EXPECT_EQ(sender->send(byte, 1, to.get()), kPmcOk);
    });
    // It does not matter which side is first: the receiver is already bound, so a datagram sent
    // before this call waits in its queue.
    EXPECT_EQ(receiver->receive(buffer, sizeof(buffer), -1, &length, &from), kPmcOk);
    late.join();
    delete from;
    EXPECT_EQ(length, 1);
}

TEST_F(DataGramSocketTest, DatagramLargerThanTheBufferFailsAsOnWindows)
{
    CSocketPtr receiver = Open(EProtocol::IPv4);
    CSocketPtr sender = Open(EProtocol::IPv4);
    const auto to = LoopbackOf(*receiver, "127.0.0.1");
    const std::vector<uint8_t> big(100, 0x41);
    ASSERT_EQ(sender->send(big.data(), static_cast<int32_t>(big.size()), to.get()), kPmcOk);
    uint8_t buffer[10] = {};
    int32_t length = 0;
    IPmcNetworkAddress* from = nullptr;
    // 100 bytes do not fit into 10. Windows reports this as an error, 10040, where a plain
    // recvfrom on Linux would cut the datagram short and succeed.
    EXPECT_EQ(receiver->receive(buffer, sizeof(buffer), 1000, &length, &from), kPmcReceiveFailed);
    // Its sender is known, so that a caller can tell a stranger's datagram from its peer's.
    ASSERT_NE(from, nullptr);
    EXPECT_STREQ(from->get_text(), "127.0.0.1");
    EXPECT_EQ(from->get_port(), sender->get_local_address()->get_port());
    // The address has to be freed on this path too, although the call failed.
    delete from;
    EXPECT_EQ(LinesWith("fail recvfrom(). WSAGetLastError()=10040"), 1u);
}

TEST_F(DataGramSocketTest, BadArgumentsAndUnusableAddresses)
{
    // Stays null through the failing calls below, which is checked once after the IPX attempt.
    DataGramSocket* socket = nullptr;
    EXPECT_EQ(pmc_create_datagram_socket(EProtocol::IPv4, 0, nullptr), kPmcBadArgument);
    EXPECT_EQ(pmc_create_datagram_socket(EProtocol::Reserved, 0, &socket), kPmcBadArgument);
    // A socket needs a definite protocol; None is not taken to mean "any".
    EXPECT_EQ(pmc_create_datagram_socket(EProtocol::None, 0, &socket), kPmcBadArgument);
    // This machine has no IPX.
    EXPECT_EQ(pmc_create_datagram_socket(EProtocol::IPX, 0, &socket), kPmcSocketCreateFailed);
    EXPECT_EQ(socket, nullptr);
    // 10047 is the Windows code for an address family that is not supported. IPX passes the
    // argument check and fails only when the system is asked for the socket.
    EXPECT_EQ(LinesWith("fail socket(). WSAGetLastError()=10047"), 1u);

    // Kept open so that its port is in use for the bind attempt that follows.
    CSocketPtr open = Open(EProtocol::IPv4);
    // A port taken by another socket.
    EXPECT_EQ(
        pmc_create_datagram_socket(EProtocol::IPv4, open->get_local_address()->get_port(), &socket),
        kPmcSocketBindFailed);
    const uint8_t byte[] = {1};
    EXPECT_EQ(open->send(nullptr, 1, open->get_local_address()), kPmcBadArgument);
    EXPECT_EQ(open->send(byte, 1, nullptr), kPmcBadArgument);
    CPmcNetworkAddress not_numeric;
    // set_address accepts any text, so it falls to send to turn down a host that is not numeric.
    ASSERT_EQ(not_numeric.set_address("printer", EProtocol::IPv4, 161), kPmcOk);
    EXPECT_EQ(open->send(byte, 1, &not_numeric), kPmcBadArgument);
    // Nothing leaves this machine.
    CPmcNetworkAddress outside;
    ASSERT_EQ(outside.set_address("192.0.2.1", EProtocol::IPv4, 161), kPmcOk);
    // The address is well formed, so this is a failure to send and not a bad argument.
    EXPECT_EQ(open->send(byte, 1, &outside), kPmcSendFailed);
    uint8_t buffer[4];
    int32_t length = 0;
    // The length pointer is required: without it the caller could not tell how much of the buffer
    // was filled.
    EXPECT_EQ(open->receive(buffer, 4, 0, nullptr, nullptr), kPmcBadArgument);
    (void)length;
}

TEST_F(DataGramSocketTest, BroadcastFlagAndMulticastGroups)
{
    CSocketPtr v4 = Open(EProtocol::IPv4);
    CSocketPtr v6 = Open(EProtocol::IPv6);
    EXPECT_EQ(v4->set_broadcast(true), kPmcOk);
    // IPv6 has no broadcast. Success is still reported, so callers can set the flag without asking
    // for the protocol first.
    EXPECT_EQ(v6->set_broadcast(true), kPmcOk); // nothing done for IPv6
    // The two protocols report a bad group differently: the IPv4 socket gives the service's
    // failure, the IPv6 one a bad argument.
    EXPECT_EQ(v4->join_multicast_group("not an address"), kPmcSocketFailed);
    EXPECT_EQ(v6->join_multicast_group("1.2.3.4"), kPmcBadArgument);
    EXPECT_EQ(v6->join_multicast_group(nullptr), kPmcBadArgument);
}

TEST(ParseIpv6TextTest, ExpandsTheGapAndRefusesShortOrDottedTexts)
{
    // Each group fills two bytes, high byte first, so "1::" begins with 0, 1, and the gap supplies
    // the zero groups that are missing. "1:2:3" has too few groups and no gap. "1:2:3:4::5:6:7:8"
    // already has eight, which leaves the gap nothing to stand for. A dotted tail is not read at
    // all.
    const struct
    {
        const char* text;
        int32_t status;
        uint8_t bytes[16];
    } cases[] = {
        {"ff02::1", kPmcOk, {0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}},
        {"::", kPmcOk, {}},
        {"1::", kPmcOk, {0, 1}},
        {"::1", kPmcOk, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"1:2:3:4:5:6:7:8", kPmcOk, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}},
        {"1:2:3", kPmcBadArgument, {}},
        {"::ffff:1.2.3.4", kPmcBadArgument, {}},
        {"1:2:3:4::5:6:7:8", kPmcBadArgument, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t bytes[16] = {};
        EXPECT_EQ(parse_ipv6_text(c.text, bytes), c.status);
        // The bytes are compared only on success; the rows that fail list none.
        if (c.status == kPmcOk) {
            EXPECT_EQ(std::memcmp(bytes, c.bytes, 16), 0);
        }
    }
    uint8_t bytes[16];
    EXPECT_EQ(parse_ipv6_text(nullptr, bytes), kPmcBadArgument);
}

TEST_F(DataGramSocketTest, TransportChecksFollowTheAdapters)
{
    using QvEmu::CEmuAdapter;
    const struct
    {
        const char* name;
        std::vector<CEmuAdapter> adapters;
        bool ipv4, ipv6;
    } cases[] = {
        {"none", {}, false, false},
        {"only 0.0.0.0", {{.name = "eth0", .addresses = {"0.0.0.0"}}}, false, false},
        {"only loopback",
         {{.name = "lo", .ifType = 24, .addresses = {"127.0.0.1", "::1"}}},
         false,
         false},
        {"tunnel", {{.name = "tun", .ifType = 131, .addresses = {"2001:db8::1"}}}, false, false},
        {"ethernet", {{.name = "eth0", .addresses = {"192.168.1.5", "2001:db8::5"}}}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QvEmu::SetAdapters(c.adapters));
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails
        // the test.
        bool available = !c.ipv4;
        EXPECT_EQ(is_transport_available(EProtocol::IPv4, &available), kPmcOk);
        EXPECT_EQ(available, c.ipv4);
        available = !c.ipv6;
        EXPECT_EQ(is_transport_available(EProtocol::IPv6, &available), kPmcOk);
        EXPECT_EQ(available, c.ipv6);
    }
    bool available = true;
    // An unusable protocol is answered with "no" and a good status, unlike socket creation, which
    // refuses it as a bad argument.
    EXPECT_EQ(is_transport_available(EProtocol::Reserved, &available), kPmcOk);
    EXPECT_FALSE(available);
    EXPECT_EQ(is_transport_available(EProtocol::IPv4, nullptr), kPmcBadArgument);
}

TEST_F(DataGramSocketTest, WithoutIpHelperIpv4AsksASocketAndIpv6IsUnavailable)
{
    QvEmu::SetSystemModuleMissing(u"iphlpapi.dll");
    // The only adapter has an IPv6 address and no IPv4 one, the reverse of the answers expected
    // below. This shows that without the library the adapter list is not used: IPv4 is found by
    // trying a socket, and IPv6 is reported as unavailable despite the address.
    const QvEmu::CEmuAdapter adapters[] = {{.name = "eth0", .addresses = {"2001:db8::5"}}};
    ASSERT_TRUE(QvEmu::SetAdapters(adapters));
    bool available = false;
    EXPECT_EQ(is_transport_available(EProtocol::IPv4, &available), kPmcOk);
    EXPECT_TRUE(available);
    EXPECT_EQ(is_transport_available(EProtocol::IPv6, &available), kPmcOk);
    EXPECT_FALSE(available);
}
