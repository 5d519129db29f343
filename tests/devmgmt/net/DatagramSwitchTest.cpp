// The emulated machine's datagram switch and port map under the socket layer: IPX sockets,
// broadcasts that never touch a host socket, delayed and oversize datagrams, and a loopback port
// standing in for a printer's.
#include "devmgmt/net/DataGramSocket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devmgmt/net/PmcNetStatus.h"
#include "devmgmt/net/PmcOwned.h"
#include "platform/emu/EmuSock.h"
#include "tests/devmgmt/net/NetTestSupport.h"

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;
using Bytes = std::vector<uint8_t>;

using CSocketPtr = CPmcOwned<DataGramSocket>;

// Takes ownership of the raw pointer the factory fills in. EXPECT is used because gtest's ASSERT
// macros compile only in functions returning void. With port 0 the system picks the number, so
// tests read it back through get_local_address().
CSocketPtr Open(EProtocol kind, uint16_t port = 0)
{
    DataGramSocket* socket = nullptr;
    EXPECT_EQ(pmc_create_datagram_socket(kind, port, &socket), kPmcOk);
    return CSocketPtr(socket);
}

// Call sites pass .get() on the temporary this returns. It lives until the end of the full
// expression, so the raw pointer is good for that one send and must not be kept.
std::unique_ptr<IPmcNetworkAddress> Address(const char* text, EProtocol kind, uint16_t port)
{
    std::unique_ptr<IPmcNetworkAddress> address(pmc_create_network_address());
    EXPECT_EQ(address->set_address(text, kind, port), kPmcOk);
    return address;
}

// An agent that records what it heard and answers with the replies given.
struct CRecorder
{
    std::vector<QvEmu::CSwitchDatagram> heard;
    std::vector<QvEmu::CSwitchReply> replies;
    // The function captures this recorder by pointer, so the recorder must stay in place for as
    // long as the switch may call it. The replies are read at each call, and a copy of the whole
    // list answers every datagram.
    QvEmu::SwitchAgent agent()
    {
        return [this](const QvEmu::CSwitchDatagram& in) {
            heard.push_back(in);
            return replies;
        };
    }
};

// Only code means anything after a failed receive; bytes, from and port are filled on kPmcOk and
// otherwise keep their empty defaults.
struct CReceived
{
    int32_t code = 0;
    Bytes bytes;
    std::string from;
    uint16_t port = 0;
};

// The default size of 2048 also sets the limit for the oversize test, whose 3000 bytes cannot fit.
CReceived Receive(DataGramSocket& socket, int32_t timeout_ms, int32_t size = 2048)
{
    CReceived out;
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    int32_t length = 0;
    IPmcNetworkAddress* from = nullptr;
    out.code = socket.receive(buffer.data(), size, timeout_ms, &length, &from);
    if (out.code == kPmcOk) {
        // Copies just the reported length, so a 3-byte answer compares equal to Bytes{1, 2, 3} and
        // not to a block of 2048.
        out.bytes.assign(buffer.begin(), buffer.begin() + length);
        out.from = from->get_text();
        out.port = from->get_port();
    }
    // The sender's address belongs to the caller. After a timeout the pointer can still be null,
    // and deleting null does nothing.
    delete from;
    return out;
}

class DatagramSwitchTest : public QvTest::CSocketLayerTest
{};

} // namespace

TEST_F(DatagramSwitchTest, IpxSocketsExistWhileTheMachineHasAnIpxAddress)
{
    DataGramSocket* none = nullptr;
    // Must run before SetIpxAddress, since the refusal depends on the machine having no IPX
    // address yet.
    EXPECT_EQ(pmc_create_datagram_socket(EProtocol::IPX, 0, &none), kPmcSocketCreateFailed);
    ASSERT_TRUE(QvEmu::SetIpxAddress("00000001:020000000001"));
    // A malformed text is refused and must leave the good address in force; the check of
    // heard[0].from below relies on that.
    EXPECT_FALSE(QvEmu::SetIpxAddress("0001:02"));

    CRecorder printer;
    printer.replies = {{.bytes = {1, 2, 3}}};
    ASSERT_TRUE(QvEmu::AddSwitchAgent("0000000a:000000000005", 36879, printer.agent()));
    CSocketPtr socket = Open(EProtocol::IPX);
    ASSERT_TRUE(socket);
    EXPECT_NE(socket->get_local_address()->get_port(), 0);
    const uint8_t request[] = {9, 9};
    EXPECT_EQ(
        socket->send(request, 2, Address("0000000a:000000000005", EProtocol::IPX, 36879).get()),
        kPmcOk);
    // No wait comes before this check: the agent is expected to have been called by the time send
    // returns.
    ASSERT_EQ(printer.heard.size(), 1u);
    EXPECT_EQ(printer.heard[0].from, "00000001:020000000001") << "the machine's own address";
    EXPECT_EQ(printer.heard[0].fromPort, socket->get_local_address()->get_port());
    const CReceived answer = Receive(*socket, 100);
    ASSERT_EQ(answer.code, kPmcOk);
    EXPECT_EQ(answer.bytes, (Bytes{1, 2, 3}));
    // The reply named no source, so it reads as coming from the agent's registered address and
    // port.
    EXPECT_EQ(answer.from, "0000000a:000000000005");
    EXPECT_EQ(answer.port, 36879);
    // A datagram to nobody is lost, as on a real network.
    EXPECT_EQ(
        socket->send(request, 2, Address("0000000a:000000000009", EProtocol::IPX, 36879).get()),
        kPmcOk);
    EXPECT_EQ(Receive(*socket, 50).code, kPmcReceiveTimeout);
}

TEST_F(DatagramSwitchTest, BroadcastsGoOnlyToTheSwitchAndNeedTheFlag)
{
    CRecorder on_port;
    CRecorder other_port;
    on_port.replies = {{.bytes = {7}}, {.bytes = {8}, .from = "127.0.0.99", .fromPort = 4000}};
    ASSERT_TRUE(QvEmu::AddSwitchAgent("127.0.0.21", 161, on_port.agent()));
    // Listens on 162 while the broadcast goes to 161, so its empty record shows that a broadcast
    // is matched by port.
    ASSERT_TRUE(QvEmu::AddSwitchAgent("127.0.0.22", 162, other_port.agent()));
    CSocketPtr socket = Open(EProtocol::IPv4);
    const auto everyone = Address("255.255.255.255", EProtocol::IPv4, 161);
    const uint8_t request[] = {1};
    EXPECT_EQ(socket->send(request, 1, everyone.get()), kPmcSendFailed) << "without SO_BROADCAST";
    EXPECT_TRUE(on_port.heard.empty());

    ASSERT_EQ(socket->set_broadcast(true), kPmcOk);
    EXPECT_EQ(socket->send(request, 1, everyone.get()), kPmcOk);
    // One datagram after two sends: the one refused for lack of the flag never reached the agent.
    ASSERT_EQ(on_port.heard.size(), 1u);
    EXPECT_EQ(on_port.heard[0].from, "127.0.0.1");
    EXPECT_TRUE(other_port.heard.empty());
    // The two receives follow the order of the replies list, so swapping the replies would swap
    // first and stray.
    const CReceived first = Receive(*socket, 100);
    const CReceived stray = Receive(*socket, 100);
    EXPECT_EQ(first.from, "127.0.0.21");
    EXPECT_EQ(stray.from, "127.0.0.99") << "an injected stranger";
    EXPECT_EQ(stray.port, 4000);
    EXPECT_EQ(stray.bytes, (Bytes{8}));
}

TEST_F(DatagramSwitchTest, DelayedAndOversizeDatagramsBehaveAsOnWindows)
{
    CRecorder printer;
    // The delay leaves room for the short wait below: even if the first receive used its whole 100
    // ms, 100 + 20 = 120 ms is still short of 150.
    printer.replies = {{.bytes = Bytes(3000, 0x30)}, {.bytes = {5}, .delayMs = 150}};
    ASSERT_TRUE(QvEmu::AddSwitchAgent("127.0.0.23", 161, printer.agent()));
    CSocketPtr socket = Open(EProtocol::IPv4);
    const uint8_t request[] = {1};
    ASSERT_EQ(socket->send(request, 1, Address("127.0.0.23", EProtocol::IPv4, 161).get()), kPmcOk);
    // Longer than the buffer: the receive fails and the datagram is gone.
    EXPECT_EQ(Receive(*socket, 100).code, kPmcReceiveFailed);
    // 10040 is WSAEMSGSIZE. The count of one also shows that the failed receive was not silently
    // repeated.
    EXPECT_EQ(LinesWith("fail recvfrom(). WSAGetLastError()=10040"), 1u);
    // The delayed one is not there yet, then it is.
    EXPECT_EQ(Receive(*socket, 20).code, kPmcReceiveTimeout);
    const CReceived late = Receive(*socket, 1000);
    ASSERT_EQ(late.code, kPmcOk);
    EXPECT_EQ(late.bytes, (Bytes{5}));
}

TEST_F(DatagramSwitchTest, LoopbackPortStandsInForThePrintersPort)
{
    // Two ordinary sockets are used here instead of a switch agent, so the datagrams travel
    // between real ports.
    CSocketPtr agent = Open(EProtocol::IPv4);
    CSocketPtr client = Open(EProtocol::IPv4);
    const uint16_t agent_port = agent->get_local_address()->get_port();
    EXPECT_FALSE(QvEmu::MapRemotePort("192.0.2.1", 161, agent_port)) << "loopback only";
    ASSERT_TRUE(QvEmu::MapRemotePort("127.0.0.1", 161, agent_port));
    const uint8_t request[] = {4, 2};
    ASSERT_EQ(client->send(request, 2, Address("127.0.0.1", EProtocol::IPv4, 161).get()), kPmcOk);
    const CReceived heard = Receive(*agent, 1000);
    ASSERT_EQ(heard.code, kPmcOk);
    EXPECT_EQ(heard.bytes, (Bytes{4, 2}));
    const uint8_t reply[] = {6};
    // Answers to the port the request came from, which is how the reply finds the client. On the
    // way back the source is expected to change from agent_port to 161, so the client sees the
    // port it wrote to.
    ASSERT_EQ(agent->send(reply, 1, Address("127.0.0.1", EProtocol::IPv4, heard.port).get()),
              kPmcOk);
    const CReceived answer = Receive(*client, 1000);
    ASSERT_EQ(answer.code, kPmcOk);
    EXPECT_EQ(answer.port, 161) << "the answer reads as from the printer's port";

    // Unmapped again, the datagram goes to port 161 itself, where nobody listens.
    ASSERT_TRUE(QvEmu::MapRemotePort("127.0.0.1", 161, 0));
    // The send still reports success, so only the agent's timeout shows that the mapping is gone.
    ASSERT_EQ(client->send(request, 2, Address("127.0.0.1", EProtocol::IPv4, 161).get()), kPmcOk);
    EXPECT_EQ(Receive(*agent, 50).code, kPmcReceiveTimeout);
}
