// Services of the page assembly: the frames of an N-up sheet's cells, whether a sheet's tray and
// paper type let a blank back face be printed.
#pragma once

#include <cstdint>

#include "render/layout/RmPlacement.h"

namespace Qvpf {

struct DdPaperObject;
struct RmPdev;

// Device-data tables of DeviceDataMediaFlag.
inline constexpr uint16_t kMediaTrayTable = 32770;
inline constexpr uint16_t kMediaPaperTypeTable = 32771;

// Tray kinds with rules of their own.
inline constexpr uint16_t kTrayBypass = 4;
inline constexpr uint16_t kTrayKindSeven = 7;

// A quarter-point black frame inside each of cells 0 to count - 1, then the identity page CTM
// written afresh: 0, or -1 when any write failed (every frame is still drawn).
int DrawNupFrames(RmPdev* pdev, uint32_t cellCount);
// The line state of the frames.
int SetupFrameLineState(RmPdev* pdev, int32_t* insetX, int32_t* insetY);
// The questions the blank-back-face rule answers: 0 to 2 whether a blank back face is to be
// printed now (on a paper change, at the end of the document, for the cover), the other two only
// whether the media of a tray allows one, with the paper given or with the layout's paper.
inline constexpr int kBlankBackPaperChange = 0;
inline constexpr int kBlankBackEndOfDocument = 1;
inline constexpr int kBlankBackCover = 2;
inline constexpr int kBlankBackMediaOnly = -1;
inline constexpr int kBlankBackLayoutMedia = -2;

// The blank-back-face rule, decided here alone: 1 yes, 0 no. The tray is the one named for the
// media-only questions (the cover tray or the layout's tray otherwise); the paper (or null for
// none) only for kBlankBackMediaOnly, the others look up the layout's paper in device data.
[[nodiscard]] int DecideBlankBackFace(RmPdev* pdev, int which, uint16_t trayKind,
                                      const DdPaperObject* paper);
// 1 allowed, 0 not. The paper's blank-back flag is its device-data flag.
[[nodiscard]] int MediaAllowsBlankBackFace(RmPdev* pdev, const DdPaperObject* paper,
                                           uint16_t trayKind);
// The flag of the table's entry for the value; 1 without such an entry or device data.
[[nodiscard]] int DeviceDataMediaFlag(RmPdev* pdev, uint16_t value, uint16_t tableId);

} // namespace Qvpf
