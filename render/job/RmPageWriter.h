// What stands around the content of every physical page of the PCL XL stream: the page-code
// comments, the page start with its media, job information entry and dual-colour comment, the
// page graphics state reset, the QVSR and QVIG comments, the blank back faces and separators,
// and the media source of a page. The writers they use are xl/'s.
#pragma once

#include <cstdint>

#include "render/xl/XlPageWriter.h"

namespace Qvpf {

struct RmPdev;

// Every writer returns 0, or -1 at the first byte that could not be written.

// The page start's bytes (WriteXlPageStart) and the page's job information entry, added even
// when a byte could not be written.
int WritePageStart(RmPdev* pdev, uint32_t colourClass, int16_t mediaSource, int mediaSizeCode,
                   const float customSize[2]);
// The page's colour class, media source and size: "InformOrientation" when asked, then the page
// start. -1 unless the job stream is open, or for a measured colour class the page cannot have.
int BeginPhysicalPage(RmPdev* pdev);

// With `force` or a form overlay: the state cache reset and a reset requested; then ResetPageCtm.
int ResetPageGraphicsState(RmPdev* pdev, bool force);

int WriteQvsrComment(RmPdev* pdev);
// "QVIG=%02d" when the image class differs from the last one written.
int WriteQvigComment(RmPdev* pdev, uint8_t imageClass);

// Blank back faces: `which` 1 at the job end and between driver copies, 2 around covers and
// interposers, 0 at a paper change. 1 when a blank page is due.
[[nodiscard]] int NeedsBlankBackFace(RmPdev* pdev, int which);
// "QVSN=00" on a device that takes new sections; else a blank page from the bin when due.
int WriteSeparatorOrBlank(RmPdev* pdev, uint16_t bin, int which);

// A blank page from the tray: its media, the identity CTM, "QVCC=00" and EndPage.
int WriteBlankPage(RmPdev* pdev, uint16_t tray);

// The bin of the page: the DEVMODE's source or the paper-source setting, with the cover tray
// rules. 0.
int SelectPageMediaSource(RmPdev* pdev, uint16_t* bin);

} // namespace Qvpf
