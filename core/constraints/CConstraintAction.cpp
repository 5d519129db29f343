// The constraint actions of every class, with and without messages.
#include "core/constraints/CConstraintAction.h"

#include <new>
#include <utility>

#include "core/constraints/ApplyConstrainedChange.h"
#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstMessage.h"
#include "core/constraints/CCstMessageCreator.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/features/SettingSwitches.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "platform/WinTypes.h"

namespace Qvpf {

namespace {

// Carries out a requested change in the way its action code demands. Create picks the class for
// the code; Execute then has the change resolved where that class needs it, tells or asks the
// user, and writes the resulting solutions, while ExecuteSilently does so without messages.
// Resolution goes through ApplyConstrainedChange, whose final solutions are either written by
// ApplySolutions or, on failure, passed to HandleFailure. The Records helpers turn both kinds of
// entries into the pairs that the messages take.
std::vector<std::pair<std::string, std::string>>
Records(const std::vector<CFinalSolutionsInfo::Entry>& entries)
{
    std::vector<std::pair<std::string, std::string>> records;
    for (const auto& entry : entries)
        records.emplace_back(entry.feature, entry.option);
    return records;
}

std::vector<std::pair<std::string, std::string>>
Records(const std::vector<CWhyCstInfo::Entry>& entries)
{
    std::vector<std::pair<std::string, std::string>> records;
    for (const auto& entry : entries)
        records.emplace_back(entry.first, entry.second);
    return records;
}

} // namespace

// Each object keeps the code it was created with, which later selects its message. Callers must be
// ready for null, because running out of memory is reported that way and not by an exception.
std::unique_ptr<CConstraintAction> CConstraintAction::Create(int32_t code)
{
    try {
        switch (code) {
        case kActionNormal:
        case kActionMarked:
            return std::make_unique<CConstraintAction_Normal>(code);
        case kActionSilentChange:
            return std::make_unique<CConstraintAction_SilentChange>(code);
        case kActionChange:
            return std::make_unique<CConstraintAction_Change>(code);
        case kActionSelectionChange:
            return std::make_unique<CConstraintAction_SelectionChange>(code);
        case kActionSelection:
            return std::make_unique<CConstraintAction_Selection>(code);
        case kActionNotAllow:
            return std::make_unique<CConstraintAction_NotAllow>(code);
        // Takes every code not listed above, so a new action refuses changes until it gets a case
        // of its own.
        default:
            return std::make_unique<CConstraintAction_NoSolution>(code);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// An empty list counts as success. The previous option is read just before each write, since it is
// needed if a later entry is refused.
bool CConstraintAction::ApplySolutions(IDeviceModelMgr& manager,
                                       const std::vector<CFinalSolutionsInfo::Entry>& entries)
{
    std::vector<std::pair<std::string, std::string>> written; // feature, previous option
    for (const CFinalSolutionsInfo::Entry& entry : entries) {
        std::string previous;
        const bool known = manager.GetCurrentOptionString(entry.feature, previous) == S_OK;
        if (manager.SetCurrentOptionString(entry.feature, entry.option) != S_OK) {
            // Undoing runs backwards so that a feature written twice ends at its oldest option. If
            // F went from A to B and then to C before another entry was refused, F is set to B and
            // then to A; forward order would leave it at B.
            for (auto it = written.rbegin(); it != written.rend(); ++it)
                (void)manager.SetCurrentOptionString(it->first, it->second);
            return false;
        }
        // Without a known previous option there is nothing to write back, so the entry is not
        // recorded.
        if (known)
            written.emplace_back(entry.feature, std::move(previous));
    }
    return true;
}

// Shared by the classes that do not override it. The result tells whether the requested change was
// made, so it is false even when a replacement paper size has just been written.
bool CConstraintAction::ExecuteSilently(const std::string& feature, const std::string& option,
                                        IDeviceModelMgr& manager, ICstHandler& handler)
{
    CFinalSolutionsInfo finals;
    if (ApplyConstrainedChange(handler, feature, option, finals))
        return ApplySolutions(manager, finals.GetList());
    if (finals.IsReplaced())
        (void)ApplySolutions(manager, finals.GetList());
    return false;
}

// The replacement is written before the warning appears. A warning always ends the change; without
// one the caller's own choice is returned, and only SelectionChange asks to continue.
bool CConstraintAction::HandleFailure(IDeviceModelMgr& manager, const CFinalSolutionsInfo& finals,
                                      CCstMessageCreator& messages, bool continueUnlessWarned)
{
    if (finals.IsReplaced())
        (void)ApplySolutions(manager, finals.GetList());
    if (finals.GetWarning()) {
        // The installable flag selects between the two warnings, and is looked at only when the
        // general warning flag is set.
        const auto message = messages.CreateByWarningId(
            finals.GetInstallableWarning() ? "WARNING_115" : "WARNING_113");
        if (message != nullptr)
            (void)message->Show();
        return false;
    }
    return continueUnlessWarned;
}

// Goes to this class's own override below, not to the base version, so nothing is resolved and no
// message is shown.
bool CConstraintAction_Normal::Execute(const std::string& feature, const std::string& option,
                                       IDeviceModelMgr& manager, CWhyCstInfo&, ICstHandler& handler,
                                       CCstMessageCreator&)
{
    return ExecuteSilently(feature, option, manager, handler);
}

// Writes just the requested option straight to the manager; the handler is not consulted.
bool CConstraintAction_Normal::ExecuteSilently(const std::string& feature,
                                               const std::string& option, IDeviceModelMgr& manager,
                                               ICstHandler&)
{
    return manager.SetCurrentOptionString(feature, option) == S_OK;
}

// Differs from the silent path in that a failed resolution may show a warning.
bool CConstraintAction_SilentChange::Execute(const std::string& feature, const std::string& option,
                                             IDeviceModelMgr& manager, CWhyCstInfo&,
                                             ICstHandler& handler, CCstMessageCreator& messages)
{
    CFinalSolutionsInfo finals;
    if (!ApplyConstrainedChange(handler, feature, option, finals))
        return HandleFailure(manager, finals, messages, false);
    return ApplySolutions(manager, finals.GetList());
}

// The resolution comes first because the message lists the final solutions.
bool CConstraintAction_Change::Execute(const std::string& feature, const std::string& option,
                                       IDeviceModelMgr& manager, CWhyCstInfo& why,
                                       ICstHandler& handler, CCstMessageCreator& messages)
{
    CFinalSolutionsInfo finals;
    if (!ApplyConstrainedChange(handler, feature, option, finals))
        return HandleFailure(manager, finals, messages, false);
    // With warnings switched off, the change goes through without a word.
    if (IsWarningDisplayOn(&manager)) {
        // Tells the user what else changes; the answer does not stop the change.
        const auto message = messages.CreateByActionType(GetCode(), why.GetMessageName());
        if (message != nullptr)
            (void)message->ConfirmChange(feature, option, Records(finals.GetList()));
    }
    return ApplySolutions(manager, finals.GetList());
}

// The one class that may go on after a failed resolution: unless a warning was flagged, it
// continues with whatever solutions finals holds at that point.
bool CConstraintAction_SelectionChange::Execute(const std::string& feature,
                                                const std::string& option, IDeviceModelMgr& manager,
                                                CWhyCstInfo& why, ICstHandler& handler,
                                                CCstMessageCreator& messages)
{
    CFinalSolutionsInfo finals;
    if (!ApplyConstrainedChange(handler, feature, option, finals) &&
        !HandleFailure(manager, finals, messages, true))
        return false;
    if (IsWarningDisplayOn(&manager)) {
        const auto message = messages.CreateByActionType(GetCode(), why.GetMessageName());
        // Only this message type offers ShowEx, which takes both the conflicts and the solutions.
        // Another type, or no message, makes the cast give null, and the change is then applied
        // without asking.
        auto* const box = dynamic_cast<CCstMessage_08*>(message.get());
        if (box != nullptr &&
            !box->ShowEx(feature, option, Records(why.GetConflicts()), Records(finals.GetList())))
            return false;
    }
    return ApplySolutions(manager, finals.GetList());
}

// Asks whether or not warning display is on, because the user's answer decides the outcome here.
bool CConstraintAction_Selection::Execute(const std::string& feature, const std::string& option,
                                          IDeviceModelMgr& manager, CWhyCstInfo& why,
                                          ICstHandler& handler, CCstMessageCreator& messages)
{
    CFinalSolutionsInfo finals;
    if (!ApplyConstrainedChange(handler, feature, option, finals))
        return HandleFailure(manager, finals, messages, false);
    const auto message = messages.CreateByActionType(GetCode(), why.GetMessageName());
    // A message that could not be created counts as consent; a refusal returns before the
    // solutions are written.
    if (message != nullptr && !message->ConfirmChange(feature, option, Records(finals.GetList())))
        return false;
    return ApplySolutions(manager, finals.GetList());
}

// Shows the conflicts and not final solutions, as nothing is resolved for a forbidden change. The
// answer is dropped, since the change is refused either way.
bool CConstraintAction_NotAllow::Execute(const std::string& feature, const std::string& option,
                                         IDeviceModelMgr&, CWhyCstInfo& why, ICstHandler&,
                                         CCstMessageCreator& messages)
{
    const auto message = messages.CreateByActionType(GetCode(), why.GetMessageName());
    if (message != nullptr)
        (void)message->ConfirmChange(feature, option, Records(why.GetConflicts()));
    return false;
}

// Overrides the base version, which would resolve the change and write it.
bool CConstraintAction_NotAllow::ExecuteSilently(const std::string&, const std::string&,
                                                 IDeviceModelMgr&, ICstHandler&)
{
    return false;
}

// Refuses without touching the manager or showing a message, so the settings stay as they were.
bool CConstraintAction_NoSolution::Execute(const std::string&, const std::string&, IDeviceModelMgr&,
                                           CWhyCstInfo&, ICstHandler&, CCstMessageCreator&)
{
    return false;
}

// Needed for the same reason as in NotAllow: the inherited version would apply the change.
bool CConstraintAction_NoSolution::ExecuteSilently(const std::string&, const std::string&,
                                                   IDeviceModelMgr&, ICstHandler&)
{
    return false;
}

} // namespace Qvpf
