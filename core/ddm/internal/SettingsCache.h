// What the data items derive from the manager's settings and keep until the settings change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;

// Where the manager's answers about its own settings come from: the settings container (its
// change count), the custom forms (their change count) and the public DEVMODE's fields, which
// the public model writes without the container. Equal stamps: the same settings.
struct CSettingsStamp
{
    uint64_t settings = 0;
    uint64_t forms = 0;
    std::array<BYTE, sizeof(DEVMODEW)> publicFields{};

    bool operator==(const CSettingsStamp&) const = default;
};

// None when a part cannot be told: a manager without data items or without the plug-in's model,
// or custom forms bound to another manager or printer.
[[nodiscard]] std::optional<CSettingsStamp> SettingsStampOf(IDeviceModelMgr& manager);

// A value made from the manager's own settings, kept while their stamp stays.
template <class T>
class CSettingsCache
{
public:
    // The value kept at the current stamp; a new T when the settings changed or their stamp
    // cannot be told. Take it before reading the settings it is made of: a change while it is
    // made shows at the next call.
    T& Current(IDeviceModelMgr& manager)
    {
        std::optional<CSettingsStamp> stamp = SettingsStampOf(manager);
        if (!stamp || stamp != m_stamp) {
            m_value = T{};
            m_stamp = stamp;
        }
        return m_value;
    }

private:
    std::optional<CSettingsStamp> m_stamp;
    T m_value{};
};

} // namespace Qvpf
