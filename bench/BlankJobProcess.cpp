// A one-page blank document through rendplug.dll as a whole process, on the machine that
// QVPF_MACHINE_ROOT names; the sample printer is installed, and initialised as the spooler does
// after adding it, only when the machine lacks it. With --create-dc-time it prints how long the
// first CreateDCW took, in microseconds.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

int main(int argc, char** argv)
{
    const bool showTime = argc > 1 && std::strcmp(argv[1], "--create-dc-time") == 0;
    std::u16string printer(QvSample::kPrinterName);
    HANDLE handle = nullptr;
    if (OpenPrinterW(printer.data(), &handle, nullptr))
        ClosePrinter(handle);
    else if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS ||
             QvEmu::InitializePrinter(printer) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot install the sample printer\n");
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, nullptr);
    const auto created = std::chrono::steady_clock::now();
    if (dc == nullptr) {
        std::fprintf(stderr, "no device context (%u)\n", static_cast<unsigned>(GetLastError()));
        return 1;
    }
    DOCINFOW info{sizeof(DOCINFOW), u"Blank", nullptr, nullptr, 0};
    const bool printed =
        StartDocW(dc, &info) > 0 && StartPage(dc) > 0 && EndPage(dc) > 0 && EndDoc(dc) > 0;
    DeleteDC(dc);
    if (!printed) {
        std::fprintf(stderr, "the job failed\n");
        return 1;
    }
    if (showTime)
        std::printf(
            "%lld\n",
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::microseconds>(created - start).count()));
    return 0;
}
