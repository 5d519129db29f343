// The job options and the page-layout state: the printing settings turned, once per job, into the
// two records every page, spool and replay step reads instead of asking the settings again; and
// the two per-sheet decisions made from them (feed-direction code, finishing rotation).
#pragma once

#include <cstdint>
#include <string>

#include "render/base/RmPageGeometry.h"
#include "platform/WinTypes.h"
#include "render/base/RmJobLayoutTypes.h"

namespace Qvpf {

// 0, or -1 without a model, for a stream version outside kXlVersionFirst..kXlVersionLast or a
// setting outside its list; the fields set before the failing one keep their values.
[[nodiscard]] int LoadJobOptions(RmJobOptions& options, RmPdev* pdev, uint32_t xlVersion,
                                 IDeviceModelMgr* model, const RmJobData& jobData);
// The settings-driven fields of the layout state: 0, or -1 for a setting outside its list.
[[nodiscard]] int LoadLayoutState(RmLayoutState& layout, RmPdev* pdev, const RmJobOptions& options,
                                  IDeviceModelMgr* model);

// The page comment "QVDD" value 0-4 for the sheet; at a sheet start (atJobStart false) an N-up or
// booklet layout leaves `code` as it is.
void ComputeFeedDirectionCode(const RmJobOptions& options, const RmLayoutState& layout,
                              int32_t& code, bool atJobStart);
// The job code of the job-information record from the job-start sheet code: swapped 1<->2 and
// 3<->4 when the binding edge lies on the turned side.
[[nodiscard]] int32_t JobFeedDirectionCode(const RmLayoutState& layout, int32_t sheetCode);

// What the finishing rotation is decided from.
struct FinishingRotationRequest
{
    uint32_t orientation = 0;
    uint16_t tray = 0;
    int16_t paperSizeId = 0;
    uint8_t setting438 = 0;
    uint16_t nupCells = 0;
    uint16_t stapleCode = 0;
    uint16_t punchCode = 0;
};
// 1: the page content is turned by 90 degrees for the device's staples or holes; else 0.
[[nodiscard]] int DecideFinishingRotation(const FinishingRotationRequest& request,
                                          DeviceData* deviceData);
// The edge class 0-2 the device data gives the paper in the tray: 0 for an unlisted paper or
// when the data cannot be read.
[[nodiscard]] int LookupTrayEdgeClass(DeviceData* deviceData, uint16_t tray, int16_t paperSizeId,
                                      uint8_t setting438);
// The request made of the job options and layout state; the tray edge table is consulted only
// when the staple and punch codes leave the edge open.
[[nodiscard]] FinishingRotationRequest MakeFinishingRotationRequest(RmPdev* pdev,
                                                                    const RmJobOptions& options,
                                                                    const RmLayoutState& layout);

} // namespace Qvpf
