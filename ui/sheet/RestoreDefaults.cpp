// The defaults commands: which features a page holds, which of them stay, and the resets.
#include "ui/sheet/RestoreDefaults.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <list>

#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/interfaces/IDataMgr.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/TextConvert.h"
#include "ui/sheet/SpecialPagesSeams.h"

namespace Qvpf {

namespace {

// Puts features back to their defaults in three steps: collect names, filter them, reset what is
// left. The page commands walk the layout from the target name and reset in passes through the
// constraint handler, while CUICmd_DefaultAll starts from all feature names and mostly writes
// directly. Derived commands change the result by overriding a collecting step and filtering after
// the base has run. Settings and attributes are read through m_data, and the list order is the
// order of the writes.
constexpr int32_t kLayoutMenu = 26;
constexpr int32_t kLayoutTree = 29;
constexpr int32_t kLayoutTreeNode = 30;
constexpr int kSpecialPagesUpdated = 6;

constexpr std::array<const char*, 17> kHeaderFooterFeatures = {"HFUserNameToPrint",
                                                               "HFUserIDToPrint",
                                                               "HFDocNameToPrint",
                                                               "HFPageNumberToPrint",
                                                               "HFDateToPrint",
                                                               "HFTimeToPrint",
                                                               "HFUserNamePosition",
                                                               "HFUserIDPosition",
                                                               "HFDocNamePosition",
                                                               "HFPageNumberPosition",
                                                               "HFDatePosition",
                                                               "HFTimePosition",
                                                               "HFFont",
                                                               "HFFontSize",
                                                               "HFFontBold",
                                                               "HFFontItalic",
                                                               "HFFontColor"};

constexpr std::array<const char*, 8> kNeverResetFeatures = {
    "DecimalComma",         "IsEnableChangeHF",  "IsIEProtectedProcess", "CapsPapersChanged",
    "CapsInputBinsChanged", "CapsExtentChanged", "CapsOtherChanged",     "CapsbilitiesNotDefault"};

// Their constraints must settle before the direct writes of all the others.
constexpr std::array<const char*, 3> kFirstResetFeatures = {
    "PaperTraySelectionMethod", "MetafileSpool", "DisplayOversizedPaper"};

void AppendOnce(FeatureList& features, const std::string& feature)
{
    if (std::find(features.begin(), features.end(), feature) == features.end())
        features.push_back(feature);
}

// Takes out one entry at most, which is enough for the page lists because AppendOnce keeps them
// free of duplicates.
void RemoveFirst(FeatureList& features, const std::string& feature)
{
    const auto found = std::find(features.begin(), features.end(), feature);
    if (found != features.end())
        features.erase(found);
}

void RemoveEvery(FeatureList& features, const std::string& feature)
{
    features.erase(std::remove(features.begin(), features.end(), feature), features.end());
}

// The survivors keep their relative order, and so the order in which they are later reset.
template <typename TPredicate>
void RemoveIf(FeatureList& features, TPredicate predicate)
{
    features.erase(std::remove_if(features.begin(), features.end(), predicate), features.end());
}

// The extra features a layout name holds beside its controls'.
FeatureList ExtraFeatures(const std::string& name)
{
    if (name == "DLG_D008_SeparatorsCovers") {
        FeatureList features;
        for (int i = 1; i <= 20; ++i) {
            // Gives SeparatorLocation01 to SeparatorLocation20. The longest text is 19 characters
            // and the terminator, so it fits in the 24 bytes.
            char text[24];
            (void)std::snprintf(text, sizeof text, "SeparatorLocation%02d", i);
            features.emplace_back(text);
        }
        return features;
    }
    if (name == "DLG_D026_EditWatermark")
        return {"wmLogfont", "wmColor"};
    if (name == "TAB_T014_WatermarkForm")
        return {"wmName"};
    return {};
}

} // namespace

bool CUICmd_DefaultBase::FirstAttribute(const std::string& feature, const std::string& attribute,
                                        std::string& value)
{
    // Only S_OK with at least one value counts; other success codes such as S_FALSE are taken as
    // not found. `value` is left untouched then, so callers test the result before using it.
    std::vector<std::string> values;
    if (m_data->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty())
        return false;
    value = values.front();
    return true;
}

bool CUICmd_DefaultBase::ReadCurrent(const std::string& feature, std::string& value)
{
    return m_data->GetSetting(feature, value) == S_OK;
}

void CUICmd_DefaultBase::RemoveInvocationFeatures(FeatureList& features)
{
    RemoveIf(features, [this](const std::string& f) { return IsInvocationFeature(f); });
}

void CUICmd_DefaultBase::RemoveNoDataFeatures(FeatureList& features)
{
    RemoveIf(features, [this](const std::string& f) { return !IsStoredFeature(f); });
}

void CUICmd_DefaultBase::RemoveTemporaryFeatures(FeatureList& features)
{
    RemoveIf(features, [this](const std::string& f) { return !IsStoredNotTemporary(f); });
}

bool CUICmd_DefaultBase::IsStoredUnless(const std::string& feature, const char* kind)
{
    // Either keyword map is enough, whatever the data type says. Without one, the feature needs an
    // "*OEMDataType:" that differs from `kind`; a feature with neither map nor type counts as not
    // stored.
    std::vector<std::string> values;
    // A core driver's feature is always stored.
    if (m_data->GetFeatureAttribute(feature, "*GPDKeywordMap:", values) == S_OK ||
        m_data->GetFeatureAttribute(feature, "*PPDKeywordMap:", values) == S_OK)
        return true;
    std::string type;
    return FirstAttribute(feature, "*OEMDataType:", type) && type != kind;
}

bool CUICmd_DefaultBase::IsStoredFeature(const std::string& feature)
{
    // Rules out one kind only: a feature typed "TEMPORARY" passes here and fails
    // IsStoredNotTemporary, while "NODATA" does the reverse. A list that must be free of both
    // needs both filters.
    return IsStoredUnless(feature, "NODATA");
}

bool CUICmd_DefaultBase::IsStoredNotTemporary(const std::string& feature)
{
    return IsStoredUnless(feature, "TEMPORARY");
}

bool CUICmd_DefaultBase::IsInvocationFeature(const std::string& feature)
{
    std::string value;
    return FirstAttribute(feature, "*InvocationFeature:", value) && value == "True";
}

bool CUICmd_DefaultBase::HasDataType(const std::string& feature, const char* type)
{
    std::string value;
    if (!FirstAttribute(feature, "*DataType:", value))
        return false;
    // The description is needed to split the attribute, so without a model manager or description
    // the answer is false and ResetFeatures treats the feature as an ordinary option.
    IDeviceModelMgr* model = m_data->GetDeviceModelMgr();
    const CDeviceDescription_PlugIn* description =
        model != nullptr ? model->GetDeviceDescription() : nullptr;
    if (description == nullptr)
        return false;
    std::vector<std::string> tokens;
    if (!description->SplitValue(value.c_str(), tokens))
        return false;
    // The type must be followed by at least one more token: a value split into "STR" and a second
    // token matches "STR", but "STR" alone does not.
    return tokens.size() >= 2 && tokens.front() == type;
}

bool CUICmd_DefaultBase::IsTextFeature(const std::string& feature)
{
    return HasDataType(feature, "STR");
}

bool CUICmd_DefaultBase::IsByteFeature(const std::string& feature)
{
    return HasDataType(feature, "BYTE");
}

void CUICmd_DefaultBase::ResetFeature(const std::string& feature, bool withConstraints)
{
    // A feature without a default is left as it is, whereas ResetTextFeature writes an empty text
    // for one.
    std::string fallback;
    if (!FirstAttribute(feature, "DefaultOption", fallback))
        return;
    std::string current;
    // An unreadable value counts as off its default.
    if (ReadCurrent(feature, current) && current == fallback)
        return;
    // The first way goes through the constraint handler and may move other features too; the
    // second writes this one value, and whoever chose it must have settled the constraints.
    if (withConstraints)
        (void)m_data->ChangeOptionQuiet(feature, fallback, m_data->GetCstHandler());
    else
        (void)m_data->SetCurrentOptionString(feature, fallback);
}

void CUICmd_DefaultBase::ResetTextFeature(const std::string& feature)
{
    // Written without comparing with the current value. The default is held as UTF-8 and has to be
    // widened for the wide setter.
    std::string fallback;
    const std::u16string text =
        FirstAttribute(feature, "DefaultOption", fallback) ? Utf8ToWide(fallback) : u"";
    (void)m_data->SetCurrentOptionW(feature, text);
}

void CUICmd_DefaultBase::ClearSpecialPages()
{
    ISpecialPagesList& list = GetSpecialPagesList(0);
    // Loaded from the settings first, so that DeleteAll works on the stored list and its result
    // tells whether a rewrite is needed.
    list.LoadFromSettings(*m_data);
    if (!list.DeleteAll())
        return;
    list.SetUpdateState(kSpecialPagesUpdated);
    const std::vector<unsigned char> bytes = list.SerializeSpecialPages();
    (void)m_data->SetCurrentOptionBytes("SpecialPagesSummary", bytes.data(),
                                        static_cast<DWORD>(bytes.size()));
}

void CUICmd_DefaultBase::ResetFeatures(const FeatureList& features, bool withConstraints)
{
    for (const std::string& feature : features) {
        // The special pages are a byte block and text features take wide strings, so both are
        // sorted out before the plain option reset. `withConstraints` has no effect on these two.
        if (feature == "SpecialPagesSummary")
            ClearSpecialPages();
        else if (IsTextFeature(feature))
            ResetTextFeature(feature);
        else
            ResetFeature(feature, withConstraints);
    }
}

void CUICmd_DefaultBase::FilterBySheetKind(FeatureList& features)
{
    const bool document = IsDocumentSheet();
    RemoveIf(features, [this, document](const std::string& f) {
        std::string type;
        const bool printer = FirstAttribute(f, "*Featuretype:", type) && type == "PRINTER_PROPERTY";
        // True removes the feature. On a document sheet a "PRINTER_PROPERTY" feature gives true ==
        // true and goes; on a printer sheet it gives true == false and stays. A feature without
        // the attribute counts as a document feature, so it stays on the first and goes from the
        // second.
        return printer == document;
    });
}

void CUICmd_DefaultBase::RemoveExternalFeatures(FeatureList& features)
{
    RemoveIf(features, [this](const std::string& f) {
        std::string type;
        return FirstAttribute(f, "*OEMDataType:", type) && type == "EXTERNAL";
    });
}

// Appends without looking for an earlier entry. Callers run it after their filters, so none of
// those can take the passcode out again.
void CUICmd_DefaultBase::AddSecurePrintPasscode(FeatureList& features)
{
    std::string mode;
    if (ReadCurrent("SpecifySecurePrintUserID", mode) && mode == "EnterName")
        features.emplace_back("SecurePrintPasscode");
}

void CUICmd_DefaultBase::RemoveHeaderFooterFeatures(FeatureList& features)
{
    // The lock is read from the current settings and not from the list, so it works even when
    // "IsEnableChangeHF" has been filtered out. An unreadable value counts as unlocked.
    std::string locked;
    if (!ReadCurrent("IsEnableChangeHF", locked) || locked != "True")
        return;
    for (const char* feature : kHeaderFooterFeatures)
        RemoveFirst(features, feature);
}

const std::string& CUICmd_Default::Target() const
{
    // Gives a null target a string to refer to; being static, it outlives the returned reference.
    static const std::string none;
    return m_target != nullptr ? *m_target : none;
}

PageNameList CUICmd_Default::SheetTabs(IDataMgr& data)
{
    // Read for each command: a list kept for the process would be the first printer's.
    std::list<std::string> names;
    (void)data.EnumTabs("DOCPROP", names);
    (void)data.EnumTabs("DEVPROP", names);
    return {names.begin(), names.end()};
}

int64_t CUICmd_Default::Execute()
{
    FeatureList features;
    // A virtual call, and the point where most derived commands step in: they extend the
    // collection and leave the two passes to this method.
    CollectTargetFeatures(features);
    ResetInTwoPasses(features);
    return 1;
}

void CUICmd_Default::ResetInTwoPasses(const FeatureList& features)
{
    // Never a third pass: constraints may keep moving features off their defaults.
    for (int pass = 0; pass < 2; ++pass) {
        // A fresh list for each pass. If the first pass resets A and then B, and B's constraints
        // move A away again, the second pass finds and resets A alone; whatever that moves stays
        // moved. With nothing off its default the loop ends at once.
        FeatureList changed;
        if (CollectChangedFeatures(features, changed) == 0)
            break;
        ResetFeatures(changed, true);
    }
}

void CUICmd_Default::CollectTargetFeatures(FeatureList& features)
{
    PageNameList names;
    // Virtual too, so a command can widen or narrow the names searched and still get the filters
    // below.
    CollectDialogNames(Target(), names);
    for (const std::string& name : names)
        CollectFeatures(name, features);
    FilterBySheetKind(features);
    RemoveNoDataFeatures(features);
    RemoveHeaderFooterFeatures(features);
}

void CUICmd_Default::CollectDialogNames(const std::string& name, PageNameList& names)
{
    // The name itself comes first in every case, so its own features are collected even when
    // nothing is found below it.
    names.push_back(name);
    std::string kind;
    (void)ReadCurrent("PDLKind", kind);
    // The RDK pages hold their own features only.
    if (kind == "RDK")
        return;
    const PageNameList tabs = SheetTabs(*m_data);
    // Only a tab takes in all layout names below it. A dialog contributes just itself, and the two
    // special-pages dialogs next add the names of what they open.
    if (std::find(tabs.begin(), tabs.end(), name) != tabs.end()) {
        std::list<std::string> below;
        (void)m_data->EnumLayoutAll(name, below, false);
        names.insert(names.end(), below.begin(), below.end());
    }
    if (name == "DLG_D036_AddInserts") {
        names.emplace_back("DLG_D039_SPAdvancedPaperSelection");
        names.emplace_back("MN_InsertSelectPaper");
    } else if (name == "DLG_D037_AddExceptions") {
        names.emplace_back("DLG_D039_SPAdvancedPaperSelection");
        names.emplace_back("MN_ExceptionSelectPaper");
    }
}

void CUICmd_Default::CollectFeatures(const std::string& name, FeatureList& features)
{
    std::list<std::string> children;
    (void)m_data->EnumLayout(name, children, false);
    for (const std::string& child : children) {
        const int32_t type = m_data->GetLayoutTypeID(child);
        // Menus and trees hold further layout nodes, so their children are searched as well. The
        // nested features enter the list before those bound to the node itself.
        if (type == kLayoutMenu || type == kLayoutTree || type == kLayoutTreeNode)
            CollectFeatures(child, features);
        std::vector<std::string> bound;
        (void)m_data->GetFeatures(child, bound);
        // Several controls or names may be bound to one feature; it keeps its first position and
        // is reset once in a pass.
        for (const std::string& feature : bound)
            AppendOnce(features, feature);
    }
    for (const std::string& feature : ExtraFeatures(name))
        AppendOnce(features, feature);
}

int32_t CUICmd_Default::CollectChangedFeatures(const FeatureList& features, FeatureList& changed)
{
    int32_t count = 0;
    for (const std::string& feature : features) {
        std::string fallback;
        std::string current;
        // A feature is skipped when its default or its current value cannot be read, so the page
        // commands leave unreadable values alone. ResetFeature, reached directly from
        // CUICmd_DefaultAll, would write the default instead.
        if (!FirstAttribute(feature, "DefaultOption", fallback) || !ReadCurrent(feature, current) ||
            current == fallback)
            continue;
        changed.push_back(feature);
        ++count;
    }
    return count;
}

void CUICmd_Default_PrintPosition::CollectTargetFeatures(FeatureList& features)
{
    CUICmd_Default::CollectTargetFeatures(features);
    RemoveEvery(features, "PrintPositionBitmap");
}

void CUICmd_Default_TransparencySeparators::CollectTargetFeatures(FeatureList& features)
{
    CUICmd_Default::CollectTargetFeatures(features);
    RemoveEvery(features, "OpenAdvancedPaperSelection");
}

void CUICmd_Default_FuncID1646::CollectTargetFeatures(FeatureList& features)
{
    CUICmd_Default::CollectTargetFeatures(features);
    RemoveExternalFeatures(features);
}

void CUICmd_Default_PaperOutput::CollectTargetFeatures(FeatureList& features)
{
    // Builds on the variant that drops external features; the passcode has to be added afterwards,
    // or that filter could remove it.
    CUICmd_Default_FuncID1646::CollectTargetFeatures(features);
    AddSecurePrintPasscode(features);
}

void CUICmd_Default_T014::CollectDialogNames(const std::string& name, PageNameList& names)
{
    // Neither "PDLKind" nor the tab list is consulted, so the names below are taken even for "RDK"
    // and for a target that is not a tab.
    names.push_back(name);
    std::list<std::string> below;
    (void)m_data->EnumLayoutAll(name, below, false);
    names.insert(names.end(), below.begin(), below.end());
}

// Replaces the whole sequence of the base, so CollectTargetFeatures is not called here and an
// override of it would have no effect.
int64_t CUICmd_Default_SP::Execute()
{
    PageNameList names;
    CollectDialogNames(Target(), names);
    FeatureList features;
    for (const std::string& name : names)
        CollectFeatures(name, features);
    // External features are dropped only when the target is a tab; for a dialog they stay in the
    // list and are reset with the rest.
    const PageNameList tabs = SheetTabs(*m_data);
    if (std::find(tabs.begin(), tabs.end(), Target()) != tabs.end())
        RemoveExternalFeatures(features);
    FilterBySheetKind(features);
    RemoveNoDataFeatures(features);
    for (const char* feature : {"OpenAdvancedPaperSelection", "OpenSPAdvancedPaperSelection",
                                "OpenSPAdvancedPaperSelection2nd"})
        RemoveEvery(features, feature);
    const ISpecialPagesList& list = GetSpecialPagesList(0);
    // With several entries selected in either of the two lists, the page ranges keep their values.
    if (list.IsMultiSelected(true) || list.IsMultiSelected(false)) {
        RemoveEvery(features, "InsertPages");
        RemoveEvery(features, "ExceptionPages");
    }
    ResetInTwoPasses(features);
    return 1;
}

int64_t CUICmd_DefaultAll::Execute()
{
    // This runs before the filters, so these three are reset on both kinds of sheet. The later
    // direct pass compares again and skips those already at their defaults.
    ResetFeatures(FeatureList(kFirstResetFeatures.begin(), kFirstResetFeatures.end()), true);
    FeatureList features;
    // Collected after the constrained resets, since the passcode and header-footer steps depend on
    // current values that those resets may have changed.
    CollectAllFeatures(features);
    ResetFeatures(features, false);
    ApplyOpenEvent();
    return 1;
}

void CUICmd_DefaultAll::CollectAllFeatures(FeatureList& features)
{
    (void)m_data->GetFeatureNames(features);
    // The filters come first and the passcode after them, so it survives the external filter. The
    // last two removals then apply to the complete list, the passcode included.
    RemoveInvocationFeatures(features);
    RemoveNoDataFeatures(features);
    FilterBySheetKind(features);
    RemoveExternalFeatures(features);
    AddSecurePrintPasscode(features);
    for (const char* feature : kNeverResetFeatures)
        RemoveEvery(features, feature);
    RemoveHeaderFooterFeatures(features);
}

void CUICmd_DefaultAll::ApplyOpenEvent()
{
    if (!IsDocumentSheet())
        return;
    // The event's changes are gathered here and then written one by one as plain options, without
    // a further round of constraints.
    CFinalSolutionsInfo finals;
    (void)m_data->ApplyConstrainedChange("DocProp", "OPEN", finals);
    for (const CFinalSolutionsInfo::Entry& entry : finals.GetList())
        (void)m_data->SetCurrentOptionString(entry.feature, entry.option);
}

} // namespace Qvpf
