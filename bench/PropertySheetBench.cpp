// A three-page sheet opened (every page shown once) and closed with OK, beside the same three
// pages made by CreateDialogIndirectParamW alone; a tree page of 500 OPTITEM records shown in a
// sheet, beside a plain tree view given the same texts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/WinMemory.h"
#include "platform/WinPrsht.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuWindows.h"

namespace {

// Each heading is a record too: 50 * (1 + 9) = 500.
constexpr int kHeadings = 50;
constexpr int kPerHeading = 9; // 50 headings with 9 items each: 500 items

// A page template in words: a DLGTEMPLATE of a child control page with two check boxes.
HGLOBAL PageTemplate()
{
    // Built in words, so an even length means the next word lies on a DWORD boundary of the block.
    std::vector<WORD> t;
    // Low word first, the little-endian layout of a DWORD in memory.
    auto dword = [&](DWORD v) {
        t.push_back(static_cast<WORD>(v & 0xFFFF));
        t.push_back(static_cast<WORD>(v >> 16));
    };
    auto text = [&](const char16_t* s) {
        for (; *s != 0; ++s)
            t.push_back(*s);
        t.push_back(0);
    };
    // Each control record must start on a DWORD boundary. The header takes 30 words, so the first
    // control needs no padding; it ends at word 49, and one zero word moves the second to word 50.
    auto align = [&] {
        if (t.size() % 2 != 0)
            t.push_back(0);
    };
    dword(WS_CHILD | DS_CONTROL | DS_SETFONT);
    dword(0);
    // Two controls, position 0,0, size 212 by 120 dialog units, then no menu and the default
    // dialog class. The leading 2 must match the number of controls the loop below writes.
    t.insert(t.end(), {2, 0, 0, 212, 120, 0, 0});
    text(u"Page");
    // DS_SETFONT in the style makes the point size and face name compulsory here; without them the
    // first control would be read as font data.
    t.push_back(8);
    text(u"MS Shell Dlg");
    for (WORD i = 0; i < 2; ++i) {
        align();
        dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
        dword(0);
        // Position, size and identifier: the boxes stand at y 7 and 21 with identifiers 100 and
        // 101.
        t.insert(t.end(), {7, static_cast<WORD>(7 + 14 * i), 100, 10, static_cast<WORD>(100 + i)});
        // 0xFFFF announces a class atom instead of a class name, and 0x0080 is the button class.
        t.insert(t.end(), {0xFFFF, 0x0080});
        text(u"Option");
        // No creation data follows the control.
        t.push_back(0);
    }
    // With GMEM_FIXED the handle is itself the address, so it can be copied into and later passed
    // directly as the template. The caller frees it with GlobalFree.
    const HGLOBAL memory = GlobalAlloc(GMEM_FIXED, t.size() * sizeof(WORD));
    std::memcpy(memory, t.data(), t.size() * sizeof(WORD));
    return memory;
}

INT_PTR CALLBACK PlainPage(HWND, UINT message, WPARAM, LPARAM)
{
    // TRUE lets the dialog manager set the focus; FALSE leaves other messages to its default
    // handling.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

std::u16string Numbered(const char16_t* stem, int i)
{
    std::u16string text = stem;
    for (char c : std::to_string(i))
        text += static_cast<char16_t>(c);
    return text;
}

void ThreePageSheet(benchmark::State& state)
{
    (void)QvEmu::UseFreshMachine();
    const HGLOBAL memory = PageTemplate();
    // The three pages share one template block, which has to stay allocated until the last sheet
    // has closed.
    PROPSHEETPAGEW pages[3]{};
    for (PROPSHEETPAGEW& p : pages) {
        p.dwSize = sizeof(p);
        // Makes the sheet read pResource, a template in memory, instead of a resource name.
        p.dwFlags = PSP_DLGINDIRECT;
        p.pResource = memory;
        p.pfnDlgProc = PlainPage;
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    // Says that ppsp holds page structures. TreePage500 leaves the flag out because it passes page
    // handles.
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.pszCaption = u"Bench";
    header.nPages = 3;
    header.ppsp = pages;
    // Plays the user inside the modal call. Page 0 is shown on opening, so only 1 and 2 are
    // selected; OK then closes the sheet and lets PropertySheetW return.
    QvEmu::SetModalLoopHook([](HWND sheet) {
        for (int i = 1; i < 3; ++i)
            (void)SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
        (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Ok);
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertySheetW(&header));
    // Taken off so that the hook does not act on the sheets of a later benchmark.
    QvEmu::SetModalLoopHook(nullptr);
    (void)GlobalFree(memory);
}
BENCHMARK(ThreePageSheet)->Unit(benchmark::kMicrosecond);

void ThreeDialogsAlone(benchmark::State& state)
{
    (void)QvEmu::UseFreshMachine();
    const HGLOBAL memory = PageTemplate();
    // The template has WS_CHILD, so the pages need a parent window. It is made once, outside the
    // timing.
    const HWND top = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 440, 340, nullptr, nullptr,
                                     nullptr, nullptr);
    for (auto _ : state) {
        // All three pages exist together before the first is destroyed. The template lacks
        // WS_VISIBLE and nothing shows them, so creation and destruction alone are timed.
        HWND made[3];
        for (HWND& page : made)
            page = CreateDialogIndirectParamW(nullptr, memory, top, PlainPage, 0);
        for (HWND page : made)
            (void)DestroyWindow(page);
    }
    (void)DestroyWindow(top);
    (void)GlobalFree(memory);
}
BENCHMARK(ThreeDialogsAlone)->Unit(benchmark::kMicrosecond);

// The records point into names, options and type of the same object, so it must stay where it was
// built and names must not change afterwards.
struct CTreeTexts
{
    CTreeTexts()
    {
        // Each heading is followed directly by its nine items: heading 2 is record 20, and records
        // 21 to 29 are "Option 18" to "Option 26".
        for (int h = 0; h < kHeadings; ++h) {
            names.push_back(Numbered(u"Feature ", h));
            for (int i = 0; i < kPerHeading; ++i)
                names.push_back(Numbered(u"Option ", h * kPerHeading + i));
        }
        options[0] = {sizeof(OPTPARAM), 0, 0, const_cast<LPWSTR>(u"Off"), 0, 0, {}};
        options[1] = {sizeof(OPTPARAM), 0, 0, const_cast<LPWSTR>(u"On"), 0, 0, {}};
        type.cbSize = sizeof(OPTTYPE);
        type.Type = TVOT_COMBOBOX;
        type.Count = 2;
        type.pOptParam = options;
        items.resize(names.size());
        // Runs only when names is complete, because growing the vector could move the strings and
        // leave pName dangling.
        for (size_t i = 0; i < names.size(); ++i) {
            OPTITEM& item = items[i];
            item.cbSize = sizeof(OPTITEM);
            // True for records 0, 10, 20 up to 490.
            const bool heading = i % (kPerHeading + 1) == 0;
            item.Level = heading ? 1 : 2;
            item.pName = names[i].data();
            // A heading has no value to choose. PlainTree500 uses the null type to tell which
            // texts get a value.
            item.pOptType = heading ? nullptr : &type;
            item.Flags = OPTIF_CALLBACK;
        }
    }
    std::vector<std::u16string> names;
    OPTPARAM options[2]{};
    OPTTYPE type{};
    std::vector<OPTITEM> items;
};

void TreePage500(benchmark::State& state)
{
    (void)QvEmu::UseFreshMachine();
    CTreeTexts texts;
    // Cancel is pressed as soon as the modal loop runs, so nothing but showing the page and
    // closing it happens in between.
    QvEmu::SetModalLoopHook(
        [](HWND sheet) { (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Cancel); });
    for (auto _ : state) {
        // Built anew each time: the source is moved into the page, and a property sheet destroys
        // its pages when it closes. Making the page is thus part of the measured time.
        QvEmu::CTreePageSource source;
        source.title = u"Advanced";
        source.items = texts.items.data();
        source.count = texts.items.size();
        source.callback = [](CPSUICBPARAM&) -> LONG { return CPSUICB_ACTION_NONE; };
        HPROPSHEETPAGE page = QvEmu::CreateTreePage(std::move(source));
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof(header);
        header.nPages = 1;
        header.phpage = &page;
        benchmark::DoNotOptimize(PropertySheetW(&header));
    }
    QvEmu::SetModalLoopHook(nullptr);
}
BENCHMARK(TreePage500)->Unit(benchmark::kMicrosecond);

void PlainTree500(benchmark::State& state)
{
    (void)QvEmu::UseFreshMachine();
    CTreeTexts texts;
    // Registers the tree view class, which must exist before the first CreateWindowExW that names
    // it.
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_TREEVIEW_CLASSES};
    (void)InitCommonControlsEx(&init);
    const HWND top = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 440, 340, nullptr, nullptr,
                                     nullptr, nullptr);
    for (auto _ : state) {
        const HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"",
                                          WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, 10,
                                          10, 400, 300, top, nullptr, nullptr, nullptr);
        // Reset for each tree, since item handles from the destroyed one are no longer valid.
        HTREEITEM parent = TVI_ROOT;
        for (size_t i = 0; i < texts.items.size(); ++i) {
            // A copy, because pszText is writable and the value is appended. The control keeps its
            // own text, so the string may end with this pass.
            std::u16string text = texts.names[i];
            // Adds the value a tree page would show: the selection is zero-initialised, and
            // parameter 0 is "Off".
            if (texts.items[i].pOptType != nullptr)
                text += u": Off";
            TVINSERTSTRUCTW in{};
            // Relies on each heading coming before its items: level 2 goes under the heading
            // inserted last.
            in.hParent = texts.items[i].Level == 1 ? TVI_ROOT : parent;
            in.hInsertAfter = TVI_LAST;
            in.item.mask = TVIF_TEXT | TVIF_PARAM;
            in.item.pszText = text.data();
            in.item.lParam = static_cast<LPARAM>(i);
            const auto item = reinterpret_cast<HTREEITEM>(
                SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
            if (texts.items[i].Level == 1)
                parent = item;
        }
        // Expanding waits until all items are in, because an item without children cannot be
        // expanded.
        for (HTREEITEM item : QvEmu::TreeItems(tree))
            (void)SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        (void)DestroyWindow(tree);
    }
    (void)DestroyWindow(top);
}
BENCHMARK(PlainTree500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
