// The sample printer of a benchmark program: installed on a fresh machine and opened once.
#pragma once

#include <string>

#include "tools/sample/SamplePrinter.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"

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

} // namespace QvBench
