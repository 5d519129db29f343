// What a DeviceCapabilities answer of the sample printer's papers costs through the capability
// handler: computed with the cache emptied, from a fresh short-lived entry (a network printer,
// which keeps no long-time entries), and from the long-time entries; and the printer-wide
// refresh that writes the name lists in every listed language. Each reports the registry calls
// of one answer or refresh.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/features/CFeature_PaperSize.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/PerPrinterUserKey.h"
#include "ui/caps/CDevCapsHandler.h"
#include "ui/caps/CapsPaperBin.h"
#include "tools/sample/SampleRenderDevice.h"
#include "platform/WinGdi.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/WinTime.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuRegistry.h"
#include "platform/emu/EmuSpooler.h"

#include "bench/support/BenchPrinter.h"

namespace {

using namespace Qvpf;

using QvBench::Die;

constexpr char16_t kNetworkPrinter[] = u"QV Bench Network";

struct CCapsBench
{
    QvSample::CSampleRenderDevice<CDeviceModelMgr> device;
    HANDLE network = nullptr;
    std::u16string localUserKey;
    std::u16string networkUserKey;
};

std::u16string UserKeyOf(HANDLE printer)
{
    std::u16string key;
    if (!GetPerPrinterUserKey(printer, key) || !EnsurePerPrinterUserKey(printer, key))
        Die("no per-user key");
    return key;
}

// The sample printer with its manager, and a network connection of the same driver. The clock
// stands still, so a short-lived entry stays fresh and the form database's time stays past.
CCapsBench& Bench()
{
    static CCapsBench b = [] {
        CCapsBench made;
        QvEmu::UseFreshMachine();
        std::string error;
        if (!QvSample::OpenSampleRenderDevice(made.device, error))
            Die(error.c_str());
        std::vector<BYTE> two(4096);
        DWORD needed = 0;
        if (!GetPrinterW(made.device.printer, 2, two.data(), 4096, &needed))
            Die("no printer information");
        const auto& info = *reinterpret_cast<const PRINTER_INFO_2W*>(two.data());
        if (QvEmu::AddPrinter({.name = kNetworkPrinter,
                               .driverName = info.pDriverName,
                               .port = info.pPortName,
                               .attributes = PRINTER_ATTRIBUTE_NETWORK}) != ERROR_SUCCESS)
            Die("cannot add the network printer");
        std::u16string name(kNetworkPrinter);
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterW(name.data(), &made.network, &access))
            Die("cannot open the network printer");
        made.localUserKey = UserKeyOf(made.device.printer);
        made.networkUserKey = UserKeyOf(made.network);
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        QvEmu::SetClock((uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime) + 10'000'000);
        return made;
    }();
    return b;
}

// As the plug-in asks: the stored answers first, then the computation with the settings loaded.
bool Ask(CDevCaps_Handler& handler, WORD capability, void* output, DWORD& result)
{
    return handler.Query(false, capability, output, 0, &result) ||
           handler.Query(true, capability, output, 0, &result);
}

void EmptyCache(HANDLE printer, const std::u16string& userKey)
{
    (void)DeletePrinterKeyW(printer, u"PrinterDriverData\\DriverSettings\\Capabilities");
    for (const LANGID language : kPaperSizeLanguages) {
        const std::string id = std::to_string(language);
        const std::u16string key = u"PrinterDriverData\\DriverSettings\\Capabilities_" +
                                   std::u16string(id.begin(), id.end());
        (void)DeletePrinterKeyW(printer, key.c_str());
    }
    const std::u16string user = userKey + u"\\DriverSettings\\Capabilities";
    (void)RegDeleteTreeW(HKEY_CURRENT_USER, user.c_str());
}

std::unique_ptr<CDevCaps_Handler> NewHandler(HANDLE printer)
{
    return std::make_unique<CDevCaps_Handler>(Bench().device.manager.get(), false, printer, true);
}

// The output buffer of an index for the sample's paper count.
std::vector<BYTE> OutputFor(WORD capability)
{
    CCapsBench& b = Bench();
    auto handler = NewHandler(b.device.printer);
    DWORD count = 0;
    if (!Ask(*handler, DC_PAPERS, nullptr, count) || count == 0)
        Die("no papers");
    return std::vector<BYTE>(CDevCap_PaperCaps::GetItemBytes(capability, count));
}

enum EState : int64_t
{
    kCold,
    kShortLived,
    kLongTime
};

void BM_PaperQuery(benchmark::State& state)
{
    CCapsBench& b = Bench();
    const auto capability = static_cast<WORD>(state.range(0));
    const auto warmth = static_cast<EState>(state.range(1));
    std::vector<BYTE> output = OutputFor(capability);
    const bool network = warmth == kShortLived;
    const HANDLE printer = network ? b.network : b.device.printer;
    const std::u16string& userKey = network ? b.networkUserKey : b.localUserKey;
    EmptyCache(printer, userKey);
    auto handler = NewHandler(printer);
    if (warmth == kLongTime)
        handler->RefreshCapabilities(kCapsPrinterRefresh, kCapsRefreshPrinter, false);
    // As an application asks: the numbers, then the names, whose answer records the language a
    // stored paper entry must match.
    DWORD result = 0;
    std::vector<BYTE> names = OutputFor(DC_PAPERNAMES);
    if (!Ask(*handler, capability, output.data(), result) ||
        !Ask(*handler, DC_PAPERNAMES, names.data(), result))
        Die("the query fails");
    if (warmth != kCold && !handler->Query(false, capability, output.data(), 0, &result))
        Die("no stored answer serves the warm query");

    uint64_t calls = 0;
    for (auto _ : state) {
        if (warmth == kCold) {
            // A new handler too: its objects keep the list they built.
            state.PauseTiming();
            EmptyCache(printer, userKey);
            handler = NewHandler(printer);
            state.ResumeTiming();
        }
        const uint64_t before = QvEmu::RegistryCallCount();
        benchmark::DoNotOptimize(Ask(*handler, capability, output.data(), result));
        calls += QvEmu::RegistryCallCount() - before;
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["registry calls"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaperQuery)
    ->ArgNames({"index", "state"})
    ->ArgsProduct({{DC_PAPERS, DC_PAPERNAMES}, {kCold, kShortLived, kLongTime}})
    ->Unit(benchmark::kMicrosecond);

// The initialisation's printer-wide refresh on a new handler: the lists built and stored, the
// paper and bin names once more for each of the seven languages.
void BM_PrinterRefresh(benchmark::State& state)
{
    CCapsBench& b = Bench();
    std::unique_ptr<CDevCaps_Handler> handler;
    uint64_t calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EmptyCache(b.device.printer, b.localUserKey);
        handler = NewHandler(b.device.printer);
        state.ResumeTiming();
        const uint64_t before = QvEmu::RegistryCallCount();
        handler->RefreshCapabilities(kCapsPrinterRefresh, kCapsRefreshPrinter, false);
        calls += QvEmu::RegistryCallCount() - before;
    }
    state.counters["languages"] = static_cast<double>(std::size(kPaperSizeLanguages));
    state.counters["registry calls"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PrinterRefresh)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
