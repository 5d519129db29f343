// Font substitution over 3,000 installed families of two faces each: listing the fonts (the
// Unidrv form enumerates each family's faces), the defaults from 300 device fonts, and loading
// the table they saved.
#include <benchmark/benchmark.h>

#include <list>
#include <string>
#include <vector>

#include "core/datamgr/CDataMgr.h"
#include "core/util/CHandleOwner.h"
#include "tests/core/model/ModelTestSupport.h"
#include "ui/fonts/CFontSubstitute.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuFonts.h"
#include "platform/emu/EmuMachine.h"
#include "tools/sample/SamplePrinter.h"

namespace {

// Two faces per family make 6,000 listed fonts, and 300 device fonts stepping by ten families
// reach the last one: font 299 starts at family 2990.
constexpr int kFamilies = 3000;
constexpr int kDeviceFonts = 300;

std::u16string Family(int i)
{
    std::u16string name = u"Family ";
    for (char c : std::to_string(i))
        name.push_back(static_cast<char16_t>(c));
    return name;
}

// Device font i lists families 10i to 10i + 19 as its substitutes: each is shared by two.
class CBenchManager : public QvTest::CTestModelMgr
{
public:
    HRESULT GetDeviceFontNames(std::vector<std::string>& names) override
    {
        for (int i = 0; i < kDeviceFonts; ++i)
            names.push_back("DEV" + std::to_string(i));
        return S_OK;
    }
    HRESULT GetFontSubstitutes(const std::string& font, std::list<std::u16string>& list) override
    {
        // The names made above are "DEV" and a number, so the text after three characters is the
        // index: "DEV12" gives 12 and lists families 120 to 139.
        const int i = std::stoi(font.substr(3));
        // The bound on kFamilies cuts the last list short: font 299 gets families 2990 to 2999,
        // ten instead of twenty.
        for (int k = 10 * i; k < 10 * i + 20 && k < kFamilies; ++k)
            list.push_back(Family(k));
        return S_OK;
    }
    HRESULT GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                   std::vector<std::string>& values) override
    {
        // An attribute other than DisplayName gets a file-like name: "DEV12" answers "Device
        // DEV12" or "DEV12.XFM".
        values.push_back(attribute == "DisplayName" ? "Device " + font : font + ".XFM");
        return S_OK;
    }
};

struct CBenchMachine
{
    CBenchMachine()
    {
        // The fresh machine comes first, since the printer and the fonts below are installed on
        // it.
        QvEmu::UseFreshMachine();
        (void)QvSample::InstallSamplePrinter();
        // OpenPrinterW takes a writable name, hence the local copy.
        std::u16string name(QvSample::PrinterNameOf(QvSample::ESampleCore::Unidrv));
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        (void)OpenPrinterW(name.data(), printer.Out(), &access);
        std::vector<QvEmu::CListedFont> fonts;
        for (int i = 0; i < kFamilies; ++i) {
            fonts.push_back({Family(i), Family(i), u"Regular", TRUETYPE_FONTTYPE, 0});
            fonts.push_back({Family(i), Family(i) + u" Bold", u"Bold", TRUETYPE_FONTTYPE, 0});
        }
        QvEmu::SetInstalledFonts(fonts);
        data.SetDeviceModelMgr(&manager);
    }
    Qvpf::CPrinterHandle printer;
    // Declared before data, which is given its address: members are destroyed in reverse order, so
    // data goes first.
    CBenchManager manager;
    Qvpf::CDataMgr data;
};

CBenchMachine& Machine()
{
    // Built at the first call and shared by the three benchmarks, which call this before their
    // timed loops, so the setup is not measured.
    static CBenchMachine machine;
    return machine;
}

void BM_EnumFontsUnidrv(benchmark::State& state)
{
    CBenchMachine& m = Machine();
    for (auto _ : state) {
        auto fonts = Qvpf::CFontSubstitute::Create(m.data, m.printer.Get());
        benchmark::DoNotOptimize(fonts);
    }
}
BENCHMARK(BM_EnumFontsUnidrv)->Unit(benchmark::kMillisecond);

void BM_SetDefaults(benchmark::State& state)
{
    CBenchMachine& m = Machine();
    // Created outside the loop, so the font listing stays out of this time.
    auto fonts = Qvpf::CFontSubstitute::Create(m.data, m.printer.Get());
    for (auto _ : state)
        benchmark::DoNotOptimize(fonts->SetDefaults());
}
BENCHMARK(BM_SetDefaults)->Unit(benchmark::kMillisecond);

void BM_LoadTable(benchmark::State& state)
{
    CBenchMachine& m = Machine();
    // Saves a table before timing, so this benchmark also works when a filter leaves
    // BM_SetDefaults out.
    auto fonts = Qvpf::CFontSubstitute::Create(m.data, m.printer.Get());
    (void)fonts->SetDefaults();
    for (auto _ : state) {
        // A new object per pass makes the load start without an earlier pass's table; its creation
        // is part of the time.
        auto loaded = Qvpf::CFontSubstitute::Create(m.data, m.printer.Get());
        benchmark::DoNotOptimize(loaded->LoadTable());
    }
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
