// GDI for applications: the machine's fonts, memory DCs drawing through the engine, objects and
// their selection, coordinates, and the reference pictures of a printer DC.
#include "platform/WinGdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/WinDdi.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuRender.h"
#include "platform/engine/internal/FontStore.h"
#include "tests/platform/printcore/RenderTestSupport.h"

namespace {

// Calls GDI as an application would and checks the results by value: enumerated families, pixels,
// answers of object calls, mapped points and pages kept as pictures. Enumerations hand their
// storage to Collect or StopAtFirst through LPARAM, and drawing tests mostly use CMemoryDc, whose
// bits pointer lets them read what the DC drew. The font tests share the emulated machine's state,
// its font folder and cache file; two of them start fresh machines to control it. Printer tests
// install the probe printer before creating a DC on it.
struct CFamily
{
    std::u16string name;
    std::u16string style;
    DWORD type;
};

// The style is read from the ENUMLOGFONTW that begins with the LOGFONTW. Answering 1 keeps the
// enumeration going and becomes its result.
int CALLBACK Collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lParam)
{
    const auto* elf = reinterpret_cast<const ENUMLOGFONTW*>(lf);
    reinterpret_cast<std::vector<CFamily>*>(lParam)->push_back(
        {lf->lfFaceName, elf->elfStyle, type});
    return 1;
}

// Counts its calls through LPARAM and answers zero, so a count above 1 would mean that the
// enumeration ignored the stop.
int CALLBACK StopAtFirst(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM lParam)
{
    ++*reinterpret_cast<int*>(lParam);
    return 0;
}

// A memory DC with a top-down 24-bit DIB section of the size.
struct CMemoryDc
{
    CMemoryDc(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        // The negative height puts the top row first in memory, as At expects.
        BITMAPINFO info{{sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {}};
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // Rows are padded to four bytes: 5 pixels take 15 bytes and a stride of 16. The fill below
        // covers the padding too and makes the surface white, so anything drawn shows as another
        // colour.
        stride = (w * 3 + 3) / 4 * 4;
        std::fill_n(static_cast<BYTE*>(bits), stride * h, 0xFF);
        old = SelectObject(dc, bitmap);
    }
    ~CMemoryDc()
    {
        // The order matters: a bitmap can be deleted only when no DC holds it, so the first one
        // goes back in before the rest is released.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    COLORREF At(int x, int y) const
    {
        // A 24-bit DIB stores blue, green, red, so the bytes are handed to RGB in reverse.
        const BYTE* p = static_cast<const BYTE*>(bits) + y * stride + 3 * x;
        return RGB(p[2], p[1], p[0]);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
    int stride = 0;
};

std::string ReadWhole(const std::filesystem::path& path)
{
    // Binary mode keeps every byte as it is, which the comparisons of whole cache files depend on.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fills the current machine's font folder and font cache from the copies kept of another's, the
// fonts keeping their last-write times.
void CopyMachineFonts(const std::filesystem::path& from)
{
    namespace fs = std::filesystem;
    const fs::path fonts = *QvEmu::HostPathOf(u"C:\\Windows\\Fonts");
    fs::create_directories(fonts);
    fs::create_directories(QvEmu::MachineRoot() / "fonts");
    for (const auto& entry : fs::directory_iterator(from / "Fonts")) {
        fs::copy_file(entry.path(), fonts / entry.path().filename());
        // Copying gives the new file a write time of its own, so the original's is set afterwards;
        // otherwise the folder would not look unchanged beside the cache.
        fs::last_write_time(fonts / entry.path().filename(), fs::last_write_time(entry.path()));
    }
    fs::copy_file(from / "faces.cache", QvEmu::MachineRoot() / "fonts" / "faces.cache");
}

} // namespace

TEST(GdiTest, TheMachinesFontsAreTheDejaVuFamiliesOfItsFontFolder)
{
    HDC screen = GetDC(GetDesktopWindow());
    ASSERT_NE(screen, nullptr);
    std::vector<CFamily> families;
    // The result is the last answer of the callback, here the 1 from Collect.
    EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, &Collect, reinterpret_cast<LPARAM>(&families)), 1);
    // Without a family name each family is listed once, although the machine has six faces. The
    // name given further down brings out the two faces of one family.
    ASSERT_EQ(families.size(), 3u);
    EXPECT_EQ(families[0].name, u"DejaVu Sans");
    EXPECT_EQ(families[1].name, u"DejaVu Sans Mono");
    EXPECT_EQ(families[2].name, u"DejaVu Serif");
    for (const auto& f : families)
        EXPECT_EQ(f.type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
    std::vector<CFamily> styles;
    EnumFontFamiliesW(screen, u"dejavu sans", &Collect, reinterpret_cast<LPARAM>(&styles));
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[0].style, u"Book");
    EXPECT_EQ(styles[1].style, u"Bold");
    int calls = 0;
    EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, &StopAtFirst, reinterpret_cast<LPARAM>(&calls)),
              0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(QvTest::ReadHostFile(u"C:\\Windows\\Fonts\\DejaVuSans.ttf").size() > 100000);
    ReleaseDC(nullptr, screen);

    // The metrics GDI hands drivers: names inside the block, the TrueType technology.
    const auto face = QvPlatform::MatchFont(u"DejaVu Sans", FW_NORMAL, false, 0);
    ASSERT_TRUE(face);
    const IFIMETRICS* m = face->Metrics();
    EXPECT_EQ(m->fwdUnitsPerEm, 2048);
    // dpwszFamilyName is a byte offset from the start of the block, not a pointer. The metrics can
    // therefore be copied and compared as plain bytes, as the font cache test does.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(m) +
                                                               m->dpwszFamilyName)),
              u"DejaVu Sans");
    EXPECT_TRUE(m->flInfo & FM_INFO_TECH_TRUETYPE);
    EXPECT_EQ(m->jWinPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    // The character range is the glyph set's, whose runs come from a walk of the whole cmap.
    const FD_GLYPHSET* glyphs = face->GlyphSet();
    ASSERT_GT(glyphs->cRuns, 0u);
    const WCRUN& lastRun = glyphs->awcrun[glyphs->cRuns - 1];
    EXPECT_EQ(m->wcFirstChar, glyphs->awcrun[0].wcLow);
    // A run holds its first character and a count, so its last character is wcLow + cGlyphs - 1: a
    // run of 95 from 0x20 ends at 0x7E.
    EXPECT_EQ(m->wcLastChar, lastRun.wcLow + lastRun.cGlyphs - 1);
    EXPECT_GT(face->GlyphOf(u'A'), 0u);
    // The file a driver downloads is read only when asked for, and whole.
    const auto& file = face->Bytes();
    const std::string installed = QvTest::ReadHostFile(u"C:\\Windows\\Fonts\\DejaVuSans.ttf");
    // The two containers differ in element type, and char may be signed: without the cast a byte
    // such as 0xFF would compare as 255 against -1. The sizes are compared first because
    // std::equal takes the second range's length on trust.
    EXPECT_TRUE(file.size() == installed.size() &&
                std::equal(file.begin(), file.end(), installed.begin(),
                           [](BYTE a, char b) { return a == static_cast<BYTE>(b); }));
    // An unknown name still gets a face, chosen by the other arguments: the fixed pitch leads to
    // the Mono family and the weight to its bold face.
    EXPECT_EQ(QvPlatform::MatchFont(u"No Such Font", FW_BOLD, false, FIXED_PITCH)->fullName,
              u"DejaVu Sans Mono Bold");
}

TEST(GdiTest, AFontFolderLackingSomeCoreFontsReceivesOnlyThose)
{
    namespace fs = std::filesystem;
    // The folder has to be filled before MachineFonts is first asked on this machine, since that
    // call is what adds the lacking fonts.
    QvEmu::UseFreshMachine();
    const fs::path folder = *QvEmu::HostPathOf(u"C:\\Windows\\Fonts");
    fs::create_directories(folder);
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", folder / "DejaVuSerif.ttf");
    // Taken before the fonts are listed: an unchanged time afterwards shows that the file already
    // there was not written over.
    const auto kept = fs::last_write_time(folder / "DejaVuSerif.ttf");
    // Has the extension of a font but not the content, so it must neither be listed as a face nor
    // keep the others from being listed.
    std::ofstream(folder / "Other.ttf") << "no font";

    EXPECT_EQ(QvPlatform::MachineFonts().size(), 6u);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++files;
    // The six core fonts and Other.ttf. Two files were there before, so five were added.
    EXPECT_EQ(files, 7u);
    EXPECT_EQ(fs::last_write_time(folder / "DejaVuSerif.ttf"), kept);
}

TEST(GdiTest, AnUnchangedFontFolderIsListedFromTheMachinesFontCache)
{
    namespace fs = std::filesystem;
    // Listing the fonts also leaves faces.cache under the machine's root, which is copied further
    // down.
    const auto first = QvPlatform::MachineFonts();
    ASSERT_EQ(first.size(), 6u);
    // The copies lie in the test's own folder, apart from the machine, so that they can be put
    // into each of the fresh machines below.
    const fs::path kept = fs::path(testing::TempDir()) / "gdi-font-cache";
    fs::remove_all(kept);
    fs::create_directories(kept);
    fs::copy(*QvEmu::HostPathOf(u"C:\\Windows\\Fonts"), kept / "Fonts");
    for (const auto& entry : fs::directory_iterator(kept / "Fonts"))
        fs::last_write_time(entry.path(),
                            fs::last_write_time(*QvEmu::HostPathOf(
                                u"C:\\Windows\\Fonts\\" + entry.path().filename().u16string())));
    fs::copy_file(QvEmu::MachineRoot() / "fonts" / "faces.cache", kept / "faces.cache");
    std::vector<std::vector<BYTE>> metrics;
    for (const auto& face : first) {
        // cjThis is the size of the whole metrics block including the names behind the structure,
        // so the copy lets later faces be compared byte for byte.
        const auto* block = reinterpret_cast<const BYTE*>(face->Metrics());
        metrics.emplace_back(block, block + face->Metrics()->cjThis);
    }

    // Faces of the cache are new ones, not this process's faces of the same files, and describe
    // the fonts as FreeType did; the file is opened when a glyph is asked for.
    QvEmu::UseFreshMachine();
    // Fonts and cache must both be in place before MachineFonts runs, or the faces would be read
    // from the font files instead.
    CopyMachineFonts(kept);
    const auto listed = QvPlatform::MachineFonts();
    ASSERT_EQ(listed.size(), first.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_NE(listed[i], first[i]);
        EXPECT_EQ(listed[i]->fullName, first[i]->fullName);
        EXPECT_EQ(listed[i]->file, first[i]->file);
        EXPECT_EQ(listed[i]->weight, first[i]->weight);
        const auto* block = reinterpret_cast<const BYTE*>(listed[i]->Metrics());
        EXPECT_EQ(std::vector<BYTE>(block, block + listed[i]->Metrics()->cjThis), metrics[i]);
        EXPECT_EQ(listed[i]->GlyphOf(u'A'), first[i]->GlyphOf(u'A'));
        EXPECT_EQ(listed[i]->Bytes().size(), first[i]->Bytes().size());
    }

    // A damaged cache, cut short or counting more faces than it holds, is read as none and
    // written anew.
    const std::string whole = ReadWhole(kept / "faces.cache");
    ASSERT_GT(whole.size(), 100u);
    std::string overcounted = whole;
    overcounted[8] = static_cast<char>(overcounted[8] + 1); // the face count follows the magic
    for (const std::string& damaged : {whole.substr(0, whole.size() / 2), overcounted}) {
        QvEmu::UseFreshMachine();
        CopyMachineFonts(kept);
        // The unnamed stream is destroyed at the end of the statement, which closes the file, so
        // the damaged content is complete on disk before the fonts are listed.
        std::ofstream(QvEmu::MachineRoot() / "fonts" / "faces.cache",
                      std::ios::binary | std::ios::trunc)
            << damaged;
        const auto again = QvPlatform::MachineFonts();
        ASSERT_EQ(again.size(), first.size());
        for (size_t i = 0; i < again.size(); ++i) {
            const auto* block = reinterpret_cast<const BYTE*>(again[i]->Metrics());
            EXPECT_EQ(std::vector<BYTE>(block, block + again[i]->Metrics()->cjThis), metrics[i]);
        }
        // The cache written anew must equal the undamaged one byte for byte, so its content may
        // not vary with the machine or with the time of writing.
        EXPECT_EQ(ReadWhole(QvEmu::MachineRoot() / "fonts" / "faces.cache"), whole);
    }
    fs::remove_all(kept);
}

TEST(GdiTest, APrinterDcListsItsDeviceFontsBeforeTheInstalledOnes)
{
    QvTest::InstallProbePrinter();
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    std::vector<CFamily> families;
    EnumFontFamiliesW(dc, nullptr, &Collect, reinterpret_cast<LPARAM>(&families));
    // The probe printer's two device families and the three DejaVu families. Index 2 is thus the
    // first installed one, where the type changes to TrueType.
    ASSERT_EQ(families.size(), 5u);
    EXPECT_EQ(families[0].name, u"Courier");
    EXPECT_EQ(families[0].type, static_cast<DWORD>(DEVICE_FONTTYPE));
    EXPECT_EQ(families[1].name, u"Helvetica");
    EXPECT_EQ(families[2].type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
    DeleteDC(dc);
}

TEST(GdiTest, MemoryDcsDrawThroughTheEngine)
{
    CMemoryDc memory(64, 32);
    // The right and bottom edges are left out: (19,11) is the last pixel painted and (20,12) stays
    // white.
    RECT r{4, 4, 20, 12};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_NE(FillRect(memory.dc, &r, red), 0);
    EXPECT_EQ(memory.At(4, 4), RGB(255, 0, 0));
    EXPECT_EQ(memory.At(19, 11), RGB(255, 0, 0));
    EXPECT_EQ(memory.At(20, 12), RGB(255, 255, 255));
    // Text in the machine's font leaves ink inside its cell and nowhere else.
    LOGFONTW lf{};
    // A negative height sets the em to 16 pixels instead of the cell, which is why the extent's
    // height is checked only against a lower bound.
    lf.lfHeight = -16;
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(memory.dc, font);
    SetBkMode(memory.dc, TRANSPARENT);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(memory.dc, u"Hi", 2, &extent));
    EXPECT_GT(extent.cx, 8);
    EXPECT_GT(extent.cy, 14);
    ASSERT_TRUE(TextOutW(memory.dc, 30, 10, u"Hi", 2));
    int ink = 0, outside = 0;
    // The scan starts at x = 24, right of the red rectangle that ends at 19 but six pixels before
    // the text, so ink straying to the left counts as outside.
    for (int y = 0; y < 32; ++y)
        for (int x = 24; x < 64; ++x)
            if (memory.At(x, y) != RGB(255, 255, 255))
                (x >= 30 && x < 30 + extent.cx && y >= 10 && y < 10 + extent.cy ? ink : outside)++;
    EXPECT_GT(ink, 20);
    EXPECT_EQ(outside, 0);
    // XOR twice restores what was there.
    SetROP2(memory.dc, R2_XORPEN);
    // XOR with white inverts each bit: the white paper turns black under the first line, and the
    // same line again turns it back. The point (10,20) lies clear of both rectangle and text.
    SelectObject(memory.dc, GetStockObject(WHITE_PEN));
    MoveToEx(memory.dc, 0, 20, nullptr);
    LineTo(memory.dc, 60, 20);
    EXPECT_EQ(memory.At(10, 20), RGB(0, 0, 0));
    MoveToEx(memory.dc, 0, 20, nullptr);
    LineTo(memory.dc, 60, 20);
    EXPECT_EQ(memory.At(10, 20), RGB(255, 255, 255));
    // The font must leave the DC before it can be deleted.
    SelectObject(memory.dc, old);
    DeleteObject(font);
    DeleteObject(red);
}

TEST(GdiTest, AColourCopyOntoAMonochromeBitmapMarksTheSourcesBackgroundColour)
{
    // White and yellow are lighter than some of the keys used below, so a conversion that went by
    // brightness would mark the wrong pixels.
    const COLORREF source[] = {RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255), RGB(0, 0, 0),
                               RGB(0, 255, 0)};
    CMemoryDc colour(5, 1);
    for (int x = 0; x < 5; ++x) {
        // The pixels are written straight into the DIB section's memory, in its order of blue,
        // green, red.
        BYTE* p = static_cast<BYTE*>(colour.bits) + 3 * x;
        p[0] = GetBValue(source[x]);
        p[1] = GetGValue(source[x]);
        p[2] = GetRValue(source[x]);
    }
    const HDC mono = CreateCompatibleDC(nullptr);
    const HBITMAP bits = CreateBitmap(5, 1, 1, 1, nullptr);
    const HGDIOBJ old = SelectObject(mono, bits);
    // Exactly the background colour becomes 1, every other colour 0, however light it is.
    const struct
    {
        COLORREF background;
        // Entry x tells whether source[x] is expected to become a 1 bit.
        bool marked[5];
    } cases[] = {
        {RGB(255, 0, 255), {true, false, false, false, false}},
        {RGB(255, 255, 255), {false, false, true, false, false}},
        {RGB(0, 255, 0), {false, false, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background);
        (void)SetBkColor(colour.dc, c.background);
        // Only the background colour of the source DC changes from case to case; the copy
        // overwrites the same monochrome bitmap in full each time.
        ASSERT_TRUE(BitBlt(mono, 0, 0, 5, 1, colour.dc, 0, 0, SRCCOPY));
        // Read back through a colour copy: 1 comes out white, 0 black.
        CMemoryDc shown(5, 1);
        // The new DC has GDI's initial colours, black text on a white background, and these are
        // what the 0 and 1 bits turn into.
        ASSERT_TRUE(BitBlt(shown.dc, 0, 0, 5, 1, mono, 0, 0, SRCCOPY));
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(shown.At(x, 0), c.marked[x] ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x;
    }
    SelectObject(mono, old);
    DeleteDC(mono);
    DeleteObject(bits);
}

TEST(GdiTest, ObjectsAreDeletedOnlyWhenNoDcHoldsThem)
{
    CMemoryDc memory(8, 8);
    HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(1, 2, 3));
    HGDIOBJ old = SelectObject(memory.dc, brush);
    EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
    EXPECT_FALSE(DeleteObject(brush)); // still selected
    // Putting the first brush back answers the one it replaces and releases it, so the deletion
    // refused above now succeeds, but only once.
    EXPECT_EQ(SelectObject(memory.dc, old), brush);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))); // stock objects stay
    EXPECT_NE(SelectObject(memory.dc, GetStockObject(BLACK_PEN)), nullptr);
    // A bitmap lives in one memory DC at a time.
    HDC other = CreateCompatibleDC(nullptr);
    // The bitmap is still selected in memory.dc, so a second DC is refused it and gets null.
    EXPECT_EQ(SelectObject(other, memory.bitmap), nullptr);
    DeleteDC(other);
    // A memory DC's own bitmap comes back from the first selection and goes back in, so the
    // application's bitmap can be deleted; nothing of either is left when the DC goes.
    const uint32_t surfaces = QvEmu::EngineObjects().surfaces;
    other = CreateCompatibleDC(nullptr);
    HBITMAP mine = CreateBitmap(4, 4, 1, 32, nullptr);
    HGDIOBJ own = SelectObject(other, mine);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, mine);
    // While it is selected the bitmap is held; selecting the DC's own bitmap again lets it go.
    EXPECT_FALSE(DeleteObject(mine));
    EXPECT_EQ(SelectObject(other, own), mine);
    EXPECT_TRUE(DeleteObject(mine));
    EXPECT_TRUE(DeleteObject(own)); // as a stock object: it stays
    EXPECT_TRUE(DeleteDC(other));
    // The count was taken before the DC and the bitmap were made, so equality shows that both
    // surfaces were given back.
    EXPECT_EQ(QvEmu::EngineObjects().surfaces, surfaces);
    // Bad arguments.
    EXPECT_EQ(CreateHatchBrush(9, 0), nullptr);
    EXPECT_EQ(CreatePen(42, 1, 0), nullptr);
    const LOGBRUSH solid{BS_SOLID, 0, 0};
    // A cosmetic pen made by ExtCreatePen must have a width of 1.
    EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &solid, 0, nullptr), nullptr);
    const DWORD style[] = {4, 2};
    // A user style needs at least one dash length: a count of zero is refused even with an array
    // given, and the same array with its count of 2 is accepted.
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 0, style), nullptr);
    EXPECT_NE(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, style), nullptr);
    EXPECT_EQ(CreateBitmap(0, 4, 1, 24, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 2, 24, nullptr), nullptr);
    BITMAPINFO rle{{sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RLE8, 0, 0, 0, 0, 0}, {}};
    // A DIB section is memory that the application addresses pixel by pixel, so run-length coded
    // bits are refused.
    EXPECT_EQ(CreateDIBSection(nullptr, &rle, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(GdiTest, MapModesTurnLogicalUnitsIntoDevicePixels)
{
    QvTest::InstallProbePrinter();
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    // At 300 dpi the units come to whole or half inches: 254 tenths of a millimetre, 2540
    // hundredths, 100 hundredths of an inch and 1440 twips each make 300 pixels, while 50 and 720
    // make 150. Except in MM_TEXT y points upwards, so negative logical values lie down the page.
    const struct
    {
        int mode;
        POINT logical;
        POINT device;
    } cases[] = {
        {MM_TEXT, {10, 20}, {10, 20}},
        {MM_LOMETRIC, {254, -254}, {300, 300}},
        {MM_HIMETRIC, {2540, -2540}, {300, 300}},
        {MM_LOENGLISH, {100, -50}, {300, 150}},
        {MM_TWIPS, {1440, -720}, {300, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SetMapMode(dc, c.mode);
        POINT p = c.logical;
        ASSERT_TRUE(LPtoDP(dc, &p, 1));
        EXPECT_EQ(p.x, c.device.x);
        EXPECT_EQ(p.y, c.device.y);
    }
    // 0.1 mm on the paper: the viewport shifted by the printable area's offset.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 254, 254, nullptr);
    SetViewportExtEx(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), nullptr);
    SetViewportOrgEx(dc, -10, -20, nullptr);
    POINT p{508, 254};
    LPtoDP(dc, &p, 1);
    // The origin is added after scaling: 508 * 300 / 254 - 10 = 590, and 254 * 300 / 254 - 20 =
    // 280.
    EXPECT_EQ(p.x, 590);
    EXPECT_EQ(p.y, 280);
    DeleteDC(dc);
}

TEST(GdiTest, APrinterDcKeepsAReferencePictureOfEachPage)
{
    QvTest::InstallProbePrinter({.resolution = 100});
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    // Asked for before the document starts, so the pictures begin with its first page.
    ASSERT_TRUE(QvEmu::KeepReferencePictures(dc));
    DOCINFOW info{sizeof(DOCINFOW), u"pictures", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        // The square moves right by 100 on the second page, so each picture can be told from the
        // other and ink carried over between pages would show.
        Rectangle(dc, 100 * page, 100, 100 * page + 50, 150);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(StartPage(dc), 0); // a page left open is not kept
    AbortDoc(dc);
    const auto pictures = QvEmu::TakeReferencePictures(dc);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].width, GetDeviceCaps(dc, PHYSICALWIDTH));
    EXPECT_EQ(pictures[0].height, GetDeviceCaps(dc, PHYSICALHEIGHT));
    EXPECT_EQ(pictures[0].dpi, 100);
    // A picture covers the whole sheet while drawing starts at the printable area, so the offsets
    // are added: the square's centre at (25,125) is found at (ox + 25, oy + 125).
    const int ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
    EXPECT_EQ(pictures[0].At(ox + 25, oy + 125), 0u);
    EXPECT_EQ(pictures[0].At(ox + 125, oy + 125), 0xFFFFFFu);
    EXPECT_EQ(pictures[1].At(ox + 125, oy + 125), 0u);
    // Taking the pictures also removes them from the DC, so a second call finds none.
    EXPECT_TRUE(QvEmu::TakeReferencePictures(dc).empty());
    HDC memory = CreateCompatibleDC(nullptr);
    // A memory DC has no pages to keep.
    EXPECT_FALSE(QvEmu::KeepReferencePictures(memory));
    DeleteDC(memory);
    DeleteDC(dc);
}

TEST(GdiTest, CharacterSetsTranslateToCodePagesAndSignatures)
{
    const struct
    {
        UINT charset;
        UINT codePage;
        DWORD signature;
    } cases[] = {
        {ANSI_CHARSET, 1252, 1u << 0},
        {SHIFTJIS_CHARSET, 932, 1u << 17},
        {RUSSIAN_CHARSET, 1251, 1u << 2},
        {SYMBOL_CHARSET, 42, 1u << 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        CHARSETINFO info{};
        // With TCI_SRCCHARSET the pointer argument carries the character set's number itself and
        // is not an address to read from.
        ASSERT_TRUE(TranslateCharsetInfo(
            reinterpret_cast<DWORD*>(static_cast<ULONG_PTR>(c.charset)), &info, TCI_SRCCHARSET));
        EXPECT_EQ(info.ciACP, c.codePage);
        EXPECT_EQ(info.fs.fsCsb[0], c.signature);
        DWORD signature[2] = {c.signature, 0};
        // The way back: TCI_SRCFONTSIG does read through the pointer, from a signature with a
        // single code page bit set, and has to arrive at the same character set.
        ASSERT_TRUE(TranslateCharsetInfo(signature, &info, TCI_SRCFONTSIG));
        EXPECT_EQ(info.ciCharset, c.charset);
    }
    CHARSETINFO info{};
    // 99 is not a character set in the table, so the call fails instead of falling back to a
    // default.
    EXPECT_FALSE(
        TranslateCharsetInfo(reinterpret_cast<DWORD*>(ULONG_PTR{99}), &info, TCI_SRCCHARSET));
}
