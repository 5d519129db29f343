// The spooled page's records and their replay.
#include "render/job/RmSpoolReplay.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "render/base/RmPdev.h"
#include "render/base/RmUtil.h"
#include "render/job/RmFormOverlays.h"
#include "render/job/RmPageWriter.h"
#include "render/job/RmSpool.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlJobResources.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlPageWriter.h"

namespace Qvpf {

namespace {

// Records page begins, matrices and markers in the spool while a page is kept, and later replays
// that page to the printer. The Begin, Record and Write functions either put a record in the spool
// or take the direct route, depending on the spool flags. ReplaySpooledPage then alternates
// between copying raw bytes and handling one record, where it can drop the record or rewrite it
// with a new matrix, bin or colour class. The sheet functions work out the colour class from the
// stored sheet records before that replay starts. Body offsets are shared between writer and
// reader, so both sides must change together.
constexpr uint32_t kPhysicalOpen = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen;

bool SpoolFlagsSet(const RmPdev* pdev, uint32_t bit)
{
    // All three bits are needed, so an active spool without an open page takes the direct route.
    const uint32_t all = kSpoolActive | kSpoolPageOpen | bit;
    return (pdev->spoolFlags & all) == all;
}

// Little-endian fields of a record body.
void PutU16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutF32(uint8_t* at, float v)
{
    // The bit pattern is kept, so a coordinate is read back exactly as it was recorded.
    PutU32(at, std::bit_cast<uint32_t>(v));
}
uint16_t GetU16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}
uint32_t GetU32(const uint8_t* at)
{
    // Each byte is widened before the shift; as a promoted int, 0x80 shifted by 24 would leave the
    // int's range.
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}
float GetF32(const uint8_t* at)
{
    return std::bit_cast<float>(GetU32(at));
}

// The geometry record travels as it lies in memory (a fixed layout of little-endian fields).
void PutGeometry(uint8_t* at, const PageGeometry& g)
{
    // The bodies leave 32 bytes for it, from 12 to 43 in a page begin and from 40 to 71 in a
    // matrix record, so a larger PageGeometry would run into the next field.
    std::memcpy(at, &g, sizeof(g));
}
PageGeometry GetGeometry(const uint8_t* at)
{
    PageGeometry g;
    std::memcpy(&g, at, sizeof(g));
    return g;
}

// The page's bytes up to its next record, in chunks of at most 1024 bytes.
int CopyRawBytes(XlOutputSink* sink)
{
    SpoolCursor& c = sink->cursor;
    // A link past the page end is refused rather than followed into another page.
    if (c.nextRecord > c.end || c.readPosition > c.nextRecord)
        return -1;
    uint8_t chunk[kReplayChunkBytes];
    while (c.readPosition < c.nextRecord) {
        // With 1024-byte chunks, 2500 bytes go out as 1024, 1024 and 452.
        const uint32_t n = std::min<uint32_t>(c.nextRecord - c.readPosition, kReplayChunkBytes);
        // Seeks before every read, so the copy does not depend on where the file was left. The
        // cursor advances only after the chunk is both read and written.
        if (SeekSpoolTempFile(&sink->spoolFile, c.readPosition) != c.readPosition ||
            ReadSpoolTempFile(&sink->spoolFile, chunk, n) != n ||
            WriteSinkBlock(sink, n, chunk) != n)
            return -1;
        c.readPosition += n;
    }
    return 0;
}

RmMatrix Translation(float x, float y)
{
    return RmMatrix{1, 0, 0, 1, x, y};
}

} // namespace

// The product applies a first and then b, with the translation in e and f. It is built in a local
// before the store, so out may be the same matrix as a or b; ComputeNupReplayMatrix relies on
// that.
int MultiplyMatrix(RmMatrix* out, const RmMatrix* a, const RmMatrix* b)
{
    if (out == nullptr || a == nullptr || b == nullptr)
        return -1;
    const RmMatrix r{a->a * b->a + a->b * b->c,        a->a * b->b + a->b * b->d,
                     a->c * b->a + a->d * b->c,        a->c * b->b + a->d * b->d,
                     a->e * b->a + a->f * b->c + b->e, a->e * b->b + a->f * b->d + b->f};
    *out = r;
    return 0;
}

int RecordLogicalPageCtm(RmPdev* pdev, const RmMatrix& m)
{
    if (pdev == nullptr)
        return -1;
    // Without an open physical page there is nothing to place, which counts as success.
    if ((pdev->pageFlags & kPhysicalOpen) != kPhysicalOpen)
        return 0;
    // Outside a recording page the matrix takes effect at once.
    if (!SpoolFlagsSet(pdev, kSpoolCtms))
        return SetPageCtm(&pdev->pageState, m);
    uint8_t body[kSpoolCtmBytes] = {};
    const float fields[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    for (int i = 0; i < 6; ++i)
        PutF32(body + 4 * i, fields[i]);
    // The marks are frozen as 0 or 1 with the matrix, since the device's flags will have changed
    // by the time the page is replayed. They later choose the replay matrix.
    PutU32(body + 24, (pdev->spoolFlags & kSpoolCtmMarkA) != 0 ? 1 : 0);
    PutU32(body + 28, (pdev->spoolFlags & kSpoolCtmMarkB) != 0 ? 1 : 0);
    PutU32(body + 32, (pdev->spoolFlags & kSpoolCtmMarkC) != 0 ? 1 : 0);
    PutU32(body + 36, pdev->drawingFrames != 0 ? 1 : 0);
    // The logical page and its orientation travel with each matrix, so a replay places it by the
    // page it was drawn on and not by the current layout.
    PutGeometry(body + 40, pdev->layout.logicalPage);
    PutU32(body + 72, pdev->layout.orientation);
    if (WriteSpoolRecord(pdev->outputSink.get(), kSpoolRecordCtm, kSpoolCtmBytes, body) != 0)
        return -1;
    // The slot follows the recorded matrix although nothing has gone to the printer; its valid
    // mark stays as it was.
    RmPageCtm& slot = pdev->pageState.ctm;
    if (slot.valid == 0 || !(slot.m == m))
        slot.m = m;
    return 0;
}

int BeginXlPage(RmPdev* pdev, uint32_t colourClass, int16_t mediaSource, int mediaSizeCode,
                const float customSize[2])
{
    if (pdev == nullptr || customSize == nullptr || (pdev->pageFlags & kPageJobOpen) == 0)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    // The form is defined once, on the job's first page; booklets define it at each replayed
    // page begin instead.
    uint32_t formSize = 0;
    uint16_t formColour = 0;
    if (o.formOverlay &&
        PrepareFormOverlay(pdev, !o.booklet && pdev->physicalPageNumber <= 1, &formSize,
                           &formColour) != 0)
        return -1;
    // Booklets are left out because ReplayPageBegin runs the form for them, and a form of size 0
    // has nothing to run.
    const bool executeForm = o.formOverlay && !o.booklet &&
                             (pdev->pageFlags & kPageNoFormOverlay) == 0 && formSize != 0;
    // Direct route: the page starts now, unless the job is creating a form, which gets no page
    // start.
    if (!SpoolFlagsSet(pdev, kSpoolPageBegins)) {
        if (!o.formCreation &&
            WritePageStart(pdev, colourClass, mediaSource, mediaSizeCode, customSize) != 0)
            return -1;
        return executeForm ? ExecuteFormStream(pdev) : 0;
    }
    // Zeroed because the fields leave gaps, such as byte 3, that would otherwise carry stray stack
    // bytes into the file.
    uint8_t body[kSpoolPageBeginBytes] = {};
    body[0] = static_cast<uint8_t>(colourClass);
    // A source of -1 is kept as 0xFF, which ReplayPageBegin turns back into -1.
    body[1] = static_cast<uint8_t>(mediaSource);
    body[2] = static_cast<uint8_t>(mediaSizeCode);
    PutF32(body + 4, customSize[0]);
    PutF32(body + 8, customSize[1]);
    // Geometry, bin and mode word are kept so that the replay can put them back into the device
    // before it starts the page.
    PutGeometry(body + 12, pdev->layout.physicalPage);
    PutU16(body + 44, pdev->selectedBin);
    PutU32(body + 48, pdev->pageModeWord);
    if (WriteSpoolRecord(pdev->outputSink.get(), kSpoolRecordPageBegin, kSpoolPageBeginBytes, body) != 0)
        return -1;
    // Comes after the record, so on replay the state is pushed inside the page that the record
    // begins.
    if ((pdev->spoolFlags & kSpoolWrapPages) != 0 && WriteXlByte(pdev, XlOp::PushGS) != 0)
        return -1;
    return executeForm ? ExecuteFormStream(pdev) : 0;
}

int WriteSpoolMarker(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    if (!SpoolFlagsSet(pdev, kSpoolMarkers))
        return 0;
    // The empty record splits the raw bytes at this point; the replay checks its length and writes
    // nothing for it.
    return WriteSpoolRecord(pdev->outputSink.get(), kSpoolRecordMarker, 0, nullptr);
}

int ReplayPageBegin(RmPdev* pdev, XlOutputSink* sink, const SpoolRecordHeader& record, bool write,
                    uint32_t colourClass, int32_t bin)
{
    if (pdev == nullptr || sink == nullptr || record.bodyLength != kSpoolPageBeginBytes)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    if (o.formCreation && WriteFormResolutionComments(pdev, colourClass) != 1)
        return -1;
    uint8_t body[kSpoolPageBeginBytes];
    // The body is read before the write test, so a dropped page begin is still consumed and the
    // copy goes on after it.
    if (ReadSpoolRecordBody(sink, kSpoolPageBeginBytes, body) != 0)
        return -1;
    if (!write)
        return 0;
    uint32_t formSize = 0;
    // A value of 2 changes only the low four bits of the class below: 0x31 becomes 0x32, and the
    // colour count above them stays.
    uint16_t formColour = 0;
    if (o.formOverlay && PrepareFormOverlay(pdev, o.booklet != 0, &formSize, &formColour) != 0)
        return -1;
    // Restored before WritePageStart, and also for form creation, which returns without a page
    // start. Later matrix records read this physical page for the sheet's size and margins.
    pdev->layout.physicalPage = GetGeometry(body + 12);
    pdev->selectedBin = GetU16(body + 44);
    pdev->pageModeWord = GetU32(body + 48);
    // A page begun without a media source (kept as 0xFF) is replayed without one.
    const int16_t recorded = body[1] == 0xFF ? int16_t{-1} : int16_t{body[1]};
    // A bin of -1 means the caller has no wish of its own and the recorded source stands.
    const int16_t source = bin == -1 ? recorded : static_cast<int16_t>(bin);
    const float size[2] = {GetF32(body + 4), GetF32(body + 8)};
    if (o.formCreation)
        return 0;
    // A colour form on a monochrome page makes the page a colour one.
    if (formColour == 2 && (colourClass & 0xF) == 1)
        colourClass = (colourClass & ~0xFu) | 2;
    if (WritePageStart(pdev, colourClass, source, body[2], size) != 0)
        return -1;
    // The form can run only once its page has started, so this follows WritePageStart.
    return o.booklet && o.formOverlay && formSize != 0 ? ExecuteFormStream(pdev) : 0;
}

int ComputeNupReplayMatrix(RmMatrix* out, const RmMatrix& m, float paperHeight, float q, float sx,
                           float sy)
{
    // y -> H - y, then y -> q - y: together y + q - H; then the shift.
    const RmMatrix flipSheet{1, 0, 0, -1, 0, paperHeight};
    // With a paper height of 6600 and q of 3300, y = 6000 becomes 600 and then 2700, which is 6000
    // + 3300 - 6600. The second flip also restores the direction of y.
    const RmMatrix flipReference{1, 0, 0, -1, 0, q};
    const RmMatrix shift = Translation(sx, sy);
    // The order matters: m acts first, then the flips, and the shift last so that it is not
    // mirrored. The null test stands first because later products read out as an input.
    return out != nullptr && MultiplyMatrix(out, &m, &flipSheet) == 0 &&
                   MultiplyMatrix(out, out, &flipReference) == 0 &&
                   MultiplyMatrix(out, out, &shift) == 0
               ? 0
               : -1;
}

int ReplayLogicalPageCtm(RmPdev* pdev, XlOutputSink* sink, const SpoolRecordHeader& record,
                         bool write, const RmMatrix* matrices)
{
    if (pdev == nullptr || sink == nullptr || record.bodyLength != kSpoolCtmBytes)
        return -1;
    uint8_t body[kSpoolCtmBytes];
    if (ReadSpoolRecordBody(sink, kSpoolCtmBytes, body) != 0)
        return -1;
    if (!write)
        return 0;
    const RmMatrix recorded{GetF32(body),      GetF32(body + 4),  GetF32(body + 8),
                            GetF32(body + 12), GetF32(body + 16), GetF32(body + 20)};
    RmMatrix m = recorded;
    // Outside two-up booklets only the first matrix is used, and without one the recorded matrix
    // is replayed unchanged.
    if (pdev->layout.bookletTwoUp == 0) {
        if (matrices != nullptr && MultiplyMatrix(&m, &recorded, &matrices[0]) != 0)
            return -1;
        return SetPageCtm(&pdev->pageState, m);
    }
    // Two-up placement has no default, so the caller must supply the matrices, and as many as
    // three of them.
    if (matrices == nullptr)
        return -1;
    const bool markB = GetU32(body + 28) != 0;
    const bool markC = GetU32(body + 32) != 0;
    const bool framing = GetU32(body + 36) != 0;
    const PageGeometry logical = GetGeometry(body + 40);
    const bool turned = GetU32(body + 72) != 0;
    // Mark C selects the third matrix and wins over mark B, which selects the second; unmarked
    // drawing takes the first.
    if (MultiplyMatrix(&m, &recorded, &matrices[markC ? 2 : markB ? 1 : 0]) != 0)
        return -1;
    const auto resolution = static_cast<float>(
        static_cast<int16_t>(GetRmSettingValue(pdev, kRmSettingResolution, kRmTypeInt16)));
    // Tenths of a millimetre to dots, with 254 of them to the inch: 2100 at 600 dpi gives about
    // 4960.6.
    const auto dots = [resolution](int16_t tenths) { return tenths * resolution / 254.0f; };
    const PageGeometry& sheet = pdev->layout.physicalPage;
    const float pw = dots(sheet.printableWidth), ph = dots(sheet.printableHeight);
    const float paperHeight = dots(sheet.paperHeight);
    float q = 0;
    if (markB) {
        // A sheet without a printable area has no scale to place the layer by.
        if (pw <= 0 || ph <= 0)
            return -1;
        // The smaller ratio is the scale at which the page fits half the sheet. With pw 4800 and
        // ph 6400 the ratios are 0.75 and 0.667, so k is 0.667 and pw / k gives 7200 dots.
        const float k = std::min(pw / ph, (ph * 0.5f) / pw);
        // Drawing frames keep the upright form of the height even on a turned sheet.
        q = !framing && pdev->layout.sheetTurned != 0
                ? dots(sheet.marginRight) + dots(sheet.marginLeft) + (ph * 0.5f) / k
                : dots(sheet.marginBottom) + dots(sheet.marginTop) + pw / k;
    } else {
        // A turned page lies on its side, so its width serves as the reference height.
        q = turned ? dots(logical.paperWidth) : dots(logical.paperHeight);
    }
    float sx = dots(logical.centredLeft), sy = dots(logical.centredTop);
    // The offsets are swapped for the same reason. Mark B keeps them as they are, because its
    // height comes from the sheet and not from the logical page.
    if (!markB && turned)
        std::swap(sx, sy);
    RmMatrix placed;
    if (ComputeNupReplayMatrix(&placed, m, paperHeight, q, sx, sy) != 0)
        return -1;
    return SetPageCtm(&pdev->pageState, placed);
}

int ReplaySpooledPage(RmPdev* pdev, uint16_t page, uint32_t replayFlags, uint32_t colourClass,
                      const RmMatrix* matrices, int32_t bin)
{
    if (pdev == nullptr || pdev->outputSink == nullptr)
        return -1;
    XlOutputSink* sink = pdev->outputSink.get();
    // The replay writes to the printer, never into the spool it reads.
    if (sink->mode == kSinkSpool || OpenSpoolPageForReplay(sink, page) != 0)
        return -1;
    RmPageCtm& slot = pdev->pageState.ctm;
    const uint32_t compare = slot.valid;
    // Recording has left matrices in the slot that went only to the spool, so the slot is marked
    // invalid for the replay and its old mark is put back at the end, after a failure too.
    slot.valid = 0;
    int result = 0;
    for (;;) {
        // Each turn copies the drawing bytes up to the next record, then handles that record; the
        // bytes after the last record are copied before the page end is seen.
        if (CopyRawBytes(sink) != 0) {
            result = -1;
            break;
        }
        SpoolRecordHeader header;
        const int read = ReadSpoolRecordHeader(sink, &header);
        if (read == kSpoolPageEnd)
            break;
        if (read != 0) {
            result = -1;
            break;
        }
        switch (header.kind) {
        case kSpoolRecordPageBegin:
            result = ReplayPageBegin(pdev, sink, header, (replayFlags & kReplayPageBegins) != 0,
                                     colourClass, bin);
            break;
        case kSpoolRecordEndPage:
            // The length is checked even when EndPage is not wanted, so a damaged record fails
            // whatever the flags say.
            result = header.bodyLength != 0                 ? -1
                     : (replayFlags & kReplayEndPages) != 0 ? WriteXlByte(pdev, XlOp::EndPage)
                                                            : 0;
            break;
        case kSpoolRecordMarker:
            result = header.bodyLength != 0 ? -1 : 0;
            break;
        case kSpoolRecordCtm:
            result = ReplayLogicalPageCtm(pdev, sink, header, (replayFlags & kReplayCtms) != 0,
                                          matrices);
            break;
        case kSpoolRecordClipToPage:
            result = header.bodyLength != 0 ? -1
                     : (replayFlags & kReplayClipToPage) != 0
                         ? WriteXlByte(pdev, XlOp::SetClipToPage)
                         : 0;
            break;
        default:
            // An unknown kind ends the replay, as its body cannot be interpreted.
            result = -1;
            break;
        }
        if (result != 0)
            break;
    }
    slot.valid = compare;
    if (result != 0)
        sink->cursor.state = kSpoolIdle; // the spool can be read again
    return result;
}

namespace {

// The page colour set with the colours the colour check adds to.
struct CombinedColors
{
    // Laid over a SpoolColorSet, with the slots straight after the head, so AddPageColor can
    // extend a set that was loaded from the spool.
    PageColorSet head;
    uint32_t colors[kSpoolColorSlots];
};
// The bytes are copied across with memcpy, which needs equal sizes and trivially copyable types.
static_assert(sizeof(CombinedColors) == sizeof(SpoolColorSet));
static_assert(std::is_trivially_copyable_v<CombinedColors> &&
              std::is_trivially_copyable_v<SpoolColorSet>);

} // namespace

int ComputeSheetColourClass(RmPdev* pdev, uint8_t* codeOut, uint16_t pageA, uint16_t pageB,
                            bool forceClass3)
{
    if (pdev == nullptr || codeOut == nullptr)
        return -1;
    const bool hasA = (pageA & kNoSpooledPage) == 0;
    const bool hasB = (pageB & kNoSpooledPage) == 0;
    // A side with no page at all counts as class 1 with no colours, or code 3 when forced.
    if (!hasA && !hasB) {
        *codeOut = forceClass3 ? 3 : 1;
        pdev->pageColorCount = 0;
        pdev->pageColorClass = 1;
        return 0;
    }
    SpoolSheetRecord first;
    if (LoadSpoolSheetRecord(pdev, hasA ? pageA : pageB, &first) != 0)
        return -1;
    int32_t colourClass = first.pageColorState;
    CombinedColors colors;
    std::memcpy(static_cast<void*>(&colors), &first.pageColorSet, sizeof(colors));
    if (hasA && hasB) {
        SpoolSheetRecord second;
        if (LoadSpoolSheetRecord(pdev, pageB, &second) != 0)
            return -1;
        // The count comes from the spool file, so it is held within the slot array before it is
        // used as a loop bound.
        const auto used =
            static_cast<uint16_t>(std::clamp<int>(second.pageColorSet.used, 0, kSpoolColorSlots));
        for (uint16_t i = 0; i < used; ++i)
            if (AddPageColor(&colors.head, second.pageColorSet.slots[i]) != 0)
                return -1;
        // One colour page makes the whole sheet colour. Any other pair becomes 1, so two undecided
        // pages of state 0 give class 1.
        colourClass = colourClass == 2 || second.pageColorState == 2 ? 2 : 1;
    }
    uint32_t code = 0;
    if (forceClass3)
        code = 3;
    else if (colourClass == 0 || colourClass == 1)
        code = 1;
    else if (colourClass == 2)
        code = 2;
    else
        return -1;
    const bool present = colors.head.enabled != 0;
    // The low four bits hold the class and the high four the number of colours: three colours give
    // 3 * 16 + 2 = 50.
    if (code == 2 && present)
        code = colors.head.count * 16u + 2u;
    *codeOut = static_cast<uint8_t>(code);
    pdev->pageColorCount = present ? colors.head.count : 0;
    // Keeps the page state and not the code, so forcing class 3 does not show here, and a single
    // page of state 0 stays 0.
    pdev->pageColorClass = static_cast<uint32_t>(colourClass);
    return 0;
}

int ReplaySpooledSheet(RmPdev* pdev, uint16_t pageA, uint32_t replayFlags, const RmMatrix* matrices,
                       uint16_t pageB, bool forceClass3, int32_t bin)
{
    if (pdev == nullptr)
        return -1;
    // Without a spool there is nothing to replay, which is no error.
    if ((pdev->spoolFlags & kSpoolActive) == 0)
        return 0;
    // The second page only lends its colours, and the same page twice would be merged with itself.
    if ((pageA & kNoSpooledPage) == 0 && pageA == pageB)
        return -1;
    uint8_t code = 0;
    if (ComputeSheetColourClass(pdev, &code, pageA, pageB, forceClass3) != 0)
        return -1;
    // Only the first page's bytes are replayed; the second has already had its effect through the
    // colour class.
    return ReplaySpooledPage(pdev, pageA, replayFlags, code, matrices, bin);
}

int ReplayNupSheet(RmPdev* pdev)
{
    // The sheet has to be the spool's first page, since the count is still 0 until that page is
    // ended below.
    if (pdev == nullptr || pdev->spooledPageCount != 0)
        return -1;
    const uint16_t page = pdev->firstSpooledPage;
    bool ok = EndSpooledPage(pdev) == 0;
    // Only page begins are written; the matrix, EndPage and clip records are read and dropped.
    ok = ok &&
         ReplaySpooledSheet(pdev, page, kReplayPageBegins, nullptr, kNoSpooledPage, false, -1) == 0;
    // The close stands before "&& ok", so it is tried even after a failed replay.
    return StepResult(CloseIntermediateSpool(pdev) == 0 && ok);
}

} // namespace Qvpf
