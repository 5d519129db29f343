// Documents printed through rendplug.dll on the sample printer and read back by the PCL XL
// interpreter against the engine's own pictures of their pages, object by object: the sample
// application's three pages, and a job of one object a page for each way a page once printed
// wrong (a bold TrueType word, device-font letters, a dashed geometric line, a sprite and a blend
// over black, an XOR line); and which fonts the TrueType option and the substitution table choose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/PrintedPages.h"
#include "tests/support/SampleJob.h"
#include "tools/sample/SampleDocument.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/PageCompare.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"

namespace {

// The pages are rendered in colour (grey levels are taken alike from both pictures) at the
// printer's 600 dpi, so that the interpreter's pixel rules (a stroke fills every pixel it
// touches) act on a printer's pixels, and compared at 150 dpi, where the tolerances of a few
// pixels are a few tenths of a millimetre.
constexpr int kCompareDpi = 150;

QvTest::CPageComparison Compare(const QvTest::CPrintedPages& pages, size_t page,
                                const std::vector<QvTest::CPageObject>& objects)
{
    return QvTest::ComparePageObjects(pages.reference[page], pages.printed.pages[page], objects,
                                      {.dpi = kCompareDpi});
}

TEST(PrintedDocumentTest, EveryPageAndObjectOfTheSampleDocumentIsAsTheApplicationDrewIt)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    std::vector<std::function<void(HDC)>> draw;
    for (int page = 0; page < QvSample::kSamplePages; ++page)
        draw.emplace_back([page](HDC dc) { EXPECT_TRUE(QvSample::DrawSamplePage(dc, page)); });
    const QvTest::CPrintedPages pages = QvTest::PrintPages(
        draw, u"QV Vantor Color 7 sample", u"C:\\Jobs\\document.pxl", {}, true, kCompareDpi);
    ASSERT_TRUE(pages.printed.ok) << pages.printed.report;
    ASSERT_EQ(pages.printed.pages.size(), size_t{QvSample::kSamplePages});
    ASSERT_EQ(pages.reference.size(), size_t{QvSample::kSamplePages});
    // The pictures go as JPEG, as the sample printer's image setting asks: a few hundred
    // kilobytes where uncompressed bands took 24 MB.
    EXPECT_LT(pages.job.size(), 2'000'000u);
    for (int page = 0; page < QvSample::kSamplePages; ++page) {
        std::vector<QvTest::CPageObject> objects;
        for (const QvSample::CSampleObject& o : QvSample::SampleObjects(page)) {
            const std::string name = o.name;
            if (name == "XOR lines") {
                // A pen draws with a solid source's ROPs only, XOR as a copy: the white lines
                // show across the black box as the reference has them, and not over the paper.
                objects.push_back({"XOR lines across the box", {800, 2400, 1300, 2800}});
                objects.push_back({name, o.area, false, true});
                continue;
            }
            // Its whole-pixel dashes move along the 18 cm line against the reference's exact
            // ones, so that a sliver of a dash may end it or not.
            const bool meanOnly = o.photo || name == "user-styled line";
            objects.push_back({name, o.area, meanOnly});
        }
        const QvTest::CPageComparison c = Compare(pages, static_cast<size_t>(page), objects);
        EXPECT_TRUE(c.matches) << QvTest::PageLine(page + 1, c) << "\n" << c.report;
    }
}

// 0.1 mm on the sheet, as the sample document draws.
void SheetUnits(HDC dc)
{
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 254, 254, nullptr);
    SetViewportExtEx(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), nullptr);
    SetViewportOrgEx(dc, -GetDeviceCaps(dc, PHYSICALOFFSETX), -GetDeviceCaps(dc, PHYSICALOFFSETY),
                     nullptr);
    SetBkMode(dc, TRANSPARENT);
}

void Words(HDC dc, const char16_t* face, int height, int weight, const std::u16string& text)
{
    SheetUnits(dc);
    LOGFONTW lf{};
    lf.lfHeight = -height;
    lf.lfWeight = weight;
    std::u16string(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    EXPECT_TRUE(TextOutW(dc, 200, 300, text.c_str(), static_cast<int>(text.size())));
    DeleteObject(SelectObject(dc, old));
}

void BlackBox(HDC dc, int left, int top, int right, int bottom)
{
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
    EXPECT_TRUE(Rectangle(dc, left, top, right, bottom));
}

// A 64 x 64 DIB section on a memory DC of the printer's: a red disc on green.
struct CSprite
{
    explicit CSprite(HDC printer)
    {
        dc = CreateCompatibleDC(printer);
        BITMAPINFO info{{sizeof(BITMAPINFOHEADER), 64, -64, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* pixels = static_cast<uint32_t*>(bits);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                pixels[y * 64 + x] =
                    (x - 32) * (x - 32) + (y - 32) * (y - 32) < 28 * 28 ? 0xFF0000u : 0x00FF00u;
        old = SelectObject(dc, bitmap);
    }
    ~CSprite()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

void Pen(HDC dc, DWORD style, int width)
{
    const LOGBRUSH brush{BS_SOLID, RGB(255, 255, 255), 0};
    DeleteObject(SelectObject(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | style,
                                               static_cast<DWORD>(width), &brush, 0, nullptr)));
}

TEST(PrintedDocumentTest, OneObjectPagesPrintAsTheirReferences)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const struct
    {
        const char* name;
        std::function<void(HDC)> draw;
        std::vector<QvTest::CPageObject> objects;
    } pages[] = {
        // The bold face downloaded, not a resident font standing in.
        {"a bold TrueType word",
         [](HDC dc) { Words(dc, u"DejaVu Sans", 100, FW_BOLD, u"Bold"); },
         {{"the word", {150, 180, 900, 360}}}},
        // Each letter one advance of 28.4 apart: whole pixels read as 28.4 piled them up.
        {"ten device-font M's",
         [](HDC dc) { Words(dc, u"Helvetica", 80, FW_NORMAL, u"MMMMMMMMMM"); },
         {{"the letters", {150, 200, 1400, 360}}}},
        // Dashes 3 mm wide drawn in 0.1 mm: scaled to device pixels as the width is.
        {"a dashed geometric line",
         [](HDC dc) {
             SheetUnits(dc);
             const LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
             DeleteObject(SelectObject(dc, ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 30,
                                                        &brush, 0, nullptr)));
             EXPECT_TRUE(MoveToEx(dc, 200, 400, nullptr));
             EXPECT_TRUE(LineTo(dc, 1800, 400));
             DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN)));
         },
         {{"the line", {150, 350, 1850, 450}}}},
        // The green of the sprite is transparent: black around the disc, not white.
        {"a sprite over black",
         [](HDC dc) {
             SheetUnits(dc);
             BlackBox(dc, 200, 300, 800, 900);
             CSprite sprite(dc);
             EXPECT_TRUE(
                 TransparentBlt(dc, 300, 400, 400, 400, sprite.dc, 0, 0, 64, 64, RGB(0, 255, 0)));
         },
         {{"the box", {150, 250, 850, 950}}}},
        // Red at half strength over black is dark red (128, 0, 0), not pink over white.
        {"a blend over black",
         [](HDC dc) {
             SheetUnits(dc);
             BlackBox(dc, 200, 300, 800, 900);
             CSprite sprite(dc);
             EXPECT_TRUE(AlphaBlend(dc, 300, 400, 400, 400, sprite.dc, 0, 0, 64, 64,
                                    {AC_SRC_OVER, 0, 128, 0}));
         },
         {{"the box", {150, 250, 850, 950}}}},
        // White XORed across a black box: white over it; over the paper the pen's copy ROP
        // leaves nothing where the reference has black.
        {"an XOR line",
         [](HDC dc) {
             SheetUnits(dc);
             BlackBox(dc, 800, 300, 1200, 700);
             SetROP2(dc, R2_XORPEN);
             Pen(dc, PS_SOLID, 30);
             EXPECT_TRUE(MoveToEx(dc, 200, 500, nullptr));
             EXPECT_TRUE(LineTo(dc, 1800, 500));
             SetROP2(dc, R2_COPYPEN);
             DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN)));
         },
         {{"the box", {800, 300, 1200, 700}}, {"the line", {150, 450, 1850, 550}, false, true}}},
    };
    std::vector<std::function<void(HDC)>> draw;
    for (const auto& page : pages)
        draw.push_back(page.draw);
    const QvTest::CPrintedPages printed = QvTest::PrintPages(
        draw, u"One object a page", u"C:\\Jobs\\objects.pxl", {}, true, kCompareDpi);
    ASSERT_TRUE(printed.printed.ok) << printed.printed.report;
    ASSERT_EQ(printed.printed.pages.size(), std::size(pages));
    ASSERT_EQ(printed.reference.size(), std::size(pages));
    for (size_t i = 0; i < std::size(pages); ++i) {
        SCOPED_TRACE(pages[i].name);
        const QvTest::CPageComparison c = Compare(printed, i, pages[i].objects);
        EXPECT_TRUE(c.matches) << QvTest::PageLine(static_cast<int>(i + 1), c) << "\n" << c.report;
    }
    // Over the paper the XOR line left the page white.
    const QvTest::CPageComparison xorLine =
        Compare(printed, 5, {{"the line over the paper", {250, 470, 750, 530}}});
    EXPECT_GT(xorLine.objects[0].mean, 100) << "the reference's black line is not printed";
}

// The printer's substitution table on the sample printer; empty: none.
void SetSubstitutionTable(const std::u16string& table)
{
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW rights{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(std::u16string(QvSample::kPrinterName).c_str()),
                             &printer, &rights));
    DWORD size = static_cast<DWORD>(table.size() * 2);
    EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"FontSubTableSize"), REG_DWORD,
                              reinterpret_cast<BYTE*>(&size), sizeof(size)),
              DWORD{ERROR_SUCCESS});
    EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"FontSubTable"), REG_BINARY,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(table.data())), size),
              DWORD{ERROR_SUCCESS});
    ClosePrinter(printer);
}

// A TrueType face goes as itself unless the job asks for device fonts (the sample's default) and
// the table names one for it; the device font then goes by its PCL XL name.
TEST(PrintedDocumentTest, TheTrueTypeOptionAndTheTableChooseTheFont)
{
    ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u);
    const std::u16string table(u"DejaVu Sans\0Helvetica\0\0", 23);
    const struct
    {
        short ttOption; // 0: the printer's default
        bool table;
        bool helvetica; // the device font stands in
    } cases[] = {
        {0, false, false},          {0, true, true},
        {DMTT_SUBDEV, true, true},  {DMTT_DOWNLOAD, true, false},
        {DMTT_BITMAP, true, false}, {DMTT_DOWNLOAD_OUTLINE, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dmTTOption " << c.ttOption << ", table " << c.table);
        SetSubstitutionTable(c.table ? table : std::u16string(1, u'\0'));
        DEVMODEW devmode{};
        devmode.dmSize = sizeof(DEVMODEW);
        devmode.dmFields = c.ttOption != 0 ? DM_TTOPTION : 0;
        devmode.dmTTOption = c.ttOption;
        HDC dc = CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr,
                           &devmode);
        ASSERT_NE(dc, nullptr);
        DOCINFOW info{sizeof(DOCINFOW), u"Fonts", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        EXPECT_GT(StartPage(dc), 0);
        Words(dc, u"DejaVu Sans", 60, FW_NORMAL, u"Sans");
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        const std::string job = QvTest::ReadHostFile(QvSample::kJobFile);
        EXPECT_EQ(job.find("Helvetica       ") != std::string::npos, c.helvetica);
        EXPECT_EQ(job.find("DejaVu Sans:OL") != std::string::npos, !c.helvetica);
        EXPECT_EQ(job.find("Courier"), std::string::npos) << "no automatic match";
    }
    SetSubstitutionTable(std::u16string(1, u'\0'));
}

} // namespace
