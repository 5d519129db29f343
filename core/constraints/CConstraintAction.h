// What one requested change does once its strongest rule is known: resolve, ask or tell the user,
// and write the final solutions through the device model manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/constraints/CFinalSolutionsInfo.h"

namespace Qvpf {

class CCstMessageCreator;
class CWhyCstInfo;
class ICstHandler;
class IDeviceModelMgr;

class CConstraintAction
{
public:
    explicit CConstraintAction(int32_t code) : m_code(code) {}
    CConstraintAction(const CConstraintAction&) = delete;
    CConstraintAction& operator=(const CConstraintAction&) = delete;
    virtual ~CConstraintAction() = default;

    // The class for the action code (NORMAL and MARKED alike, 7 and above refuse); null when
    // memory is exhausted.
    [[nodiscard]] static std::unique_ptr<CConstraintAction> Create(int32_t code);

    // The user-interface path with messages; true when the change was made.
    virtual bool Execute(const std::string& feature, const std::string& option,
                         IDeviceModelMgr& manager, CWhyCstInfo& why, ICstHandler& handler,
                         CCstMessageCreator& messages) = 0;
    // Without any message.
    virtual bool ExecuteSilently(const std::string& feature, const std::string& option,
                                 IDeviceModelMgr& manager, ICstHandler& handler);
    // Writes the entries in order. When the manager refuses one, the entries already written get
    // their previous options back and the result is false, so a resolution is never left half
    // applied.
    virtual bool ApplySolutions(IDeviceModelMgr& manager,
                                const std::vector<CFinalSolutionsInfo::Entry>& entries);

    [[nodiscard]] int32_t GetCode() const { return m_code; }

protected:
    // After a failed resolution: applies a replacement paper size, shows WARNING_113/115 when
    // flagged. True when the caller should carry on as if the resolution had succeeded.
    bool HandleFailure(IDeviceModelMgr& manager, const CFinalSolutionsInfo& finals,
                       CCstMessageCreator& messages, bool continueUnlessWarned);

private:
    int32_t m_code;
};

class CConstraintAction_Normal : public CConstraintAction
{
public:
    using CConstraintAction::CConstraintAction;
    bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr& manager,
                 CWhyCstInfo& why, ICstHandler& handler, CCstMessageCreator& messages) override;
    bool ExecuteSilently(const std::string& feature, const std::string& option,
                         IDeviceModelMgr& manager, ICstHandler& handler) override;
};

class CConstraintAction_SilentChange : public CConstraintAction
{
public:
    using CConstraintAction::CConstraintAction;
    bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr& manager,
                 CWhyCstInfo& why, ICstHandler& handler, CCstMessageCreator& messages) override;
};

class CConstraintAction_Change : public CConstraintAction
{
public:
    using CConstraintAction::CConstraintAction;
    bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr& manager,
                 CWhyCstInfo& why, ICstHandler& handler, CCstMessageCreator& messages) override;
};

class CConstraintAction_SelectionChange : public CConstraintAction
{
public:
    using CConstraintAction::CConstraintAction;
    bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr& manager,
                 CWhyCstInfo& why, ICstHandler& handler, CCstMessageCreator& messages) override;
};

class CConstraintAction_Selection : public CConstraintAction
{
public:
    using CConstraintAction::CConstraintAction;
    bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr& manager,
                 CWhyCstInfo& why, ICstHandler& handler, CCstMessageCreator& messages) override;
};

class CConstraintAction_NotAllow : public CConstraintAction
{
public:
    using CConstraintAction::CConstraintAction;
    bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr& manager,
                 CWhyCstInfo& why, ICstHandler& handler, CCstMessageCreator& messages) override;
    bool ExecuteSilently(const std::string& feature, const std::string& option,
                         IDeviceModelMgr& manager, ICstHandler& handler) override;
};

// SHOW, CHECKED, DIMOUT, HIDE and unknown codes: the change is refused silently.
class CConstraintAction_NoSolution : public CConstraintAction
{
public:
    using CConstraintAction::CConstraintAction;
    bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr& manager,
                 CWhyCstInfo& why, ICstHandler& handler, CCstMessageCreator& messages) override;
    bool ExecuteSilently(const std::string& feature, const std::string& option,
                         IDeviceModelMgr& manager, ICstHandler& handler) override;
};

} // namespace Qvpf
