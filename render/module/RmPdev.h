// The render device record: the render module's state of one enabled device, in a private heap
// of its own, with a magic word at each end that every render entry point tests first.
#pragma once

#include <cstdint>
#include <memory>

#include "render/module/RmJobInfo.h"
#include "render/module/RmJobLayout.h"
#include "render/module/RmSettings.h"
#include "platform/WinDdi.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class COemPDEVUni;
class IDeviceModelMgr;

inline constexpr uint32_t kRmPdevMagic = 0x4D504C44; // 'MPLD'

// Shell flags.
inline constexpr uint32_t kShellDocumentOpen = 0x4;
inline constexpr uint32_t kShellDocumentFailed = 0x8;
inline constexpr uint32_t kShellHotSettingsCached = 0x1000;
inline constexpr uint32_t kShellJobHasPages = 0x4000;
inline constexpr uint32_t kShellPageOpen = 0x8000;
inline constexpr uint32_t kShellTookOverJob = 0x100000;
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

// The parts the shell touches; the job, page, graphics and text parts join with their steps.
struct RmPdev
{
    uint32_t magic = 0;
    uint32_t jobId = 0;
    HANDLE heap = nullptr; // holds this record and every private block
    HANDLE printer = nullptr;
    HANDLE engine = nullptr;
    HPALETTE palette = nullptr; // made at enable, deleted at DisablePDEV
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
    uint32_t spoolFlags = 0;
    int32_t sheetsCounted = 0;
    uint16_t sidesWritten = 0; // saturates at 0xFFFF
    uint16_t logicalPages = 0;
    uint32_t logicalPagesValid = 0;
    uint16_t cellsUsed = 0;
    uint16_t sideOfSheet = 0; // sides written on the current sheet
    uint16_t physicalPageNumber = 0;
    uint32_t startPageCallValue = 0;
    uint32_t oneUpOverride = 0;
    uint32_t bookletReplay[2] = {};
    int32_t pageDirection = 0; // the sheet's feed-direction code 0-4
    int32_t jobFeedCode = 0;   // the job's, for the job information
    int32_t sheetColorState = 0;
    int32_t sheetColorFixed = 0;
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
    uint32_t closingMagic = 0;
};

// Non-null with both magic words in place.
[[nodiscard]] inline bool IsValidRmPdev(const RmPdev* pdev)
{
    return pdev != nullptr && pdev->magic == kRmPdevMagic && pdev->closingMagic == kRmPdevMagic;
}

} // namespace Qvpf
