// rendhost: prints the sample application's document on the sample printer of the emulated
// machine and shows the render side at work: the reference picture of each page, written as PNG
// files, and the calls the rendering plug-in received for it. Until rendplug.dll is built the
// document goes to the probe printer, whose plug-in reports what it receives.
//
// Usage: rendhost [--out <folder>] [--width <columns>]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "platform/WinGdi.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuPicture.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuMachine.h"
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

int Usage()
{
    std::fprintf(stderr, "usage: rendhost [--out <folder>] [--width <columns>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path out = "pages";
    size_t width = 160;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc)
            width = static_cast<size_t>(std::max(40, std::atoi(argv[++i])));
        else
            return Usage();
    }
    std::printf("Machine %s\n", QvEmu::MachineRoot().string().c_str());

    // The sample printer prints through rendplug.dll once the build makes it; until then the
    // probe printer takes the document.
    const bool rendplug = fs::exists(QvSample::DefaultModulesDir() / "rendplug.dll");
    const std::u16string printer(rendplug ? QvSample::kPrinterName : QvSample::kProbePrinterName);
    const DWORD installed =
        rendplug ? QvSample::InstallSamplePrinter() : QvSample::InstallProbePrinter();
    if (installed != ERROR_SUCCESS) {
        std::fprintf(stderr, "rendhost: the printer cannot be installed (error %u)\n", installed);
        return 1;
    }
    if (!rendplug)
        std::printf("rendplug.dll is not built yet: the document goes to the probe plug-in "
                    "(qvprobe.dll), which reports what it receives.\n");
    std::printf("Printer %s\n", Utf8(printer).c_str());

    QvEmu::ClearRenderRecord();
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
    std::printf("Job file %s (%s): %ju bytes\n\n", jobFile ? jobFile->string().c_str() : "?",
                rendplug ? "PCL XL" : "the probe's call list",
                static_cast<uintmax_t>(sizeError ? 0 : jobBytes));

    std::error_code ec;
    fs::create_directories(out, ec);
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
    return 0;
}
