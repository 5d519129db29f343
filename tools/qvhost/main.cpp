// qvhost: opens the sample printer of the emulated machine and runs it through the driver code.
#include <cstdio>
#include <stdexcept>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/constraints/CCstHandler.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/datamgr/CDataMgr.h"
#include "core/description/CDXDSingleton.h"
#include "core/description/CResourceHandler.h"
#include "core/description/DescriptionSummary.h"
#include "core/features/CFeature_PlugIn.h"
#include "core/features/CFeature_System.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/util/CDriverInfo.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/FileHelpers.h"
#include "core/util/HexText.h"
#include "core/util/LanguageHelpers.h"
#include "core/util/PrinterData.h"
#include "core/util/Scrambler.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuPrintCore.h"
#include "tools/qvhost/ControlsReport.h"
#include "tools/qvhost/DevmodeReport.h"
#include "tools/qvhost/BidiReport.h"
#include "tools/qvhost/CommonControlsReport.h"
#include "tools/qvhost/DialogReport.h"
#include "tools/qvhost/ItemReport.h"
#include "tools/qvhost/ImageQualityReport.h"
#include "tools/qvhost/JobControlReport.h"
#include "tools/qvhost/JobInfoReport.h"
#include "tools/qvhost/JobIdentityReport.h"
#include "tools/qvhost/InstalledOptionsReport.h"
#include "tools/qvhost/MessageReport.h"
#include "tools/qvhost/PaperReport.h"
#include "tools/qvhost/PropertySheetReport.h"
#include "tools/qvhost/QueryReport.h"
#include "tools/qvhost/ReportSupport.h"
#include "tools/qvhost/PaperPageReport.h"
#include "tools/qvhost/CustomPaperReport.h"
#include "tools/qvhost/SheetPagesReport.h"
#include "tools/qvhost/SheetReport.h"
#include "tools/qvhost/UiSideReport.h"
#include "tools/qvhost/UiplugReport.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using Qvpf::WideToUtf8;

// A null field prints as an empty one, since no string can be built from a null pointer. The
// converted text is a temporary that lives until printf returns, which is long enough for its
// c_str().
void PrintField(const char* name, const char16_t* value)
{
    std::printf("  %-20s %s\n", name, value != nullptr ? WideToUtf8(value).c_str() : "");
}

// Prints the printer's driver facts, dependent files and identity; false when it cannot.
bool ShowPrinter(HANDLE printer)
{
    std::printf("Driver\n");
    std::printf("  %-20s %s\n", "name", WideToUtf8(Qvpf::GetPrinterDriverName(printer)).c_str());
    // driver and the strings it leads to are read through info, so info has to stay in scope down
    // to the last use of them.
    const Qvpf::CDriverInfo3 info(printer);
    const DRIVER_INFO_3W* driver = info.Get();
    if (driver == nullptr) {
        std::fprintf(stderr, "qvhost: the driver information cannot be read\n");
        return false;
    }
    PrintField("environment", driver->pEnvironment);
    PrintField("driver path", driver->pDriverPath);
    PrintField("data file", driver->pDataFile);
    PrintField("configuration file", driver->pConfigFile);
    PrintField("default data type", driver->pDefaultDataType);

    std::printf("Dependent files\n");
    // The dependent files are one block of strings, each with its terminator, closed by an empty
    // string. Each step skips a name and its null; a null pointer or an empty list prints nothing.
    for (const char16_t* file = driver->pDependentFiles; file != nullptr && *file != 0;
         file += std::char_traits<char16_t>::length(file) + 1)
        std::printf("  %s\n", WideToUtf8(file).c_str());
    std::printf("  %-20s %s\n", "description (.dxd)",
                WideToUtf8(Qvpf::FindDependentFile(printer, u".dxd")).c_str());
    std::printf("  %-20s %s\n", "configuration (.cfg)",
                WideToUtf8(Qvpf::FindDependentFile(printer, u".cfg")).c_str());

    std::u16string prnId;
    if (!Qvpf::GetOrCreatePrnId(printer, &prnId)) {
        std::fprintf(stderr, "qvhost: the printer identity cannot be read or created\n");
        return false;
    }
    std::printf("Printer identity\n  %-20s %s\n", "PRNID", WideToUtf8(prnId).c_str());

    // Both plug-ins take the obfuscation key of stored passwords from the driver configuration.
    const char* key = "built-in";
    // Only where the key comes from is printed, not the key. Default leaves the "built-in" text
    // set above, and an invalid configured key is reported without failing the printer.
    switch (Qvpf::LoadScramblerKey(printer)) {
    case Qvpf::EScramblerKeySource::Configured:
        key = "from the driver configuration";
        break;
    case Qvpf::EScramblerKeySource::Invalid:
        key = "built-in (the configured key is not 8 hexadecimal digits)";
        break;
    case Qvpf::EScramblerKeySource::Default:
        break;
    }
    std::printf("  %-20s %s\n", "obfuscation key", key);
    return true;
}

// Built leaves the switch for the last return, which also gives a value outside the enumeration a
// text to return.
const char* SourceText(Qvpf::EDescriptionSource source)
{
    switch (source) {
    case Qvpf::EDescriptionSource::Held:
        return "held by this process";
    case Qvpf::EDescriptionSource::DriverFolderCache:
        return "loaded from the cache in the driver folder";
    case Qvpf::EDescriptionSource::TempFolderCache:
        return "loaded from the cache in the temporary folder";
    case Qvpf::EDescriptionSource::Built:
        break;
    }
    return "built from the description files";
}

// Prints a few of the description's display names from its string DLLs, in the UI language.
void ShowStrings(HANDLE printer, const Qvpf::CDeviceDescription_PlugIn& description)
{
    Qvpf::CResourceHandler resources(QvHost::DescriptionFolder(printer));
    std::printf("Strings (UI language 0x%04X)\n", Qvpf::CachedUiLanguage());
    // An id whose string cannot be loaded is left out of the list without a message.
    for (const UINT id : {1000u, 1100u, 1200u, 1300u, 1302u}) {
        std::u16string text;
        if (resources.LoadString(&description, id, text))
            std::printf("  %-20u %s\n", id, WideToUtf8(text).c_str());
    }
}

// Where the settings of each row of the container live.
// Secrets are not shown, only whether one is set; `unset` is how a missing value reads.
std::string Shown(std::string value, bool secret, std::string_view unset = {})
{
    if (!secret)
        return value;
    // With unset given as "(none)", a secret reading "(none)" becomes "(not set)" and a secret
    // reading "1234" becomes "(set, not shown)". Without unset only an empty value counts as not
    // set.
    return value.empty() || value == unset ? "(not set)" : "(set, not shown)";
}

// Indexed by the container's row number, so the texts must keep the order of the rows. A text too
// few would leave a null pointer at the end, which ShowSettings would print.
constexpr const char* kRowPlaces[Qvpf::kStorageRowCount] = {
    "DEVMODE private part",
    "printer data, DriverSettings",
    "user information, per user or printer data",
    "user information, per user",
    "pop-up settings, per user",
    "outside the DEVMODE (NonDev)",
    "memory only",
    "installed options, printer data and per-user copy",
    "device communication, printer data and per-user copy",
};

// Loads the printer's settings as the rendering plug-in does (Unidrv core, store kind 4) over a
// private part filled with the description's defaults, and prints every feature's value and
// where it lives.
void ShowSettings(HANDLE printer, const Qvpf::CDeviceDescription_PlugIn& description)
{
    // The core kind is set through a free function and is not put back here. It comes first,
    // before the settings are created and loaded.
    Qvpf::SetIsPostScriptCore(Qvpf::kUnidrvCore);
    // The buffer starts as zeros and is declared before settings, so it outlives the object that
    // works on it.
    std::vector<BYTE> part(Qvpf::kPrivatePartHeaderSize + 64 * 1024);
    Qvpf::CPrinterDriverSettings settings(&description, printer, part);
    settings.Load(printer, 4);

    std::vector<Qvpf::DxdNodeRef> features;
    (void)description.FindNodes(nullptr, "*Feature:", features);
    std::printf("Settings (store kind 4, Unidrv core)\n");
    for (const Qvpf::DxdNodeRef& feature : features) {
        const char* keyword = description.GetNodeValue(&feature);
        const char* storageClass = nullptr;
        if (keyword == nullptr ||
            FAILED(description.GetValueOf(&feature, &storageClass, nullptr, "*OEMDataType:", 0)))
            continue;
        std::string value;
        const char* place = "the core driver's own settings";
        // The first row that answers gives both the value and the place, and the break keeps later
        // rows from replacing them. A feature that no row answers keeps the text about the core
        // driver. A result of 0 or more counts as an answer.
        for (int32_t row = 0; row < Qvpf::kStorageRowCount; ++row) {
            Qvpf::CPreservation& storage = settings.Storage(row);
            // The DEVMODE part loads from nowhere: it starts from the description's defaults.
            std::string byDefault;
            // The default is written into row 0 just before that row is read below, so the table
            // shows it as a value of the DEVMODE private part. Other rows show what Load brought
            // in.
            if (row == 0 && storage.GetDefaultText(keyword, byDefault))
                (void)storage.SetValue({}, keyword, byDefault);
            if (storage.GetValue({}, keyword, value) >= 0) {
                place = kRowPlaces[row];
                break;
            }
        }
        const char* security = nullptr;
        if (FAILED(
                description.GetValueOf(&feature, &security, nullptr, Qvpf::kSecurityAttribute, 0)))
            security = nullptr;
        value = Shown(std::move(value), Qvpf::IsEncryptedSecurity(security));
        std::printf("  %-28s %-20s %s\n", keyword, value.c_str(), place);
    }
}

// The manager with its models in reach, to tell which one answered.
class CHostModelMgr : public Qvpf::CDeviceModelMgr
{
public:
    using Qvpf::CDeviceModelMgr::Container;
};

// The model whose answer a feature's current value is: the core driver for a feature mapped onto
// it, else the first model of the search (0, 1, 2) that answers.
const char* AnsweringModel(Qvpf::CFeature& feature, Qvpf::CDeviceModelContainer& container)
{
    // The system features are told by their type, before any model is asked. A plug-in feature
    // with a mapped keyword is likewise settled without a search, as its value is the core
    // driver's.
    if (dynamic_cast<Qvpf::CFeature_System*>(&feature) != nullptr)
        return "system";
    const auto* own = dynamic_cast<Qvpf::CFeature_PlugIn*>(&feature);
    if (own != nullptr && !own->GetMappedKeyword().empty())
        return "core driver (mapped)";
    constexpr const char* kModelNames[] = {"description", "core driver", "public DEVMODE"};
    // The index serves both the container and kModelNames, so the two orders must agree. A missing
    // model, a result other than S_OK and an S_OK with a null option all count as no answer, and
    // the search goes on to the next model.
    for (int32_t index = 0; index < 3; ++index) {
        Qvpf::CDeviceModel* model = container.GetModel(index);
        const char* option = nullptr;
        if (model != nullptr && model->GetCurrentOption(feature.GetName(), &option) == S_OK &&
            option != nullptr)
            return kModelNames[index];
    }
    return "none";
}

// Any result but S_OK reads "(none)", so the conflict report can print a feature that has no
// current value.
std::string CurrentOption(Qvpf::IDeviceModelMgr& manager, const std::string& keyword)
{
    std::string value;
    return manager.GetCurrentOptionString(keyword, value) == S_OK ? value : "(none)";
}

// One change that conflicts with the sample's rules, applied quietly as the user interface does
// through its data manager: stapling on, then the finisher unit taken out, which the rules answer
// by taking the stapling (and what depends on the unit) with it.
void ShowConflict(Qvpf::CDeviceModelMgr& manager,
                  const Qvpf::CDeviceDescription_PlugIn& description)
{
    // The handler is owned here and declared before data, which gets only a raw pointer to it;
    // locals are destroyed in reverse order, so data goes first.
    const std::unique_ptr<Qvpf::CCstHandler> handler =
        Qvpf::CCstHandler::Create(&description, &manager);
    if (!handler) {
        std::printf("Conflict: the constraint handler cannot be built\n");
        return;
    }
    Qvpf::CDataMgr data;
    data.SetDeviceModelMgr(&manager);
    data.SetCstHandler(handler.get());

    struct Step
    {
        const char* feature;
        const char* option;
    };
    // The order counts: stapling depends on the finisher unit, so the unit is installed first. The
    // results of these changes are ignored, and the line printed next reads both options back to
    // show what took effect.
    constexpr Step kSetUp[] = {{"FinisherUnit", "Installed"}, {"Staple", "TopLeft"}};
    constexpr Step kChange = {"FinisherUnit", "NotInstalled"};
    for (const Step& step : kSetUp)
        (void)data.ChangeOptionQuiet(step.feature, step.option, handler.get());

    std::printf("Conflict (quiet change %s=%s, with", kChange.feature, kChange.option);
    for (const Step& step : kSetUp)
        std::printf(" %s=%s", step.feature, CurrentOption(manager, step.feature).c_str());
    std::printf(")\n");

    Qvpf::CFinalSolutionsInfo finals;
    // finals receives the feature and option pairs of the resolution, which are printed as
    // proposed. The quiet change further down is made whether or not this call succeeded, so
    // "resolution" and "applied" are separate results.
    const bool resolved = data.ApplyConstrainedChange(kChange.feature, kChange.option, finals);
    std::printf("  %-28s %s\n", "resolution", resolved ? "resolved" : "refused");
    for (const Qvpf::CFinalSolutionsInfo::Entry& entry : finals.GetList())
        std::printf("  %-28s %s\n", entry.feature.c_str(), entry.option.c_str());

    const bool applied = data.ChangeOptionQuiet(kChange.feature, kChange.option, handler.get());
    std::printf("  %-28s %s\n", "applied", applied ? "yes" : "no");
    // Reads back each feature of the resolution, so its proposed option above can be compared with
    // the one now in force.
    for (const Qvpf::CFinalSolutionsInfo::Entry& entry : finals.GetList())
        std::printf("  %-28s %s\n", ("now " + entry.feature).c_str(),
                    CurrentOption(manager, entry.feature).c_str());
}

// Builds the device model manager as the rendering plug-in enables its device (Unidrv core, the
// core's default DEVMODE, store kind 4) and prints each feature of its keyword list and the
// system features: current value and the model that answered it.
void ShowFeatures(HANDLE printer, const Qvpf::CDeviceDescription_PlugIn& description)
{
    std::string error;
    const auto core = QvEmu::CPrintCore::Open(printer, error);
    if (!core) {
        std::printf("Features: no core driver (%s)\n", error.c_str());
        return;
    }
    constexpr WORD kPrivateSize = Qvpf::kPrivatePartHeaderSize + 16384;
    std::vector<BYTE> devmode = core->DefaultDevmode(kPrivateSize);
    // publicPart points into devmode, and the private part is the last kPrivateSize bytes of the
    // same buffer. The helper and the manager are given these addresses, so devmode must not be
    // resized or go away before them.
    auto* publicPart = reinterpret_cast<DEVMODEW*>(devmode.data());
    const auto helper = core->HelperUni(publicPart, static_cast<DWORD>(devmode.size()));
    if (!helper) {
        std::printf("Features: the core driver is not the Unidrv core\n");
        return;
    }
    // The DEVMODE handler would have written the description's defaults into the private part.
    const Qvpf::SettingsBlob privatePart(devmode.data() + devmode.size() - kPrivateSize,
                                         kPrivateSize);
    {
        // Lives in a block of its own, so this settings object is gone before the manager starts
        // to work on the same private part. Features without a default text in row 0 are left as
        // they are.
        Qvpf::CPrinterDriverSettings defaults(&description, printer, privatePart);
        std::vector<Qvpf::DxdNodeRef> all;
        (void)description.FindNodes(nullptr, "*Feature:", all);
        for (const Qvpf::DxdNodeRef& node : all) {
            const char* keyword = description.GetNodeValue(&node);
            std::string text;
            if (keyword != nullptr && defaults.Storage(0).GetDefaultText(keyword, text))
                (void)defaults.Storage(0).SetValue({}, keyword, text);
        }
    }
    CHostModelMgr manager;
    manager.SetPublicDevmode(publicPart);
    manager.SetPrivateDevmode(privatePart);
    manager.SetDeviceDescription(&description);
    manager.SetCoreHelperUni(helper.get());
    manager.SetPrinter(printer);
    // Description, core helper, printer and both DEVMODE parts are set before this call, and the
    // stored settings are loaded only once it has returned S_OK. The manager is given helper as a
    // raw pointer, so helper is declared before it.
    if (manager.Initialize(Qvpf::kInitModeRender) != S_OK) {
        std::printf("Features: the device model manager cannot be initialised\n");
        return;
    }
    manager.LoadSettings(printer, 4, false, false);

    std::vector<std::string> keywords;
    (void)manager.GetFeatureNames(keywords);
    // The system features are added by hand to the names the manager lists; a name without a
    // feature object is skipped in the loop below.
    for (const char* system : {"OSType", "CPUType", "PluginType"})
        keywords.emplace_back(system);

    std::printf("Features (Unidrv core, store kind 4): value, model that answered\n");
    for (const std::string& keyword : keywords) {
        Qvpf::CFeature* feature = manager.FindFeature(keyword.c_str());
        if (feature == nullptr)
            continue;
        std::string value;
        if (manager.GetCurrentOptionString(keyword, value) != S_OK)
            value = "(none)";
        const BYTE* security = nullptr;
        if (feature->GetAttributeText(Qvpf::kSecurityAttribute, &security) != S_OK)
            security = nullptr;
        // A missing value has already become "(none)" here, so that text is passed as the unset
        // one. Without it, a secret that has no value would read "(set, not shown)".
        value = Shown(std::move(value),
                      Qvpf::IsEncryptedSecurity(reinterpret_cast<const char*>(security)), "(none)");
        std::printf("  %-28s %-20s %s\n", keyword.c_str(), value.c_str(),
                    AnsweringModel(*feature, manager.Container()));
    }
    // Comes after the feature table because it changes options in this same manager; run earlier,
    // it would alter the values listed.
    ShowConflict(manager, description);
}

// Obtains the printer's description as every plug-in does and prints where it came from and its
// summary; false when it cannot be read.
bool ShowDescription(HANDLE printer)
{
    // The block covers the three reports as well as the loading, so a std::invalid_argument thrown
    // by one of them also ends as an unreadable description. Exceptions of other types pass
    // through.
    try {
        Qvpf::EDescriptionSource source = Qvpf::EDescriptionSource::Built;
        const auto description = Qvpf::CDXDSingleton::GetInstance().Get(printer, &source);
        if (!description) {
            std::fprintf(stderr, "qvhost: the printer has no description\n");
            return false;
        }
        std::printf("Description (%s)\n", SourceText(source));
        for (const std::string& line : Qvpf::SummarizeDescription(*description))
            std::printf("  %s\n", line.c_str());
        ShowStrings(printer, *description);
        ShowSettings(printer, *description);
        ShowFeatures(printer, *description);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "qvhost: the description cannot be read: %s\n", error.what());
        return false;
    }
    return true;
}

// Returns the exit code 2, so main can return the call itself; failures in the reports give 1.
int Usage()
{
    std::fprintf(stderr,
                 "usage: qvhost [--samples <folder>] [--modules <folder>] [--ui <folder>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path samples = QvSample::DefaultSamplesDir();
    std::filesystem::path modules = QvSample::DefaultModulesDir();
    // Where the sample dialog's pictures go.
    std::filesystem::path ui = std::filesystem::current_path() / "build" / "run" / "ui";
    // Each option takes the argument after it, and ++i steps over that value. An option in last
    // place has none: for "qvhost --ui", argc is 2 and 1 + 1 < 2 is false, so the chain falls
    // through to the usage text, as it does for an unknown argument.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc)
            samples = argv[++i];
        else if (std::strcmp(argv[i], "--modules") == 0 && i + 1 < argc)
            modules = argv[++i];
        else if (std::strcmp(argv[i], "--ui") == 0 && i + 1 < argc)
            ui = argv[++i];
        else
            return Usage();
    }

    std::printf("Machine %s\n", QvEmu::MachineRoot().string().c_str());
    if (DWORD error = QvSample::InstallSamplePrinter(samples, modules); error != ERROR_SUCCESS) {
        std::fprintf(stderr, "qvhost: the sample printer cannot be installed (error %u)\n", error);
        return 1;
    }

    // A copy in a string of its own, because OpenPrinterW takes a pointer to characters that are
    // not const.
    std::u16string name(QvSample::kPrinterName);
    // Full access is asked for because the reports also write: ShowPrinter, for one, creates a
    // missing identity through this handle.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    Qvpf::CPrinterHandle owner;
    if (!OpenPrinterW(name.data(), owner.Out(), &defaults)) {
        std::fprintf(stderr, "qvhost: cannot open the printer (error %u)\n", GetLastError());
        return 1;
    }
    std::printf("Printer %s\n", WideToUtf8(name).c_str());
    const HANDLE printer = owner.Get();
    // From here on the first report that returns false ends the run with exit code 1, and the
    // later ones are not reached. The description comes second because ShowPrinter has by then
    // made sure that the driver information and the identity can be read.
    if (!ShowPrinter(printer) || !ShowDescription(printer))
        return 1;
    if (!QvHost::ShowPaperSizes(printer))
        return 1;
    if (!QvHost::ShowItems(printer))
        return 1;
    if (!QvHost::ShowDevmodeMerge(printer) || !QvHost::ShowJobControl(printer))
        return 1;
    if (!QvHost::ShowStapledJobControl(printer))
        return 1;
    if (!QvHost::ShowJobInfo(printer))
        return 1;
    if (!QvHost::ShowJobIdentity(printer))
        return 1;
    if (!QvHost::ShowImageQuality(printer))
        return 1;
    if (!QvHost::ShowBidiProgram(printer))
        return 1;
    // This report and the next get no printer handle: each opens a printer of its own, the probe
    // printer here and the two sample printers in ShowUiplug.
    if (!QvHost::ShowUiSide())
        return 1;
    if (!QvHost::ShowUiplug())
        return 1;
    if (!QvHost::ShowDocumentSheet())
        return 1;
    if (!QvHost::ShowSheetPages(ui))
        return 1;
    if (!QvHost::ShowPaperPage(ui))
        return 1;
    if (!QvHost::ShowCustomPaper(ui))
        return 1;
    if (!QvHost::ShowSampleDialog(printer, ui))
        return 1;
    if (!QvHost::ShowControls(ui))
        return 1;
    if (!QvHost::ShowCommonControls(printer, ui))
        return 1;
    if (!QvHost::ShowPropertySheets(printer, ui))
        return 1;
    if (!QvHost::ShowMessages(printer))
        return 1;
    if (!QvHost::ShowInstalledOptions(printer))
        return 1;
    // Last: its commit changes the printer's defaults.
    return QvHost::ShowQueryService() ? 0 : 1;
}
