// File wrappers, temporary names, RAW printer jobs and chunked printer writes.
#include "render/base/RmFileIo.h"

#include <string>

#include "render/base/RmSpoolerForms.h"
#include "platform/WinEnv.h"
#include "platform/WinFile.h"
#include "platform/WinMemory.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// Wraps Win32 files and the spooler so that callers get a plain result, with the byte count set to
// 0 when a system call fails. An OpenRmFile handle serves the read, write and seek functions,
// which share its one file position. OpenRawPrinterJob starts from the name behind an existing
// printer handle, and the handle it returns can take WritePrinterChunked output at once because
// its page is already started.
constexpr DWORD kFolderChars = 260;
constexpr size_t kPrinterNameUnits = 256;
constexpr size_t kDocumentNameUnits = 264;

} // namespace

HANDLE OpenRmFile(LPCWSTR path, uint32_t flags)
{
    if (path == nullptr)
        return INVALID_HANDLE_VALUE;
    const DWORD access =
        (flags & kRmFileReadOnly) != 0 ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // Both choices create a missing file; CREATE_ALWAYS also empties an existing one, while
    // OPEN_ALWAYS keeps its contents.
    const DWORD creation = (flags & kRmFileCreate) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
    return CreateFileW(path, access, 0, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL ReadRmFile(HANDLE file, void* buffer, DWORD count, DWORD* read)
{
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    if (count == 0) {
        if (read != nullptr)
            *read = 0;
        return TRUE;
    }
    if (buffer == nullptr)
        return FALSE;
    DWORD done = 0;
    // At the end of the file this succeeds with 0 bytes, so a caller finds the end by the count,
    // not the result.
    const BOOL ok = ReadFile(file, buffer, count, &done, nullptr);
    if (read != nullptr)
        *read = ok ? done : 0;
    return ok;
}

BOOL WriteRmFile(HANDLE file, const void* buffer, DWORD count, DWORD* written)
{
    if (count == 0) {
        if (written != nullptr)
            *written = 0;
        return TRUE;
    }
    if (buffer == nullptr)
        return FALSE;
    DWORD done = 0;
    const BOOL ok = WriteFile(file, buffer, count, &done, nullptr);
    if (written != nullptr)
        *written = ok ? done : 0;
    return ok;
}

int64_t SeekRmFileEnd(HANDLE file)
{
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    // Moving 0 bytes from the end yields the size as the new position, and a following WriteRmFile
    // appends there.
    if (!SetFilePointerEx(file, zero, &end, FILE_END))
        return -1;
    return end.QuadPart;
}

int MakeRmTempFileName(LPWSTR buffer)
{
    if (buffer == nullptr)
        return 0;
    using FolderReader = DWORD (*)(LPWSTR, DWORD);
    const FolderReader folders[] = {
        [](LPWSTR b, DWORD n) { return GetTempPathW(n, b); },
        [](LPWSTR b, DWORD n) { return static_cast<DWORD>(GetWindowsDirectoryW(b, n)); },
        [](LPWSTR b, DWORD n) { return static_cast<DWORD>(GetSystemDirectoryW(b, n)); },
        [](LPWSTR b, DWORD n) { return GetCurrentDirectoryW(n, b); },
    };
    for (const FolderReader read : folders) {
        WCHAR folder[kFolderChars] = {};
        const DWORD length = read(folder, kFolderChars);
        // A length at or above the buffer size is the size needed, not a path written, so the next
        // folder is tried.
        if (length == 0 || length >= kFolderChars)
            continue;
        // The unique number 0 makes the call create the file, which reserves the name; a folder
        // that cannot be written to fails here and the loop moves on.
        if (GetTempFileNameW(folder, u"QVP", 0, buffer) != 0)
            return 1;
    }
    // No shared fixed name: two jobs would write into one file.
    buffer[0] = 0;
    return 0;
}

HANDLE OpenRawPrinterJob(HANDLE printer, LPCWSTR documentName)
{
    if (printer == nullptr)
        return nullptr;
    BYTE* block = GetPrinterInfoBlock(printer, 1);
    if (block == nullptr)
        return nullptr;
    const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(block);
    // The name lies inside the block, so it is copied before the block is freed.
    const std::u16string printerName = info->pName != nullptr ? info->pName : u"";
    GlobalFree(block);
    if (printerName.empty() || printerName.size() >= kPrinterNameUnits)
        return nullptr;
    std::u16string document = documentName != nullptr ? documentName : u"";
    if (document.size() >= kDocumentNameUnits)
        document.resize(kDocumentNameUnits - 1);

    HANDLE raw = nullptr;
    std::u16string name = printerName;
    if (!OpenPrinterW(name.data(), &raw, nullptr))
        return nullptr;
    std::u16string datatype = u"RAW";
    DOC_INFO_1W doc{document.data(), nullptr, datatype.data()};
    if (StartDocPrinterW(raw, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) {
        ClosePrinter(raw);
        return nullptr;
    }
    // From here a failure undoes the earlier steps in reverse: end the document, then close the
    // connection.
    if (!StartPagePrinter(raw)) {
        EndDocPrinter(raw);
        ClosePrinter(raw);
        return nullptr;
    }
    return raw;
}

BOOL WritePrinterChunked(HANDLE printer, const void* data, DWORD count, DWORD* written)
{
    if (count == 0) {
        if (written != nullptr)
            *written = 0;
        return TRUE;
    }
    if (data == nullptr)
        return FALSE;
    const auto* bytes = static_cast<const BYTE*>(data);
    DWORD total = 0;
    DWORD remaining = count;
    // The last piece, 1 to 1000000 bytes, is left for the write after the loop: 2500000 bytes go
    // as two full chunks and then 500000.
    while (remaining > kPrinterChunkBytes) {
        DWORD done = 0;
        if (!WritePrinter(printer, const_cast<BYTE*>(bytes), kPrinterChunkBytes, &done) ||
            done != kPrinterChunkBytes) {
            // Earlier chunks may already have gone to the printer despite the 0, so repeating the
            // whole call would send them twice.
            if (written != nullptr)
                *written = 0;
            return FALSE;
        }
        bytes += kPrinterChunkBytes;
        remaining -= kPrinterChunkBytes;
        total += kPrinterChunkBytes;
    }
    DWORD done = 0;
    const BOOL ok = WritePrinter(printer, const_cast<BYTE*>(bytes), remaining, &done);
    total += done;
    if (written != nullptr)
        *written = ok ? total : 0;
    return ok;
}

} // namespace Qvpf
