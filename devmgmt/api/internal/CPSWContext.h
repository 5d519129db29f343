// The handle object behind a PSWHandle: the three communities and the objects of the handle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "devmgmt/api/CPSWBrisaPIBGOption.h"
#include "devmgmt/api/CPSWDevInfo.h"
#include "devmgmt/api/IPSWPluginUSM.h"
#include "devmgmt/api/PSW.h"
#include "devmgmt/api/internal/CPSWFindDevice.h"
#include "devmgmt/net/PmcOwned.h"

class CPSWContext
{
public:
    // Community texts: at most this many characters and a terminating zero.
    static constexpr size_t kCommunitySize = 256;

    // Without finder and plug-in until create_objects.
    CPSWContext() = default;
    // The option object, the finder, the device-information object, then the plug-in, which
    // the others refer to.
    virtual ~CPSWContext();
    CPSWContext(const CPSWContext&) = delete;
    CPSWContext& operator=(const CPSWContext&) = delete;

    // The finder and the USM plug-in: 0, or -3 when one cannot be made.
    [[nodiscard]] int32_t create_objects();

    // PSWCommandString: 0, -2 for a value that does not fit, -5 for an unknown name.
    [[nodiscard]] int32_t command_string(const char* name, const char* value);

    // Empty until set; handed to the finder at each discovery and to the device objects at each
    // bind when not empty.
    [[nodiscard]] const char* find_community() const { return m_find_community; }
    [[nodiscard]] const char* get_option_community() const { return m_get_option_community; }
    [[nodiscard]] const char* write_community() const { return m_write_community; }

    // Null before the first bind.
    [[nodiscard]] CPSWBrisaPIBGOption* option() const { return m_option.get(); }
    // The new option object of a bind; the previous one is destroyed now.
    void replace_option(CPSWBrisaPIBGOption* option);
    [[nodiscard]] CPSWFindDevice* finder() const { return m_finder.get(); }
    // Null before the first bind that reached it.
    [[nodiscard]] CPSWDevInfo* dev_info() const { return m_dev_info.get(); }
    // The new device-information object of a bind; the previous one is destroyed now.
    void replace_dev_info(std::unique_ptr<CPSWDevInfo> dev_info)
    {
        m_dev_info = std::move(dev_info);
    }
    [[nodiscard]] IPSWPluginUSM* usm() const { return m_usm.get(); }

private:
    CPmcOwned<CPSWBrisaPIBGOption> m_option;
    std::unique_ptr<CPSWFindDevice> m_finder;
    char m_find_community[kCommunitySize] = {};
    char m_get_option_community[kCommunitySize] = {};
    char m_write_community[kCommunitySize] = {};
    std::unique_ptr<CPSWDevInfo> m_dev_info;
    CPmcOwned<IPSWPluginUSM> m_usm;
};

// Maps a protocol code of the interface onto the address kind of the network layer (1 IPv4,
// 2 IPX, 3 the unserved kind, 4 IPv6); nullopt for any other code.
[[nodiscard]] std::optional<int32_t> psw_address_kind(int32_t protocol);

// The address a discovery asks: the caller's, else the broadcast address of the protocol code
// ("ff02::1" for IPv6, "255.255.255.255" for the others).
[[nodiscard]] const char* psw_find_address(int32_t protocol, const char* address);

// PSWInit with the handle object made by make (null: it could not be allocated): 0, -2, 3, or
// -3 when its objects cannot be made (the handle object is then destroyed, *handle null).
[[nodiscard]] int32_t psw_init(PSWHandle* handle,
                               const std::function<std::unique_ptr<CPSWContext>()>& make);
