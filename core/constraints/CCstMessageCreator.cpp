// Which message class serves a warning or an action code.
#include "core/constraints/CCstMessageCreator.h"

#include <new>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstMessage.h"

namespace Qvpf {

// Picks the message class for a warning name or an action code and returns it through the
// CCstMessage interface. Both factories pass ownership to the caller and fall back to the plain
// base class, so an unknown name or code still gives a usable object and a null result is left to
// mean exhausted memory.
std::unique_ptr<CCstMessage> CCstMessageCreator::CreateByWarningId(const std::string& name)
{
    // The copy of the DLL name into the constructor's by-value parameter can throw as well as the
    // allocation, so both stay inside the try.
    try {
        if (name == "WARNING_113")
            return std::make_unique<CCstMessage_113>(m_dataMgr, m_resourceDll, m_owner);
        if (name == "WARNING_115")
            return std::make_unique<CCstMessage_115>(m_dataMgr, m_resourceDll, m_owner);
        return std::make_unique<CCstMessage>(m_dataMgr, m_resourceDll, m_owner);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<CCstMessage> CCstMessageCreator::CreateByActionType(int32_t code,
                                                                    const std::string&)
{
    try {
        switch (code) {
        case kActionNotAllow:
            return std::make_unique<CCstMessage_07>(m_dataMgr, m_resourceDll, m_owner);
        case kActionSelection:
            return std::make_unique<CCstMessage_08>(m_dataMgr, m_resourceDll, m_owner,
                                                    kMsgStyleSelection);
        case kActionSelectionChange:
            return std::make_unique<CCstMessage_08_WithCheck>(m_dataMgr, m_resourceDll, m_owner,
                                                              kMsgStyleSelection);
        // Built without pairs, so m_writesRecords stays false and this message does not count as
        // one that writes settings.
        case kActionChange:
            return std::make_unique<CCstMessage_16>(m_dataMgr, m_resourceDll, m_owner);
        default:
            return std::make_unique<CCstMessage>(m_dataMgr, m_resourceDll, m_owner);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace Qvpf
