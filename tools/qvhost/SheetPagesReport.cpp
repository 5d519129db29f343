// qvhost's report of the sample's document and device sheets page by page under both cores.
#include "tools/qvhost/SheetPagesReport.h"

#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/TextConvert.h"
#include "ui/sheet/CDspBase.h"
#include "platform/WinPrsht.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuUiDriver.h"
#include "platform/emu/EmuWindows.h"
#include "tools/qvhost/ClassName.h"
#include "tools/qvhost/SampleUiDriver.h"
#include "tools/sample/SamplePrinter.h"

namespace QvHost {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Every feature's current option read from a copy of the whole DEVMODE, as the core's helper of
// `core` answers it.
Settings FeatureValues(QvEmu::CUiDriver& driver, bool postScript)
{
    // The manager is given only the raw pointer, so this shared pointer has to stay in scope for
    // as long as the manager is used.
    std::shared_ptr<const Qvpf::CDeviceDescription_PlugIn> description;
    try {
        description = Qvpf::CDXDSingleton::GetInstance().Get(driver.Printer());
    } catch (const std::invalid_argument&) {
        // Without a description the list is empty. ShowCore then finds nothing to compare and
        // reports no changes.
        return {};
    }
    // The manager works on this copy, so loading settings for the report does not write into the
    // driver's own DEVMODE. The manager points into its bytes, so the vector must not be resized.
    std::vector<BYTE> copy = driver.Devmode();
    auto* publicPart = reinterpret_cast<DEVMODEW*>(copy.data());
    const DWORD size = static_cast<DWORD>(copy.size());
    Qvpf::CDeviceModelMgr manager;
    manager.SetPublicDevmode(publicPart);
    // The private part is the tail of the DEVMODE. With 1000 bytes in all and 600 private ones it
    // starts at byte 400.
    manager.SetPrivateDevmode(
        {copy.data() + copy.size() - driver.PrivateSize(), driver.PrivateSize()});
    manager.SetDeviceDescription(description.get());
    manager.SetPrinter(driver.Printer());
    // The core kind is process-wide state and is set before the helper is fetched and the manager
    // initialised. It goes back to Unidrv at the end whichever core was read.
    Qvpf::SetIsPostScriptCore(postScript ? Qvpf::kPostScriptCore : Qvpf::kUnidrvCore);
    // Just one of the two helpers is fetched; the other stays null and is not handed to the
    // manager.
    const auto uni = postScript ? nullptr : driver.Core().HelperUni(publicPart, size);
    const auto ps = postScript ? driver.Core().HelperPS(publicPart, size) : nullptr;
    if (postScript)
        manager.SetCoreHelperPS(ps.get());
    else
        manager.SetCoreHelperUni(uni.get());
    Settings values;
    if (manager.Initialize(Qvpf::kInitModeRender) == S_OK) {
        manager.LoadSettings(driver.Printer(), 4, false, false);
        std::vector<std::string> keywords;
        (void)manager.GetFeatureNames(keywords);
        for (const std::string& keyword : keywords) {
            std::string value;
            // A feature without a current option is left out, so it cannot appear in the
            // comparison of ShowCore either.
            if (manager.GetCurrentOptionString(keyword, value) == S_OK)
                values.emplace_back(keyword, value);
        }
    }
    Qvpf::SetIsPostScriptCore(Qvpf::kUnidrvCore);
    return values;
}

// The display class behind a page window, from the page's DWLP_USER slot.
std::string DisplayClass(const Qvpf::CDspBase* display)
{
    if (display == nullptr)
        return "(no display of the plug-in)";
    // typeid is applied to the object and not to the pointer, so that a derived display is named
    // by its own class.
    return ClassNameOf(typeid(*display));
}

std::string State(const QvEmu::CWindowView& item)
{
    std::string state = item.visible ? "shown" : "hidden";
    state += item.enabled ? ", enabled" : ", disabled";
    // BM_GETCHECK is a button message, so other window classes are not asked. Only BST_CHECKED
    // counts; an indeterminate box is not marked.
    if (item.className == u"Button" && SendMessageW(item.handle, BM_GETCHECK, 0, 0) == BST_CHECKED)
        state += ", checked";
    return state;
}

// False means that the tab could not be selected or its picture not written. A tab without a page
// window is reported and still counts as shown.
bool ShowPage(HWND sheet, int index, const std::string& prefix, const std::filesystem::path& folder)
{
    // A property sheet creates a page's window when its tab is first selected, so the tab is
    // picked before the sheet is read for the window handles.
    if (!QvEmu::PickSheetPage(sheet, index))
        return false;
    const QvEmu::CSheetView view = QvEmu::ReadSheet(sheet);
    const HWND page = view.pages[index];
    if (page == nullptr) {
        // The sheet could not make the page's window from its template.
        std::printf("    tab \"%s\": no page window (a class its template names is not "
                    "registered yet)\n",
                    Qvpf::WideToUtf8(view.tabs[index]).c_str());
        return true;
    }
    // The core's tree page keeps no display of ours in its slot.
    const bool treePage = QvEmu::TreePageTree(page) != nullptr;
    // The slot's value is cast without a check, so the tree page has to be ruled out before it is
    // read as a display.
    const auto* display =
        treePage ? nullptr
                 : reinterpret_cast<const Qvpf::CDspBase*>(GetWindowLongPtrW(page, DWLP_USER));
    // The layout name becomes part of the file name. A page without a display falls back to
    // "page", as in "unidrv-document-page.png".
    const std::string layout = display != nullptr ? display->GetLayoutName() : "page";
    const std::filesystem::path file = folder / (prefix + "-" + layout + ".png");
    const QvEmu::CPicture picture = QvEmu::SnapshotWindow(sheet);
    const bool saved = !picture.Empty() && QvEmu::SavePng(picture, file);
    std::printf("    tab \"%s\": %s %s, %s\n", Qvpf::WideToUtf8(view.tabs[index]).c_str(),
                DisplayClass(display).c_str(), layout.c_str(),
                saved ? file.filename().string().c_str() : "picture not written");
    // Depth 1 is the page's direct child and gets no extra indent; each further level adds two
    // spaces, so depth 3 is indented by four.
    for (const QvEmu::CWindowView& item : QvEmu::ListChildren(page))
        std::printf("      %*s%d %s \"%s\" (%s)\n", 2 * (item.depth - 1), "",
                    static_cast<int>(item.id), Qvpf::WideToUtf8(item.className).c_str(),
                    Qvpf::WideToUtf8(item.text).c_str(), State(item).c_str());
    return saved;
}

// A driver or sheet that cannot be opened ends the run at once, whereas a page that fails only
// turns the result false and the remaining pages are still shown.
bool ShowCore(QvSample::ESampleCore core, const std::filesystem::path& folder)
{
    const bool postScript = core == QvSample::ESampleCore::PostScript;
    bool ok = true;
    for (const QvEmu::ESheetKind kind : {QvEmu::ESheetKind::Document, QvEmu::ESheetKind::Device}) {
        // Each sheet with a plug-in object of its own, as an application's each call makes one.
        auto driver = OpenSampleUiDriver(core);
        if (!driver)
            return false;
        const bool document = kind == QvEmu::ESheetKind::Document;
        const std::string prefix = std::string(postScript ? "postscript" : "unidrv") +
                                   (document ? "-document" : "-device");
        std::printf("\nThe %s sheet of \"%s\" (%s) page by page:\n",
                    document ? "document" : "device",
                    Qvpf::WideToUtf8(std::u16string(QvSample::PrinterNameOf(core))).c_str(),
                    postScript ? "PostScript" : "Unidrv");
        // Taken before the sheet opens and compared with a second reading after it closes. Both
        // must come from the same driver object, whose DEVMODE the sheet works on.
        const Settings before = FeatureValues(*driver, postScript);
        int shown = 0;
        // The callback runs while the sheet is open. It visits the tabs in order and presses OK
        // last, because that closes the sheet and its windows.
        const QvEmu::CSheetRun run =
            driver->Sheet(kind, document ? DM_USER_DEFAULT : 0, CPSUI_OK, [&](HWND sheet) {
                const QvEmu::CSheetView view = QvEmu::ReadSheet(sheet);
                for (int i = 0; i < static_cast<int>(view.tabs.size()); ++i) {
                    if (ShowPage(sheet, i, prefix, folder))
                        ++shown;
                    else
                        ok = false;
                }
                (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Ok);
            });
        // A sheet that opened but had no page shown successfully is treated like one that did not
        // open.
        if (!run.shown || shown == 0) {
            std::fprintf(stderr, "qvhost: the %s sheet did not open\n", prefix.c_str());
            return false;
        }
        std::printf("    the items are each page's windows as its controls show them (the "
                    "controls themselves: the paper page below)\n");
        const Settings after = FeatureValues(*driver, postScript);
        std::string writes;
        // Values are paired by keyword, so a feature found in only one of the two readings is not
        // listed. One that went from A to B prints as "keyword=A -> B".
        for (const auto& [keyword, value] : after)
            for (const auto& [oldKeyword, oldValue] : before)
                if (oldKeyword == keyword && oldValue != value)
                    writes += "\n      " + keyword + "=" + oldValue + " -> " + value;
        std::printf("    settings changed by the opening checks and OK:%s\n",
                    writes.empty() ? " none" : writes.c_str());
    }
    return ok;
}

} // namespace

bool ShowSheetPages(const std::filesystem::path& folder)
{
    std::error_code error;
    // The error_code overload does not throw. If the folder cannot be made, this shows later as
    // pictures that are not written.
    std::filesystem::create_directories(folder, error);
    // The PostScript sheets are opened only when everything under Unidrv succeeded.
    return ShowCore(QvSample::ESampleCore::Unidrv, folder) &&
           ShowCore(QvSample::ESampleCore::PostScript, folder);
}

} // namespace QvHost
