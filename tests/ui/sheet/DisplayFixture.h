// A dialog display over a small description of the tests' own: features with their rules, a
// layout node with its controls, the dialog template in a resource module, a data manager over
// an in-memory model with the real constraint handler and layout handler. The dialog's procedure
// hands every message to the display as a page's does, and counts the update messages.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/constraints/CCstHandler.h"
#include "core/datamgr/CDataMgr.h"
#include "core/layout/CLayoutHandler.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/sheet/CDspBasic.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuResources.h"
#include "tests/core/constraints/CstTestModel.h"
#include "tests/core/model/ModelTestSupport.h"

namespace QvTest {

// Builds what a dialog display needs to run in a test, from the description text to a live window.
// CDisplayFixture parses the description, puts the model, constraint handler and layout handler
// over it, joins them in the data manager and loads a resource DLL compiled from the template
// text; ready becomes true only when all of that worked. Open then creates the display and its
// window, whose procedure passes messages on to the display. CDisplayTest opens that dialog with
// no control creator registered, so its tests start with an empty control list.
inline constexpr std::string_view kDisplayGpd = "*GPDSpecVersion: \"1.0\"\r\n"
                                                "*Feature: Core\r\n{\r\n    *DefaultOption: X\r\n"
                                                "    *Option: X\r\n    {\r\n    }\r\n}\r\n";

// Duplex is a two-option feature; Locked is dimmed by its rule; Copies a number; Name a text.
inline constexpr std::string_view kDisplayDescription = R"(*RegSubKey: DisplayTest
*Feature: RESDLL
{
    *Option: Lay
    {
        *Name: "DisplayTest.dll"
    }
}
*Feature: Duplex
{
    *DefaultOption: None
    *Option: None
    {
    }
    *Option: LongEdge
    {
    }
}
*Feature: Locked
{
    *Option: A
    {
    }
    *Option: B
    {
    }
}
*Feature: Copies
{
    *MaxValue: 9999
    *MinValue: -99999
}
*Feature: Name
{
    *MaxLength: 20
    *MinLength: 2
}
*Feature: Combo
{
    *MaxLength: 8
    *Option: One
    {
    }
}
*Feature: Units
{
    *Option: mm
    {
    }
}
*Feature: Tray
{
    *Option: Small
    {
    }
    *Option: Big
    {
    }
}
*Feature: Finisher
{
    *Featuretype: PRINTER_PROPERTY
    *Option: No
    {
    }
    *Option: Yes
    {
    }
}
*Feature: OutputPaperSize
{
    *DefaultOption: SameAsPaperSize
    *Option: SameAsPaperSize
    {
    }
    *Option: A4
    {
    }
    *Option: A3
    {
    }
}
*Feature: PaperSize
{
    *DefaultOption: A4
    *Option: A4
    {
    }
    *Option: Postcard
    {
    }
}
*% What the eco printing allows.
*ConstraintMacro: CM_OutputPaperSize_CanSelectPaperSize
{
    *Return: LIST(SameAsPaperSize, A4)
}
*ConstraintMacro: CM_PaperSize_ForcePaperType_CannotSelectBy_BypassPaperType
{
    *Return: Postcard
}
*ConstraintsArray: Dim
{
    *Constraint: LIST(Locked, DIMOUT, NONE)
}
*% The sheet's opening events; a small tray goes with the finisher.
*ConstraintsArray: Open
{
    *Constraint: LIST(AllProp.OPEN, SILENTCHANGE, Locked.B)
    *Constraint: LIST(DocProp.OPEN, SILENTCHANGE, Tray.Big)
    *Constraint: LIST(Tray.Small, SILENTCHANGE, Finisher.Yes)
}
*% A postcard never goes two-sided.
*ConstraintsArray: Postcard
{
    *Constraint: LIST(PaperSize.Postcard, NOTALLOW, Duplex.LongEdge)
}
*Dialog: DLG_Test
{
    *Resource: RESDLL.Lay.300
    *HelpTopic: dlg_test.htm
    *CheckBox: CHK_Duplex
    {
        *Feature: Duplex
        *Resource: RESDLL.Lay.1001
        *Title: RESDLL.Lay.1002
        *HelpTopic: duplex.htm
    }
    *CheckBox: CHK_Missing
    {
        *Feature: NoSuchFeature
        *Resource: RESDLL.Lay.1005
        *Title: RESDLL.Lay.1006
    }
    *CheckBox: CHK_Locked
    {
        *Feature: Locked
        *Resource: RESDLL.Lay.1003
        *Title: RESDLL.Lay.1004
    }
}
*Dialog: DLG_Buttons
{
    *PushButton: BTN_Cancel
    {
        *Feature: Cancel
    }
}
)";

// Template 300: two check boxes with their titles, and a third box for the missing feature.
inline constexpr std::string_view kDisplayResources = R"(
language 0x0409
dialog 300
  caption "Test"
  font 8 "MS Shell Dlg"
  rect 0 0 200 120
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 1002 Static "title" 7 7 80 10
  item 1001 Button "" 90 7 100 10 BS_AUTOCHECKBOX WS_TABSTOP
  item 1004 Static "title" 7 27 80 10
  item 1003 Button "" 90 27 100 10 BS_AUTOCHECKBOX WS_TABSTOP
  item 1006 Static "title" 7 47 80 10
  item 1005 Button "" 90 47 100 10 BS_AUTOCHECKBOX WS_TABSTOP
end
)";

// The model with display names.
class CDisplayTestModel : public CCstTestModel
{
public:
    using CCstTestModel::CCstTestModel;
    // Both name lookups share this map: a feature is keyed by its keyword, an option by
    // "Feature.Option", as in "FavoriteDefaultList.Eco".
    std::map<std::string, std::u16string> names;
    std::vector<Qvpf::SettingsStoreKind> loads; // the store kinds the settings loaded from
    bool loaded = false;
    // LoadSettings does not update this; a test that needs another last store sets it directly.
    Qvpf::SettingsStoreKind lastStore = 10;

    // Only records the request. No option changes, so a test sees which stores were asked for and
    // in what order.
    void LoadSettings(HANDLE, Qvpf::SettingsStoreKind kind, bool markLoaded, bool) override
    {
        loads.push_back(kind);
        // Once set, the flag stays set: a later load without markLoaded does not clear it.
        loaded = loaded || markLoaded;
    }
    bool IsSettingsLoaded() const override { return loaded; }
    HANDLE GetPrinter() const override { return printer; }
    // Borrowed from whoever sets it, the fixture or a test; the model never closes it.
    HANDLE printer = nullptr;
    Qvpf::SettingsStoreKind GetLastStoreKind() const override { return lastStore; }
    HRESULT SetCurrentOptionW(const std::string& keyword, const std::u16string& option) override
    {
        // Wide, numeric and restored values all go through the narrow setter, so writes sees each
        // of them in one form.
        return SetCurrentOptionString(keyword, Qvpf::WideToUtf8(option));
    }
    // As the device model keeps them: every feature's current option, and back what differs.
    std::unique_ptr<Qvpf::SettingsSnapshot> SnapshotSettings() override
    {
        auto snapshot = std::make_unique<Qvpf::SettingsSnapshot>();
        std::vector<std::string> features;
        (void)GetFeatureNames(features);
        for (const std::string& feature : features) {
            std::string option;
            // A feature whose option cannot be read is left out of the snapshot, so a later
            // restore does not touch it.
            if (GetCurrentOptionString(feature, option) == S_OK)
                (*snapshot)[feature] = option;
        }
        return snapshot;
    }
    void RestoreSettings(const Qvpf::SettingsSnapshot& snapshot) override
    {
        for (const auto& [feature, option] : snapshot) {
            std::string current;
            // Only differences are written, which keeps writes free of noise. With a snapshot of
            // Duplex=None and Tray=Big and current values LongEdge and Big, the only write is
            // "Duplex=None". A feature that cannot be read now is written as well.
            if (GetCurrentOptionString(feature, current) != S_OK || current != option)
                (void)SetCurrentOptionString(feature, option);
        }
    }
    // Numbers as the device model keeps them: the current option's text.
    HRESULT GetCurrentOptionInt(const std::string& keyword, int32_t& value) override
    {
        std::string option;
        // An empty option counts as no number and fails here, without relying on the exception
        // below.
        if (GetCurrentOptionString(keyword, option) != S_OK || option.empty())
            return E_FAIL;
        try {
            // std::stoi throws when the text has no leading number or the number does not fit an
            // int, and value then keeps what the caller had. Trailing text is ignored: "12mm"
            // gives 12.
            value = std::stoi(option);
        } catch (const std::exception&) {
            return E_FAIL;
        }
        return S_OK;
    }
    HRESULT SetCurrentOptionInt(const std::string& keyword, int32_t value) override
    {
        return SetCurrentOptionString(keyword, std::to_string(value));
    }
    // Every write, "feature=option", in order.
    std::vector<std::string> writes;
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        // Recorded before the base class decides, so a write it refuses is listed too. A test
        // reading this list sees attempts, not results.
        writes.push_back(keyword + "=" + option);
        return CCstTestModel::SetCurrentOptionString(keyword, option);
    }

    bool GetDisplayNameStr(const std::string& keyword, std::u16string& name) override
    {
        const auto found = names.find(keyword);
        // On a miss the caller's name is left as it was; only the return value tells that there is
        // none.
        if (found == names.end())
            return false;
        name = found->second;
        return true;
    }
    bool GetOptionDisplayNameStr(const std::string& keyword, const std::string& option,
                                 std::u16string& name, DWORD) override
    {
        // The DWORD argument is ignored, so a name is the same whatever the caller passes there.
        const auto found = names.find(keyword + "." + option);
        if (found == names.end())
            return false;
        name = found->second;
        return true;
    }
};

// The display of a dialog; what runs on WM_INITDIALOG is the dialog's own work.
class CTestDialogDisplay : public Qvpf::CDspBasic
{
public:
    using CDspBasic::CDspBasic;
    // The fixture creates the window itself and attaches it in the dialog procedure, so there is
    // nothing to create here.
    void* Create() override { return nullptr; }
    int updates = 0; // update messages seen by the window procedure
};

// Owns the whole chain, from the parsed description to the window. A step that fails in the
// constructor returns early and leaves ready false, so a test has to check ready before it uses
// anything else. Open is meant to be called once per fixture, since a single window and a single
// display are kept and cleaned up.
class CDisplayFixture
{
public:
    // Another description and template source may stand in for the dialog's; its resource DLL
    // stays "DisplayTest.dll".
    explicit CDisplayFixture(std::string_view description = kDisplayDescription,
                             std::string_view resources = kDisplayResources)
        : context(QvEmu::EPrintCoreKind::Unidrv, std::string(description), kDisplayGpd)
    {
        if (!context.Ready())
            return;
        // The model works on the description inside context, so it can only be built once the
        // context is ready. The handler and the layout take the same description together with
        // this model.
        model = std::make_unique<CDisplayTestModel>(&context.Description());
        model->names = {{"Duplex", u"Two-&sided"}, {"Locked", u"Locked"}};
        model->printer = context.Printer();
        info.printer = context.Printer();
        handler = Qvpf::CCstHandler::Create(&context.Description(), model.get());
        // Both have to succeed before the data manager is given their addresses; otherwise it
        // would hold a null handler or an unfilled layout.
        if (handler == nullptr || !layout.Initialize(&context.Description(), model.get()))
            return;
        data.SetDeviceModelMgr(model.get());
        data.SetCstHandler(handler.get());
        data.SetLayoutHandler(&layout);
        info.mayChange = 1;
        info.sheetKind = Qvpf::kDocumentSheet;

        // The template is compiled and saved under the file name that RESDLL.Lay gives in the
        // description. That shared name ties "RESDLL.Lay.300" to dialog 300 of this module, so the
        // two must change together.
        QvEmu::CResourceModuleBuilder builder;
        std::string error;
        if (!QvEmu::CompileResourceSource(resources, {}, builder, error) ||
            !builder.Save(u"C:\\drv\\DisplayTest.dll"))
            return;
        module = LoadLibraryW(u"C:\\drv\\DisplayTest.dll");
        // Set last, so true means that every earlier step succeeded too.
        ready = module != nullptr;
    }
    ~CDisplayFixture()
    {
        // The order matters: destroying the window still sends messages, and the procedure passes
        // them to the display. The display therefore goes after the window, and the module that
        // holds the dialog template goes last.
        if (window != nullptr)
            (void)DestroyWindow(window);
        display.reset();
        if (module != nullptr)
            (void)FreeLibrary(module);
    }

    // The dialog, shown, with its controls made by the registered creator.
    HWND Open(const std::string& focus = {})
    {
        display = std::make_unique<CTestDialogDisplay>(&info, &data, "DLG_Test", true);
        // Has to come before the window is created: WM_INITDIALOG runs inside CreateDialogParamW,
        // and InitControls answers by this name.
        display->SetFocusControl(focus);
        window = CreateDialogParamW(module, MAKEINTRESOURCEW(300), nullptr, &Procedure,
                                    reinterpret_cast<LPARAM>(display.get()));
        // The template has no WS_VISIBLE style, so the dialog stays hidden until this call.
        if (window != nullptr)
            (void)ShowWindow(window, SW_SHOW);
        return window;
    }

    // The current option as the data manager reads it.
    std::string Setting(const std::string& feature)
    {
        std::string value;
        // A failed read gives "<unread>", so a test can tell it from a setting that holds an empty
        // text.
        return data.GetSetting(feature, value) == S_OK ? value : "<unread>";
    }

    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_INITDIALOG) {
            auto* display = reinterpret_cast<CTestDialogDisplay*>(lParam);
            // The display needs its window before it can make controls for the items, and the
            // controls must exist before InitControls sets them up. The answer is returned
            // unchanged because it decides whether the dialog manager places the focus.
            display->Attach(window);
            display->CreateControls();
            Qvpf::CMsgInfo record(message, wParam, lParam, window);
            return display->InitControls(record);
        }
        // This procedure never fills the slot itself; the display's setup during WM_INITDIALOG has
        // to. Messages that arrive earlier, such as WM_SETFONT, find it empty and get 0, which
        // leaves them to the default handling.
        auto* display = reinterpret_cast<CTestDialogDisplay*>(GetWindowLongPtrW(window, DWLP_USER));
        if (display == nullptr)
            return 0;
        // Counted before the dispatch, so an update message counts even when no control handles
        // it.
        if (message == Qvpf::kWmUpdateRequest)
            ++display->updates;
        Qvpf::CMsgInfo record(message, wParam, lParam, window);
        return display->OnMessage(record);
    }

    // Declared first because the model and the handler point into its description. Members are
    // destroyed in reverse order, so both are gone before the description is, and the data manager
    // goes before the objects it was given.
    CModelContext context;
    std::unique_ptr<CDisplayTestModel> model;
    std::unique_ptr<Qvpf::CCstHandler> handler;
    Qvpf::CLayoutHandler layout;
    Qvpf::CDataMgr data;
    Qvpf::CSystemUIInfo info;
    HMODULE module = nullptr;
    std::unique_ptr<CTestDialogDisplay> display;
    HWND window = nullptr;
    bool ready = false;
};

// The fixture's dialog opened without controls of a creator: each test adds its own.
class CDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.ready);
        // Saved before it is cleared, so that TearDown can put it back: the setting lives outside
        // this object and would otherwise leak into later tests. It has to be cleared before Open,
        // because CreateControls already runs while the window is being created.
        m_previous = Qvpf::GetControlCreatorMaker();
        Qvpf::SetControlCreatorMaker(nullptr);
        ASSERT_NE(f.Open(), nullptr);
    }
    void TearDown() override { Qvpf::SetControlCreatorMaker(m_previous); }

    // GoogleTest builds a new test object for each test, so every test gets its own model,
    // registered features and window.
    CDisplayFixture f;

private:
    Qvpf::ControlCreatorMaker m_previous = nullptr;
};

} // namespace QvTest
