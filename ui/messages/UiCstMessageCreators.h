// The message creators the user interface hands to the constraint engine: the custom-form limits
// and the perfect-binding warning by their warning names, the core's messages for the rest.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/constraints/CCstMessageCreator.h"

namespace Qvpf {

// A creator that keeps its context to hand to the messages it makes.
class CCstUiMessageCreator : public CCstMessageCreator
{
public:
    CCstUiMessageCreator(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner)
        : CCstMessageCreator(dataMgr, resourceDll, owner), m_dataMgr(dataMgr),
          m_resourceDll(std::move(resourceDll)), m_owner(owner)
    {}

protected:
    IDataMgr* m_dataMgr;
    std::u16string m_resourceDll;
    HWND m_owner;
};

// "WARNING_99" and "WARNING_100" (custom forms); any other name by the action code. The message
// takes the creator's context; null when memory runs out.
class CCstMessageCreator_constID826 : public CCstUiMessageCreator
{
public:
    using CCstUiMessageCreator::CCstUiMessageCreator;
    [[nodiscard]] std::unique_ptr<CCstMessage> CreateByActionType(int32_t code,
                                                                  const std::string& name) override;
};

// The custom forms dialog when it adds a form.
class CCstMessageCreator_AddCustomForm : public CCstMessageCreator_constID826
{
public:
    using CCstMessageCreator_constID826::CCstMessageCreator_constID826;
};

// The custom forms dialog when it shares a form.
class CCstMessageCreator_ShareCustomForm : public CCstMessageCreator_constID826
{
public:
    using CCstMessageCreator_constID826::CCstMessageCreator_constID826;
};

// "WARNING_118" (perfect binding); any other name by the action code.
class CCstMessageCreator_EnablePerfectBinding : public CCstUiMessageCreator
{
public:
    using CCstUiMessageCreator::CCstUiMessageCreator;
    [[nodiscard]] std::unique_ptr<CCstMessage> CreateByActionType(int32_t code,
                                                                  const std::string& name) override;
};

} // namespace Qvpf
