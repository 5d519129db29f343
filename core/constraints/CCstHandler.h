// The constraint handler: owns the description's rule arrays and resolves one change at a time
// on the facade's pending values; it never writes a setting itself.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/constraints/CCstFeaturesInfo.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/interfaces/ICstHandler.h"

namespace Qvpf {

class CConstraintsArray;
class CDXDAccess;
class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

class CCstHandler : public ICstHandler
{
public:
    // Solutions chain at most this deep: depths 0 to 19 are worked.
    static constexpr unsigned kMaxPropagationDepth = 20;
    // Features one ApplyChange may evaluate, both passes together; past it the change is refused
    // (a description whose solutions fan out would otherwise take 2^20 steps).
    static constexpr unsigned kMaxPropagationSteps = 4096;

    // The description is not owned and must outlive the handler; the manager may be rebound.
    explicit CCstHandler(const CDeviceDescription_PlugIn* description);
    CCstHandler(const CCstHandler&) = delete;
    CCstHandler& operator=(const CCstHandler&) = delete;
    ~CCstHandler() override;

    // Builds the accessor and facade and loads the normal and forced arrays; null when memory is
    // exhausted.
    [[nodiscard]] static std::unique_ptr<CCstHandler>
    Create(const CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager);

    bool CheckArrays(CCstFeaturesInfo& features) override;
    bool CollectFeatures(CCstFeaturesInfo** hidden) override;
    bool CheckArraysEx(const std::string& feature, CCstOptionsInfo& options) override;
    bool ResolveChange(const std::string& feature, const std::string& option, CWhyCstInfo& why,
                       bool clearPending) override;
    bool EvaluateEvent(const std::string& feature, const std::string& option,
                       CWhyCstInfo& why) override;
    bool ApplyChange(const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& finals) override;
    bool OnEvent() override;
    [[nodiscard]] int32_t GetConstraintAction(const std::string& feature) override;
    bool EvaluateMacro(const std::string& macro, const std::string& feature,
                       std::vector<std::string>& options) override;
    [[nodiscard]] std::unique_ptr<CConstraintAction> CreateActionFor(const std::string& feature,
                                                                     const std::string& option,
                                                                     CWhyCstInfo& why) override;
    [[nodiscard]] CCstDMM* GetCstDMM() override { return m_facade.get(); }
    [[nodiscard]] bool IsInteractiveAction(int32_t level) const override;

    // Moves the handler to another manager; pending values are dropped, arrays and caches stay.
    virtual void RebindDeviceModelMgr(IDeviceModelMgr* manager);
    // What setting the feature to the option triggers, in the forced or the normal arrays. The
    // feature's pending value is set back afterwards (an entry stays unless clearPending).
    virtual bool CollectWhyInfo(const std::string& feature, const std::string& option,
                                CWhyCstInfo& why, bool forced, bool clearPending);
    // CHANGE and SELECTIONCHANGE whose solutions leave the paper alone, while the navigation
    // assistant is open.
    virtual bool IsNavigationDialogOpen(int32_t level,
                                        const std::vector<CWhyCstInfo::Entry>& solutions);
    virtual void CreateDescriptionAccess(IDeviceModelMgr* manager);
    virtual void LoadConstraintsArrays();
    virtual void LoadConstraintsArraysFor();
    virtual void LoadForcedConstraintsArrays();
    // Whether the feature may take the option, pulling the rules' solutions in recursively as
    // pending values; those written before a failure stay for the caller to discard. Each
    // evaluation takes one of the steps left to the change; none left fails.
    virtual bool SetOptionWithPropagation(const std::string& feature, const std::string& option,
                                          bool forced, unsigned depth);
    // SILENTCHANGE to SELECTION: the rules' solutions must be followed.
    [[nodiscard]] virtual bool NeedsFollowUp(int32_t level) const;

    // False when the option is constrained at NOTALLOW, DIMOUT or HIDE.
    [[nodiscard]] bool IsOptionAllowed(const std::string& feature, const std::string& option);
    // Sets the warning, and the installable warning when one of the features is an option of
    // "InstallableOptionList".
    void MarkUnresolvedChange(CFinalSolutionsInfo& finals,
                              const std::vector<std::string>& features);

    [[nodiscard]] size_t NormalArrayCount() const { return m_normalArrays.size(); }
    [[nodiscard]] size_t ForcedArrayCount() const { return m_forcedArrays.size(); }

private:
    // Arrays in load order, normal and forced.
    struct CArrayLists
    {
        std::vector<CConstraintsArray*> normal;
        std::vector<CConstraintsArray*> forced;
    };
    // The arrays that name one feature: those that may restrict its options, and those a change
    // of it may trigger.
    struct CArraysOfFeature
    {
        CArrayLists restricting;
        CArrayLists triggered;
    };

    void LoadArrays(const char* keyword, std::vector<std::unique_ptr<CConstraintsArray>>& list,
                    bool hideOnly);
    void CopyPending(CFinalSolutionsInfo& finals) const;
    // True, with a log line, when the change under way wanted more steps than it has.
    bool RefuseIfOverBudget(const std::string& feature, const std::string& option);
    // The arrays that name the feature (null for none); the index is made on the first ask after
    // a load.
    const CArraysOfFeature* ArraysOf(const std::string& feature);

    const CDeviceDescription_PlugIn* m_description;
    std::unique_ptr<CCstDMM> m_facade;
    std::unique_ptr<CDXDAccess> m_descriptionAccess;
    std::vector<std::unique_ptr<CConstraintsArray>> m_normalArrays;
    std::vector<std::unique_ptr<CConstraintsArray>> m_hiddenArrays;
    std::vector<std::unique_ptr<CConstraintsArray>> m_forcedArrays;
    CCstFeaturesInfo m_constraintStates;
    CCstFeaturesInfo m_hiddenFeatures;
    bool m_hiddenFeaturesLoaded = false;
    std::unordered_map<std::string, CArraysOfFeature> m_arraysByFeature;
    bool m_arraysIndexed = false;
    unsigned m_stepsLeft = kMaxPropagationSteps; // of the ApplyChange under way
    bool m_overBudget = false;                   // a step was wanted past them
};

} // namespace Qvpf
