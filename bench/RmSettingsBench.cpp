// The render settings and the device data each EnablePDEV pays: GetRmSetting of a hot setting,
// of one only the built-in image answers (cold) and of one the core answers, beside a lookup in
// a table indexed by ID (the least a reader by number can cost); and opening the sample printer's
// device-data pair and reading all its objects.
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <memory>

#include "core/ddm/CDeviceModelMgrDdm.h"
#include "render/devicedata/DdObject.h"
#include "render/devicedata/DeviceData.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "render/shell/RmModule.h"
#include "platform/WinModule.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

#include "bench/support/BenchPrinter.h"
#include "tests/render/CoreAnswers.h"

namespace {

using namespace Qvpf;

using CCore = QvTest::CCoreAnswers;

struct CDevice
{
    RmPdev pdev;
    CCore core;
    CDevice()
    {
        pdev.magic = pdev.closingMagic = kRmPdevMagic;
        pdev.colorDeviceKind = 2;
        pdev.deviceModel = &core;
        core.ints = {{455, 1}, {270, 0}, {20, 600}, {8, 9}, {1289, 1}};
        CacheRmSettings(&pdev, true);
    }
};

// A hot setting (455), one only the image answers (5909, in the last range row but one) and one
// the core answers (8).
void BM_GetRmSetting(benchmark::State& state, uint16_t id)
{
    CDevice d;
    for (auto _ : state) {
        uint16_t type = 0;
        uint32_t width = 0;
        uint64_t value = 0;
        benchmark::DoNotOptimize(GetRmSetting(id, &d.pdev, &type, &width, &value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK_CAPTURE(BM_GetRmSetting, Hot, 455);
BENCHMARK_CAPTURE(BM_GetRmSetting, Cold, 5909);
BENCHMARK_CAPTURE(BM_GetRmSetting, CoreAnswered, 8);

// The floor: a value found by indexing a table of every ID.
void BM_IdIndexedTable(benchmark::State& state)
{
    static std::array<uint32_t, 65536> table{};
    table[5909] = 2100;
    uint16_t id = 5909;
    for (auto _ : state) {
        benchmark::DoNotOptimize(id);
        benchmark::DoNotOptimize(table[id]);
    }
}
BENCHMARK(BM_IdIndexedTable);

void BM_OpenSamplePairAndReadAll(benchmark::State& state)
{
    QvEmu::UseFreshMachine();
    if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
        QvBench::Die("the sample printer cannot be installed");
    const HMODULE module = LoadLibraryW((QvEmu::DriverFolder() + u"\\rendplug.dll").c_str());
    RmProcessAttach(module);
    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        QvBench::Die("the sample printer cannot be opened");
    size_t objects = 0;
    for (auto _ : state) {
        std::unique_ptr<DeviceData> set = LoadDeviceData(printer);
        if (!set)
            QvBench::Die("the sample pair does not load");
        objects = 0;
        for (uint16_t kind : {kDdKindTrayByNumber, kDdKindTrayBySetting, kDdKindPaper, kDdKindFont,
                              kDdKindGeometry}) {
            for (uint16_t i = 1; i <= CountDdObjects(&set->ddd, kind); ++i) {
                std::unique_ptr<DdObject> object;
                if (ReadDdObject(true, &set->ddd, &set->cdd, kind, i, object) == kDdOk)
                    ++objects;
            }
        }
        (void)FreeDeviceData(set);
    }
    state.counters["objects"] = static_cast<double>(objects);
    ClosePrinter(printer);
    RmProcessDetach();
    FreeLibrary(module);
}
BENCHMARK(BM_OpenSamplePairAndReadAll)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
