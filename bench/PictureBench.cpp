// A 400 x 300 picture control painted at 144 DPI (loaded, masked, composed at 96 DPI and
// enlarged) beside one StretchBlt of the same bitmap to the same size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ui/controls/CBitmapCtrl.h"
#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuWindows.h"

namespace {

// A row takes 400 * 3 = 1200 bytes, a multiple of 4, so PictureBytes() needs no padding. A width
// without this property would need its rows filled up to the next multiple of 4.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kPictureId = 1;

// A packed 24-bit DIB: bands of colour with a magenta square for the transparent pixels.
std::vector<std::byte> PictureBytes()
{
    std::vector<std::byte> dib;
    // Writes the low bytes of a value, lowest first, as a DIB stores them: put(400, 4) appends 90
    // 01 00 00 in hexadecimal.
    const auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            dib.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
    };
    // A BITMAPINFOHEADER: its size of 40, width, height, one plane, 24 bits, then six zero fields,
    // the first meaning no compression. No file header precedes it, since a bitmap resource goes
    // without one.
    put(40, 4);
    put(kWidth, 4);
    put(kHeight, 4);
    put(1, 2);
    put(24, 2);
    for (int i = 0; i < 6; ++i)
        put(0, 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A square of 100 by 100 from x = 150 and y = 100. A positive height stores rows
            // bottom up, but the square is centred in the 300 rows and looks the same either way.
            const bool hole = x >= 150 && x < 250 && y >= 100 && y < 200;
            // Four bands of 100 pixels multiply the base colour by 1 to 4; the largest, 0x810180,
            // still fits into three bytes.
            put(hole ? 0xFF00FF : 0x204060u * static_cast<uint32_t>(1 + x / 100), 3);
        }
    return dib;
}

// The control over one picture of a module of its own, on a window of the bench.
class CBenchPicture : public Qvpf::CBitmapCtrl
{
public:
    CBenchPicture(HWND dialog, HWND window, HMODULE module)
        : CBitmapCtrl(nullptr, nullptr, dialog, "BMP_Bench"), m_dialog(dialog), m_window(window),
          m_module(module)
    {}
    [[nodiscard]] HWND GetDialogWindow() const override { return m_dialog; }
    [[nodiscard]] HWND GetControlWindow() const override { return m_window; }
    int32_t GetPictureId() override { return kPictureId; }
    HMODULE FindPictureModule(int32_t /*id*/) override { return m_module; }
    bool IsImageMixed() override { return false; }

private:
    HWND m_dialog;
    HWND m_window;
    HMODULE m_module;
};

// Sets up machine, DPI, picture module and windows in that order, so the windows are created with
// 144 DPI already in force.
struct CBenchPage
{
    CBenchPage()
    {
        (void)QvEmu::UseFreshMachine();
        (void)QvEmu::SetScreenDpi(144);
        QvEmu::CResourceModuleBuilder builder;
        const std::vector<std::byte> bytes = PictureBytes();
        (void)builder.AddResource(RT_BITMAP, MAKEINTRESOURCEW(kPictureId), 0x0409, bytes);
        (void)builder.Save(u"C:\\bench\\Pictures.dll");
        module = LoadLibraryW(u"C:\\bench\\Pictures.dll");
        dialog = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr,
                                 nullptr, nullptr, nullptr);
        window = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, dialog,
                                 nullptr, nullptr, nullptr);
    }
    HMODULE module = nullptr;
    HWND dialog = nullptr;
    HWND window = nullptr;
};

void PictureControlPaintAt144Dpi(benchmark::State& state)
{
    CBenchPage page;
    CBenchPicture control(page.dialog, page.window, page.module);
    const std::vector<Qvpf::CPictureEntry> pictures{{kPictureId, 0, 0, 1}};
    const HDC dc = GetDC(page.window);
    for (auto _ : state)
        control.DrawPictures(dc, pictures);
    (void)ReleaseDC(page.window, dc);
    // Checked after the loop: 400 * 144 / 96 = 600, so any other width means the enlarging path
    // was not what got measured.
    if (control.GetPictureScreenSize().cx != kWidth * 3 / 2)
        state.SkipWithError("the picture was not drawn at 144 DPI");
}
BENCHMARK(PictureControlPaintAt144Dpi)->Unit(benchmark::kMillisecond);

void OneStretchBltOfThePicture(benchmark::State& state)
{
    CBenchPage page;
    // Zero sizes without LR_DEFAULTSIZE keep the picture's own 400 by 300, and without LR_SHARED
    // the bitmap belongs to this function, which deletes it.
    const auto bitmap = static_cast<HBITMAP>(
        LoadImageW(page.module, MAKEINTRESOURCEW(kPictureId), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    const HDC dc = GetDC(page.window);
    const HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    // The target is 600 by 450, the size the control reaches at 144 DPI; loading is left out of
    // the timing.
    for (auto _ : state)
        benchmark::DoNotOptimize(StretchBlt(dc, 0, 0, kWidth * 3 / 2, kHeight * 3 / 2, memory, 0, 0,
                                            kWidth, kHeight, SRCCOPY));
    (void)SelectObject(memory, old);
    (void)DeleteDC(memory);
    (void)DeleteObject(bitmap);
    (void)ReleaseDC(page.window, dc);
}
BENCHMARK(OneStretchBltOfThePicture)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
