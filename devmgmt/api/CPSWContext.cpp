// The handle object: communities by command name.
#include "devmgmt/api/internal/CPSWContext.h"

#include <cstring>
#include <new>

#include "devmgmt/api/internal/CPSWPluginUSM.h"

CPSWContext::~CPSWContext()
{
    // The objects that read through the plug-in end before it.
    m_option.reset();
    m_finder.reset();
    m_dev_info.reset();
}

int32_t CPSWContext::create_objects()
{
    if (!m_finder)
        m_finder.reset(new (std::nothrow) CPSWFindDevice);
    if (m_usm == nullptr)
        m_usm.reset(psw_create_plugin_usm());
    return m_finder && m_usm != nullptr ? kPSWOk : kPSWNoMemory;
}

void CPSWContext::replace_option(CPSWBrisaPIBGOption* option)
{
    m_option.reset(option);
}

int32_t CPSWContext::command_string(const char* name, const char* value)
{
    char* target = nullptr;
    if (std::strcmp(name, "CmdSetCommunityGetOption") == 0)
        target = m_get_option_community;
    else if (std::strcmp(name, "CmdSetCommunityFind") == 0)
        target = m_find_community;
    else if (std::strcmp(name, "CmdSetCommunityWrite") == 0)
        target = m_write_community;
    else
        return kPSWNotSupported;
    // A cut community would be sent as another one: refuse it whole.
    size_t length = 0;
    while (length < kCommunitySize && value[length] != '\0')
        ++length;
    if (length == kCommunitySize)
        return kPSWInvalidArgument;
    std::memcpy(target, value, length + 1);
    return kPSWOk;
}

std::optional<int32_t> psw_address_kind(int32_t protocol)
{
    switch (protocol) {
    case kPSWProtocolIPv4:
        return 1;
    case kPSWProtocolIPX:
        return 2;
    case kPSWProtocolOther:
        return 3;
    case kPSWProtocolIPv6:
        return 4;
    default:
        return std::nullopt;
    }
}

const char* psw_find_address(int32_t protocol, const char* address)
{
    if (address)
        return address;
    // IPX has no broadcast text of its own: the IPv4 one then fails the finder's kind check.
    return protocol == kPSWProtocolIPv6 ? "ff02::1" : "255.255.255.255";
}
