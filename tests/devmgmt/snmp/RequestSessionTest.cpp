// Request sessions against scripted agents on loopback: tries and time budgets, stray and foreign
// answers, the kinds the dispatcher serves, broadcast collection.
#include "devmgmt/snmp/RequestSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmsVarBind.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "platform/emu/EmuSock.h"
#include "platform/emu/EmuTime.h"
#include "tests/devmgmt/snmp/CodecTestSupport.h"

using namespace NPmsTest;

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

using CSocketPtr = CPmcOwned<DataGramSocket>;

// Port 0 lets the system choose a free port, so several agents can run side by side without
// agreeing on numbers. Tests must ask the agent for its port.
CSocketPtr OpenSocket()
{
    DataGramSocket* socket = nullptr;
    EXPECT_EQ(pmc_create_datagram_socket(EProtocol::IPv4, 0, &socket), 0);
    return CSocketPtr(socket);
}

std::unique_ptr<IPmcNetworkAddress> Loopback(uint16_t port, const char* host = "127.0.0.1")
{
    return std::unique_ptr<IPmcNetworkAddress>(pmc_create_network_address(host, port));
}

// What a scripted agent does with each request it hears: answers (bytes) sent back from a socket
// of the agent (0 the one asked; others stand for strangers on other ports).
struct CReply
{
    // Index into the agent's sockets; it must be below the number given to the constructor.
    size_t from = 0;
    // Added to the request-id heard, so 0 gives a matching answer and 7 one that belongs to no
    // request of the test.
    int32_t request_id_shift = 0; // a foreign request-id when non-zero
    int32_t value = 42;           // every binding's; -1: the last arc of its name
    uint8_t error_status = 0;
    uint8_t error_index = 0;
};
// The replies to the request of that index with that many bindings.
using CScript = std::function<std::vector<CReply>(size_t request, uint64_t binds)>;

// An agent on loopback with a few sockets, answering GETs by the script until stopped.
class CScriptedAgent
{
public:
    // All sockets are opened before the thread starts. The thread therefore never sees the vector
    // grow, and port() is valid as soon as the constructor is done.
    explicit CScriptedAgent(CScript script, size_t sockets = 3) : m_script(std::move(script))
    {
        for (size_t i = 0; i < sockets; ++i)
            m_sockets.push_back(OpenSocket());
        m_thread = std::thread([this] { run(); });
    }
    // The flag alone does not wake the thread; it is seen after the current receive, which waits
    // at most 20 ms. The join has to come before the members go, because run() uses the sockets,
    // the script and the lock.
    ~CScriptedAgent()
    {
        m_stop = true;
        m_thread.join();
    }
    // Needs no lock: the list of sockets does not change after construction.
    [[nodiscard]] uint16_t port(size_t socket = 0) const
    {
        return m_sockets[socket]->get_local_address()->get_port();
    }
    // The request-ids of the requests heard, in order.
    [[nodiscard]] std::vector<int32_t> heard() const
    {
        // Returns a copy made under the lock, because the agent's thread may append while the test
        // reads.
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_heard;
    }

private:
    // Body of the agent's thread: it receives on socket 0, decodes, records the request-id and
    // sends what the script returns. A failed ASSERT in here leaves run() only, so the agent falls
    // silent and the test's request then usually ends in a timeout as well.
    void run()
    {
        uint8_t buffer[2048];
        while (!m_stop) {
            int32_t length = 0;
            IPmcNetworkAddress* from = nullptr;
            // The wait of 20 ms bounds how long a stop can go unnoticed. A timeout and an error
            // are treated alike: look at the flag and listen again.
            if (m_sockets[0]->receive(buffer, sizeof(buffer), 20, &length, &from) != 0)
                continue;
            // The address handed out by receive belongs to the caller, so it is owned here and
            // freed after each request.
            std::unique_ptr<IPmcNetworkAddress> sender(from);
            Owned<IPmsPdu> pdu(pms_create_pdu(nullptr));
            Owned<CPmsCommunityTarget> target = community_target();
            Owned<CPmsRawPacket> raw = datagram(Bytes(buffer, buffer + length));
            ASSERT_EQ(CPmsTranslator::instance().decode_pdu(raw.get(), pdu.get(), target.get(), 0),
                      0);
            size_t index = 0;
            {
                // The request is recorded before any answer is sent, so a test whose request was
                // answered finds it in heard(). The index counts requests from 0. The lock is let
                // go before the script runs, so a script may take a lock of its own.
                const std::lock_guard<std::mutex> guard(m_lock);
                index = m_heard.size();
                m_heard.push_back(pdu->get_request_id());
            }
            const CPmsVarBindList* binds = pdu->get_var_binds();
            const uint64_t count = binds != nullptr ? binds->count() : 0;
            // Answers go out in the order of the script, which is how a test places strays before
            // the real answer. An empty list means silence.
            for (const CReply& reply : m_script(index, count)) {
                Owned<IPmsPdu> answer =
                    pdu_of(kPmsPduResponse, pdu->get_request_id() + reply.request_id_shift);
                answer->set_error_status(reply.error_status);
                answer->set_error_index(reply.error_index);
                for (uint64_t i = 0; i < count; ++i) {
                    const std::string name = text_of(*binds->at(i)->get_oid());
                    // With -1 the value repeats the end of the name: 1.3.6.1.4.1.99.5 gets 5.
                    // Values then show whether bindings came back in their right places.
                    const int32_t value = reply.value >= 0
                                              ? reply.value
                                              : std::stoi(name.substr(name.rfind('.') + 1));
                    ASSERT_EQ(answer->add(pms_create_oid(name.c_str(), nullptr),
                                          pms_create_value_int(value, kPmsInteger, nullptr)),
                              0);
                }
                Bytes bytes;
                ASSERT_EQ(encode(answer.get(), target.get(), &bytes), 0);
                // Sending from another socket gives the datagram another source port on the same
                // host, while its content remains a proper answer.
                ASSERT_EQ(m_sockets[reply.from]->send(
                              bytes.data(), static_cast<int32_t>(bytes.size()), sender.get()),
                          0);
            }
        }
    }

    CScript m_script;
    std::vector<CSocketPtr> m_sockets;
    // Guards m_heard, the one list that both threads use while the agent runs.
    mutable std::mutex m_lock;
    std::vector<int32_t> m_heard;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The timeout holds for one try, and the retries come on top of the first one: 150 ms with 2
// retries is three tries. Tests with 0 retries give strays and the real answer a single try to
// arrive in.
Owned<CPmsCommunityTarget> TargetAt(uint16_t port, int32_t timeout_ms, int32_t retries,
                                    const char* host = "127.0.0.1")
{
    Owned<CPmsCommunityTarget> target = community_target();
    target->set_timeout(timeout_ms);
    target->set_retries(retries);
    EXPECT_EQ(target->set_address(Loopback(port, host).get()), 0);
    return target;
}

// Each call makes a new dispatcher. Used as a temporary, as in Dispatcher()->send_sync(...), it
// lives until the end of that statement and so outlasts the call.
CPmcOwned<SessionDispatcher> Dispatcher()
{
    return CPmcOwned<SessionDispatcher>(pmc_create_session_dispatcher(nullptr));
}

std::string ValueOf(const IPmsPdu& pdu)
{
    const CPmsVarBind* bind = pdu.get_var_binds()->at(0);
    return bind != nullptr && bind->get_value() != nullptr ? text_of(*bind->get_value()) : "";
}

} // namespace

TEST(RequestSessionTest, OnlyTheAnswerFromTheAddressAskedWithItsRequestIdIsTaken)
{
    // Before the real answer: a foreign request-id from the agent, and the right request-id from
    // another port of the same host.
    CScriptedAgent agent([](size_t, uint64_t) {
        // Each answer has its own value, so the value read at the end names the one that was
        // taken: 1 for the foreign request-id, 2 for the foreign port, 42 for the real one.
        return std::vector<CReply>{{.from = 0, .request_id_shift = 7, .value = 1},
                                   {.from = 1, .value = 2},
                                   {.from = 0, .value = 42}};
    });
    Owned<CPmsCommunityTarget> target = TargetAt(agent.port(), 2000, 0);
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.7.0"});
    auto dispatcher = Dispatcher();
    ASSERT_EQ(dispatcher->send_sync(pdu.get(), target.get()), 0);
    EXPECT_EQ(ValueOf(*pdu), "42");
    EXPECT_EQ(agent.heard().size(), 1u) << "accepted within the same try";
    // The target still names the agent asked.
    EXPECT_EQ(target->get_address()->get_port(), agent.port());
    EXPECT_STREQ(target->get_address()->get_text(), "127.0.0.1");
}

namespace {

// An answer to a GET of the datagram heard, every binding the value.
Bytes AnswerTo(const QvEmu::CSwitchDatagram& in, int32_t value)
{
    // The datagram is decoded only to learn its request-id and names; the answer repeats both, so
    // nothing but its sender can make the session turn it down.
    Owned<IPmsPdu> pdu(pms_create_pdu(nullptr));
    Owned<CPmsCommunityTarget> target = community_target();
    Owned<CPmsRawPacket> raw = datagram(in.bytes);
    EXPECT_EQ(CPmsTranslator::instance().decode_pdu(raw.get(), pdu.get(), target.get(), 0), 0);
    Owned<IPmsPdu> answer = pdu_of(kPmsPduResponse, pdu->get_request_id());
    const CPmsVarBindList* binds = pdu->get_var_binds();
    for (uint64_t i = 0; binds != nullptr && i < binds->count(); ++i)
        EXPECT_EQ(answer->add(pms_create_oid(text_of(*binds->at(i)->get_oid()).c_str(), nullptr),
                              pms_create_value_int(value, kPmsInteger, nullptr)),
                  0);
    Bytes bytes;
    EXPECT_EQ(encode(answer.get(), target.get(), &bytes), 0);
    return bytes;
}

} // namespace

TEST(RequestSessionTest, AnswerCountsOnlyFromTheAddressAndPortTheRequestWentTo)
{
    // The agent answers each request twice: first (1) from the sender of the case, then (2)
    // itself. The first is taken only from the address and port asked, however it is written.
    constexpr uint16_t kPort = 16100;
    // The "0:0:0:0:0:0:0:1" case asks an agent listening at "::1": sender and destination must be
    // compared as addresses, because their texts differ. The refused cases change either the host
    // or the port, never both, so each part of the comparison is tested by itself.
    const struct
    {
        const char* to;    // the destination's text
        const char* agent; // where the agent listens
        const char* from;  // the first answer's sender; empty: the agent
        // Zero stands for the agent's own port.
        uint16_t from_port;
        bool taken;
    } cases[] = {
        {"127.0.0.31", "127.0.0.31", "", 0, true},
        {"::1", "::1", "", 0, true},
        {"0:0:0:0:0:0:0:1", "::1", "", 0, true},
        {"127.0.0.31", "127.0.0.31", "127.0.0.32", 0, false},
        {"127.0.0.31", "127.0.0.31", "", kPort + 1, false},
        {"::1", "::1", "::2", 0, false},
        {"::1", "::1", "", kPort + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.to) + " answered from " + c.from + ":" +
                     std::to_string(c.from_port));
        // The callback refers to the case c of this round, so the agent has to be removed before
        // the round ends.
        ASSERT_TRUE(QvEmu::AddSwitchAgent(c.agent, kPort, [&c](const QvEmu::CSwitchDatagram& in) {
            return std::vector<QvEmu::CSwitchReply>{
                {.bytes = AnswerTo(in, 1), .from = c.from, .fromPort = c.from_port},
                {.bytes = AnswerTo(in, 2)}};
        }));
        Owned<CPmsCommunityTarget> target = TargetAt(kPort, 2000, 0, c.to);
        Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.7.0"});
        auto dispatcher = Dispatcher();
        // Twice on one session: the second request goes to the destination resolved before.
        for (int request = 0; request < 2; ++request) {
            ASSERT_EQ(dispatcher->send_sync(pdu.get(), target.get()), 0);
            // When the first answer is taken, the agent's second one remains unread. It bears the
            // earlier request-id, so it cannot pass for the answer to the second request.
            EXPECT_EQ(ValueOf(*pdu), c.taken ? "1" : "2");
        }
        QvEmu::RemoveSwitchAgent(c.agent, kPort);
    }
}

TEST(RequestSessionTest, RequestsOfOneSessionGoWhereTheirTargetsNameNow)
{
    // Three agents of one kind, the last on another port of the first's host.
    constexpr uint16_t kPort = 16100;
    const struct
    {
        const char* host;
        uint16_t port;
        int32_t value;
    } agents[] = {{"127.0.0.31", kPort, 1}, {"127.0.0.33", kPort, 3}, {"127.0.0.31", kPort + 1, 4}};
    // Each callback refers to an element of the agents array and not to a copy in the loop, so it
    // stays valid until the agents are removed below.
    for (const auto& a : agents)
        ASSERT_TRUE(QvEmu::AddSwitchAgent(a.host, a.port, [&a](const QvEmu::CSwitchDatagram& in) {
            return std::vector<QvEmu::CSwitchReply>{{.bytes = AnswerTo(in, a.value)}};
        }));
    auto dispatcher = Dispatcher();
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.7.0"});
    // The order covers a change of host, a return to an earlier one, and a change of port alone.
    // If the session remembered its destination by host only, the last request would reach the
    // first agent and give 1 instead of 4.
    for (const auto& a : {agents[0], agents[1], agents[0], agents[2]}) {
        Owned<CPmsCommunityTarget> target = TargetAt(a.port, 2000, 0, a.host);
        ASSERT_EQ(dispatcher->send_sync(pdu.get(), target.get()), 0);
        EXPECT_EQ(ValueOf(*pdu), std::to_string(a.value)) << a.host << ":" << a.port;
    }
    for (const auto& a : agents)
        QvEmu::RemoveSwitchAgent(a.host, a.port);
}

TEST(RequestSessionTest, SilentAgentHearsEveryTryWithOneRequestIdThenTimeOut)
{
    CScriptedAgent agent([](size_t, uint64_t) { return std::vector<CReply>{}; });
    // One first try and two retries of 150 ms each: the agent hears three datagrams. They share
    // one request-id, so an answer to an earlier try still counts in a later one.
    Owned<CPmsCommunityTarget> target = TargetAt(agent.port(), 150, 2);
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.7.0"});
    auto dispatcher = Dispatcher();
    EXPECT_EQ(dispatcher->send_sync(pdu.get(), target.get()), kPmcReceiveTimeout);
    const std::vector<int32_t> heard = agent.heard();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], heard[1]);
    EXPECT_EQ(heard[1], heard[2]);

    // The next request carries the next request-id.
    EXPECT_EQ(dispatcher->send_sync(pdu.get(), target.get()), kPmcReceiveTimeout);
    ASSERT_EQ(agent.heard().size(), 6u);
    // Index 3 is the first try of the second request. The sum is made in unsigned arithmetic
    // because adding 1 to the largest int32_t would be undefined, whereas here it wraps to the
    // smallest.
    EXPECT_EQ(agent.heard()[3], static_cast<int32_t>(static_cast<uint32_t>(heard[0]) + 1u));
}

TEST(RequestSessionTest, StraysAcrossTheTickCountWrapKeepTheTryShort)
{
    // The count wraps during the try: the budget still shrinks by what was spent.
    QvEmu::SetTickCount(0xFFFFFFFFull - 50);
    CScriptedAgent agent(
        [](size_t, uint64_t) { return std::vector<CReply>(5, CReply{.from = 1}); });
    Owned<CPmsCommunityTarget> target = TargetAt(agent.port(), 300, 0);
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.7.0"});
    // Five proper answers came from the wrong port, and each one makes the session go on waiting
    // with what is left of its time. Datagrams heard but not taken give kPmsOtherRequestId, not a
    // timeout, even though their request-id was right.
    EXPECT_EQ(Dispatcher()->send_sync(pdu.get(), target.get()), kPmsOtherRequestId);
    EXPECT_EQ(agent.heard().size(), 1u);
    // The tick count set above is shared by the whole process, so it is taken back before other
    // tests run.
    QvEmu::SetTickCount(std::nullopt);
}

TEST(RequestSessionTest, OnlyForeignAnswersInTheLastTryGiveOtherRequestId)
{
    CScriptedAgent agent(
        [](size_t, uint64_t) { return std::vector<CReply>{{.from = 0, .request_id_shift = 1}}; });
    Owned<CPmsCommunityTarget> target = TargetAt(agent.port(), 150, 1);
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.7.0"});
    EXPECT_EQ(Dispatcher()->send_sync(pdu.get(), target.get()), kPmsOtherRequestId);
    // A foreign answer neither ends the try nor cancels the retry: both requests go out before the
    // status is given.
    EXPECT_EQ(agent.heard().size(), 2u);
}

TEST(RequestSessionTest, DispatcherServesOnlyCommunityTargetsOfVersionOneOrTwo)
{
    CScriptedAgent agent([](size_t, uint64_t) { return std::vector<CReply>{}; });
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.7.0"});
    auto dispatcher = Dispatcher();
    Owned<CPmsCommunityTarget> v3 = TargetAt(agent.port(), 100, 0);
    // Versions are counted from 0 here, so 2 is the first one the dispatcher refuses. The target
    // is otherwise complete, with a community and an address.
    v3->set_version(2);
    EXPECT_EQ(dispatcher->send_sync(pdu.get(), v3.get()), kPmsBadArgument);
    Owned<CPmsUsmTarget> usm(pms_create_usm_target(nullptr));
    usm->set_version(0);
    EXPECT_EQ(dispatcher->send_sync(pdu.get(), usm.get()), kPmsBadArgument);
    IPmsSnmpPacketList* list = nullptr;
    EXPECT_EQ(dispatcher->send_broad_cast_sync(pdu.get(), usm.get(), &list), kPmsBadArgument);
    // After a refusal the list pointer is still null, so the caller has nothing to release.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(dispatcher->send_sync(nullptr, v3.get()), kPmsBadArgument);
    Owned<CPmsCommunityTarget> no_address = community_target();
    EXPECT_EQ(dispatcher->send_sync(pdu.get(), no_address.get()), kPmsBadArgument);
    // The agent listens in steps of 20 ms on its own thread. The pause gives it time to record a
    // datagram sent by mistake before the check that it heard none.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(agent.heard().empty());
}

// The agent's sockets differ only in port, and each counts as an address of its own. Both tries
// bring the same answers, so sockets 2 and 0 answer twice but are listed once, in the order heard
// and not by index or port. The foreign request-id keeps socket 1 off the list.
TEST(RequestSessionTest, BroadcastListsEachAnsweringAddressOnceInOrderOfFirstAnswer)
{
    // Every try: socket 2 answers first, then socket 0, then a foreign request-id from socket 1.
    CScriptedAgent agent([](size_t, uint64_t) {
        return std::vector<CReply>{{.from = 2, .value = 2},
                                   {.from = 0, .value = 0},
                                   {.from = 1, .request_id_shift = 5, .value = 1}};
    });
    Owned<CPmsCommunityTarget> target = TargetAt(agent.port(), 200, 1);
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.7.0"});
    IPmsSnmpPacketList* answers = nullptr;
    ASSERT_EQ(Dispatcher()->send_broad_cast_sync(pdu.get(), target.get(), &answers), 0);
    Owned<IPmsSnmpPacketList> list(answers);
    EXPECT_EQ(agent.heard().size(), 2u) << "the full time of every try";
    ASSERT_EQ(list->size(), 2u);
    // The iterator comes from the list and goes back to it through release_iterator, which must
    // happen while the list still exists.
    auto* at = list->new_iterator(nullptr);
    const uint16_t expected_ports[] = {agent.port(2), agent.port(0)};
    const char* expected_values[] = {"2", "0"};
    for (size_t i = 0; i < 2; ++i, list->next(at)) {
        const IPmsSnmpPacket* packet = list->current(at);
        ASSERT_NE(packet, nullptr);
        // The target in each packet names the device that answered, which is how the caller of a
        // broadcast learns who is there.
        EXPECT_EQ(packet->get_target()->get_address()->get_port(), expected_ports[i]);
        EXPECT_EQ(ValueOf(*packet->get_pdu()), expected_values[i]);
    }
    list->release_iterator(at);
}

TEST(RequestSessionTest, UnansweredBroadcastIsAnEmptyList)
{
    CScriptedAgent agent([](size_t, uint64_t) { return std::vector<CReply>{}; });
    Owned<CPmsCommunityTarget> target = TargetAt(agent.port(), 100, 1);
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.7.0"});
    IPmsSnmpPacketList* answers = nullptr;
    // Silence is a success for a broadcast, whereas send_sync reports kPmcReceiveTimeout for it.
    // The caller gets a real list of size 0 and still has to release it.
    ASSERT_EQ(Dispatcher()->send_broad_cast_sync(pdu.get(), target.get(), &answers), 0);
    Owned<IPmsSnmpPacketList> list(answers);
    EXPECT_EQ(list->size(), 0u);
    EXPECT_EQ(agent.heard().size(), 2u);
}

TEST(RequestSessionTest, IpxBroadcastHearsOnlyItsNetworkUnlessNetworkZero)
{
    const struct
    {
        const char *to, *from;
        bool accepted;
    } cases[] = {
        {"00000000:ffffffffffff", "0000000b:000000000001", true},
        {"0000000a:ffffffffffff", "0000000a:000000000001", true},
        {"0000000a:ffffffffffff", "0000000b:000000000001", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        CPmcNetworkAddress to;
        CPmcNetworkAddress from;
        // The network is the part before the colon and the only part that differs in meaning
        // between the cases. The node asked is all ones, which no answering node has, so the
        // filter cannot compare nodes. Network 0 accepts a sender from 0000000b, while 0000000a
        // refuses it.
        ASSERT_EQ(to.set_address(c.to, EProtocol::IPX, 36879), 0);
        ASSERT_EQ(from.set_address(c.from, EProtocol::IPX, 36879), 0);
        EXPECT_EQ(RequestSession::is_acceptable_source(&to, &from), c.accepted);
    }
}

namespace {

// Names run from 1.3.6.1.4.1.99.1 up to the count. Together with the script value -1 the answers
// are then "1", "2" and so on, which makes a lost, doubled or misplaced binding visible.
Owned<IPmsPdu> GetOf(int count)
{
    Owned<IPmsPdu> pdu = pdu_of(kPmsPduGet, 0);
    for (int i = 1; i <= count; ++i)
        EXPECT_EQ(pdu->add(pms_create_oid(("1.3.6.1.4.1.99." + std::to_string(i)).c_str(), nullptr),
                           nullptr),
                  0);
    return pdu;
}

std::vector<std::string> ValuesOf(const IPmsPdu& pdu)
{
    std::vector<std::string> values;
    const CPmsVarBindList* binds = pdu.get_var_binds();
    // A binding without a value still adds an empty text, so positions in the result match those
    // in the PDU.
    for (uint64_t i = 0; binds != nullptr && i < binds->count(); ++i)
        values.push_back(binds->at(i)->get_value() != nullptr ? text_of(*binds->at(i)->get_value())
                                                              : "");
    return values;
}

// Refuses as tooBig every request of more than `limit` bindings; answers the others.
CScript TooBigAbove(uint64_t limit)
{
    // The limit is captured by value because the script lives on after this function returns.
    return [limit](size_t, uint64_t binds) {
        // The refusal carries all bindings with values as well, so the session must go by the
        // error status and not by the presence of values.
        if (binds > limit)
            return std::vector<CReply>{{.value = -1, .error_status = 1}};
        return std::vector<CReply>{{.value = -1}};
    };
}

} // namespace

TEST(RequestSessionTest, TooBigAnswersAreSplitAgainUntilTheyFitAndMergeInOrder)
{
    // The first half takes the odd binding, and it is finished with all its own parts before the
    // second half is sent. With limit 2 this gives 7, then 4 with 2 and 2, then 3 with 2 and 1.
    const struct
    {
        uint64_t limit;
        std::vector<uint64_t> heard; // bindings per request, in order
    } cases[] = {
        {4, {7, 4, 3}},             // halves of 4 and 3
        {2, {7, 4, 2, 2, 3, 2, 1}}, // each half split once more
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        // Both variables are declared before the agent, so they are destroyed after its thread has
        // been joined; the script refers to them until then.
        std::vector<uint64_t> heard;
        std::mutex lock;
        CScript refuse = TooBigAbove(c.limit);
        CScriptedAgent agent([&](size_t index, uint64_t binds) {
            const std::lock_guard<std::mutex> guard(lock);
            heard.push_back(binds);
            return refuse(index, binds);
        });
        Owned<CPmsCommunityTarget> target = TargetAt(agent.port(), 1000, 0);
        Owned<IPmsPdu> pdu = GetOf(7);
        ASSERT_EQ(Dispatcher()->send_sync(pdu.get(), target.get()), 0);
        EXPECT_EQ(ValuesOf(*pdu), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
        // The refusals on the way leave no trace: once all fragments are answered, the merged PDU
        // is a plain response without an error.
        EXPECT_EQ(pdu->get_error_status(), 0);
        EXPECT_EQ(pdu->get_type(), kPmsPduResponse);
        const std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(heard, c.heard);
    }
}

TEST(RequestSessionTest, MergedErrorIndexCountsTheBindingsOfEarlierFragments)
{
    // Requests in order: 9, 5, 3, 2, 4, 2, 2 (each over 3 refused as tooBig).
    CScriptedAgent agent([](size_t index, uint64_t binds) {
        // Requests of 9, 5 and 4 bindings are refused here, giving fragments of 3, 2, 2 and 2. The
        // script picks the failing one by request index, and index 2 is the fragment of 3.
        if (binds > 3)
            return std::vector<CReply>{{.value = -1, .error_status = 1}};
        if (index == 2)
            return std::vector<CReply>{{.value = -1, .error_status = 2, .error_index = 1}};
        return std::vector<CReply>{{.value = -1}};
    });
    Owned<CPmsCommunityTarget> target = TargetAt(agent.port(), 1000, 0);
    Owned<IPmsPdu> pdu = GetOf(9);
    // The first fragment answered (3 bindings) fails at its 1: nothing came before it.
    ASSERT_EQ(Dispatcher()->send_sync(pdu.get(), target.get()), 0);
    // An error in one fragment does not stop the others: the remaining ones are still sent, and
    // all nine values come back next to the error.
    EXPECT_EQ(ValuesOf(*pdu).size(), 9u);
    EXPECT_EQ(pdu->get_error_status(), 2);
    EXPECT_EQ(pdu->get_error_index(), 1);

    // The second fragment answered (2 bindings) fails at its 1: 3 bindings came before it.
    CScriptedAgent later([](size_t index, uint64_t binds) {
        if (binds > 3)
            return std::vector<CReply>{{.value = -1, .error_status = 1}};
        if (index == 3)
            return std::vector<CReply>{{.value = -1, .error_status = 2, .error_index = 1}};
        return std::vector<CReply>{{.value = -1}};
    });
    Owned<CPmsCommunityTarget> second = TargetAt(later.port(), 1000, 0);
    Owned<IPmsPdu> request = GetOf(9);
    ASSERT_EQ(Dispatcher()->send_sync(request.get(), second.get()), 0);
    EXPECT_EQ(request->get_error_status(), 2);
    // The agent reports index 1 within its fragment; the 3 bindings before that fragment are
    // added, so the caller finds the failing one at 1 + 3 = 4 in its own PDU.
    EXPECT_EQ(request->get_error_index(), 4);
}

TEST(RequestSessionTest, SingleBindingRefusedAsTooBigCannotBeSplit)
{
    // A limit of 0 refuses even one binding, the point where halving ends. The caller gets
    // kPmsCannotSplit instead of an endless series of requests.
    CScriptedAgent agent(TooBigAbove(0));
    Owned<CPmsCommunityTarget> target = TargetAt(agent.port(), 1000, 0);
    Owned<IPmsPdu> pdu = GetOf(1);
    EXPECT_EQ(Dispatcher()->send_sync(pdu.get(), target.get()), kPmsCannotSplit);
    EXPECT_EQ(pdu->get_var_binds()->count(), 1u) << "the PDU keeps its binding";
}

TEST(RequestSessionTest, FragmentTimingOutGivesTheCallerItsBindingsBack)
{
    // The whole request is refused; its second half is never answered.
    CScriptedAgent agent([](size_t index, uint64_t binds) {
        // Six bindings are refused and sent again as 3 and 3. Request 1, the first half, is
        // answered; request 2 meets silence and, with no retries, fails after 150 ms.
        if (binds > 3)
            return std::vector<CReply>{{.value = -1, .error_status = 1}};
        if (index >= 2)
            return std::vector<CReply>{};
        return std::vector<CReply>{{.value = -1}};
    });
    Owned<CPmsCommunityTarget> target = TargetAt(agent.port(), 150, 0);
    Owned<IPmsPdu> pdu = GetOf(6);
    EXPECT_EQ(Dispatcher()->send_sync(pdu.get(), target.get()), kPmcReceiveTimeout);
    // Half of the values had arrived, but the timeout decides the whole call. The PDU must hold
    // all six names in their first order again, so that the caller can simply repeat the request.
    ASSERT_EQ(pdu->get_var_binds()->count(), 6u);
    for (uint64_t i = 0; i < 6; ++i)
        EXPECT_EQ(text_of(*pdu->get_var_binds()->at(i)->get_oid()),
                  "1.3.6.1.4.1.99." + std::to_string(i + 1));
}

TEST(RequestSessionTest, OversizeRequestIsSplitBeforeSending)
{
    std::vector<uint64_t> heard;
    std::mutex lock;
    CScriptedAgent agent([&](size_t, uint64_t binds) {
        const std::lock_guard<std::mutex> guard(lock);
        heard.push_back(binds);
        return std::vector<CReply>{{.value = -1}};
    });
    Owned<CPmsCommunityTarget> target = TargetAt(agent.port(), 1000, 0);
    // Unlike a tooBig answer, this limit is the sender's own: the session has to notice that the
    // encoded message is too long and halve it without asking the agent.
    target->set_max_message_size(120); // a few bindings of 12 bytes each fit
    Owned<IPmsPdu> pdu = GetOf(20);
    ASSERT_EQ(Dispatcher()->send_sync(pdu.get(), target.get()), 0);
    EXPECT_EQ(ValuesOf(*pdu).size(), 20u);
    EXPECT_EQ(ValuesOf(*pdu).back(), "20");
    const std::lock_guard<std::mutex> guard(lock);
    // The exact number of requests depends on encoded sizes, so the test only asks for more than
    // one.
    ASSERT_GT(heard.size(), 1u);
    uint64_t total = 0;
    for (const uint64_t n : heard)
        total += n;
    // Every binding was heard exactly once. Had a larger request been sent and refused first, its
    // bindings would count again, as 7 + 4 + 3 = 14 would for seven bindings split after a tooBig
    // answer.
    EXPECT_EQ(total, 20u) << "nothing oversize went out";
}
