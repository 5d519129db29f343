// Request sessions against Debian's snmpd, started by the test on a loopback port of its own.
#include "devmgmt/snmp/RequestSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/snmp/CPmsVarBind.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "tests/devmgmt/snmp/CodecTestSupport.h"

using namespace NPmsTest;

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

// A free UDP port on loopback, as the system hands it out.
uint16_t FreePort()
{
    DataGramSocket* socket = nullptr;
    if (pmc_create_datagram_socket(EProtocol::IPv4, 0, &socket) != 0)
        return 0;
    const uint16_t port = socket->get_local_address()->get_port();
    socket->destroy();
    return port;
}

// snmpd on 127.0.0.1 with a configuration of the test's own: "public" reads, "private" writes
// sysName; stopped by its process id.
class CSnmpd
{
public:
    CSnmpd()
    {
        if (std::system("test -x /usr/sbin/snmpd") != 0)
            return;
        m_folder = std::filesystem::temp_directory_path() /
                   ("qvpf-snmpd-" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_folder / "snmpd.conf") << "rocommunity public 127.0.0.1\n"
                                                  "rwcommunity private 127.0.0.1 .1.3.6.1.2.1.1.5\n"
                                                  "sysDescr Qvpf test agent\n";
        m_port = FreePort();
        const std::string folder = m_folder.string();
        const std::string command =
            "SNMP_PERSISTENT_DIR='" + folder + "' /usr/sbin/snmpd -f -Lf '" + folder +
            "/snmpd.log' -C -c '" + folder + "/snmpd.conf' -p '" + folder +
            "/snmpd.pid' udp:127.0.0.1:" + std::to_string(m_port) + " > /dev/null 2>&1 &";
        m_started = std::system(command.c_str()) == 0;
    }
    ~CSnmpd()
    {
        if (m_folder.empty())
            return;
        // Stopped by the id it wrote, never by name.
        const std::string pid_file = (m_folder / "snmpd.pid").string();
        const std::string command =
            "test -s '" + pid_file + "' && kill \"$(cat '" + pid_file + "')\" > /dev/null 2>&1";
        for (int i = 0; i < 50 && std::system(("test -s '" + pid_file + "'").c_str()) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        (void)std::system(command.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] uint16_t port() const { return m_port; }

private:
    std::filesystem::path m_folder;
    uint16_t m_port = 0;
    bool m_started = false;
};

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

std::string TextAt(const IPmsPdu& pdu, uint64_t index)
{
    const CPmsVarBind* bind = pdu.get_var_binds()->at(index);
    return bind != nullptr && bind->get_value() != nullptr ? text_of(*bind->get_value()) : "";
}

struct CDispatcherDeleter
{
    void operator()(SessionDispatcher* dispatcher) const { dispatcher->release(); }
};

// GET until the agent answers (it takes a moment to start).
int32_t GetWhenReady(SessionDispatcher& dispatcher, IPmsPdu* pdu, IPmsSnmpTarget* target)
{
    int32_t code = kPmcReceiveTimeout;
    for (int i = 0; i < 20 && code == kPmcReceiveTimeout; ++i)
        code = dispatcher.send_sync(pdu, target);
    return code;
}

} // namespace

TEST(RequestSessionAgentTest, GetAndSetAgainstSnmpd)
{
    CSnmpd agent;
    if (!agent.started())
        GTEST_SKIP() << "snmpd is not installed";
    std::unique_ptr<SessionDispatcher, CDispatcherDeleter> dispatcher(
        pmc_create_session_dispatcher(nullptr));

    Owned<CPmsCommunityTarget> reader = TargetAt(agent.port(), "public");
    Owned<IPmsPdu> get = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.5.0"});
    ASSERT_EQ(GetWhenReady(*dispatcher, get.get(), reader.get()), 0);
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
    Owned<IPmsPdu> again = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.5.0"});
    ASSERT_EQ(dispatcher->send_sync(again.get(), reader.get()), 0);
    EXPECT_EQ(TextAt(*again, 0), "qvpf-printer");

    // Reading with the community refused: snmpd stays silent, the tries run out.
    Owned<CPmsCommunityTarget> stranger = TargetAt(agent.port(), "wrong");
    stranger->set_timeout(200);
    Owned<IPmsPdu> refused = pdu_of(kPmsPduGet, 0, {"1.3.6.1.2.1.1.1.0"});
    EXPECT_EQ(dispatcher->send_sync(refused.get(), stranger.get()), kPmcReceiveTimeout);
}
