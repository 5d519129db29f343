// The "Default" and "DefaultAll" commands: the features a page or the whole sheet shows go back
// to the defaults of the device description, leaving out what holds no data, invocation switches,
// values from outside the driver, the locked header and footer and the bookkeeping switches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/sheet/UICommands.h"

namespace Qvpf {

class IDataMgr;

using FeatureList = std::vector<std::string>;
using PageNameList = std::vector<std::string>;

// The filters and resets the defaults commands and the saved settings share.
class CUICmd_DefaultBase : public CUICommand
{
public:
    // `sheetKind` 1 is a document-properties sheet, any other a printer-properties sheet.
    CUICmd_DefaultBase(IDataMgr* data, int32_t sheetKind, int32_t flag)
        : m_data(data), m_sheetKind(sheetKind), m_flag(flag)
    {}

    virtual void RemoveInvocationFeatures(FeatureList& features);
    virtual void RemoveNoDataFeatures(FeatureList& features);
    virtual void RemoveTemporaryFeatures(FeatureList& features);
    virtual bool IsStoredNotTemporary(const std::string& feature);
    virtual void ResetFeatures(const FeatureList& features, bool withConstraints);
    virtual bool IsTextFeature(const std::string& feature);
    virtual bool IsByteFeature(const std::string& feature);
    virtual void ResetTextFeature(const std::string& feature);
    virtual void ResetFeature(const std::string& feature, bool withConstraints);
    virtual bool IsStoredFeature(const std::string& feature);
    virtual bool IsInvocationFeature(const std::string& feature);

    void FilterBySheetKind(FeatureList& features);
    void RemoveExternalFeatures(FeatureList& features);
    void AddSecurePrintPasscode(FeatureList& features);
    void RemoveHeaderFooterFeatures(FeatureList& features);

protected:
    // The attribute's first value; false when it is not found.
    bool FirstAttribute(const std::string& feature, const std::string& attribute,
                        std::string& value);
    bool ReadCurrent(const std::string& feature, std::string& value);
    bool IsDocumentSheet() const { return m_sheetKind == 1; }
    // The special pages of the job emptied; the stored list rewritten only when it held some.
    void ClearSpecialPages();

    IDataMgr* m_data;
    int32_t m_sheetKind;
    int32_t m_flag;

private:
    bool HasDataType(const std::string& feature, const char* type);
    bool IsStoredUnless(const std::string& feature, const char* kind);
};

// The page's "Default": every feature the page and what it opens show, in at most two passes.
class CUICmd_Default : public CUICmd_DefaultBase
{
public:
    // `target` (not owned) names the page or dialog of the button.
    CUICmd_Default(IDataMgr* data, int32_t sheetKind, const std::string* target)
        : CUICmd_DefaultBase(data, sheetKind, 0), m_target(target)
    {}
    // 1.
    int64_t Execute() override;

    virtual void CollectDialogNames(const std::string& name, PageNameList& names);
    virtual void CollectFeatures(const std::string& name, FeatureList& features);
    // The features off their defaults appended to `changed`; how many.
    virtual int32_t CollectChangedFeatures(const FeatureList& features, FeatureList& changed);
    virtual void CollectTargetFeatures(FeatureList& features);

protected:
    // The resets repeated once when constraints moved listed features off their defaults.
    void ResetInTwoPasses(const FeatureList& features);
    [[nodiscard]] const std::string& Target() const;
    // The tabs of both sheets of this printer's description.
    static PageNameList SheetTabs(IDataMgr& data);

    const std::string* m_target;
};

// Keeps "PrintPositionBitmap".
class CUICmd_Default_PrintPosition : public CUICmd_Default
{
public:
    using CUICmd_Default::CUICmd_Default;
    void CollectTargetFeatures(FeatureList& features) override;
};

// Keeps "OpenAdvancedPaperSelection".
class CUICmd_Default_TransparencySeparators : public CUICmd_Default
{
public:
    using CUICmd_Default::CUICmd_Default;
    void CollectTargetFeatures(FeatureList& features) override;
};

// Leaves the values from outside the driver.
class CUICmd_Default_FuncID1646 : public CUICmd_Default
{
public:
    using CUICmd_Default::CUICmd_Default;
    void CollectTargetFeatures(FeatureList& features) override;
};

// As the group of 1646, and the passcode when the user id is entered.
class CUICmd_Default_PaperOutput : public CUICmd_Default_FuncID1646
{
public:
    using CUICmd_Default_FuncID1646::CUICmd_Default_FuncID1646;
    void CollectTargetFeatures(FeatureList& features) override;
};

// The name and every layout name below it, whatever the description kind.
class CUICmd_Default_T014 : public CUICmd_Default
{
public:
    using CUICmd_Default::CUICmd_Default;
    void CollectDialogNames(const std::string& name, PageNameList& names) override;
};

// The special-pages dialogs: no header and footer filter, and the paper-selection switches kept.
class CUICmd_Default_SP : public CUICmd_Default
{
public:
    using CUICmd_Default::CUICmd_Default;
    int64_t Execute() override;
};

// Every feature of the sheet, in one pass without constraints after three that need them.
class CUICmd_DefaultAll : public CUICmd_DefaultBase
{
public:
    CUICmd_DefaultAll(IDataMgr* data, int32_t sheetKind, int32_t flag = 1)
        : CUICmd_DefaultBase(data, sheetKind, flag)
    {}
    // 1.
    int64_t Execute() override;

    virtual void CollectAllFeatures(FeatureList& features);
    // The document sheet's opening event, its changes written as they come.
    virtual void ApplyOpenEvent();
};

} // namespace Qvpf
