// One spooler job of the benchmarks' sample printer around a body that writes through a render
// record whose sink is in printer mode; counts the job's bytes and WritePrinter calls.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "render/base/RmPdev.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"

#include "bench/support/SampleBenchPrinter.h"

namespace QvBench {

template <typename Body>
void RunSinkJob(benchmark::State& state, std::u16string output, Body body, uint64_t& bytes,
                size_t& calls)
{
    std::u16string document = u"bench", raw = u"RAW";
    DOC_INFO_1W info{document.data(), output.data(), raw.data()};
    HANDLE printer = OpenedSamplePrinter();
    if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info)) == 0)
        Die("cannot start a job");
    static Qvpf::RmPdev pdev;
    pdev.magic = pdev.closingMagic = Qvpf::kRmPdevMagic;
    pdev.outputSink.reset(Qvpf::CreateXlOutputSink(nullptr));
    if (pdev.outputSink == nullptr ||
        Qvpf::SetSinkMode(pdev.outputSink.get(), Qvpf::kSinkPrinter) != 0)
        Die("cannot make a sink");
    pdev.outputSink->printer = printer;
    (void)Qvpf::ResetXlStateCache(&pdev);
    QvEmu::ClearPrinterWrites();
    if (!body(&pdev))
        state.SkipWithError("the job failed");
    (void)Qvpf::CloseOutputSink(pdev.outputSink.get());
    bytes = 0;
    const auto writes = QvEmu::PrinterWrites();
    for (const auto& w : writes)
        bytes += w.written;
    calls = writes.size();
    pdev.outputSink.reset();
    (void)EndDocPrinter(printer);
}

} // namespace QvBench
