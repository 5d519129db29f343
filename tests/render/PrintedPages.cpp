// Printing a test document through the sample printer and reading it back.
#include "tests/render/PrintedPages.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/emu/EmuRender.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/PageCompare.h"

namespace QvTest {

// Draws the given pages once on the sample printer and returns them in two forms: the pictures the
// emulated engine kept while drawing, and the pages the PCL interpreter makes from the spooled
// job. PrintPages runs that path from installing the printer to rendering. OnSheetOf then puts a
// reference on a sheet of the printed page's size, so that the two can be compared pixel by pixel.
CPrintedPages PrintPages(const std::vector<std::function<void(HDC)>>& pages,
                         const char16_t* document, const char16_t* jobFile,
                         const std::filesystem::path& samples, bool color, int keepDpi)
{
    CPrintedPages out;
    EXPECT_EQ(samples.empty() ? QvSample::InstallSamplePrinter()
                              : QvSample::InstallSamplePrinter(samples),
              0u);
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    if (dc == nullptr) {
        ADD_FAILURE() << "no printer DC";
        return out;
    }
    EXPECT_TRUE(QvEmu::KeepReferencePictures(dc));
    DOCINFOW info{sizeof(DOCINFOW), document, nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    for (const auto& draw : pages) {
        EXPECT_GT(StartPage(dc), 0);
        draw(dc);
        EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    // The resolution and the pictures are taken before DeleteDC, because both calls need the live
    // handle.
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    out.reference = QvEmu::TakeReferencePictures(dc);
    DeleteDC(dc);
    if (keepDpi > 0)
        for (QvEmu::CPicture& page : out.reference)
            page = PictureAt(page, keepDpi);
    out.job = ReadHostFile(QvSample::kJobFile);
    WriteHostFile(jobFile, out.job);
    out.printed = RenderPclPages(HostPath(jobFile), dpi, color, keepDpi);
    return out;
}

QvEmu::CPicture OnSheetOf(const QvEmu::CPicture& reference, const QvEmu::CPicture& printed)
{
    QvEmu::CPicture out = QvEmu::BlankPicture(printed.width, printed.height, printed.dpi);
    // Just the overlap is copied. A reference 4961 wide on a sheet 4960 wide loses its last
    // column, and a narrower one leaves the blank sheet showing at the right. Source and target
    // rows are found with their own widths, as these may differ.
    const int width = std::min(out.width, reference.width);
    for (int y = 0; y < std::min(out.height, reference.height); ++y) {
        const auto row = reference.pixels.begin() + static_cast<ptrdiff_t>(y) * reference.width;
        std::copy(row, row + width, out.pixels.begin() + static_cast<ptrdiff_t>(y) * out.width);
    }
    return out;
}

BITMAPINFO TopDownRgb32(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top line of the picture.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace QvTest
