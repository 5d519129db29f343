// Set-up shared by the benchmarks: failing loudly, driver files, and a printer over a generated
// description whose odd features are mapped onto a generated Unidrv core description.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/util/CQvFile.h"
#include "core/util/CoreDriverKind.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuPrintCore.h"
#include "platform/emu/EmuSpooler.h"

namespace QvBench {

[[noreturn]] inline void Die(const char* what)
{
    std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
    std::exit(1);
}

inline void WriteDriverFile(const std::u16string& name, const std::string& text)
{
    Qvpf::CQvFile file;
    if (!file.Open(QvEmu::DriverFolder() + u"\\" + name, Qvpf::CQvFile::kModeWrite) ||
        file.Write(std::as_bytes(std::span(text))) != text.size())
        Die("cannot write a driver file");
}

inline constexpr int kFeatures = 500;
inline constexpr int kOptions = 8;
inline constexpr WORD kPrivateSize = Qvpf::kPrivatePartHeaderSize + 4096;

// Even features are kept by the settings storage (in the DEVMODE), odd ones are mapped onto a
// GPD feature of the same options.
inline std::string DescriptionText(const std::string& regSubKey)
{
    std::string text = "*RegSubKey: " + regSubKey + "\r\n*ModelID: 1\r\n";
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

inline std::string GpdText()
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

// The generated printer, opened, with its description, core, default DEVMODE and helper.
struct CGeneratedPrinter
{
    HANDLE printer = nullptr;
    std::shared_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description;
    std::shared_ptr<QvEmu::CPrintCore> core;
    std::vector<BYTE> devmode;
    QvEmu::ComOwner<IPrintCoreHelperUni> helper;
    std::vector<Qvpf::DxdNodeRef> nodes;

    Qvpf::SettingsBlob PrivatePart()
    {
        return Qvpf::SettingsBlob(devmode.data() + devmode.size() - kPrivateSize, kPrivateSize);
    }
};

// Installs the generated printer `name` on a fresh machine. The first settings container writes
// the layout caches, so measured ones find them current; it also writes the defaults into the
// private part, as the DEVMODE handler would.
inline CGeneratedPrinter InstallGeneratedPrinter(const std::u16string& name,
                                                 const std::string& regSubKey)
{
    using namespace Qvpf;
    QvEmu::UseFreshMachine();
    (void)SHCreateDirectoryExW(nullptr, QvEmu::DriverFolder().c_str(), nullptr);
    WriteDriverFile(u"QVBENCH.DXD", DescriptionText(regSubKey));
    QvEmu::CDriverSpec driver;
    driver.name = name + u" Driver";
    driver.dependentFiles = {u"QVBENCH.DXD"};
    QvEmu::CPrinterSpec spec;
    spec.name = name;
    spec.driverName = driver.name;
    spec.port = u"LPT1:";
    if (QvEmu::InstallDriver(driver) != 0 || QvEmu::AddPrinter(spec) != 0)
        Die("cannot install the printer");
    CGeneratedPrinter b;
    std::u16string printerName(spec.name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(printerName.data(), &b.printer, &defaults))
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
    CPrinterDriverSettings warmUp(b.description.get(), b.printer, b.PrivatePart());
    for (const DxdNodeRef& node : b.nodes) {
        const char* keyword = b.description->GetNodeValue(&node);
        std::string text;
        if (warmUp.Storage(0).GetDefaultText(keyword, text))
            (void)warmUp.Storage(0).SetValue({}, keyword, text);
    }
    return b;
}

} // namespace QvBench
