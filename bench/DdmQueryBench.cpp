// What the escape query service costs an outside settings component on the sample printer of
// each core: the whole item block read and written back through the document event's escape,
// beside the same items read straight from the device model manager; and a session's load and
// commit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchPrinter.h"
#include "bench/support/SampleBenchPrinter.h"
#include "core/util/SpoolerInfo.h"
#include "tests/ui/query/QueryRequest.h"
#include "tools/sample/SamplePrinter.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "ui/docevent/CDocEventPS.h"
#include "ui/query/CDdmQuerySession.h"
#include "platform/WinDocEvent.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuUiDriver.h"

namespace {

using QvBench::Die;
using QvTest::QueryRequest;
using namespace Qvpf;

using CSample = QvBench::CSampleUi;

// The sample printer of the benchmark's core, its defaults stored.
CSample& Sample(bool postScript)
{
    // Kept past the exit handlers: the description cache they use goes with them.
    static CSample* samples = new CSample[2];
    // Slot 1 holds the PostScript core and slot 0 the Unidrv core, in step with the benchmarks'
    // argument, where any value but 0 means PostScript.
    CSample& s = samples[postScript ? 1 : 0];
    // A set driver marks a slot that is already open, so the setup below runs once for each core
    // however often the library calls a benchmark again.
    if (s.driver)
        return s;
    // The static's initializer runs once for the process, not once for each core. Both printers go
    // in on the first call because, by the time the other core is asked for, the first core's
    // printer is already open on this machine.
    static const bool machine = [] {
        QvEmu::UseFreshMachine();
        QvBench::InstallBothSamplePrinters(QvSample::DefaultSamplesDir());
        return true;
    }();
    (void)machine;
    QvBench::OpenSampleUi(
        postScript ? QvSample::ESampleCore::PostScript : QvSample::ESampleCore::Unidrv, s);
    // The level 8 structure holds only a pointer to the DEVMODE, so this vector has to live until
    // SetPrinterW returns. Level 8 sets the printer's global defaults, which needs a handle with
    // administrative access; hence the separate one opened below.
    std::vector<BYTE> defaults = s.driver->Devmode();
    const CPrinterHandle own = OpenPrinterWithFullAccess(s.driver->Printer());
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(defaults.data())};
    if (!SetPrinterW(own.Get(), 8, reinterpret_cast<LPBYTE>(&info), 0))
        Die("cannot store the printer's defaults");
    return s;
}

// The caller gets the base type, so the rest of the code sends its requests the same way to either
// core.
std::unique_ptr<CDocEvent> NewEvent(const CSample& s, bool postScript)
{
    if (postScript)
        return std::make_unique<CDocEventPS>(s.driver->Printer());
    return std::make_unique<CDocEventPCLRDK>(s.driver->Printer());
}

// The escape as GDI announces it; the result word.
int32_t Send(CDocEvent& event, const CSample& s, std::vector<BYTE>& buffer)
{
    // The buffer is both request and reply: no output buffer is passed to Dispatch, and the answer
    // is written over the request. It must therefore hold at least the 4 bytes of the result word,
    // and a caller that needs its request intact has to build a new one.
    DOCEVENT_ESCAPE announced{kEscapeDdmQuery, static_cast<int>(buffer.size()), buffer.data()};
    // A return of 1 says only that the event took the escape. Whether the query itself succeeded
    // is in the result word, which the callers check for themselves.
    if (event.Dispatch(DOCUMENTEVENT_ESCAPE, nullptr, sizeof(announced), &announced, 0, nullptr,
                       s.helper.get()) != 1)
        Die("the escape was not handled");
    int32_t result = 0;
    std::memcpy(&result, buffer.data(), 4);
    return result;
}

// A new event of the core with its session opened in the mode and loaded.
std::unique_ptr<CDocEvent> OpenEvent(const CSample& s, bool postScript, uint32_t mode)
{
    std::unique_ptr<CDocEvent> event = NewEvent(s, postScript);
    // Request 1000 opens the session and 1001 loads it. The order matters, and the test below
    // keeps it: the load is sent only when the open has answered 1.
    std::vector<BYTE> open = QueryRequest(0, 1000, mode, 0);
    std::vector<BYTE> load = QueryRequest(0, 1001, 0, 0);
    if (Send(*event, s, open) != 1 || Send(*event, s, load) != 1)
        Die("the session does not open and load");
    return event;
}

// Needs a session that is open and loaded. The size comes back in the 4 bytes at offset 12, the
// last word before offset 16, where the block begins in the replies to a get.
uint32_t BlockSize(CDocEvent& event, const CSample& s)
{
    std::vector<BYTE> size = QueryRequest(1, 1, 0, 0);
    if (Send(event, s, size) != 1)
        Die("no block size");
    uint32_t bytes = 0;
    std::memcpy(&bytes, size.data() + 12, 4);
    return bytes;
}

void BM_QueryBlockGet(benchmark::State& state)
{
    // The printer, the session and the block size are made ready before the loop, so a pass times
    // one escape and nothing else.
    const bool postScript = state.range(0) != 0;
    CSample& s = Sample(postScript);
    auto event = OpenEvent(s, postScript, 0);
    const uint32_t bytes = BlockSize(*event, s);
    // The request is made with room for the whole block and is sent again in each pass. That works
    // because a buffer that already carries a reply still serves as a request; the check for 1 in
    // the loop would stop the run otherwise.
    std::vector<BYTE> get = QueryRequest(2, 1, 0, bytes);
    for (auto _ : state) {
        if (Send(*event, s, get) != 1)
            Die("the block get failed");
        benchmark::DoNotOptimize(get.data());
    }
    // The block opens with a 16-bit item count. It is taken from the last reply, so at least one
    // pass must have run.
    uint16_t count = 0;
    std::memcpy(&count, get.data() + 16, 2);
    state.counters["items"] = count;
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_QueryBlockGet)->Arg(0)->Arg(1)->ArgName("postscript")->Unit(benchmark::kMicrosecond);

void BM_QueryBlockSet(benchmark::State& state)
{
    const bool postScript = state.range(0) != 0;
    CSample& s = Sample(postScript);
    auto event = OpenEvent(s, postScript, 0);
    const uint32_t bytes = BlockSize(*event, s);
    std::vector<BYTE> get = QueryRequest(2, 1, 0, bytes);
    if (Send(*event, s, get) != 1)
        Die("the block get failed");
    // Drops the 16 bytes of header and keeps the block alone. Each pass writes back the values
    // just read, so the figure is for a set that brings no new values.
    const std::vector<BYTE> block(get.begin() + 16, get.end());
    for (auto _ : state) {
        // Built anew in each pass, so the time includes making the request and copying the block
        // into it, which the get benchmark does not pay.
        std::vector<BYTE> set = QueryRequest(3, 1, 0, bytes, block);
        if (Send(*event, s, set) != 1)
            Die("the block set failed");
    }
}
BENCHMARK(BM_QueryBlockSet)->Arg(0)->Arg(1)->ArgName("postscript")->Unit(benchmark::kMicrosecond);

// The baseline: every item read straight from the session's manager, no block written.
void BM_ManagerItemsDirect(benchmark::State& state)
{
    const bool postScript = state.range(0) != 0;
    CSample& s = Sample(postScript);
    // The event stays in scope to the end because the session, its manager and the devmode pointer
    // below are all reached through it.
    auto event = OpenEvent(s, postScript, 0);
    CDdmQuerySession& session = *event->QuerySession();
    CDeviceModelMgrDdm& manager = *session.Manager();
    std::vector<DdmItemId> items;
    manager.GetDdmItemList(items);
    // Points straight into the session's devmode bytes, so nothing in the loop may resize or
    // replace them.
    auto* devmode = reinterpret_cast<DEVMODEW*>(session.DevmodeCopy().data());
    const auto size = static_cast<DWORD>(session.DevmodeCopy().size());
    std::vector<char> text(4096);
    for (auto _ : state) {
        for (DdmItemId item : items) {
            DdmValueType type = DdmValueType::Integer;
            // One call gives both the size and the type, and the type picks the reader below.
            const uint32_t bytes = manager.GetDdmItemSize(item, &type);
            if (type == DdmValueType::Integer) {
                int32_t value = 0;
                (void)manager.GetDdmItemInt(devmode, size, item, &value);
                benchmark::DoNotOptimize(value);
            } else if (type == DdmValueType::String && bytes != 0 && bytes <= text.size()) {
                // Passed by address, so it is set afresh for each item from the size just asked
                // for.
                DWORD length = bytes;
                (void)manager.GetDdmItemStringBuf(devmode, size, item, text.data(), &length);
            } else {
                LOGFONTA font{};
                (void)manager.GetDdmItemFontA(item, &font);
            }
        }
    }
    state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_ManagerItemsDirect)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("postscript")
    ->Unit(benchmark::kMicrosecond);

void BM_QueryLoad(benchmark::State& state)
{
    const bool postScript = state.range(0) != 0;
    CSample& s = Sample(postScript);
    for (auto _ : state) {
        // The event is destroyed at the end of each pass, inside the timed part, so the figure
        // covers creating it, opening, loading and tearing down.
        auto event = OpenEvent(s, postScript, 0);
    }
}
BENCHMARK(BM_QueryLoad)->Arg(0)->Arg(1)->ArgName("postscript")->Unit(benchmark::kMillisecond);

void BM_QueryCommit(benchmark::State& state)
{
    const bool postScript = state.range(0) != 0;
    CSample& s = Sample(postScript);
    // Opened with mode 1, where the other benchmarks here use 0.
    auto event = OpenEvent(s, postScript, 1);
    for (auto _ : state) {
        // One session takes all the commits, and no item is set between them, so a pass measures a
        // commit without new changes.
        std::vector<BYTE> commit = QueryRequest(0, 1002, 1, 0);
        if (Send(*event, s, commit) != 1)
            Die("the commit failed");
    }
}
BENCHMARK(BM_QueryCommit)->Arg(0)->Arg(1)->ArgName("postscript")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
