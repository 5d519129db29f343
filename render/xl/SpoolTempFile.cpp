// The temporary spool files with their retry dialog, and the growable record tables.
#include "render/xl/SpoolTempFile.h"

#include <cstring>
#include <string>

#include "render/base/RmFileIo.h"
#include "render/base/RmTempFileRecords.h"
#include "platform/WinFile.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Writes, reads and seeks temporary files while `position` mirrors the system's file pointer and
// `size` the end of the written data. Creation looks at the record's handle and name to remove an
// earlier file, so the record must be initialised before it. A failed write asks the user and
// resumes behind the bytes already accepted; a refusal clears `valid`, after which reads, writes
// and seeks fail until a new file is created. The record tables are independent of the files:
// zero-filled heap blocks that are replaced by a larger copy when they grow.
constexpr int kDialogChars = 256;
// The fallback for a missing resource module or a string that does not load.
constexpr char16_t kRetryText[] =
    u"Unable to write to print file. \nCheck that you have sufficient disk space on %c drive. "
    u"\n\nClick \"OK\" to try again or \n\"Cancel\" to stop printing.";

bool IsUsable(const SpoolTempFile* file)
{
    return file != nullptr && file->handle != INVALID_HANDLE_VALUE && file->valid != 0;
}

// Places the system's file pointer; false when it cannot be placed there.
bool PlacePointer(HANDLE handle, uint32_t offset)
{
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) != FALSE;
}

// The format with its one "%c" filled by the letter; other text is kept as it is.
std::u16string FillDriveLetter(const char16_t* format, char16_t letter)
{
    std::u16string out;
    for (const char16_t* p = format; *p != 0; ++p) {
        // Looking at p[1] stays inside the string: behind the last character it is the terminating
        // zero.
        if (p[0] == u'%' && p[1] == u'c') {
            out.push_back(letter);
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

} // namespace

// The reset neither closes the handle nor deletes the file, so a record that still owns one must
// go through DeleteSpoolTempFile first.
int InitSpoolTempFile(SpoolTempFile* file, int purge, HMODULE resourceModule)
{
    if (file == nullptr)
        return -1;
    if (purge != 0)
        (void)PurgeRegisteredTempFiles();
    *file = SpoolTempFile{};
    file->resourceModule = resourceModule;
    return 0;
}

int CreateSpoolTempFile(SpoolTempFile* file)
{
    if (file == nullptr)
        return -1;
    // A failed deletion does not stop the creation; the old file's record then remains for a
    // purge.
    if (file->handle != INVALID_HANDLE_VALUE || file->name[0] != 0)
        (void)DeleteSpoolTempFile(file);
    if (MakeRmTempFileName(file->name) == 0) {
        file->name[0] = 0;
        return -1;
    }
    file->handle = OpenRmFile(file->name, kRmFileCreate);
    if (file->handle == INVALID_HANDLE_VALUE) {
        (void)DeleteFileW(file->name);
        file->name[0] = 0;
        return -1;
    }
    // A file without its record is still used; only a later purge misses it.
    (void)RegisterTempFile(file->name);
    file->size = 0;
    file->position = 0;
    file->valid = 1;
    return 0;
}

int DeleteSpoolTempFile(SpoolTempFile* file)
{
    if (file == nullptr)
        return -1;
    // The handle is closed before the deletion because Windows refuses to delete a file held open
    // without delete sharing. A failure is only remembered: the remaining steps still run and the
    // object ends up empty either way.
    bool ok = true;
    if (file->handle != INVALID_HANDLE_VALUE && CloseHandle(file->handle) == FALSE)
        ok = false;
    file->handle = INVALID_HANDLE_VALUE;
    if (file->name[0] != 0) {
        if (DeleteFileW(file->name) != FALSE)
            (void)UnregisterTempFile(file->name);
        else
            ok = false;
    }
    (void)InitSpoolTempFile(file, 0, file->resourceModule);
    return ok ? 0 : -1;
}

int64_t WriteSpoolTempFile(SpoolTempFile* file, const void* bytes, uint32_t count)
{
    if (!IsUsable(file))
        return -1;
    if (count == 0)
        return 0;
    if (bytes == nullptr)
        return -1;
    const auto* data = static_cast<const uint8_t*>(bytes);
    uint32_t total = 0;
    // Each pass writes what is left. If 60 of 100 bytes are accepted before a failure, `position`
    // and `total` both advance by 60, and after OK the next pass writes the other 40 from data +
    // 60. A call that succeeds with 0 bytes also leads to the dialog, which keeps the loop from
    // spinning.
    for (;;) {
        DWORD written = 0;
        const BOOL ok = WriteFile(file->handle, data + total, count - total, &written, nullptr);
        file->position += written;
        if (file->position > file->size)
            file->size = file->position;
        total += written;
        if (ok != FALSE && total == count)
            return total;
        if (ok != FALSE && written > 0)
            continue; // a short write: the rest goes at once
        if (AskRetrySpoolWrite(file) != kSpoolRetry) {
            file->valid = 0;
            return -1;
        }
        // The failed call may have left the system's pointer elsewhere; the retry must start
        // exactly behind the accepted bytes.
        if (!PlacePointer(file->handle, file->position))
            return -1;
    }
}

int64_t ReadSpoolTempFile(SpoolTempFile* file, void* buffer, uint32_t count)
{
    if (!IsUsable(file) || (buffer == nullptr && count != 0))
        return -1;
    // The sum is taken in 64 bits: position 4,294,967,290 plus 10 would wrap to 4 in 32 bits and
    // pass the check.
    if (static_cast<uint64_t>(file->position) + count > file->size)
        return -1;
    if (count == 0)
        return 0;
    DWORD read = 0;
    // A short read counts as a failure, and the pointer goes back so that it still agrees with
    // `position`.
    if (ReadFile(file->handle, buffer, count, &read, nullptr) == FALSE || read != count) {
        (void)PlacePointer(file->handle, file->position);
        return -1;
    }
    file->position += count;
    return count;
}

int64_t SeekSpoolTempFile(SpoolTempFile* file, int64_t offset)
{
    if (!IsUsable(file) || offset < 0 || offset > file->size)
        return -1;
    if (!PlacePointer(file->handle, static_cast<uint32_t>(offset)))
        return -1;
    file->position = static_cast<uint32_t>(offset);
    return offset;
}

int64_t SeekSpoolTempFileEnd(SpoolTempFile* file)
{
    if (!IsUsable(file))
        return -1;
    const int64_t end = SeekRmFileEnd(file->handle);
    if (end < 0 || end > UINT32_MAX)
        return -1;
    // `size` is left alone: it follows only from writes, so the position may now differ from it.
    file->position = static_cast<uint32_t>(end);
    return end;
}

int64_t GetSpoolTempFileSize(const SpoolTempFile* file)
{
    return IsUsable(file) ? static_cast<int64_t>(file->size) : -1;
}

int AskRetrySpoolWrite(SpoolTempFile* file)
{
    if (file == nullptr)
        return kSpoolStop;
    char16_t letter = u' ';
    // A path such as "d:\spool" gives D; a path without a drive letter leaves a space in the
    // message.
    if (file->name[0] != 0 && file->name[1] == u':') {
        letter = file->name[0];
        if (letter >= u'a' && letter <= u'z')
            letter = static_cast<char16_t>(letter - u'a' + u'A');
    }
    WCHAR caption[kDialogChars] = {};
    WCHAR format[kDialogChars] = {};
    bool haveFormat = false;
    if (file->resourceModule != nullptr) {
        (void)LoadStringW(file->resourceModule, kSpoolRetryCaptionId, caption, kDialogChars);
        haveFormat = LoadStringW(file->resourceModule, kSpoolRetryTextId, format, kDialogChars) > 0;
    }
    const std::u16string text = FillDriveLetter(haveFormat ? format : kRetryText, letter);
    const int answer = MessageBoxW(GetActiveWindow(), text.c_str(), caption,
                                   MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);
    // Any answer but OK stops, including the 0 that MessageBoxW returns when it cannot show the
    // box.
    return answer == IDOK ? kSpoolRetry : kSpoolStop;
}

int InitGrowArray(GrowArray* array, uint16_t recordSize, uint16_t n)
{
    if (array == nullptr || n == 0 || recordSize == 0)
        return -1;
    // `n` serves as both the first count and the later step, so a table of 50 records grows to
    // 100, then 150.
    auto* storage = static_cast<uint8_t*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(recordSize) * n));
    if (storage == nullptr)
        return -1;
    *array = GrowArray{n, recordSize, n, storage};
    return 0;
}

int ExtendGrowArray(GrowArray* array)
{
    if (array == nullptr || array->storage == nullptr || array->step == 0)
        return -1;
    // The count is 16 bits wide: a table that would pass it stays as it is.
    const uint32_t grown = static_cast<uint32_t>(array->count) + array->step;
    // With 65,000 records and a step of 1,000 the sum is 66,000, which a 16-bit count would store
    // as 464.
    if (grown > UINT16_MAX)
        return -1;
    auto* storage = static_cast<uint8_t*>(HeapAlloc(
        GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(array->recordSize) * grown));
    if (storage == nullptr)
        return -1;
    // The records move to a new block and the old one is freed, so pointers taken from
    // GrowArrayRecord before this call must be fetched again.
    std::memcpy(storage, array->storage, static_cast<size_t>(array->recordSize) * array->count);
    (void)HeapFree(GetProcessHeap(), 0, array->storage);
    array->storage = storage;
    array->count = static_cast<uint16_t>(grown);
    return 0;
}

// The record is emptied after the release, so a second call finds nothing to free.
void FreeGrowArray(GrowArray* array)
{
    if (array == nullptr)
        return;
    if (array->storage != nullptr)
        (void)HeapFree(GetProcessHeap(), 0, array->storage);
    *array = GrowArray{};
}

uint8_t* GrowArrayRecord(const GrowArray* array, uint32_t index)
{
    if (array == nullptr || array->storage == nullptr || index >= array->count)
        return nullptr;
    return array->storage + static_cast<size_t>(index) * array->recordSize;
}

} // namespace Qvpf
