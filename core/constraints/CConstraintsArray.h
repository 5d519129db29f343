// A rule array of the description ("*ConstraintsArray:" or "*ForcedConstraintsArray:"): rules
// that are conditions of each other.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/constraints/CConstraint.h"
#include "core/description/DxdNodeRef.h"

namespace Qvpf {

class CCstDMM;
class CCstFeaturesInfo;
class CCstOptionsInfo;
class CDXDAccess;
class CWhyCstInfo;

// Every rule with a real condition (kinds 1 to 5) is also a condition of all other rules of the
// array: a rule applies only while the others' targets hold for the current settings (pending
// values included). NORMAL rules only serve as conditions; event (6) and feature-level (0) rules
// never do.
class CConstraintsArray
{
public:
    CConstraintsArray(const CDXDAccess* accessor, CCstDMM* facade);
    CConstraintsArray(const CConstraintsArray&) = delete;
    CConstraintsArray& operator=(const CConstraintsArray&) = delete;
    virtual ~CConstraintsArray();

    // Loads the "*Constraint:" children of the entry, in description order.
    [[nodiscard]] static std::unique_ptr<CConstraintsArray>
    Create(const CDXDAccess* accessor, CCstDMM* facade, const DxdNodeRef& entry);

    // Feature-level rules whose conditions hold: (feature, action).
    virtual bool CollectFeatureStates(CCstFeaturesInfo& features);
    // Options the rules on the feature restrict, with their actions and message names.
    virtual bool CollectOptionStates(const std::string& feature, CCstOptionsInfo& options);
    // The rules that a change of the feature to the option triggers; the caller has set the
    // option as pending.
    virtual bool CollectConflicts(const std::string& feature, const std::string& option,
                                  CWhyCstInfo& why);
    // Exactly one rule, feature-level, HIDE.
    [[nodiscard]] virtual bool IsHideOnlyArray() const;
    virtual bool Load(const DxdNodeRef& entry);
    // Whether every other conditional rule holds for the current settings.
    virtual bool ConditionsHold(const CConstraint& rule);
    virtual bool CollectMacroSwitches(CWhyCstInfo& why);
    // While the navigation dialog is open, change rules that do not touch the paper are left out.
    virtual bool IsNavigationDialogOpen(int32_t action,
                                        const std::vector<CConstraint::Solution>& solutions);

    // The features whose option states CollectOptionStates can report: the targets of its
    // restricting conditional rules, each once, in rule order.
    [[nodiscard]] std::vector<std::string> RestrictedFeatures() const;
    // The features whose change CollectConflicts can find a conflict for: the targets of its
    // rules other than NORMAL, each once, in rule order.
    [[nodiscard]] std::vector<std::string> TriggerFeatures() const;
    // Adds a rule parsed from a text, as Load does for each entry.
    void AddRuleText(const std::string& text);
    [[nodiscard]] const std::vector<std::unique_ptr<CConstraint>>& GetRules() const
    {
        return m_rules;
    }

private:
    // The target features of the rules other than NORMAL (conditional ones only, when asked).
    [[nodiscard]] std::vector<std::string> FeaturesOf(bool conditionsOnly) const;

    const CDXDAccess* m_accessor;
    CCstDMM* m_facade;
    std::vector<std::unique_ptr<CConstraint>> m_rules;
};

} // namespace Qvpf
