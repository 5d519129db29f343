// The option refresh and every table count of the PSW interface against one snmpsim agent
// serving the full colour model: wall time, datagrams sent (one per round trip without loss) and
// sockets opened per call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "devmgmt/api/PSW.h"
#include "bench/support/SocketCounting.h"
#include "devmgmt/log/CPmcLogManager.h"
#include "platform/emu/EmuSock.h"
#include "tests/devmgmt/snmp/AgentProcessSupport.h"

namespace {

constexpr const char* kAddress = "127.0.0.1";

// The agent and one handle bound to the full colour model.
struct CBound
{
    // Declared first and so destroyed last: the destructor's body closes the handle while the
    // agent is still there.
    NPmsTest::CSnmpSim sim{QVPF_SOURCE_DIR "/tests/devmgmt/data"};
    PSWHandle handle = nullptr;
    // Stays false when a step of the constructor fails; Run then reports an error and makes no
    // call.
    bool ready = false;

    CBound()
    {
        // The steps run left to right and stop at the first failure. Requests to port 161 are led
        // to the simulator's own port, and the community, by which snmpsim picks its data set, is
        // set before the bind.
        if (!sim.started() || !QvEmu::MapRemotePort(kAddress, 161, sim.port()) ||
            PSWInit(&handle) != 0 ||
            PSWCommandString(handle, "CmdSetCommunityGetOption", "fullcolour") != 0)
            return;
        // The agent indexes its data sets before it answers.
        int32_t code = kPSWTimeout;
        // Only a time-out is tried again, at most 60 times; success or another error ends the loop
        // at once.
        for (int i = 0; i < 60 && code == kPSWTimeout; ++i)
            code = PSWInitDevice(handle, kAddress, kPSWProtocolIPv4, 2000, 1);
        ready = code == 0;
    }
    ~CBound() { PSWUnInit(handle); }
};

CBound& Bound()
{
    // One agent and one bind serve all benchmarks of the process. They are made on first use,
    // outside the timed loops.
    static CBound bound;
    return bound;
}

using Call = int32_t (*)(PSWHandle, int32_t*);

// Gives the refresh the shape of Call. It has no table to count, so it reports 0 records.
int32_t RefreshOptions(PSWHandle handle, int32_t* count)
{
    *count = 0;
    return PSWRefreshOptions(handle);
}
// The structure is filled and dropped; it counts as one record.
int32_t PrinterInfo(PSWHandle handle, int32_t* count)
{
    PSWPrinterInfo info{};
    *count = 1;
    return PSWGetPrinterInfo(handle, &info);
}
// The kind is a template argument so that each kind has a plain function address that fits Call.
template <uint32_t Kind>
int32_t Jobs(PSWHandle handle, int32_t* count)
{
    return PSWGetNumberOfJobInfo(handle, Kind, count);
}
// The refresh and every count in turn; the records of them all.
int32_t Everything(PSWHandle handle, int32_t* count)
{
    // The refresh comes first, then the counts, all on the same handle.
    const Call calls[] = {&RefreshOptions,
                          &PSWGetNumberOfStorageInfo,
                          &PSWGetNumberOfDeviceInfo,
                          &PrinterInfo,
                          &PSWGetNumberOfInputTrayInfo,
                          &PSWGetNumberOfInputTrayInfoEx,
                          &PSWGetNumberOfOutputTrayInfo,
                          &PSWGetNumberOfTonerInfo,
                          &PSWGetNumberOfAlertInfo,
                          &Jobs<0>,
                          &Jobs<1>,
                          &Jobs<2>};
    *count = 0;
    for (const Call call : calls) {
        int32_t records = 0;
        // The first failure ends the round with its own code, and the count then holds only the
        // records up to there.
        if (const int32_t code = call(handle, &records); code != 0)
            return code;
        *count += records;
    }
    return 0;
}

// Each call under test once, its datagrams and sockets counted on the socket category.
void Run(benchmark::State& state, Call call)
{
    CBound& bound = Bound();
    // Checked before the loop, because without a bound handle there is nothing to measure.
    if (!bound.ready) {
        state.SkipWithError("snmpsim did not start or the bind failed");
        return;
    }
    int32_t count = -1;
    for (auto _ : state)
        if (call(bound.handle, &count) != 0) {
            state.SkipWithError("the call failed");
            return;
        }
    // One more call after the timed loop, so that counting costs the measurement nothing. The
    // figures are for a single call and need no division by the iterations.
    const auto [sent, opened] =
        QvBench::CountSocketTraffic([&] { (void)call(bound.handle, &count); });
    // Taken from the extra call, which wrote the count last.
    state.counters["records"] = static_cast<double>(count);
    state.counters["datagrams"] = static_cast<double>(sent);
    state.counters["sockets"] = static_cast<double>(opened);
}

// Makes a function BM_name and registers it. Real time is used because the calls wait for another
// process, which CPU time would leave out. The iteration count is fixed per benchmark.
#define QVPF_PSW_TABLE_BENCH(name, call, iterations)                                               \
    void BM_##name(benchmark::State& state)                                                        \
    {                                                                                              \
        Run(state, call);                                                                          \
    }                                                                                              \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations)

QVPF_PSW_TABLE_BENCH(RefreshOptions, &RefreshOptions, 5);
QVPF_PSW_TABLE_BENCH(StorageInfo, &PSWGetNumberOfStorageInfo, 10);
QVPF_PSW_TABLE_BENCH(DeviceInfo, &PSWGetNumberOfDeviceInfo, 10);
QVPF_PSW_TABLE_BENCH(PrinterInfo, &PrinterInfo, 10);
QVPF_PSW_TABLE_BENCH(InputTrayInfo, &PSWGetNumberOfInputTrayInfo, 10);
QVPF_PSW_TABLE_BENCH(InputTrayInfoEx, &PSWGetNumberOfInputTrayInfoEx, 10);
QVPF_PSW_TABLE_BENCH(OutputTrayInfo, &PSWGetNumberOfOutputTrayInfo, 10);
QVPF_PSW_TABLE_BENCH(TonerInfo, &PSWGetNumberOfTonerInfo, 10);
QVPF_PSW_TABLE_BENCH(AlertInfo, &PSWGetNumberOfAlertInfo, 10);
// The three job benchmarks differ only in the kind passed on, 0 to 2.
QVPF_PSW_TABLE_BENCH(JobInfoKind0, &Jobs<0>, 3);
QVPF_PSW_TABLE_BENCH(JobInfoKind1, &Jobs<1>, 3);
QVPF_PSW_TABLE_BENCH(JobInfoKind2, &Jobs<2>, 3);
// Runs the twelve calls of the list as one iteration; its record count is their sum.
QVPF_PSW_TABLE_BENCH(Everything, &Everything, 3);

} // namespace

BENCHMARK_MAIN();
