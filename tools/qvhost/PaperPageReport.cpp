// qvhost's run of the sample's paper page: its controls as the sheet binds them, the tray list
// picked as a user picks it, and the job-type dialog cancelled.
#include "tools/qvhost/PaperPageReport.h"

#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/interfaces/IDataMgr.h"
#include "core/util/TextConvert.h"
#include "ui/controls/CComboBox_InputBinAndPaperInfo.h"
#include "ui/controls/CCtrlBase.h"
#include "ui/controls/CDspInfo.h"
#include "ui/sheet/CDspBasic.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/WinPrsht.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuUiDriver.h"
#include "platform/emu/EmuWindows.h"
#include "tools/qvhost/ClassName.h"
#include "tools/qvhost/SampleUiDriver.h"
#include "tools/sample/SamplePrinter.h"

namespace QvHost {
namespace {

// These layout names are compared exactly, the pages' with GetLayoutName and the controls' with
// GetName, so a spelling that differs from the layout makes the lookup answer null.
constexpr const char* kPaperPage = "TAB_T016_TrayOutput";
constexpr const char* kTrayList = "CMB_T016_InputBin";
constexpr const char* kBasicPage = "TAB_T013_Basic";
constexpr const char* kJobTypeButton = "BTN_T013_JobTypeSetup";
constexpr int kJobTypeCombo = 4021; // DLG_D002_SecurePrint's job-type item
constexpr const char* kGraphicsPage = "TAB_T005_Graphics";

// The display behind the page of the sheet whose layout name is `name`, that page shown; null
// when the sheet has no such page. The core's tree page keeps no display of ours.
const Qvpf::CDspBasic* ShowPageNamed(HWND sheet, const std::string& name)
{
    // Only the tab count is taken up front. The page's window is read again after each pick,
    // because a property sheet creates a page's window when the page is first shown. Every page
    // before the wanted one is therefore shown on the way, and after a null answer the last page
    // that could be picked stays current.
    const size_t tabs = QvEmu::ReadSheet(sheet).tabs.size();
    for (size_t i = 0; i < tabs; ++i) {
        if (!QvEmu::PickSheetPage(sheet, static_cast<int>(i)))
            continue;
        const HWND page = QvEmu::ReadSheet(sheet).pages[i];
        if (page == nullptr || QvEmu::TreePageTree(page) != nullptr)
            continue;
        // The tree page has to be ruled out before this cast: the value in DWLP_USER is used as a
        // display pointer without a check, and only a null is caught.
        const auto* display =
            reinterpret_cast<const Qvpf::CDspBase*>(GetWindowLongPtrW(page, DWLP_USER));
        if (display != nullptr && display->GetLayoutName() == name) {
            // The page's first update cycle, which the page posts to itself.
            (void)QvEmu::PumpMessages();
            // The narrowing to CDspBasic is not checked at run time, so callers may ask only for
            // names of pages whose display is of that class.
            return static_cast<const Qvpf::CDspBasic*>(display);
        }
    }
    return nullptr;
}

// Answers the first control with this layout name, or null. The pointer is borrowed from the
// display's list, so it must not be used after that entry is replaced, as PutTrayList does.
Qvpf::CCtrlBase* FindControl(const Qvpf::CDspBasic& display, const std::string& name)
{
    for (const auto& control : display.Controls()) {
        auto* base = static_cast<Qvpf::CCtrlBase*>(control.get());
        if (base->GetName() == name)
            return base;
    }
    return nullptr;
}

// Reads through the control's own data manager, but for the feature the caller names, which lets
// ShowTrayList ask the tray list for "ValidTray" as well as "InputBin". Values come back in
// quotes, so a setting that is empty prints as "" and stays distinct from (none), which stands for
// no feature, no manager or a failed read.
std::string Setting(Qvpf::CCtrlBase& control, const std::string& feature)
{
    std::string value;
    if (feature.empty() || control.GetDataMgr() == nullptr ||
        control.GetDataMgr()->GetSetting(feature, value) != S_OK)
        return "(none)";
    return "\"" + value + "\"";
}

// By the Win32 rule a window counts as visible only when its parents are too, so a control reads
// as shown only while its page is the current one. The pages are therefore listed straight after
// ShowPageNamed.
std::string WindowState(HWND window)
{
    if (window == nullptr)
        return "no window";
    std::string state = IsWindowVisible(window) ? "shown" : "hidden";
    state += IsWindowEnabled(window) ? ", enabled" : ", disabled";
    return state;
}

// The point is in screen coordinates, as GetWindowRect gives them and ClickAt is handed them. A
// window from 100 to 180 across and 40 to 60 down gives (140, 50); a failed read leaves the zeroed
// rectangle and gives (0, 0).
POINT CentreOf(HWND window)
{
    RECT r{};
    (void)GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// An empty snapshot counts as a failure and is never handed to SavePng. The caller gets false and
// has to carry it into its own result.
bool Save(HWND sheet, const std::filesystem::path& file)
{
    const QvEmu::CPicture picture = QvEmu::SnapshotWindow(sheet);
    const bool saved = !picture.Empty() && QvEmu::SavePng(picture, file);
    if (!saved)
        std::fprintf(stderr, "qvhost: %s cannot be written\n", file.string().c_str());
    return saved;
}

void ListControls(const Qvpf::CDspBasic& display)
{
    if (display.Controls().empty()) {
        std::printf("    no control: the control creator makes none yet, the items stay as the "
                    "template made them\n");
        return;
    }
    for (const auto& control : display.Controls()) {
        // typeid needs the dereferenced object to name the control's actual class; applied to the
        // pointer it would name CCtrlBase for every row. The strings made for the row live until
        // printf returns, which keeps their c_str pointers valid.
        auto* base = static_cast<Qvpf::CCtrlBase*>(control.get());
        const std::string feature = base->GetFeatureName();
        std::printf("    %-28s %-34s %-24s value %s, state %d (%s)\n", base->GetName().c_str(),
                    ClassNameOf(typeid(*base)).c_str(),
                    feature.empty() ? "(no feature)" : feature.c_str(),
                    Setting(*base, feature).c_str(), static_cast<int>(base->GetDisplayState()),
                    WindowState(base->GetControlWindow()).c_str());
    }
}

// The named control table will make the tray list's item a CComboBox_InputBinAndPaperInfo (paper
// shown for Auto); until it does, the page's generic option list gives the item up to one, put
// in its place in the page's list so that the item's messages reach it.
Qvpf::CComboBox_InputBinAndPaperInfo* PutTrayList(const Qvpf::CDspBasic& page)
{
    // Controls() gives only a read-only view, while the swap below works on the page's own list.
    // Both casts rely on the display object itself not having been created const.
    auto& display = const_cast<Qvpf::CDspBasic&>(page);
    auto& controls =
        const_cast<std::vector<std::unique_ptr<Qvpf::IDspControl>>&>(display.Controls());
    // The list's size serves as the mark for "not found". The loop does not stop at a match, so
    // among controls of the same name the last would be replaced.
    size_t at = controls.size();
    for (size_t i = 0; i < controls.size(); ++i)
        if (static_cast<Qvpf::CCtrlBase*>(controls[i].get())->GetName() == kTrayList)
            at = i;
    if (at == controls.size())
        return nullptr;
    // The new control takes its system information, data manager and dialog from the one it
    // replaces. All of them have to be read before pop_back below, which destroys the old control
    // and leaves this pointer dangling.
    const auto* plain = static_cast<Qvpf::CCtrlBase*>(controls[at].get());
    auto made = std::make_unique<Qvpf::CComboBox_InputBinAndPaperInfo>(
        plain->GetSystemUIInfo(), plain->GetDataMgr(), plain->GetDialogWindow(), kTrayList, 1);
    // The raw pointer is taken before ownership moves into the page's list. The object itself
    // stays where it is when the unique_ptr moves, so the pointer remains usable for as long as
    // the list keeps the control.
    Qvpf::CComboBox_InputBinAndPaperInfo* trays = made.get();
    const HWND dialog = plain->GetDialogWindow();
    if (!display.AddControl(std::move(made)))
        return nullptr;
    // Relies on AddControl having put the new control at the end. With the old one at index 1 of
    // three, the list goes from A, old, C, new to A, new, C, old, and pop_back then leaves A, new,
    // C: the order is kept and only the old control is destroyed.
    std::swap(controls[at], controls.back());
    controls.pop_back();
    // The page's own WM_INITDIALOG has passed by the time this control joins the list, so a record
    // of that message is made by hand to have the control fill itself.
    Qvpf::CMsgInfo record(WM_INITDIALOG, 0, 0, dialog);
    (void)trays->InitDisplay(record);
    (void)QvEmu::PumpMessages();
    return trays;
}

// Opens the tray list with a click, draws the page with the list open, then picks the second
// listed tray as a user does.
bool ShowTrayList(HWND sheet, Qvpf::CComboBox_InputBinAndPaperInfo& trays,
                  const std::filesystem::path& folder)
{
    const HWND combo = trays.GetControlWindow();
    (void)QvEmu::ClickAt(CentreOf(combo));
    (void)QvEmu::PumpMessages();
    // The rows are copied while the list is open, and the report and the pick below work from this
    // copy after Escape has been pressed. The picture is taken at this point too, so that it shows
    // the open list.
    const QvEmu::CListView open = QvEmu::ReadList(combo);
    const bool saved = Save(sheet, folder / "paper-page-tray.png");
    std::printf("\n  The tray list opened by a click (%s), paper-page-tray.png\n",
                open.dropped ? "its list shown" : "its list did not open");
    std::printf("    ValidTray %s\n", Setting(trays, "ValidTray").c_str());
    std::printf("    its rows (the list's text; the tray; its paper's size, type and colour):\n");
    const Qvpf::CDspInfo* info = trays.GetDspInfo();
    for (size_t i = 0; i < open.items.size(); ++i) {
        // A row's place in the list need not be its option's index, so the shown position is
        // translated first and the option's key then finds the tray. Without display information
        // the row falls back to index 0 and no tray, and all four cells below print "-".
        const uint32_t index = info != nullptr ? info->IndexFromShown(uint32_t(i)) : 0;
        const Qvpf::CTrayInfo* row =
            info != nullptr ? trays.FindTrayInfo(info->GetOptionKey(index)) : nullptr;
        auto quoted = [](const std::u16string& text) {
            return text.empty() ? std::string("-") : "\"" + Qvpf::WideToUtf8(text) + "\"";
        };
        // The pointer to member lets one lambda serve the size, type and colour columns, and a row
        // with no tray information prints "-" in each instead of being dereferenced.
        auto column = [&](const std::u16string Qvpf::CTrayInfo::*text) {
            return quoted(row != nullptr ? row->*text : std::u16string());
        };
        std::printf("    %s\n      %-16s %-18s %-16s %s\n", quoted(open.items[i]).c_str(),
                    quoted(info != nullptr ? trays.SelectTextVariant(info->GetOptionText(index))
                                           : std::u16string())
                        .c_str(),
                    column(&Qvpf::CTrayInfo::paperSize).c_str(),
                    column(&Qvpf::CTrayInfo::paperType).c_str(),
                    column(&Qvpf::CTrayInfo::paperColor).c_str());
    }

    (void)QvEmu::PressKey(VK_ESCAPE);
    (void)QvEmu::PumpMessages();

    // The test is on the beginning of the text, so a row that adds its paper after the tray's name
    // still matches. If several rows match, the last one is picked; -1 means none did.
    int pick = -1;
    for (size_t i = 0; i < open.items.size(); ++i)
        if (open.items[i].starts_with(u"Tray 2"))
            pick = static_cast<int>(i);
    // Having no such row is reported but is not a failure: the result still says only whether the
    // picture was written.
    if (pick < 0) {
        std::printf("    no row of tray 2 to pick\n");
        return saved;
    }
    // The old value must be read before the pick, since the line printed below sets the two side
    // by side. A failed pick is noted in that line and leaves the result unchanged.
    const std::string before = Setting(trays, "InputBin");
    const bool picked = QvEmu::PickItem(combo, pick);
    (void)QvEmu::PumpMessages();
    std::printf("    picked row %d \"%s\": InputBin %s -> %s%s\n", pick,
                Qvpf::WideToUtf8(open.items[static_cast<size_t>(pick)]).c_str(), before.c_str(),
                Setting(trays, "InputBin").c_str(), picked ? "" : " (the pick failed)");
    return saved;
}

// The job-type button's dialog run as a user does: another job type picked, then Cancel.
void CancelJobType(HWND sheet)
{
    std::printf("\n  The job-type button, another job type picked in its dialog, then Cancel:\n");
    const Qvpf::CDspBasic* basic = ShowPageNamed(sheet, kBasicPage);
    Qvpf::CCtrlBase* button = basic != nullptr ? FindControl(*basic, kJobTypeButton) : nullptr;
    // One test covers both a missing page and a missing control, and the message is the same for
    // both.
    if (button == nullptr) {
        std::printf("    %s has no control on the page: nothing to click yet\n", kJobTypeButton);
        return;
    }
    const std::string before = Setting(*button, "JobType");
    std::string inside = "(the dialog did not open)";
    int turn = 0;
    // The dialog runs its own modal loop inside the click or the message pump below, so the user's
    // acts have to come from this hook. Turn 0 picks a job type, turn 1 cancels, and turn 2 does
    // nothing more while the dialog closes. A call that finds no job-type list leaves turn at 0.
    QvEmu::SetModalLoopHook([&](HWND dialog) {
        const HWND combo = GetDlgItem(dialog, kJobTypeCombo);
        if (turn == 0 && combo != nullptr) {
            const QvEmu::CListView list = QvEmu::ReadList(combo);
            // Takes the next entry and wraps at the end: with three entries, selection 2 gives (2
            // + 1) % 3 = 0. The check for an empty list also keeps the remainder from dividing by
            // zero.
            if (!list.items.empty())
                (void)QvEmu::PickItem(combo, (list.selection + 1) % int(list.items.size()));
            inside = Setting(*button, "JobType");
            turn = 1;
        } else if (turn == 1) {
            turn = 2;
            // Cancel is clicked where the dialog has such an item; otherwise the dialog is ended
            // directly with the same answer, so that its modal loop finishes either way.
            if (const HWND cancel = GetDlgItem(dialog, IDCANCEL); cancel != nullptr)
                (void)QvEmu::ClickAt(CentreOf(cancel));
            else
                (void)EndDialog(dialog, IDCANCEL);
        }
    });
    (void)QvEmu::ClickAt(CentreOf(button->GetControlWindow()));
    (void)QvEmu::PumpMessages();
    // The hook refers to this function's local variables, so it has to be removed before they go
    // out of scope.
    QvEmu::SetModalLoopHook(nullptr);
    std::printf("    JobType %s, in the dialog %s, after Cancel %s\n", before.c_str(),
                inside.c_str(), Setting(*button, "JobType").c_str());
}

// The graphics page: its value boxes, a favourite's name, the layered preview and the icon
// button, each control's text as the page shows it beside its value.
bool ShowGraphicsPage(HWND sheet, const std::filesystem::path& file)
{
    const Qvpf::CDspBasic* page = ShowPageNamed(sheet, kGraphicsPage);
    if (page == nullptr) {
        std::printf("    the sheet has no page %s\n", kGraphicsPage);
        return false;
    }
    const bool saved = Save(sheet, file);
    std::printf("\n  The graphics page (%s), %s; per control its layout name, class, "
                "feature, value and state, then its text:\n",
                kGraphicsPage, file.filename().string().c_str());
    ListControls(*page);
    for (const auto& control : page->Controls()) {
        auto* base = static_cast<Qvpf::CCtrlBase*>(control.get());
        // Holds up to 127 characters and the terminator, and longer text is cut. It starts zeroed,
        // so a failed read prints an empty text.
        WCHAR text[128] = {};
        (void)GetWindowTextW(base->GetControlWindow(), text, 128);
        std::printf("    %-28s text \"%s\"\n", base->GetName().c_str(),
                    Qvpf::WideToUtf8(text).c_str());
    }
    return saved;
}

} // namespace

// All the work on the sheet happens in the function handed to Sheet, which ends by pressing Cancel
// so that the sheet closes. The paper page comes first, then the job-type dialog, then the
// graphics page, each switching the sheet to its own page. A second driver repeats only the
// graphics picture.
bool ShowPaperPage(const std::filesystem::path& folder)
{
    std::error_code error;
    // The error is not examined here; a folder that could not be made shows up when the first
    // picture fails to save.
    std::filesystem::create_directories(folder, error);
    auto driver = OpenSampleUiDriver(QvSample::ESampleCore::Unidrv);
    if (!driver)
        return false;
    std::printf("\nThe paper page of the document sheet (%s), its controls bound:\n", kPaperPage);
    // Starts false, so a missing paper page makes the whole report fail even if the graphics page
    // is then written.
    bool ok = false;
    const QvEmu::CSheetRun run =
        driver->Sheet(QvEmu::ESheetKind::Document, DM_USER_DEFAULT, CPSUI_CANCEL, [&](HWND sheet) {
            const Qvpf::CDspBasic* page = ShowPageNamed(sheet, kPaperPage);
            if (page == nullptr) {
                std::printf("    the sheet has no page %s\n", kPaperPage);
            } else {
                ok = Save(sheet, folder / "paper-page.png");
                std::printf("  paper-page.png; per control its layout name, class, feature, "
                            "value and state:\n");
                ListControls(*page);
                if (auto* trays = PutTrayList(*page); trays != nullptr) {
                    std::printf("\n  %s: a CComboBox_InputBinAndPaperInfo put on its item as "
                                "the named control table will, in place of the option list\n",
                                kTrayList);
                    // The call stands to the left of && so that it runs even when an earlier
                    // picture failed. The graphics page below is joined in the same way.
                    ok = ShowTrayList(sheet, *trays, folder) && ok;
                } else {
                    std::printf("\n  The tray list %s has no control: no tray to pick\n",
                                kTrayList);
                }
                CancelJobType(sheet);
            }
            ok = ShowGraphicsPage(sheet, folder / "graphics-page.png") && ok;
            (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Cancel);
        });
    if (!run.shown) {
        std::fprintf(stderr, "qvhost: the document sheet did not open\n");
        return false;
    }
    // The graphics page again on a 144-DPI screen, in a plug-in opened there.
    if (!QvEmu::SetScreenDpi(144))
        return false;
    bool large = false;
    // This driver lives only within the if statement, so it is released before the screen goes
    // back to 96 DPI.
    if (auto largeDriver = OpenSampleUiDriver(QvSample::ESampleCore::Unidrv)) {
        (void)largeDriver->Sheet(
            QvEmu::ESheetKind::Document, DM_USER_DEFAULT, CPSUI_CANCEL, [&](HWND sheet) {
                large = ShowPageNamed(sheet, kGraphicsPage) != nullptr &&
                        Save(sheet, folder / "graphics-page-144dpi.png");
                (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Cancel);
            });
    }
    (void)QvEmu::SetScreenDpi(96);
    std::printf("    graphics-page-144dpi.png%s\n", large ? "" : " could not be drawn");
    return ok && large;
}

} // namespace QvHost
