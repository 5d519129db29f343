// The device model manager: the set-up sequences of both plug-ins over the sample printer, the
// feature map with its factory and keyword list, and re-initialisation.
#include "core/manager/CDeviceModelMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/features/CFeature_GpdPpd.h"
#include "core/features/CFeature_InputBin.h"
#include "core/features/CFeature_PlugIn.h"
#include "core/features/CFeature_SpecialPageSummary.h"
#include "core/features/CFeature_System.h"
#include "core/util/CoreDriverKind.h"
#include "tests/core/model/ModelTestSupport.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;

// The manager with its container in reach, as a derived manager sees it.
class CMgrUnderTest : public CDeviceModelMgr
{
public:
    using CDeviceModelMgr::Container;
};

// The set-up orders that RunSequence plays. They differ in the order of the setters, in whether
// DEVMODEs are given and in the init mode, yet the features they build may differ only where a
// DEVMODE is missing.
enum class ESequence
{
    EnablePdev,     // rendering plug-in's device: both DEVMODEs, store kind 4
    DefaultDevmode, // rendering plug-in's default DEVMODE: no DEVMODE, store kind 0
    UserInterface,  // user interface: init mode 1
};

// Hands over only the helper that belongs to the context's core. One of the two has to be set
// before Initialize, which otherwise returns E_FAIL.
void SetCoreHelper(CDeviceModelMgr& manager, QvTest::CModelContext& context)
{
    if (context.IsUnidrv())
        manager.SetCoreHelperUni(context.HelperUni());
    else
        manager.SetCoreHelperPS(context.HelperPS());
}

// The calls in the order each user makes them.
HRESULT RunSequence(ESequence sequence, CDeviceModelMgr& manager, QvTest::CModelContext& context)
{
    // Stays E_FAIL if a value outside the enum matches no case, so the caller's ASSERT_EQ stops
    // the run.
    HRESULT status = E_FAIL;
    switch (sequence) {
    case ESequence::EnablePdev:
        manager.SetPublicDevmode(context.Devmode());
        manager.SetPrivateDevmode(context.PrivatePart());
        manager.SetDeviceDescription(&context.Description());
        SetCoreHelper(manager, context);
        manager.SetPrinter(context.Printer());
        // Initialize comes after every setter and before LoadSettings. Only its status is
        // returned; LoadSettings runs whatever that status was.
        status = manager.Initialize(kInitModeRender);
        // With false as the third argument IsSettingsLoaded stays false; only the user interface
        // sequence passes true.
        manager.LoadSettings(context.Printer(), 4, false, false);
        break;
    case ESequence::DefaultDevmode:
        manager.SetPrinter(context.Printer());
        // An empty private part and a null public DEVMODE are set explicitly. Initialize still has
        // to succeed, with the core's features found and the public ones absent.
        manager.SetPrivateDevmode({});
        manager.SetPublicDevmode(nullptr);
        SetCoreHelper(manager, context);
        manager.SetDeviceDescription(&context.Description());
        status = manager.Initialize(kInitModeRender);
        manager.LoadSettings(context.Printer(), 0, false, false);
        break;
    case ESequence::UserInterface:
        // Here the helper and the description come before the DEVMODEs, the reverse of EnablePdev;
        // what the two orders share is that all setters precede Initialize.
        SetCoreHelper(manager, context);
        manager.SetDeviceDescription(&context.Description());
        manager.SetPublicDevmode(context.Devmode());
        manager.SetPrivateDevmode(context.PrivatePart());
        manager.SetPrinter(context.Printer());
        status = manager.Initialize(kInitModeUserInterface);
        manager.LoadSettings(context.Printer(), 4, true, false);
        break;
    }
    return status;
}

// Turns an object's dynamic type into text that the table can compare. A dynamic_cast also accepts
// classes derived from its target, so the special classes are asked before CFeature_PlugIn, and
// plain "CFeature" is left for an object that matches none of them. A null feature gives "-", as
// for HardDisk on the Unidrv core.
const char* ClassOf(CFeature* feature)
{
    if (feature == nullptr)
        return "-";
    if (dynamic_cast<CFeature_OSType*>(feature) != nullptr)
        return "CFeature_OSType";
    if (dynamic_cast<CFeature_SpecialPageSummary*>(feature) != nullptr)
        return "CFeature_SpecialPageSummary";
    if (dynamic_cast<CFeature_InputBin*>(feature) != nullptr)
        return "CFeature_InputBin";
    if (dynamic_cast<CFeature_PlugIn*>(feature) != nullptr)
        return "CFeature_PlugIn";
    if (dynamic_cast<CFeature_GpdPpd*>(feature) != nullptr)
        return "CFeature_GpdPpd";
    return "CFeature";
}

// Both markers are negative so that they cannot be mistaken for the model indices 0, 1 and 2 that
// share the table's columns.
constexpr int kSystem = -1;
constexpr int kNone = -2; // no feature, or no model holds a value for it

// The model whose value the manager answers: the one that holds the same option under the
// feature's keyword (under its mapped keyword for a mapped description feature).
int AnsweringModel(CMgrUnderTest& manager, const char* keyword)
{
    CFeature* feature = manager.FindFeature(keyword);
    if (feature == nullptr)
        return kNone;
    // A system feature is settled by its class alone, before any value is asked for, so no model
    // is searched for it.
    if (dynamic_cast<CFeature_System*>(feature) != nullptr)
        return kSystem;
    const char* option = nullptr;
    // A success status is not enough: the option must also be non-null, because strcmp below reads
    // it.
    if (manager.GetCurrentOption(keyword, &option) != S_OK || option == nullptr)
        return kNone;
    // A mapped feature's value sits in the core under another keyword, so a search by its own
    // keyword could miss it. The option texts are not compared, since they may differ too: in
    // kMappedDescription, option One of "Mapped" is X in CoreB. It is enough that the core model
    // answers for the mapped keyword.
    const auto* own = dynamic_cast<CFeature_PlugIn*>(feature);
    if (own != nullptr && !own->GetMappedKeyword().empty()) {
        const char* core = nullptr;
        CDeviceModel* model = manager.Container().GetModel(kCoreDriverModel);
        return model != nullptr &&
                       model->GetCurrentOption(own->GetMappedKeyword().c_str(), &core) == S_OK
                   ? kCoreDriverModel
                   : kNone;
    }
    // The first model with the same text wins, in the order description, core, public. Comparing
    // the text rules out a model that knows the keyword but holds another value; if two models
    // held equal options, the earlier one would be reported.
    for (const int32_t index : {kDescriptionModel, kCoreDriverModel, kPublicModel}) {
        CDeviceModel* model = manager.Container().GetModel(index);
        const char* answer = nullptr;
        if (model != nullptr && model->GetCurrentOption(keyword, &answer) == S_OK &&
            answer != nullptr && std::strcmp(answer, option) == 0)
            return index;
    }
    // The manager gave an option, but no model holds that same text under this keyword.
    return kNone;
}

// Runs every sequence on both cores, six set-ups in all, and checks each table row for the object
// built, the class the factory names and the model that answers.
TEST(CDeviceModelMgrTest, SetUpSequencesBuildTheFeatureMapOnBothCores)
{
    struct Row
    {
        const char* feature;
        const char* classUni; // the object built (special classes fall back for now)
        const char* classPS;
        // Null means that the factory check is skipped for this row. Where it is set, it may
        // differ from the class built: PaperSize names CFeature_PaperSize_Uni, while the object is
        // a CFeature_PlugIn.
        const char* factoryUni; // the class the factory table names
        const char* factoryPS;
        // A model index, or kSystem or kNone. HardDisk shows why each core has its own column:
        // kNone on Unidrv, 1 on PostScript.
        int modelUni;
        int modelPS;
    };
    const Row rows[] = {
        {"PaperSize", "CFeature_PlugIn", "CFeature_PlugIn", "CFeature_PaperSize_Uni",
         "CFeature_PaperSize_PS", 1, 1},
        {"Duplex", "CFeature_PlugIn", "CFeature_PlugIn", "CFeature_PlugIn", "CFeature_PlugIn", 1,
         1},
        {"Orientation", "CFeature_PlugIn", "CFeature_PlugIn", "CFeature_PlugIn", "CFeature_PlugIn",
         1, 1},
        {"JobType", "CFeature_PlugIn", "CFeature_PlugIn", "CFeature_PlugIn", "CFeature_PlugIn", 0,
         0},
        {"SpecialPagesSummary", "CFeature_SpecialPageSummary", "CFeature_SpecialPageSummary",
         "CFeature_SpecialPageSummary", "CFeature_SpecialPageSummary", 0, 0},
        {"InputBin", "CFeature_InputBin", "CFeature_InputBin", "CFeature_InputBin",
         "CFeature_InputBin", 1, 1},
        {"SnmpCommunity", "CFeature_PlugIn", "CFeature_PlugIn", nullptr, nullptr, 0, 0},
        {"Resolution", "CFeature_GpdPpd", "CFeature_GpdPpd", nullptr, nullptr, 1, 1},
        {"HardDisk", "-", "CFeature_GpdPpd", nullptr, nullptr, kNone, 1},
        {"dmPaperSize", "CFeature", "CFeature", nullptr, nullptr, 2, 2},
        {"OSType", "CFeature_OSType", "CFeature_OSType", nullptr, nullptr, kSystem, kSystem},
        {"RESDLL", "CFeature_PlugIn", "CFeature_PlugIn", nullptr, nullptr, kNone, kNone},
        {"%PageOrientation", "-", "-", nullptr, nullptr, kNone, kNone},
    };
    for (const ESampleCore core : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        for (const ESequence sequence :
             {ESequence::EnablePdev, ESequence::DefaultDevmode, ESequence::UserInterface}) {
            SCOPED_TRACE(testing::Message() << "core " << static_cast<int>(core) << " sequence "
                                            << static_cast<int>(sequence));
            // Context and manager are made anew for each run, so that no option, DEVMODE or
            // feature carries over from the sequence before.
            QvTest::CModelContext context(core);
            ASSERT_TRUE(context.Ready());
            CMgrUnderTest manager;
            ASSERT_EQ(RunSequence(sequence, manager, context), S_OK);
            // IsPostScriptCore takes no manager, so its answer is not tied to this object. The
            // three Unidrv runs come first and the PostScript runs follow, which shows that the
            // set-up switches it.
            EXPECT_EQ(IsPostScriptCore(), context.IsUnidrv() ? kUnidrvCore : kPostScriptCore);
            EXPECT_EQ(manager.GetInitMode(), sequence == ESequence::UserInterface
                                                 ? kInitModeUserInterface
                                                 : kInitModeRender);
            // This follows from the third argument that RunSequence gave LoadSettings, not from
            // the store kind: EnablePdev loads kind 4 as well and stays unloaded.
            EXPECT_EQ(manager.IsSettingsLoaded(), sequence == ESequence::UserInterface);
            EXPECT_NE(manager.GetGmbInfo(), nullptr);
            ASSERT_NE(manager.GetDmeRules(), nullptr);
            const bool unidrv = context.IsUnidrv();
            // Without DEVMODEs there are no public features and the private part holds nothing.
            const bool hasPublic = sequence != ESequence::DefaultDevmode;
            for (const Row& row : rows) {
                SCOPED_TRACE(row.feature);
                const bool isPublic = std::strcmp(row.feature, "dmPaperSize") == 0;
                // JobType is the table's example of a value kept in the private DEVMODE. Without
                // that part its feature is still built, but no model answers for it, so this flag
                // changes only the model expected below and not the class.
                const bool inPrivatePart = std::strcmp(row.feature, "JobType") == 0;
                CFeature* feature = manager.FindFeature(row.feature);
                // Only the public feature disappears when there is no DEVMODE. For dmPaperSize the
                // default sequence expects "-", the other two "CFeature".
                EXPECT_STREQ(ClassOf(feature),
                             isPublic && !hasPublic ? "-" : (unidrv ? row.classUni : row.classPS));
                if (row.factoryUni != nullptr) {
                    EXPECT_EQ(CDeviceModelMgr::FeatureClassOf(row.feature, unidrv),
                              unidrv ? row.factoryUni : row.factoryPS);
                }
                // Example: dmPaperSize expects model 2 under EnablePdev and kNone under
                // DefaultDevmode, while PaperSize expects 1 in both, because the core answers for
                // it without a DEVMODE.
                EXPECT_EQ(AnsweringModel(manager, row.feature),
                          (isPublic || inPrivatePart) && !hasPublic
                              ? kNone
                              : (unidrv ? row.modelUni : row.modelPS));
            }
        }
    }
}

// The look-up matches the whole keyword and its case: "papersize" and "SPPaperSize3rd" fall back
// to CFeature_PlugIn although "PaperSize" and "SPPaperSize" have rows. The core matters for some
// rows only, as "TrueTypeFont" against "TTOption" shows.
TEST(CDeviceModelMgrTest, FactoryTableChoosesTheClassByKeywordAndCore)
{
    const struct
    {
        const char* keyword;
        const char* unidrv;
        const char* postScript;
    } cases[] = {
        {"PaperSize", "CFeature_PaperSize_Uni", "CFeature_PaperSize_PS"},
        {"TrueTypeFont", "CFeature_TrueTypeFont", "CFeature_PlugIn"},
        {"TTOption", "CFeature_TrueTypeFont", "CFeature_TrueTypeFont"},
        {"MarginsEntry4_PaperSize", "CFeature_MarginsPaperSize", "CFeature_MarginsPaperSize"},
        {"PerfectBindingUnits", "CFeature_Units", "CFeature_Units"},
        {"CoverPaperSize", "CFeature_PaperSize_PerfectBinding_CoverPaperSize",
         "CFeature_PaperSize_PerfectBinding_CoverPaperSize"},
        {"papersize", "CFeature_PlugIn", "CFeature_PlugIn"},
        {"MarginsEntry7_PaperSize", "CFeature_PlugIn", "CFeature_PlugIn"},
        // The table's first and last rows, and keywords that only begin or extend a row's.
        {"AccountingSystem", "CFeature_AccountingSystem", "CFeature_AccountingSystem"},
        {"wmPreviewPaperSize", "CFeature_wmPreviewPaperSize", "CFeature_wmPreviewPaperSize"},
        {"SPPaperSize2nd", "CFeature_PaperSize_SPPaperSize2nd",
         "CFeature_PaperSize_SPPaperSize2nd"},
        {"SPPaperSize", "CFeature_PaperSize_SPPaperSize", "CFeature_PaperSize_SPPaperSize"},
        {"SPPaperSize3rd", "CFeature_PlugIn", "CFeature_PlugIn"},
        {"Unit", "CFeature_PlugIn", "CFeature_PlugIn"},
        {"wmLogfonts", "CFeature_PlugIn", "CFeature_PlugIn"},
        {"", "CFeature_PlugIn", "CFeature_PlugIn"},
        {"\xff", "CFeature_PlugIn", "CFeature_PlugIn"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.keyword);
        // FeatureClassOf is called on the class, so no manager, context or initialisation is
        // needed. True selects the Unidrv column, false the PostScript one.
        EXPECT_EQ(CDeviceModelMgr::FeatureClassOf(test.keyword, true), test.unidrv);
        EXPECT_EQ(CDeviceModelMgr::FeatureClassOf(test.keyword, false), test.postScript);
    }
}

// Four features, one for each way a description entry can meet the core: "Plain" has no map,
// "Mapped" maps both itself and its option, "Dangling" names a keyword that MappedGpd does not
// define, and "OSType" shares its name with a system feature.
constexpr std::string_view kMappedDescription = "*RegSubKey: MgrTest\r\n"
                                                "*Feature: Plain\r\n{\r\n"
                                                "    *DefaultOption: One\r\n"
                                                "    *Option: One\r\n    {\r\n    }\r\n}\r\n"
                                                "*Feature: Mapped\r\n{\r\n"
                                                "    *GPDKeywordMap: CoreB\r\n"
                                                "    *DefaultOption: One\r\n"
                                                "    *Option: One\r\n    {\r\n"
                                                "        *GPDKeywordMap: X\r\n    }\r\n}\r\n"
                                                "*Feature: Dangling\r\n{\r\n"
                                                "    *GPDKeywordMap: Missing\r\n"
                                                "    *Option: One\r\n    {\r\n    }\r\n}\r\n"
                                                "*Feature: OSType\r\n{\r\n"
                                                "    *DefaultOption: Own\r\n"
                                                "    *Option: Own\r\n    {\r\n    }\r\n}\r\n";

// Writes a minimal core feature whose single option X is also its default. X is the name that
// option One of "Mapped" maps to, so renaming it here would break that link.
std::string CoreFeature(const char* name)
{
    return std::string("*Feature: ") + name +
           "\r\n{\r\n    *DefaultOption: X\r\n    *Option: X\r\n    {\r\n    }\r\n}\r\n";
}

// The core side of kMappedDescription. CoreA is claimed by no description entry and CoreB by one;
// RESDLL and RESDLL2 differ by one character, to show that the exclusion is by the exact name and
// not by its beginning.
std::string MappedGpd()
{
    return "*GPDSpecVersion: \"1.0\"\r\n" + CoreFeature("CoreA") + CoreFeature("CoreB") +
           CoreFeature("RESDLL") + CoreFeature("RESDLL2");
}

// Sets everything but the printer and leaves Initialize to the test, which can then choose the
// mode. Tests that load settings must call SetPrinter themselves; the keyword map tests initialise
// without it.
void SetUpFromContext(CDeviceModelMgr& manager, QvTest::CModelContext& context)
{
    manager.SetPublicDevmode(context.Devmode());
    manager.SetPrivateDevmode(context.PrivatePart());
    manager.SetDeviceDescription(&context.Description());
    SetCoreHelper(manager, context);
}

TEST(CDeviceModelMgrTest, KeywordListHoldsDescriptionThenUnclaimedCoreKeywords)
{
    QvTest::CModelContext context(QvEmu::EPrintCoreKind::Unidrv, kMappedDescription, MappedGpd());
    ASSERT_TRUE(context.Ready());
    CDeviceModelMgr manager;
    SetUpFromContext(manager, context);
    ASSERT_EQ(manager.Initialize(kInitModeUserInterface), S_OK);

    std::vector<std::string> names;
    // The order is part of the check: description features in their written order, then the core
    // features that no entry claimed.
    ASSERT_EQ(manager.GetFeatureNames(names), S_OK);
    // "Dangling" maps onto a core feature that does not exist; CoreB is claimed by "Mapped";
    // "RESDLL" itself is never a core feature of ours, "RESDLL2" is.
    EXPECT_EQ(names, (std::vector<std::string>{"Plain", "Mapped", "OSType", "CoreA", "RESDLL2"}));
    // Plain, Mapped and OSType. "Dangling" is dropped and not counted, so the count equals the
    // length of the list's description part.
    EXPECT_EQ(manager.DescriptionFeatureCount(), 3u);
    EXPECT_EQ(manager.FindFeature("Dangling"), nullptr);
    EXPECT_EQ(manager.FindFeature("CoreB"), nullptr);
    EXPECT_EQ(manager.FindFeature("RESDLL"), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_GpdPpd*>(manager.FindFeature("RESDLL2")), nullptr);
    // The description's own OSType wins over the system feature.
    EXPECT_NE(dynamic_cast<CFeature_PlugIn*>(manager.FindFeature("OSType")), nullptr);
    // System and public features are found but not listed.
    EXPECT_NE(dynamic_cast<CFeature_CPUType*>(manager.FindFeature("CPUType")), nullptr);
    EXPECT_NE(dynamic_cast<CFeature_PluginType*>(manager.FindFeature("PluginType")), nullptr);
    EXPECT_NE(manager.FindFeature("dmPaperSize"), nullptr);

    // The list is appended, not replaced.
    ASSERT_EQ(manager.GetFeatureNames(names), S_OK);
    // Five names from each of the two calls. A caller that reuses its vector has to clear it
    // first.
    EXPECT_EQ(names.size(), 10u);
    const char* const* keywords = nullptr;
    DWORD count = 0;
    // Either output pointer being null is refused, even when the other one is valid.
    EXPECT_EQ(manager.GetFeatureList(nullptr, &count), E_INVALIDARG);
    EXPECT_EQ(manager.GetFeatureList(&keywords, nullptr), E_INVALIDARG);
}

// The keyword map must belong to each feature once the manager has matched description and core,
// and not depend on which entry was read last.
TEST(CDeviceModelMgrTest, FeaturesKeepTheCoreMapReadWhileMatching)
{
    QvTest::CModelContext context(QvEmu::EPrintCoreKind::Unidrv, kMappedDescription, MappedGpd());
    ASSERT_TRUE(context.Ready());
    CMgrUnderTest manager;
    SetUpFromContext(manager, context);
    ASSERT_EQ(manager.Initialize(kInitModeUserInterface), S_OK);

    auto* mapped = dynamic_cast<CFeature_PlugIn*>(manager.FindFeature("Mapped"));
    auto* plain = dynamic_cast<CFeature_PlugIn*>(manager.FindFeature("Plain"));
    ASSERT_NE(mapped, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(mapped->GetMappedKeyword(), "CoreB");
    EXPECT_EQ(plain->GetMappedKeyword(), "");
    std::string core;
    // The option has a map of its own, apart from the feature's: One becomes X through the
    // *GPDKeywordMap inside its block.
    EXPECT_TRUE(mapped->TranslateToCoreOption("One", core));
    EXPECT_EQ(core, "X");

    // A feature built after the manager's pass reads its entry's map itself, whatever entry the
    // pass ended on.
    for (CFeature_PlugIn* built : {plain, mapped}) {
        SCOPED_TRACE(built->GetName());
        // A second object is made from the same name and entry. One unmapped and one mapped entry
        // are tried, so a map left over from another entry would show up either as "CoreB" on
        // "Plain" or as an empty keyword on "Mapped".
        CFeature_PlugIn again(&manager, &manager.Container(), built->GetName(), built->Entry(),
                              false);
        EXPECT_EQ(again.GetMappedKeyword(), built->GetMappedKeyword());
    }
}

// Description and printer are set but the core helper is not, which alone must make Initialize
// fail. The failure may leave nothing half built, and the same manager must work once the helper
// arrives.
TEST(CDeviceModelMgrTest, InitializeFailsWithoutCoreHelperAndRetriesFromNothing)
{
    QvTest::CModelContext context(ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    CDeviceModelMgr manager;
    manager.SetDeviceDescription(&context.Description());
    manager.SetPrinter(context.Printer());

    // Before any initialisation, and after a failed one, every keyword operation fails.
    std::string option = "untouched";
    // The string starts non-empty to show that a failing query clears the output and does not
    // leave the caller's old text in it.
    EXPECT_EQ(manager.GetCurrentOptionString("PaperSize", option), E_FAIL);
    EXPECT_EQ(option, "");
    EXPECT_EQ(manager.Initialize(kInitModeRender), E_FAIL);
    EXPECT_EQ(manager.FindFeature("PaperSize"), nullptr);
    // Even the system feature, which needs no description or core value, is not found after a
    // failed initialisation.
    EXPECT_EQ(manager.FindFeature("OSType"), nullptr);
    EXPECT_EQ(manager.GetGmbInfo(), nullptr);
    EXPECT_EQ(manager.GetDmeRules(), nullptr);
    // With no feature to ask, the type falls back to 0 and the input type to 11, so callers get a
    // fixed number and not an error.
    EXPECT_EQ(manager.GetFeatureType("PaperSize"), 0);
    EXPECT_EQ(manager.GetInputType("PaperSize"), 11);
    EXPECT_EQ(manager.Reinitialize(kInitModeUserInterface), E_FAIL);
    // The mode is stored even though Reinitialize failed: the earlier call asked for
    // kInitModeRender, so this value can only come from the failed one.
    EXPECT_EQ(manager.GetInitMode(), kInitModeUserInterface);

    // Only the missing helper is added. Description and printer set before the failures are still
    // in place, and the retry succeeds without setting them again.
    manager.SetCoreHelperUni(context.HelperUni());
    ASSERT_EQ(manager.Initialize(kInitModeRender), S_OK);
    EXPECT_NE(manager.FindFeature("PaperSize"), nullptr);
}

// A second Initialize must not rebuild the feature map, since callers may hold CFeature pointers,
// yet the public features have to read the DEVMODE set last.
TEST(CDeviceModelMgrTest, SecondInitializeKeepsFeaturesAndRebindsDevmode)
{
    QvTest::CModelContext context(ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    CDeviceModelMgr manager;
    SetUpFromContext(manager, context);
    manager.SetPrinter(context.Printer());
    ASSERT_EQ(manager.Initialize(kInitModeUserInterface), S_OK);
    CFeature* paperSize = manager.FindFeature("PaperSize");
    CFeature* publicField = manager.FindFeature("AppZoomValue");
    ASSERT_NE(publicField, nullptr);
    int32_t scale = 0;
    ASSERT_EQ(manager.GetCurrentOptionInt("AppZoomValue", scale), S_OK);

    // The driver's private data follows the public part directly, so dmSize plus dmDriverExtra
    // covers the whole block. Copying all of it leaves dmScale as the only difference between the
    // two.
    std::vector<BYTE> other(context.Devmode()->dmSize + context.Devmode()->dmDriverExtra);
    std::memcpy(other.data(), context.Devmode(), other.size());
    reinterpret_cast<DEVMODEW*>(other.data())->dmScale = static_cast<int16_t>(scale + 4);
    manager.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(other.data()));
    ASSERT_EQ(manager.Initialize(kInitModeUserInterface), S_OK);
    // Equal addresses show that the objects were kept, for a core feature and a public one alike.
    EXPECT_EQ(manager.FindFeature("PaperSize"), paperSize);
    EXPECT_EQ(manager.FindFeature("AppZoomValue"), publicField);
    int32_t rebound = 0;
    ASSERT_EQ(manager.GetCurrentOptionInt("AppZoomValue", rebound), S_OK);
    // The new value proves the rebinding: a scale of 100 in the first DEVMODE would have to read
    // as 104 here, while a stale pointer would still give 100.
    EXPECT_EQ(rebound, scale + 4);
}

// Initialize alone leaves the kind at 10. After that, GetLastStoreKind follows the second argument
// of LoadSettings, and IsSettingsLoaded turns true only with the load whose third argument is
// true.
TEST(CDeviceModelMgrTest, LastStoreKindIsTenUntilTheFirstLoad)
{
    QvTest::CModelContext context(ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    CDeviceModelMgr manager;
    SetUpFromContext(manager, context);
    manager.SetPrinter(context.Printer());
    ASSERT_EQ(manager.Initialize(kInitModeRender), S_OK);
    EXPECT_EQ(manager.GetLastStoreKind(), 10);
    EXPECT_FALSE(manager.IsSettingsLoaded());
    manager.LoadSettings(context.Printer(), 4, false, false);
    EXPECT_EQ(manager.GetLastStoreKind(), 4);
    EXPECT_FALSE(manager.IsSettingsLoaded());
    manager.LoadSettings(context.Printer(), 0, true, false);
    EXPECT_EQ(manager.GetLastStoreKind(), 0);
    EXPECT_TRUE(manager.IsSettingsLoaded());
}

// A keyword without a feature object is not always an error: the PostScript core is asked
// directly, while on Unidrv both reading and writing fail.
TEST(CDeviceModelMgrTest, UnknownKeywordsGoToThePostScriptCoreOnly)
{
    for (const ESampleCore core : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        SCOPED_TRACE(static_cast<int>(core));
        QvTest::CModelContext context(core);
        ASSERT_TRUE(context.Ready());
        CDeviceModelMgr manager;
        SetUpFromContext(manager, context);
        manager.SetPrinter(context.Printer());
        ASSERT_EQ(manager.Initialize(kInitModeUserInterface), S_OK);
        // Not found on either core, so the PostScript answers below cannot come from a feature
        // object.
        EXPECT_EQ(manager.FindFeature("%PagePerSheet"), nullptr);
        const char* option = nullptr;
        DWORD result = 0;
        if (context.IsUnidrv()) {
            EXPECT_EQ(manager.GetCurrentOption("%PagePerSheet", &option), E_FAIL);
            EXPECT_EQ(manager.SetCurrentOption("%PagePerSheet", "2", &result), E_FAIL);
        } else {
            ASSERT_EQ(manager.GetCurrentOption("%PagePerSheet", &option), S_OK);
            EXPECT_STREQ(option, "1");
            EXPECT_EQ(manager.SetCurrentOption("%PagePerSheet", "2", &result), S_OK);
            // Read back through the context and not the manager, to show that the new value
            // reached the core itself.
            EXPECT_EQ(context.CoreOption("%PagePerSheet"), "2");
        }
    }
}

} // namespace
