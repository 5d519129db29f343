// Temporary files of the render module: the page spool inside the output sink and the image
// spool of a job, each with its retry dialog after a failed write; and the growable tables of
// fixed-size records that list the spooled pages.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Qvpf {

inline constexpr uint32_t kSpoolNameChars = 260;

struct SpoolTempFile
{
    HMODULE resourceModule = nullptr; // dialog strings; may be null
    HANDLE handle = INVALID_HANDLE_VALUE;
    WCHAR name[kSpoolNameChars] = {}; // full path; empty without a file
    uint32_t size = 0;                // highest position written (the logical size)
    uint32_t position = 0;
    uint32_t valid = 0; // set at creation; cleared when the user stops after a failed write
};

// The job's image spool: the file and the image access mode (1 uncompressed, 4 JPEG, 7
// run-length).
struct ImageSpoolFile
{
    SpoolTempFile file;
    uint8_t accessMode = 0;
};

// A table of `count` zero-filled records of `recordSize` bytes, growing by `step` records.
struct GrowArray
{
    uint16_t count = 0;
    uint16_t recordSize = 0;
    uint16_t step = 0;
    uint8_t* storage = nullptr;
};

// AskRetrySpoolWrite's answers.
inline constexpr int kSpoolRetry = 1;
inline constexpr int kSpoolStop = 2;

// String ids of the retry dialog in the resource module.
inline constexpr UINT kSpoolRetryCaptionId = 4123;
inline constexpr UINT kSpoolRetryTextId = 4124;

// Every operation but InitSpoolTempFile fails (-1) while the handle is invalid or the file is
// not valid.

// Empties the record and keeps the module; with `purge`, first deletes the temporary files that
// earlier jobs left behind. 0.
int InitSpoolTempFile(SpoolTempFile* file, int purge, HMODULE resourceModule);
// Deletes the file it had, makes and records a new empty one: 0; -1 with the name cleared.
int CreateSpoolTempFile(SpoolTempFile* file);
// Closes and deletes the file, drops its record and empties the object: 0; -1 when closing or
// deleting failed (the record then stays for a later purge). Also empties an invalid file.
int DeleteSpoolTempFile(SpoolTempFile* file);
// Writes at the position, asking the user to retry a failed write: the count, or -1 when the
// user stopped (the file is then invalid) or the position cannot be restored.
int64_t WriteSpoolTempFile(SpoolTempFile* file, const void* bytes, uint32_t count);
// Reads at the position within the logical size: the count, or -1 without moving.
int64_t ReadSpoolTempFile(SpoolTempFile* file, void* buffer, uint32_t count);
// Moves to an offset from 0 to the size: the offset, or -1 without moving.
int64_t SeekSpoolTempFile(SpoolTempFile* file, int64_t offset);
// Moves to the physical end: the new position.
int64_t SeekSpoolTempFileEnd(SpoolTempFile* file);
[[nodiscard]] int64_t GetSpoolTempFileSize(const SpoolTempFile* file);
// The write-failure dialog: kSpoolRetry (OK) or kSpoolStop (Cancel, or no file).
int AskRetrySpoolWrite(SpoolTempFile* file);

// n zero-filled records: 0; -1 for n = 0 or no memory.
int InitGrowArray(GrowArray* array, uint16_t recordSize, uint16_t n);
// `step` more zero-filled records, the old ones kept: 0; -1 (table unchanged) without memory
// or when the count would pass 65,535.
int ExtendGrowArray(GrowArray* array);
void FreeGrowArray(GrowArray* array);
// Record `index`, or null past the count.
[[nodiscard]] uint8_t* GrowArrayRecord(const GrowArray* array, uint32_t index);

} // namespace Qvpf
