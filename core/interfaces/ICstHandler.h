// The constraint handler's interface: which features and options the rules constrain now, and
// how one requested change resolves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qvpf {

class CConstraintAction;
class CCstDMM;
class CCstFeaturesInfo;
class CCstOptionsInfo;
class CFinalSolutionsInfo;
class CWhyCstInfo;

// Levels are action codes (0 NORMAL to 10 HIDE). Used on one thread; one resolution at a time.
class ICstHandler
{
public:
    virtual ~ICstHandler() = default;

    // Feature-level states of every array, forced ones merged over normal ones.
    virtual bool CheckArrays(CCstFeaturesInfo& features) = 0;
    // The features the hide-only arrays hide, computed once; the record stays the handler's.
    virtual bool CollectFeatures(CCstFeaturesInfo** hidden) = 0;
    virtual bool CheckArraysEx(const std::string& feature, CCstOptionsInfo& options) = 0;
    // The rules the change triggers, forced arrays first; normal ones only when none triggered.
    virtual bool ResolveChange(const std::string& feature, const std::string& option,
                               CWhyCstInfo& why, bool clearPending) = 0;
    // Both kinds of arrays, recording the macro switches seen.
    virtual bool EvaluateEvent(const std::string& feature, const std::string& option,
                               CWhyCstInfo& why) = 0;
    virtual bool ResolveChangeQuiet(const std::string& feature, const std::string& option,
                                    CWhyCstInfo& why)
    {
        return ResolveChange(feature, option, why, true);
    }
    // Every setting the change leads to; false when the change cannot be made as asked.
    virtual bool ApplyChange(const std::string& feature, const std::string& option,
                             CFinalSolutionsInfo& finals) = 0;
    // Recomputes the feature states GetConstraintAction answers from.
    virtual bool OnEvent() = 0;
    [[nodiscard]] virtual int32_t GetConstraintAction(const std::string& feature) = 0;
    // Appends the option keywords the macro ("@" and its name) yields for the feature.
    virtual bool EvaluateMacro(const std::string& macro, const std::string& feature,
                               std::vector<std::string>& options) = 0;
    // Resolves quietly into `why` and returns the action for its strongest code; null when
    // memory is exhausted.
    [[nodiscard]] virtual std::unique_ptr<CConstraintAction>
    CreateActionFor(const std::string& feature, const std::string& option, CWhyCstInfo& why) = 0;
    [[nodiscard]] virtual CCstDMM* GetCstDMM() = 0;
    // False for NOTALLOW, DIMOUT and HIDE.
    [[nodiscard]] virtual bool IsInteractiveAction(int32_t level) const = 0;
};

} // namespace Qvpf
