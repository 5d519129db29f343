// What the start of a document costs the document-event object by each route of its job data:
// STARTDOC and STARTDOCPOST with the data by escape, as the job's job-data file, and through a
// side job printed by rendplug.dll; and a 100-page PostScript document's watermark injections,
// with the generator's texts empty and with 100 KB texts at each point.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchPrinter.h"
#include "bench/support/SampleBenchPrinter.h"
#include "core/jobcontrol/CJobInfoFileName.h"
#include "core/util/FileHelpers.h"
#include "core/util/SpoolerInfo.h"
#include "tests/support/SampleWithInclude.h"
#include "tests/ui/docevent/DocEventFeatures.h"
#include "tools/sample/SamplePrinter.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "ui/docevent/CDocEventPS.h"
#include "platform/WinDocEvent.h"
#include "platform/WinFile.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSystem.h"
#include "platform/emu/EmuUiDriver.h"

namespace {

using QvBench::Die;
using namespace Qvpf;

constexpr int kPages = 100;

// The renderer's side of the handshake: its DEVMODE, whether its document started, and the
// settings list; every other escape succeeds. Counts the escapes.
struct CRenderer
{
    std::vector<BYTE> devmode;
    uint32_t started = 0;
    std::vector<BYTE> settings;
    int64_t escapes = 0;

    int Answer(int escape, int inSize, const void* in, int outSize, void* out)
    {
        ++escapes;
        uint32_t sub = 0;
        if (escape != kEscapeQpdMode)
            return 1;
        if (inSize >= 4)
            std::memcpy(&sub, in, 4);
        auto copy = [&](const std::vector<BYTE>& bytes) {
            if (out != nullptr)
                std::memcpy(out, bytes.data(), std::min(bytes.size(), size_t(outSize)));
            return static_cast<int>(bytes.size());
        };
        if (sub == kModeUnidrvDevmode || sub == kModePsDevmode)
            return copy(devmode);
        if (sub == kModeSettings)
            return copy(settings);
        if (sub == kModeDocumentStarted && out != nullptr && outSize >= 4)
            std::memcpy(out, &started, 4);
        return 1;
    }
};

template <class Base>
class CBenchEvent : public Base
{
public:
    CBenchEvent(HANDLE printer, CRenderer& renderer) : Base(printer), m_renderer(renderer) {}
    int SendEscape(int escape, int inSize, const void* in, int outSize, void* out) override
    {
        return m_renderer.Answer(escape, inSize, in, outSize, out);
    }

private:
    CRenderer& m_renderer;
};

// One core's sample printer (its description with the document events' features), its plug-in
// loaded as the core loads it, a core helper and a spooler job for STARTDOCPOST.
struct CSample : QvBench::CSampleUi
{
    DWORD job = 0;
    std::u16string jobFile; // the job's job-data file
};

CSample& Sample(QvSample::ESampleCore core)
{
    // Kept past the exit handlers: the description cache they use goes with them.
    static CSample* samples = new CSample[2];
    CSample& s = samples[core == QvSample::ESampleCore::PostScript ? 1 : 0];
    if (s.driver)
        return s;
    static const bool machine = [] {
        QvEmu::UseFreshMachine();
        QvEmu::SetRenderRecording(false);
        QvBench::InstallBothSamplePrinters(QvTest::SampleWithInclude(
            QvEmu::MachineRoot() / "docevent-bench", QvTest::kDocEventFeatures));
        return true;
    }();
    (void)machine;
    QvBench::OpenSampleUi(core, s);
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Bench"), nullptr, nullptr};
    s.job = StartDocPrinterW(s.driver->Printer(), 1, reinterpret_cast<LPBYTE>(&doc));
    JobInfoBuffer record{{}, s.driver->Printer(), s.job, 1};
    std::u16string folderPath;
    std::u16string name;
    CJobInfoFileName key;
    if (s.job == 0 || !LoadJobInfo(record) || !GetTempFolderPath(folderPath))
        Die("no job");
    (void)key.SetFromJob(*record.As<JOB_INFO_1W>());
    if (key.GetFileName(name) != 0)
        Die("no job-data file name");
    s.jobFile = folderPath + name;
    return s;
}

// The printer as a shared network connection whose server despools its metafiles.
void MakeDespoolingConnection(HANDLE printer, QvSample::ESampleCore core)
{
    const std::u16string key = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" +
                               std::u16string(QvSample::PrinterNameOf(core));
    HKEY hkey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS, &hkey) != ERROR_SUCCESS)
        Die("no printer key");
    DWORD attributes = 0;
    DWORD size = sizeof(attributes);
    (void)RegQueryValueExW(hkey, u"Attributes", nullptr, nullptr,
                           reinterpret_cast<BYTE*>(&attributes), &size);
    attributes |= PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
    (void)RegSetValueExW(hkey, u"Attributes", 0, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&attributes), sizeof(attributes));
    RegCloseKey(hkey);
    (void)printer;
    std::u16string name(QvSample::PrinterNameOf(core));
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE writable = nullptr;
    DWORD despooling = 1;
    if (!OpenPrinterW(name.data(), &writable, &admin) ||
        SetPrinterDataW(writable, const_cast<LPWSTR>(u"EMFDespoolingSetting"), REG_DWORD,
                        reinterpret_cast<BYTE*>(&despooling), sizeof(despooling)) != ERROR_SUCCESS)
        Die("cannot set EMFDespoolingSetting");
    ClosePrinter(writable);
}

void StartDocument(benchmark::State& state, const char* route)
{
    CSample& s = Sample(QvSample::ESampleCore::Unidrv);
    const bool printHost = std::string(route) != "escape";
    if (std::string(route) == "side job")
        MakeDespoolingConnection(s.driver->Printer(), QvSample::ESampleCore::Unidrv);
    QvEmu::SetCommandLine(printHost ? u"C:\\Windows\\splwow64.exe 8192" : u"");
    CRenderer renderer;
    renderer.devmode = s.bound;
    renderer.started = printHost ? 2 : 0;
    std::vector<BYTE> app = s.bound;
    for (auto _ : state) {
        CBenchEvent<CDocEventPCLRDK> event(s.driver->Printer(), renderer);
        DOCEVENT_CREATEDCPRE pre{};
        pre.pdm = reinterpret_cast<DEVMODEW*>(app.data());
        (void)event.Dispatch(DOCUMENTEVENT_CREATEDCPRE, nullptr, sizeof(pre), &pre, 0, nullptr,
                             s.helper.get());
        DOCINFOW info{sizeof(DOCINFOW), u"Bench", nullptr, nullptr, 0};
        const DOCINFOW* pointer = &info;
        if (event.Dispatch(DOCUMENTEVENT_STARTDOC, nullptr, sizeof(pointer), &pointer, 0, nullptr,
                           s.helper.get()) != 1 ||
            event.Dispatch(DOCUMENTEVENT_STARTDOCPOST, nullptr, sizeof(s.job), &s.job, 0, nullptr,
                           s.helper.get()) != 1)
            Die("the document did not start");
        if (event.LastRoute() != route)
            Die(("the data took the route \"" + event.LastRoute() + "\"").c_str());
        // The next document's file must be new again.
        state.PauseTiming();
        (void)DeleteFileW(s.jobFile.c_str());
        state.ResumeTiming();
    }
    QvEmu::SetCommandLine(u"");
}

void BM_StartDocByEscape(benchmark::State& state)
{
    StartDocument(state, "escape");
}
BENCHMARK(BM_StartDocByEscape)->Unit(benchmark::kMicrosecond);

void BM_StartDocByFile(benchmark::State& state)
{
    StartDocument(state, "file");
}
BENCHMARK(BM_StartDocByFile)->Unit(benchmark::kMicrosecond);

// Last: it leaves the printer a connection.
void BM_StartDocBySideJob(benchmark::State& state)
{
    StartDocument(state, "side job");
}
BENCHMARK(BM_StartDocBySideJob)->Unit(benchmark::kMicrosecond);

// 100 STARTPAGE events with a watermark set: the injections at each point.
void BM_PostScriptPagesWithWatermark(benchmark::State& state)
{
    CSample& s = Sample(QvSample::ESampleCore::PostScript);
    CRenderer renderer;
    renderer.devmode = s.bound;
    const char pairs[] = "wmName\0Draft\0";
    renderer.settings.assign(pairs, pairs + sizeof(pairs));
    int64_t injections = 0;
    for (auto _ : state) {
        CBenchEvent<CDocEventPS> event(s.driver->Printer(), renderer);
        DOCINFOW info{sizeof(DOCINFOW), u"Bench", nullptr, nullptr, 0};
        const DOCINFOW* pointer = &info;
        (void)event.Dispatch(DOCUMENTEVENT_STARTDOC, nullptr, sizeof(pointer), &pointer, 0, nullptr,
                             s.helper.get());
        const int64_t before = renderer.escapes;
        for (int page = 0; page < kPages; ++page)
            (void)event.Dispatch(DOCUMENTEVENT_STARTPAGE, nullptr, 0, nullptr, 0, nullptr,
                                 s.helper.get());
        injections += renderer.escapes - before;
    }
    state.counters["escapes"] =
        benchmark::Counter(static_cast<double>(injections), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PostScriptPagesWithWatermark)->Unit(benchmark::kMillisecond);

// The same pages' injections with 100 KB texts at each of the three points (two escapes each).
void BM_PostScriptInjectionsOf100KbTexts(benchmark::State& state)
{
    CSample& s = Sample(QvSample::ESampleCore::PostScript);
    CRenderer renderer;
    const std::string text(100 * 1024, 'w');
    for (auto _ : state) {
        CBenchEvent<CDocEventPS> event(s.driver->Printer(), renderer);
        for (uint16_t page = 0; page < kPages; ++page) {
            event.SendPSInjection(kPsInjectEndPageSetup, text, page);
            if (page == 0)
                event.SendPSInjection(kPsInjectEndSetup, text, page);
            event.SendPSInjection(kPsInjectShowPage, text, page);
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{2 * kPages + 1} *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PostScriptInjectionsOf100KbTexts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
