// The codec against an independent peer: net-snmp's own tools send to and read from a loopback
// socket of the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "devmgmt/snmp/CPmsBerDecoder.h"
#include "devmgmt/snmp/CPmsValue.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "platform/WinSock.h"
#include "platform/WinSystem.h"
#include "tests/devmgmt/snmp/CodecTestSupport.h"

using namespace NPmsTest;

namespace {

// Lets the shell look the tool up and hides its output; exit code 0 means found. The name goes
// into the command unquoted, so pass plain tool names.
bool ToolInstalled(const char* tool)
{
    const std::string command = std::string("command -v ") + tool + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A UDP socket on 127.0.0.1 that the tools talk to.
class CLoopbackPeer
{
public:
    CLoopbackPeer()
    {
        WSADATA data;
        // Winsock must be started before the first socket call, and WSACleanup in the destructor
        // balances it.
        EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        EXPECT_NE(m_socket, INVALID_SOCKET);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still 0 here, so the system picks a free one and tests running side by side
        // do not collide. Then getsockname reads back which port it was.
        EXPECT_EQ(bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        int length = sizeof address;
        EXPECT_EQ(getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
        m_port = ntohs(address.sin_port);
    }
    ~CLoopbackPeer()
    {
        // The socket is closed first, as socket calls stop working once Winsock has been cleaned
        // up.
        closesocket(m_socket);
        WSACleanup();
    }

    [[nodiscard]] USHORT port() const { return m_port; }

    // The next datagram within the time, empty when none came; the sender in from.
    Bytes receive(sockaddr_in& from, int seconds = 15)
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_socket, &readable);
        timeval wait{seconds, 0};
        // Waiting with select keeps a silent tool from blocking the test for good in recvfrom. A
        // timeout gives 0 and an error a negative number; both end as an empty result.
        if (select(0, &readable, nullptr, nullptr, &wait) != 1)
            return {};
        // A UDP datagram cannot be larger than this, so nothing is cut off.
        Bytes bytes(65536);
        int fromLength = sizeof from;
        const int n = recvfrom(m_socket, reinterpret_cast<char*>(bytes.data()),
                               static_cast<int>(bytes.size()), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
        // The buffer shrinks to the bytes received. A failed read becomes 0 bytes, which callers
        // see just like a timeout.
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return bytes;
    }

    void send(const Bytes& bytes, const sockaddr_in& to)
    {
        EXPECT_EQ(sendto(m_socket, reinterpret_cast<const char*>(bytes.data()),
                         static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                         sizeof to),
                  static_cast<int>(bytes.size()));
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
    USHORT m_port = 0;
};

// Runs a tool on its own thread (it waits for our answer), its output into a file.
class CToolRun
{
public:
    explicit CToolRun(const std::string& arguments)
    {
        // Test processes run side by side: the process id keeps their files apart.
        static int counter = 0;
        m_output = std::filesystem::temp_directory_path() /
                   ("qvpf-snmp-peer-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(++counter) + ".txt");
        // Error output goes into the same file, so a failed check can print the tool's own
        // complaint. The quotes keep a temporary path with spaces in one piece.
        const std::string command = arguments + " > '" + m_output.string() + "' 2>&1";
        // The thread writes m_status through this, so the object must stay in place until the
        // thread is joined.
        m_thread = std::thread([this, command] { m_status = std::system(command.c_str()); });
    }
    ~CToolRun()
    {
        // A test that stops early has not called finish, and destroying a thread that is still
        // joinable would end the process. The file is removed after the join, when the tool no
        // longer writes to it.
        if (m_thread.joinable())
            m_thread.join();
        std::filesystem::remove(m_output);
    }
    // Waits for the tool; its output.
    std::string finish()
    {
        // Call this once per run: joining a second time throws. The file is complete only after
        // the join, so it is read afterwards.
        m_thread.join();
        std::ifstream in(m_output);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Read it after finish: until then it may still be -1, and the thread may be writing it. The
    // value is what std::system returned, 0 for success.
    [[nodiscard]] int status() const { return m_status; }

private:
    std::filesystem::path m_output;
    std::thread m_thread;
    int m_status = -1;
};

// Tools without MIB files: numeric names, values with their types.
std::string tool(const char* name, USHORT port, const std::string& arguments)
{
    return std::string(name) + " -M /dev/null -m '' -On -t 5 -r 0 " + arguments +
           " udp:127.0.0.1:" + std::to_string(port);
}

// Checks the decoder's result against the expected status and returns the packet in either case,
// so tests of refused messages can use it as well.
Owned<IPmsSnmpPacket> decoded(const Bytes& bytes, int32_t expected = kPmsOk)
{
    Owned<IPmsSnmpPacket> packet(pms_create_snmp_packet(nullptr));
    Owned<CPmsRawPacket> raw = datagram(bytes);
    EXPECT_EQ(
        CPmsTranslator::instance().decode_packet(raw.get(), packet.get(), kPmsTranslateCommunity),
        expected);
    return packet;
}

std::string community_of(IPmsSnmpPacket& packet)
{
    // The community string is reachable through the community face of the target. It is returned
    // as a std::string copy and stays valid after the packet is gone.
    void* part = nullptr;
    packet.get_target()->query_face(kPmsTargetFaceCommunity, &part);
    return static_cast<CPmsCommunityTarget*>(part)->get_community();
}

// Sends the packet back as the Response to the request that came from there.
void answer(CLoopbackPeer& peer, IPmsSnmpPacket& packet, const sockaddr_in& to)
{
    // Changes the packet itself, so a test must finish checking or re-encoding the request before
    // it answers. The request id stays, and the tool matches the response by it.
    packet.get_pdu()->set_type(kPmsPduResponse);
    // Clearing both fields matters for GetBulk, whose request carries its two counts in them; left
    // alone they would be read as an error.
    packet.get_pdu()->set_error_status(0);
    packet.get_pdu()->set_error_index(0);
    packet.get_target()->set_max_message_size(1400);
    Owned<CPmsRawPacket> raw(pms_create_raw_packet(nullptr));
    // An ASSERT in a helper leaves just the helper. The test goes on, and the tool then runs into
    // its timeout.
    ASSERT_EQ(CPmsTranslator::instance().encode_packet(&packet, raw.get(), nullptr), kPmsOk);
    peer.send(encoded(*raw), to);
}

IPmsValue* value_of(int32_t type, const char* text)
{
    IPmsValue* value = pms_create_value(type, nullptr);
    // A null text leaves the value as created, for types such as noSuchInstance that carry no
    // data.
    if (text != nullptr) {
        EXPECT_EQ(value->set_from_text(text), kPmsOk) << text;
    }
    return value;
}

} // namespace

class CPmsTranslatorPeerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The first missing tool skips the test, even one that does not use that tool. A skip in
        // SetUp keeps the test body from running.
        for (const char* name : {"snmpget", "snmptrap", "snmpset", "snmpbulkget"}) {
            if (!ToolInstalled(name))
                GTEST_SKIP() << name << " is not installed";
        }
    }
};

// snmpget's request decodes; our answer, every value kind, reads back in snmpget.
TEST_F(CPmsTranslatorPeerTest, GetRequestAndOurResponseBothWays)
{
    // These are the numbers carried in the message: 0 is SNMP version 1 and 1 is version 2c.
    for (const int32_t version : {0, 1}) {
        SCOPED_TRACE(version);
        // Declared before the tool run and so destroyed after it: the port stays open until the
        // tool has ended.
        CLoopbackPeer peer;
        CToolRun run(tool("snmpget", peer.port(),
                          std::string("-v ") + (version == 0 ? "1" : "2c") + " -c peer-test") +
                     " 1.3.6.1.2.1.1.1.0 1.3.6.1.2.1.1.3.0 1.3.6.1.4.1.32473.1 1.3.6.1.4.1.32473.2"
                     " 1.3.6.1.4.1.32473.3 1.3.6.1.4.1.32473.4 1.3.6.1.4.1.32473.5"
                     " 1.3.6.1.4.1.32473.6 1.3.6.1.4.1.32473.7");
        sockaddr_in from{};
        const Bytes request = peer.receive(from);
        // The streamed part is evaluated only on failure, so finish is not called twice when the
        // test goes well.
        ASSERT_FALSE(request.empty()) << run.finish();

        Owned<IPmsSnmpPacket> packet = decoded(request);
        IPmsPdu* pdu = packet->get_pdu();
        EXPECT_EQ(pdu->get_type(), kPmsPduGet);
        EXPECT_EQ(packet->get_target()->get_version(), version);
        EXPECT_EQ(community_of(*packet), "peer-test");
        CPmsVarBindList* binds = pdu->get_var_binds();
        ASSERT_EQ(binds->count(), 9u);
        EXPECT_STREQ(binds->at(0)->get_oid()->text(), "1.3.6.1.2.1.1.1.0");
        // A Get request names its variables and fills their values with NULL; the answer replaces
        // these.
        EXPECT_EQ(binds->at(8)->get_value()->type(), kPmsNullType);

        // The answer: the request's own bindings with values put in.
        pdu->set_type(kPmsPduResponse);
        binds->at(0)->set_value(value_of(kPmsOctetString, "Qvpf test printer"));
        binds->at(1)->set_value(value_of(kPmsTimeTicksType, "123456"));
        // -129 is the first negative number that no longer fits one content byte; in BER it takes
        // two, FF 7F.
        binds->at(2)->set_value(value_of(kPmsInteger, "-129"));
        binds->at(3)->set_value(value_of(kPmsCounter32Type, "4294967295"));
        // 128 has its top bit set, so BER needs a zero byte in front, 00 80, or it would read as
        // negative.
        binds->at(4)->set_value(value_of(kPmsGauge32Type, "128"));
        binds->at(5)->set_value(value_of(kPmsIpAddressType, "192.0.2.1"));
        // The last number is the largest 32-bit one and takes five bytes in base 128, the longest
        // case for a 32-bit sub-identifier.
        binds->at(6)->set_value(pms_create_oid("1.3.6.1.4.1.32473.99.4294967295", nullptr));
        // Version 1 has no Counter64, so that round sends an Opaque instead. In the same way the
        // next binding holds an empty string in version 1 and a version 2 exception value
        // otherwise.
        binds->at(7)->set_value(version == 0 ? value_of(kPmsOpaqueType, "op")
                                             : value_of(kPmsCounter64Type, "18446744073709551615"));
        binds->at(8)->set_value(version == 0 ? value_of(kPmsOctetString, "")
                                             : value_of(kPmsNoSuchInstance, nullptr));
        packet->get_target()->set_max_message_size(1400);
        Owned<CPmsRawPacket> raw(pms_create_raw_packet(nullptr));
        ASSERT_EQ(CPmsTranslator::instance().encode_packet(packet.get(), raw.get(), nullptr),
                  kPmsOk);
        peer.send(encoded(*raw), from);

        const std::string output = run.finish();
        EXPECT_EQ(run.status(), 0) << output;
        // TimeTicks count hundredths of a second: 123456 is 1234.56 seconds, or 20 minutes and
        // 34.56 seconds.
        for (const std::string line : {
                 ".1.3.6.1.2.1.1.1.0 = STRING: \"Qvpf test printer\"",
                 ".1.3.6.1.2.1.1.3.0 = Timeticks: (123456) 0:20:34.56",
                 ".1.3.6.1.4.1.32473.1 = INTEGER: -129",
                 ".1.3.6.1.4.1.32473.2 = Counter32: 4294967295",
                 ".1.3.6.1.4.1.32473.3 = Gauge32: 128",
                 ".1.3.6.1.4.1.32473.4 = IpAddress: 192.0.2.1",
                 ".1.3.6.1.4.1.32473.5 = OID: .1.3.6.1.4.1.32473.99.4294967295",
             })
            EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
        if (version == 1) {
            EXPECT_NE(output.find(".1.3.6.1.4.1.32473.6 = Counter64: 18446744073709551615"),
                      std::string::npos)
                << output;
            EXPECT_NE(output.find(".1.3.6.1.4.1.32473.7 = No Such Instance"), std::string::npos)
                << output;
        } else {
            // The Opaque content prints as hex bytes: 6F 70 is "op".
            EXPECT_NE(output.find(".1.3.6.1.4.1.32473.6 = OPAQUE: 6F 70"), std::string::npos)
                << output;
            EXPECT_NE(output.find(".1.3.6.1.4.1.32473.7 = \"\""), std::string::npos) << output;
        }
    }
}

// An error answer: snmpget names the binding that the error-index points at.
TEST_F(CPmsTranslatorPeerTest, ErrorStatusReachesThePeer)
{
    CLoopbackPeer peer;
    // With -Cf snmpget reports the error at once. Otherwise it would drop the named binding and
    // send a second request, which nobody here answers.
    CToolRun run(tool("snmpget", peer.port(), "-v 1 -c public -Cf") +
                 " 1.3.6.1.2.1.1.1.0 1.3.6.1.9");
    sockaddr_in from{};
    const Bytes request = peer.receive(from);
    ASSERT_FALSE(request.empty()) << run.finish();
    Owned<IPmsSnmpPacket> packet = decoded(request);
    packet->get_pdu()->set_type(kPmsPduResponse);
    packet->get_pdu()->set_error_status(2); // noSuchName
    // The error index counts from 1, so 2 names 1.3.6.1.9, the second OID on the command line.
    packet->get_pdu()->set_error_index(2);
    packet->get_target()->set_max_message_size(1400);
    Owned<CPmsRawPacket> raw(pms_create_raw_packet(nullptr));
    ASSERT_EQ(CPmsTranslator::instance().encode_packet(packet.get(), raw.get(), nullptr), kPmsOk);
    peer.send(encoded(*raw), from);
    const std::string output = run.finish();
    EXPECT_NE(output.find("noSuchName"), std::string::npos) << output;
    EXPECT_NE(output.find("1.3.6.1.9"), std::string::npos) << output;
}

TEST_F(CPmsTranslatorPeerTest, Version1TrapsOfThePeerDecode)
{
    // The decoder folds enterprise, generic and specific number into one OID. Generic 6 means
    // enterprise-specific, so specific 7 gives the enterprise plus .0.7. Other generic numbers are
    // raised by one: generic 2 ends in .0.3.
    const struct
    {
        const char* arguments; // enterprise agent generic specific uptime
        const char* trap_oid;
    } cases[] = {
        {"1.3.6.1.4.1.32473.2 127.0.0.1 6 7 100", "1.3.6.1.4.1.32473.2.0.7"},
        {"1.3.6.1.6.3.1.1.5 127.0.0.1 2 0 100", "1.3.6.1.6.3.1.1.5.0.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap_oid);
        CLoopbackPeer peer;
        // snmptrap takes the agent before its options end; the bindings follow.
        const std::string command = std::string("snmptrap -M /dev/null -m '' -v 1 -c public") +
                                    " udp:127.0.0.1:" + std::to_string(peer.port()) + " " +
                                    c.arguments + " 1.3.6.1.2.1.1.5.0 s box";
        CToolRun run(command);
        sockaddr_in from{};
        const Bytes trap = peer.receive(from);
        // A version 1 trap gets no answer, so the tool ends by itself and its output can be
        // collected before the checks.
        const std::string output = run.finish();
        ASSERT_FALSE(trap.empty()) << output;
        Owned<IPmsSnmpPacket> packet = decoded(trap);
        IPmsPdu* pdu = packet->get_pdu();
        EXPECT_EQ(pdu->get_type(), kPmsPduTrap);
        ASSERT_NE(pdu->get_enterprise(), nullptr);
        EXPECT_STREQ(pdu->get_enterprise()->text(), c.trap_oid);
        // The 100 is the uptime from the command line, carried as the trap's time stamp.
        EXPECT_EQ(pdu->get_time_stamp()->get_uint32(nullptr), 100u);
        ASSERT_EQ(pdu->get_var_binds()->count(), 1u);
        EXPECT_EQ(text_of(*pdu->get_var_binds()->at(0)->get_value()), "box");

        // Our encoding of the same trap is byte for byte the peer's.
        packet->get_target()->set_max_message_size(1400);
        Owned<CPmsRawPacket> raw(pms_create_raw_packet(nullptr));
        // The encoder has to split the OID back into enterprise, generic and specific number, so
        // equal bytes below also prove that the folding can be undone.
        ASSERT_EQ(CPmsTranslator::instance().encode_packet(packet.get(), raw.get(), nullptr),
                  kPmsOk);
        Bytes ours = encoded(*raw);
        // Except the agent address, which we always write as 0.0.0.0.
        const Bytes agent = {0x40, 0x04, 127, 0, 0, 1};
        Bytes theirs = trap;
        // Looks for type, length and address together, which makes a chance match elsewhere
        // unlikely. It must be found before the fill, since stepping on from the end would leave
        // the buffer.
        const auto at = std::search(theirs.begin(), theirs.end(), agent.begin(), agent.end());
        ASSERT_NE(at, theirs.end());
        // Two bytes in, past type and length, lie the four address bytes; these alone are zeroed
        // in the peer's copy.
        std::fill(at + 2, at + 6, 0);
        EXPECT_EQ(ours, theirs);
    }
}

TEST_F(CPmsTranslatorPeerTest, Version2TrapsAreRefused)
{
    CLoopbackPeer peer;
    CToolRun run(std::string("snmptrap -M /dev/null -m '' -v 2c -c public udp:127.0.0.1:") +
                 std::to_string(peer.port()) + " 100 1.3.6.1.6.3.1.1.5.1");
    sockaddr_in from{};
    const Bytes trap = peer.receive(from);
    (void)run.finish();
    ASSERT_FALSE(trap.empty());
    // The check sits inside decoded: a version 2 trap must come back as unsupported, not as a
    // malformed message or a half-understood trap.
    Owned<IPmsSnmpPacket> packet = decoded(trap, kPmsUnsupported);
}

TEST_F(CPmsTranslatorPeerTest, SetAndGetBulkRequestsDecode)
{
    {
        // The block ends the first tool and closes its socket before the second exchange opens its
        // own.
        CLoopbackPeer peer;
        CToolRun run(tool("snmpset", peer.port(), "-v 1 -c private") +
                     " 1.3.6.1.2.1.1.6.0 s lab 1.3.6.1.4.1.32473.1 i -5 1.3.6.1.4.1.32473.2 a "
                     "192.0.2.7");
        sockaddr_in from{};
        const Bytes request = peer.receive(from);
        ASSERT_FALSE(request.empty()) << run.finish();
        Owned<IPmsSnmpPacket> packet = decoded(request);
        EXPECT_EQ(packet->get_pdu()->get_type(), kPmsPduSet);
        EXPECT_EQ(community_of(*packet), "private");
        CPmsVarBindList* binds = packet->get_pdu()->get_var_binds();
        ASSERT_EQ(binds->count(), 3u);
        EXPECT_EQ(text_of(*binds->at(0)->get_value()), "lab");
        EXPECT_EQ(binds->at(1)->get_value()->get_int32(nullptr), -5);
        EXPECT_EQ(text_of(*binds->at(2)->get_value()), "192.0.2.7");
        // The request's own bindings go back as the answer, so the -5 that snmpset prints has
        // passed through our decoder and our encoder.
        answer(peer, *packet, from);
        const std::string output = run.finish();
        EXPECT_NE(output.find(".1.3.6.1.4.1.32473.1 = INTEGER: -5"), std::string::npos) << output;
    }
    {
        CLoopbackPeer peer;
        CToolRun run(tool("snmpbulkget", peer.port(), "-v 2c -c public -Cn1 -Cr7") +
                     " 1.3.6.1.2.1.1.1 1.3.6.1.2.1.2.2");
        sockaddr_in from{};
        const Bytes request = peer.receive(from);
        ASSERT_FALSE(request.empty()) << run.finish();
        Owned<IPmsSnmpPacket> packet = decoded(request);
        EXPECT_EQ(packet->get_pdu()->get_type(), kPmsPduGetBulk);
        // GetBulk uses the places of error status and error index for its two counts, so the PDU
        // returns 1 and 7 through those getters. Code that reads them must look at the PDU type
        // first.
        EXPECT_EQ(packet->get_pdu()->get_error_status(), 1); // non-repeaters
        EXPECT_EQ(packet->get_pdu()->get_error_index(), 7);  // max-repetitions
        // Re-encoded, the request is the peer's own bytes.
        packet->get_target()->set_max_message_size(1400);
        Owned<CPmsRawPacket> raw(pms_create_raw_packet(nullptr));
        // Encoding comes before the answer, because answer changes the type and zeroes the two
        // counts.
        ASSERT_EQ(CPmsTranslator::instance().encode_packet(packet.get(), raw.get(), nullptr),
                  kPmsOk);
        EXPECT_EQ(encoded(*raw), request);
        answer(peer, *packet, from);
        // The answer carries the requested bindings back without real data, so this checks just
        // that snmpbulkget accepted it as the reply to its request.
        EXPECT_EQ(run.finish().find("Timeout"), std::string::npos);
    }
}
