// 1,000 strings added to a combo box beside the same strings pushed into a std::vector; 10,000
// characters typed into an edit beside one SetWindowTextW of the same text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuWindows.h"

namespace {

constexpr int kItems = 1000;
constexpr size_t kTyped = 10000;

// Gives "Paper 0" to "Paper 999". Both benchmarks build the list before their loops, so making the
// strings is not timed in either.
std::vector<std::u16string> ItemTexts()
{
    std::vector<std::u16string> texts;
    for (int i = 0; i < kItems; ++i) {
        std::u16string text = u"Paper ";
        for (char c : std::to_string(i))
            text += static_cast<char16_t>(c);
        texts.push_back(std::move(text));
    }
    return texts;
}

// A fresh machine with a visible top-level window holding one control of the class.
HWND MakeControl(LPCWSTR className, DWORD style)
{
    (void)QvEmu::UseFreshMachine();
    const HWND top = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                     nullptr, nullptr, nullptr, nullptr);
    // The menu parameter is the child's identifier, 1. Only the control is returned; the top-level
    // window is not handed to the caller.
    return CreateWindowExW(0, className, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 120, top,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(1)), nullptr, nullptr);
}

void ItemsIntoComboBox(benchmark::State& state)
{
    const std::vector<std::u16string> texts = ItemTexts();
    // No CBS_SORT, so strings are appended as they come and no sorting enters the time.
    const HWND combo = MakeControl(u"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL);
    // Emptying the list first keeps every pass at 1,000 items; otherwise the list would grow with
    // the iterations and later passes would measure a different size.
    for (auto _ : state) {
        (void)SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (const std::u16string& text : texts)
            (void)SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        benchmark::DoNotOptimize(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(ItemsIntoComboBox)->Unit(benchmark::kMillisecond);

// The baseline for the combo box. Each string is made from c_str(), so its length is found again,
// as a receiver of the bare pointer in CB_ADDSTRING must do. The vector is new on each pass and
// reserves nothing, so its growth is counted.
void SameStringsIntoVector(benchmark::State& state)
{
    const std::vector<std::u16string> texts = ItemTexts();
    for (auto _ : state) {
        std::vector<std::u16string> items;
        for (const std::u16string& text : texts)
            items.emplace_back(text.c_str());
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(SameStringsIntoVector)->Unit(benchmark::kMillisecond);

std::u16string TypedText()
{
    std::u16string text;
    // Repeats a to z: index 26 is 'a' again, and the last, 9999, is 'p' (9999 % 26 = 15).
    for (size_t i = 0; i < kTyped; ++i)
        text += static_cast<char16_t>(u'a' + i % 26);
    return text;
}

void CharactersTypedIntoEdit(benchmark::State& state)
{
    const std::u16string text = TypedText();
    // ES_AUTOHSCROLL lets the text run past the control's width of 200; without it a single-line
    // edit refuses what does not fit. The limit of 0 that follows lifts the length cap to its
    // maximum, and the focus is needed because typed keys go to the focused window.
    const HWND edit = MakeControl(u"Edit", ES_AUTOHSCROLL | WS_BORDER);
    (void)SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    (void)QvEmu::FocusWindow(edit);
    for (auto _ : state) {
        (void)SetWindowTextW(edit, u"");
        (void)QvEmu::TypeText(text);
        // The pump is part of the timed work, so that handling the typed input is counted and none
        // of it is left for the next pass.
        benchmark::DoNotOptimize(QvEmu::PumpMessages());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTyped));
}
BENCHMARK(CharactersTypedIntoEdit)->Unit(benchmark::kMillisecond);

// The peer of the typed text: the same characters in one call. No focus is set, as nothing goes
// through the keyboard.
void SameTextBySetWindowText(benchmark::State& state)
{
    const std::u16string text = TypedText();
    const HWND edit = MakeControl(u"Edit", ES_AUTOHSCROLL | WS_BORDER);
    (void)SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    // The edit is cleared before each call, as in the typed case, so both start from an empty
    // control.
    for (auto _ : state) {
        (void)SetWindowTextW(edit, u"");
        benchmark::DoNotOptimize(SetWindowTextW(edit, text.c_str()));
    }
    // Counts characters, not calls, so that the rate compares with typing's.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kTyped));
}
BENCHMARK(SameTextBySetWindowText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
