// The job options and the page-layout state the render device record holds.
#pragma once

#include <cstdint>
#include <string>

#include "render/base/RmPageGeometry.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;
struct DeviceData;
struct RmPdev;

inline constexpr uint32_t kXlVersionFirst = 0x02000000;
inline constexpr uint32_t kXlVersionLast = 0x02010000;
inline constexpr size_t kRawJobDocumentChars = 261; // 260 units and the terminator

// Job types decoded from the job type text.
inline constexpr uint32_t kJobTypeSecure = 1;
inline constexpr uint32_t kJobTypeSample = 2;
inline constexpr uint32_t kJobTypeMailBox = 3;
inline constexpr uint32_t kJobTypeFax = 4;
inline constexpr uint32_t kJobTypeDelayed = 5;

// Bits of RmJobOptions::modeWord.
inline constexpr uint32_t kJobModeNoOwnerRecords = 0x10; // header/footer and owner records ignored

// Bits of RmJobOptions::transparencyMethod: the blends the printer takes as masked blits.
inline constexpr int16_t kTransparencyAlphaBlend = 0x1;     // "Type1", "Type2"
inline constexpr int16_t kTransparencyTransparentBlt = 0x2; // "Type2", "Type3"

struct RmJobOptions
{
    uint32_t xlVersion = 0;
    int16_t osMajor = 0;
    int16_t osMinor = 0;
    int32_t colorMode = 0; // 0 automatic (pages examined), 1 and 2 fixed
    uint32_t nearNeutralIsGrey = 0;
    int32_t colorSetCollect = 0;
    int16_t colorSetLimit = 0;
    int32_t colorSetValue = 0;
    int16_t duplexSides = 0; // 1 or 2
    uint16_t pagesPerSheet = 0;
    int32_t deferJobHeader = 0;
    int32_t skipBlankPages = 0;
    int32_t reserved1 = 0;
    int32_t poster = 0;
    int16_t posterColumns = 0;
    int16_t posterRows = 0;
    int32_t posterMarks = 0;
    int32_t booklet = 0;
    int32_t bookletKind = 0; // 0 plain, 1 split by the driver, 2 split by sheets
    int16_t bookletSubsetSheets = 0;
    int32_t bookletBackOrder = 0;
    int32_t coverTrayFlag = 0;
    int32_t combinedBookletFinishing = 0;
    int32_t StampPerSheet = 0;
    int32_t StampPerPage = 0;
    int32_t StampFirstPageOnly = 0;
    int32_t stampValue = 0;
    int32_t sizeFollowsPage = 0;
    int32_t trayPerPage = 0;
    int32_t reserved2 = 0;
    int32_t duplexPerSheet = 0;
    int32_t reserved3 = 0;
    uint32_t qvsrFlag1 = 0;
    uint32_t qvsrFlag2 = 0;
    int32_t formCreation = 0;
    int32_t formOverlay = 0;
    int32_t coverMode = 0; // 0 none, 1 first page on the cover tray, 2 blank cover sheet
    int32_t HeaderFooterItemsSet = 0;
    int32_t BookletHeaderFooterSwitch = 0;
    int16_t HeaderFooterItems[6] = {};
    uint32_t finishingCheck = 0;
    int16_t stapleCode = 0;
    int16_t punchCode = 0;
    uint32_t edgeToEdge = 0;
    uint32_t userMargins = 0;
    int16_t copies = 0;
    uint32_t driverCopies = 0;
    int32_t driverCollate = 0;
    int32_t reverseOrder = 0;
    int32_t markingOn = 0;
    int16_t coverTray = 0;
    int32_t setting5149 = 0;
    int32_t noFinishingRotation = 0;
    int32_t reserved4 = 0;
    int32_t formFileDisabled = 0;
    uint32_t alwaysOne = 0;
    uint32_t collateOn = 0;
    uint32_t setting1320 = 0;
    uint32_t jobType = 0;
    int32_t slipSheetMode = 0;
    char16_t rawJobDocument[kRawJobDocumentChars] = {};
    int16_t rawJobReserved = 0;
    HANDLE rawJobPrinter = nullptr;
    void* rawJobContext = nullptr;
    uint32_t markingFlag = 0;
    uint32_t markingOutputCount = 0;
    uint32_t interposerAfterJob = 0;
    uint32_t interposerInserts = 0;
    int16_t interposerAfterJobTray = 0;
    int16_t interposerInsertTray = 0;
    int16_t interposerPositions[20] = {};
    uint32_t newSectionCommand = 0;
    uint32_t redTextEmphasis = 0;
    uint32_t setting29253 = 0;
    int32_t dualColor = 0; // 1 red ... 6 yellow
    uint32_t dualColorSaturation = 0;
    uint32_t dualColorOn = 0;
    int16_t transparencyMethod = 0;
    int32_t stapleInMenu = 0;
    int32_t punchInMenu = 0;
    uint32_t biFoldStapleMulti = 0;
    int16_t infoStapleCode = 0;
    uint8_t infoSetting445 = 0;
    int16_t infoPunchCode = 0;
    uint32_t mixedSizeMode = 0;
    int32_t jobInfoExtension = 0;
    uint32_t modeWord = 0; // kJobMode...
};

struct RmLayoutState
{
    PageGeometry logicalPage;
    uint32_t orientation = 0; // 0 portrait, 1 landscape
    PageGeometry physicalPage;
    uint8_t bindingEdge = 0;     // 0-3
    int32_t duplexMode = 0;      // 0 one-sided, 1 short edge, 2 long edge
    int32_t marginShiftEdge = 0; // 0 none, 1 left, 2 right, 3 bottom, 4 top
    uint16_t shiftFront = 0;     // 0.1 mm
    uint16_t shiftBack = 0;      // 0.1 mm
    uint32_t zoomOn = 0;
    uint16_t zoomPercent = 0; // 25..400
    uint32_t fixedScaleOn = 0;
    uint16_t scaleX = 0; // hundredths of a percent
    uint16_t scaleY = 0;
    uint32_t fitToPaper = 0;
    uint16_t tray = 0;
    int32_t nupOrder = 0;  // 0-6
    uint16_t nupCells = 0; // 1, 2, 4, 8, 9, 16 or 32
    uint32_t cellsTurned = 0;
    int16_t nupColumns = 0;
    int16_t nupRows = 0;
    uint32_t landscapeSetting = 0;
    uint32_t sheetTurned = 0;
    uint16_t resolutionX = 0;
    uint16_t resolutionY = 0;
    uint32_t creepOn = 0;
    uint32_t bookletTwoUp = 0;
    uint32_t bindingMarginOn = 0;
    uint32_t creepMarginOn = 0;
    uint16_t bindingMargin = 0; // 0.1 mm
    int32_t bindingSide = 0;    // booklet: 1 or 2
    uint16_t creepSize = 0;     // 0.1 mm
    uint16_t creepMargin = 0;   // 0.1 mm
    int16_t posterColumns = 0;
    int16_t posterRows = 0;
    uint32_t alignment = 0; // 0 none, 1-4 (4 centred)
    uint32_t userMargins = 0;
    uint32_t reserved = 0;
    uint32_t imageShiftMode = 0;
    int16_t imageShiftX = 0; // 0.1 mm
    int16_t imageShiftY = 0;
};

// What the document brings to the job options.
struct RmJobData
{
    std::string jobType;              // the job type text ("SecurePrint", ...), may be empty
    std::u16string_view documentName; // as given at StartDoc
    HANDLE printer = nullptr;
};

} // namespace Qvpf
