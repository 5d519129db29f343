// Table walks against snmpsim: the 1,000-row table walked by the get-data object (in SNMPv1 and
// in SNMPv3) and by net-snmp's snmpwalk on the same agent in the same run (wall time, datagrams
// and sockets each), and the datagrams and sockets one device read costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/SocketCounting.h"
#include "devmgmt/log/CPmcLogManager.h"
#include "devmgmt/snmp/CPmcGetData.h"
#include "platform/emu/EmuSock.h"
#include "tests/devmgmt/snmp/AgentProcessSupport.h"

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

// The column OID each 1,000-row walk uses. The get-data walks pass it twice, to add_oid_string as
// the object to ask for and to get_data with the list to fill, while snmpwalk takes it as its last
// argument.
constexpr const char* kTable = "1.3.6.1.4.1.32473.2.3.1.1.2";
constexpr const char* kDevice = "1.3.6.1.2.1.25.3.2.1";

struct CAgent
{
    NPmsTest::CSnmpSim sim{QVPF_SOURCE_DIR "/tests/devmgmt/data"};
    bool ready = false;

    CAgent()
    {
        if (!sim.started() || !QvEmu::MapRemotePort("127.0.0.1", 161, sim.port()))
            return;
        // The simulator needs time before it answers, so up to 50 probes are made, each with a new
        // object, and the first that succeeds ends the loop. If none does, ready stays false and
        // the benchmarks report an error instead of timing a dead agent.
        for (int i = 0; i < 50 && !ready; ++i) {
            CPmcGetData* probe = pmc_create_get_data(nullptr);
            probe->set_community("table1000");
            char text[64] = {};
            // All three calls must return 0. The && chain stops at the first failure, so no read
            // is tried on an object that failed to initialise.
            ready = probe->init("127.0.0.1", EProtocol::IPv4, 161, 0, nullptr, 200, 0, 0) == 0 &&
                    probe->add_oid_string("1.3.6.1.2.1.1.2", true) == 0 &&
                    probe->get_string(text, sizeof text) == 0;
            probe->release();
        }
    }
};

CAgent& Agent()
{
    // Built on the first call and kept until the program exits, so the SNMPv1 benchmarks and the
    // snmpwalk command share one simulator and pay for its start once, outside their timed loops.
    static CAgent agent;
    return agent;
}

constexpr const char* kV3Pass = "walkpass123";
// One pass phrase serves for both authentication and privacy. The last field picks the data set,
// as the community table1000 does for the SNMPv1 walk, so both versions read the same table.
constexpr PmcUsmData kV3User{"walker", 2, 2, 2, kV3Pass, kV3Pass, "table1000"};

// snmpsim again, in its full architecture with one SHA/AES user; the data set's name is the
// context name.
struct CV3Agent : NPmsTest::CSnmpSim
{
    bool ready = false;

    CV3Agent() : CSnmpSim("snmpsim-v3", QVPF_SOURCE_DIR "/tests/devmgmt/data")
    {
        // The user name, protocols and pass phrase given here have to agree with kV3User. If one
        // side changes alone, the probes below fail and the SNMPv3 benchmark is skipped.
        start(std::string("--logging-method=null --v3-user=walker --v3-auth-proto=SHA "
                          "--v3-priv-proto=AES --v3-auth-key=") +
                  kV3Pass + " --v3-priv-key=" + kV3Pass,
              true);
        // started() is part of the condition, so a simulator that never launched costs no probes.
        // Unlike the SNMPv1 agent no port is mapped here, and callers pass port() themselves.
        for (int i = 0; i < 50 && started() && !ready; ++i) {
            CPmcGetData* probe = pmc_create_get_data(nullptr);
            char text[64] = {};
            ready = probe->init("127.0.0.1", EProtocol::IPv4, port(), 2, &kV3User, 200, 0, 0) ==
                        0 &&
                    probe->add_oid_string("1.3.6.1.2.1.1.2", true) == 0 &&
                    probe->get_string(text, sizeof text) == 0;
            probe->release();
        }
    }
};

CV3Agent& V3Agent()
{
    static CV3Agent agent;
    return agent;
}

// One column walk by the get-data object; the rows it found.
long WalkOurs(const char* community, const char* column, const char* second = nullptr)
{
    CPmcGetData* object = pmc_create_get_data(nullptr);
    object->set_community(community);
    CPmsPduList* rows = pms_create_pdu_list(nullptr);
    // Stays -1 unless every step below succeeds, which keeps a failed walk apart from one that
    // found 0 rows.
    long found = -1;
    // A null second column skips its add_oid_string call and the walk covers one column. There is
    // no early return, so both objects are released on success and failure alike.
    if (object->init("127.0.0.1", EProtocol::IPv4, 161, 0, nullptr, 2000, 1, 0) == 0 &&
        object->add_oid_string(column, false) == 0 &&
        (second == nullptr || object->add_oid_string(second, false) == 0) &&
        object->get_data(rows, column) == 0)
        found = static_cast<long>(rows->size());
    rows->release();
    object->release();
    return found;
}

std::string SnmpwalkCommand(const char* options)
{
    // snmpwalk is a separate process that the port mapping does not reach, so it gets the
    // simulator's real port. The options go ahead of the host: -d when datagrams are counted,
    // nothing when the walk is timed.
    return std::string("snmpwalk -v1 -c table1000 -On -Oq ") + options +
           " 127.0.0.1:" + std::to_string(Agent().sim.port()) + " " + kTable;
}

// What snmpwalk sends for the same walk, from its packet dump.
long SnmpwalkDatagrams()
{
    const std::filesystem::path count =
        std::filesystem::temp_directory_path() / "qvpf-snmpwalk-datagrams.txt";
    // The dump is merged into standard output so that grep can count the lines starting with
    // "Sending ", one for each datagram sent. The shell returns grep's status, which is nonzero
    // when no line matches, and the result is then -1.
    const std::string command =
        SnmpwalkCommand("-d") + " 2>&1 | grep -c '^Sending ' > '" + count.string() + "'";
    long sent = -1;
    if (std::system(command.c_str()) == 0)
        std::ifstream(count) >> sent;
    // The error_code overload keeps a failed removal from throwing out of the benchmark.
    std::error_code ignored;
    std::filesystem::remove(count, ignored);
    return sent;
}

void BM_WalkTable_GetData(benchmark::State& state)
{
    if (!Agent().ready) {
        state.SkipWithError("snmpsim did not start");
        return;
    }
    long rows = 0;
    for (auto _ : state)
        rows = WalkOurs("table1000", kTable);
    // Only the last timed walk is checked here, since each iteration overwrites rows. A failed
    // walk leaves -1 and is reported the same way as a short one.
    if (rows != 1000)
        state.SkipWithError("the walk did not find 1000 rows");
    // The traffic is counted on one extra walk after the timed loop, so the counters describe a
    // single walk and the counting adds nothing to the measured time.
    const auto [sent, opened] =
        QvBench::CountSocketTraffic([] { (void)WalkOurs("table1000", kTable); });
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["datagrams"] = static_cast<double>(sent);
    state.counters["sockets"] = static_cast<double>(opened);
}
// Wall time is used because a walk mostly waits for another process, which this process's CPU time
// would not show. The iteration count is fixed because each walk is long.
BENCHMARK(BM_WalkTable_GetData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same walk in SNMPv3 (authPriv): the engine probe and every request from one socket.
long WalkOursV3()
{
    CPmcGetData* object = pmc_create_get_data(nullptr);
    CPmsPduList* rows = pms_create_pdu_list(nullptr);
    long found = -1;
    if (object->init("127.0.0.1", EProtocol::IPv4, V3Agent().port(), 2, &kV3User, 2000, 1, 0) ==
            0 &&
        object->add_oid_string(kTable, false) == 0 && object->get_data(rows, kTable) == 0)
        found = static_cast<long>(rows->size());
    rows->release();
    object->release();
    return found;
}

void BM_WalkTable_GetDataV3(benchmark::State& state)
{
    if (!V3Agent().ready) {
        state.SkipWithError("snmpsim did not start in SNMPv3");
        return;
    }
    long rows = 0;
    for (auto _ : state)
        rows = WalkOursV3();
    if (rows != 1000)
        state.SkipWithError("the walk did not find 1000 rows");
    const auto [sent, opened] = QvBench::CountSocketTraffic([] { (void)WalkOursV3(); });
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["datagrams"] = static_cast<double>(sent);
    state.counters["sockets"] = static_cast<double>(opened);
}
BENCHMARK(BM_WalkTable_GetDataV3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Times whole snmpwalk processes, start-up included, with their output discarded. The datagram
// count comes from a further run with the packet dump on, after the loop, so that printing the
// dump does not slow the timed runs.
void BM_WalkTable_Snmpwalk(benchmark::State& state)
{
    if (!Agent().ready) {
        state.SkipWithError("snmpsim did not start");
        return;
    }
    const std::string command = SnmpwalkCommand("") + " > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("snmpwalk failed");
            return;
        }
    }
    state.counters["datagrams"] = static_cast<double>(SnmpwalkDatagrams());
}
BENCHMARK(BM_WalkTable_Snmpwalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A device read as the information readers make it: sysObjectID, five integers, the device
// table's index and description columns, the trays' names.
void BM_DeviceRead_GetData(benchmark::State& state)
{
    if (!Agent().ready) {
        state.SkipWithError("snmpsim did not start");
        return;
    }
    // Makes the read in four parts, each with its own get-data object. The results of the first
    // two are ignored; the return value is the sum of the rows from the two walks, where a failed
    // walk adds -1.
    auto read = [] {
        CPmcGetData* id = pmc_create_get_data(nullptr);
        char text[256] = {};
        (void)id->init("127.0.0.1", EProtocol::IPv4, 161, 0, nullptr, 2000, 1, 0);
        (void)id->add_oid_string("1.3.6.1.2.1.1.2", true);
        (void)id->get_string(text, sizeof text);
        id->release();
        CPmcGetData* values = pmc_create_get_data(nullptr);
        (void)values->init("127.0.0.1", EProtocol::IPv4, 161, 0, nullptr, 2000, 1, 0);
        // i runs from 1 to 5, giving OIDs that end in 101.1.0 to 101.5.0. All are added to one
        // object and fetched by a single get_integers call.
        for (int i = 1; i <= 5; ++i)
            (void)values->add_oid_string(
                ("1.3.6.1.4.1.32473.2.2.9999.960.101." + std::to_string(i) + ".0").c_str(), false);
        int32_t numbers[5] = {};
        (void)values->get_integers(numbers, 5);
        values->release();
        return WalkOurs("public", (std::string(kDevice) + ".1").c_str(),
                        (std::string(kDevice) + ".3").c_str()) +
               WalkOurs("public", "1.3.6.1.2.1.43.8.2.1.13");
    };
    long rows = 0;
    for (auto _ : state)
        rows = read();
    if (rows != 10)
        state.SkipWithError("the device read did not find its 10 rows");
    const auto [sent, opened] = QvBench::CountSocketTraffic([&] { (void)read(); });
    state.counters["datagrams"] = static_cast<double>(sent);
    state.counters["sockets"] = static_cast<double>(opened);
}
BENCHMARK(BM_DeviceRead_GetData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
