// Which user-interface message serves a warning name.
#include "ui/messages/UiCstMessageCreators.h"

#include <new>

#include "ui/messages/UiCstMessages.h"

namespace Qvpf {

// The name decides first, and for these two names the code is not looked at. The creators for
// adding and sharing a form inherit this choice.
std::unique_ptr<CCstMessage>
CCstMessageCreator_constID826::CreateByActionType(int32_t code, const std::string& name)
{
    try {
        if (name == "WARNING_99")
            return std::make_unique<CCstMessage_99>(m_dataMgr, m_resourceDll, m_owner);
        if (name == "WARNING_100")
            return std::make_unique<CCstMessage_100>(m_dataMgr, m_resourceDll, m_owner);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Stands outside the try block, so an exception from the base creator is not turned into null
    // here.
    return CCstMessageCreator::CreateByActionType(code, name);
}

std::unique_ptr<CCstMessage>
CCstMessageCreator_EnablePerfectBinding::CreateByActionType(int32_t code, const std::string& name)
{
    try {
        if (name == "WARNING_118")
            return std::make_unique<CCstMessage_118>(m_dataMgr, m_resourceDll, m_owner);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Any name but "WARNING_118" arrives here, with code and name passed on unchanged.
    return CCstMessageCreator::CreateByActionType(code, name);
}

} // namespace Qvpf
