// Files the rendhost reports read back off the emulated machine.
#include "tools/rendhost/ReportFiles.h"

#include <cstdio>

#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuRender.h"

namespace QvRendhost {

std::string ReadWholeFile(std::u16string_view path)
{
    std::string bytes;
    HANDLE file = CreateFileW(std::u16string(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

std::optional<QvTest::XlStream> PrintSampleJob(LPCWSTR document,
                                               const std::function<bool(HDC)>& pages)
{
    if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
        return std::nullopt;
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    if (dc == nullptr)
        return std::nullopt;
    QvEmu::ClearRenderRecord();
    DOCINFOW info{sizeof(DOCINFOW), document, nullptr, nullptr, 0};
    bool ok = StartDocW(dc, &info) > 0 && pages(dc);
    ok = EndDoc(dc) > 0 && ok;
    DeleteDC(dc);
    if (!ok) {
        std::printf("  the pages could not be printed (error %u)\n", GetLastError());
        return std::nullopt;
    }
    QvTest::XlStream stream = QvTest::ReadXlStream(ReadWholeFile(QvSample::kJobFile));
    if (stream.operators.empty()) {
        std::printf("  the job cannot be read: %s\n", stream.error.c_str());
        return std::nullopt;
    }
    return stream;
}

} // namespace QvRendhost
