// Files the rendhost reports read back off the emulated machine.
#include "tools/rendhost/ReportFiles.h"

#include <cstdio>
#include <fstream>

#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuRender.h"

namespace QvRendhost {

// Prints documents through GDI on the sample printer, then reads the job back off the emulated
// machine and decodes it. PrintSampleJob drives the sequence: it installs the printer, runs the
// caller's drawing between StartDocW and EndDoc, and fetches the job file with ReadWholeFile.
// KeepJob stores those bytes on the host before they are decoded, so a job that cannot be read is
// still kept.
std::string ReadWholeFile(std::u16string_view path)
{
    std::string bytes;
    HANDLE file = CreateFileW(std::u16string(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with zero bytes, so read > 0 is what ends the loop.
    // A failed read ends it too and leaves the bytes gathered so far.
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

std::filesystem::path KeepJob(const CKeptJob& kept, const std::string& job)
{
    std::error_code ec;
    std::filesystem::create_directories(kept.folder, ec);
    const std::filesystem::path file = kept.folder / kept.name;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << job;
    // Appended, where the job itself is truncated: keeping a second job under the same name
    // replaces the file but adds another line.
    std::ofstream(kept.folder / "jobs.txt", std::ios::app)
        << kept.name << '\t' << kept.label << '\n';
    return file;
}

std::optional<QvTest::XlStream>
PrintSampleJob(LPCWSTR document, const CKeptJob& kept, const std::function<bool(HDC)>& pages)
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
    // EndDoc stands on the left so that it runs even when the pages failed; after ok && it would
    // be skipped.
    ok = EndDoc(dc) > 0 && ok;
    DeleteDC(dc);
    if (!ok) {
        std::printf("  the pages could not be printed (error %u)\n", GetLastError());
        return std::nullopt;
    }
    const std::string bytes = ReadWholeFile(QvSample::kJobFile);
    std::printf("  job file %s: %zu bytes\n", KeepJob(kept, bytes).string().c_str(), bytes.size());
    QvTest::XlStream stream = QvTest::ReadXlStream(bytes);
    if (stream.operators.empty()) {
        std::printf("  the job cannot be read: %s\n", stream.error.c_str());
        return std::nullopt;
    }
    return stream;
}

} // namespace QvRendhost
