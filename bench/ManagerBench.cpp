// What each set-up of a device model manager costs over a generated description of 500 features
// (half mapped onto the Unidrv core's features): Initialize and LoadSettings as the rendering
// plug-in's device, its default DEVMODE and the user interface run them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/model/CDeviceModelMgr.h"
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
    std::string text = "*RegSubKey: MgrBench\r\n*ModelID: 1\r\n";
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
        driver.name = u"QV Manager Bench Driver";
        driver.dependentFiles = {u"QVMODEL.DXD"};
        QvEmu::CPrinterSpec spec;
        spec.name = u"QV Manager Bench";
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

enum class ESequence
{
    EnablePdev,
    DefaultDevmode,
    UserInterface,
};

void BM_InitializeAndLoad(benchmark::State& state)
{
    CBench& b = Bench();
    const auto sequence = static_cast<ESequence>(state.range(0));
    auto* devmode = reinterpret_cast<DEVMODEW*>(b.devmode.data());
    for (auto _ : state) {
        CDeviceModelMgr manager;
        const bool withDevmode = sequence != ESequence::DefaultDevmode;
        manager.SetPublicDevmode(withDevmode ? devmode : nullptr);
        manager.SetPrivateDevmode(withDevmode ? b.PrivatePart() : SettingsBlob());
        manager.SetDeviceDescription(b.description.get());
        manager.SetCoreHelperUni(b.helper.get());
        manager.SetPrinter(b.printer);
        const InitMode mode =
            sequence == ESequence::UserInterface ? kInitModeUserInterface : kInitModeRender;
        if (manager.Initialize(mode) != S_OK) {
            state.SkipWithError("Initialize failed");
            break;
        }
        manager.LoadSettings(b.printer, sequence == ESequence::DefaultDevmode ? 0 : 4,
                             sequence == ESequence::UserInterface, false);
        benchmark::DoNotOptimize(manager.FindFeature("Feature499"));
    }
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

BENCHMARK(BM_InitializeAndLoad)
    ->ArgName("sequence")
    ->Arg(static_cast<int>(ESequence::EnablePdev))
    ->Arg(static_cast<int>(ESequence::DefaultDevmode))
    ->Arg(static_cast<int>(ESequence::UserInterface))
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
