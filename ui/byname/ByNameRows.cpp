// The by-name rows of the tabs, dialogs and child pages, one row a name.
#include "ui/byname/ByNameRows.h"

#include "ui/dialogs/ChildPages.h"
#include "ui/dialogs/FeatureDialogs.h"
#include "ui/favorites/FavoritesDialogs.h"
#include "ui/sheet/CDspCreator.h"
#include "ui/specialpages/SpecialPagesDisplays.h"
#include "ui/tabs/PropertyTabs.h"

namespace Qvpf {

namespace {

// Fills the name tables behind CDspCreator, which turn a layout name into a display object. Three
// constant arrays pair a name with a maker function, one array for each base type a maker can
// return. RegisterByNameDisplays walks the arrays and hands each pair to the registration call of
// its kind. It runs from the initializer of kRegistered while static objects are set up, so those
// calls happen before main or during the load of the module. Later a maker gets the system info,
// the data manager, the changeable flag and the name, and passes them to the constructor of its
// class.
template <typename TBase, typename TClass>
std::unique_ptr<TBase> Make(CSystemUIInfo* info, IDataMgr* data, bool changeable,
                            const std::string& name)
{
    // The maker signature has the flag before the name, the constructors take the name first, so
    // the two change places here. The result converts to a pointer to TBase, so a class added to a
    // table must derive publicly from the base of that table.
    return std::make_unique<TClass>(info, data, name, changeable);
}

// The tree tabs come with their own tab: until then their names make no page.
std::unique_ptr<CDspTab> NoTreeTab(CSystemUIInfo*, IDataMgr*, bool, const std::string&)
{
    // The rows stay registered and yield an empty pointer, so code that runs a tab maker has to
    // test the result before using it.
    return nullptr;
}

// TBase ties a row to its table: a maker that returns another base does not fit. The name is a
// bare pointer, which suits string literals because they live as long as the program.
template <typename TBase>
struct Row
{
    const char* name;
    CDspCreator::Maker<TBase> maker;
};

// Several names may share a class, as TAB_T013_Basic and TAB_T013_Basic_Pardel do with CTabBasic.
// The name argument is then what the object can tell its variant by.
const Row<CDspTab> kTabRows[] = {
    {"TAB_T003_PaperOutput", Make<CDspTab, CTabPaperOutput>},
    {"TAB_T019_General", Make<CDspTab, CTabGeneral>},
    {"TAB_T007_Advanced", NoTreeTab},
    {"TAB_T007_Advanced_Mono", NoTreeTab},
    {"TAB_T008_AdvancedConfiguration", NoTreeTab},
    {"TAB_T010_SpecialPages", Make<CDspTab, CTabSepcialPage>},
    {"TAB_T006_LayoutWatermark", Make<CDspTab, CTabLayoutWatermark>},
    {"TAB_T013_Basic", Make<CDspTab, CTabBasic>},
    {"TAB_T013_Basic_Pardel", Make<CDspTab, CTabBasic>},
    {"TAB_T014_WatermarkForm", Make<CDspTab, CTabWatermarkForm>},
    {"TAB_T012_Fax", Make<CDspTab, CTabFax>},
    {"TAB_T001_Configuration", Make<CDspTab, CTabConfiguration>},
    {"TAB_T016_TrayOutput", Make<CDspTab, CTabTrayOutput>},
    {"TAB_T016_TrayOutput_Pardel", Make<CDspTab, CTabTrayOutput>},
    {"TAB_T018_PerfectBinding", Make<CDspTab, CTabPerfectBinding>},
};

// Neither the number nor the wording of a name decides the class. D018 and D058 both end in
// SaveSetting but make different classes, while D016_BookletCreation and D025_BookletFinishing
// make the same one.
const Row<CDspBase> kDialogRows[] = {
    {"DLG_D066_AdvancedTraySelection", Make<CDspBase, CDlgAdvancedTraySelection>},
    {"DLG_D008_SeparatorsCovers", Make<CDspBase, CDlgSeparatorsCovers>},
    {"DLG_D009_TransparencySeparators", Make<CDspBase, CDlgTransparencySeparators>},
    {"DLG_D060_TransparencySeparators", Make<CDspBase, CDlgTransparencySeparators>},
    {"DLG_D018_SaveSetting", Make<CDspBase, CDlgSaveSetting>},
    {"DLG_D019_LoadSetting", Make<CDspBase, CDlgLoadSetting>},
    {"DLG_D026_EditWatermark", Make<CDspBase, CDlgEditWatermark>},
    {"DLG_D029_About", Make<CDspBase, CDlgAbout>},
    {"DLG_D029_About_QV", Make<CDspBase, CDlgAbout>},
    {"DLG_D029_About_Ulvo", Make<CDspBase, CDlgAbout>},
    {"DLG_D030_EnterUserDetails", Make<CDspBase, CDlgEnterUserDetails>},
    {"DLG_D035_AddCovers", Make<CDspBase, CDlgAddCovers>},
    {"DLG_D036_AddInserts", Make<CDspBase, CDlgAddInserts>},
    {"DLG_D037_AddExceptions", Make<CDspBase, CDlgAddExceptions>},
    {"DLG_D034_SpecifyPaperSize", Make<CDspBase, CDlgSpecifyPaperSize>},
    // Without the prefix, as the layouts name it.
    {"D032_InstallableOptions", Make<CDspBase, CDlgSpecifyPaperSize>},
    {"DLG_D010_MixedSizeSettings", Make<CDspBase, CDlgMixedSizeSettings>},
    {"DLG_D010_MixedSizeSettings_Second", Make<CDspBase, CDlgMixedSizeSettings>},
    {"DLG_D045_SpecialPages", Make<CDspBase, CDlgSepcialPage>},
    {"DLG_D040_SPSpecifyPaperSize", Make<CDspBase, CDlgSPSpecifyPaperSize>},
    {"DLG_D040_SPSpecifyPaperSize2nd", Make<CDspBase, CDlgSPSpecifyPaperSize2nd>},
    {"DLG_D052_CustomForm", Make<CDspBase, CDlgCustomForm>},
    {"DLG_D016_BookletCreation", Make<CDspBase, CDlgBookletCreation>},
    {"DLG_D025_BookletFinishing", Make<CDspBase, CDlgBookletCreation>},
    {"DLG_D048_EditSetting", Make<CDspBase, CDlgEditSetting>},
    {"DLG_D058_SaveSetting", Make<CDspBase, CDlgFavoriteSaveSetting>},
    {"DLG_D059_TrimmerSquareFold", Make<CDspBase, CDlgTrimmerSquareFold>},
    {"DLG_D014_Folding", Make<CDspBase, CDlgFolding>},
    {"DLG_D014_FoldingWithTrimmer", Make<CDspBase, CDlgFolding>},
    {"DLG_D061_PosterBooklet", Make<CDspBase, CDlgPosterBooklet>},
    {"DLG_D061_PosterBookletWithTrimmer", Make<CDspBase, CDlgPosterBooklet>},
    {"DLG_D061_PosterBooklet_Creep", Make<CDspBase, CDlgPosterBooklet>},
    {"DLG_D061_PosterBookletWithTrimmer_Creep", Make<CDspBase, CDlgPosterBooklet>},
    {"DLG_D001_Accounting", Make<CDspBase, CDlgAccounting>},
    {"DLG_D002_SecurePrint", Make<CDspBase, CDlgSecurePrint>},
    {"DLG_D003_SamplePrint", Make<CDspBase, CDlgSamplePrint>},
    {"DLG_D081_Navi", Make<CDspBase, CDlgNavi>},
    {"DLG_D038_BiDirectionalSetup", Make<CDspBase, CDlgBiDirectionalSetup>},
};

// The base type puts a row here, not the class prefix: two of these classes start with CDlg like
// the dialogs, yet their makers return CDspPropPage.
const Row<CDspPropPage> kChildTabRows[] = {
    {"CTAB_C002_ProFileSettings", Make<CDspPropPage, CDlgProFileSettings>},
    {"CTAB_C004_EdgeErase", Make<CDspPropPage, CPropPageEdgeErase>},
    {"CTAB_C008_BodyFinishingSettings", Make<CDspPropPage, CDlgBodyFinishingSettings>},
};

// Must stay below the three tables, since objects of one source file are initialized in the order
// of their definitions and this initializer reads the tables. The comma expression drops the void
// call and gives the constant its value.
[[maybe_unused]] const bool kRegistered = (RegisterByNameDisplays(), true);

} // namespace

// The loops cover whole arrays, so a new name needs a new row and no change here.
void RegisterByNameDisplays()
{
    for (const auto& row : kTabRows)
        CDspCreator::RegisterTab(row.name, row.maker);
    for (const auto& row : kDialogRows)
        CDspCreator::RegisterDialog(row.name, row.maker);
    for (const auto& row : kChildTabRows)
        CDspCreator::RegisterChildTab(row.name, row.maker);
}

} // namespace Qvpf
