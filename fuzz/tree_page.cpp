// Fuzz target: OPTITEM arrays (record sizes, counts, types, Sel values, flags and levels) through
// the common UI's tree page in a sheet, with a callback that answers every action and changes
// items, and the user's acts on the items; the page's tree is checked after each act.
//
// Input: a count byte, then 16 bytes an item (its records), then the callback's answers and the
// user's acts as pairs of bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzFile.h"
#include "platform/WinPrsht.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuWindows.h"

namespace {

using QvFuzz::Require;

constexpr size_t kMaxItems = 64;
constexpr size_t kParams = 8; // options each item has room for
constexpr size_t kMaxActs = 200;

struct CReader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word() { return Byte() | (Byte() << 8u); }
};

// One item's records, all owned here; the fuzzer picks their sizes and counts.
struct CItemRecords
{
    OPTTYPE type{};
    OPTPARAM params[kParams]{};
    EXTCHKBOX check{};
    EXTPUSH push{};
};

WORD Size(uint8_t pick, WORD right)
{
    return (pick & 0x0F) == 0 ? static_cast<WORD>(right + (pick >> 4) - 8) : right;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)QvEmu::UseFreshMachine();
    CReader in{data, size};
    const size_t count = in.Byte() % (kMaxItems + 1);
    std::vector<OPTITEM> items(count);
    std::vector<CItemRecords> records(count);
    static const char16_t* kTexts[] = {u"One", u"Two", u"", u"Three"};
    for (size_t i = 0; i < count; ++i) {
        OPTITEM& item = items[i];
        CItemRecords& r = records[i];
        item.cbSize = Size(in.Byte(), sizeof(OPTITEM));
        item.Level = in.Byte();
        item.Flags = in.Word() & 0x7FF;
        item.Sel = static_cast<LONG>(static_cast<int8_t>(in.Byte()));
        item.pName = const_cast<LPWSTR>(kTexts[i % 4]);
        const uint8_t shape = in.Byte();
        if ((shape & 1) != 0) {
            r.type.cbSize = Size(in.Byte(), sizeof(OPTTYPE));
            r.type.Type = in.Byte() % 11;
            // A count past the room is only ever one the page refuses unread.
            const uint8_t c = in.Byte();
            r.type.Count = c == 0xFF ? 0x401 : static_cast<WORD>(c % (kParams + 1));
            r.type.pOptParam = (shape & 2) != 0 ? nullptr : r.params;
            for (size_t k = 0; k < kParams; ++k) {
                r.params[k].cbSize = k == 0 ? Size(in.Byte(), sizeof(OPTPARAM)) : sizeof(OPTPARAM);
                r.params[k].Flags = static_cast<BYTE>(k % 3 == 2 ? OPTPF_HIDE : 0);
                r.params[k].pData =
                    (k % 4 == 3) ? MAKEINTRESOURCEW(5) : const_cast<LPWSTR>(kTexts[k % 3]);
                r.params[k].IconID = 0;
                r.params[k].lParam = 20;
            }
            item.pOptType = &r.type;
        }
        r.check.cbSize = Size(in.Byte(), sizeof(EXTCHKBOX));
        r.check.pTitle = const_cast<LPWSTR>(u"Box");
        r.push.cbSize = sizeof(EXTPUSH);
        r.push.pTitle = const_cast<LPWSTR>(u"Push");
        if ((shape & 4) != 0)
            item.pExtPush = &r.push;
        else if ((shape & 8) != 0)
            item.pExtChkBox = &r.check;
    }

    QvEmu::CTreePageSource source;
    source.title = u"Fuzz";
    source.rootCaption = (count & 1) != 0 ? u"Root" : u"";
    source.items = items.data();
    source.count = count;
    source.mayChange = (count & 2) == 0;
    // The callback answers any action and may change any item's Sel and Flags (never its
    // records), as an owner may.
    size_t calls = 0;
    source.callback = [&](CPSUICBPARAM& call) -> LONG {
        Require(call.pOptItem == items.data() && call.cOptItem == count);
        Require(call.pCurItem >= items.data() && call.pCurItem < items.data() + count);
        if (++calls > 2000)
            return CPSUICB_ACTION_NONE;
        const uint8_t what = in.Byte();
        if ((what & 0x10) != 0 && count > 0) {
            OPTITEM& item = items[in.Byte() % count];
            item.Sel = static_cast<LONG>(static_cast<int8_t>(in.Byte()));
            item.Flags = (item.Flags ^ (in.Byte() & 0x3F)) | ((what & 0x20) ? OPTIF_CHANGED : 0);
        }
        return static_cast<LONG>(what % 6);
    };
    const HPROPSHEETPAGE page = QvEmu::CreateTreePage(std::move(source));
    if (page == nullptr) {
        Require(!QvEmu::TreeItemsValid(items.data(), count));
        return 0;
    }
    Require(QvEmu::TreeItemsValid(items.data(), count));

    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.nPages = 1;
    HPROPSHEETPAGE pages[1] = {page};
    header.phpage = pages;
    int turns = 0;
    QvEmu::SetModalLoopHook([&](HWND sheet) {
        if (turns++ > 0) {
            (void)EndDialog(sheet, 0);
            return;
        }
        const HWND window = QvEmu::ReadSheet(sheet).pages[0];
        Require(window != nullptr);
        for (size_t act = 0; act < kMaxActs && in.at < in.size; ++act) {
            const uint8_t kind = in.Byte();
            const size_t item = count > 0 ? in.Byte() % (count + 1) : 0;
            const LONG sel = static_cast<LONG>(static_cast<int8_t>(in.Byte()));
            switch (kind % 7) {
            case 0:
                (void)QvEmu::ChangeTreePageItem(window, item, sel);
                break;
            case 1:
                (void)QvEmu::PushTreePageItem(window, item);
                break;
            case 2:
                (void)QvEmu::PushTreePageExtension(window, item);
                break;
            case 3:
                (void)QvEmu::ToggleTreePageCheck(window, item);
                break;
            case 4:
                (void)QvEmu::FocusTreePageItem(window, item);
                break;
            case 5:
                (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Apply);
                break;
            default:
                (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Ok);
                break;
            }
            if (!QvEmu::ReadSheet(sheet).known)
                return;
            // Each item shown is in the tree once; a hidden one is not shown.
            const HWND tree = QvEmu::TreePageTree(window);
            const size_t shown = QvEmu::TreeItems(tree).size();
            size_t listed = 0;
            for (size_t i = 0; i < count; ++i)
                listed += QvEmu::TreePageItem(window, i) != nullptr ? 1 : 0;
            Require(listed + ((count & 1) != 0 ? 1 : 0) == shown);
        }
    });
    (void)PropertySheetW(&header);
    QvEmu::SetModalLoopHook(nullptr);
    return 0;
}
