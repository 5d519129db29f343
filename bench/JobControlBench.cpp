// What job control costs at the start of each document on the sample printer: a fresh
// job-information record, its fill from the system and the settings (the job-owner text library
// loaded and freed each time), and the header per job language; then the header with settings
// that make every finishing, binding, paper, tray and image-quality maker write and the header of
// a secure job with accounting, beside the job frame's makers alone; the job client identifier
// over 1 and 32 adapters; time, heap allocations and header bytes;
// the document-name checks of a 260-byte name in code page 932, the header with the image,
// output and comment makers beside those makers alone, and the line forms' guard over the header's
// values beside the check it replaced.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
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
#include "platform/WinNls.h"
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

// The sample's manager, with the job language the benchmark asks for and, while `extra` is on,
// the settings below in front of the sample's.
class CLanguageMgr : public Qvpf::CDeviceModelMgr
{
public:
    std::string language = "PCL";
    bool extra = false;
    std::map<std::string, std::string, std::less<>> settings;

    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        if (keyword == "PDLKind") {
            option = language;
            return S_OK;
        }
        if (const auto found = settings.find(keyword); extra && found != settings.end()) {
            option = found->second;
            return S_OK;
        }
        return CDeviceModelMgr::GetCurrentOptionString(keyword, option);
    }
    HRESULT GetCurrentOptionInt(const std::string& keyword, int32_t& value) override
    {
        if (const auto found = settings.find(keyword); extra && found != settings.end()) {
            value = std::atoi(found->second.c_str());
            return S_OK;
        }
        return CDeviceModelMgr::GetCurrentOptionInt(keyword, value);
    }
};

// Settings under which every maker of the finishing, binding, paper, tray and image-quality
// families writes its lines (the trim widths from the sample's A4).
const std::map<std::string, std::string, std::less<>> kEveryMakerSettings = {
    {"Finisher", "CFinisher"},
    {"StapleInMenu", "Staple2"},
    {"2Staple", "P_L_L_T"},
    {"PunchHoleInMenu", "2Hole"},
    {"FoldingBookletFinishingCrease", "Crease"},
    {"Crease", "BiFold"},
    {"ImagePosition", "PrintInside"},
    {"CreaseOrientation", "AlongShortEdge"},
    {"BindEdge_Crease_ZFoldHalfSheet", "LeftTop"},
    {"PageLayout", "Booklet"},
    {"Divide", "CustomSubsets"},
    {"SheetsPerSubsets", "5"},
    {"BindEdge", "LeftTop"},
    {"FoldingType", "BiFoldMutiple"},
    {"BookletTrim", "ForeEdgeTrim"},
    {"StandardPaperSize", "PaperSize"},
    {"PaperSize", "A4"},
    {"TrimWidth", "10"},
    {"SquareFold", "On"},
    {"Strength", "Normal"},
    {"PaperType", "Coated1"},
    {"BypassPaperType", "Thick1"},
    {"PaperColor", "Blue"},
    {"InputBin", "Tray2"},
    {"pfsst_DeviceType", "Printer"},
    {"Separators", "Tray3"},
    {"SubstituteTray", "Nearest"},
    {"SubstitutePaperLayout", "Center"},
    {"Margins", "Standard"},
    {"BypassFeedOrientation", "Portrait"},
    {"Copies", "1"},
    {"SeparatorOptions", "Blank"},
    {"OHPPaperTray", "Tray1"},
    {"OutputColor", "Auto"},
    {"TonerSave", "CustomSet"},
    {"TonerSaveReductionRate", "20"},
    {"ImageEnhancement", "On"},
    {"AdjustColorBalance", "On"},
    {"HighDensity_Cyan", "1"},
    {"LowDensity_Black", "-1"},
    {"BitmapSmoothing", "On"},
    {"Trapping", "On"},
    {"MTFCorrection", "On"},
    {"TextSmoothing", "On"},
    {"LineSmoothing", "Off"},
    {"SkipBlankPages", "On"},
    {"pfsst_BarcodeMode", "On"},
    {"BarcodeMode", "On"},
    {"PrintAsGray", "Off"},
    {"GrayGuaranteed", "TextOnly"},
    {"pfsst_ImagerType", "Nolt"},
    {"TransparentProcessing", "Standard"},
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

// Composes the sample's header over a record filled from the system, as each document does.
void TimeHeader(benchmark::State& state, int32_t sheets)
{
    auto& sample = Sample();
    Qvpf::JobInfoBlock record;
    record.SetModel(sample.manager.get());
    (void)record.FillFromSystem(sample.printer);
    size_t bytes = 0;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        std::string header;
        Qvpf::CJclComposer composer(sample.manager.get(), &record, sheets);
        (void)composer.MakeJclHeader(header);
        bytes = header.size();
        benchmark::DoNotOptimize(header.data());
    }
    CountAllocations(state, before);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_MakeJclHeader(benchmark::State& state, const char* language)
{
    Sample().manager->language = language;
    TimeHeader(state, 0);
}
BENCHMARK_CAPTURE(BM_MakeJclHeader, PostScript, "PS");
BENCHMARK_CAPTURE(BM_MakeJclHeader, PclXl, "PCL");
BENCHMARK_CAPTURE(BM_MakeJclHeader, Rdk, "RDK");

// The PCL XL header with every finishing, binding, paper, tray and image-quality maker writing.
void BM_MakeJclHeaderEveryMaker(benchmark::State& state)
{
    auto& sample = Sample();
    sample.manager->language = "PCL";
    sample.manager->settings = kEveryMakerSettings;
    sample.manager->extra = true;
    TimeHeader(state, 3);
    sample.manager->extra = false;
}
BENCHMARK(BM_MakeJclHeaderEveryMaker);

// Runs the makers into one text, each on its own for PCL XL, over a record filled from the system,
// as the composer would.
template <class... Makers>
void TimeMakers(benchmark::State& state)
{
    auto& sample = Sample();
    sample.manager->language = "PCL";
    Qvpf::JobInfoBlock record;
    record.SetModel(sample.manager.get());
    (void)record.FillFromSystem(sample.printer);
    Qvpf::IDeviceModelMgr* model = sample.manager.get();
    size_t bytes = 0;
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        (void)model->CreateCstHandler();
        std::string header;
        ((header += Makers(model, &record).Run(Qvpf::kJclModePjl, Qvpf::kPdlPclXl)), ...);
        bytes = header.size();
        benchmark::DoNotOptimize(header.data());
    }
    CountAllocations(state, before);
    state.counters["bytes"] = static_cast<double>(bytes);
}

// The job frame alone: the makers the PCL XL header had before those families, in its order.
void BM_JobFrameMakers(benchmark::State& state)
{
    TimeMakers<Qvpf::CUelMaker, Qvpf::CJobModeMaker, Qvpf::CJobIdMaker, Qvpf::CBannerMaker,
               Qvpf::CMailNotifyMaker, Qvpf::CRawJobAttrMaker, Qvpf::CEnterLanguageMaker>(state);
}
BENCHMARK(BM_JobFrameMakers);

// A secure PCL XL job with a passcode, billing identities and the job owner of the record.
void BM_SecureAccountingHeader(benchmark::State& state)
{
    auto& manager = *Sample().manager;
    manager.language = "PCL";
    for (const auto& [feature, option] : {std::pair{"JobType", "SecurePrint"},
                                          {"SecurePrintPasscode", "4711"},
                                          {"AccountIDSelection", "UseAll"},
                                          {"BillingID_Admin", "BILL7"},
                                          {"BillingIDPassword_Admin", "bill-pw"},
                                          {"AccountID_Admin", "ACC1"}})
        if (manager.SetCurrentOptionString(feature, option) != S_OK)
            Die(feature);
    TimeHeader(state, 0);
    (void)manager.SetCurrentOptionString("JobType", "NormalPrint");
}
BENCHMARK(BM_SecureAccountingHeader);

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

// Automatic colour, so that the screening, colour-processing and resolution tables answer.
const std::map<std::string, std::string, std::less<>> kAutoColour = {{"OutputColor", "Auto"}};

// The PCL XL header with automatic colour.
void BM_MakeJclHeaderAutoColour(benchmark::State& state)
{
    auto& sample = Sample();
    sample.manager->language = "PCL";
    sample.manager->settings = kAutoColour;
    sample.manager->extra = true;
    TimeHeader(state, 0);
    sample.manager->extra = false;
}
BENCHMARK(BM_MakeJclHeaderAutoColour);

// Against it, the makers of the screening, colour-processing, resolution, output, copies, comment
// and finishing-option lines alone: the header without them costs the difference.
void BM_ImageOutputCommentMakers(benchmark::State& state)
{
    auto& sample = Sample();
    sample.manager->settings = kAutoColour;
    sample.manager->extra = true;
    TimeMakers<Qvpf::CDateTimeCommentMaker, Qvpf::CDocumentNameCommentMaker, Qvpf::COutputBinMaker,
               Qvpf::CCopiesMaker, Qvpf::CResolutionMaker, Qvpf::CScreeningMaker,
               Qvpf::CColorProcessingMaker, Qvpf::CGradationMaker, Qvpf::CMixedSizeDirectionMaker,
               Qvpf::CFaceMaker, Qvpf::CInterposerTabMaker, Qvpf::CSharpnessLevelMaker>(state);
    sample.manager->extra = false;
}
BENCHMARK(BM_ImageOutputCommentMakers);

// The line forms' guard over the values of the sample's PCL XL header, against the check the forms
// made before it (control bytes, and double quotes inside quotes): what the stricter guard adds
// to each header beside BM_MakeJclHeader/PclXl.
struct HeaderValue
{
    std::string key;
    std::string value;
    bool quoted;
};

std::vector<HeaderValue> SampleHeaderValues()
{
    auto& sample = Sample();
    sample.manager->language = "PCL";
    Qvpf::JobInfoBlock record;
    record.SetModel(sample.manager.get());
    (void)record.FillFromSystem(sample.printer);
    std::string header;
    int32_t sheets = 0;
    Qvpf::CJclComposer composer(sample.manager.get(), &record, sheets);
    (void)composer.MakeJclHeader(header);
    std::vector<HeaderValue> values;
    for (size_t at = header.find("@PJL SET "); at != std::string::npos;
         at = header.find("@PJL SET ", at + 1)) {
        const size_t equals = header.find('=', at);
        const size_t end = header.find('\n', at);
        std::string value = header.substr(equals + 1, end - equals - 1);
        const bool quoted = value.size() >= 2 && value.front() == '"';
        if (quoted)
            value = value.substr(1, value.size() - 2);
        values.push_back({header.substr(at + 9, equals - at - 9), value, quoted});
    }
    if (values.empty())
        Die("the sample's header has no SET lines");
    return values;
}

bool ControlOrQuoteFree(std::string_view text, bool quoted)
{
    return std::none_of(text.begin(), text.end(), [quoted](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || (quoted && c == '"');
    });
}

void BM_HeaderValueChecksBefore(benchmark::State& state)
{
    const std::vector<HeaderValue> values = SampleHeaderValues();
    for (auto _ : state)
        for (const HeaderValue& v : values)
            benchmark::DoNotOptimize(ControlOrQuoteFree(v.key, true) &&
                                     ControlOrQuoteFree(v.value, v.quoted));
    state.counters["values"] = static_cast<double>(values.size());
}
BENCHMARK(BM_HeaderValueChecksBefore);

void BM_HeaderValueGuard(benchmark::State& state)
{
    const std::vector<HeaderValue> values = SampleHeaderValues();
    using Qvpf::EJclTextPlace;
    for (auto _ : state)
        for (const HeaderValue& v : values) {
            benchmark::DoNotOptimize(Qvpf::GuardJclText(v.key, EJclTextPlace::Token, CP_ACP));
            benchmark::DoNotOptimize(Qvpf::GuardJclText(
                v.value, v.quoted ? EJclTextPlace::Quoted : EJclTextPlace::Token, CP_ACP));
        }
    state.counters["values"] = static_cast<double>(values.size());
}
BENCHMARK(BM_HeaderValueGuard);

} // namespace

BENCHMARK_MAIN();
