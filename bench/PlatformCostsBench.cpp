// A 60-control dialog's snapshot written as a PNG beside a plain zlib writer of the same pixels
// (its RGB rows deflated at zlib's default level into a file); a character typed and taken back
// in a single-line edit holding 100 characters beside one holding 10,000; DrawTextW's word breaks
// of 1,000 strings (DT_CALCRECT: breaking, not drawing) beside GetTextExtentPoint32W on them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuPicture.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuWindows.h"

namespace {

// TRUE for WM_INITDIALOG leaves the initial focus to the dialog manager; FALSE hands every other
// message to the default handling.
INT_PTR CALLBACK Plain(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Sixty labels, check boxes and push buttons in three columns, as a snapshot.
QvEmu::CPicture DialogPicture()
{
    (void)QvEmu::UseFreshMachine();
    std::string source = "dialog 1\n  caption \"Bench\"\n  font 8 \"MS Shell Dlg\"\n"
                         "  rect 0 0 330 260\n  style DS_SETFONT WS_POPUP WS_CAPTION WS_SYSMENU\n";
    for (int i = 0; i < 60; ++i) {
        // Twenty rows of three: item 0 is a label at 5, 5, item 1 a check box at 113, 5, item 2 a
        // push button at 221, 5, and item 3 starts the next row at 5, 17.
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
    // Each failure on the way returns an empty picture, which both PNG benchmarks test with
    // Empty() before they start timing.
    if (!QvEmu::CompileResourceSource(source, "/nonexistent", builder, error) ||
        !builder.Save(u"C:\\Bench\\paint.dll"))
        return {};
    const HMODULE module =
        LoadLibraryExW(u"C:\\Bench\\paint.dll", nullptr,
                       LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    const HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(1), nullptr, Plain, 0);
    if (dialog == nullptr)
        return {};
    // The picture is held by value, so the dialog can be destroyed before the pixels are used.
    QvEmu::CPicture picture = QvEmu::SnapshotWindow(dialog);
    (void)DestroyWindow(dialog);
    return picture;
}

// The two writers use different names in the temporary directory, and each removes its own file at
// the end.
std::filesystem::path OutFile(const char* name)
{
    return std::filesystem::temp_directory_path() / name;
}

// Every pass encodes the same picture and overwrites the same file, so the time covers encoding
// and file output. The "bytes" counter allows the size to be compared with the plain zlib result.
void DialogPngBySavePng(benchmark::State& state)
{
    const QvEmu::CPicture picture = DialogPicture();
    if (picture.Empty()) {
        state.SkipWithError("no dialog");
        return;
    }
    const auto file = OutFile("qvpf-bench-dialog.png");
    for (auto _ : state)
        if (!QvEmu::SavePng(picture, file))
            state.SkipWithError("not written");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(DialogPngBySavePng)->Unit(benchmark::kMillisecond);

// The yardstick: the same pixels as PNG rows (a filter byte, then RGB) deflated by zlib alone.
void SamePixelsByPlainZlib(benchmark::State& state)
{
    const QvEmu::CPicture picture = DialogPicture();
    if (picture.Empty()) {
        state.SkipWithError("no dialog");
        return;
    }
    const auto file = OutFile("qvpf-bench-dialog.z");
    std::vector<Bytef> rows;
    std::vector<Bytef> packed;
    for (auto _ : state) {
        // Building the rows is timed as well, because a PNG writer has to do it too; clear() keeps
        // the storage from the pass before.
        rows.clear();
        for (int y = 0; y < picture.height; ++y) {
            // Filter type 0 means the row is stored as it is, so zlib gets the raw colours without
            // any prediction.
            rows.push_back(0);
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t p = picture.At(x, y);
                // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7, and the cast drops
                // whatever lies above: 0x00C08040 becomes C0, 80, 40.
                rows.push_back(static_cast<Bytef>(p >> 16));
                rows.push_back(static_cast<Bytef>(p >> 8));
                rows.push_back(static_cast<Bytef>(p));
            }
        }
        // compressBound gives the largest size the result can have. compress2 then lowers size to
        // the real length, which is why fwrite takes size and not packed.size().
        uLongf size = compressBound(static_cast<uLong>(rows.size()));
        packed.resize(size);
        (void)compress2(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()),
                        Z_DEFAULT_COMPRESSION);
        FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr) {
            state.SkipWithError("not written");
            break;
        }
        (void)std::fwrite(packed.data(), 1, size, out);
        (void)std::fclose(out);
    }
    // Read after the loop has closed the file and before it is removed.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(SamePixelsByPlainZlib)->Unit(benchmark::kMillisecond);

// One character typed at the end of an edit already holding state.range(0) characters, and
// taken back by a backspace: the length stays, so each iteration costs the same.
void CharacterTypedIntoEditHolding(benchmark::State& state)
{
    (void)QvEmu::UseFreshMachine();
    const HWND top = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                     nullptr, nullptr, nullptr, nullptr);
    // ES_AUTOHSCROLL lets the text run past the 200 pixels of the control; a single-line edit
    // without it accepts no typing beyond its width.
    const HWND edit = CreateWindowExW(
        0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | WS_BORDER, 10, 10, 200, 24, top,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(1)), nullptr, nullptr);
    (void)SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    std::u16string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += static_cast<char16_t>(u'a' + i % 26);
    (void)SetWindowTextW(edit, text.c_str());
    (void)QvEmu::FocusWindow(edit);
    (void)SendMessageW(edit, EM_SETSEL, text.size(), text.size());
    // The caret was put behind the last character, and the typed character followed by its
    // backspace leaves it there, so every pass starts from the same state.
    for (auto _ : state) {
        (void)QvEmu::TypeText(u"x\b");
        benchmark::DoNotOptimize(QvEmu::PumpMessages());
    }
    // Two per iteration, the character and the backspace, so the rate counts keystrokes.
    state.SetItemsProcessed(state.iterations() * 2);
    (void)DestroyWindow(top);
}
// Runs the function twice, with 100 and with 10,000 characters; the ratio of the two times shows
// how the cost of a keystroke grows with the length of the text.
BENCHMARK(CharacterTypedIntoEditHolding)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Sentences of 14 words, each paragraph broken into three or four lines of 150 pixels.
std::vector<std::u16string> Sentences()
{
    // Only the letter changes, and it repeats after 26 strings, so every string has the same
    // number of characters.
    std::vector<std::u16string> out;
    for (int i = 0; i < 1000; ++i)
        out.push_back(u"Print on both sides of paper number " +
                      std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                      u" with staples at the top left corner");
    return out;
}

// A memory DC with 8-point DejaVu Sans selected.
struct CTextDc
{
    // No bitmap is selected: the benchmarks on this DC only measure text, and for that the 1 by 1
    // bitmap of a new memory DC is enough.
    CTextDc()
    {
        (void)QvEmu::UseFreshMachine();
        screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        LOGFONTW lf{};
        // Negative means character height: 8 * 96 / 72 = 10.67, rounded to 11 pixels.
        lf.lfHeight = -11;
        const std::u16string face = u"DejaVu Sans";
        // The zeros of lf{} terminate the name, as the copied range does not include a terminator.
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font = CreateFontIndirectW(&lf);
        old = SelectObject(dc, font);
    }
    // The font is selected out before it is deleted, and the DC goes before the screen DC it was
    // made from.
    ~CTextDc()
    {
        (void)SelectObject(dc, old);
        (void)DeleteObject(font);
        (void)DeleteDC(dc);
        (void)ReleaseDC(nullptr, screen);
    }
    HDC screen, dc;
    HFONT font;
    HGDIOBJ old;
};

void WordBreaksOfAThousandStrings(benchmark::State& state)
{
    CTextDc t;
    const auto strings = Sentences();
    for (auto _ : state)
        for (const auto& s : strings) {
            // DT_CALCRECT writes the computed rectangle back into r, so each string needs a fresh
            // one; a reused r would carry the previous result into the next call.
            RECT r{0, 0, 150, 200};
            benchmark::DoNotOptimize(DrawTextW(t.dc, s.c_str(), static_cast<int>(s.size()), &r,
                                               DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT));
        }
}
BENCHMARK(WordBreaksOfAThousandStrings)->Unit(benchmark::kMillisecond);

// The lower bound for the benchmark above: the same strings measured whole, with no search for
// breaks.
void ExtentsOfTheSameStrings(benchmark::State& state)
{
    CTextDc t;
    const auto strings = Sentences();
    for (auto _ : state)
        for (const auto& s : strings) {
            SIZE size{};
            benchmark::DoNotOptimize(
                GetTextExtentPoint32W(t.dc, s.c_str(), static_cast<int>(s.size()), &size));
        }
}
BENCHMARK(ExtentsOfTheSameStrings)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
