// The sample printer of a benchmark program: installed on a fresh machine and opened once, or
// its device context made once; or both cores' sample printers, each with its plug-in loaded.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/sample/SamplePrinter.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuUiDriver.h"

#include "bench/support/BenchPrinter.h"

namespace QvBench {

inline HANDLE OpenedSamplePrinter()
{
    static HANDLE printer = [] {
        QvEmu::UseFreshMachine();
        if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
            Die("cannot install the sample printer");
        std::u16string name(QvSample::kPrinterName);
        HANDLE p = nullptr;
        if (!OpenPrinterW(name.data(), &p, nullptr))
            Die("cannot open the sample printer");
        return p;
    }();
    return printer;
}

// The sample printer's device context, as an application's: no render record kept.
inline HDC SamplePrinterDC()
{
    static const HDC dc = [] {
        QvEmu::UseFreshMachine();
        if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
            Die("cannot install the sample printer");
        QvEmu::SetRenderRecording(false);
        const std::u16string name(QvSample::kPrinterName);
        HDC made = CreateDCW(u"WINSPOOL", name.c_str(), nullptr, nullptr);
        if (made == nullptr)
            Die("the sample printer gives no device context");
        return made;
    }();
    return dc;
}

// Both cores' sample printers from the folder of samples: installing one replaces driver files
// a loaded plug-in still uses, so both go in before either is opened.
inline void InstallBothSamplePrinters(const std::filesystem::path& samples)
{
    for (const auto kind : {QvSample::ESampleCore::Unidrv, QvSample::ESampleCore::PostScript})
        if (QvSample::InstallSamplePrinter(samples, QvSample::DefaultModulesDir(), kind) !=
            ERROR_SUCCESS)
            Die("cannot install the sample printer");
}

// One core's sample printer with its plug-in loaded as the core loads it, and a core helper
// over its DEVMODE.
struct CSampleUi
{
    std::unique_ptr<QvEmu::CUiDriver> driver;
    std::vector<BYTE> bound;
    QvEmu::ComOwner<IPrintCoreHelper> helper;
};

inline void OpenSampleUi(QvSample::ESampleCore core, CSampleUi& s)
{
    std::string why;
    s.driver = QvEmu::CUiDriver::Open(QvSample::PrinterNameOf(core), why);
    if (!s.driver)
        Die(why.c_str());
    s.bound = s.driver->Devmode();
    s.helper = s.driver->Core().Helper(reinterpret_cast<DEVMODEW*>(s.bound.data()),
                                       static_cast<DWORD>(s.bound.size()));
}

} // namespace QvBench
