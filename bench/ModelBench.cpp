// What a printer context of a large description costs: the three device models and a feature
// object per feature built over a generated description of 500 features (half mapped onto the
// Unidrv core's features), and one current-value read per feature.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/features/CFeature_PlugIn.h"
#include "core/model/CDeviceModelContainer.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/util/CQvFile.h"
#include "core/util/CoreDriverKind.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuPrintCore.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/Machine.h"

namespace {

using namespace Qvpf;

constexpr int kFeatures = 500;
constexpr int kOptions = 8;
constexpr WORD kPrivateSize = kPrivatePartHeaderSize + 4096;

[[noreturn]] void Die(const char* what)
{
    std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
    std::exit(1);
}

void WriteDriverFile(const std::u16string& name, const std::string& text)
{
    CQvFile file;
    if (!file.Open(QvEmu::DriverFolder() + u"\\" + name, CQvFile::kModeWrite) ||
        file.Write(std::as_bytes(std::span(text))) != text.size())
        Die("cannot write a driver file");
}

// Even features are kept by the settings storage (in the DEVMODE), odd ones are mapped onto a
// GPD feature of the same options.
std::string DescriptionText()
{
    std::string text = "*RegSubKey: Bench\r\n*ModelID: 1\r\n";
    for (int f = 0; f < kFeatures; ++f) {
        const bool mapped = f % 2 == 1;
        text += "*Feature: Feature" + std::to_string(f) + "\r\n{\r\n";
        text +=
            "    *OEMDataType: OEMDM_MUST\r\n    *DataType: BYTE\r\n    *InputType: PickOne\r\n";
        text += "    *DMOrder: " + std::to_string(f + 1) + "\r\n    *DefaultOption: Opt0\r\n";
        if (mapped)
            text += "    *GPDKeywordMap: Core" + std::to_string(f) + "\r\n";
        for (int o = 0; o < kOptions; ++o) {
            text += "    *Option: Opt" + std::to_string(o) + "\r\n    {\r\n";
            text += "        *Value: " + std::to_string(o + 1) + "\r\n";
            if (mapped)
                text += "        *GPDKeywordMap: CORE" + std::to_string(o) + "\r\n";
            text += "    }\r\n";
        }
        text += "}\r\n";
    }
    return text;
}

std::string GpdText()
{
    std::string text = "*GPDSpecVersion: \"1.0\"\r\n";
    for (int f = 1; f < kFeatures; f += 2) {
        text += "*Feature: Core" + std::to_string(f) + "\r\n{\r\n    *DefaultOption: CORE0\r\n";
        for (int o = 0; o < kOptions; ++o)
            text += "    *Option: CORE" + std::to_string(o) + "\r\n    {\r\n    }\r\n";
        text += "}\r\n";
    }
    return text;
}

struct CBench
{
    HANDLE printer = nullptr;
    std::shared_ptr<CDeviceDescription_PlugIn_bin> description;
    std::shared_ptr<QvEmu::CPrintCore> core;
    std::vector<BYTE> devmode;
    QvEmu::ComOwner<IPrintCoreHelperUni> helper;
    std::vector<DxdNodeRef> nodes;

    SettingsBlob PrivatePart()
    {
        return SettingsBlob(devmode.data() + devmode.size() - kPrivateSize, kPrivateSize);
    }
};

CBench& Bench()
{
    static CBench bench = [] {
        QvEmu::UseFreshMachine();
        (void)SHCreateDirectoryExW(nullptr, QvEmu::DriverFolder().c_str(), nullptr);
        WriteDriverFile(u"QVMODEL.DXD", DescriptionText());
        QvEmu::CDriverSpec driver;
        driver.name = u"QV Model Bench Driver";
        driver.dependentFiles = {u"QVMODEL.DXD"};
        QvEmu::CPrinterSpec spec;
        spec.name = u"QV Model Bench";
        spec.driverName = driver.name;
        spec.port = u"LPT1:";
        if (QvEmu::InstallDriver(driver) != 0 || QvEmu::AddPrinter(spec) != 0)
            Die("cannot install the printer");
        CBench b;
        std::u16string name(spec.name);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterW(name.data(), &b.printer, &defaults))
            Die("cannot open the printer");
        b.description = CDXDSingleton::GetInstance().Get(b.printer);
        std::string error;
        b.core = QvEmu::CPrintCore::FromText(QvEmu::EPrintCoreKind::Unidrv, GpdText(), error);
        if (!b.description || !b.core)
            Die(error.empty() ? "no description" : error.c_str());
        b.devmode = b.core->DefaultDevmode(kPrivateSize);
        b.helper = b.core->HelperUni(reinterpret_cast<DEVMODEW*>(b.devmode.data()),
                                     static_cast<DWORD>(b.devmode.size()));
        (void)b.description->FindNodes(nullptr, "*Feature:", b.nodes);
        SetIsPostScriptCore(kUnidrvCore);
        // The first container writes the layout caches; the measured ones find them current. It
        // also writes the defaults into the private part, as the DEVMODE handler would.
        CPrinterDriverSettings warmUp(b.description.get(), b.printer, b.PrivatePart());
        for (const DxdNodeRef& node : b.nodes) {
            const char* keyword = b.description->GetNodeValue(&node);
            std::string text;
            if (warmUp.Storage(0).GetDefaultText(keyword, text))
                (void)warmUp.Storage(0).SetValue({}, keyword, text);
        }
        return b;
    }();
    return bench;
}

struct CContext
{
    CDeviceModelContainer container;
    std::vector<std::unique_ptr<CFeature_PlugIn>> features;
};

void Build(CBench& b, CContext& context)
{
    context.container.CreatePublicModel(reinterpret_cast<DEVMODEW*>(b.devmode.data()));
    context.container.CreateGpdModel(b.helper.get());
    context.container.CreatePlugInModel(
        b.description.get(),
        SettingsBlob(b.devmode.data() + b.devmode.size() - kPrivateSize, kPrivateSize), b.printer);
    context.features.reserve(b.nodes.size());
    for (const DxdNodeRef& node : b.nodes)
        context.features.push_back(std::make_unique<CFeature_PlugIn>(
            nullptr, &context.container, b.description->GetNodeValue(&node), node, false));
}

int64_t ReadAll(CContext& context)
{
    int64_t answered = 0;
    for (const auto& feature : context.features) {
        const char* option = nullptr;
        answered += feature->GetCurrentOption(&option) == S_OK ? 1 : 0;
        benchmark::DoNotOptimize(option);
    }
    return answered;
}

// A plug-in call that builds its printer context and reads every setting once.
void BM_BuildModelsAndFeaturesThenReadEach(benchmark::State& state)
{
    CBench& b = Bench();
    for (auto _ : state) {
        CContext context;
        Build(b, context);
        if (ReadAll(context) != kFeatures)
            state.SkipWithError("a feature has no current value");
    }
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

// The same reads on a context that already exists.
void BM_ReadEachFeature(benchmark::State& state)
{
    CBench& b = Bench();
    CContext context;
    Build(b, context);
    for (auto _ : state) {
        if (ReadAll(context) != kFeatures)
            state.SkipWithError("a feature has no current value");
    }
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

BENCHMARK(BM_BuildModelsAndFeaturesThenReadEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEachFeature)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
