// One constraint rule of the description: a target (a condition on one feature), an action,
// solutions and an optional message name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/description/DxdNodeRef.h"

namespace Qvpf {

class CCstDMM;
class CCstOptionsInfo;
class CDXDAccess;
class CTarget;
class CWhyCstInfo;

// Action codes; where rules meet, the larger code wins.
inline constexpr int32_t kActionNormal = 0;
inline constexpr int32_t kActionSilentChange = 1;
inline constexpr int32_t kActionChange = 2;
inline constexpr int32_t kActionSelectionChange = 3;
inline constexpr int32_t kActionSelection = 4;
inline constexpr int32_t kActionMarked = 5;
inline constexpr int32_t kActionNotAllow = 6;
inline constexpr int32_t kActionShow = 7;
inline constexpr int32_t kActionChecked = 8;
inline constexpr int32_t kActionDimout = 9;
inline constexpr int32_t kActionHide = 10;

// The rule text LIST(target,action,solutions[,message]) as the description reader gives it (no
// blanks inside the parentheses).
class CConstraint
{
public:
    struct Solution
    {
        std::string feature;
        std::string option;
    };

    CConstraint(const CDXDAccess* accessor, CCstDMM* facade);
    CConstraint(const CConstraint&) = delete;
    CConstraint& operator=(const CConstraint&) = delete;
    virtual ~CConstraint();

    [[nodiscard]] virtual int32_t GetAction() const { return m_action; }
    [[nodiscard]] virtual int32_t GetTargetKind() const { return m_targetKind; }
    [[nodiscard]] virtual const std::string& GetTargetFeature() const { return m_targetFeature; }
    // Text-length rules (kind 3) only.
    virtual bool MatchText(const std::string& feature, const std::u16string& text);
    // False for another feature, a feature-level rule or an excluded "SameAsPaperSize".
    virtual bool IsMatch(const std::string& feature, const std::string& option);
    // Adds the target's options (list mode and negation applied) with this rule's action and
    // message name.
    virtual bool CollectTargetOptions(CCstOptionsInfo& options);
    // The target feature and its current value, as a setting that made a rule apply.
    virtual void RecordConditionSetting(CWhyCstInfo& why);
    // Raises the maximum action (MARKED never does), sets the message name, adds the solutions;
    // CURRENT_PAPERSIZE, CURRENT_OUTPUTPAPERSIZE and '@' macro solutions resolve here.
    virtual void CollectWhy(CWhyCstInfo& why);
    // False when the facade holds no switch record or it is empty.
    virtual bool RecordMacroSwitches(CWhyCstInfo& why);
    [[nodiscard]] virtual const std::vector<Solution>& GetSolutions() const { return m_solutions; }
    // Reads and parses the entry's value; DEFAULT, CURRENT and DEFAULT_PAPERSIZE solutions resolve
    // now, once.
    virtual void Load(const DxdNodeRef& entry);

    // Parses a rule text as Load does.
    void LoadText(const std::string& text);
    [[nodiscard]] const std::string& GetMessageName() const { return m_messageName; }
    [[nodiscard]] CTarget* GetTarget() const { return m_target.get(); }
    [[nodiscard]] bool ExcludesSameAsPaperSize() const { return m_excludesSameAsPaperSize; }

private:
    void ParseTarget(const std::string& text);
    void ParseAction(const std::string& word);
    void ParseSolutions(const std::string& text);
    void AddSolution(const std::string& item);

    CCstDMM* m_facade;
    const CDXDAccess* m_accessor;
    int32_t m_action = kActionNormal;
    int32_t m_targetKind = 0;
    std::string m_targetFeature;
    std::unique_ptr<CTarget> m_target;
    std::vector<Solution> m_solutions;
    std::string m_messageName;
    bool m_excludesSameAsPaperSize = false;
};

} // namespace Qvpf
