// The driver .cfg as a job meets it: a one-page job through rendplug.dll with the sample .cfg
// beside the same job with a 2 MB .cfg holding 20,000 LOGOUT lines; and one profile read from a
// kept parse beside the read and parse every call made before.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/WinGdi.h"
#include "platform/WinIni.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

#include "bench/support/BenchPrinter.h"

namespace {

std::u16string CfgPath()
{
    return QvEmu::DriverFolder() + u"\\QVVantorC7.cfg";
}

std::filesystem::path HostOf(const std::u16string& path)
{
    const auto host = QvEmu::HostPathOf(path);
    if (!host)
        QvBench::Die("no host path");
    return *host;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sample printer on a fresh machine; with `huge`, its .cfg grown by 20,000 LOGOUT lines and
// 2 MB of random bytes.
void SetUpPrinter(bool huge)
{
    QvEmu::UseFreshMachine();
    if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
        QvBench::Die("cannot install the sample printer");
    const std::filesystem::path cfg = HostOf(CfgPath());
    if (huge) {
        std::string text = ReadAll(cfg) + "\r\n[LOG]\r\nLog=0\r\n";
        for (int i = 0; i < 20000; ++i)
            text += "LOGOUT.DDMID=0x101\r\n";
        std::mt19937 random(48);
        for (int i = 0; i < (2 << 20); ++i)
            text += static_cast<char>(random());
        std::ofstream(cfg, std::ios::binary | std::ios::trunc) << text;
    }
    // Past the file-time tick a kept parse is taken on the file's stamp alone, as for the files
    // of a driver installed earlier.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
}

void BM_OnePageJob(benchmark::State& state)
{
    SetUpPrinter(state.range(0) != 0);
    const std::u16string printer(QvSample::kPrinterName);
    for (auto _ : state) {
        HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, nullptr);
        if (dc == nullptr)
            QvBench::Die("no device context");
        DOCINFOW info{sizeof(DOCINFOW), u"Blank", nullptr, nullptr, 0};
        if (StartDocW(dc, &info) <= 0)
            QvBench::Die("StartDoc failed");
        StartPage(dc);
        EndPage(dc);
        if (EndDoc(dc) <= 0)
            QvBench::Die("EndDoc failed");
        DeleteDC(dc);
    }
    state.SetLabel(state.range(0) != 0 ? "2 MB .cfg, 20,000 LOGOUT lines" : "sample .cfg");
}
BENCHMARK(BM_OnePageJob)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One value read through the profile functions, which keep the file's parse.
void BM_ProfileReadKept(benchmark::State& state)
{
    SetUpPrinter(state.range(0) != 0);
    const std::u16string cfg = CfgPath();
    WCHAR value[64] = {};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            GetPrivateProfileStringW(u"Obfuscation", u"Key", u"", value, 64, cfg.c_str()));
    state.SetLabel(state.range(0) != 0 ? "2 MB .cfg" : "sample .cfg");
}
BENCHMARK(BM_ProfileReadKept)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same value as every read found it before: the file's write time moves before each read,
// so the read takes the file and parses it anew.
void BM_ProfileReadParsed(benchmark::State& state)
{
    SetUpPrinter(state.range(0) != 0);
    const std::u16string cfg = CfgPath();
    const std::filesystem::path host = HostOf(cfg);
    auto time = std::filesystem::last_write_time(host);
    WCHAR value[64] = {};
    for (auto _ : state) {
        time -= std::chrono::seconds(1);
        std::filesystem::last_write_time(host, time);
        benchmark::DoNotOptimize(
            GetPrivateProfileStringW(u"Obfuscation", u"Key", u"", value, 64, cfg.c_str()));
    }
    state.SetLabel(state.range(0) != 0 ? "2 MB .cfg" : "sample .cfg");
}
BENCHMARK(BM_ProfileReadParsed)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
