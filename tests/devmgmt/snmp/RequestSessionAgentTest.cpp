// Request sessions against Debian's snmpd, started by the test on a loopback port of its own.
#include "devmgmt/snmp/RequestSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/snmp/CPmsVarBind.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "tests/devmgmt/snmp/AgentProcessSupport.h"
#include "tests/devmgmt/snmp/CodecTestSupport.h"

using namespace NPmsTest;

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

// The target comes with "public" from its helper and then gets the community of the case. One
// retry means two tries, so a request that stays unanswered takes about a second.
Owned<CPmsCommunityTarget> TargetAt(uint16_t port, const char* community)
{
    Owned<CPmsCommunityTarget> target = community_target();
    EXPECT_EQ(target->set_community(community), 0);
    target->set_timeout(500);
    target->set_retries(1);
    std::unique_ptr<IPmcNetworkAddress> address(pmc_create_network_address("127.0.0.1", port));
    EXPECT_EQ(target->set_address(address.get()), 0);
    return target;
}

// Gives empty text for a missing binding or value, so a failed lookup shows as a mismatch and not
// as a crash.
std::string TextAt(const IPmsPdu& pdu, uint64_t index)
{
    const CPmsVarBind* bind = pdu.get_var_binds()->at(index);
    return bind != nullptr && bind->get_value() != nullptr ? text_of(*bind->get_value()) : "";
}

// The dispatcher is given back through release(), so the default deleter of unique_ptr, which
// calls delete, must not be used.
struct CDispatcherDeleter
{
    void operator()(SessionDispatcher* dispatcher) const { dispatcher->release(); }
};

// GET until the agent answers (it takes a moment to start).
int32_t GetWhenReady(SessionDispatcher& dispatcher, IPmsPdu* pdu, IPmsSnmpTarget* target)
{
    // Starts as a timeout to enter the loop. Only timeouts are repeated, at most 20 times; any
    // other code ends the wait at once and reaches the caller.
    int32_t code = kPmcReceiveTimeout;
    for (int i = 0; i < 20 && code == kPmcReceiveTimeout; ++i)
        code = dispatcher.send_sync(pdu, target);
    return code;
}

} // namespace

TEST(RequestSessionAgentTest, GetAndSetAgainstSnmpd)
{
    CSnmpd agent;
    // A machine without snmpd skips the test, but an installed snmpd that does not start is a
    // failure.
    if (!agent.installed())
        GTEST_SKIP() << "snmpd is not installed";
    ASSERT_TRUE(agent.started()) << "snmpd did not start";
    std::unique_ptr<SessionDispatcher, CDispatcherDeleter> dispatcher(
        pmc_create_session_dispatcher(nullptr));

    Owned<CPmsCommunityTarget> reader = TargetAt(agent.port(), "public");
    Owned<IPmsPdu> get = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.5.0"});
    ASSERT_EQ(GetWhenReady(*dispatcher, get.get(), reader.get()), 0);
    // The return code covers the exchange only; the agent's own verdict is the error status in the
    // PDU.
    EXPECT_EQ(get->get_error_status(), 0);
    EXPECT_EQ(TextAt(*get, 0), "Qvpf test agent");

    // SET with the writing community, then read it back.
    Owned<CPmsCommunityTarget> writer = TargetAt(agent.port(), "private");
    Owned<IPmsPdu> set = pdu_of(kPmsPduSet, 0);
    ASSERT_EQ(set->add(pms_create_oid("1.3.6.1.2.1.1.5.0", nullptr),
                       pms_create_value_text("qvpf-printer", kPmsOctetString, nullptr)),
              0);
    ASSERT_EQ(dispatcher->send_sync(set.get(), writer.get()), 0);
    EXPECT_EQ(set->get_error_status(), 0);
    // A new PDU is used, so the text checked can only come from the agent's answer.
    Owned<IPmsPdu> again = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.5.0"});
    ASSERT_EQ(dispatcher->send_sync(again.get(), reader.get()), 0);
    EXPECT_EQ(TextAt(*again, 0), "qvpf-printer");

    // Reading with the community refused: snmpd stays silent, the tries run out.
    Owned<CPmsCommunityTarget> stranger = TargetAt(agent.port(), "wrong");
    // Two tries of 200 ms keep the wait for silence short.
    stranger->set_timeout(200);
    Owned<IPmsPdu> refused = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.1.0"});
    EXPECT_EQ(dispatcher->send_sync(refused.get(), stranger.get()), kPmcReceiveTimeout);
}
