// Repairs of a resolved change against the customisation locks of the printer.
#include "core/constraints/ApplyConstrainedChange.h"

#include <utility>
#include <vector>

#include "core/constraints/CCstDMM.h"
#include "core/constraints/CCstHandler.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/constraints/internal/CustomizeLocks.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "platform/WinTypes.h"

namespace Qvpf {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Repairs a change that the handler has already resolved when customisation locks stand in the way
// of its solutions. ApplyConstrainedChange lets the handler fill the final solutions, then has
// CAdjustment split them into kept and locked ones. With nothing locked the change passes as it
// is; a MultipleUp change stopped at ImageOrder may pass with the kept solutions alone; otherwise
// the change is marked unresolved, and for PaperSize another size is looked for. The split must
// run first, because the trial works on its two results and uses the facade's pending options as
// scratch space.
class CAdjustment
{
public:
    // Dereferences the handler's facade, so the caller must have checked that GetCstDMM() is not
    // null.
    CAdjustment(CCstHandler& handler, IDeviceModelMgr& manager)
        : m_handler(handler), m_facade(*handler.GetCstDMM()), m_manager(manager)
    {}

    // Splits the solutions in place: afterwards pairs holds only the kept ones, in their old
    // order, and blocked names the locked features. True means at least one was blocked.
    bool FindLockedSolutions(Pairs& pairs, std::vector<std::string>& blocked)
    {
        blocked.clear();
        Pairs kept;
        for (auto& pair : pairs) {
            // A lock on the very option the solution asks for is no obstacle: a feature locked to
            // X keeps a solution X but blocks a solution Y.
            if (IsNotChangeable(m_manager, pair.first) &&
                !IsLockedToOption(m_manager, pair.first, pair.second))
                blocked.push_back(pair.first);
            else
                kept.push_back(std::move(pair));
        }
        pairs = std::move(kept);
        return !blocked.empty();
    }

    bool TryWithoutLockedSolutions(const std::vector<std::string>& blocked, const Pairs& pairs)
    {
        m_facade.ClearPendingOptions();
        for (const auto& [feature, option] : pairs)
            (void)m_facade.SetPendingOption(feature, option);
        // The outcome is stored first so that the pending options are cleared whether the trial
        // succeeds or fails.
        const bool result = Consistent(blocked, pairs);
        m_facade.ClearPendingOptions();
        return result;
    }

    // Returns false with an empty result both when the current size can still be set, so no
    // replacement is needed, and when no size fits. The default size is preferred to the others.
    bool FindAlternativePaperSize(std::string& result)
    {
        result.clear();
        std::string committed;
        (void)m_manager.GetCurrentOptionString("PaperSize", committed);
        if (CanSetOption("PaperSize", committed, true))
            return false;
        std::vector<std::string> defaults;
        if (m_facade.GetFeatureAttribute("PaperSize", "DefaultOption", defaults) != S_OK ||
            defaults.empty())
            return false;
        if (CanSetOption("PaperSize", defaults.front(), true)) {
            result = defaults.front();
            return true;
        }
        std::vector<std::string> options;
        (void)m_manager.GetOptionNames("PaperSize", options, 0);
        // The first option that fits wins, so the order of the list decides.
        for (const std::string& option : options) {
            if (CanSetOption("PaperSize", option, true)) {
                result = option;
                return true;
            }
        }
        return false;
    }

private:
    // Checks the kept solutions first, then each blocked feature at the value it will retain.
    bool Consistent(const std::vector<std::string>& blocked, const Pairs& pairs)
    {
        for (const auto& [feature, option] : pairs) {
            if (!CanSetOption(feature, option, false))
                return false;
        }
        for (const std::string& feature : blocked) {
            std::string value;
            (void)m_facade.GetCurrentOption(feature, value);
            CWhyCstInfo why;
            (void)m_handler.ResolveChange(feature, value, why, false);
            for (const CWhyCstInfo::Entry& solution : why.GetSolutions()) {
                // If retaining a blocked feature calls for F=Y while the kept solutions set F=X,
                // the two cannot stand together. Solutions for features outside the kept list are
                // ignored here.
                for (const auto& [kept, keptOption] : pairs) {
                    if (solution.first == kept && solution.second != keptOption)
                        return false;
                }
            }
            if (!CanSetOption(feature, value, false))
                return false;
        }
        return true;
    }

    // The option must be allowed itself, and so must every conflicting setting that resolving it
    // reports; with no conflicts it passes.
    bool CanSetOption(const std::string& feature, const std::string& option, bool clear)
    {
        if (!m_handler.IsOptionAllowed(feature, option))
            return false;
        CWhyCstInfo why;
        (void)m_handler.ResolveChange(feature, option, why, clear);
        for (const CWhyCstInfo::Entry& conflict : why.GetConflicts()) {
            if (!m_handler.IsOptionAllowed(conflict.first, conflict.second))
                return false;
        }
        return true;
    }

    CCstHandler& m_handler;
    CCstDMM& m_facade;
    IDeviceModelMgr& m_manager;
};

} // namespace

bool ApplyConstrainedChange(ICstHandler& handler, const std::string& feature,
                            const std::string& option, CFinalSolutionsInfo& finals)
{
    if (!handler.ApplyChange(feature, option, finals))
        return false;
    // Any other handler type gives null here, which leads to a null manager and the early return
    // below.
    auto* const full = dynamic_cast<CCstHandler*>(&handler);
    IDeviceModelMgr* const manager = full != nullptr && full->GetCstDMM() != nullptr
                                         ? full->GetCstDMM()->GetDeviceModelMgr()
                                         : nullptr;
    if (manager == nullptr || manager->GetInitMode() != kInitModeUserInterface)
        return true;
    // Rotating the page moves the margin shift with it whatever the locks say.
    if (feature == "Orientation") {
        // This returns before any lock is looked at, so all the resolved solutions stand.
        for (const CFinalSolutionsInfo::Entry& entry : finals.GetList()) {
            if (entry.feature == "MarginShiftPosition")
                return true;
        }
    }

    // Works on a copy, because finals must stay complete for the paths that return it unchanged or
    // mark it unresolved.
    Pairs pairs;
    for (const CFinalSolutionsInfo::Entry& entry : finals.GetList())
        pairs.emplace_back(entry.feature, entry.option);
    CAdjustment adjustment(*full, *manager);
    std::vector<std::string> blocked;
    if (!adjustment.FindLockedSolutions(pairs, blocked))
        return true;

    if (feature == "MultipleUp") {
        bool imageOrderBlocked = false;
        for (const std::string& name : blocked)
            imageOrderBlocked = imageOrderBlocked || name == "ImageOrder";
        if (imageOrderBlocked && adjustment.TryWithoutLockedSolutions(blocked, pairs)) {
            // Rebuilding the list from the kept pairs is what drops the locked solutions.
            finals.Clear();
            for (const auto& [name, value] : pairs)
                finals.SetSolution(name, value);
            return true;
        }
    }

    // Must come before the Clear below, while finals still holds the whole resolved list.
    full->MarkUnresolvedChange(finals, blocked);
    if (feature == "PaperSize") {
        std::string paperSize;
        if (adjustment.FindAlternativePaperSize(paperSize)) {
            finals.Clear();
            finals.SetSolution("PaperSize", paperSize);
            finals.SetReplaced(true);
        }
    } else {
        finals.SetReplaced(false);
    }
    // Stays false even with a replacement size, since the requested option itself is not being
    // set.
    return false;
}

} // namespace Qvpf
