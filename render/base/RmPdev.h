// The render device record: the render module's state of one enabled device, in a private heap
// of its own, with a magic word at each end that every render entry point tests first.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

#include "render/base/DeviceDataTypes.h"
#include "render/base/RmClipTypes.h"
#include "render/base/RmJobInfoTypes.h"
#include "render/base/RmJobLayoutTypes.h"
#include "render/base/RmOwners.h"
#include "render/base/RmPageStateTypes.h"
#include "render/base/RmPescTypes.h"
#include "render/base/RmSettingTypes.h"
#include "render/base/RmSpoolTypes.h"
#include "render/base/RmSubJobTypes.h"
#include "render/base/XlStateTypes.h"
#include "platform/WinDdi.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class COemPDEVUni;
class IDeviceModelMgr;
struct DevFontRecord;
struct FontNameItem;
struct XlFontEntry;

// A paper of the render device, lengths in 1/18432 inch.
struct RmPaperRecord
{
    WCHAR formName[31] = {};   // spooler form name
    char paperOption[32] = {}; // current option of "PaperSize"
    uint32_t printableLeft = 0;
    uint32_t printableTop = 0;
    uint32_t printableRight = 0;
    uint32_t printableBottom = 0;
    uint32_t paperWidth = 0;
    uint32_t paperHeight = 0;
    uint32_t landscape = 0;                // 1: turned for landscape
    uint32_t substitute = 0;               // 1: the paper object was chosen by size
    std::unique_ptr<DdObject> paperObject; // kind 10

    RmPaperRecord() = default;
    RmPaperRecord(const RmPaperRecord& other) { *this = other; }
    RmPaperRecord& operator=(const RmPaperRecord& other)
    {
        if (this == &other)
            return *this;
        std::copy(std::begin(other.formName), std::end(other.formName), formName);
        std::copy(std::begin(other.paperOption), std::end(other.paperOption), paperOption);
        printableLeft = other.printableLeft;
        printableTop = other.printableTop;
        printableRight = other.printableRight;
        printableBottom = other.printableBottom;
        paperWidth = other.paperWidth;
        paperHeight = other.paperHeight;
        landscape = other.landscape;
        substitute = other.substitute;
        paperObject = other.paperObject ? std::make_unique<DdObject>(*other.paperObject) : nullptr;
        return *this;
    }
};

// The margins the user set for the paper (SpecifyMargins): the DEVMODE paper size, the paper id
// and the four margins as the integer values of the margin features.
struct MarginRecord
{
    uint16_t devmodePaperSize = 0;
    uint16_t paperId = 0;
    uint16_t left = 0;
    uint16_t right = 0;
    uint16_t top = 0;
    uint16_t bottom = 0;
};

// What a job starts from until the escapes set it: -1 for an override nobody set.
struct RmJobInfoDefaults
{
    uint32_t streamVersion = 0;
    uint32_t setting4103 = 0;
    uint32_t colorCapable = 0;
    int32_t layout = -1;
    int32_t pageColorMode = -1;
    int32_t overrides[6] = {-1, -1, -1, -1, -1, -1};
    uint32_t warning = 0;
    uint32_t pending = 0;
};

inline constexpr size_t kRmModelBlockBytes = 5892;
inline constexpr size_t kRmJobWorkBytes = 6148;

inline constexpr uint32_t kRmPdevMagic = 0x4D504C44; // 'MPLD'

// The header/footer texts the user interface hands over page by page: each item block is made
// (zero-filled) the first time a record carries it.
inline constexpr size_t kHeaderFooterItemBytes[6] = {128, 66, 522, 0, 22, 12};
struct RmHeaderFooterStore
{
    std::unique_ptr<uint8_t[]> items[6]; // item 3 is never held
    uint32_t cleared = 0;                // set to 0 by every record
};

// Shell flags.
inline constexpr uint32_t kShellDocumentOpen = 0x4;
inline constexpr uint32_t kShellDocumentFailed = 0x8;
inline constexpr uint32_t kShellHotSettingsCached = 0x1000;
inline constexpr uint32_t kShellJobHasPages = 0x4000;
inline constexpr uint32_t kShellPageOpen = 0x8000;
inline constexpr uint32_t kShellTookOverJob = 0x100000;
inline constexpr uint32_t kShellOutputSuppressed = 0x200000; // drawing succeeds, writes nothing
inline constexpr uint32_t kShellHandedOverJob = 0x80000000;

// Page flags of the page state machine.
inline constexpr uint32_t kPageDocumentStarted = 0x1;
inline constexpr uint32_t kPageJobOpen = 0x2;
inline constexpr uint32_t kPagePhysicalOpen = 0x4;
inline constexpr uint32_t kPageLogicalOpen = 0x8;
inline constexpr uint32_t kPageNoFormOverlay = 0x10;
inline constexpr uint32_t kPageLayoutChanged = 0x40;
inline constexpr uint32_t kPageDrawingStarted = 0x80;
inline constexpr uint32_t kPageJobAborted = 0x8000;

// The image that blits are followed across, to join its bands: A is a blit's destination width,
// B its height.
struct ImageContinuation
{
    uint16_t state = 0; // 3: an image is being followed
    uint16_t bitsPerPixel = 0;
    uint32_t currentA = 0;
    uint32_t currentB = 0;
    uint32_t firstA = 0;
    uint32_t firstB = 0;
};
static_assert(sizeof(ImageContinuation) == 20);

// The parts the shell touches; the job, page, graphics and text parts join with their steps.
struct RmPdev
{
    uint32_t magic = 0;
    uint32_t jobId = 0;
    HANDLE heap = nullptr; // holds this record and every private block
    HANDLE printer = nullptr;
    HANDLE engine = nullptr;
    CEngPaletteOwner palette; // made at enable, deleted as the record goes
    uint32_t shellFlags = 0;
    COemPDEVUni* oemPdev = nullptr; // back pointer, not owned
    uint8_t colorDeviceKind = 0;    // 1 BW, 2 COLOR, 18 COLORONLY
    // The OEM PDEV's device model manager, kept at enable; null: the core answers no setting.
    IDeviceModelMgr* deviceModel = nullptr;
    HotSettingEntry hotSettings[kHotSettingCount]; // filled by CacheRmSettings
    // The job: its options and page layout, the page state machine's flags and counters, the
    // page and sheet attributes, the job-information record and the drawing layer switches.
    RmJobOptions jobOptions;
    RmLayoutState layout;
    RmLayoutState savedLayout; // the layout while the one-up override holds
    uint32_t pageFlags = 0;    // kPage...
    uint32_t spoolFlags = 0;   // kSpool...
    uint16_t firstSpooledPage = 0;
    uint16_t spooledPageCount = 0;
    SpoolColorSet spoolColorSet; // the open spooled page's colours
    uint32_t drawingFrames = 0;  // 1 while the page frames are drawn
    int32_t sheetsCounted = 0;
    uint16_t sidesWritten = 0; // saturates at 0xFFFF
    uint16_t logicalPages = 0;
    uint32_t logicalPagesValid = 0;
    uint16_t cellsUsed = 0;
    uint16_t sideOfSheet = 0; // sides written on the current sheet
    uint16_t physicalPageNumber = 0;
    uint32_t startPageCallValue = 0; // only the start-page escape reads or writes it
    uint32_t oneUpOverride = 0;
    uint32_t bookletReplay[2] = {};
    int32_t pageDirection = 0; // the sheet's feed-direction code 0-4
    int32_t jobFeedCode = 0;   // the job's, for the job information
    int32_t sheetColorState = 0;
    int32_t sheetColorFixed = 0;
    int32_t specialColorMode = 0;    // 0-6; non-zero: the fixed colour correction of that mode
    int32_t specialColorVariant = 0; // 1: the mode's second set of grids
    uint32_t pageColorClass = 0; // 0/1 monochrome, 2 colour
    uint16_t pageColorCount = 0;
    uint16_t selectedBin = 0;
    uint32_t pageModeWord = 0; // 2 printed, 0 blank
    int16_t firstTray = 0;
    uint16_t currentTray = 0;
    uint32_t finishingRotation = 0;
    uint32_t stampSwitch = 0;
    uint32_t headerFooterSwitch = 0;
    std::unique_ptr<RmJobInfo> jobInfo;
    DWORD progressMark = 0; // tick count the progress comments measure from
    // PCL XL output: the job's sink (made at the start of the document, freed at its end), the
    // printer's graphics state as last sent, the page state with its CTM, and the job's image
    // spool, band list and colour engine.
    CXlOutputSinkOwner outputSink;
    XlStateCache xlState;
    // The fonts downloaded in the current page, most recently used first; the text writer's.
    XlFontEntry* downloadedFonts = nullptr;
    uint32_t downloadedFontCount = 0;
    RmClipState clip; // the drawing entries' clip
    RmPageState pageState;
    CImageSpoolOwner imageSpool;
    CImageBandsOwner imageBands;
    CColorEngineOwner colorEngine;
    ImageContinuation imageContinuation; // kept across the blits of a page
    // Where the images of pages turned for finishing are turned: made empty at StartDoc when the
    // job checks finishing, grown by each turn, freed with the job. Null: images go unturned.
    CRotationBufferOwner rotationBuffer;
    // The render device: its settings at enable, paper records, device data, device fonts and
    // font substitution table; each freed by its owner as the record goes.
    uint8_t modelBlock[kRmModelBlockBytes] = {}; // kept zero: only its address is used
    CHeapBlock<BYTE> jobWork;                    // kRmJobWorkBytes in the private heap
    int32_t effectiveResolution = 0;             // dpi, with the DEVMODE scale
    uint32_t copies = 0;
    RmPaperRecord currentPaper; // as the DEVMODE asks for it
    RmPaperRecord devicePaper;  // as the device feeds it
    std::unique_ptr<DeviceData> deviceData;
    CHeapBlock<DevFontRecord*> deviceFonts; // private heap, deviceFontCount entries
    uint32_t deviceFontCount = 0;
    CHeapBlock<FontNameItem*> fontNames; // private heap, fontNameCount entries
    uint32_t fontNameCount = 0;
    CHeapBlock<uint16_t> fontElements; // private heap: the kind-11 index of each offered font
    CGlobalMemory<WCHAR> fontSubstitutionTable;
    // The device-font substitute of each TrueType font of the job, found on its first run.
    CFontSubstitutesOwner fontSubstitutes;
    MarginRecord userMargins;
    uint32_t userMarginsValid = 0;
    uint32_t outputColorEnforced = 0;
    uint32_t directFax = 0;
    RmSubJobState subJobs; // a DIRECTFAX job's, as supplied
    RmJobInfoDefaults jobInfoDefaults;
    RmPescRecord pesc; // what the application escapes set
    // What the render escapes set: the header/footer store (null until the first record) and
    // the page transform saved while a stamp covers the whole sheet.
    std::unique_ptr<RmHeaderFooterStore> headerFooter;
    RmMatrix stampSavedCtm;
    bool resourceHeld = false; // the record holds a reference on the resource DLL
    uint32_t closingMagic = 0;
};

// Non-null with both magic words in place.
[[nodiscard]] inline bool IsValidRmPdev(const RmPdev* pdev)
{
    return pdev != nullptr && pdev->magic == kRmPdevMagic && pdev->closingMagic == kRmPdevMagic;
}

} // namespace Qvpf
