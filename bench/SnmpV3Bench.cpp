// SNMPv3 requests against snmpd with an authPriv user (SHA, AES): a GET with its keys derived
// anew and with them kept by the session, a walk per row, throughput with 1, 4 and 8 threads,
// net-snmp's snmpget on the same agent, and a PSW handle's option refresh over SNMPv3.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "devmgmt/api/PSW.h"
#include "devmgmt/api/internal/CPSWContext.h"
#include "devmgmt/api/internal/CPSWPluginUSM.h"
#include "devmgmt/snmp/CPmcGetData.h"
#include "devmgmt/snmp/CPmsTarget.h"
#include "devmgmt/snmp/v3RequestSession.h"
#include "platform/emu/EmuSock.h"
#include "tests/devmgmt/api/PSWV3TestSupport.h"
#include "tests/devmgmt/snmp/AgentProcessSupport.h"
#include "tests/devmgmt/snmp/PmsTestSupport.h"

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;
using NPmsTest::Owned;

constexpr const char* kAuth = "authpass123";
constexpr const char* kPriv = "privpass123";
constexpr PmcUsmData kUser{"shaaes", 2, 2, 2, kAuth, kPriv, ""};

class CV3Agent : public NPmsTest::CAgentProcess
{
public:
    CV3Agent() : CAgentProcess("snmpd-v3-bench")
    {
        if (std::system("test -x /usr/sbin/snmpd") != 0)
            return;
        std::ofstream(m_folder / "snmpd.conf")
            << "createUser shaaes SHA " << kAuth << " AES " << kPriv << "\nrouser shaaes priv\n";
        start_loopback_snmpd();
        for (int i = 0; i < 50 && m_started && !ready; ++i)
            ready = get_once() == 0;
    }

    int32_t get_once() const
    {
        Owned<CPmcGetData> get(pmc_create_get_data(nullptr));
        char text[256] = {};
        if (get->init("127.0.0.1", EProtocol::IPv4, m_port, 2, &kUser, 200, 1, 0) != 0 ||
            get->add_oid_string("1.3.6.1.2.1.1.1", true) != 0)
            return -1;
        return get->get_string(text, sizeof text);
    }

    bool ready = false;
};

CV3Agent& Agent()
{
    static CV3Agent agent;
    return agent;
}

bool Ready(benchmark::State& state)
{
    if (Agent().ready)
        return true;
    state.SkipWithError("snmpd did not start");
    return false;
}

// What a device read costs: a get-data object per GET, so the keys are derived every time.
void BM_V3GetDerivingKeys(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        if (Agent().get_once() != 0)
            state.SkipWithError("GET failed");
}
BENCHMARK(BM_V3GetDerivingKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

// One session for every GET: the keys come from its cache, the engine from the target.
void BM_V3GetCachedKeys(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Owned<CPmcGetData> get(pmc_create_get_data(nullptr));
    (void)get->init("127.0.0.1", EProtocol::IPv4, Agent().port(), 2, &kUser, 200, 1, 0);
    IPmsSnmpTarget* target = get->get_target();
    v3RequestSession session;
    for (auto _ : state) {
        Owned<IPmsPdu> pdu(pms_create_pdu(nullptr));
        pdu->set_type(kPmsPduGet);
        (void)pdu->add(NPmsTest::make_oid("1.3.6.1.2.1.1.1.0").release(), nullptr);
        if (session.send_sync(pdu.get(), target) != 0)
            state.SkipWithError("GET failed");
    }
    state.counters["derived"] = static_cast<double>(session.key_cache().derived());
    state.counters["reused"] = static_cast<double>(session.key_cache().reused());
}
BENCHMARK(BM_V3GetCachedKeys)->Unit(benchmark::kMillisecond)->UseRealTime();

// A column walk of the interfaces and system groups: time per row.
void BM_V3WalkRow(benchmark::State& state)
{
    if (!Ready(state))
        return;
    uint64_t rows = 0;
    for (auto _ : state) {
        Owned<CPmcGetData> get(pmc_create_get_data(nullptr));
        Owned<CPmsPduList> list(pms_create_pdu_list(nullptr));
        if (get->init("127.0.0.1", EProtocol::IPv4, Agent().port(), 2, &kUser, 200, 1, 0) != 0 ||
            get->add_oid_string("1.3.6.1.2.1", false) != 0 ||
            get->get_data(list.get(), "1.3.6.1.2.1") != 0)
            state.SkipWithError("walk failed");
        rows += list->size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(rows));
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_V3WalkRow)->Unit(benchmark::kMillisecond)->UseRealTime();

// Threads each with a get-data object per GET, on one agent.
void BM_V3GetThreads(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        if (Agent().get_once() != 0)
            state.SkipWithError("GET failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_V3GetThreads)
    ->Threads(1)
    ->Threads(4)
    ->Threads(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// net-snmp's own tool, one process per GET (start-up included).
void BM_SnmpgetTool(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const std::string command = "snmpget -v3 -l authPriv -u shaaes -a SHA -A " +
                                std::string(kAuth) + " -x AES -X " + kPriv +
                                " -r 1 -t 1 127.0.0.1:" + std::to_string(Agent().port()) +
                                " 1.3.6.1.2.1.1.1.0 > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("snmpget failed");
}
BENCHMARK(BM_SnmpgetTool)->Unit(benchmark::kMillisecond)->UseRealTime();

// A handle bound over authPriv (SHA, AES) to snmpd, which forwards the printer's subtrees to
// snmpsim serving the colour data set.
struct CV3Printer
{
    static constexpr const char* kAddress = "127.0.0.1";

    NPmsTest::CSnmpSim sim{
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/devmgmt/data")
            .string()};
    std::unique_ptr<NPswV3Test::CProxySnmpd> agent;
    PSWHandle handle = nullptr;
    PSWSnmpV3Param record{};
    bool ready = false;

    CV3Printer()
    {
        const NPswV3Test::CUsmUser user{"owner", 2, 2, 2, kAuth, kPriv};
        std::strcpy(record.user_name, user.name.c_str());
        record.security_level = user.level;
        record.auth_protocol = user.auth;
        record.priv_protocol = user.priv;
        std::strcpy(record.auth_pass_phrase, kAuth);
        std::strcpy(record.priv_pass_phrase, kPriv);
        if (!sim.started())
            return;
        agent = std::make_unique<NPswV3Test::CProxySnmpd>(
            kAddress, "qvpfv3bench", "colour", sim.port(), std::vector<NPswV3Test::CUsmUser>{user});
        if (!agent->started() || !QvEmu::MapRemotePort(kAddress, 161, agent->port()) ||
            PSWInit(&handle) != 0)
            return;
        // The agents take a moment to start.
        int32_t code = kPSWTimeout;
        for (int i = 0; i < 60 && code != 0; ++i)
            code = PSWInitDeviceEx(handle, kAddress, kPSWProtocolIPv4, 2, &record, 500, 0);
        ready = code == 0;
    }
    ~CV3Printer() { PSWUnInit(handle); }
};

CV3Printer& Printer()
{
    static CV3Printer printer;
    return printer;
}

// The twelve readers of PSWRefreshOptions, each with a request object of its own: the keys come
// from the handle, derived once at the bind.
void BM_V3HandleRefreshOptions(benchmark::State& state)
{
    CV3Printer& printer = Printer();
    if (!printer.ready) {
        state.SkipWithError("snmpd or snmpsim did not start");
        return;
    }
    const CPmsKeyCache& keys =
        static_cast<const CPSWPluginUSM*>(static_cast<CPSWContext*>(printer.handle)->usm())
            ->key_cache();
    const uint64_t derived = keys.derived();
    const uint64_t reused = keys.reused();
    for (auto _ : state)
        if (PSWRefreshOptions(printer.handle) != 0)
            state.SkipWithError("refresh failed");
    const auto per_refresh = [&](uint64_t count) {
        return static_cast<double>(count) / static_cast<double>(state.iterations());
    };
    state.counters["derived"] = per_refresh(keys.derived() - derived);
    state.counters["reused"] = per_refresh(keys.reused() - reused);
}
BENCHMARK(BM_V3HandleRefreshOptions)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
