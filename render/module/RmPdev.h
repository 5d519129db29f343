// The render device record: the render module's state of one enabled device, in a private heap
// of its own, with a magic word at each end that every render entry point tests first.
#pragma once

#include <cstdint>

#include "render/module/RmSettings.h"
#include "render/xl/XlJobSeams.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinDdi.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class COemPDEVUni;
struct DeviceData;
struct ImageBandList;
struct ImageSpoolFile;
struct RmColorEngine;
struct XlOutputSink;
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
    // PCL XL output: the job's sink (made at the start of the document, freed at its end), the
    // printer's graphics state as last sent, the page CTM and sheet layout the N-up frames read,
    // the device data the blank-back-face rule reads (not owned), and the job's image spool,
    // band list and colour engine.
    XlOutputSink* outputSink = nullptr;
    XlStateCache xlState;
    RmPageState pageState;
    RmLayoutState layout;
    DeviceData* deviceData = nullptr;
    ImageSpoolFile* imageSpool = nullptr;
    ImageBandList* imageBands = nullptr;
    RmColorEngine* colorEngine = nullptr;
    uint32_t closingMagic = 0;
};

// Non-null with both magic words in place.
[[nodiscard]] inline bool IsValidRmPdev(const RmPdev* pdev)
{
    return pdev != nullptr && pdev->magic == kRmPdevMagic && pdev->closingMagic == kRmPdevMagic;
}

} // namespace Qvpf
