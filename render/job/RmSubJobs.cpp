// Sub-jobs of a DIRECTFAX job and their header pages.
#include "render/job/RmSubJobs.h"

#include <algorithm>
#include <string>

#include "core/util/FileHelpers.h"
#include "render/base/RmFileIo.h"
#include "render/base/RmPdev.h"
#include "render/base/RmResourceModule.h"
#include "render/base/RmUtil.h"
#include "render/devicedata/DdFile.h"
#include "render/devicedata/DdObject.h"
#include "render/devicedata/FontSubstitution.h"
#include "render/job/RmHeaderPage.h"
#include "render/job/RmJobStream.h"
#include "render/job/RmPageStates.h"
#include "render/job/RmPageWriter.h"
#include "render/job/RmRawSubJobs.h"
#include "render/job/RmSpoolReplay.h"
#include "render/job/RmSpoolSheets.h"
#include "render/job/RmStreamText.h"
#include "render/layout/RmSheetMedia.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlPageWriter.h"
#include "platform/WinFile.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"

namespace Qvpf {

namespace {

// Prints the sub-jobs of a split fax job: the header page that stands before a sub-job's pages,
// and the loop that makes a separate PCL XL job of it. The loop fills a record from the sub-job
// list, opens a RAW job from the second sub-job on, begins the XL job, writes the header page from
// that record, replays the spooled pages and closes up again. While it draws, the header page puts
// its own layout into the shared device state and then restores the job's, so the replay runs on
// the job's layout.
constexpr int16_t kHeaderPaperId = 9;
constexpr uint16_t kHeaderDpi = 600;
constexpr DWORD kGraphicBlockBytes = 16384;
constexpr DWORD kGraphicReadBytes = 512;
constexpr size_t kListTextAt[2] = {18, 100};
constexpr size_t kRecordTextAt[2] = {742, 824};

// A text setting of at most `bytes` bytes with its terminator.
std::u16string TextSetting(RmPdev* pdev, uint16_t id, size_t bytes)
{
    const auto* text = reinterpret_cast<const char16_t*>(
        static_cast<uintptr_t>(GetRmSettingValue(pdev, id, kRmTypeString)));
    if (text == nullptr)
        return {};
    std::u16string value(text);
    // `bytes` counts the terminator too: a limit of 10 bytes is 5 units, which leaves 4 characters
    // of text.
    if (value.size() > bytes / 2 - 1)
        value.resize(bytes / 2 - 1);
    return value;
}

uint16_t WordSetting(RmPdev* pdev, uint16_t id)
{
    return static_cast<uint16_t>(GetRmSettingValue(pdev, id, kRmTypeInt16));
}

DeviceData* DataOf(RmPdev* pdev)
{
    return pdev->deviceData.get();
}

// The strings of the header rows, from the language resource module.
std::u16string ResourceString(UINT id)
{
    WCHAR text[256] = {};
    const int length = LoadStringW(GetResourceModule(), id, text, 256);
    // LoadStringW cuts at 255 characters and returns 0 for an id it cannot find, which becomes an
    // empty string here.
    return length > 0 ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
}

bool ListPresent(const RmPdev* pdev)
{
    return !pdev->subJobs.list.empty();
}

} // namespace

// Excludes the plain header page: this needs `split` set, while WritesSubJobHeader needs it clear.
bool SplitsSubJobs(const RmPdev* pdev)
{
    return pdev != nullptr && pdev->directFax != 0 && pdev->subJobs.split != 0 &&
           pdev->subJobs.count > 0;
}

bool WritesSubJobHeader(const RmPdev* pdev)
{
    return pdev != nullptr && pdev->directFax != 0 && pdev->subJobs.split == 0 &&
           pdev->subJobs.headerKind != 0 && ListPresent(pdev);
}

bool HeaderPageOnly(const RmPdev* pdev)
{
    return pdev != nullptr && pdev->directFax != 0 && pdev->subJobs.headerOnly == 1;
}

// Fills the part of `t` that comes from settings and leaves the rest alone, because
// WriteHeaderPageText has by then read the record's texts into it.
void FillHeaderPageSettings(RmPdev* pdev, HeaderPageTexts& t)
{
    t.secondVariant = WordSetting(pdev, 1804) != 0;
    t.ownSender = pdev->subJobs.count >= 2 && WordSetting(pdev, 379) == 1;
    t.senderTitle = TextSetting(pdev, 1805, 10);
    t.senderName = TextSetting(pdev, 1806, 58);
    t.coverTexts[0] = TextSetting(pdev, 1820, 82);
    t.coverTexts[1] = TextSetting(pdev, 1821, 418);
    t.coverTexts[2] = TextSetting(pdev, 1822, 62);
    t.coverTexts[3] = TextSetting(pdev, 1823, 62);
    t.firstChoice = WordSetting(pdev, 1807);
    t.secondChoice = WordSetting(pdev, 1808);
    t.prefixOn = WordSetting(pdev, 1809) == 1;
    t.prefixes[0] = TextSetting(pdev, 5141, 12);
    t.prefixes[1] = TextSetting(pdev, 5143, 12);
}

// Builds the geometry in a local and stores it after the last check, so a failed call leaves the
// caller's outputs untouched.
int LoadHeaderPageGeometry(RmPdev* pdev, PageGeometry* geometry, int* mediaCode,
                           float mediaSize[2])
{
    if (pdev == nullptr || geometry == nullptr || DataOf(pdev) == nullptr)
        return -1;
    DeviceData* data = DataOf(pdev);
    std::unique_ptr<DdObject> object;
    if (ReadDdObjectByKey(false, &data->ddd, &data->cdd, kDdKindPaper,
                          static_cast<uint16_t>(kHeaderPaperId), object) != kDdOk)
        return -1;
    const auto* paper = object != nullptr ? std::get_if<DdPaperObject>(&object->body) : nullptr;
    DdPair margins[2];
    if (paper == nullptr || GetDdAreaPair(object.get(), &margins[0], &margins[1]) != kDdOk)
        return -1;
    PageGeometry g;
    g.paperSizeId = kHeaderPaperId;
    g.paperWidth = paper->slots[0].first.x;
    g.paperHeight = paper->slots[0].first.y;
    g.printableWidth = paper->slots[2].first.x;
    g.printableHeight = paper->slots[2].first.y;
    // Centres the printable area, rounding an odd remainder up: a paper 2100 wide with 2017
    // printable leaves 83, and (83 + 1) / 2 gives 42.
    g.centredLeft = static_cast<int16_t>((g.paperWidth - g.printableWidth + 1) / 2);
    g.centredTop = static_cast<int16_t>((g.paperHeight - g.printableHeight + 1) / 2);
    g.marginLeft = margins[0].x;
    g.marginTop = margins[0].y;
    g.marginRight = margins[1].x;
    g.marginBottom = margins[1].y;
    *geometry = g;
    if (mediaCode != nullptr)
        *mediaCode = paper->mediaCode & 0xFF;
    if (mediaSize != nullptr)
        mediaSize[0] = mediaSize[1] = 0;
    return 0;
}

int LoadSubJobRecord(RmPdev* pdev, uint16_t n, std::span<uint8_t> record)
{
    if (pdev == nullptr || record.size() < kSubJobPageRecordBytes || !ListPresent(pdev))
        return -1;
    // Zeroing first is what ends the two texts: the loops below copy no terminator, and a record
    // reused from the sub-job before could show the tail of a longer text behind a shorter one.
    std::fill(record.begin(), record.end(), 0);
    const std::vector<uint8_t>& list = pdev->subJobs.list;
    if (CopySubJobEntry(list, n, record.first(kSubJobEntryBytes)) != 1)
        return -1;
    // Each text up to its zero, cut to leave its own zero in the record.
    for (int i = 0; i < 2; ++i) {
        const size_t end = i == 0 ? kListTextAt[1] : kSubJobListHeaderBytes;
        // Room in bytes, less 2 for the zero: the first text gets 824 - 742 - 2 = 80 bytes or 40
        // characters, the second 2168 - 824 - 2 = 1342 bytes or 671.
        const size_t room = (i == 0 ? kRecordTextAt[1] : kSubJobPageRecordBytes) - kRecordTextAt[i] - 2;
        for (size_t at = kListTextAt[i], to = kRecordTextAt[i];
             at + 1 < end && to - kRecordTextAt[i] < room; at += 2, to += 2) {
            if (list[at] == 0 && list[at + 1] == 0)
                break;
            record[to] = list[at];
            record[to + 1] = list[at + 1];
        }
    }
    return 0;
}

// Builds the complete item list before the overload that writes it is called, so a failure up to
// that point puts nothing into the stream.
int WriteHeaderPageText(RmPdev* pdev, std::span<const uint8_t> record)
{
    if (pdev == nullptr || pdev->subJobs.fonts == nullptr)
        return -1;
    HeaderPageTexts texts;
    ReadSubJobTexts(record, texts);
    FillHeaderPageSettings(pdev, texts);
    std::vector<HeaderTextItem> items;
    if (!BuildHeaderTextItems(texts, ResourceString, items))
        return -1;
    const HeaderFontSource source = pdev->subJobs.fonts;
    return WriteHeaderPageText(pdev, items, [pdev, source](int16_t kind, HeaderFont& font) {
        return source(pdev, kind, font);
    });
}

int CopyHeaderGraphicFile(RmPdev* pdev)
{
    if (pdev == nullptr || DataOf(pdev) == nullptr)
        return -1;
    const std::optional<std::u16string> name =
        GetInfoFieldString(&DataOf(pdev)->ddd, kDdInfoJobFile, 0);
    // The name is a file of the driver's folder, never a path out of it.
    if (!name || name->empty() || name->find_first_of(u"\\/:") != std::u16string::npos ||
        *name == u"." || *name == u"..")
        return -1;
    LPWSTR folder = GetDriverDllFolder(pdev->printer);
    if (folder == nullptr)
        return -1;
    // Joined with no separator between, so the folder text has to bring its own; it is copied here
    // before its global memory is freed.
    const std::u16string path = std::u16string(folder) + *name;
    GlobalFree(folder);
    if (path.size() >= MAX_PATH || !IsPlainFilePath(path))
        return -1;
    // Opened only when it is there: a missing graphic is never made.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    std::vector<uint8_t> block(kGraphicBlockBytes);
    bool written = true;
    for (;;) {
        DWORD filled = 0;
        bool end = false;
        // Gathers reads of 512 bytes into a block of 16384. A file of 20000 bytes goes out as
        // 16384 and then 3616; one of exactly 16384 ends on a second round that fills nothing and
        // writes nothing.
        while (filled < kGraphicBlockBytes) {
            DWORD read = 0;
            if (!ReadRmFile(file, block.data() + filled,
                            std::min(kGraphicReadBytes, kGraphicBlockBytes - filled), &read) ||
                read == 0) {
                end = true;
                break;
            }
            filled += read;
        }
        // After a failed write the loop reads on to the end but writes no more, so the handle is
        // still closed and the result is -1.
        if (filled > 0 && written)
            written = WriteSinkData(pdev, filled, block.data()) == 0;
        if (end)
            break;
    }
    (void)CloseHandle(file);
    return written ? 0 : -1;
}

// Keeps two copies of the layout: `real` to restore and `own` for this page. The early returns
// come before this method changes the device state, so they have nothing to undo.
int WriteSubJobHeaderPage(RmPdev* pdev, std::span<const uint8_t> record)
{
    if (pdev == nullptr)
        return -1;
    const RmSubJobState& s = pdev->subJobs;
    const RmLayoutState real = pdev->layout;
    RmLayoutState own = real;
    int mediaCode = 0;
    float mediaSize[2] = {};
    if (LoadHeaderPageGeometry(pdev, &own.logicalPage, &mediaCode, mediaSize) != 0)
        return -1;
    own.orientation = 0;
    own.duplexMode = 0;
    own.marginShiftEdge = 0;
    own.shiftFront = own.shiftBack = 0;
    own.zoomOn = 0;
    own.nupOrder = 0;
    own.nupCells = 1;
    own.nupColumns = own.nupRows = 1;
    own.cellsTurned = own.sheetTurned = 0;
    own.landscapeSetting = 0;
    own.resolutionX = own.resolutionY = kHeaderDpi;
    own.alignment = 0;
    own.imageShiftMode = 0;
    own.imageShiftX = own.imageShiftY = 0;
    // The logical page is the header paper whatever happens here; this chooses the sheet under it.
    // That is the same paper for header kind 1 or a graphic by name, else the geometry kept in the
    // sub-job state, else that of the job's current page.
    if (s.headerKind == 1 || s.graphicMode == kHeaderGraphicName) {
        if (LoadHeaderPageGeometry(pdev, &own.physicalPage, &mediaCode, mediaSize) != 0)
            return -1;
    } else if (s.geometrySaved) {
        own.physicalPage = s.geometry;
        mediaCode = s.mediaCode;
        std::copy(std::begin(s.mediaSize), std::end(s.mediaSize), mediaSize);
    } else if (GetPageGeometry(pdev, &own.physicalPage) != 0 ||
               GetPageMediaSize(DataOf(pdev), own.physicalPage, mediaCode, mediaSize) != 0) {
        return -1;
    }
    int source = -1;
    (void)GetTrayMediaCode(DataOf(pdev), kTrayAuto, source, pdev->currentTray);
    pdev->sheetColorState = 1;
    pdev->pageFlags |= kPagePhysicalOpen;
    const bool began = BeginXlPage(pdev, 1, static_cast<int16_t>(source), mediaCode, mediaSize) == 0;
    bool ok = began && WriteQvsrComment(pdev) == 0 &&
              WriteProgressComment(pdev, u"StartPage", kProgressElapsed) == 0;
    if (ok && s.graphicMode == kHeaderGraphicName)
        ok = WriteHeaderGraphicName(pdev) == 0;
    if (ok) {
        // The page's layout goes in at 600 dpi for a graphic file. After that the job's resolution
        // comes back and the page is placed a second time, because the texts are written at the
        // job's resolution.
        pdev->layout = own;
        ok = PlaceLogicalPage(pdev) == 0;
        // A graphic file that cannot be had leaves the page without it.
        if (ok && s.graphicMode == kHeaderGraphicFile)
            (void)CopyHeaderGraphicFile(pdev);
        pdev->layout.resolutionX = real.resolutionX;
        pdev->layout.resolutionY = real.resolutionY;
        ok = ok && PlaceLogicalPage(pdev) == 0 && WriteHeaderPageText(pdev, record) == 0;
    }
    // A page begun is ended whatever failed on it, so that the stream stays whole.
    if (began)
        ok = WriteProgressComment(pdev, u"EndPage of Logical", kProgressElapsed) == 0 &&
             WriteXlEndPage(pdev) == 0 &&
             WriteProgressComment(pdev, u"EndPage of Physical", kProgressElapsed) == 0 && ok;
    pdev->pageFlags &= ~kPagePhysicalOpen;
    // Put back even when a step failed, since the replay in EmitSubJobs uses the same device
    // state.
    pdev->layout = real;
    return StepResult(ok);
}

// Runs a sub-job's steps without stopping at a failure. OR keeps a nonzero result nonzero, so one
// failed step makes the call return -1 while later sub-jobs still get their turn.
int EmitSubJobs(RmPdev* pdev)
{
    if (pdev == nullptr || pdev->outputSink == nullptr)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    std::vector<uint8_t> record(kSubJobPageRecordBytes, 0);
    const uint32_t tracking = pdev->pageState.ctm.valid;
    pdev->pageState.ctm.valid = 0;
    int result = 0;
    for (uint16_t i = 0; i < pdev->subJobs.count; ++i) {
        const bool list = ListPresent(pdev);
        int r = 0;
        if (list)
            r |= LoadSubJobRecord(pdev, i, record);
        // Sub-job 0 goes into the job that is already open; from index 1 on, a RAW job is opened
        // with the printer and document name that LoadJobOptions stored.
        if (i > 0)
            r |= OpenRawSubJob(pdev, o.rawJobPrinter, o.rawJobDocument);
        // The XL job is nested in the spool job: begun after the open and ended before the close,
        // with the header page ahead of the replayed pages.
        r |= BeginXlJob(pdev, i);
        if (list)
            r |= WriteSubJobHeaderPage(pdev, record);
        r |= ReplaySpooledCopies(pdev);
        r |= EndXlJob(pdev);
        r |= CloseRawSubJob(pdev);
        result |= r;
    }
    pdev->pageState.ctm.valid = tracking;
    return result != 0 ? -1 : 0;
}

} // namespace Qvpf
