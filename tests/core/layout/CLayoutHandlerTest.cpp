// Tests of the layout handler and its interpreters: indexing, hierarchies, conditional blocks,
// resources and the errors of layout questions.
#include "core/layout/CLayoutHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/CDxdTree.h"
#include "core/description/CResourceHandler.h"
#include "platform/WinCommCtrl.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"
#include "tests/core/description/DescriptionTestSupport.h"
#include "tests/core/model/ModelTestSupport.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using namespace Qvpf;
using Names = std::list<std::string>;

// Answers current options from a map; unknown features fail.
class COptionsMgr : public QvTest::CTestModelMgr
{
public:
    // Public and read again on each call, so a test can change an option between two questions
    // without building a new handler.
    std::map<std::string, std::string> options;

    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        // Looks up without operator[], which would insert an empty option and turn an unknown
        // feature into a readable one. On failure the caller's string is left as it was.
        const auto found = options.find(keyword);
        if (found == options.end())
            return E_FAIL;
        option = found->second;
        return S_OK;
    }
};

// A handler over a description, owning both.
struct CLayoutFixture
{
    // Initialize gets plain pointers to the two other members. The call stands in the body, when
    // all three are constructed.
    explicit CLayoutFixture(std::unique_ptr<CDeviceDescription_PlugIn_bin> source)
        : description(std::move(source))
    {
        (void)handler.Initialize(description.get(), &manager);
    }

    // The order of the members matters: they are destroyed in reverse, so the handler goes first,
    // while the description and the manager it was given still exist.
    std::unique_ptr<CDeviceDescription_PlugIn_bin> description;
    COptionsMgr manager;
    CLayoutHandler handler;
};

// Takes the text along the same path as a real description: file, tree, binary image. The tree is
// gone on return, so the handler under test works from the built image.
std::unique_ptr<CDeviceDescription_PlugIn_bin> FromText(const std::string& text)
{
    const CDxdTree tree(QvTest::WriteDescriptionFile(u"layout.dxd", text));
    return std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDxdImage(tree));
}

// Merges the sample's files into one tree. The first is loaded by the constructor and the others
// are added in list order, so the list must hold at least one file.
std::unique_ptr<CDeviceDescription_PlugIn_bin> Sample()
{
    const std::vector<std::u16string> files = QvTest::SampleDescriptionFiles();
    CDxdTree tree(files[0]);
    for (size_t i = 1; i < files.size(); ++i)
        tree.Load(files[i]);
    return std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDxdImage(tree));
}

// The three questions differ in order and scope. EnumTabs gives the tabs of one kind in hierarchy
// order, EnumTopLevels gives that kind's containers sorted by name, and Root walks both kinds in
// hierarchy order. The numbers fit: 19 containers for DOCPROP and 2 tabs for DEVPROP make the 21
// of Root.
TEST(CLayoutHandlerTest, SampleHierarchiesListTabsAndContainers)
{
    CLayoutFixture f(Sample());
    Names names;
    EXPECT_TRUE(f.handler.EnumTabs("DOCPROP", names));
    EXPECT_EQ(names, (Names{"TAB_T013_Basic", "TAB_T003_PaperOutput", "TAB_T016_TrayOutput",
                            "TAB_T005_Graphics"}));
    // The list is emptied before each question, so an expectation covers the result of one call
    // alone.
    names.clear();
    EXPECT_TRUE(f.handler.EnumTabs("DEVPROP", names));
    EXPECT_EQ(names, (Names{"TAB_T001_Configuration", "TAB_T002_Accounting"}));

    names.clear();
    EXPECT_TRUE(f.handler.EnumTopLevels("DOCPROP", names));
    EXPECT_EQ(names,
              (Names{"CTAB_C005_PaperSize", "CTAB_C007_PaperSource", "DLG_D001_Accounting",
                     "DLG_D002_SecurePrint", "DLG_D003_SamplePrint", "DLG_D005_SaveToMailbox",
                     "DLG_D007_AdvancedPaperSelection", "DLG_D020_PaperDetails",
                     "DLG_D027_EMailJobConfirmation", "DLG_D030_EnterUserDetails",
                     "DLG_D034_SpecifyPaperSize", "DLG_D047_CreateBackgroundForm",
                     "DLG_D052_CustomForm", "DLG_D066_AdvancedTraySelection", "DLG_D075_EnterURL",
                     "TAB_T003_PaperOutput", "TAB_T005_Graphics", "TAB_T013_Basic",
                     "TAB_T016_TrayOutput"}));

    names.clear();
    EXPECT_TRUE(f.handler.EnumLayoutAll("Root", names, false));
    EXPECT_EQ(names, (Names{"TAB_T013_Basic",
                            "TAB_T003_PaperOutput",
                            "TAB_T016_TrayOutput",
                            "TAB_T005_Graphics",
                            "DLG_D002_SecurePrint",
                            "DLG_D003_SamplePrint",
                            "DLG_D030_EnterUserDetails",
                            "DLG_D066_AdvancedTraySelection",
                            "DLG_D001_Accounting",
                            "DLG_D005_SaveToMailbox",
                            "DLG_D007_AdvancedPaperSelection",
                            "DLG_D027_EMailJobConfirmation",
                            "DLG_D047_CreateBackgroundForm",
                            "DLG_D052_CustomForm",
                            "DLG_D075_EnterURL",
                            "DLG_D034_SpecifyPaperSize",
                            "DLG_D020_PaperDetails",
                            "CTAB_C005_PaperSize",
                            "CTAB_C007_PaperSource",
                            "TAB_T001_Configuration",
                            "TAB_T002_Accounting"}));

    names.clear();
    EXPECT_TRUE(f.handler.EnumResourceDlls(names));
    EXPECT_EQ(names, (Names{"QVVC7Lay.dll", "QVVC7Str.dll"}));
}

// The last argument picks the order: false gives table order, true the order in the description.
// In table order the two combo boxes stand side by side; in the document the orientation group and
// the copies field come between them.
TEST(CLayoutHandlerTest, SampleChildrenComeInTableOrDocumentOrder)
{
    CLayoutFixture f(Sample());
    Names names;
    EXPECT_TRUE(f.handler.EnumLayout("TAB_T013_Basic", names, false));
    EXPECT_EQ(names, (Names{"RBN_T013_Orientation", "CMB_T013_PaperSize", "CMB_T013_OutputColor",
                            "BTN_T013_JobTypeSetup", "SPN_T013_Copies"}));
    names.clear();
    EXPECT_TRUE(f.handler.EnumLayout("TAB_T013_Basic", names, true));
    EXPECT_EQ(names, (Names{"CMB_T013_PaperSize", "RBN_T013_Orientation", "SPN_T013_Copies",
                            "CMB_T013_OutputColor", "BTN_T013_JobTypeSetup"}));
    names.clear();
    // Children are asked for one level at a time: the radio buttons appear under their group and
    // not in the tab's own list above.
    EXPECT_TRUE(f.handler.EnumLayout("RBN_T013_Orientation", names, true));
    EXPECT_EQ(names, (Names{"RBN_T013_Orientation_Portrait", "RBN_T013_Orientation_Landscape"}));
}

// The level counts the nesting in the description: 1 for a container, 2 for a control in it, 3 for
// a control inside another, such as a radio button in its group. A node without a feature makes
// GetFeature answer false and leaves the string empty.
TEST(CLayoutHandlerTest, SampleNodesHaveTheirTypeIdsLevelsAndFeatures)
{
    CLayoutFixture f(Sample());
    const struct
    {
        const char* name;
        int32_t typeId;
        // Counted from 1 at the container, not from 0.
        int32_t level;
        const char* feature; // empty: none
    } cases[] = {
        {"TAB_T013_Basic", 1, 1, ""},
        {"CMB_T013_PaperSize", 9, 2, "PaperSize"},
        {"RBN_T013_Orientation", 16, 2, "Orientation"},
        {"RBN_T013_Orientation_Portrait", 17, 3, "Orientation"},
        {"SPN_T013_Copies", 19, 2, "Copies"},
        {"BTN_T013_JobTypeSetup", 14, 2, "JobTypeSetup"},
        {"TXT_T003_CustomSize", 6, 2, "CustomSize"},
        {"EDT_T003_CustomPageLength", 12, 3, "CustomPageLength"},
        {"CMB_T016_Staple", 10, 2, "Staple"},
        {"DLG_D002_SecurePrint", 2, 1, ""},
        {"CHK_D002_JobOwnerPrompt", 18, 2, "JobOwnerPrompt"},
        {"RBN_T002_AccountMode", 15, 2, "AccountMode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.handler.GetLayoutTypeID(c.name), c.typeId);
        EXPECT_EQ(f.handler.GetLayoutLevel(c.name), c.level);
        // Declared inside the loop, so the comparison with an empty name cannot be met or spoiled
        // by the row before.
        std::string feature;
        EXPECT_EQ(f.handler.GetFeature(c.name, feature), *c.feature != 0);
        EXPECT_EQ(feature, c.feature);
    }
    // The keyword comes first and the node second, the reverse of GetResource. The value here is
    // the name of the dialog the button opens.
    EXPECT_EQ(f.handler.GetLayoutAttrID("*Command:", "BTN_T013_JobTypeSetup"),
              "DLG_D002_SecurePrint");
    // A known node without the attribute gives an empty text. An error is kept for unknown nodes.
    EXPECT_EQ(f.handler.GetLayoutAttrID("*Command:", "SPN_T013_Copies"), "");

    std::u16string dlls;
    // Starts at a value other than 0, so an id that was not written would be noticed.
    uint32_t id = 7;
    EXPECT_TRUE(f.handler.GetResource("TAB_T003_PaperOutput", "Title", dlls, id));
    EXPECT_EQ(dlls, u"QVVC7Lay.dll");
    EXPECT_EQ(id, 105u);
    // The title comes from the other module this time: the reference in the description, not the
    // kind of resource, decides the DLL.
    EXPECT_TRUE(f.handler.GetResource("TXT_T003_CustomSize", "Title", dlls, id));
    EXPECT_EQ(dlls, u"QVVC7Str.dll");
    EXPECT_EQ(id, 1009u);
    EXPECT_FALSE(f.handler.GetResource("SPN_T013_Copies", "Title", dlls, id));
    // A failed question sets the id to 0; the 1009 of the call before must not survive.
    EXPECT_EQ(id, 0u);
}

// GetFeature follows the branch that fits the current option, so its answer changes with JobType.
// GetFeatures collects the features of the branches without choosing one, and its list stays the
// same even when the option cannot be read.
TEST(CLayoutHandlerTest, SwitchesFollowTheCurrentOptionAndFeaturesListEveryBranch)
{
    CLayoutFixture f(Sample());
    const struct
    {
        const char* jobType; // null: the feature cannot be read
        bool found;
        const char* feature;
    } cases[] = {
        {"SecurePrint", true, "SecurePrintPasscode"},
        {"NormalPrint", true, "JobOwnerName"},
        {nullptr, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobType != nullptr ? c.jobType : "(none)");
        // Removes the job type of the row before. Without this the null case would still find
        // NormalPrint.
        f.manager.options.clear();
        if (c.jobType != nullptr)
            f.manager.options["JobType"] = c.jobType;
        std::string feature;
        EXPECT_EQ(f.handler.GetFeature("EDT_D002_SecurePrintPasscode", feature), c.found);
        EXPECT_EQ(feature, c.feature);
        std::vector<std::string> all;
        // Asked in the null case too, where GetFeature fails: listing the branches does not depend
        // on a readable option.
        EXPECT_TRUE(f.handler.GetFeatures("EDT_D002_SecurePrintPasscode", all));
        EXPECT_EQ(all, (std::vector<std::string>{"JobOwnerName", "SecurePrintPasscode"}));
    }
}

// The sample's containers as the sheets find them (a sheet dialog's pages below it in the
// hierarchy), with the resource modules as the sheets load them: every container's template,
// each control's item in its container's template (a group may go without one), each title's
// string, each tree node's name.
TEST(CLayoutHandlerTest, SampleContainersFindTheirPagesTemplatesItemsAndTitles)
{
    CLayoutFixture f(Sample());
    // Loads from the real module directory, so the ids in the description are checked against the
    // strings and templates in the built modules.
    CResourceHandler resources(QvEmu::WindowsPathOf(QvSample::DefaultModulesDir()));
    // Problems are collected and not asserted one by one, so a single run names every container
    // and control that does not fit.
    std::vector<std::string> faults;
    // The same attribute goes by two names: kind is what GetResource takes, such as "Title", and
    // keyword is the spelling in the description, such as "*Title:". Both must be passed as a
    // matching pair.
    const auto checkString = [&](const std::string& name, const char* kind, const char* keyword,
                                 bool required) {
        // An optional string may be absent, but once its attribute is there it has to resolve and
        // load like a required one.
        if (!required && f.handler.GetLayoutAttrID(keyword, name).empty())
            return;
        std::u16string dlls;
        uint32_t id = 0;
        std::u16string text;
        // Finding the reference and loading the string are separate steps. If the first fails, the
        // second is skipped by the short circuit and the id in the message is that of the failed
        // lookup.
        if (!f.handler.GetResource(name, kind, dlls, id) ||
            !resources.LoadStringFromDlls(dlls, id, text, 0))
            faults.push_back(name + ": no " + keyword + " string " + std::to_string(id));
    };
    // A std::function because the lambda calls itself, which it could not do through an auto
    // variable. While it descends, parent moves down the nodes, but container and window stay the
    // same: nested controls are items of the one template.
    std::function<void(const std::string&, const std::string&, HWND)> checkControls =
        [&](const std::string& container, const std::string& parent, HWND window) {
            Names children;
            (void)f.handler.EnumLayout(parent, children, true);
            for (const std::string& child : children) {
                checkString(child, "Title", "*Title:", false);
                // A tree's nodes are its items, not the template's: each shows its feature's
                // name or its own.
                if (f.handler.GetLayoutTypeID(child) == 30) {
                    std::string feature;
                    // The name is required exactly when the node has no feature to take a name
                    // from.
                    checkString(child, "Name", "*rcNameID:", !f.handler.GetFeature(child, feature));
                    checkControls(container, child, window);
                    // Skips the item check below, since a node of type 30 has no item in the
                    // template. Its children have already been visited by the call above.
                    continue;
                }
                std::u16string dlls;
                uint32_t id = 0;
                Names below;
                (void)f.handler.EnumLayout(child, below, true);
                // Two rules in one condition. A control with a resource must have an item of that
                // id in the open window; one without a resource is accepted only as a group, that
                // is, with children below it.
                if (f.handler.GetResource(child, "Resource", dlls, id)
                        ? GetDlgItem(window, static_cast<int>(id)) == nullptr
                        : below.empty())
                    faults.push_back(child + ": no item " + std::to_string(id) + " in " +
                                     container + "'s template");
                checkControls(container, child, window);
            }
        };

    // The templates hold common controls, and the pages' are child windows: they open as in a
    // sheet, inside a window.
    const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    // Registers the window classes of the common controls. A template that uses one of them would
    // fail to open without this.
    ASSERT_TRUE(InitCommonControlsEx(&classes));
    // Created without WS_VISIBLE, so the test puts no window on the screen.
    const HWND host = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                      nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    Names containers;
    ASSERT_TRUE(f.handler.EnumLayoutAll("Root", containers, false));
    // An empty list would skip the loop below and let the test pass without having looked at
    // anything.
    ASSERT_FALSE(containers.empty());
    for (const std::string& name : containers) {
        checkString(name, "Name", "*rcNameID:", true);
        checkString(name, "Title", "*Title:", false);
        // Pages are looked for in the hierarchy, not among the dialog's controls, because that is
        // where a sheet finds them.
        if (f.handler.GetLayoutTypeID(name) == 3) { // a sheet dialog: its pages are type 4
            Names pages;
            (void)f.handler.EnumLayoutAll(name, pages, false);
            if (std::none_of(pages.begin(), pages.end(), [&](const std::string& page) {
                    return f.handler.GetLayoutTypeID(page) == 4;
                }))
                faults.push_back(name + ": no child page below it in the hierarchy");
        }
        std::u16string dlls;
        uint32_t id = 0;
        // Null covers two failures: the description has no usable reference, or no module in the
        // DLL set has a dialog template with that id.
        const HMODULE module = f.handler.GetResource(name, "Resource", dlls, id)
                                   ? resources.FindModule(dlls, id, RT_DIALOG, 0)
                                   : nullptr;
        if (module == nullptr) {
            faults.push_back(name + ": no template " + std::to_string(id));
            // Without a template there is no window to look for items in, so this container's
            // controls are left out and the next container follows.
            continue;
        }
        // The procedure answers FALSE to every message, which leaves the handling to the system's
        // dialog manager. The dialog is modeless: the call returns at once, and the window exists
        // until it is destroyed below.
        const HWND window = CreateDialogParamW(
            module, MAKEINTRESOURCEW(id), host,
            [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        if (window == nullptr) {
            faults.push_back(name + ": template " + std::to_string(id) + " does not open");
            continue;
        }
        // The container is its own first parent; from here the walk goes down through its
        // controls.
        checkControls(name, name, window);
        (void)DestroyWindow(window);
    }
    (void)DestroyWindow(host);
    // Comparing with an empty list, not testing for emptiness, makes a failure print the collected
    // messages.
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// A small description with the awkward cases in one place: a tab and a dialog of the same name, a
// control with both a direct feature and a switch, references with a bad number, an unknown option
// or no id, a menu at top level and one inside a dialog, and a sheet listed below itself in the
// hierarchy.
constexpr const char* kSmallLayout = R"(*Feature: RESDLL
{
    *Option: Strings
    {
        *Name: "a.dll, b.dll"
    }
}
*Tab: Same
{
    *Title: "Text RESDLL.Strings.1200"
}
*Dialog: Same
{
    *CheckBox: Inner
    {
        *Feature: Hidden
    }
}
*Dialog: Options
{
    *Title: RESDLL.Strings.12a
    *Resource: RESDLL.Missing.5
    *SubResource: RESDLL.Strings
    *CheckBox: Check
    {
        *Feature: Direct
        *Switch: Mode
        {
            *Case: A
            {
                *Feature: FromA
            }
        }
    }
    *StaticText: Label
    {
        *Switch: Mode
        {
            *Case: A
            {
                *Feature: FromA
            }
            *Default: Other
            {
                *Feature: FromDefault
            }
        }
    }
    *ComboBox: Combo
    {
        *Feature: Combo
    }
    *RadioButtonsWithGroup: Group
    {
        *RadioButton: Radio
        {
            *Feature: Combo
        }
    }
    *Menu: InnerMenu
    {
        *MenuItem: Item
        {
            *Feature: Item
        }
    }
}
*Menu: TopMenu
{
    *MenuItem: TopItem
    {
        *Feature: Top
    }
}
*PropSheet: Sheet
{
}
*PropPage: Other
{
}
*LayoutHierarchy: DOCPROP
{
    *PropSheet: Sheet
    {
        *PropPage: Sheet
        *PropPage: Other
    }
}
*LayoutHierarchy: DEVPROP
{
    *PropSheet: Sheet
}
)";

// Names share one index across all node types, so the first row with a name wins and later ones
// cannot be reached by it. The nodes below a hidden container still count it in their level.
TEST(CLayoutHandlerTest, IndexKeepsTheFirstNameAndDispatchesByType)
{
    CLayoutFixture f(FromText(kSmallLayout));
    // The tab's row comes before the dialog's: the dialog of the same name is not indexed, but
    // the nodes below it are, with their depth intact.
    EXPECT_EQ(f.handler.GetLayoutTypeID("Same"), 1);
    // Level 2, although its parent, the dialog Same, is not in the index itself.
    EXPECT_EQ(f.handler.GetLayoutLevel("Inner"), 2);
    // Menus are type 26 at top level and inside a dialog; the control interpreter answers both.
    EXPECT_EQ(f.handler.GetLayoutTypeID("TopMenu"), 26);
    EXPECT_EQ(f.handler.GetLayoutTypeID("InnerMenu"), 26);
    EXPECT_EQ(f.handler.GetLayoutLevel("TopMenu"), 1);
    // Options is 1, InnerMenu 2 and Item 3. A menu counts as a level just as a group does, as the
    // radio button in the next check shows.
    EXPECT_EQ(f.handler.GetLayoutLevel("Item"), 3);
    EXPECT_EQ(f.handler.GetLayoutLevel("Radio"), 3);
    Names names;
    EXPECT_TRUE(f.handler.EnumLayout("TopMenu", names, false));
    EXPECT_EQ(names, (Names{"TopItem"}));

    names.clear();
    EXPECT_TRUE(f.handler.EnumLayout("Options", names, false));
    // Table order groups the nodes by type, so it shares nothing with the order in the text, where
    // the check box comes first and the menu last.
    EXPECT_EQ(names, (Names{"InnerMenu", "Group", "Label", "Combo", "Check"}));
    names.clear();
    EXPECT_TRUE(f.handler.EnumLayout("Options", names, true));
    EXPECT_EQ(names, (Names{"Check", "Label", "Combo", "Group", "InnerMenu"}));
}

// A direct feature hides the switch beside it, for both questions: Check gives Direct although
// Mode is A and a branch for A exists. Label has no direct feature, so there the switch decides.
TEST(CLayoutHandlerTest, FeaturesPreferDirectValuesOverBranches)
{
    CLayoutFixture f(FromText(kSmallLayout));
    f.manager.options["Mode"] = "A";
    std::string feature;
    std::vector<std::string> all;
    EXPECT_TRUE(f.handler.GetFeature("Check", feature));
    EXPECT_EQ(feature, "Direct");
    EXPECT_TRUE(f.handler.GetFeatures("Check", all));
    EXPECT_EQ(all, (std::vector<std::string>{"Direct"}));

    EXPECT_TRUE(f.handler.GetFeature("Label", feature));
    EXPECT_EQ(feature, "FromA");
    // No case is called B, so the default branch answers.
    f.manager.options["Mode"] = "B";
    EXPECT_TRUE(f.handler.GetFeature("Label", feature));
    EXPECT_EQ(feature, "FromDefault");
}

// A reference has three parts, feature, option and id, as in RESDLL.Strings.1200. Each failing row
// breaks one step: the number, the option, the separator before the id, or the attribute itself.
// None of them raises an error; the answer is false.
TEST(CLayoutHandlerTest, ResourcesResolveThroughTheDllSets)
{
    CLayoutFixture f(FromText(kSmallLayout));
    const struct
    {
        const char* name;
        const char* kind;
        bool found;
        uint32_t id;
    } cases[] = {
        {"Same", "Title", true, 1200},        // text before the reference
        {"Options", "Title", false, 0},       // the id is no number
        {"Options", "Resource", false, 0},    // no such option
        {"Options", "SubResource", false, 0}, // no '.' behind the option
        {"Options", "Name", false, 0},        // no such attribute
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.kind);
        std::u16string dlls;
        // Neither 0 nor an expected id, so the success row proves that the id was written.
        uint32_t id = 99;
        EXPECT_EQ(f.handler.GetResource(c.name, c.kind, dlls, id), c.found);
        if (c.found) {
            // The DLL set comes back as the one text from the description, comma included. It is
            // not split here.
            EXPECT_EQ(dlls, u"a.dll, b.dll");
            EXPECT_EQ(id, c.id);
        }
    }
}

// The hierarchy is walked by name, and the page Sheet has the same name as the sheet above it.
// Following the name again would lead back to the same children, so these calls check that the
// walk ends.
TEST(CLayoutHandlerTest, ContainerListedUnderItsOwnNameEnds)
{
    CLayoutFixture f(FromText(kSmallLayout));
    Names names;
    EXPECT_TRUE(f.handler.EnumLayoutAll("Root", names, false));
    // The first Sheet is the one in DOCPROP, followed by its pages Sheet and Other; the last comes
    // from DEVPROP. Repeated names are kept in this form.
    EXPECT_EQ(names, (Names{"Sheet", "Sheet", "Other", "Sheet"}));
    names.clear();
    // With true, a name that occurs several times is listed once: four entries become two.
    EXPECT_TRUE(f.handler.EnumLayoutAll("Root", names, true));
    EXPECT_EQ(names, (Names{"Other", "Sheet"}));
    names.clear();
    // Asks for what is below Sheet. Its page of the same name is listed but not opened again.
    EXPECT_TRUE(f.handler.EnumLayoutAll("Sheet", names, false));
    EXPECT_EQ(names, (Names{"Sheet", "Other"}));
    names.clear();
    // A node without children is a valid question: the answer is true with an empty list.
    EXPECT_TRUE(f.handler.EnumLayoutAll("Other", names, false));
    EXPECT_TRUE(names.empty());

    names.clear();
    EXPECT_TRUE(f.handler.EnumTopLevels("DOCPROP", names));
    EXPECT_EQ(names, (Names{"Other", "Sheet"}));
}

// The text of the error a call raises; "" when it raises none.
template <class Error>
std::string ErrorText(const std::function<void()>& call)
{
    // Catches just the requested type and its subclasses. Another exception passes through and
    // fails the test, so a wrong error type is not mistaken for a missing one.
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    // No exception gives an empty text, which then differs from the expected message and fails the
    // comparison.
    return "";
}

// The message names the place that rejected the question. Most calls with an unknown name stop in
// the common interpreter lookup, but GetLayoutTypeID reports itself. A wrong kind is reported by
// the interpreter that was asked, and kinds are case-sensitive: docprop is refused.
TEST(CLayoutHandlerTest, LayoutQuestionsRaiseErrorsNamingTheOperation)
{
    CLayoutFixture f(FromText(kSmallLayout));
    // These hold the results of the calls and are captured by reference, so they must outlive the
    // table. Their contents are not checked.
    Names names;
    std::string text;
    std::vector<std::string> list;
    std::u16string dlls;
    uint32_t id = 0;
    const struct
    {
        const char* what;
        // Stored here and run in the loop below, inside ErrorText. Calling it while the table is
        // built would let the exception escape.
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {"EnumLayout", [&] { (void)f.handler.EnumLayout("Nope", names, false); },
         "CLayoutHandler::GetInterpreter()"},
        {"GetResource", [&] { (void)f.handler.GetResource("Nope", "Title", dlls, id); },
         "CLayoutHandler::GetInterpreter()"},
        {"GetFeature", [&] { (void)f.handler.GetFeature("Nope", text); },
         "CLayoutHandler::GetInterpreter()"},
        {"GetFeatures", [&] { (void)f.handler.GetFeatures("Nope", list); },
         "CLayoutHandler::GetInterpreter()"},
        {"GetLayoutAttrID", [&] { (void)f.handler.GetLayoutAttrID("*Title:", "Nope"); },
         "CLayoutHandler::GetInterpreter()"},
        {"GetLayoutLevel", [&] { (void)f.handler.GetLayoutLevel("Nope"); },
         "CLayoutHandler::GetInterpreter()"},
        {"GetLayoutTypeID", [&] { (void)f.handler.GetLayoutTypeID("Nope"); },
         "CLayoutHandler::GetLayoutTypeID()"},
        {"bad resource kind", [&] { (void)f.handler.GetResource("Same", "Icon", dlls, id); },
         "CDXDInterpreter::GetResource"},
        {"bad top-level kind", [&] { (void)f.handler.EnumTopLevels("docprop", names); },
         "CRootInterpreter::EnumTopLevels"},
        {"bad tab kind", [&] { (void)f.handler.EnumTabs("PRINTER", names); },
         "CRootInterpreter::EnumTabs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorText<std::invalid_argument>(c.call), c.error);
    }
    // An unknown name is no parent: an empty list, no error.
    names.clear();
    // Unlike EnumLayout, which raises an error for the same name.
    EXPECT_TRUE(f.handler.EnumLayoutAll("Nope", names, true));
    EXPECT_TRUE(names.empty());
}

// Before Initialize, a question about the hierarchy answers false, while a question about a named
// node raises the same error as an unknown name.
TEST(CLayoutHandlerTest, QuestionsBeforeInitializeRaiseOrAnswerFalse)
{
    CLayoutHandler handler;
    Names names;
    EXPECT_FALSE(handler.EnumTabs("DOCPROP", names));
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { (void)handler.GetLayoutLevel("Basic"); }),
              "CLayoutHandler::GetInterpreter()");
}

// Builds a check box whose one feature lies below the given number of switches. Each level holds
// just a default branch, so any value of Mode leads to the bottom.
std::string NestedSwitches(int depth)
{
    std::string text = "*Dialog: Deep\n{\n*CheckBox: Box\n{\n";
    for (int i = 0; i < depth; ++i)
        text += "*Switch: Mode\n{\n*Default: Any\n{\n";
    // Stands in the innermost branch, so finding it proves that every level was passed.
    text += "*Feature: Bottom\n";
    // Each level opened two blocks, the switch and its default, and so needs two closing braces.
    // The last two braces of the text close the check box and the dialog.
    for (int i = 0; i < depth; ++i)
        text += "}\n}\n";
    return text + "}\n}\n";
}

// Builds sheets nested in one another and numbered from S0, so no name repeats. A depth of 2 gives
// S0 with S1 inside it.
std::string NestedHierarchy(int depth)
{
    std::string text = "*LayoutHierarchy: DEVPROP\n{\n";
    for (int i = 0; i < depth; ++i)
        text += "*PropSheet: S" + std::to_string(i) + "\n{\n";
    for (int i = 0; i < depth; ++i)
        text += "}\n";
    return text + "}\n";
}

// Both limits are inclusive: the exact depth works and one more is refused. They apply at
// different times. Too many switches still let the handler initialize and raise the error on a
// question about the control, while a hierarchy that is too deep already fails in Initialize.
TEST(CLayoutHandlerTest, DeepTreesAreRefused)
{
    {
        CLayoutFixture f(FromText(NestedSwitches(kMaxLayoutSwitchDepth)));
        // The value itself does not matter, since no case names one.
        f.manager.options["Mode"] = "x";
        std::string feature;
        EXPECT_TRUE(f.handler.GetFeature("Box", feature));
        EXPECT_EQ(feature, "Bottom");
    }
    {
        CLayoutFixture f(FromText(NestedSwitches(kMaxLayoutSwitchDepth + 1)));
        f.manager.options["Mode"] = "x";
        std::string feature;
        std::vector<std::string> all;
        EXPECT_THROW((void)f.handler.GetFeature("Box", feature), std::invalid_argument);
        EXPECT_THROW((void)f.handler.GetFeatures("Box", all), std::invalid_argument);
        // Refused as well, although the box has no title: looking for any attribute means going
        // through the nested switches.
        EXPECT_THROW((void)f.handler.GetLayoutAttrID("*Title:", "Box"), std::invalid_argument);
    }

    auto fits = FromText(NestedHierarchy(kMaxLayoutHierarchyDepth));
    CLayoutHandler handler;
    // The handler is built by hand here, without the fixture, so that the result of Initialize can
    // be checked. No manager is needed, because the hierarchy does not depend on current options.
    EXPECT_TRUE(handler.Initialize(fits.get(), nullptr));
    // One entry for each nested sheet, so none was dropped at the limit.
    EXPECT_EQ(handler.Hierarchy().size(), size_t{kMaxLayoutHierarchyDepth});

    auto deep = FromText(NestedHierarchy(kMaxLayoutHierarchyDepth + 1));
    CLayoutHandler refused;
    EXPECT_EQ(
        ErrorText<std::invalid_argument>([&] { (void)refused.Initialize(deep.get(), nullptr); }),
        "CLayoutHandler::Initialize(): layout hierarchy nested too deeply");
    // Nothing of the refused tree may remain: the levels read before the limit was reached must
    // not be left in the handler.
    EXPECT_TRUE(refused.Hierarchy().empty());
}

} // namespace
