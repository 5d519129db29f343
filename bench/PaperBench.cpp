// What opening a paper list costs: GetOptions("PaperSize") and GetOptions("OutputPaperSize") over
// 150 spooler forms (the 118 built-in ones and 32 user forms), 100 description sizes and 20
// local forms, and the steps it spends its time in.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/features/CFeature_PaperSize.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/model/CForm.h"

#include "bench/support/BenchPrinter.h"

namespace {

using namespace Qvpf;

// Also the number of options in Gpd(), which must stay in step because every size here maps onto
// an option there. With 100 sizes, 34 take the first naming branch of Description() and 33 each of
// the other two.
constexpr int kSizes = 100;
constexpr int kUserForms = 32; // 118 built-in forms + 32 = 150
constexpr int kLocalForms = 20;

// A third of the sizes name their form by `*dmPaperSize:`, a third by a display name that only
// an added form has (the search runs through all forms and languages), and a third match no
// form at all (the search runs to its end and the size is not offered).
std::string Description()
{
    // The two form limits of 40 lie above the 32 user forms and 20 local forms that Bench() adds.
    std::string text = "*RegSubKey: PaperBench\r\n*ModelID: 1\r\n*MasterUnits: (1200, 1200)\r\n"
                       "*MaxCommonForm: 40\r\n*MaxLocalForm: 40\r\n"
                       "*Feature: PaperSize\r\n{\r\n    *OEMDataType: OEMDM_MUST\r\n"
                       "    *DataType: WORD\r\n    *DMOrder: 1\r\n    *InputType: PickOne\r\n"
                       "    *GPDKeywordMap: PaperSize\r\n    *DefaultOption: P0\r\n";
    for (int i = 0; i < kSizes; ++i) {
        // Option Pi has the value i + 1, so P0 is 1 and P99 is 100, and it maps onto option CPi of
        // Gpd().
        text += "    *Option: P" + std::to_string(i) +
                "\r\n    {\r\n        *Value: " + std::to_string(i + 1) +
                "\r\n        *GPDKeywordMap: CP" + std::to_string(i) + "\r\n";
        // i = 0, 3, ..., 99 give the numbers 1 to 34. i = 1, 4, ..., 97 give "Bench Form" names
        // modulo 32, which reach each of the 32 user forms; form 1 is named twice, by i = 1 and by
        // i = 97. The names of the last third contain i itself, so each of them is different.
        if (i % 3 == 0)
            text += "        *dmPaperSize: " + std::to_string(i / 3 + 1) + "\r\n";
        else if (i % 3 == 1)
            text += "        *rcRegisterNameID: \"Bench Form " + std::to_string(i % kUserForms) +
                    "\"\r\n";
        else
            text += "        *rcRegisterNameID: \"No Such Form " + std::to_string(i) + "\"\r\n";
        // Every size is an A4 sheet in 1200 units per inch: 9921 / 1200 * 25.4 = 210 mm. The
        // margins are 200 units on all sides, as 200 + 9521 + 200 = 9921 and 200 + 13631 + 200 =
        // 14031.
        text += "        *PageDimensions: (9921, 14031)\r\n        *PrintableOrigin: (200, 200)\r\n"
                "        *PrintableArea: (9521, 13631)\r\n    }\r\n";
    }
    // 256 lies outside the values 1 to 100 of the numbered sizes, so the custom size cannot
    // collide with one of them. Its keyword has a matching option at the end of Gpd().
    text += "    *Option: SpecifySize\r\n    {\r\n        *Value: 256\r\n"
            "        *GPDKeywordMap: CUSTOMSIZE\r\n        *dmPaperSize: 256\r\n"
            "        *rcRegisterNameID: \"Custom Size\"\r\n    }\r\n}\r\n";
    // Appends one whole feature block to text, which it captures by reference. The body must end
    // with a line break, since the closing brace follows it directly.
    const auto feature = [&](const char* keyword, const char* body) {
        text += std::string("*Feature: ") + keyword + "\r\n{\r\n" + body + "}\r\n";
    };
    feature("CustomPageWidth", "    *OEMDataType: TEMPORARY\r\n    *DataType: DWORD\r\n"
                               "    *InputType: Integer\r\n    *MinValue: 900\r\n"
                               "    *MaxValue: 2970\r\n    *DefaultOption: 2100\r\n");
    feature("CustomPageLength", "    *OEMDataType: TEMPORARY\r\n    *DataType: DWORD\r\n"
                                "    *InputType: Integer\r\n    *MinValue: 1270\r\n"
                                "    *MaxValue: 4318\r\n    *DefaultOption: 2970\r\n");
    feature("SelectedFormName", "    *OEMDataType: TEMPORARY\r\n    *DataType: STR(96)\r\n"
                                "    *InputType: Text\r\n    *DefaultOption: \"\"\r\n");
    feature("pfsst_DisplayUserSize", "    *OEMDataType: TEMPORARY\r\n    *DataType: BYTE\r\n"
                                     "    *InputType: PickOne\r\n    *DefaultOption: On\r\n"
                                     "    *Option: Off\r\n    {\r\n        *Value: 0\r\n    }\r\n"
                                     "    *Option: On\r\n    {\r\n        *Value: 1\r\n    }\r\n");
    // The description itself states just one option for this feature, with the value 0.
    feature("OutputPaperSize", "    *OEMDataType: TEMPORARY\r\n    *DataType: WORD\r\n"
                               "    *InputType: PickOne\r\n    *DefaultOption: SameAsPaperSize\r\n"
                               "    *Option: SameAsPaperSize\r\n    {\r\n        *Value: 0\r\n"
                               "    }\r\n");
    return text;
}

// The core's side of the same printer: options CP0 to CP99 and CUSTOMSIZE, the targets of the
// keyword maps in Description(). A name changed in one text has to be changed in the other.
std::string Gpd()
{
    std::string text = "*GPDSpecVersion: \"1.0\"\r\n*MasterUnits: PAIR(1200, 1200)\r\n"
                       "*Feature: PaperSize\r\n{\r\n    *DefaultOption: CP0\r\n";
    for (int i = 0; i < kSizes; ++i)
        text += "    *Option: CP" + std::to_string(i) + "\r\n    {\r\n    }\r\n";
    text += "    *Option: CUSTOMSIZE\r\n    {\r\n    }\r\n}\r\n";
    return text;
}

// The printer that the benchmarks of this program share. Managers receive raw pointers to the
// devmode, the description and the helper, so this object has to outlive them and devmode must not
// be resized while one is in use. The single instance is the static in Bench().
struct CPaperBench
{
    HANDLE printer = nullptr;
    std::shared_ptr<CDeviceDescription_PlugIn_bin> description;
    std::shared_ptr<QvEmu::CPrintCore> core;
    std::vector<BYTE> devmode;
    QvEmu::ComOwner<IPrintCoreHelperUni> helper;

    // The private settings are the last kPrivateSize bytes of the buffer, behind the public part.
    // The buffer must be at least that long; Bench() passes the same size to DefaultDevmode.
    SettingsBlob PrivatePart()
    {
        return SettingsBlob(devmode.data() + devmode.size() - QvBench::kPrivateSize,
                            QvBench::kPrivateSize);
    }

    // A manager as the user interface sets it up.
    std::unique_ptr<CDeviceModelMgr> Manager()
    {
        // Devmodes, description, helper and printer are all handed over before Initialize, and the
        // settings are loaded after it.
        auto manager = std::make_unique<CDeviceModelMgr>();
        manager->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()));
        manager->SetPrivateDevmode(PrivatePart());
        manager->SetDeviceDescription(description.get());
        manager->SetCoreHelperUni(helper.get());
        manager->SetPrinter(printer);
        if (manager->Initialize(kInitModeUserInterface) != S_OK)
            QvBench::Die("Initialize failed");
        manager->LoadSettings(printer, 4, true, false);
        return manager;
    }
};

CPaperBench& Bench()
{
    // The lambda runs once, at the first call, so the installation stays out of the later
    // benchmarks and they all see the same forms. Its steps depend on each other: the machine is
    // reset first, the description file is written before the driver that lists it is installed,
    // and the user forms are added before the first manager exists.
    static CPaperBench bench = [] {
        QvEmu::UseFreshMachine();
        (void)SHCreateDirectoryExW(nullptr, QvEmu::DriverFolder().c_str(), nullptr);
        QvBench::WriteDriverFile(u"QVPAPER.DXD", Description());
        QvEmu::CDriverSpec driver;
        driver.name = u"QV Paper Bench Driver";
        driver.dependentFiles = {u"QVPAPER.DXD"};
        QvEmu::CPrinterSpec spec;
        spec.name = u"QV Paper Bench";
        spec.driverName = driver.name;
        spec.port = u"LPT1:";
        // The driver goes first because the printer refers to it by name; if it fails, the ||
        // leaves AddPrinter uncalled.
        if (QvEmu::InstallDriver(driver) != 0 || QvEmu::AddPrinter(spec) != 0)
            QvBench::Die("cannot install the printer");
        CPaperBench b;
        // OpenPrinterW takes a pointer to non-const text, hence the copy of the name.
        std::u16string name(spec.name);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterW(name.data(), &b.printer, &defaults))
            QvBench::Die("cannot open the printer");
        for (int i = 0; i < kUserForms; ++i) {
            std::u16string form = u"Bench Form ";
            // std::to_string yields plain ASCII digits, so widening each char gives the right
            // UTF-16 unit.
            for (const char c : std::to_string(i))
                form += static_cast<char16_t>(c);
            // Form sizes are in thousandths of a millimetre: form 0 is 100 mm wide, form 31 is 131
            // mm, and each is 200 mm long. The imageable area is the whole sheet. All widths
            // differ, so no two user forms have the same size.
            const LONG width = 100000 + 1000 * i;
            FORM_INFO_1W info{FORM_USER, form.data(), {width, 200000}, {0, 0, width, 200000}};
            if (!AddFormW(b.printer, 1, reinterpret_cast<LPBYTE>(&info)))
                QvBench::Die("cannot add a form");
        }
        b.description = CDXDSingleton::GetInstance().Get(b.printer);
        std::string error;
        b.core = QvEmu::CPrintCore::FromText(QvEmu::EPrintCoreKind::Unidrv, Gpd(), error);
        // The error text is filled by the core's parser; when it is empty, the description is what
        // could not be obtained.
        if (!b.description || !b.core)
            QvBench::Die(error.empty() ? "no description" : error.c_str());
        // The helper is given a pointer into this buffer, so the buffer must have its final size
        // first. Returning b does not disturb that, as a moved vector keeps its storage.
        b.devmode = b.core->DefaultDevmode(QvBench::kPrivateSize);
        b.helper = b.core->HelperUni(reinterpret_cast<DEVMODEW*>(b.devmode.data()),
                                     static_cast<DWORD>(b.devmode.size()));
        SetIsPostScriptCore(kUnidrvCore);
        // The local forms, through the forms manager the feature uses.
        const auto manager = b.Manager();
        CForm* forms = CForm::GetInstance(manager.get());
        // Adds "Local A" to "Local T", with widths from 100000 to 119000 in steps of 1000 and one
        // common length.
        for (int i = 0; i < kLocalForms; ++i) {
            FormEntry local;
            local.kind = kFormKindLocal;
            local.formName = u"Local " + std::u16string(1, static_cast<char16_t>(u'A' + i));
            local.width = 100000 + 1000 * i;
            local.length = 150000;
            if (!forms->AddForm(local))
                QvBench::Die("cannot add a local form");
        }
        return b;
    }();
    return bench;
}

// Asks by keyword, as a caller of the manager would, and returns the number of options. A failed
// call gives 0, which then shows up in the "options" counter.
DWORD ListOptions(CDeviceModelMgr& manager, const char* keyword)
{
    const char* const* options = nullptr;
    DWORD count = 0;
    if (manager.GetOptionList(keyword, &options, &count, 0) != S_OK)
        return 0;
    benchmark::DoNotOptimize(options);
    return count;
}

// The first list of a fresh manager: the size list is built, the custom forms read.
void BM_FirstPaperSizeList(benchmark::State& state)
{
    CPaperBench& b = Bench();
    DWORD count = 0;
    for (auto _ : state) {
        // Building a manager is far from what is measured here, so the clock stands still while it
        // happens.
        state.PauseTiming();
        auto manager = b.Manager();
        state.ResumeTiming();
        count = ListOptions(*manager, "PaperSize");
        state.PauseTiming();
        // Released by hand while the clock is stopped. Left to the end of the loop body, the
        // destructor would run after ResumeTiming and count as part of the list.
        manager.reset();
        state.ResumeTiming();
    }
    state.counters["options"] = count;
}
BENCHMARK(BM_FirstPaperSizeList)->Unit(benchmark::kMicrosecond);

// Every later list: the custom-form list is rebuilt and the groups filtered.
void ListAgain(benchmark::State& state, const char* feature)
{
    CPaperBench& b = Bench();
    auto manager = b.Manager();
    // This untimed call takes over the work of the first list, which BM_FirstPaperSizeList
    // measures, so the loop sees repeated lists only.
    DWORD count = ListOptions(*manager, feature);
    for (auto _ : state)
        count = ListOptions(*manager, feature);
    state.counters["options"] = count;
}

void BM_PaperSizeList(benchmark::State& state)
{
    ListAgain(state, "PaperSize");
}
BENCHMARK(BM_PaperSizeList)->Unit(benchmark::kMicrosecond);

void BM_OutputPaperSizeList(benchmark::State& state)
{
    ListAgain(state, "OutputPaperSize");
}
BENCHMARK(BM_OutputPaperSizeList)->Unit(benchmark::kMicrosecond);

// The parts: one enumeration of the spooler's forms, one copy of the custom forms, and the
// group filter alone (the description sizes only, selector 1).
void BM_EnumForms(benchmark::State& state)
{
    CPaperBench& b = Bench();
    std::vector<BYTE> buffer;
    for (auto _ : state) {
        // The usual pair of calls: the first has no buffer and reports the size needed, the second
        // fills it. Both are timed, because a caller without a buffer pays for both.
        DWORD needed = 0;
        DWORD returned = 0;
        (void)EnumFormsW(b.printer, 1, nullptr, 0, &needed, &returned);
        // The vector lives outside the loop, so once it has grown, later passes reuse its storage.
        buffer.resize(needed);
        if (!EnumFormsW(b.printer, 1, buffer.data(), needed, &needed, &returned))
            state.SkipWithError("EnumFormsW failed");
        benchmark::DoNotOptimize(returned);
    }
}
BENCHMARK(BM_EnumForms)->Unit(benchmark::kMicrosecond);

void BM_CustomForms(benchmark::State& state)
{
    CPaperBench& b = Bench();
    auto manager = b.Manager();
    CForm* forms = CForm::GetInstance(manager.get());
    std::vector<FormEntry> entries;
    for (auto _ : state) {
        // Emptied but not released, so the capacity is reused. It also keeps the "forms" counter
        // at the size of a single list instead of a sum over the passes.
        entries.clear();
        (void)forms->GetForms(entries, kFormListCommon | kFormListLocal, false);
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["forms"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_CustomForms)->Unit(benchmark::kMicrosecond);

void BM_DescriptionSizesOnly(benchmark::State& state)
{
    CPaperBench& b = Bench();
    auto manager = b.Manager();
    // The cast gives access to GetOptions with a selector, which ListOptions does not offer. It
    // yields null both for an absent feature and for one of another type, and the benchmark is
    // then skipped.
    auto* paper = dynamic_cast<CFeature_PaperSize*>(manager->FindFeature("PaperSize"));
    if (paper == nullptr) {
        state.SkipWithError("no paper-size feature");
        return;
    }
    const char* const* options = nullptr;
    DWORD count = 0;
    for (auto _ : state) {
        (void)paper->GetOptions(&options, &count, kPaperListDescription);
        benchmark::DoNotOptimize(options);
    }
    state.counters["options"] = count;
}
BENCHMARK(BM_DescriptionSizesOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
