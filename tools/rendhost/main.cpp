// rendhost: prints the sample application's document on the sample printer of the emulated
// machine and shows the render side at work: the reference picture of each page, written as PNG
// files, and the calls the rendering plug-in received for it. First it shows rendplug.dll under
// the Unidrv stand-in: its signature, version, hook table and hook flags for a plain and a listed
// host program, and the settings its OEM PDEV's model holds. Whole jobs follow, among them two
// documents whose job data comes by escape and by file. The document prints through rendplug.dll
// and its PCL XL job is kept as document-job.prn beside the pictures; where rendplug.dll is not
// built it goes to the probe printer, whose plug-in reports what it receives.
// Then it writes a 4-up PCL XL sheet through the output sink and lists its decoded operators;
// then the colour engine's plans for the default settings and two changed ones; last, a
// cross-hatched box through the brush writer as decoded operators.
//
// Usage: rendhost [--out <folder>] [--width <columns>]
//        rendhost --compare <interpreter's pages> <dpi> [--out <folder>]: the document's printed
//        pages beside their references (see PageCompareReport.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <type_traits>

#include "core/interfaces/IDeviceModelMgr.h"
#include "render/base/RmPdev.h"
#include "render/base/COemPDEV.h"
#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinNls.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuPicture.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuPrintCore.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/EmuSystem.h"
#include "tools/rendhost/BlankJobReport.h"
#include "tools/rendhost/BrushReport.h"
#include "tools/rendhost/ColorPlanReport.h"
#include "tools/rendhost/DeviceDataReport.h"
#include "tools/rendhost/DocEventJobReport.h"
#include "tools/rendhost/DocumentEventReport.h"
#include "tools/rendhost/DrawingReport.h"
#include "tools/rendhost/EscapeJobReport.h"
#include "tools/rendhost/EscapeSupportReport.h"
#include "tools/rendhost/FormMarkingReport.h"
#include "tools/rendhost/ImageReport.h"
#include "tools/rendhost/PageCompareReport.h"
#include "tools/rendhost/PathReport.h"
#include "tools/rendhost/RenderDeviceReport.h"
#include "tools/rendhost/XlOutputReport.h"
#include "tools/sample/SampleDocument.h"
#include "tools/sample/SamplePrinter.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8(std::u16string_view text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::string Cut(std::string text, size_t width)
{
    if (text.size() > width)
        text = text.substr(0, width - 3) + "...";
    return text;
}

// The names of the DDI functions a hook table may hold.
const char* DdiName(ULONG index)
{
    static const std::map<ULONG, const char*> names = {
        {INDEX_DrvRealizeBrush, "DrvRealizeBrush"},
        {INDEX_DrvDitherColor, "DrvDitherColor"},
        {INDEX_DrvStrokePath, "DrvStrokePath"},
        {INDEX_DrvFillPath, "DrvFillPath"},
        {INDEX_DrvStrokeAndFillPath, "DrvStrokeAndFillPath"},
        {INDEX_DrvBitBlt, "DrvBitBlt"},
        {INDEX_DrvCopyBits, "DrvCopyBits"},
        {INDEX_DrvStretchBlt, "DrvStretchBlt"},
        {INDEX_DrvTextOut, "DrvTextOut"},
        {INDEX_DrvEscape, "DrvEscape"},
        {INDEX_DrvQueryFont, "DrvQueryFont"},
        {INDEX_DrvQueryFontTree, "DrvQueryFontTree"},
        {INDEX_DrvQueryFontData, "DrvQueryFontData"},
        {INDEX_DrvLineTo, "DrvLineTo"},
        {INDEX_DrvSendPage, "DrvSendPage"},
        {INDEX_DrvStartPage, "DrvStartPage"},
        {INDEX_DrvEndDoc, "DrvEndDoc"},
        {INDEX_DrvStartDoc, "DrvStartDoc"},
        {INDEX_DrvGetGlyphMode, "DrvGetGlyphMode"},
        {INDEX_DrvQueryAdvanceWidths, "DrvQueryAdvanceWidths"},
        {INDEX_DrvGradientFill, "DrvGradientFill"},
        {INDEX_DrvStretchBltROP, "DrvStretchBltROP"},
        {INDEX_DrvPlgBlt, "DrvPlgBlt"},
        {INDEX_DrvAlphaBlend, "DrvAlphaBlend"},
        {INDEX_DrvTransparentBlt, "DrvTransparentBlt"},
    };
    const auto found = names.find(index);
    return found != names.end() ? found->second : "?";
}

// rendplug.dll loaded from the sample driver's folder as the stand-in loads it, with the core's
// object handed over.
class CRendplugSession
{
public:
    explicit CRendplugSession(HANDLE printer) : m_printer(printer)
    {
        std::string why;
        m_core = QvEmu::CPrintCore::Open(printer, why);
        const std::u16string file = QvEmu::DriverFolder() + u"\\rendplug.dll";
        m_module = LoadLibraryW(file.c_str());
        const auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(
            reinterpret_cast<void (*)()>(GetProcAddress(m_module, "DllGetClassObject")));
        IClassFactory* factory = nullptr;
        if (!m_core || getClassObject == nullptr ||
            FAILED(getClassObject(CLSID_OEMRENDER, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory))))
            return;
        (void)factory->CreateInstance(nullptr, IID_IPrintOemUni3, reinterpret_cast<void**>(&m_oem));
        factory->Release();
        m_helperDevmode = m_core->DefaultDevmode(0x2000);
        m_coreObject = QvEmu::NewUnidrvCoreObject(
            m_core->HelperUni(reinterpret_cast<DEVMODEW*>(m_helperDevmode.data()),
                              static_cast<DWORD>(m_helperDevmode.size())));
        if (m_oem != nullptr && FAILED(m_oem->PublishDriverInterface(m_coreObject.get()))) {
            m_oem->Release();
            m_oem = nullptr;
        }
    }
    ~CRendplugSession()
    {
        if (m_oem != nullptr) {
            (void)m_oem->DisableDriver();
            m_oem->Release();
        }
        m_coreObject.reset();
        if (m_module != nullptr)
            FreeLibrary(m_module);
    }
    CRendplugSession(const CRendplugSession&) = delete;
    CRendplugSession& operator=(const CRendplugSession&) = delete;

    IPrintOemUni3* Oem() { return m_oem; }

    // A device enabled on the printer's default DEVMODE as the core composes it, with or without
    // the adjustments first; `use` sees its OEM PDEV before it is disabled. Why there is none,
    // or empty.
    template <class F>
    std::string WithDevice(bool adjust, F&& use)
    {
        OEMDMPARAM param{};
        param.cbSize = sizeof(param);
        param.hPrinter = m_printer;
        if (m_oem->DevMode(OEMDM_SIZE, &param) != S_OK || param.cbBufSize > 0x2000)
            return "no private DEVMODE size";
        const WORD size = static_cast<WORD>(param.cbBufSize);
        std::vector<BYTE> devmode = m_core->DefaultDevmode(size);
        std::vector<BYTE> coreDefaults = m_core->DefaultDevmode(0);
        auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
        BYTE* part = devmode.data() + dm->dmSize + m_core->BlockSize();
        param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(coreDefaults.data());
        param.pPublicDMOut = dm;
        param.pOEMDMOut = part;
        param.cbBufSize = size;
        if (m_oem->DevMode(OEMDM_DEFAULT, &param) != S_OK)
            return "no default private DEVMODE";
        DEVOBJ devobj{};
        devobj.dwSize = sizeof(devobj);
        devobj.hPrinter = m_printer;
        devobj.hOEM = m_module;
        devobj.pPublicDM = dm;
        devobj.pOEMDM = part;
        // The engine's device: the render device only keeps it, so a token of this one does.
        devobj.hEngine = reinterpret_cast<HANDLE>(&devobj);
        if (adjust) {
            PDEV_IMAGEABLE_AREA area{};
            PDEV_PAPER_SIZE paper{};
            BOOL done = FALSE;
            (void)m_oem->GetPDEVAdjustment(&devobj, PDEV_ADJUST_IMAGEABLE_AREA_TYPE, &area,
                                           sizeof(area), &done);
            (void)m_oem->GetPDEVAdjustment(&devobj, PDEV_ADJUST_PAPER_SIZE_TYPE, &paper,
                                           sizeof(paper), &done);
        }
        GDIINFO gdi{};
        DEVINFO dev{};
        HSURF patterns[HS_DDI_MAX] = {};
        PDEVOEM pdevOem = nullptr;
        std::u16string name(QvSample::kPrinterName);
        if (m_oem->EnablePDEV(&devobj, name.data(), HS_DDI_MAX, patterns, sizeof(gdi), &gdi,
                              sizeof(dev), &dev, nullptr, &pdevOem) != S_OK)
            return "EnablePDEV fails";
        devobj.pdevOEM = pdevOem;
        if constexpr (std::is_invocable_v<F, Qvpf::COemPDEVBase*, const GDIINFO&, const DEVINFO&>)
            use(static_cast<Qvpf::COemPDEVBase*>(pdevOem), gdi, dev);
        else
            use(static_cast<Qvpf::COemPDEVBase*>(pdevOem));
        (void)m_oem->DisablePDEV(&devobj);
        return {};
    }

    // Its OEM PDEV's PaperSize and OutputColor, or why there are none.
    std::string DeviceSettings()
    {
        std::string text;
        const std::string failed = WithDevice(true, [&](Qvpf::COemPDEVBase* pdev) {
            // The OEM PDEV lives in the plug-in; its model is reached through its own table.
            Qvpf::IDeviceModelMgr* model = pdev->GetDeviceModelMgr();
            for (const char* feature : {"PaperSize", "OutputColor"}) {
                std::string value;
                if (model == nullptr || model->GetCurrentOptionString(feature, value) != S_OK)
                    value = "<unreadable>";
                text += std::string(text.empty() ? "" : " ") + feature + "=" + value;
            }
            text += std::string(" render PDEV ") +
                    (Qvpf::IsValidRmPdev(pdev->RenderPdev()) ? "made" : "none");
        });
        return failed.empty() ? text : failed;
    }

private:
    HANDLE m_printer;
    std::shared_ptr<QvEmu::CPrintCore> m_core;
    HMODULE m_module = nullptr;
    IPrintOemUni3* m_oem = nullptr;
    std::vector<BYTE> m_helperDevmode;
    QvEmu::ComOwner<IUnknown> m_coreObject;
};

// rendplug.dll under the Unidrv stand-in: the core's own load of it, then its answers for a plain
// and a listed host program, and its OEM PDEV's settings. True when the stand-in gave a device
// context, so that the document can go to the sample printer.
bool ShowRendplug(size_t width)
{
    std::printf("rendplug.dll under the Unidrv core\n");
    QvEmu::ClearRenderRecord();
    const std::u16string printerName(QvSample::kPrinterName);
    // The device context is deleted at once: the list shows the disable and the unload too.
    HDC dc = CreateDCW(u"WINSPOOL", printerName.c_str(), nullptr, nullptr);
    const bool rendered = dc != nullptr;
    if (dc != nullptr)
        DeleteDC(dc);
    for (const auto& call : QvEmu::PluginCalls())
        if (call.depth == 1)
            std::printf(
                "  %s\n",
                Cut(call.name + "(" + call.arguments + ") -> " + call.result, width).c_str());
    std::printf("  device context: %s\n",
                rendered ? "made" : "refused (no render device, so no default palette)");
    HANDLE printer = nullptr;
    std::u16string name = printerName;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return rendered;
    const struct
    {
        const char* label;
        std::u16string_view commandLine; // empty: this program's own
    } hosts[] = {
        {"plain host (rendhost)", u""},
        {"listed host (POWERPNT.EXE)",
         u"\"C:\\Program Files\\Microsoft Office\\root\\Office16\\POWERPNT.EXE\" /pt"},
    };
    for (const auto& host : hosts) {
        QvEmu::SetCommandLine(host.commandLine);
        CRendplugSession session(printer);
        IPrintOemUni3* oem = session.Oem();
        if (oem == nullptr) {
            std::printf("  %s: rendplug.dll gives no plug-in object\n", host.label);
            continue;
        }
        DWORD signature = 0, version = 0, needed = 0, flags = 0;
        (void)oem->GetInfo(OEMGI_GETSIGNATURE, &signature, sizeof(signature), &needed);
        (void)oem->GetInfo(OEMGI_GETVERSION, &version, sizeof(version), &needed);
        DRVENABLEDATA table{};
        (void)oem->EnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(table), &table);
        (void)oem->DriverDMS(nullptr, &flags, sizeof(flags), &needed);
        const char sig[5] = {static_cast<char>(signature >> 24), static_cast<char>(signature >> 16),
                             static_cast<char>(signature >> 8), static_cast<char>(signature), 0};
        std::printf("  %s: signature '%s' (0x%08X), version 0x%08X, hook flags 0x%X, %u hooks:\n",
                    host.label, sig, signature, version, flags, table.c);
        std::string line = "   ";
        for (ULONG i = 0; i < table.c; ++i) {
            const std::string entry = " " + std::string(DdiName(table.pdrvfn[i].iFunc)) + "(" +
                                      std::to_string(table.pdrvfn[i].iFunc) + ")";
            if (line.size() + entry.size() > width) {
                std::printf("%s\n", line.c_str());
                line = "   ";
            }
            line += entry;
        }
        std::printf("%s\n", line.c_str());
        if (host.commandLine.empty())
            std::printf("  OEM PDEV model: %s\n", session.DeviceSettings().c_str());
    }
    QvEmu::SetCommandLine({});
    ClosePrinter(printer);
    std::printf("\n");
    return rendered;
}

// The sample's device data, then the trace of one EnablePDEV of a freshly loaded plug-in: its
// first traced call is the enable, which reads the trace switches first.
void ShowDeviceDataAndTrace(size_t width)
{
    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return;
    QvRendhost::ShowSampleDeviceData(printer, width);
    {
        CRendplugSession session(printer);
        if (session.Oem() != nullptr)
            QvRendhost::ShowEnableTrace(
                printer, [&](const auto& use) { return session.WithDevice(false, use); });
        if (session.Oem() != nullptr)
            QvRendhost::ShowRenderDevice(
                [&](const auto& use) { return session.WithDevice(true, use); });
        if (session.Oem() != nullptr)
            QvRendhost::ShowPrivateEscapeSupport(
                [&](const auto& use) { return session.WithDevice(true, use); });
    }
    ClosePrinter(printer);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: rendhost [--out <folder>] [--width <columns>]\n"
                 "       rendhost --compare <interpreter's pages> <dpi> [--out <folder>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path out = "pages";
    size_t width = 160;
    fs::path printedPages;
    int printedDpi = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--compare") == 0 && i + 2 < argc) {
            printedPages = argv[++i];
            printedDpi = std::atoi(argv[++i]);
            if (printedDpi <= 0)
                return Usage();
        } else if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc)
            width = static_cast<size_t>(std::max(40, std::atoi(argv[++i])));
        else
            return Usage();
    }
    if (!printedPages.empty())
        return QvRendhost::ComparePrintedPages(out, printedPages, printedDpi);
    std::printf("Machine %s\n", QvEmu::MachineRoot().string().c_str());
    // The jobs this run keeps for the interpreter are listed anew.
    std::error_code listError;
    fs::remove(out / "jobs.txt", listError);

    // The sample printer prints through rendplug.dll; without it the probe printer takes the
    // document.
    const bool built = fs::exists(QvSample::DefaultModulesDir() / "rendplug.dll");
    if (built && QvSample::InstallSamplePrinter() != ERROR_SUCCESS) {
        std::fprintf(stderr, "rendhost: the sample printer cannot be installed\n");
        return 1;
    }
    if (built)
        ShowDeviceDataAndTrace(width);
    const bool rendplugShown = built && ShowRendplug(width);
    if (rendplugShown) {
        (void)ShowBlankJob(out);
        (void)ShowProofJob(out);
        static constexpr PRINT_FEATURE_OPTION kBooklet[] = {{"PageLayout", "Booklet"},
                                                            {"BookletLayout", "On"}};
        static constexpr PRINT_FEATURE_OPTION kPoster[] = {{"PageLayout", "Poster"},
                                                           {"PosterMode", "2x2"}};
        static constexpr PRINT_FEATURE_OPTION kFourUp[] = {{"MultipleUp", "4Up"}};
        static constexpr PRINT_FEATURE_OPTION kAutoColour[] = {{"ColorMode", "AUTO"}};
        (void)ShowLayoutJob(
            out, {"An 8-page blank booklet", "Booklet", "booklet-job.prn", kBooklet, {}, 8});
        (void)ShowLayoutJob(out, {"A one-page blank poster of 2 x 2 sheets",
                                  "Poster",
                                  "poster-job.prn",
                                  kPoster,
                                  {},
                                  1});
        (void)ShowLayoutJob(out, {"Eight blank pages 4-up in automatic colour", "Colour 4-up",
                                  "colour-4up-job.prn", kFourUp, kAutoColour, 8});
        (void)ShowEscapeJobs(out);
        (void)QvRendhost::ShowFormAndMarkingJobs(out);
    }
    const bool rendplug = rendplugShown;
    const std::u16string printer(rendplug ? QvSample::kPrinterName : QvSample::kProbePrinterName);
    const DWORD installed =
        rendplug ? QvSample::InstallSamplePrinter() : QvSample::InstallProbePrinter();
    if (installed != ERROR_SUCCESS) {
        std::fprintf(stderr, "rendhost: the printer cannot be installed (error %u)\n", installed);
        return 1;
    }
    if (!rendplug)
        std::printf("%s: the document goes to the probe plug-in (qvprobe.dll), which reports what "
                    "it receives.\n",
                    built ? "rendplug.dll gives no device context"
                          : "rendplug.dll is not built yet");
    std::printf("Printer %s\n", Utf8(printer).c_str());

    QvEmu::ClearRenderRecord();
    QvRendhost::TakeDocumentEvents(printer);
    HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, nullptr);
    if (dc == nullptr) {
        std::fprintf(stderr, "rendhost: the printer gives no device context (error %u)\n",
                     GetLastError());
        return 1;
    }
    QvEmu::KeepReferencePictures(dc);
    const int job = QvSample::PrintSampleDocument(dc);
    auto pictures = QvEmu::TakeReferencePictures(dc);
    DeleteDC(dc);
    if (job == 0) {
        std::fprintf(stderr, "rendhost: the document did not print (error %u)\n", GetLastError());
        return 1;
    }
    std::printf("Job %d: %d pages\n", job, QvSample::kSamplePages);
    // The job's file on the host, for the interpreter of the run command.
    const auto jobFile = QvEmu::HostPathOf(rendplug ? QvSample::kJobFile : QvSample::kProbeJobFile);
    std::error_code sizeError;
    const auto jobBytes = jobFile ? fs::file_size(*jobFile, sizeError) : 0;
    std::error_code ec;
    fs::create_directories(out, ec);
    // Later jobs reuse the printer's job file: the document's job is kept beside the others.
    fs::path keptJob;
    if (rendplug && jobFile) {
        keptJob = out / "document-job.prn";
        fs::copy_file(*jobFile, keptJob, fs::copy_options::overwrite_existing, ec);
        if (ec)
            keptJob.clear();
    }
    std::printf("Job file %s (%s): %ju bytes\n\n",
                !keptJob.empty() ? keptJob.string().c_str()
                : jobFile        ? jobFile->string().c_str()
                                 : "?",
                rendplug ? "PCL XL" : "the probe's call list",
                static_cast<uintmax_t>(sizeError ? 0 : jobBytes));

    std::printf("Reference pictures (what each page must show):\n");
    for (size_t i = 0; i < pictures.size(); ++i) {
        const fs::path file = out / ("page-" + std::to_string(i + 1) + "-reference.png");
        if (!QvEmu::SavePng(pictures[i], file)) {
            std::fprintf(stderr, "rendhost: cannot write %s\n", file.string().c_str());
            return 1;
        }
        std::printf("  %s  %dx%d at %d dpi\n", file.string().c_str(), pictures[i].width,
                    pictures[i].height, pictures[i].dpi);
    }

    // The calls of the core into the plug-in, page by page; calls made while another runs are
    // indented under it.
    std::printf("\nCalls into the rendering plug-in:\n");
    std::map<std::string, int> counts;
    int page = 0;
    for (const auto& call : QvEmu::PluginCalls()) {
        if (call.name == "DrvStartPage")
            std::printf("Page %d\n", ++page);
        const std::string line = std::string(static_cast<size_t>(2 * call.depth), ' ') + call.name +
                                 "(" + call.arguments + ") -> " + call.result;
        std::printf("%s\n", Cut(line, width).c_str());
        ++counts[call.name];
    }
    std::printf("\nCalls by name:");
    for (const auto& [name, count] : counts)
        std::printf(" %s %d", name.c_str(), count);
    std::printf("\n");
    QvRendhost::ShowDocumentEvents(width);
    if (built)
        (void)QvRendhost::ShowXlOutput(width);
    if (built && !QvRendhost::ShowColorPlans())
        std::fprintf(stderr, "rendhost: a colour engine cannot be set up\n");
    if (built && !QvRendhost::ShowHatchFill())
        std::fprintf(stderr, "rendhost: the hatch fill cannot be written\n");
    if (built && !QvRendhost::ShowPhotoImages())
        std::fprintf(stderr, "rendhost: the photograph cannot be written as an image\n");
    if (built && !QvRendhost::ShowPathReport(out, static_cast<int>(width)))
        std::fprintf(stderr, "rendhost: the sample's vector art cannot be printed\n");
    if (built && !QvRendhost::ShowDrawingReport(out, static_cast<int>(width)))
        std::fprintf(stderr, "rendhost: the text and blits cannot be printed\n");
    if (built && !QvRendhost::ShowDocEventJobs(out, width))
        std::fprintf(stderr, "rendhost: the document-event jobs cannot be printed\n");
    return 0;
}
