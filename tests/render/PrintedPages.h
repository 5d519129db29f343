// A document drawn on the sample printer through rendplug.dll and printed back by the PCL XL
// interpreter, with the engine's own pictures of the same pages to compare against.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/emu/EmuPicture.h"
#include "tests/support/PclInterpreter.h"

namespace QvTest {

struct CPrintedPages
{
    CPclRendering printed;
    std::vector<QvEmu::CPicture> reference;
    std::string job;
};

// Each function draws one page of the document; the job is kept under jobFile (a host path such
// as u"C:\\Jobs\\paths.pxl") and printed at the device's resolution, in colour with `color`.
// The sample printer is installed from `samples` (a description variant) when it is given. With
// keepDpi the printed pages and the references are brought to that resolution.
CPrintedPages PrintPages(const std::vector<std::function<void(HDC)>>& pages,
                         const char16_t* document, const char16_t* jobFile,
                         const std::filesystem::path& samples = {}, bool color = false,
                         int keepDpi = 0);

// The reference on a sheet of the printed page's size (they may differ by a pixel or two at the
// same resolution), its pixels where they were: a resampled reference would smear its edges.
[[nodiscard]] QvEmu::CPicture OnSheetOf(const QvEmu::CPicture& reference,
                                        const QvEmu::CPicture& printed);

// A top-down 32-bit RGB DIB of the size, for reference pages drawn by the engine.
[[nodiscard]] BITMAPINFO TopDownRgb32(int width, int height);

} // namespace QvTest
