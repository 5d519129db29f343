// What job control costs at the start of each document on the sample printer: a fresh
// job-information record, its fill from the system and the settings (the job-owner text library
// loaded and freed each time), the header per job language, the header of a secure job with
// accounting against the frame alone, and the job client identifier over 1 and 32 adapters; time
// and heap allocations; the document-name checks of a 260-byte name in code page 932, and the
// header with the image, output and comment makers beside those makers alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <vector>

#include "core/jobcontrol/CCheckStringCode.h"
#include "core/jobcontrol/CJclComposer.h"
#include "core/jobcontrol/CommentMakers.h"
#include "core/jobcontrol/ImageProcessingMakers.h"
#include "core/jobcontrol/JclValueChecks.h"
#include "core/jobcontrol/JobFrameMakers.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/jobcontrol/OutputMakers.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/JobClientId.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNet.h"
#include "platform/emu/EmuNls.h"
#include "tools/sample/SampleRenderDevice.h"

#include "bench/support/BenchPrinter.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

} // namespace

void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

namespace {

using QvBench::Die;

// The sample's manager, with the job language the benchmark asks for.
class CLanguageMgr : public Qvpf::CDeviceModelMgr
{
public:
    std::string language = "PCL";
    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        if (keyword == "PDLKind") {
            option = language;
            return S_OK;
        }
        return CDeviceModelMgr::GetCurrentOptionString(keyword, option);
    }
};

QvSample::CSampleRenderDevice<CLanguageMgr>& Sample()
{
    static auto* device = [] {
        QvEmu::UseFreshMachine();
        auto* made = new QvSample::CSampleRenderDevice<CLanguageMgr>;
        std::string error;
        if (!QvSample::OpenSampleRenderDevice(*made, error))
            Die(error.c_str());
        return made;
    }();
    return *device;
}

void CountAllocations(benchmark::State& state, uint64_t before)
{
    state.counters["allocs"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_FreshRecord(benchmark::State& state)
{
    (void)Sample();
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        Qvpf::JobInfoBlock record;
        benchmark::DoNotOptimize(record.Bytes().data());
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_FreshRecord);

void BM_FillFromSystem(benchmark::State& state)
{
    auto& sample = Sample();
    Qvpf::JobInfoBlock record;
    record.SetModel(sample.manager.get());
    const uint64_t before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(record.FillFromSystem(sample.printer));
    CountAllocations(state, before);
}
BENCHMARK(BM_FillFromSystem);

void BM_MakeJclHeader(benchmark::State& state, const char* language)
{
    auto& sample = Sample();
    sample.manager->language = language;
    Qvpf::JobInfoBlock record;
    record.SetModel(sample.manager.get());
    (void)record.FillFromSystem(sample.printer);
    int32_t sheets = 0;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        std::string header;
        Qvpf::CJclComposer composer(sample.manager.get(), &record, sheets);
        (void)composer.MakeJclHeader(header);
        benchmark::DoNotOptimize(header.data());
    }
    CountAllocations(state, before);
}
BENCHMARK_CAPTURE(BM_MakeJclHeader, PostScript, "PS");
BENCHMARK_CAPTURE(BM_MakeJclHeader, PclXl, "PCL");
BENCHMARK_CAPTURE(BM_MakeJclHeader, Rdk, "RDK");

// A secure PCL XL job with a passcode, billing identities and the job owner of the record.
void BM_SecureAccountingHeader(benchmark::State& state)
{
    auto& sample = Sample();
    sample.manager->language = "PCL";
    auto& manager = *sample.manager;
    for (const auto& [feature, option] : {std::pair{"JobType", "SecurePrint"},
                                          {"SecurePrintPasscode", "4711"},
                                          {"AccountIDSelection", "UseAll"},
                                          {"BillingID_Admin", "BILL7"},
                                          {"BillingIDPassword_Admin", "bill-pw"},
                                          {"AccountID_Admin", "ACC1"}})
        if (manager.SetCurrentOptionString(feature, option) != S_OK)
            Die(feature);
    Qvpf::JobInfoBlock record;
    record.SetModel(&manager);
    (void)record.FillFromSystem(sample.printer);
    int32_t sheets = 0;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        std::string header;
        Qvpf::CJclComposer composer(&manager, &record, sheets);
        (void)composer.MakeJclHeader(header);
        benchmark::DoNotOptimize(header.data());
    }
    CountAllocations(state, before);
    (void)manager.SetCurrentOptionString("JobType", "NormalPrint");
}
BENCHMARK(BM_SecureAccountingHeader);

// The frame alone: universal exit, job mode and language switch.
void BM_FrameOnly(benchmark::State& state)
{
    auto& sample = Sample();
    Qvpf::JobInfoBlock record;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        std::string header;
        header += Qvpf::CUelMaker(sample.manager.get(), &record).Run(Qvpf::kJclModePjl, 1);
        header += Qvpf::CJobModeMaker(sample.manager.get(), &record).Run(Qvpf::kJclModePjl, 1);
        header +=
            Qvpf::CEnterLanguageMaker(sample.manager.get(), &record).Run(Qvpf::kJclModePjl, 1);
        benchmark::DoNotOptimize(header.data());
    }
    CountAllocations(state, before);
}
BENCHMARK(BM_FrameOnly);

// The identifier over that many Ethernet adapters, each with an IPv4 address.
void BM_JobClientId(benchmark::State& state)
{
    (void)Sample();
    std::vector<QvEmu::CEmuAdapter> adapters;
    for (int64_t i = 0; i < state.range(0); ++i)
        adapters.push_back(
            {"eth" + std::to_string(i), 6, 0, true, {"10.0." + std::to_string(i) + ".1"}});
    if (!QvEmu::SetAdapters(adapters))
        Die("the adapters cannot be set");
    WCHAR id[Qvpf::kJcidBufferUnits] = {};
    const uint64_t before = g_allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(Qvpf::GetJobClientIdGated(id, u"Software\\QV"));
    CountAllocations(state, before);
    QvEmu::UseHostAdapters();
}
BENCHMARK(BM_JobClientId)->Arg(1)->Arg(32);

// The makers' text one after the other, for PCL XL.
template <class... Makers>
std::string RunMakers(Qvpf::IDeviceModelMgr& manager, const Qvpf::JobInfoBlock& record)
{
    std::string out;
    ((out += Makers(&manager, &record).Run(Qvpf::kJclModePjl, Qvpf::kPdlPclXl)), ...);
    return out;
}

// The document-name comment's checks (limits, then the description's character lists) on a name
// of 130 ideographs, 260 bytes in code page 932.
void BM_DocumentNameChecks(benchmark::State& state)
{
    auto& sample = Sample();
    if (!QvEmu::SetAnsiCodePage(932))
        Die("code page 932 cannot be set");
    const std::u16string name(130, u'\u5831');
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        std::u16string value = name;
        Qvpf::EJclValueProblem problem = Qvpf::EJclValueProblem::None;
        const bool valid =
            Qvpf::ValidateJclValueAnsi(value, 0xE000F, 0, 260, problem) &&
            Qvpf::CCheckStringCode(sample.manager.get(), "PJLInfo", "ACNA").IsValid(value);
        if (!valid)
            Die("the name is refused");
        benchmark::DoNotOptimize(value.data());
    }
    CountAllocations(state, before);
    (void)QvEmu::SetAnsiCodePage(1252);
}
BENCHMARK(BM_DocumentNameChecks);

// The PCL XL header with automatic colour, so that the screening, colour-processing and
// resolution tables answer; against it, the makers of those lines and of the output, copies,
// comment and finishing options alone (the header without them costs the difference).
void BM_ImageHeader(benchmark::State& state, bool makersOnly)
{
    auto& sample = Sample();
    sample.manager->language = "PCL";
    auto& manager = *sample.manager;
    if (manager.SetCurrentOptionString("OutputColor", "Auto") != S_OK)
        Die("OutputColor");
    Qvpf::JobInfoBlock record;
    record.SetModel(&manager);
    (void)record.FillFromSystem(sample.printer);
    int32_t sheets = 0;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        std::string header;
        if (makersOnly) {
            header +=
                RunMakers<Qvpf::CDateTimeCommentMaker, Qvpf::CDocumentNameCommentMaker,
                          Qvpf::COutputBinMaker, Qvpf::CCopiesMaker, Qvpf::CResolutionMaker,
                          Qvpf::CScreeningMaker, Qvpf::CColorProcessingMaker, Qvpf::CGradationMaker,
                          Qvpf::CMixedSizeDirectionMaker, Qvpf::CFaceMaker,
                          Qvpf::CInterposerTabMaker, Qvpf::CSharpnessLevelMaker>(manager, record);
        } else {
            Qvpf::CJclComposer composer(&manager, &record, sheets);
            (void)composer.MakeJclHeader(header);
        }
        benchmark::DoNotOptimize(header.data());
    }
    CountAllocations(state, before);
    (void)manager.SetCurrentOptionString("OutputColor", "Color");
}
BENCHMARK_CAPTURE(BM_ImageHeader, WholeHeader, false);
BENCHMARK_CAPTURE(BM_ImageHeader, TheseMakersOnly, true);

} // namespace

BENCHMARK_MAIN();
