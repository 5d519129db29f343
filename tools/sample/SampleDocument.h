// The sample application's document: pages an application draws on a printer in 0.1 mm on the
// paper, with text in the machine's and the device's fonts, lines and dashes, Bézier paths,
// solid, hatch and pattern fills, clipping, bitmaps of every depth, a JPEG photograph, blends,
// transparent blits, gradients and an escape.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/WinGdi.h"

namespace QvSample {

inline constexpr int kSamplePages = 3;

// The JPEG photograph the build made with libjpeg.
std::filesystem::path SamplePhotoFile();

// Draws page 0 to kSamplePages - 1 of the document inside the DC's open page: on a printer DC at
// its resolution and printable area, or on a memory DC whose bitmap is the sheet at dpi dots per
// inch (0: the DC's own resolution). False when a drawing call failed. The DC's map mode and
// attributes are left as the page left them.
bool DrawSamplePage(HDC dc, int page, int dpi = 0);

// One object of a page as the page draws it: its name and the area it lies in, in 0.1 mm on the
// sheet with a margin around it; photo: a photograph, whose pixels a printer may recompress.
struct CSampleObject
{
    const char* name;
    RECT area;
    bool photo = false;
};

// The objects of page 0 to kSamplePages - 1, apart from each other; empty for another page.
std::vector<CSampleObject> SampleObjects(int page);

// Prints the document on a printer DC as one job; answers the job id, 0 when a step failed.
int PrintSampleDocument(HDC dc, const std::u16string& title = u"QV Vantor Color 7 sample");

} // namespace QvSample
