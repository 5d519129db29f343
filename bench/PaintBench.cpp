// A snapshot of a 60-control dialog through the painting cycle, beside the same rectangles and
// texts painted with the GDI front on a memory DC; DrawTextW with DT_WORDBREAK on 1,000 strings,
// beside GetTextExtentPoint32W on them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuWindows.h"

namespace {

constexpr int kControls = 60;
constexpr int kStrings = 1000;

// TRUE for WM_INITDIALOG lets the dialog manager set the default focus; FALSE for the rest leaves
// each message to the default dialog handling.
INT_PTR CALLBACK Plain(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Sixty labels, check boxes and push buttons in three columns.
HWND SixtyControlDialog()
{
    (void)QvEmu::UseFreshMachine();
    std::string source = "dialog 1\n  caption \"Bench\"\n  font 8 \"MS Shell Dlg\"\n"
                         "  rect 0 0 330 260\n  style DS_SETFONT WS_POPUP WS_CAPTION WS_SYSMENU\n";
    for (int i = 0; i < kControls; ++i) {
        // The controls fill the grid row by row. The last one, i = 59, lands in column 2, row 19,
        // at x = 5 + 2 * 108 = 221 and y = 5 + 19 * 12 = 233; with its size of 100 by 11 it ends
        // at 321, 244, inside the 330 by 260 dialog.
        const int column = i % 3, row = i / 3;
        const char* kind = column == 0 ? "Static" : "Button";
        const char* style = column == 0   ? "SS_LEFT"
                            : column == 1 ? "BS_AUTOCHECKBOX"
                                          : "BS_PUSHBUTTON";
        source += "  item " + std::to_string(100 + i) + " " + kind + " \"Item " +
                  std::to_string(i) + "\" " + std::to_string(5 + column * 108) + " " +
                  std::to_string(5 + row * 12) + " 100 11 " + style + "\n";
    }
    source += "end\n";
    QvEmu::CResourceModuleBuilder builder;
    std::string error;
    // The || keeps Save from running on a source that did not compile. A failure of either returns
    // null, which both callers turn into a skipped benchmark.
    if (!QvEmu::CompileResourceSource(source, "/nonexistent", builder, error) ||
        !builder.Save(u"C:\\Bench\\paint.dll"))
        return nullptr;
    const HMODULE module =
        LoadLibraryExW(u"C:\\Bench\\paint.dll", nullptr,
                       LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    // The dialog is modeless, so the call returns at once and needs no message loop; the caller
    // owns the window and destroys it.
    return CreateDialogParamW(module, MAKEINTRESOURCEW(1), nullptr, Plain, 0);
}

// The dialog is built once, ahead of the loop, so only the snapshots are timed.
void SnapshotOfASixtyControlDialog(benchmark::State& state)
{
    const HWND dialog = SixtyControlDialog();
    if (dialog == nullptr) {
        state.SkipWithError("no dialog");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(QvEmu::SnapshotWindow(dialog).pixels.data());
    (void)DestroyWindow(dialog);
}
BENCHMARK(SnapshotOfASixtyControlDialog)->Unit(benchmark::kMillisecond);

// Positions and texts are collected from the real dialog before the loop, which leaves nothing but
// GDI calls in the timed part.
void TheSameRectanglesOnAMemoryDc(benchmark::State& state)
{
    const HWND dialog = SixtyControlDialog();
    if (dialog == nullptr) {
        state.SkipWithError("no dialog");
        return;
    }
    RECT frame{};
    (void)GetWindowRect(dialog, &frame);
    struct CItem
    {
        RECT r;
        std::u16string text;
    };
    std::vector<CItem> items;
    // GW_CHILD gives the first child and GW_HWNDNEXT its siblings, so the walk covers the direct
    // children of the dialog.
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        (void)GetWindowRect(c, &r);
        // The longest text, such as "Item 59", has 7 characters, so 32 with the terminator cut
        // nothing off.
        char16_t text[32]{};
        (void)GetWindowTextW(c, text, 32);
        // GetWindowRect answers in screen coordinates, while the bitmap starts at 0, 0. With a
        // frame at left 100, a control at left 110 is stored at 10.
        items.push_back({RECT{r.left - frame.left, r.top - frame.top, r.right - frame.left,
                              r.bottom - frame.top},
                         text});
    }
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome 1 by 1
    // bitmap; one made compatible with that would be monochrome too.
    const HBITMAP bitmap =
        CreateCompatibleBitmap(screen, frame.right - frame.left, frame.bottom - frame.top);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    // The font belongs to the dialog: it is selected out again but not deleted here, and the
    // dialog is destroyed only after the DC has let go of it.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    const HGDIOBJ oldFont = SelectObject(dc, font);
    const HBRUSH face = CreateSolidBrush(RGB(192, 192, 192));
    const RECT all{0, 0, frame.right - frame.left, frame.bottom - frame.top};
    for (auto _ : state) {
        (void)FillRect(dc, &all, face);
        // One pass makes 61 fills and 60 text calls: the whole frame first, then a fill and a
        // clipped text for each control.
        for (const CItem& item : items) {
            (void)FillRect(dc, &item.r, face);
            (void)ExtTextOutW(dc, item.r.left, item.r.top, ETO_CLIPPED, &item.r, item.text.c_str(),
                              static_cast<UINT>(item.text.size()), nullptr);
        }
    }
    (void)SelectObject(dc, oldFont);
    (void)SelectObject(dc, old);
    (void)DeleteObject(face);
    (void)DeleteObject(bitmap);
    (void)DeleteDC(dc);
    (void)ReleaseDC(nullptr, screen);
    (void)DestroyWindow(dialog);
}
BENCHMARK(TheSameRectanglesOnAMemoryDc)->Unit(benchmark::kMillisecond);

// The letter runs from A to Z and starts again, so the 1,000 strings hold 26 different texts of
// equal length.
std::vector<std::u16string> Strings()
{
    std::vector<std::u16string> out;
    for (int i = 0; i < kStrings; ++i)
        out.push_back(u"Print on both sides of paper number " +
                      std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                      u" with staples at the top left corner");
    return out;
}

// Owns the DC, bitmap and font of one text benchmark. The constructor starts a fresh machine, so
// no handle obtained earlier should be used after it.
struct CTextDc
{
    CTextDc()
    {
        (void)QvEmu::UseFreshMachine();
        screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 200, 200);
        old = SelectObject(dc, bitmap);
        LOGFONTW lf{};
        // A negative height asks for the character height without internal leading. 8 points at 96
        // DPI are 8 * 96 / 72 = 10.67, rounded to 11 pixels.
        lf.lfHeight = -11;
        const std::u16string face = u"DejaVu Sans";
        // The copy brings no terminator; the zeros of lf{} behind the 11 characters supply it.
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font = CreateFontIndirectW(&lf);
        oldFont = SelectObject(dc, font);
    }
    // The old objects go back into the DC first, since a bitmap or font should not be deleted
    // while it is selected.
    ~CTextDc()
    {
        (void)SelectObject(dc, oldFont);
        (void)SelectObject(dc, old);
        (void)DeleteObject(font);
        (void)DeleteObject(bitmap);
        (void)DeleteDC(dc);
        (void)ReleaseDC(nullptr, screen);
    }
    HDC screen, dc;
    HBITMAP bitmap;
    HGDIOBJ old, oldFont;
    HFONT font;
};

void DrawTextWordBreakOnAThousandStrings(benchmark::State& state)
{
    CTextDc t;
    const auto strings = Strings();
    for (auto _ : state)
        for (const auto& s : strings) {
            // 150 pixels are narrower than the sentence at this font size, so DrawTextW has to
            // look for line breaks.
            RECT r{0, 0, 150, 200};
            benchmark::DoNotOptimize(DrawTextW(t.dc, s.c_str(), static_cast<int>(s.size()), &r,
                                               DT_WORDBREAK | DT_NOPREFIX));
        }
}
BENCHMARK(DrawTextWordBreakOnAThousandStrings)->Unit(benchmark::kMillisecond);

// Measures each string as a single line, without breaks or drawing, on the same kind of DC: the
// baseline for the word-break figure.
void TextExtentOfAThousandStrings(benchmark::State& state)
{
    CTextDc t;
    const auto strings = Strings();
    for (auto _ : state)
        for (const auto& s : strings) {
            SIZE size{};
            benchmark::DoNotOptimize(
                GetTextExtentPoint32W(t.dc, s.c_str(), static_cast<int>(s.size()), &size));
        }
}
BENCHMARK(TextExtentOfAThousandStrings)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
