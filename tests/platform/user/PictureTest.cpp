// Pictures: BMP and ICO files and resources through LoadImageW, icons drawn, image lists, and
// pictures that do not fit their bytes refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/WinCommCtrl.h"
#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuResources.h"
#include "tests/support/TestFiles.h"

namespace {

using Bytes = std::string;

// Low byte first, as BMP and ICO files store numbers: 0x1234 becomes 34 12. Bits above the low 16
// are dropped.
void Put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Low half first. A colour 0xFF0000 becomes 00 00 FF 00, which is the blue, green, red, unused
// order of colour tables and 32-bit pixels.
void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Writes the 40 bytes of a BITMAPINFOHEADER in field order. The tests patch fields by their offset
// in it: width at 4, height at 8, planes at 12, compression at 16, colours used at 32, so the
// order must not change.
void PutHeader(Bytes& b, int w, int h, int bpp, uint32_t compression = BI_RGB, uint32_t used = 0)
{
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, static_cast<uint32_t>(bpp));
    Put32(b, compression);
    // An image size of zero is allowed for uncompressed rows.
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, used);
    Put32(b, 0);
}

// Rows bottom up of a w x h picture whose pixel (x, y) is index (x + y) % 2 at 1 to 8 bits (a
// table of black and red), else red at (0, 0) and black elsewhere.
Bytes Rows(int w, int h, int bpp)
{
    // Rows are padded to whole 32-bit units. Three pixels at 8 bits are 24 bits, rounded up to 4
    // bytes; at 24 bits they are 72 bits, rounded up to 12 bytes.
    const size_t stride = (static_cast<size_t>(w) * bpp + 31) / 32 * 4;
    Bytes rows(stride * h, '\0');
    for (int y = 0; y < h; ++y) {
        // The top row goes last: with h = 2, y = 0 starts one stride into the buffer and y = 1
        // starts at 0.
        char* row = rows.data() + stride * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const bool red = bpp <= 8 ? (x + y) % 2 == 1 : (x == 0 && y == 0);
            if (!red)
                continue;
            if (bpp <= 8) {
                const int bit = x * bpp;
                // The leftmost pixel sits in the highest bits. Pixel 1 at 4 bits has bit = 4 and
                // shift 0, giving 0x01; at 1 bit it has shift 6, giving 0x40.
                row[bit / 8] = static_cast<char>(row[bit / 8] | (1 << (8 - bpp - bit % 8)));
            } else if (bpp == 16) {
                row[x * 2 + 1] = 0x7C; // 5-5-5 red
            } else {
                // Bytes run blue, green, red, so red is the third one; at 32 bits the fourth stays
                // zero.
                row[x * (bpp / 8) + 2] = static_cast<char>(0xFF);
            }
        }
    }
    return rows;
}

Bytes Bmp(int w, int h, int bpp)
{
    Bytes dib;
    // The table holds just two entries, and the header has to say so: zero would mean a full
    // table, 256 entries at 8 bits.
    PutHeader(dib, w, h, bpp, BI_RGB, bpp <= 8 ? 2 : 0);
    if (bpp <= 8) {
        Put32(dib, 0x000000);
        Put32(dib, 0xFF0000);
    }
    dib += Rows(w, h, bpp);
    Bytes file = "BM";
    // The size covers the 14 bytes of the file header as well as the picture.
    Put32(file, static_cast<uint32_t>(14 + dib.size()));
    Put32(file, 0);
    // Where the rows begin: 62 with the colour table of two 4-byte entries, 54 without. This field
    // lies at offset 10 of the file.
    Put32(file, bpp <= 8 ? 14 + 40 + 8 : 14 + 40);
    return file + dib;
}

// An icon image of 32 bits in one colour, its mask clear, or set over the left half.
Bytes IconImage(int size, uint32_t rgb, bool leftClear = false)
{
    Bytes b;
    // The height counts the colour rows and the mask rows together, so a 16-pixel icon states 32.
    PutHeader(b, size, size * 2, 32);
    // Rows are alike from top to bottom, so their bottom-up order needs no care here. Pixels under
    // the mask are black, because the colour is combined with the background there and black
    // leaves it unchanged.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            Put32(b, leftClear && x < size / 2 ? 0 : rgb);
    // Mask rows are padded to 4 bytes too: 16 pixels need 2 bytes but take 4.
    const size_t stride = (static_cast<size_t>(size) + 31) / 32 * 4;
    for (int y = 0; y < size; ++y)
        for (size_t i = 0; i < stride; ++i) {
            unsigned char m = 0;
            for (int bit = 0; bit < 8; ++bit) {
                // The pixel this mask bit stands for, the highest bit being the leftmost. With
                // size 16 and the left half set, byte 0 becomes 0xFF and byte 1 is 0; padding
                // bytes stay 0 since their x is 16 or more.
                const int x = static_cast<int>(i) * 8 + bit;
                if (leftClear && x < size / 2)
                    m = static_cast<unsigned char>(m | (0x80 >> bit));
            }
            b.push_back(static_cast<char>(m));
        }
    return b;
}

// Lays out a 6-byte header, a 16-byte entry for each image, then the images themselves. Both lists
// must have the same length, and sizes[i] must be the size that images[i] was made with.
Bytes Ico(const std::vector<Bytes>& images, const std::vector<int>& sizes)
{
    Bytes file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, static_cast<uint32_t>(images.size()));
    // The first image follows the whole directory: offset 22 for one image, 38 for two. The loop
    // then moves on by the length of each image.
    uint32_t at = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // Width and height have one byte each, so 256 would be written as 0, which is how the
        // format states that size.
        file.push_back(static_cast<char>(sizes[i]));
        file.push_back(static_cast<char>(sizes[i]));
        file.push_back(0);
        file.push_back(0);
        Put16(file, 1);
        Put16(file, 32);
        Put32(file, static_cast<uint32_t>(images[i].size()));
        Put32(file, at);
        at += static_cast<uint32_t>(images[i].size());
    }
    for (const Bytes& image : images)
        file += image;
    return file;
}

// A 32-bit top-down canvas on a memory DC, filled white.
struct CCanvas
{
    CCanvas(int w, int h) : width(w)
    {
        BITMAPINFO info{};
        // The negative height puts the top row first, and 32-bit rows have no padding, so a pixel
        // is found at y * width + x.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        // The DC's first bitmap is kept so that the destructor can put it back.
        old = SelectObject(dc, bitmap);
        const RECT all{0, 0, w, h};
        (void)FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // A bitmap cannot be deleted while a DC holds it, hence the order: put the old one back, then
    // delete the DC and the bitmap.
    ~CCanvas()
    {
        (void)SelectObject(dc, old);
        (void)DeleteDC(dc);
        (void)DeleteObject(bitmap);
    }
    // Reads the pixel from the section's memory as 0xRRGGBB. The top byte is masked off because
    // GDI drawing gives it no dependable value. The point must lie on the canvas, as nothing
    // checks it.
    uint32_t At(int x, int y) const
    {
        return static_cast<const uint32_t*>(bits)[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
    }
    // Copies the top left w x h pixels of a bitmap onto the canvas. The bitmap must not be
    // selected into another DC, and it is released again so that the caller can delete it.
    void Blit(HBITMAP from, int w, int h)
    {
        const HDC source = CreateCompatibleDC(dc);
        const HGDIOBJ was = SelectObject(source, from);
        (void)BitBlt(dc, 0, 0, w, h, source, 0, 0, SRCCOPY);
        (void)SelectObject(source, was);
        (void)DeleteDC(source);
    }
    int width;
    // Memory that belongs to the bitmap; it goes when the bitmap is deleted.
    void* bits = nullptr;
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ old;
};

// Returns the Windows path, which is the form LoadImageW is given, and not the host's.
std::u16string WriteFile(const std::u16string& name, const Bytes& bytes)
{
    const std::u16string path = u"C:\\Pictures\\" + name;
    QvTest::WriteHostFile(path, bytes);
    return path;
}

// A module compiled from a source whose files lie in a host folder.
HMODULE ModuleOf(const std::string& source, const std::vector<std::pair<std::string, Bytes>>& files)
{
    // A file name is added for the mapping and taken off again, which leaves the host folder.
    const std::filesystem::path folder = QvTest::HostPath(u"C:\\Sources\\x").parent_path();
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is closed and written out before the compiler looks
    // for it.
    for (const auto& [name, bytes] : files)
        std::ofstream(folder / name, std::ios::binary) << bytes;
    QvEmu::CResourceModuleBuilder builder;
    std::string error;
    // The function returns a value, so a fatal assertion cannot be used here. The callers check
    // the module for null instead.
    EXPECT_TRUE(QvEmu::CompileResourceSource(source, folder, builder, error)) << error;
    EXPECT_TRUE(builder.Save(u"C:\\Drivers\\pictures.dll"));
    // Loaded for its resources alone: no entry point runs and no imports are resolved.
    return LoadLibraryExW(u"C:\\Drivers\\pictures.dll", nullptr,
                          LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
}

// In the 0xRRGGBB order that CCanvas::At returns. A COLORREF has red in the low byte, so RGB(255,
// 0, 0) is not kRed.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

} // namespace

TEST(PictureTest, BmpFilesOfEachDepthLoadWithTheirColours)
{
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        const auto path = WriteFile(u"p.bmp", Bmp(3, 2, bpp));
        const auto bitmap = static_cast<HBITMAP>(
            LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        ASSERT_NE(bitmap, nullptr) << GetLastError();
        BITMAP info{};
        ASSERT_NE(GetObjectW(bitmap, sizeof(info), &info), 0);
        EXPECT_EQ(info.bmWidth, 3);
        EXPECT_EQ(info.bmHeight, 2);
        // The bitmap keeps the depth of its file and is not converted to that of the screen.
        EXPECT_EQ(info.bmBitsPixel, bpp);
        CCanvas canvas(3, 2);
        canvas.Blit(bitmap, 3, 2);
        if (bpp == 1) {
            // A 1-bit picture is a monochrome bitmap: its bits take the DC's text and background
            // colours.
            EXPECT_EQ(canvas.At(0, 0), 0u);
            // Index 1 is red in the file's table, yet it comes out in the default white background
            // colour.
            EXPECT_EQ(canvas.At(1, 0), kWhite);
        } else if (bpp <= 8) {
            EXPECT_EQ(canvas.At(0, 0), 0u);
            EXPECT_EQ(canvas.At(1, 0), kRed);
            EXPECT_EQ(canvas.At(0, 1), kRed);
        } else {
            // Five bits of red may widen to 0xF8 or 0xFF, so the top five are compared and one
            // check serves 16, 24 and 32 bits.
            EXPECT_EQ(canvas.At(0, 0) & 0xF80000, 0xF80000u);
            EXPECT_EQ(canvas.At(2, 1), 0u);
        }
        (void)DeleteObject(bitmap);
    }
}

TEST(PictureTest, ADibSectionIsLoadedOnlyWhenAsked)
{
    const auto path = WriteFile(u"p.bmp", Bmp(3, 2, 8));
    const auto plain = static_cast<HBITMAP>(
        LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    const auto section = static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                                         LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(section, nullptr);
    DIBSECTION ds{};
    // A bitmap without a section fills the BITMAP part alone, even though the buffer has room for
    // more.
    EXPECT_EQ(GetObjectW(plain, sizeof(ds), &ds), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(ds.dsBm.bmBits, nullptr);
    ASSERT_EQ(GetObjectW(section, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
    ASSERT_NE(ds.dsBm.bmBits, nullptr);
    EXPECT_EQ(ds.dsBmih.biWidth, 3);
    EXPECT_EQ(ds.dsBmih.biHeight, 2);
    EXPECT_EQ(ds.dsBmih.biBitCount, 8);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 4);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(section, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    // The shorter query shows the same memory, so the section can be reached through either
    // record.
    EXPECT_EQ(bm.bmBits, ds.dsBm.bmBits);
    EXPECT_EQ(bm.bmWidthBytes, 4); // whole DWORDs, where a plain bitmap's rows are WORDs
    // The bits are the file's rows, the bottom one first, and writing them changes the picture.
    auto* bits = static_cast<BYTE*>(ds.dsBm.bmBits);
    // The first row in memory is y = 1, where (0, 1) has index 1 and (1, 1) has index 0. The row y
    // = 0 starts 4 bytes on, and its first pixel has index 0.
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], 0);
    EXPECT_EQ(bits[4], 0);
    bits[4] = 1; // (0, 0) red
    CCanvas canvas(3, 2);
    canvas.Blit(section, 3, 2);
    EXPECT_EQ(canvas.At(0, 0), kRed);
    (void)DeleteObject(plain);
    (void)DeleteObject(section);
}

TEST(PictureTest, PicturesThatDoNotFitTheirBytesLoadAsNull)
{
    // This file has 70 bytes: 14 and 40 of headers, 8 of colour table and two rows of 4. The cases
    // below each spoil one thing in it.
    const Bytes good = Bmp(3, 2, 8);
    // Returns a copy with one little-endian number overwritten. Offsets count from the start of
    // the file, so a header field is at 14 plus its own offset; width is 2 for the 16-bit fields.
    auto with = [&](size_t at, uint32_t value, int width = 4) {
        Bytes b = good;
        for (int i = 0; i < width; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return b;
    };
    const Bytes icon = Ico({IconImage(16, kRed)}, {16});
    // The same for the icon file. Its directory entry starts at 6 and its image at 6 + 16 = 22, so
    // the image's height is at 30.
    auto iconWith = [&](size_t at, uint32_t value, int width = 4) {
        Bytes b = icon;
        for (int i = 0; i < width; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return b;
    };
    // Examples of the limits: rows said to start at 20 would overlap the headers and table, which
    // end at 62; 300 colours are more than the 256 that 8 bits can name; a height of 33 cannot be
    // split into equal colour and mask halves.
    struct CCase
    {
        const char* what;
        Bytes bytes;
        UINT type;
    } const cases[] = {
        {"rows cut short", good.substr(0, good.size() - 1), IMAGE_BITMAP},
        {"bits past the end", with(10, 0x10000), IMAGE_BITMAP},
        {"bits inside the table", with(10, 20), IMAGE_BITMAP},
        {"more colours than the depth", with(14 + 32, 300), IMAGE_BITMAP},
        {"a header longer than the file", with(14, 0x1000), IMAGE_BITMAP},
        {"too wide", with(14 + 4, 0x7FFFFFFF), IMAGE_BITMAP},
        {"no height", with(14 + 8, 0), IMAGE_BITMAP},
        {"two planes", with(14 + 12, 2, 2), IMAGE_BITMAP},
        {"run-length rows", with(14 + 16, BI_RLE8), IMAGE_BITMAP},
        {"no BMP", "BX" + good.substr(2), IMAGE_BITMAP},
        {"an empty file", "", IMAGE_BITMAP},
        {"icon count past the directory", iconWith(4, 9, 2), IMAGE_ICON},
        {"icon image past the file", iconWith(6 + 12, 0x100000), IMAGE_ICON},
        {"icon of odd height", iconWith(6 + 16 + 8, 33), IMAGE_ICON},
        {"icon mask cut short", icon.substr(0, icon.size() - 2), IMAGE_ICON},
        {"a PNG icon image", iconWith(6 + 16, 0x474E5089), IMAGE_ICON},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = WriteFile(u"bad.pic", c.bytes);
        // Cleared so that the error left by the case before cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(LoadImageW(nullptr, path.c_str(), c.type, 0, 0, LR_LOADFROMFILE), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    // A missing file keeps the file system's error.
    EXPECT_EQ(LoadImageW(nullptr, u"C:\\Pictures\\none.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(PictureTest, IconsOfTwoSizesArePickedFromOneGroupAndDrawnAtTheirOwnSize)
{
    const HMODULE module =
        ModuleOf("icon 5 \"two.ico\"\nbitmap 7 \"pic.bmp\"\n",
                 {{"two.ico", Ico({IconImage(16, kRed), IconImage(32, kBlue)}, {16, 32})},
                  {"pic.bmp", Bmp(3, 2, 24)}});
    ASSERT_NE(module, nullptr);
    struct CCase
    {
        int size;
        UINT flags;
        // The width of the loaded icon, which for size 24 is neither of the two stored in the
        // file.
        int own; // the icon's size
        uint32_t colour;
    } const cases[] = {
        {16, 0, 16, kRed},
        {32, 0, 32, kBlue},
        {24, 0, 24, kBlue},             // the smallest larger, scaled
        {0, LR_DEFAULTSIZE, 32, kBlue}, // the system icon size
        {0, 0, 16, kRed},               // the first image's own
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.size);
        const auto icon = static_cast<HICON>(
            LoadImageW(module, MAKEINTRESOURCEW(5), IMAGE_ICON, c.size, c.size, c.flags));
        ASSERT_NE(icon, nullptr) << GetLastError();
        // GetIconInfo hands out copies of the colour and mask bitmaps, which the caller has to
        // delete.
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour{};
        ASSERT_NE(GetObjectW(info.hbmColor, sizeof(colour), &colour), 0);
        EXPECT_EQ(colour.bmWidth, c.own);
        (void)DeleteObject(info.hbmColor);
        (void)DeleteObject(info.hbmMask);
        // Sizes 0 draw the icon's own size; DrawIcon the system's.
        CCanvas canvas(40, 40);
        ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
        // The icon is one solid colour, so its last corner pixel and the white one diagonally
        // beyond it fix the drawn size.
        EXPECT_EQ(canvas.At(c.own - 1, c.own - 1), c.colour);
        EXPECT_EQ(canvas.At(c.own, c.own), kWhite);
        CCanvas system(40, 40);
        ASSERT_TRUE(DrawIcon(system.dc, 0, 0, icon));
        // Pixel 31 is covered for the 16-pixel icon too, as DrawIcon stretches it to the system's
        // 32.
        EXPECT_EQ(system.At(31, 31), c.colour);
        EXPECT_TRUE(DestroyIcon(icon));
        // An icon loaded without LR_SHARED is really gone after DestroyIcon, so its handle is
        // refused.
        EXPECT_FALSE(DrawIcon(system.dc, 0, 0, icon));
    }
    // Shared icons are one handle that DestroyIcon leaves alone.
    const HICON shared = LoadIconW(module, MAKEINTRESOURCEW(5));
    EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(5)), shared);
    EXPECT_TRUE(DestroyIcon(shared));
    CCanvas canvas(40, 40);
    // Drawing still works after the DestroyIcon above, which reported success but left the shared
    // icon in place.
    EXPECT_TRUE(DrawIcon(canvas.dc, 0, 0, shared));
    const HICON stock = LoadIconW(nullptr, IDI_WARNING);
    EXPECT_NE(stock, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, IDI_WARNING), stock);
    // The module has an icon 5 but no 6.
    EXPECT_EQ(LoadIconW(module, MAKEINTRESOURCEW(6)), nullptr);

    const HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(7));
    ASSERT_NE(bitmap, nullptr);
    canvas.Blit(bitmap, 3, 2);
    // The 24-bit picture has its one red pixel here; the copy also replaces what the icon had
    // painted in this corner.
    EXPECT_EQ(canvas.At(0, 0), kRed);
    EXPECT_EQ(canvas.At(1, 0), 0u);
    (void)DeleteObject(bitmap);
    // Bound by name from the common controls, as the plug-in calls it.
    const HMODULE controls = LoadLibraryW(u"Comctl32.dll");
    ASSERT_NE(controls, nullptr);
    using ScaleDown = HRESULT(WINAPI*)(HINSTANCE, LPCWSTR, int, int, HICON*);
    // The step through a plain function pointer type avoids a direct cast between unlike
    // signatures. The pointer must not be used after the library is freed below.
    const auto scaleDown = reinterpret_cast<ScaleDown>(
        reinterpret_cast<void (*)()>(GetProcAddress(controls, "LoadIconWithScaleDown")));
    ASSERT_NE(scaleDown, nullptr);
    HICON scaled = nullptr;
    // Neither stored size is 20, so the result has to be scaled. It is a new icon that the caller
    // destroys.
    EXPECT_EQ(scaleDown(module, MAKEINTRESOURCEW(5), 20, 20, &scaled), 0);
    EXPECT_NE(scaled, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(scaled, &info));
    BITMAP bm{};
    ASSERT_NE(GetObjectW(info.hbmColor, sizeof(bm), &bm), 0);
    EXPECT_EQ(bm.bmWidth, 20);
    (void)DeleteObject(info.hbmColor);
    (void)DeleteObject(info.hbmMask);
    (void)DestroyIcon(scaled);
    EXPECT_NE(GetProcAddress(controls, "ImageList_Draw"), nullptr);
    (void)FreeLibrary(controls);
}

TEST(PictureTest, MasksLetTheBackgroundThroughInIconsAndImageLists)
{
    // The left 8 columns are masked out and the right 8 are blue, which the points x = 2 and x =
    // 12 tell apart.
    const auto path = WriteFile(u"half.ico", Ico({IconImage(16, kBlue, true)}, {16}));
    const auto icon =
        static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(icon, nullptr) << GetLastError();
    CCanvas canvas(16, 16);
    ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.At(2, 8), kWhite);
    EXPECT_EQ(canvas.At(12, 8), kBlue);

    // A strip of two 8 x 8 images keyed on magenta.
    const HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 2, 2);
    ASSERT_NE(list, nullptr);
    CCanvas strip(16, 8);
    // The left image stays white; the right one is the key colour with a 2 x 2 red spot. The spot
    // at x = 10 in the strip is x = 2 within the second image.
    const RECT right{8, 0, 16, 8}, spot{10, 2, 12, 4};
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), key = CreateSolidBrush(RGB(255, 0, 255));
    (void)FillRect(strip.dc, &right, key);
    (void)FillRect(strip.dc, &spot, red);
    (void)SelectObject(strip.dc, strip.old);
    // The strip is taken out of its DC first, as a bitmap in use by a DC cannot be read by the
    // list. The answer is the index of the first image added, and a width of 16 gives two images.
    EXPECT_EQ(ImageList_AddMasked(list, strip.bitmap, RGB(255, 0, 255)), 0);
    (void)SelectObject(strip.dc, strip.bitmap);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_EQ(ImageList_AddIcon(list, icon), 2);
    // Replacing keeps the index and the count; the three images are the two of the strip and the
    // icon added after them.
    EXPECT_EQ(ImageList_ReplaceIcon(list, 0, icon), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    CCanvas target(8, 8);
    ASSERT_TRUE(ImageList_Draw(list, 1, target.dc, 0, 0, ILD_TRANSPARENT));
    // The key colour became mask, so the white of the target shows through, while the red spot is
    // drawn.
    EXPECT_EQ(target.At(0, 0), kWhite);
    EXPECT_EQ(target.At(2, 2), kRed);
    // Valid indices are 0 to 2.
    EXPECT_FALSE(ImageList_Draw(list, 3, target.dc, 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    (void)DeleteObject(red);
    (void)DeleteObject(key);
    (void)DestroyIcon(icon);
}
