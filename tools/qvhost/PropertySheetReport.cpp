// qvhost's sample sheet and printing-preferences sheet, with their notifications.
#include "tools/qvhost/PropertySheetReport.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "platform/WinModule.h"
#include "platform/WinPrsht.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuUiDriver.h"
#include "platform/emu/EmuWindows.h"
#include "tools/qvhost/DialogReport.h"
#include "tools/sample/SamplePrinter.h"

namespace QvHost {
namespace {

// The sample sheet's pages and their tab titles in the layout module.
constexpr WORD kSamplePages[] = {210, 211};
// Paired by index with kSamplePages: page 210 takes title 100 and page 211 takes title 101.
constexpr WORD kSampleTitles[] = {100, 101};
constexpr WORD kSampleCaption = 1;

// Whether the second page refuses PSN_APPLY, as a page whose values do not hold would.
bool g_refuseSecond = false;

// At WM_INITDIALOG the page stores the index that RunSample put in its lParam, and at PSN_APPLY it
// reads it back to tell whether it is the second page. One procedure can therefore serve both
// pages.
INT_PTR CALLBACK SamplePageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        (void)SetWindowLongPtrW(page, DWLP_USER,
                                reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
        return TRUE;
    }
    // The message is tested first because lParam points to an NMHDR only for WM_NOTIFY. FALSE
    // leaves everything else to the default handling.
    if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != PSN_APPLY)
        return FALSE;
    const bool refuse = g_refuseSecond && GetWindowLongPtrW(page, DWLP_USER) == 1;
    (void)SetWindowLongPtrW(page, DWLP_MSGRESULT, refuse ? PSNRET_INVALID : PSNRET_NOERROR);
    // TRUE tells the dialog manager to take the answer from DWLP_MSGRESULT; without it the refusal
    // set above would not reach the sheet.
    return TRUE;
}

// Pages are counted from 0 in the notices and printed from 1.
void PrintNotices(const char* what, const std::vector<QvEmu::CSheetNotice>& notices)
{
    std::printf("  %s:\n", what);
    for (const QvEmu::CSheetNotice& n : notices)
        std::printf("    page %d %-16s -> %ld\n", n.page + 1,
                    QvEmu::SheetNoticeName(n.code).c_str(), static_cast<long>(n.answer));
}

bool Save(HWND sheet, const std::filesystem::path& file)
{
    const QvEmu::CPicture picture = QvEmu::SnapshotWindow(sheet);
    const bool saved = !picture.Empty() && QvEmu::SavePng(picture, file);
    std::printf("  %s: %dx%d pixels, %s\n", file.filename().string().c_str(), picture.width,
                picture.height, saved ? file.string().c_str() : "not written");
    return saved;
}

// The sample sheet once: the user's acts on its first turn, then it is cancelled if still open.
INT_PTR RunSample(HMODULE module, const std::function<void(HWND)>& user)
{
    PROPSHEETPAGEW pages[2]{};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        pages[i].dwFlags = PSP_USETITLE;
        pages[i].hInstance = module;
        pages[i].pszTemplate = MAKEINTRESOURCEW(kSamplePages[i]);
        pages[i].pszTitle = MAKEINTRESOURCEW(kSampleTitles[i]);
        pages[i].pfnDlgProc = SamplePageProc;
        // SamplePageProc compares this index with 1 to find the page that may refuse.
        pages[i].lParam = i;
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hInstance = module;
    header.pszCaption = MAKEINTRESOURCEW(kSampleCaption);
    header.nPages = 2;
    header.ppsp = pages;
    int turns = 0;
    // The first turn plays the user's acts. If the sheet is still open for another turn, it is
    // ended with 0, so PropertySheetW below cannot wait for ever. The hook refers to local
    // variables and is therefore removed as soon as the sheet has returned.
    QvEmu::SetModalLoopHook([&](HWND sheet) {
        if (turns++ == 0)
            user(sheet);
        else
            (void)EndDialog(sheet, 0);
    });
    const INT_PTR result = PropertySheetW(&header);
    QvEmu::SetModalLoopHook(nullptr);
    return result;
}

bool ShowSampleSheet(HANDLE printer, const std::filesystem::path& folder)
{
    std::printf("\nThe sample sheet (pages %u and %u of the layout module) through "
                "PropertySheetW\n",
                kSamplePages[0], kSamplePages[1]);
    // Both runs take their templates and titles from this module, so it is freed only after the
    // second one.
    const HMODULE module = LoadLayoutModule(printer);
    if (module == nullptr)
        return false;
    bool saved = true;
    g_refuseSecond = false;
    const INT_PTR ok = RunSample(module, [&](HWND sheet) {
        for (int page : {0, 1}) {
            // The earlier result comes last, so page 2 is still shown and saved when page 1
            // failed. A page that cannot be picked is not saved.
            saved =
                QvEmu::PickSheetPage(sheet, page) &&
                Save(sheet, folder / ("sample-sheet-page" + std::to_string(page + 1) + ".png")) &&
                saved;
        }
        (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Ok);
    });
    PrintNotices(
        ("OK after both pages were shown (PropertySheetW answered " + std::to_string(ok) + ")")
            .c_str(),
        QvEmu::SheetNotices());

    g_refuseSecond = true;
    int current = -1;
    // Both pages are visited first, because a property sheet sends PSN_APPLY only to pages that
    // have been created; page 2 could not refuse otherwise. It ends on page 1, so that a move to
    // page 2 is seen to come from the refusal. PSM_CHANGED then enables Apply.
    const INT_PTR refused = RunSample(module, [&](HWND sheet) {
        (void)QvEmu::PickSheetPage(sheet, 1);
        (void)QvEmu::PickSheetPage(sheet, 0);
        const HWND page = QvEmu::ReadSheet(sheet).pages[0];
        (void)SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Apply);
        // Has to be read between Apply and Cancel, while the sheet is still open. Index 1 prints
        // as page 2 below.
        current = QvEmu::ReadSheet(sheet).current;
        (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Cancel);
    });
    g_refuseSecond = false;
    PrintNotices(("Apply refused by page 2, which becomes current (page " +
                  std::to_string(current + 1) + "), then Cancel (PropertySheetW answered " +
                  std::to_string(refused) + ")")
                     .c_str(),
                 QvEmu::SheetNotices());
    (void)FreeLibrary(module);
    // OK must answer 1, and Cancel after the refused Apply must answer 0. The page that became
    // current is printed but does not affect the result.
    return saved && ok == 1 && refused == 0;
}

// Opens the printer with full access because writing its data needs administrative rights. If it
// cannot be opened, nothing is written and the caller is not told.
void SetProbeDword(const char16_t* name, DWORD value)
{
    std::u16string printerName(QvSample::kProbePrinterName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName.data(), &printer, &defaults))
        return;
    (void)SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD,
                          reinterpret_cast<LPBYTE>(&value), sizeof(value));
    (void)ClosePrinter(printer);
}

bool ShowPrintingPreferences(const std::filesystem::path& folder)
{
    std::printf("\nThe printing preferences of the probe UI plug-in through the core's sheet "
                "host\n");
    if (QvSample::InstallProbePrinter() != ERROR_SUCCESS) {
        std::fprintf(stderr, "qvhost: the probe printer cannot be installed\n");
        return false;
    }
    // The standard page with two items of the plug-in, its two pages and its tree page.
    const char16_t* settings[] = {u"ProbeUiStandard", u"ProbeUiItems", u"ProbeUiTreePage"};
    // Paired by index with settings, so ProbeUiItems gets 2 and the others 1. They are written
    // before the plug-in is opened.
    const DWORD values[] = {1, 2, 1};
    for (size_t i = 0; i < std::size(settings); ++i)
        SetProbeDword(settings[i], values[i]);
    std::string why;
    auto driver = QvEmu::CUiDriver::Open(QvSample::kProbePrinterName, why);
    bool saved = false;
    // Declared outside the callback's scope because its result and notices are reported after the
    // settings have been put back.
    QvEmu::CSheetRun run;
    if (driver) {
        run =
            driver->Sheet(QvEmu::ESheetKind::Document, DM_USER_DEFAULT, CPSUI_OK, [&](HWND sheet) {
                const QvEmu::CSheetView view = QvEmu::ReadSheet(sheet);
                std::string tabs;
                // The first title opens with a quote and later ones with a comma and a quote, so
                // titles A and B print as "A", "B".
                for (const std::u16string& tab : view.tabs)
                    tabs += (tabs.empty() ? "\"" : ", \"") + Qvpf::WideToUtf8(tab) + "\"";
                std::printf("  \"%s\": %s\n", Qvpf::WideToUtf8(view.title).c_str(), tabs.c_str());
                (void)QvEmu::PickSheetPage(sheet, 0);
                saved = Save(sheet, folder / "printing-preferences.png");
                (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Ok);
            });
    }
    // The settings go back to 0 before the test for a missing driver, so the early return below
    // leaves none of them switched on.
    for (const char16_t* name : settings)
        SetProbeDword(name, 0);
    if (!driver) {
        std::fprintf(stderr, "qvhost: the probe UI plug-in cannot be loaded: %s\n", why.c_str());
        return false;
    }
    PrintNotices(("OK (PropertySheetW answered " + std::to_string(run.sheetResult) +
                  ", SET_RESULT carried " +
                  std::to_string(run.stored[PROPSHEETUI_REASON_SET_RESULT]) + ")")
                     .c_str(),
                 run.notices);
    return saved && run.sheetResult == 1;
}

} // namespace

// The printing preferences run only if the sample sheet succeeded. A folder that cannot be made is
// not reported here but shows up as pictures not written.
bool ShowPropertySheets(HANDLE printer, const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return ShowSampleSheet(printer, folder) && ShowPrintingPreferences(folder);
}

} // namespace QvHost
