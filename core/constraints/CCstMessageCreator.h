// The factory of the conflict messages a constraint action shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

class CCstMessage;
class IDataMgr;

// Every message copies the creator's data manager, resource DLL name and owner window; null when
// memory is exhausted.
class CCstMessageCreator
{
public:
    CCstMessageCreator(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner)
        : m_dataMgr(dataMgr), m_resourceDll(std::move(resourceDll)), m_owner(owner)
    {}
    virtual ~CCstMessageCreator() = default;

    // "WARNING_113", "WARNING_115", else a message that shows nothing.
    [[nodiscard]] virtual std::unique_ptr<CCstMessage> CreateByWarningId(const std::string& name);
    // 6 not allowed, 4 selection, 3 selection with check, 2 change; others show nothing. The
    // message name is not used.
    [[nodiscard]] virtual std::unique_ptr<CCstMessage> CreateByActionType(int32_t code,
                                                                          const std::string& name);

private:
    IDataMgr* m_dataMgr;
    std::u16string m_resourceDll;
    HWND m_owner;
};

} // namespace Qvpf
