// The sample document's PCL XL job through rendplug.dll on the sample printer (GDI, the plug-in,
// its job through the spooler), each page and the whole document, beside Ghostscript's pxlcolor
// writing the same pages at the same 600 dpi from a vector copy of them: a PDF the PCL XL
// interpreter of the shared test tools made of the plug-in's own job (its paths, text and images
// kept as such). Both report the job's bytes; gs is timed with its process start.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/sample/SampleDocument.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuMachine.h"

#include "bench/support/SampleBenchPrinter.h"

namespace {

namespace fs = std::filesystem;
using QvBench::Die;
using QvBench::SamplePrinterDC;

constexpr int kWholeDocument = QvSample::kSamplePages; // the benchmarks' argument for all pages

// One page, or every page, as one job.
bool PrintPages(HDC dc, int page)
{
    DOCINFOW doc{sizeof(DOCINFOW), u"QV Vantor Color 7 sample", nullptr, nullptr, 0};
    if (StartDocW(dc, &doc) <= 0)
        return false;
    for (int p = 0; p < QvSample::kSamplePages; ++p)
        if (page == kWholeDocument || page == p)
            if (StartPage(dc) <= 0 || !QvSample::DrawSamplePage(dc, p) || EndPage(dc) <= 0)
                return false;
    return EndDoc(dc) > 0;
}

uintmax_t JobBytes()
{
    const auto file = QvEmu::HostPathOf(QvSample::kJobFile);
    std::error_code error;
    return file ? fs::file_size(*file, error) : 0;
}

void BM_RendplugJob(benchmark::State& state)
{
    const int page = static_cast<int>(state.range(0));
    HDC dc = SamplePrinterDC();
    for (auto _ : state)
        if (!PrintPages(dc, page))
            Die("the document did not print");
    state.counters["job bytes"] = static_cast<double>(JobBytes());
}

// The PDF of the sample document's job, made once: the interpreter unpacked beside it and run
// with its pdfwrite device. Empty when the tools are missing.
const fs::path& VectorPages()
{
    static const fs::path pdf = []() -> fs::path {
        const char* set = std::getenv("QVPF_PCL_TOOLS");
        const fs::path tools =
            set != nullptr ? fs::path(set) : fs::path(QVPF_SOURCE_DIR) / ".." / "shared/tools/pcl";
        const fs::path dir = fs::temp_directory_path() / "qvpf-document-bench";
        std::error_code error;
        fs::create_directories(dir, error);
        if (!PrintPages(SamplePrinterDC(), kWholeDocument))
            Die("the document did not print");
        const auto job = QvEmu::HostPathOf(QvSample::kJobFile);
        if (!job)
            return {};
        const fs::path out = dir / "document.pdf";
        const std::string command = "xz -dc '" + (tools / "gpcl6.xz").string() + "' > '" +
                                    (dir / "gpcl6").string() + "' && chmod 755 '" +
                                    (dir / "gpcl6").string() + "' && '" + (dir / "gpcl6").string() +
                                    "' -dSAFER -dNOPAUSE -dBATCH -q -sDEVICE=pdfwrite -o '" +
                                    out.string() + "' '" + job->string() + "' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return {};
        return out;
    }();
    return pdf;
}

void BM_GhostscriptPxlcolor(benchmark::State& state)
{
    const int page = static_cast<int>(state.range(0));
    const fs::path& pdf = VectorPages();
    if (pdf.empty()) {
        state.SkipWithError("the PCL XL interpreter of the shared tools did not make the PDF");
        return;
    }
    const fs::path out = pdf.parent_path() / "gs.pxl";
    std::string pages;
    if (page != kWholeDocument)
        pages =
            " -dFirstPage=" + std::to_string(page + 1) + " -dLastPage=" + std::to_string(page + 1);
    const std::string command = "gs -dSAFER -dNOPAUSE -dBATCH -q -sDEVICE=pxlcolor -r600" + pages +
                                " -o '" + out.string() + "' '" + pdf.string() +
                                "' > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gs did not run (Debian package ghostscript)");
            return;
        }
    std::error_code error;
    state.counters["job bytes"] = static_cast<double>(fs::file_size(out, error));
}

} // namespace

// Pages 0 to 2, then 3: the whole document.
BENCHMARK(BM_RendplugJob)
    ->DenseRange(0, kWholeDocument)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GhostscriptPxlcolor)
    ->DenseRange(0, kWholeDocument)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
