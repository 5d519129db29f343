// The SNMPv3 session against Debian's snmpd, started by the test with USM users of its own.
#include "devmgmt/snmp/v3RequestSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devmgmt/log/CPmcLogManager.h"
#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/snmp/CPmcFindDeviceSnmp.h"
#include "devmgmt/snmp/CPmcGetData.h"
#include "devmgmt/snmp/CPmsTarget.h"
#include "devmgmt/snmp/CPmsVarBind.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/RequestSession.h"
#include "tests/devmgmt/log/LogTestSupport.h"
#include "tests/devmgmt/snmp/AgentProcessSupport.h"
#include "tests/devmgmt/snmp/PmsTestSupport.h"

using namespace NPmsTest;

namespace {

// Both pass phrases serve twice: CV3Snmpd writes them into the agents' user table and TargetAt
// uses them as its defaults. A target built with the defaults therefore matches the agent's user,
// and a test breaks the match by passing one phrase of its own.
constexpr const char* kAuth = "authpass123";
constexpr const char* kPriv = "privpass123";
constexpr const char* kSysDescr = "1.3.6.1.2.1.1.1.0";
constexpr const char* kSysName = "1.3.6.1.2.1.1.5.0";
// The thread test asks port(t) for t up to 7, so this count must stay above the highest agent
// index a test uses.
constexpr int kAgents = 8;

// snmpd on 127.0.0.1 with one user per USM combination, a writer of sysName, and an engine ID
// and sysDescr of its own name.
class CV3Snmpd : public CAgentProcess
{
public:
    // The configuration has to be complete before the process starts, because the users, their
    // rights and the engine ID come from it. If the snmpd program is not there, nothing is written
    // or started, and SetUp later turns that into a skip.
    explicit CV3Snmpd(const std::string& name) : CAgentProcess("snmpd-v3")
    {
        if (std::system("test -x /usr/sbin/snmpd") != 0)
            return;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the agent is started. Giving each agent its own name as sysDescr lets a test tell
        // from the answer's text which agent replied; a distinct engine ID also gives the same
        // user different localized keys on each agent.
        std::ofstream(m_folder / "snmpd.conf")
            << "engineID " << name << "\n"
            << "sysDescr " << name << "\n"
            << "createUser plain\n"
            << "createUser md5 MD5 " << kAuth << "\n"
            << "createUser sha SHA " << kAuth << "\n"
            << "createUser md5des MD5 " << kAuth << " DES " << kPriv << "\n"
            << "createUser md5aes MD5 " << kAuth << " AES " << kPriv << "\n"
            << "createUser shades SHA " << kAuth << " DES " << kPriv << "\n"
            << "createUser shaaes SHA " << kAuth << " AES " << kPriv << "\n"
            << "createUser writer SHA " << kAuth << " AES " << kPriv << "\n"
            << "rouser plain noauth\nrouser md5 auth\nrouser sha auth\n"
            << "rouser md5des priv\nrouser md5aes priv\nrouser shades priv\nrouser shaaes priv\n"
            << "rwuser writer priv .1.3.6.1.2.1.1.5\n";
        // Reached only when the program exists; whether the start worked is asked later through
        // started().
        start_loopback_snmpd();
    }
};

// One USM user as the tests describe it. The name has to match a createUser line and the codes
// that line's protocols, or the agent refuses the request; FailuresMapToTheirCodes builds
// mismatches on purpose.
struct CUser
{
    const char* name;
    int32_t level; // 0 noAuthNoPriv, 1 authNoPriv, 2 authPriv
    int32_t auth;  // 1 MD5, 2 SHA
    int32_t priv;  // 1 DES, 2 AES
};

constexpr CUser kPlain{"plain", 0, 0, 0};
constexpr CUser kMd5{"md5", 1, 1, 0};
constexpr CUser kMd5Des{"md5des", 2, 1, 1};
constexpr CUser kShaAes{"shaaes", 2, 2, 2};
constexpr CUser kWriter{"writer", 2, 2, 2};

// Builds a version 2 USM target for a loopback port. It sets no engine ID, so the first request
// has to learn it. The results of the protocol and pass phrase setters are dropped, because
// FailuresMapToTheirCodes passes unknown codes and short phrases through here and expects the
// error from send_sync.
Owned<CPmsUsmTarget> TargetAt(uint16_t port, const CUser& user, const char* auth = kAuth,
                              const char* priv = kPriv)
{
    Owned<CPmsUsmTarget> target(pms_create_usm_target(nullptr));
    target->set_version(2);
    // Defaults for agents that do answer; tests that expect silence lower the timeout so that
    // waiting it out stays short.
    target->set_timeout(500);
    target->set_retries(1);
    EXPECT_EQ(target->set_user_name(user.name), 0);
    EXPECT_EQ(target->set_security_level(user.level), 0);
    (void)target->set_auth_protocol(user.auth);
    (void)target->set_priv_protocol(user.priv);
    (void)target->set_auth_pass_phrase(auth);
    (void)target->set_priv_pass_phrase(priv);
    // The address object is freed when this function returns, while tests go on to read the
    // target's address and send to it, so this relies on the target not keeping the pointer.
    std::unique_ptr<IPmcNetworkAddress> address(pmc_create_network_address("127.0.0.1", port));
    EXPECT_EQ(target->set_address(address.get()), 0);
    return target;
}

// Builds a request with one binding whose value is Null, as a GET carries it. send_sync puts the
// answer into the same PDU, so the tests build a new one after each successful request.
Owned<IPmsPdu> PduOf(const char* oid, int32_t type = kPmsPduGet)
{
    Owned<IPmsPdu> pdu(pms_create_pdu(nullptr));
    pdu->set_type(type);
    // release() hands the name and the value over to the PDU; keeping them in their owners as well
    // would free them twice.
    EXPECT_EQ(pdu->add(make_oid(oid).release(), make_value(kPmsNullType).release()), 0);
    return pdu;
}

// A null list, binding or value gives an empty text, so a missing answer fails the comparison with
// the agent's name instead of crashing the test.
std::string TextAt(const IPmsPdu& pdu, uint64_t index)
{
    const CPmsVarBindList* binds = pdu.get_var_binds();
    const CPmsVarBind* bind = binds != nullptr ? binds->at(index) : nullptr;
    return bind != nullptr && bind->get_value() != nullptr ? text_of(*bind->get_value()) : "";
}

// Builds the text that ties an answer to its agent: index 3 gives qvpfagent3, which is what that
// agent reports as sysDescr.
std::string AgentName(int index)
{
    return "qvpfagent" + std::to_string(index);
}

// The agents are started once and shared by the tests of the suite. That works because the one
// object a test writes is sysName, while the checks of an agent's identity read sysDescr.
class V3SessionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The agents are all created before the first is asked, so their start-up times overlap
        // instead of adding up.
        for (int i = 0; i < kAgents; ++i)
            s_agents.push_back(std::make_unique<CV3Snmpd>(AgentName(i)));
        // Returning here leaves s_ready false. SetUp then skips the test if the program is missing
        // and fails it if an agent did not start.
        for (const auto& agent : s_agents)
            if (!agent->installed() || !agent->started())
                return;
        // Each agent takes a moment to start: ask until it answers.
        v3RequestSession session;
        for (const auto& agent : s_agents) {
            // Starting from the timeout code lets the loop run at least once. Only -203 is asked
            // again, up to 40 times for an agent; any other code ends the loop, since more waiting
            // would not change a refusal.
            int32_t code = -203;
            for (int i = 0; i < 40 && code == -203; ++i) {
                Owned<IPmsPdu> pdu = PduOf(kSysDescr);
                Owned<CPmsUsmTarget> target = TargetAt(agent->port(), kPlain);
                // A short wait without retries makes an agent that is not up yet cost little per
                // try.
                target->set_timeout(100);
                target->set_retries(0);
                code = session.send_sync(pdu.get(), target.get());
            }
            if (code != 0)
                return;
        }
        // Set only after the last agent has answered, so a test never starts against a partly
        // running set.
        s_ready = true;
    }
    static void TearDownTestSuite() { s_agents.clear(); }
    void SetUp() override
    {
        // front() is valid here because SetUpTestSuite fills the list before any of its early
        // returns.
        if (!s_agents.front()->installed())
            GTEST_SKIP() << "snmpd is not installed";
        ASSERT_TRUE(s_ready) << "snmpd did not start or answer";
    }
    // The index is not checked, so it must lie between 0 and kAgents - 1.
    static uint16_t port(int agent = 0) { return s_agents[agent]->port(); }

    inline static std::vector<std::unique_ptr<CV3Snmpd>> s_agents;
    inline static bool s_ready = false;
};

TEST_F(V3SessionTest, EveryUsmCombinationReadsAndTheTargetLearnsTheEngine)
{
    // One user without security, two with authentication alone (MD5, SHA) and four with privacy
    // (MD5 or SHA, each with DES or AES): seven in all.
    const CUser users[] = {
        kPlain, kMd5, {"sha", 1, 2, 0}, kMd5Des, {"md5aes", 2, 1, 2}, {"shades", 2, 2, 1}, kShaAes,
    };
    for (const CUser& user : users) {
        SCOPED_TRACE(user.name);
        // A new session for each user, so no key or engine learnt for the one before can help the
        // next.
        v3RequestSession session;
        Owned<IPmsPdu> pdu = PduOf(kSysDescr);
        Owned<CPmsUsmTarget> target = TargetAt(port(), user);
        ASSERT_EQ(session.send_sync(pdu.get(), target.get()), 0);
        EXPECT_EQ(pdu->get_type(), kPmsPduResponse);
        EXPECT_EQ(pdu->get_error_status(), 0);
        EXPECT_EQ(TextAt(*pdu, 0), AgentName(0));
        // TargetAt set no engine ID, so a non-empty one was learnt while sending.
        EXPECT_GT(target->get_engine_id().length(), 0u);
        EXPECT_STREQ(target->get_user_name(), user.name);
        EXPECT_EQ(target->get_security_level(), user.level);
        // The answer's address, with its port: the next request must reach the same agent.
        ASSERT_NE(target->get_address(), nullptr);
        EXPECT_STREQ(target->get_address()->get_text(), "127.0.0.1");
        EXPECT_EQ(target->get_address()->get_port(), port());
        // The second request goes out with the target as the first one left it, with the learnt
        // engine ID and the answer's address, and shows that this state is usable.
        Owned<IPmsPdu> again = PduOf(kSysDescr);
        ASSERT_EQ(session.send_sync(again.get(), target.get()), 0);
        EXPECT_EQ(TextAt(*again, 0), AgentName(0));
    }
}

TEST_F(V3SessionTest, TheGetDataObjectReadsWalksAndSetsInModeTwo)
{
    const PmcUsmData usm{kWriter.name, kWriter.level, kWriter.auth, kWriter.priv, kAuth, kPriv, ""};
    const PmcUsmData reader{
        kShaAes.name, kShaAes.level, kShaAes.auth, kShaAes.priv, kAuth, kPriv, ""};
    Owned<CPmcGetData> get(pmc_create_get_data());
    ASSERT_EQ(
        get->init("127.0.0.1", IPmcNetworkAddress::EProtocol::IPv4, port(), 2, &reader, 500, 1, 0),
        0);
    // Three rounds on one object. Clearing the PDU at the end of each removes the previous answer,
    // so the next add_oid_string starts from an empty PDU.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(get->add_oid_string("1.3.6.1.2.1.1.1", true), 0);
        char text[64] = {};
        ASSERT_EQ(get->get_string(text, sizeof text), 0);
        EXPECT_STREQ(text, AgentName(0).c_str());
        get->get_pdu()->clear();
    }

    // The system group's column walk: one row per object of the group.
    Owned<CPmsPduList> rows(pms_create_pdu_list(nullptr));
    ASSERT_EQ(get->add_oid_string("1.3.6.1.2.1.1", false), 0);
    ASSERT_EQ(get->get_data(rows.get(), "1.3.6.1.2.1.1"), 0);
    // A lower bound, because the exact number of rows depends on the agent's setup.
    EXPECT_GE(rows->size(), 6u);

    // A SET by the writer, read back; a SET by a reader is refused per binding.
    Owned<CPmcGetData> set(pmc_create_get_data());
    ASSERT_EQ(
        set->init("127.0.0.1", IPmcNetworkAddress::EProtocol::IPv4, port(), 2, &usm, 500, 1, 0), 0);
    // The session sends with the targets that the two get-data objects hold. These pointers are
    // borrowed, so both objects must outlive the requests.
    v3RequestSession session;
    Owned<IPmsPdu> put(pms_create_pdu(nullptr));
    put->set_type(kPmsPduSet);
    ASSERT_EQ(put->add(make_oid(kSysName).release(),
                       pms_create_value_text("renamed", kPmsOctetString, nullptr)),
              0);
    ASSERT_EQ(session.send_sync(put.get(), set->get_target()), 0);
    EXPECT_EQ(put->get_error_status(), 0);
    // A fresh GET reads the value from the agent; the SET's own answer would not prove that it was
    // stored.
    Owned<IPmsPdu> back = PduOf(kSysName);
    ASSERT_EQ(session.send_sync(back.get(), set->get_target()), 0);
    EXPECT_EQ(TextAt(*back, 0), "renamed");

    Owned<IPmsPdu> refused(pms_create_pdu(nullptr));
    refused->set_type(kPmsPduSet);
    ASSERT_EQ(refused->add(make_oid(kSysName).release(),
                           pms_create_value_text("x", kPmsOctetString, nullptr)),
              0);
    // send_sync returns 0 although the write is refused, because an answer did arrive. The refusal
    // is in the PDU: error index 1 counts from one and means the binding at(0), which carries the
    // same status.
    ASSERT_EQ(session.send_sync(refused.get(), get->get_target()), 0);
    EXPECT_NE(refused->get_error_status(), 0);
    EXPECT_EQ(refused->get_error_index(), 1);
    EXPECT_EQ(refused->get_var_binds()->at(0)->get_status(), refused->get_error_status());
}

TEST_F(V3SessionTest, EngineProbeFindsTheAgentAndAsksIt)
{
    const PmcUsmData usm{kShaAes.name, kShaAes.level, kShaAes.auth, kShaAes.priv, kAuth, kPriv, ""};
    Owned<CPmcFindDeviceSnmp> find(pmc_create_find_device_snmp());
    // Agent 1 is used rather than the default agent 0, so the name and port checks below would
    // notice an answer from the wrong one.
    ASSERT_EQ(
        find->init("127.0.0.1", IPmcNetworkAddress::EProtocol::IPv4, port(1), 2, &usm, 300, 0, 0),
        0);
    ASSERT_EQ(find->add_oid_string("1.3.6.1.2.1.1.1"), 0);
    IPmsSnmpPacketList* list = nullptr;
    ASSERT_EQ(find->send_broad_cast(&list), 0);
    // The list comes back through a raw pointer, and wrapping it here makes this test its owner.
    // The packet read below belongs to the list and is valid only as long as it is.
    Owned<IPmsSnmpPacketList> packets(list);
    ASSERT_EQ(packets->size(), 1u);
    CPmsListIterator<IPmsSnmpPacket>* it = packets->new_iterator(nullptr);
    IPmsSnmpPacket* packet = packets->current(it);
    // The iterator is given back by hand, as no owner holds it; the packet pointer does not depend
    // on it.
    packets->release_iterator(it);
    EXPECT_EQ(TextAt(*packet->get_pdu(), 0), AgentName(1));
    EXPECT_EQ(packet->get_target()->get_address()->get_port(), port(1));

    // Nobody answering the probe is an empty list, not a failure.
    Owned<CPmcFindDeviceSnmp> silent(pmc_create_find_device_snmp());
    // Nobody is expected to listen on a port from free_port(), so the probe runs into its timeout.
    ASSERT_EQ(silent->init("127.0.0.1", IPmcNetworkAddress::EProtocol::IPv4, free_port(), 2, &usm,
                           100, 1, 0),
              0);
    ASSERT_EQ(silent->add_oid_string("1.3.6.1.2.1.1.1"), 0);
    list = nullptr;
    ASSERT_EQ(silent->send_broad_cast(&list), 0);
    Owned<IPmsSnmpPacketList> none(list);
    EXPECT_EQ(none->size(), 0u);
}

TEST_F(V3SessionTest, FailuresMapToTheirCodes)
{
    // Each row changes one thing against a user that works: a phrase, the name, a protocol code or
    // the level. An expected -2 or -200 means the request is refused on this side, while -214 and
    // -203 depend on what the agent does.
    const struct
    {
        CUser user;
        const char* auth;
        const char* priv;
        int32_t code;
    } cases[] = {
        {kMd5, "wrongpass123", kPriv, -214},       // the agent's report: wrong digest
        {{"nobody", 1, 1, 0}, kAuth, kPriv, -214}, // unknown user
        {{"nobody", 0, 0, 0}, kAuth, kPriv, -214}, // unknown user, no authentication
        {kShaAes, kAuth, "wrongpriv123", -203},    // the agent drops what it cannot decrypt
        {kMd5, "short", kPriv, -200},              // key derivation refuses it
        {kShaAes, kAuth, "short", -200},
        {{"md5", 1, 3, 0}, kAuth, kPriv, -2}, // unknown protocol code
        {{"shaaes", 2, 2, 3}, kAuth, kPriv, -2},
        {{"md5", 3, 1, 0}, kAuth, kPriv, -2}, // unknown level
    };
    // One session serves all the rows, so a failure must leave nothing behind that changes the
    // code of the next row.
    v3RequestSession session;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Owned<IPmsPdu> pdu = PduOf(kSysDescr);
        Owned<CPmsUsmTarget> target = TargetAt(port(), cases[i].user, cases[i].auth, cases[i].priv);
        target->set_timeout(200);
        target->set_retries(0);
        EXPECT_EQ(session.send_sync(pdu.get(), target.get()), cases[i].code);
    }
    // Silence, with or without a known engine.
    for (const CUser& user : {kPlain, kShaAes}) {
        SCOPED_TRACE(user.name);
        Owned<IPmsPdu> pdu = PduOf(kSysDescr);
        Owned<CPmsUsmTarget> target = TargetAt(free_port(), user);
        target->set_timeout(100);
        target->set_retries(1);
        EXPECT_EQ(session.send_sync(pdu.get(), target.get()), -203);
        const uint8_t engine[] = {0x80, 0, 0x1f, 0x88, 4, 'x'};
        // The first request fails while the engine is still unknown, so it is the probe that goes
        // unanswered. With an engine ID set, the request itself can be sent and times out, with
        // the same code. The PDU is reused, so a failed send has to leave it fit for sending.
        ASSERT_EQ(target->set_engine_id(engine, sizeof engine), 0);
        EXPECT_EQ(session.send_sync(pdu.get(), target.get()), -203);
    }
}

TEST_F(V3SessionTest, AGoodPassPhraseDoesNotLetALaterWrongOneThrough)
{
    // One session: the key of the good pass phrase is cached, the wrong one must not match it.
    v3RequestSession session;
    Owned<IPmsPdu> pdu = PduOf(kSysDescr);
    Owned<CPmsUsmTarget> good = TargetAt(port(), kMd5Des);
    ASSERT_EQ(session.send_sync(pdu.get(), good.get()), 0);
    Owned<CPmsUsmTarget> bad = TargetAt(port(), kMd5Des, "wrongpass123");
    const CPmsOctetBuffer& engine = good->get_engine_id();
    // With the good target's engine ID and the same user, the pass phrase is the only thing left
    // that tells the two apart, which is the case a cache lookup could get wrong.
    ASSERT_EQ(bad->set_engine_id(engine.data(), engine.length()), 0);
    Owned<IPmsPdu> again = PduOf(kSysDescr);
    EXPECT_EQ(session.send_sync(again.get(), bad.get()), -214);
    Owned<IPmsPdu> third = PduOf(kSysDescr);
    // The good target must still work afterwards: the failed attempt may not have replaced its
    // cached key.
    EXPECT_EQ(session.send_sync(third.get(), good.get()), 0);
}

TEST_F(V3SessionTest, KeysAreDerivedOncePerSession)
{
    v3RequestSession session;
    Owned<CPmsUsmTarget> target = TargetAt(port(), kShaAes);
    for (int i = 0; i < 5; ++i) {
        Owned<IPmsPdu> pdu = PduOf(kSysDescr);
        ASSERT_EQ(session.send_sync(pdu.get(), target.get()), 0);
    }
    // Each request needs an authentication key and a privacy key, so five requests make 10 uses:
    // the first two derive the keys and the other 8 find them in the cache.
    EXPECT_EQ(session.key_cache().derived(), 2u);
    EXPECT_EQ(session.key_cache().reused(), 8u);
}

// A walk's requests (the engine probe first) leave from one socket; a session shared by two
// threads at once still answers each its own, the second one on a socket of its own.
TEST_F(V3SessionTest, ASessionsRequestsShareOneSocket)
{
    CPmcLogManager::instance().reset();
    QvTest::CKeepingSink sink("keep");
    IPmcLogCategory* socket = CPmcLogManager::instance().create_category("socket", &sink);
    ASSERT_EQ(socket->set_level_mask(kPmcLogAll), 0);
    // Counts the log lines that report a new socket; each match adds one. It depends on the exact
    // message text, and it is called only before the worker threads start, so nothing is writing
    // to the list while it is read.
    const auto opened = [&sink] {
        size_t count = 0;
        for (const std::string& line : sink.lines)
            count += line.find("create socket. id:") != std::string::npos;
        return count;
    };
    const PmcUsmData reader{
        kShaAes.name, kShaAes.level, kShaAes.auth, kShaAes.priv, kAuth, kPriv, ""};
    Owned<CPmcGetData> get(pmc_create_get_data());
    ASSERT_EQ(
        get->init("127.0.0.1", IPmcNetworkAddress::EProtocol::IPv4, port(1), 2, &reader, 500, 1, 0),
        0);
    Owned<CPmsPduList> rows(pms_create_pdu_list(nullptr));
    ASSERT_EQ(get->add_oid_string("1.3.6.1.2.1.1", false), 0);
    ASSERT_EQ(get->get_data(rows.get(), "1.3.6.1.2.1.1"), 0);
    EXPECT_GE(rows->size(), 6u);
    // One socket for the whole walk, although it takes a probe and several requests.
    EXPECT_EQ(opened(), 1u);

    // A silent port times out without costing the socket; the agent then answers on it.
    v3RequestSession session;
    Owned<CPmsUsmTarget> silent = TargetAt(9, kPlain);
    silent->set_timeout(50);
    silent->set_retries(0);
    Owned<IPmsPdu> lost = PduOf(kSysDescr);
    EXPECT_EQ(session.send_sync(lost.get(), silent.get()), -203);
    for (int agent : {1, 2}) {
        Owned<IPmsPdu> pdu = PduOf(kSysDescr);
        Owned<CPmsUsmTarget> target = TargetAt(port(agent), kMd5);
        ASSERT_EQ(session.send_sync(pdu.get(), target.get()), 0);
        EXPECT_EQ(TextAt(*pdu, 0), AgentName(agent));
    }
    // The walk's socket and one more for this session: the silent port and both agents were served
    // by the same one.
    EXPECT_EQ(opened(), 2u);

    // Both threads may add to this counter at once, hence the atomic.
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t)
        workers.emplace_back([&, t] {
            // Thread 0 asks agent 4 as the plain user and thread 1 asks agent 5 with keys. An
            // answer given to the wrong thread would carry the other agent's name and be counted.
            // Each thread has its own target and PDUs; only the session is shared.
            Owned<CPmsUsmTarget> target = TargetAt(port(4 + t), t == 0 ? kPlain : kShaAes);
            for (int i = 0; i < 20; ++i) {
                Owned<IPmsPdu> pdu = PduOf(kSysDescr);
                if (session.send_sync(pdu.get(), target.get()) != 0 ||
                    TextAt(*pdu, 0) != AgentName(4 + t))
                    ++wrong;
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    // The threads are joined first, so nobody is still logging when the sink is detached, and the
    // sink is detached before it goes out of scope.
    CPmcLogManager::instance().reset();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(V3SessionTest, WrongTargetsAreRefusedBeforeSending)
{
    v3RequestSession session;
    // The same PDU goes through the refusals below and is finally sent by the dispatcher, so a
    // refused call has to leave it a valid request.
    Owned<IPmsPdu> pdu = PduOf(kSysDescr);
    Owned<CPmsUsmTarget> v1 = TargetAt(port(), kPlain);
    v1->set_version(0);
    EXPECT_EQ(session.send_sync(pdu.get(), v1.get()), -2);
    Owned<CPmsCommunityTarget> community(pms_create_community_target(nullptr));
    community->set_version(2);
    // The version is right but the target is not a USM one; that gives -5, while a USM target of
    // the wrong version gives -2.
    EXPECT_EQ(session.send_sync(pdu.get(), community.get()), -5);
    EXPECT_EQ(session.send_sync(nullptr, v1.get()), -2);
    // The cast selects the overload that takes a packet.
    EXPECT_EQ(session.send_sync(static_cast<IPmsSnmpPacket*>(nullptr)), -2);
    Owned<CPmsUsmTarget> nowhere = TargetAt(port(), kPlain);
    // Clearing the address succeeds; the missing address is reported only when sending.
    ASSERT_EQ(nowhere->set_address(nullptr), 0);
    EXPECT_EQ(session.send_sync(pdu.get(), nowhere.get()), -2);

    // The dispatcher: USM targets of version 2 only.
    Owned<SessionDispatcher> dispatcher(pmc_create_session_dispatcher(nullptr));
    EXPECT_EQ(dispatcher->send_sync(pdu.get(), v1.get()), -2);
    Owned<CPmsUsmTarget> v3 = TargetAt(port(), kPlain);
    EXPECT_EQ(dispatcher->send_sync(pdu.get(), v3.get()), 0);
    EXPECT_EQ(TextAt(*pdu, 0), AgentName(0));
}

TEST_F(V3SessionTest, PassPhrasesNeverReachTheLog)
{
    CPmcLogManager::instance().reset();
    QvTest::CKeepingSink sink("keep");
    CPmcLogManager::instance().root()->set_level_mask(31);
    CPmcLogManager::instance().root()->add_sink(&sink);
    v3RequestSession session;
    // The first pair is long enough but wrong; each of the other two has one phrase that is too
    // short. Both the sending path and the refused key derivation thus get a chance to log.
    const struct
    {
        const char* auth;
        const char* priv;
    } phrases[] = {{"secretauth1", "secretpriv1"}, {"shrt", "secretpriv2"}, {kAuth, "shrt2"}};
    for (const auto& phrase : phrases) {
        Owned<IPmsPdu> pdu = PduOf(kSysDescr);
        Owned<CPmsUsmTarget> target = TargetAt(port(), kShaAes, phrase.auth, phrase.priv);
        target->set_timeout(200);
        target->set_retries(0);
        (void)session.send_sync(pdu.get(), target.get());
    }
    // Resetting before the lines are read means that no further message reaches the sink, which is
    // a local object.
    CPmcLogManager::instance().reset();
    // Without this check an empty log would pass the search below without proving anything.
    EXPECT_FALSE(sink.lines.empty());
    // The short phrase of the second pair is also the beginning of the third pair's short one, so
    // searching for it covers both.
    for (const std::string& line : sink.lines)
        for (const char* secret : {"secretauth1", "secretpriv1", "shrt", "secretpriv2", kAuth})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

// Threads on different agents at once, each with its own user kind: every answer is the
// thread's own agent's. Two threads on one agent and one user, one with the wrong pass phrase:
// the wrong one never gets through on the other's keys, the right one never fails.
TEST_F(V3SessionTest, ThreadsNeverSeeEachOthersState)
{
    const CUser users[] = {kPlain, kMd5, kShaAes, kMd5Des};
    // Thread t asks agent t, so 8 is the most that kAgents allows. The user kinds repeat after
    // four: thread 5 uses kMd5 on agent 5.
    for (const int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        // A plain int for each thread is enough: a thread writes only its own element, and the
        // elements are read after the join.
        std::vector<int> wrong(threads, 0);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                // Each thread has a session of its own, so a mix-up here would have to come from
                // state shared beneath the sessions.
                v3RequestSession session;
                Owned<CPmsUsmTarget> target = TargetAt(port(t), users[t % 4]);
                for (int i = 0; i < 30; ++i) {
                    Owned<IPmsPdu> pdu = PduOf(kSysDescr);
                    if (session.send_sync(pdu.get(), target.get()) != 0 ||
                        TextAt(*pdu, 0) != AgentName(t))
                        ++wrong[t];
                }
            });
        for (std::thread& worker : workers)
            worker.join();
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(wrong[t], 0) << "thread " << t;
    }

    std::atomic<int> good_failed{0};
    std::atomic<int> bad_passed{0};
    std::thread good([&] {
        for (int i = 0; i < 30; ++i) {
            // A new dispatcher in each round also makes creation and release overlap with the
            // other thread's, and it gives the wrong phrase the chance to meet state left by the
            // good one.
            SessionDispatcher* dispatcher = pmc_create_session_dispatcher(nullptr);
            Owned<CPmsUsmTarget> target = TargetAt(port(2), kMd5Des);
            Owned<IPmsPdu> pdu = PduOf(kSysDescr);
            if (dispatcher->send_sync(pdu.get(), target.get()) != 0)
                ++good_failed;
            dispatcher->release();
        }
    });
    std::thread bad([&] {
        for (int i = 0; i < 30; ++i) {
            SessionDispatcher* dispatcher = pmc_create_session_dispatcher(nullptr);
            Owned<CPmsUsmTarget> target = TargetAt(port(2), kMd5Des, "wrongpass123");
            target->set_timeout(200);
            Owned<IPmsPdu> pdu = PduOf(kSysDescr);
            // Only success counts against the test; which error the wrong phrase gets does not
            // matter here.
            if (dispatcher->send_sync(pdu.get(), target.get()) == 0)
                ++bad_passed;
            dispatcher->release();
        }
    });
    good.join();
    bad.join();
    // The threads only count and the checks run here, after both joins, when the totals are final.
    EXPECT_EQ(good_failed.load(), 0);
    EXPECT_EQ(bad_passed.load(), 0);
}

// Under the sanitizers: a leak of the library's sessions, users, PDUs or transports shows at
// exit, a use after free at once.
TEST_F(V3SessionTest, ThousandsOfRequestsLeaveNothingBehind)
{
    const CUser users[] = {kPlain, kShaAes};
    for (const CUser& user : users) {
        SCOPED_TRACE(user.name);
        // Ten dispatchers with 100 requests each, for two users: 2000 requests over 20
        // dispatchers, so both a leak per request and one per session would add up.
        for (int round = 0; round < 10; ++round) {
            Owned<SessionDispatcher> dispatcher(pmc_create_session_dispatcher(nullptr));
            Owned<CPmsUsmTarget> target = TargetAt(port(3), user);
            for (int i = 0; i < 100; ++i) {
                Owned<IPmsPdu> pdu = PduOf(kSysDescr);
                ASSERT_EQ(dispatcher->send_sync(pdu.get(), target.get()), 0) << i;
            }
        }
    }
}

// A plain TEST without the fixture, so the conversions are checked even where snmpd is not
// installed.
TEST(V3SessionConversionTest, StatusesAndErrorsMapAsTheCallersExpect)
{
    EXPECT_EQ(pms_convert_snmp_status(0), 0);
    EXPECT_EQ(pms_convert_snmp_status(2), -203);
    EXPECT_EQ(pms_convert_snmp_status(1), -1);
    // Several library errors share one code: -46, -33 and -30 all become -214. The timeout error
    // -24 gives -203, the same code as the timeout status 2 above, and -99 gives the same -200 as
    // the general error -1.
    const struct
    {
        int32_t error, code;
    } errors[] = {
        {0, 0},      {-66, -10},  {-64, -250}, {-31, -250}, {-62, -3},   {-3, -2},
        {-61, -2},   {-46, -214}, {-33, -214}, {-30, -214}, {-32, -204}, {-25, -204},
        {-24, -203}, {-12, -205}, {-1, -200},  {-99, -200},
    };
    for (const auto& row : errors)
        EXPECT_EQ(pms_convert_snmp_error(row.error), row.code) << row.error;
    EXPECT_EQ(pms_convert_error_status(0), 0);
    // 18 is the highest error-status that SNMPv2 defines and is kept as it is; 25 and -1 lie
    // outside that range and become 100.
    EXPECT_EQ(pms_convert_error_status(18), 18);
    EXPECT_EQ(pms_convert_error_status(25), 100);
    EXPECT_EQ(pms_convert_error_status(-1), 100);
}

} // namespace
