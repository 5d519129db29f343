// The handle object behind a PSWHandle: the three communities and the objects of the handle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "devmgmt/api/PSW.h"

class CPSWContext
{
public:
    // Community texts: at most this many characters and a terminating zero.
    static constexpr size_t kCommunitySize = 256;

    CPSWContext() = default;
    virtual ~CPSWContext() = default;
    CPSWContext(const CPSWContext&) = delete;
    CPSWContext& operator=(const CPSWContext&) = delete;

    // PSWCommandString: 0, -2 for a value that does not fit, -5 for an unknown name.
    [[nodiscard]] int32_t command_string(const char* name, const char* value);

    // Empty until set; handed to the finder at each discovery and to the device objects at each
    // bind when not empty.
    [[nodiscard]] const char* find_community() const { return m_find_community; }
    [[nodiscard]] const char* get_option_community() const { return m_get_option_community; }
    [[nodiscard]] const char* write_community() const { return m_write_community; }

private:
    char m_find_community[kCommunitySize] = {};
    char m_get_option_community[kCommunitySize] = {};
    char m_write_community[kCommunitySize] = {};
};

// Maps a protocol code of the interface onto the address kind of the network layer (1 IPv4,
// 2 IPX, 3 the unserved kind, 4 IPv6); nullopt for any other code.
[[nodiscard]] std::optional<int32_t> psw_address_kind(int32_t protocol);

// The address a discovery asks: the caller's, else the broadcast address of the protocol code
// ("ff02::1" for IPv6, "255.255.255.255" for the others).
[[nodiscard]] const char* psw_find_address(int32_t protocol, const char* address);

// PSWInit with the handle object made by make (null: it could not be allocated).
[[nodiscard]] int32_t psw_init(PSWHandle* handle,
                               const std::function<std::unique_ptr<CPSWContext>()>& make);
