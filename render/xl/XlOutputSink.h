// The job's one output path: a 2048-byte buffer delivered to the printer, to the page spool or
// to a file, and the spooled pages kept in the sink's spool file with their record chains.
#pragma once

#include <cstdint>

#include "render/xl/SpoolTempFile.h"
#include "platform/WinTypes.h"

namespace Qvpf {

inline constexpr uint32_t kSinkBufferBytes = 2048;

// Sink modes.
inline constexpr int16_t kSinkClosed = 0;
inline constexpr int16_t kSinkPrinter = 1;
inline constexpr int16_t kSinkSpool = 2;
inline constexpr int16_t kSinkFile = 3;

// String ids of the file-write message in the resource module.
inline constexpr UINT kFileWriteTitleId = 4121;
inline constexpr UINT kFormFileWriteTextId = 4122;

inline constexpr uint16_t kSpoolSheetRecordBytes = 116;

// Spool cursor states.
inline constexpr int16_t kSpoolIdle = 0;
inline constexpr int16_t kSpoolReplaying = 1;
inline constexpr int16_t kSpoolRecording = 2;

// ReadSpoolRecordHeader's answer at the page end.
inline constexpr int kSpoolPageEnd = 3;

// Where a spooled page lies in the spool file (native order, in memory only).
struct SpoolPageExtent
{
    uint32_t start = 0;
    uint32_t end = 0;
    int32_t firstRecord = -1; // -1: the page holds no record
};
static_assert(sizeof(SpoolPageExtent) == 12);

// The 8-byte header before each record body in the spool file (little-endian there).
struct SpoolRecordHeader
{
    uint16_t kind = 0;
    uint16_t bodyLength = 0;
    uint32_t next = 0; // bytes from this header to the next one; 0 in the page's last record
};
inline constexpr uint32_t kSpoolRecordHeaderBytes = 8;

struct SpoolCursor
{
    int16_t state = kSpoolIdle;
    int32_t firstRecord = -1;
    int32_t lastRecord = -1;
    uint32_t nextRecord = 0;
    uint32_t end = 0; // append position while recording, page end while replaying
    uint32_t readPosition = 0;
};

struct XlOutputSink;

// An image whose data the stream still owes, the length its ReadImage announced less what came:
// any other write first ends it with `end`, which writes the bytes still owed and the operators
// that close it.
struct SinkOpenImage
{
    uint32_t owed = 0;
    int (*end)(XlOutputSink* sink, uint32_t owed, uint32_t value) = nullptr; // null: none open
    uint32_t value = 0;                                                      // passed to `end`
};

// The bytes an image may still owe when it is ended; one owing more fails every later write.
inline constexpr uint32_t kMaxSinkImagePadBytes = 16u << 20;

struct XlOutputSink
{
    int16_t mode = kSinkClosed;
    HANDLE printer = nullptr; // not owned
    uint16_t firstSpooledPage = 0;
    uint16_t spooledPageCount = 0;
    GrowArray sheets; // SpoolSheetRecords by page number minus the first page
    uint32_t length = 0;
    uint8_t buffer[kSinkBufferBytes] = {};
    SpoolTempFile spoolFile;
    HMODULE resourceModule = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE; // the output file in file mode
    uint32_t messageId = 0;             // text of the file-write message; 0 none
    GrowArray extents;                  // SpoolPageExtents, same index as the sheets
    SpoolCursor cursor;
    SinkOpenImage image;
};

// A closed sink with empty page tables, or null when they cannot be reset.
[[nodiscard]] XlOutputSink* CreateXlOutputSink(HMODULE resourceModule);
// Closes an output file, deletes the spool file, frees the tables and the sink.
void FreeXlOutputSink(XlOutputSink* sink);

// All return -1 on failure. Every write but an open image's data, the mode changes, the spooled
// pages' edges and records, and the closes first end an open image (EndSinkImage).

// The count; 0 for a count of 0; -1 for no bytes with a count, or a closed sink.
int64_t WriteSinkBlock(XlOutputSink* sink, uint32_t count, const void* bytes);
// An image's operators are written and its data of `bytes` follows: the sink holds it open until
// the data came and `EndSinkImage`, or any other write, ends it. An image still open is ended
// first.
int BeginSinkImage(XlOutputSink* sink, uint32_t bytes,
                   int (*end)(XlOutputSink*, uint32_t, uint32_t), uint32_t value);
// Data of the open image: the count; -1 without an open image or for more than it still owes.
int64_t WriteSinkImageData(XlOutputSink* sink, uint32_t count, const void* bytes);
// Ends the open image (its `end`, no longer open while that writes): the ending's result; 0 with
// no image open; -1, the image left open, when it owes more than kMaxSinkImagePadBytes.
int EndSinkImage(XlOutputSink* sink);
[[nodiscard]] bool SinkImageOpen(const XlOutputSink* sink);
// 0 when the buffer was empty or delivered; the buffer is emptied whatever happened (except on a
// closed sink).
int FlushOutputSink(XlOutputSink* sink);
// Flushes in the current mode, then switches: the flush's result; -1 without change from an
// unknown mode.
int SetSinkMode(XlOutputSink* sink, int16_t mode);
// A new empty file (no sharing) and file mode; -1 with the mode unchanged.
int OpenSinkFile(XlOutputSink* sink, LPCWSTR path);
// Flushes, ends in printer mode whatever the mode was, and closes the file.
int CloseSinkFile(XlOutputSink* sink);
// Closes a file first; flushes; -1 without a printer handle; else drops the handle (the caller
// owns it) and closes the sink. The flush's result.
int CloseOutputSink(XlOutputSink* sink);

// Spooled pages (0 or -1).
int ResetSinkSpool(XlOutputSink* sink);
int BeginSinkSpool(XlOutputSink* sink, uint16_t firstPage, uint16_t recordSize, uint16_t step);
// Deletes the spool file and frees the tables.
int EndSinkSpool(XlOutputSink* sink);
int BeginSpoolPage(XlOutputSink* sink, uint16_t page);
int EndSpoolPage(XlOutputSink* sink);
int WriteSpoolData(XlOutputSink* sink, uint32_t count, const void* bytes);
int WriteSpoolRecord(XlOutputSink* sink, uint16_t kind, uint16_t bodyLength, const void* body);
int StoreSpoolPageInfo(XlOutputSink* sink, uint16_t page, const void* record);
int LoadSpoolPageInfo(XlOutputSink* sink, uint16_t page, void* record);
int OpenSpoolPageForReplay(XlOutputSink* sink, uint16_t page);
// 0 with the header; kSpoolPageEnd at the page end (cursor idle); -1 on a read failure or when
// stream data before the record was not read.
int ReadSpoolRecordHeader(XlOutputSink* sink, SpoolRecordHeader* header);
int ReadSpoolRecordBody(XlOutputSink* sink, uint16_t length, void* body);

} // namespace Qvpf
