// A blank document of N pages (default 1,000) through rendplug.dll as a whole process, with the
// platform's defaults (its call record on), on the machine that QVPF_MACHINE_ROOT names; the
// sample printer is installed when the machine lacks it; "off" after the count turns the record
// off, to tell its share from the rest. For bench/blank_memory.sh, which sets the peak memory of
// 1,000 pages beside that of 100,000.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

int main(int argc, char** argv)
{
    const long pages = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    if (pages < 1) {
        std::fprintf(stderr, "usage: blank_pages_process [pages]\n");
        return 2;
    }
    if (argc > 2 && std::string(argv[2]) == "off")
        QvEmu::SetRenderRecording(false);
    std::u16string printer(QvSample::kPrinterName);
    HANDLE handle = nullptr;
    if (OpenPrinterW(printer.data(), &handle, nullptr))
        ClosePrinter(handle);
    else if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS ||
             QvEmu::InitializePrinter(printer) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot install the sample printer\n");
        return 1;
    }
    HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, nullptr);
    if (dc == nullptr) {
        std::fprintf(stderr, "no device context (%u)\n", static_cast<unsigned>(GetLastError()));
        return 1;
    }
    DOCINFOW info{sizeof(DOCINFOW), u"Blank", nullptr, nullptr, 0};
    bool printed = StartDocW(dc, &info) > 0;
    for (long page = 0; printed && page < pages; ++page)
        printed = StartPage(dc) > 0 && EndPage(dc) > 0;
    printed = printed && EndDoc(dc) > 0;
    DeleteDC(dc);
    if (!printed) {
        std::fprintf(stderr, "the job failed\n");
        return 1;
    }
    std::printf("%ld pages, the call record holding %zu plug-in calls (bound %zu)\n", pages,
                QvEmu::PluginCalls().size(), QvEmu::RenderRecordBound());
    return 0;
}
