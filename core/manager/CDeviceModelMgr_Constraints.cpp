// The device model manager's constraint services: its owned handler, the dimmed and hidden
// features, and the preparation for printing at the start of a document.
#include "core/manager/CDeviceModelMgr.h"

#include <new>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstHandler.h"
#include "core/constraints/CCstHandler_OutputBin.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/datamgr/CDataMgr.h"
#include "core/datamgr/LayoutReset.h"
#include "core/datamgr/OptionStates.h"
#include "core/description/CDXDSingleton.h"
#include "core/layout/CLayoutHandler.h"
#include "core/model/CForm.h"

namespace Qvpf {

namespace {

constexpr SettingsStoreKind kStoreKindDocumentStart = 4;

// The perfect-binding sizes that must stay selectable and unmarked, in the order they are tested.
constexpr const char* kPerfectBindingSizes[] = {"FinishingSize", "BodyPaperSize", "CoverPaperSize"};
constexpr const char* kPerfectBindingTab = "TAB_T018_PerfectBinding";

bool PerfectBindingIsConsistent(IDataMgr& data)
{
    for (const char* feature : kPerfectBindingSizes) {
        if (!IsCurrentOptionSelectable(data, feature))
            return false;
    }
    for (const char* feature : kPerfectBindingSizes) {
        if (IsCurrentOptionMarked(data, feature))
            return false;
    }
    return true;
}

} // namespace

bool CDeviceModelMgr::EnsureCstHandler()
{
    if (m_cstHandler)
        return true;
    if (m_printer == nullptr)
        return false;
    std::shared_ptr<const CDeviceDescription_PlugIn> description =
        CDXDSingleton::GetInstance().Get(m_printer);
    if (!description)
        return false;
    std::unique_ptr<CCstHandler> handler = CCstHandler::Create(description.get(), this);
    if (!handler)
        return false;
    m_cstDescription = std::move(description);
    m_cstHandler = std::move(handler);
    return true;
}

bool CDeviceModelMgr::CreateCstHandler()
{
    if (!EnsureCstHandler())
        return false;
    (void)m_cstHandler->OnEvent();
    return true;
}

bool CDeviceModelMgr::HandOverCstHandler(CDeviceModelMgr& other)
{
    if (!m_cstHandler || &other == this)
        return false;
    other.m_cstHandler = std::move(m_cstHandler);
    other.m_cstDescription = std::move(m_cstDescription);
    other.m_cstHandler->RebindDeviceModelMgr(&other);
    return true;
}

bool CDeviceModelMgr::IsFeatureEnabled(const std::string& keyword)
{
    if (!m_cstHandler && (!CreateCstHandler() || !m_cstHandler))
        return true;
    return m_cstHandler->GetConstraintAction(keyword) < kActionDimout;
}

bool CDeviceModelMgr::IsFeatureHidden(const std::string& keyword)
{
    if (!m_cstHandler && (!CreateCstHandler() || !m_cstHandler))
        return false;
    return m_cstHandler->GetConstraintAction(keyword) == kActionHide;
}

std::unique_ptr<ICstHandler> CDeviceModelMgr::CreateOutputBinCheck(ICstHandler& handler)
{
    try {
        return std::make_unique<CCstHandler_OutputBin>(&handler, this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CDeviceModelMgr::LoadAndResolve()
{
    LoadSettings(m_printer, kStoreKindDocumentStart, false, false);
    if (HasPendingChanges())
        return false;
    CFinalSolutionsInfo finals;
    if (!PrepareForPrinting(finals))
        return false;
    return ApplySolutions(finals);
}

bool CDeviceModelMgr::PrepareForPrinting(CFinalSolutionsInfo& finals)
{
    if (!EnsureCstHandler())
        return false;

    // The output-bin rule must name one tray at most: two answers leave the job undecided.
    {
        const std::unique_ptr<ICstHandler> outputBin = CreateOutputBinCheck(*m_cstHandler);
        if (!outputBin)
            return false;
        CFinalSolutionsInfo local;
        (void)outputBin->ApplyChange(std::string(), std::string(), local);
        const std::vector<CFinalSolutionsInfo::Entry>& solutions = local.GetList();
        if (solutions.size() > 1)
            return false;
        if (solutions.size() == 1)
            (void)SetCurrentOptionString(solutions.front().feature, solutions.front().option);
    }

    // Perfect binding with a size that no longer fits: everything on its tab goes back to the
    // defaults. The whole tab is reset, its direct controls included.
    std::string perfectBinding;
    if (GetCurrentOptionString("EnablePerfectBinding", perfectBinding) == S_OK &&
        perfectBinding == "True") {
        CLayoutHandler layout;
        (void)layout.Initialize(m_description, this);
        CDataMgr data;
        data.SetDeviceModelMgr(this);
        data.SetCstHandler(m_cstHandler.get());
        data.SetLayoutHandler(&layout);
        // Custom sizes may have changed since the lists were read.
        (void)CForm::GetInstance(this)->RefreshAll();
        if (!PerfectBindingIsConsistent(data))
            (void)ResetNodeFeaturesToDefault(data, kPerfectBindingTab);
    }

    (void)m_cstHandler->ApplyChange("Printing", "START", finals);
    return true;
}

bool CDeviceModelMgr::ApplySolutions(const CFinalSolutionsInfo& finals)
{
    for (const CFinalSolutionsInfo::Entry& entry : finals.GetList())
        (void)SetCurrentOptionString(entry.feature, entry.option);
    return true;
}

} // namespace Qvpf
