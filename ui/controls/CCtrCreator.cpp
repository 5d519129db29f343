// The control creator, registered for the displays when the plug-in loads.
#include "ui/controls/CCtrCreator.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/interfaces/IDataMgr.h"
#include "core/layout/LayoutTypeTable.h"
#include "ui/controls/CBitmapCtrl.h"
#include "ui/controls/CButton.h"
#include "ui/controls/CCheckBox.h"
#include "ui/controls/CComboBox.h"
#include "ui/controls/CEditBox.h"
#include "ui/controls/CEditComboBox.h"
#include "ui/controls/CIconCtrl.h"
#include "ui/controls/CListBox.h"
#include "ui/controls/CMenuEntry.h"
#include "ui/controls/CMenuItems.h"
#include "ui/controls/CRadioButtons.h"
#include "ui/controls/CSpinEditBox.h"
#include "ui/controls/CStaticControl.h"
#include "ui/controls/CStaticText.h"
#include "ui/controls/CTreeView.h"

namespace Qvpf {

namespace {

// The constraint action of a hidden feature.
constexpr int32_t kActionHidden = 10;
// Caption suffixes: none, or the string that ends a title.
constexpr int kNoSuffix = 0;
constexpr int kTitleSuffix = 3;

// What every generic control is built from.
struct Creation
{
    // The members are references and the struct is built as a temporary for one maker call, so a
    // maker must not keep it or point into it after returning.
    CCtrCreator& creator;
    HWND dialog;
    const std::string& name;
    const std::string& page;
};

using Maker = std::unique_ptr<IDspControl> (*)(const Creation& c);

// The caption suffix is a template argument, so each combination of class and suffix is a plain
// function whose address fits the Maker type. MakeText<CStaticTextTitle, kTitleSuffix>, for
// instance, passes 3 as the last constructor argument. This maker is for classes whose constructor
// takes the page name as well.
template <typename T, int kCaption>
std::unique_ptr<IDspControl> MakeText(const Creation& c)
{
    return std::make_unique<T>(&c.creator.GetSystemUIInfo(), &c.creator.GetDataMgr(), c.dialog,
                               c.name, c.page, kCaption);
}

// For classes whose constructor ends with the control name, taking neither page nor caption
// suffix.
template <typename T>
std::unique_ptr<IDspControl> MakePlain(const Creation& c)
{
    return std::make_unique<T>(&c.creator.GetSystemUIInfo(), &c.creator.GetDataMgr(), c.dialog,
                               c.name);
}

// For classes that take a caption suffix but no page name; the argument order must match their
// constructors, since make_unique passes everything on as it stands.
template <typename T, int kCaption>
std::unique_ptr<IDspControl> MakeCaptioned(const Creation& c)
{
    return std::make_unique<T>(&c.creator.GetSystemUIInfo(), &c.creator.GetDataMgr(), c.dialog,
                               c.name, kCaption);
}

// The page name is not a constructor argument here, so it is set on the finished button, which is
// why CButton does not go through MakeCaptioned.
std::unique_ptr<IDspControl> MakeButton(const Creation& c)
{
    auto button = std::make_unique<CButton>(&c.creator.GetSystemUIInfo(), &c.creator.GetDataMgr(),
                                            c.dialog, c.name, 0);
    button->SetPageName(c.page);
    return button;
}

// Goes back to the creator because the class depends on the feature's input type, not on the
// layout type alone. The result may be null even though the type has a row.
std::unique_ptr<IDspControl> MakeEditBox(const Creation& c)
{
    return c.creator.CreateEditBox(c.name, c.dialog);
}

std::unique_ptr<IDspControl> MakeSpinEditBox(const Creation& c)
{
    return std::make_unique<CSpinEditBox>(&c.creator.GetSystemUIInfo(), &c.creator.GetDataMgr(),
                                          c.dialog, c.name);
}

// Also decided by the creator from the feature's data, but this one gives a bitmap in every case,
// falling back to the plain one.
std::unique_ptr<IDspControl> MakeClickBitmap(const Creation& c)
{
    return c.creator.CreateClickBitmap(c.name, c.dialog);
}

// Where a generic icon button's foreground icon sits at 96 DPI.
constexpr int32_t kClickIconOffset = 8;

std::unique_ptr<IDspControl> MakeClickIcon(const Creation& c)
{
    return std::make_unique<CClickIconCtrl>(&c.creator.GetSystemUIInfo(), &c.creator.GetDataMgr(),
                                            c.dialog, c.name, kClickIconOffset, kClickIconOffset);
}

// A paper size in one decimal of millimetres shown in the unit "Units" picks.
std::unique_ptr<IDspControl> MakePaperSizeSpin(const Creation& c)
{
    return std::make_unique<CSpinEditBox_Decimal>(&c.creator.GetSystemUIInfo(),
                                                  &c.creator.GetDataMgr(), c.dialog, c.name, 1, 10,
                                                  true);
}

// Ties an exact control name to its maker; CreateByName reads these rows before the layout type is
// looked at.
struct NameRow
{
    const char* name;
    Maker make;
};

// The names with a class of their own.
constexpr NameRow kNamedControls[] = {
    {"SPN_D034_CustomPageWidth", &MakePaperSizeSpin},
    {"SPN_D034_CustomPageLength", &MakePaperSizeSpin},
    {"TXT_D034_UNITCUSTOMPAGEWIDTH", &MakeText<CStaticText_Units, kNoSuffix>},
    {"TXT_D034_UNITCUSTOMPAGELENGTH", &MakeText<CStaticText_Units, kNoSuffix>},
    {"RBN_D034_CustomPageUnits", &MakeCaptioned<CRadioButtons_Units, kNoSuffix>},
};

// Ties a layout type id to its maker. CreateByType searches the rows one by one, so an id without
// a row, such as 17, simply finds nothing.
struct TypeRow
{
    int32_t typeId;
    Maker make;
};

// Sorted by type id; a type without a row gives no control. 24 and 25 get rows with the time
// and slider controls.
constexpr TypeRow kGenericControls[] = {
    {5, &MakeText<CStaticText, kNoSuffix>},
    {6, &MakeText<CStaticTextWithGroup, kNoSuffix>},
    {7, &MakeText<CStaticTextTitle, kTitleSuffix>},
    {8, &MakeText<CStaticTextDescription, kNoSuffix>},
    {9, &MakePlain<CComboBox>},
    {10, &MakePlain<CIconicComboBox>},
    {11, &MakePlain<CListBox>},
    {12, &MakeEditBox},
    {13, &MakePlain<CEditComboBox>},
    {14, &MakeButton},
    {15, &MakeCaptioned<CRadioButtons, kTitleSuffix>},
    {16, &MakeCaptioned<CRadioButtons_withGroupBox, kNoSuffix>},
    {18, &MakeCaptioned<CCheckBox, kNoSuffix>},
    {19, &MakeSpinEditBox},
    {20, &MakePlain<CBitmapCtrl>},
    {21, &MakeClickBitmap},
    {22, &MakePlain<CIconCtrl>},
    {23, &MakeClickIcon},
    {29, &MakeCaptioned<CTreeView, kTitleSuffix>},
    {32, &MakeCaptioned<CStaticControl, kTitleSuffix>},
};
// A row added out of order stops the build. Two equal ids would still pass, since the comparison
// is strict, and the search would then take the first of them.
static_assert(std::is_sorted(std::begin(kGenericControls), std::end(kGenericControls),
                             [](const TypeRow& a, const TypeRow& b) {
                                 return a.typeId < b.typeId;
                             }));

// Adapts the constructor to the function type that SetControlCreatorMaker takes, so the displays
// can get a creator without knowing this class.
std::unique_ptr<IDspControlCreator> MakeCreator(IDataMgr& data, CSystemUIInfo& info)
{
    return std::make_unique<CCtrCreator>(data, info);
}

// The comma expression registers the maker and then yields true, so the call runs as part of
// static initialisation. The order across source files is not fixed at that point, so the setter
// must not rely on another file's dynamically initialised objects.
[[maybe_unused]] const bool kRegistered = (SetControlCreatorMaker(&MakeCreator), true);

} // namespace

// A control's own name wins over its layout type, so a row in kNamedControls replaces the generic
// class for that one control. Null comes back when neither path gives a control, and the caller
// has to expect it. The user data reaches just the name path.
std::unique_ptr<IDspControl> CCtrCreator::Create(const std::string& controlName, HWND dialog,
                                                 const std::string& pageName, void* userData)
{
    if (auto named = CreateByName(controlName, dialog, pageName, userData))
        return named;
    return CreateByType(controlName, dialog, pageName);
}

// The comparison is exact and case-sensitive, and the names differ in style:
// "SPN_D034_CustomPageWidth" is mixed case while "TXT_D034_UNITCUSTOMPAGEWIDTH" is all capitals. A
// name that is off by case falls through to the generic class of its type.
std::unique_ptr<IDspControl> CCtrCreator::CreateByName(const std::string& controlName,
                                                       HWND dialog, const std::string& pageName,
                                                       void* /*userData*/)
{
    for (const NameRow& row : kNamedControls)
        if (controlName == row.name)
            return row.make(Creation{*this, dialog, controlName, pageName});
    return nullptr;
}

// The layout's type id picks the maker: 10 gives a CIconicComboBox, 17 has no row and gives null.
// Type 12 has a row but can still give null, because MakeEditBox depends on the feature's input
// type.
std::unique_ptr<IDspControl> CCtrCreator::CreateByType(const std::string& controlName, HWND dialog,
                                                       const std::string& pageName)
{
    const int32_t type = m_data.GetLayoutTypeID(controlName);
    const auto row = std::find_if(std::begin(kGenericControls), std::end(kGenericControls),
                                  [type](const TypeRow& r) { return r.typeId == type; });
    if (row == std::end(kGenericControls))
        return nullptr;
    return row->make(Creation{*this, dialog, controlName, pageName});
}

// The first value of the feature's "*InputType:" attribute decides and further values are ignored.
// A control without a feature, a result other than S_OK or a text other than the two known ones
// gives None.
EEditBoxKind CCtrCreator::ChooseEditBox(const std::string& controlName)
{
    std::string feature;
    std::vector<std::string> input;
    // The order matters: the attribute is asked for once the feature is known, and the empty test
    // protects the front() calls below.
    if (!m_data.GetFeature(controlName, feature) ||
        m_data.GetFeatureAttribute(feature, "*InputType:", input) != S_OK || input.empty())
        return EEditBoxKind::None;
    if (input.front() == "Text")
        return EEditBoxKind::Text;
    if (input.front() == "Integer")
        return EEditBoxKind::Integer;
    return EEditBoxKind::None;
}

// "Text" gives a CEditBox and "Integer" a CEditBox_Value. For None there is no fallback class, so
// null travels back through MakeEditBox and Create.
std::unique_ptr<IDspControl> CCtrCreator::CreateEditBox(const std::string& controlName,
                                                        HWND dialog)
{
    switch (ChooseEditBox(controlName)) {
    case EEditBoxKind::Text:
        return std::make_unique<CEditBox>(&m_info, &m_data, dialog, controlName);
    case EEditBoxKind::Integer:
        return std::make_unique<CEditBox_Value>(&m_info, &m_data, dialog, controlName, 1);
    default:
        return nullptr;
    }
}

// Tests from the most specific kind to the least: an "*Action:" with exactly two values, then a
// feature with options, then plain. An action with one or three values does not count as one and
// goes on to the option test.
EClickBitmapKind CCtrCreator::ChooseClickBitmap(const std::string& controlName)
{
    std::string feature;
    // A control without a feature is still allowed; the queries below then run with an empty
    // feature name.
    if (!m_data.GetFeature(controlName, feature))
        feature.clear();
    std::vector<std::string> values;
    if (m_data.GetFeatureAttribute(feature, "*Action:", values) == S_OK && values.size() == 2)
        return EClickBitmapKind::Action;
    // The vector is reused, and values left from an "*Action:" of the wrong length could otherwise
    // pass for option names in the test below.
    values.clear();
    if (m_data.GetOptionNames(feature, values, 0) == S_OK && !values.empty())
        return EClickBitmapKind::SelectOption;
    return EClickBitmapKind::Plain;
}

std::unique_ptr<IDspControl> CCtrCreator::CreateClickBitmap(const std::string& controlName,
                                                            HWND dialog)
{
    switch (ChooseClickBitmap(controlName)) {
    case EClickBitmapKind::Action:
        return std::make_unique<CActionBitmap>(&m_info, &m_data, dialog, controlName);
    case EClickBitmapKind::SelectOption:
        return std::make_unique<CSelectOptionBitmap>(&m_info, &m_data, dialog, controlName);
    // Leaves the switch for the return below, so the function gives a bitmap for each kind, unlike
    // CreateEditBox.
    case EClickBitmapKind::Plain:
        break;
    }
    return std::make_unique<CClickBitmap>(&m_info, &m_data, dialog, controlName);
}

// An entry counts as hidden when the constraint action of its feature is 10. An entry without a
// feature is not skipped but looked up with an empty name. The paths by name and by type both use
// this test, so they agree on what is hidden.
bool CCtrCreator::IsHiddenMenuItem(const std::string& entryName)
{
    std::string feature;
    if (!m_data.GetFeature(entryName, feature))
        feature.clear();
    return m_data.GetConstraintAction(feature) == kActionHidden;
}

// Just menu items are tested for being hidden; menus and separators are chosen by layout type
// alone. An item whose feature has an "*Action:" attribute becomes an action, and any other
// becomes a list of items. An unknown layout type gives None.
EMenuEntryKind CCtrCreator::ChooseMenuEntry(int32_t layoutType, const std::string& entryName)
{
    switch (layoutType) {
    case kLayoutTypeMenu:
        return EMenuEntryKind::Menu;
    case kLayoutTypeMenuItem: {
        // Must come before the attribute query, so that a hidden item gives no entry whether or
        // not it has an action.
        if (IsHiddenMenuItem(entryName))
            return EMenuEntryKind::None;
        std::string feature;
        if (!m_data.GetFeature(entryName, feature))
            feature.clear();
        std::vector<std::string> action;
        // The attribute's presence is enough here; the number of values is not checked, unlike in
        // ChooseClickBitmap, which wants two.
        return m_data.GetFeatureAttribute(feature, "*Action:", action) == S_OK
                   ? EMenuEntryKind::Action
                   : EMenuEntryKind::Items;
    }
    case kLayoutTypeMenuSeparator:
        return EMenuEntryKind::Separator;
    default:
        return EMenuEntryKind::None;
    }
}

// The name path goes first and the type path fills in when it gives null. A hidden item gets null
// from the first, and the second repeats the test and returns null as well, so it stays out of the
// menu.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateMenuEntry(HWND dialog, int32_t layoutType,
                                                        const std::string& entryName,
                                                        uint16_t firstCommandId)
{
    std::unique_ptr<CCtrlBase> made =
        CreateMenuEntryByName(dialog, layoutType, entryName, firstCommandId);
    if (made == nullptr)
        made = CreateMenuEntryByType(dialog, layoutType, entryName, firstCommandId);
    // Build is called in this one place for entries from both paths, once the object is fully
    // constructed, so the makers leave it out. The cast yields null for a null entry or one that
    // is not a CMenuEntry, and both are returned unbuilt.
    if (auto* entry = dynamic_cast<CMenuEntry*>(made.get()))
        entry->Build();
    return made;
}

// Turns the kind from ChooseMenuEntry into an object. The first command id is passed on unchanged,
// whatever the kind.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateMenuEntryByType(HWND dialog, int32_t layoutType,
                                                              const std::string& entryName,
                                                              uint16_t firstCommandId)
{
    switch (ChooseMenuEntry(layoutType, entryName)) {
    case EMenuEntryKind::Menu:
        return std::make_unique<CMenu>(&m_info, &m_data, dialog, entryName, firstCommandId);
    case EMenuEntryKind::Action:
        return std::make_unique<CMenuAction>(&m_info, &m_data, dialog, entryName, firstCommandId);
    case EMenuEntryKind::Items:
        return std::make_unique<CMenuItems>(&m_info, &m_data, dialog, entryName, firstCommandId);
    case EMenuEntryKind::Separator:
        return std::make_unique<CMenuSeparator>(&m_info, &m_data, dialog, entryName,
                                                firstCommandId);
    // A hidden item or an unknown layout type ends up here and gives null.
    case EMenuEntryKind::None:
        break;
    }
    return nullptr;
}

namespace {

using MenuMaker = std::unique_ptr<CCtrlBase> (*)(CSystemUIInfo*, IDataMgr*, HWND,
                                                 const std::string&, uint16_t);

// One instance per class gives the functions the common MenuMaker signature, so that
// kNamedMenuItems can hold them. A class listed there needs a constructor with these five
// arguments.
template <typename T>
std::unique_ptr<CCtrlBase> MakeEntry(CSystemUIInfo* info, IDataMgr* data, HWND dialog,
                                     const std::string& name, uint16_t firstId)
{
    return std::make_unique<T>(info, data, dialog, name, firstId);
}

// The items with a class of their own; the special pages' paper items come with their dialogs.
const std::pair<const char*, MenuMaker> kNamedMenuItems[] = {
    {"MI_PaperSize", &MakeEntry<CMenuItems_PaperSize>},
    {"MI_InputBin", &MakeEntry<CMenuItems_InputBin>},
    {"MI_MixedSizeSettings", &MakeEntry<CMenuAction_MixedSizeSettings>},
    {"MI_Watermark", &MakeEntry<CMenuItems_Watermark>},
    {"MI_NewWatermark", &MakeEntry<CMenuAction_NewWM>},
    {"MI_EditWatermark", &MakeEntry<CMenuAction_EditWM>},
    {"MI_DeleteWatermark", &MakeEntry<CMenuAction_DelWM>},
};

// These menus share one class, which gets the entry name and can tell them apart by it. A further
// menu of this kind needs just its name here.
constexpr const char* kSelectPaperMenus[] = {"MN_CoverSelectPaper", "MN_BackCoverSelectPaper",
                                             "MN_InsertSelectPaper", "MN_ExceptionSelectPaper"};

} // namespace

// Menus and menu items have separate name lists, chosen by layout type. "MI_Watermark" as a menu
// item gives a CMenuItems_Watermark; the same name as a menu matches nothing here and becomes a
// plain CMenu through CreateMenuEntryByType.
std::unique_ptr<CCtrlBase> CCtrCreator::CreateMenuEntryByName(HWND dialog, int32_t layoutType,
                                                              const std::string& entryName,
                                                              uint16_t firstCommandId)
{
    if (layoutType == kLayoutTypeMenu) {
        for (const char* name : kSelectPaperMenus) {
            if (entryName == name)
                return std::make_unique<CMenu_SPSelectPaper>(&m_info, &m_data, dialog, entryName,
                                                             firstCommandId);
        }
        // Returning here keeps a menu from being matched against the item names below.
        return nullptr;
    }
    // Separators and unknown types leave here and are settled by type. The hidden test precedes
    // the table, so a class of its own does not bring a hidden item back.
    if (layoutType != kLayoutTypeMenuItem || IsHiddenMenuItem(entryName))
        return nullptr;
    for (const auto& [name, make] : kNamedMenuItems) {
        if (entryName == name)
            return make(&m_info, &m_data, dialog, entryName, firstCommandId);
    }
    // Null is the normal answer for an item without a special class, and it sends CreateMenuEntry
    // on to the type path.
    return nullptr;
}

} // namespace Qvpf
