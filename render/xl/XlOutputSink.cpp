// The output sink: buffered delivery by mode, the file-write message, and the spooled pages.
#include "render/xl/XlOutputSink.h"

#include <cstring>
#include <initializer_list>

#include "render/base/RmFileIo.h"
#include "render/base/RmOwners.h"
#include "platform/WinFile.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Collects output in one fixed buffer and delivers it to the spool file, the printer or a disk
// file, as the sink's mode says. WriteSinkBlock ends an open image before it buffers, and
// FlushOutputSink hands full or forced buffers to Deliver. An open image owes a number of bytes
// that arrive through WriteSinkImageData, and its callback closes it. Spooled pages lie one after
// another in a temporary file: an extent table keeps where each starts and ends, and one cursor,
// either idle, recording or replaying, follows the chain of records.
constexpr int kMessageChars = 256; // 255 characters and the terminator
constexpr int kDirectTitleChars = 31;

bool IsKnownMode(int16_t mode)
{
    // The range test relies on the mode values being consecutive from kSinkClosed to kSinkFile.
    return mode >= kSinkClosed && mode <= kSinkFile;
}

// A failed file write: the message of the sink's id under string 4121; the title is cut to 31
// characters after a direct write. Without memory for the two texts nothing is shown.
void ShowFileWriteMessage(const XlOutputSink* sink, bool direct)
{
    HANDLE heap = GetProcessHeap();
    // The size is in bytes, two for each WCHAR. Zeroed memory leaves both texts as empty strings
    // when there is no module or no message id to load.
    auto* title = static_cast<WCHAR*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, kMessageChars * 2));
    auto* text = static_cast<WCHAR*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, kMessageChars * 2));
    if (title != nullptr && text != nullptr) {
        if (sink->resourceModule != nullptr) {
            (void)LoadStringW(sink->resourceModule, kFileWriteTitleId, title, kMessageChars);
            if (sink->messageId != 0)
                (void)LoadStringW(sink->resourceModule, sink->messageId, text, kMessageChars);
        }
        if (direct)
            title[kDirectTitleChars] = 0;
        (void)MessageBoxW(GetActiveWindow(), text, title,
                          MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    }
    // Each text is released by itself, because one allocation can fail while the other succeeds.
    if (title != nullptr)
        (void)HeapFree(heap, 0, title);
    if (text != nullptr)
        (void)HeapFree(heap, 0, text);
}

// Delivers bytes to the destination of the mode; a file that takes fewer bytes shows the
// file-write message.
bool Deliver(XlOutputSink* sink, const uint8_t* bytes, uint32_t count, bool direct)
{
    switch (sink->mode) {
    case kSinkSpool:
        return WriteSpoolData(sink, count, bytes) == 0;
    case kSinkPrinter: {
        if (sink->printer == nullptr)
            return false;
        DWORD written = 0;
        // Success needs both a good return and the full count; a short write is a failure.
        return WritePrinterChunked(sink->printer, bytes, count, &written) != FALSE &&
               written == count;
    }
    case kSinkFile: {
        // Stays 0 when no file is open. The callers never pass a count of 0, so that case cannot
        // pass for a complete write.
        DWORD written = 0;
        if (sink->file != INVALID_HANDLE_VALUE)
            (void)WriteFile(sink->file, bytes, count, &written, nullptr);
        if (written == count)
            return true;
        ShowFileWriteMessage(sink, direct);
        return false;
    }
    default:
        return false;
    }
}

bool IsOpen(const XlOutputSink* sink)
{
    return sink != nullptr && sink->mode != kSinkClosed;
}

} // namespace

XlOutputSink* CreateXlOutputSink(HMODULE resourceModule)
{
    void* memory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(XlOutputSink));
    if (memory == nullptr)
        return nullptr;
    // The assignment sets the members' defaults over the zeroed memory before the module handles
    // go in.
    auto* sink = static_cast<XlOutputSink*>(memory);
    *sink = XlOutputSink{};
    sink->resourceModule = resourceModule;
    sink->spoolFile.resourceModule = resourceModule;
    // The sink is already complete enough for FreeXlOutputSink here, which undoes everything on
    // failure.
    if (ResetSinkSpool(sink) != 0) {
        FreeXlOutputSink(sink);
        return nullptr;
    }
    return sink;
}

// Does not flush, so buffered bytes are lost unless the sink was closed or flushed before. The
// printer handle is not closed either; the sink merely borrows it.
void FreeXlOutputSink(XlOutputSink* sink)
{
    if (sink == nullptr)
        return;
    if (sink->file != INVALID_HANDLE_VALUE)
        (void)CloseHandle(sink->file);
    (void)EndSinkSpool(sink);
    (void)HeapFree(GetProcessHeap(), 0, sink);
}

void XlOutputSinkFree::operator()(XlOutputSink* sink) const
{
    FreeXlOutputSink(sink);
}

namespace {

// Buffers or delivers bytes without regard to an open image. WriteSinkImageData depends on that,
// since WriteSinkBlock would end the very image being filled.
int64_t WriteBlock(XlOutputSink* sink, uint32_t count, const void* bytes)
{
    if (!IsOpen(sink))
        return -1;
    // Tested before the pointer, so an empty write succeeds even with null bytes.
    if (count == 0)
        return 0;
    if (bytes == nullptr)
        return -1;
    const auto* data = static_cast<const uint8_t*>(bytes);
    // The sum is taken in 64 bits so that a huge count cannot wrap. A block that fills the buffer
    // exactly stays in it until the next write or flush.
    if (static_cast<uint64_t>(sink->length) + count <= kSinkBufferBytes) {
        std::memcpy(sink->buffer + sink->length, data, count);
        sink->length += count;
        return count;
    }
    // A piece no larger than the buffer tops it up, goes out in a full buffer and leaves its rest
    // for the next one: a stream of small values then costs one write per 2048 bytes. Fixed
    // flush points stay: a block larger than the buffer never enters it (flush, then a direct
    // write, whose failure message has the short title), and the mode changes, spooled-page
    // edges, spool records and closes flush what is held before they act.
    if (count <= kSinkBufferBytes) {
        // With 2000 bytes held and 100 to write, room is 48: the buffer goes out with 2048 bytes
        // and the other 52 start the next one.
        const uint32_t room = kSinkBufferBytes - sink->length;
        std::memcpy(sink->buffer + sink->length, data, room);
        // Has to be set before the flush, which delivers exactly this many bytes.
        sink->length = kSinkBufferBytes;
        if (FlushOutputSink(sink) != 0)
            return -1;
        std::memcpy(sink->buffer, data + room, count - room);
        sink->length = count - room;
        return count;
    }
    // What is held must leave first, or the large block would overtake it.
    if (FlushOutputSink(sink) != 0)
        return -1;
    return Deliver(sink, data, count, true) ? static_cast<int64_t>(count) : -1;
}

} // namespace

int64_t WriteSinkBlock(XlOutputSink* sink, uint32_t count, const void* bytes)
{
    // An empty write does not end the image. Ending it comes before the new bytes are buffered, so
    // the image's closing bytes stay ahead of them.
    if (!IsOpen(sink) || (count != 0 && EndSinkImage(sink) != 0))
        return -1;
    return WriteBlock(sink, count, bytes);
}

// Registers an image whose data of the given length will follow, and writes nothing for it. When
// the image ends, the callback receives the bytes still owed and the value given here.
int BeginSinkImage(XlOutputSink* sink, uint32_t bytes,
                   int (*end)(XlOutputSink*, uint32_t, uint32_t), uint32_t value)
{
    if (!IsOpen(sink) || end == nullptr || EndSinkImage(sink) != 0)
        return -1;
    sink->image = {bytes, end, value};
    return 0;
}

int64_t WriteSinkImageData(XlOutputSink* sink, uint32_t count, const void* bytes)
{
    // More data than the image still owes is refused as a whole, before anything is written.
    if (!SinkImageOpen(sink) || count > sink->image.owed)
        return -1;
    const int64_t written = WriteBlock(sink, count, bytes);
    // A failed write leaves the debt as it was. A successful one always took the full count.
    if (written > 0)
        sink->image.owed -= count;
    return written;
}

int EndSinkImage(XlOutputSink* sink)
{
    // No open image counts as success, so callers can ask for the end without testing first.
    if (!SinkImageOpen(sink))
        return 0;
    // Only a small shortfall can be made up by the callback. With more missing the image stays
    // open, and further blocks through WriteSinkBlock fail until the data arrives or the sink is
    // closed.
    if (sink->image.owed > kMaxSinkImagePadBytes)
        return -1;
    const SinkOpenImage image = sink->image;
    // Cleared before the callback runs. A callback that writes through WriteSinkBlock would
    // otherwise end the same image again without stopping.
    sink->image = SinkOpenImage{};
    return image.end(sink, image.owed, image.value);
}

bool SinkImageOpen(const XlOutputSink* sink)
{
    // The callback pointer marks an open image; the owed count cannot, as it reaches 0 while the
    // image is still open.
    return sink != nullptr && sink->image.end != nullptr;
}

int FlushOutputSink(XlOutputSink* sink)
{
    if (!IsOpen(sink))
        return -1;
    if (sink->length == 0)
        return 0;
    // Passing false keeps the full title in the message, in contrast to the direct write of a
    // large block.
    const bool ok = Deliver(sink, sink->buffer, sink->length, false);
    // Bytes that could not be delivered are dropped.
    sink->length = 0;
    return ok ? 0 : -1;
}

int SetSinkMode(XlOutputSink* sink, int16_t mode)
{
    if (sink == nullptr || !IsKnownMode(sink->mode) || !IsKnownMode(mode))
        return -1;
    // The image ends first because its last bytes may enter the buffer; the flush then sends them
    // to the old destination.
    const int ended = sink->mode == kSinkClosed ? 0 : EndSinkImage(sink);
    const int flushed = sink->mode == kSinkClosed ? 0 : FlushOutputSink(sink);
    // The new mode applies even when ending or flushing failed, so a caller that wants the old one
    // has to restore it.
    sink->mode = mode;
    return ended != 0 ? -1 : flushed;
}

int OpenSinkFile(XlOutputSink* sink, LPCWSTR path)
{
    if (sink == nullptr || path == nullptr)
        return -1;
    // An existing file is emptied, and no other process can open it while the sink holds it.
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    const int16_t before = sink->mode;
    // SetSinkMode flushes under the old mode, so bytes held so far still reach the earlier
    // destination and not the new file.
    if (SeekRmFileEnd(file) < 0 || SetSinkMode(sink, kSinkFile) != 0) {
        // A failed flush has switched the mode already; the sink goes on as it was.
        sink->mode = before;
        (void)CloseHandle(file);
        return -1;
    }
    // Replaces the stored handle without closing an earlier one, so a previous file must go
    // through CloseSinkFile first.
    sink->file = file;
    return 0;
}

int CloseSinkFile(XlOutputSink* sink)
{
    if (sink == nullptr || sink->file == INVALID_HANDLE_VALUE)
        return -1;
    // Image and buffer are finished while the mode still names the file; after the switch below
    // they would go to the printer.
    const int ended = sink->mode == kSinkClosed ? 0 : EndSinkImage(sink);
    const int flushed = sink->mode == kSinkClosed ? 0 : FlushOutputSink(sink);
    (void)SeekRmFileEnd(sink->file);
    // The sink falls back to the printer, whichever mode was set before the file was opened.
    sink->mode = kSinkPrinter;
    const BOOL closed = CloseHandle(sink->file);
    sink->file = INVALID_HANDLE_VALUE;
    sink->image = SinkOpenImage{}; // one that could not be ended goes with the file
    if (closed == FALSE || ended != 0)
        return -1;
    return flushed;
}

int CloseOutputSink(XlOutputSink* sink)
{
    if (sink == nullptr)
        return -1;
    int result = 0;
    // This leaves the sink in printer mode with an empty buffer, so the steps below also fit a
    // sink that wrote to a file.
    if (sink->mode == kSinkFile && CloseSinkFile(sink) != 0)
        result = -1;
    if (IsOpen(sink) && EndSinkImage(sink) != 0)
        result = -1;
    // A sink that is closed already fails here, so closing it a second time answers -1.
    if (FlushOutputSink(sink) != 0)
        result = -1;
    sink->image = SinkOpenImage{}; // one that could not be ended goes with the job
    if (sink->printer == nullptr)
        return -1;
    // The handle is dropped, not closed.
    sink->printer = nullptr;
    sink->mode = kSinkClosed;
    return result;
}

int ResetSinkSpool(XlOutputSink* sink)
{
    if (sink == nullptr)
        return -1;
    sink->firstSpooledPage = 0;
    sink->spooledPageCount = 0;
    // Wipes the records but keeps the tables allocated, unlike EndSinkSpool, which frees them.
    for (GrowArray* table : {&sink->sheets, &sink->extents}) {
        if (table->storage != nullptr)
            std::memset(table->storage, 0, static_cast<size_t>(table->count) * table->recordSize);
    }
    sink->cursor = SpoolCursor{};
    return InitSpoolTempFile(&sink->spoolFile, 0, sink->resourceModule);
}

int BeginSinkSpool(XlOutputSink* sink, uint16_t firstPage, uint16_t recordSize, uint16_t step)
{
    if (sink == nullptr)
        return -1;
    // Tables of an earlier spool may have another record size, so they are released and not
    // reused.
    FreeGrowArray(&sink->sheets);
    FreeGrowArray(&sink->extents);
    sink->firstSpooledPage = firstPage;
    sink->spooledPageCount = 0;
    sink->cursor = SpoolCursor{kSpoolIdle, -1, -1, UINT32_MAX, 0, 0};
    // Tables and file are needed together; if one step fails, both tables go again.
    if (InitGrowArray(&sink->sheets, recordSize, step) != 0 ||
        InitGrowArray(&sink->extents, sizeof(SpoolPageExtent), step) != 0 ||
        CreateSpoolTempFile(&sink->spoolFile) != 0) {
        FreeGrowArray(&sink->sheets);
        FreeGrowArray(&sink->extents);
        return -1;
    }
    return 0;
}

int EndSinkSpool(XlOutputSink* sink)
{
    if (sink == nullptr)
        return -1;
    // The tables and the cursor are cleared whatever this returns; the result reports only the
    // deletion.
    const int deleted = DeleteSpoolTempFile(&sink->spoolFile);
    FreeGrowArray(&sink->sheets);
    FreeGrowArray(&sink->extents);
    sink->firstSpooledPage = 0;
    sink->spooledPageCount = 0;
    sink->cursor = SpoolCursor{};
    return deleted;
}

int BeginSpoolPage(XlOutputSink* sink, uint16_t page)
{
    if (sink == nullptr || sink->sheets.storage == nullptr || sink->extents.storage == nullptr)
        return -1;
    // Pages must come without gaps. With first page 3 and two pages done, only page 5 is accepted.
    if (static_cast<uint32_t>(sink->firstSpooledPage) + sink->spooledPageCount != page)
        return -1;
    // Bytes held from before the page go to their own destination first. The file size taken below
    // is then the true start of the page.
    if (EndSinkImage(sink) != 0 || FlushOutputSink(sink) != 0)
        return -1;
    const uint32_t index = sink->spooledPageCount;
    for (GrowArray* table : {&sink->sheets, &sink->extents}) {
        if (index >= table->count && ExtendGrowArray(table) != 0)
            return -1;
    }
    const int64_t size = GetSpoolTempFileSize(&sink->spoolFile);
    if (size < 0)
        return -1;
    // The sheet record is wiped at the page start, so StoreSpoolPageInfo has to come after this
    // call for its contents to last.
    std::memset(GrowArrayRecord(&sink->sheets, index), 0, sink->sheets.recordSize);
    // Start and end are equal and no record is known yet; EndSpoolPage fills in the last two.
    const SpoolPageExtent extent{static_cast<uint32_t>(size), static_cast<uint32_t>(size), -1};
    std::memcpy(GrowArrayRecord(&sink->extents, index), &extent, sizeof(extent));
    // A recording that is already under way keeps its cursor and its record chain.
    if (sink->cursor.state == kSpoolIdle) {
        const int64_t end = SeekSpoolTempFileEnd(&sink->spoolFile);
        if (end < 0)
            return -1;
        sink->cursor.firstRecord = -1;
        sink->cursor.lastRecord = -1;
        sink->cursor.state = kSpoolRecording;
        sink->cursor.end = static_cast<uint32_t>(end);
    }
    // From here on, whatever the sink is given lands in the spool file.
    return SetSinkMode(sink, kSinkSpool);
}

int EndSpoolPage(XlOutputSink* sink)
{
    // The flush has to come before the size is read, or the page's last bytes would lie beyond its
    // recorded end.
    if (sink == nullptr || sink->mode != kSinkSpool || EndSinkImage(sink) != 0 ||
        FlushOutputSink(sink) != 0)
        return -1;
    const uint32_t index = sink->spooledPageCount;
    uint8_t* record = GrowArrayRecord(&sink->extents, index);
    const int64_t size = GetSpoolTempFileSize(&sink->spoolFile);
    if (record == nullptr || size < 0)
        return -1;
    // Stays -1 for a page that holds raw data alone, which tells the replay that there is no chain
    // to follow.
    int32_t firstRecord = -1;
    if (sink->cursor.state == kSpoolRecording) {
        firstRecord = sink->cursor.firstRecord;
        sink->cursor.state = kSpoolIdle;
        sink->cursor.end = static_cast<uint32_t>(size);
    }
    SpoolPageExtent extent;
    std::memcpy(&extent, record, sizeof(extent));
    extent.end = static_cast<uint32_t>(size);
    extent.firstRecord = firstRecord;
    std::memcpy(record, &extent, sizeof(extent));
    if (SetSinkMode(sink, kSinkPrinter) != 0)
        return -1;
    // Counted last, so the page can be replayed only once it is complete. After a failure the same
    // page number is still the next one expected.
    ++sink->spooledPageCount;
    return 0;
}

int WriteSpoolData(XlOutputSink* sink, uint32_t count, const void* bytes)
{
    // Replay and link patching move the file position, so each write first seeks to the end.
    if (sink == nullptr || SeekSpoolTempFileEnd(&sink->spoolFile) < 0 ||
        WriteSpoolTempFile(&sink->spoolFile, bytes, count) != count)
        return -1;
    // Keeps the end in step with raw data, because the next record is written at this offset.
    if (sink->cursor.state == kSpoolRecording)
        sink->cursor.end = sink->spoolFile.size;
    return 0;
}

namespace {

// Overwrites four bytes in the middle of the file, low byte first. The position stays there, so
// the caller must seek before it appends.
bool WriteU32At(SpoolTempFile* file, uint32_t offset, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return SeekSpoolTempFile(file, offset) == offset && WriteSpoolTempFile(file, bytes, 4) == 4;
}

// Appends a record at the end of the page being recorded and links the one before to it.
int AppendSpoolRecord(SpoolCursor* cursor, SpoolTempFile* file, uint16_t kind, uint16_t bodyLength,
                      const void* body)
{
    if (cursor->state != kSpoolRecording || (body == nullptr && bodyLength != 0))
        return -1;
    const int64_t size = GetSpoolTempFileSize(file);
    // Record offsets are kept as int32_t with -1 for none, so a file beyond that range cannot take
    // another record.
    if (size < 0 || size > INT32_MAX)
        return -1;
    const auto offset = static_cast<int32_t>(size);
    // Each later record patches the link of the one before, which sits 4 bytes into its header
    // after kind and length. The link is a distance: with records at 100 and 150, the value 50 is
    // written at 104.
    if (cursor->firstRecord == -1) {
        cursor->firstRecord = offset;
    } else if (!WriteU32At(file, static_cast<uint32_t>(cursor->lastRecord) + 4,
                           static_cast<uint32_t>(offset - cursor->lastRecord))) {
        return -1;
    }
    cursor->lastRecord = offset;
    // The link starts as 0, which marks the last record until another one is appended.
    const uint8_t header[kSpoolRecordHeaderBytes] = {static_cast<uint8_t>(kind),
                                                     static_cast<uint8_t>(kind >> 8),
                                                     static_cast<uint8_t>(bodyLength),
                                                     static_cast<uint8_t>(bodyLength >> 8),
                                                     0,
                                                     0,
                                                     0,
                                                     0};
    // Returns to the end of the page, since patching the link may have left the position further
    // back.
    if (SeekSpoolTempFile(file, cursor->end) != cursor->end ||
        WriteSpoolTempFile(file, header, sizeof(header)) != sizeof(header) ||
        WriteSpoolTempFile(file, body, bodyLength) != bodyLength)
        return -1;
    cursor->end += kSpoolRecordHeaderBytes + bodyLength;
    // If the file size and the tracked end differ, later offsets would be wrong, so that is
    // reported as a failure.
    return GetSpoolTempFileSize(file) == cursor->end ? 0 : -1;
}

// The extent of a spooled page, or nothing.
bool PageExtent(const XlOutputSink* sink, uint16_t page, SpoolPageExtent& extent)
{
    // Only finished pages are found, because the count goes up at the end of EndSpoolPage.
    if (page < sink->firstSpooledPage || page - sink->firstSpooledPage >= sink->spooledPageCount)
        return false;
    const uint8_t* record = GrowArrayRecord(&sink->extents, page - sink->firstSpooledPage);
    if (record == nullptr)
        return false;
    std::memcpy(&extent, record, sizeof(extent));
    return true;
}

// The sheet record of a page within the allocated table of 116-byte records.
uint8_t* SheetRecord(const XlOutputSink* sink, uint16_t page)
{
    // The record size is checked because the callers copy kSpoolSheetRecordBytes whatever size the
    // table was made with.
    if (sink == nullptr || page < sink->firstSpooledPage ||
        sink->sheets.recordSize != kSpoolSheetRecordBytes)
        return nullptr;
    return GrowArrayRecord(&sink->sheets, page - sink->firstSpooledPage);
}

} // namespace

int WriteSpoolRecord(XlOutputSink* sink, uint16_t kind, uint16_t bodyLength, const void* body)
{
    // Buffered raw data is sent ahead of the record, which keeps the file in the order of the
    // calls and brings the cursor's end up to date.
    if (sink == nullptr || EndSinkImage(sink) != 0 || FlushOutputSink(sink) != 0)
        return -1;
    return AppendSpoolRecord(&sink->cursor, &sink->spoolFile, kind, bodyLength, body);
}

int StoreSpoolPageInfo(XlOutputSink* sink, uint16_t page, const void* record)
{
    uint8_t* slot = SheetRecord(sink, page);
    if (slot == nullptr || record == nullptr)
        return -1;
    std::memcpy(slot, record, kSpoolSheetRecordBytes);
    return 0;
}

int LoadSpoolPageInfo(XlOutputSink* sink, uint16_t page, void* record)
{
    // A page that was begun but never stored reads as zeros.
    const uint8_t* slot = SheetRecord(sink, page);
    if (slot == nullptr || record == nullptr)
        return -1;
    std::memcpy(record, slot, kSpoolSheetRecordBytes);
    return 0;
}

int OpenSpoolPageForReplay(XlOutputSink* sink, uint16_t page)
{
    SpoolPageExtent extent;
    // Only an idle cursor can start a replay, so pages cannot be replayed while one is recorded or
    // another is being read.
    if (sink == nullptr || sink->cursor.state != kSpoolIdle || !PageExtent(sink, page, extent))
        return -1;
    sink->cursor.state = kSpoolReplaying;
    sink->cursor.readPosition = extent.start;
    sink->cursor.end = extent.end;
    sink->cursor.firstRecord = extent.firstRecord;
    // Without records the page end serves as the next position. Raw data before the first record
    // has to be read with ReadSpoolRecordBody before a header can be asked for.
    sink->cursor.nextRecord =
        extent.firstRecord >= 0 ? static_cast<uint32_t>(extent.firstRecord) : extent.end;
    return 0;
}

int ReadSpoolRecordHeader(XlOutputSink* sink, SpoolRecordHeader* header)
{
    if (sink == nullptr || header == nullptr)
        return -1;
    SpoolCursor& c = sink->cursor;
    // The reader must stand exactly at the next record. A body that was read in part, or raw data
    // that was passed over, makes this fail.
    if (c.state != kSpoolReplaying || c.readPosition != c.nextRecord || c.readPosition > c.end)
        return -1;
    // Reaching the end makes the cursor idle again, which allows the next page to be opened. A
    // replay given up early does not get here and stays active.
    if (c.readPosition == c.end) {
        c.state = kSpoolIdle;
        return kSpoolPageEnd;
    }
    uint8_t bytes[kSpoolRecordHeaderBytes];
    if (SeekSpoolTempFile(&sink->spoolFile, c.readPosition) != c.readPosition ||
        ReadSpoolTempFile(&sink->spoolFile, bytes, sizeof(bytes)) != sizeof(bytes))
        return -1;
    header->kind = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    header->bodyLength = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    header->next = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                   static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    // Links count from the start of the header, so its offset is kept before the position moves
    // on. A header at 100 with link 50 leads to 150, and link 0 leads to the page end.
    const uint32_t at = c.readPosition;
    c.readPosition += kSpoolRecordHeaderBytes;
    // A link past the page end leaves the cursor where the next read fails.
    const uint64_t next = static_cast<uint64_t>(at) + header->next;
    c.nextRecord = header->next == 0   ? c.end
                   : next > UINT32_MAX ? UINT32_MAX
                                       : static_cast<uint32_t>(next);
    return 0;
}

int ReadSpoolRecordBody(XlOutputSink* sink, uint16_t length, void* body)
{
    if (sink == nullptr || sink->cursor.state != kSpoolReplaying)
        return -1;
    if (length == 0)
        return 0;
    const uint32_t at = sink->cursor.readPosition;
    // The limit is the page end and not the record's own length, so raw data between records can
    // be read this way too.
    if (static_cast<uint64_t>(at) + length > sink->cursor.end ||
        SeekSpoolTempFile(&sink->spoolFile, at) != at ||
        ReadSpoolTempFile(&sink->spoolFile, body, length) != length)
        return -1;
    // Advanced only after a complete read, so a failed one can be repeated from the same place.
    sink->cursor.readPosition += length;
    return 0;
}

} // namespace Qvpf
