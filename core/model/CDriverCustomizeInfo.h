// Whether the driver is a customised edition: asked of the description through the device model
// manager or the light settings access, or of the printer data where no description is at hand.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

class CDMLiteAccess;
class IDeviceModelMgr;

// Built on the stack for one question; the accessors and printer are not owned. With both
// accessors the manager answers; the printer is used only without either.
class CDriverCustomizeInfo
{
public:
    // Kinds of customised edition.
    static constexpr uint32_t kNotCustomized = 0;
    static constexpr uint32_t kProductId = 1;      // a non-empty `*PDCTID:`
    static constexpr uint32_t kCustomizedFlag = 2; // `*CustomizedDriver:` is exactly "True"

    CDriverCustomizeInfo(IDeviceModelMgr* manager, HANDLE printer);
    CDriverCustomizeInfo(IDeviceModelMgr* manager, CDMLiteAccess* light, HANDLE printer);
    virtual ~CDriverCustomizeInfo() = default;

    // The description value through the manager, else the light access; E_FAIL without either.
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value);
    // Works out the kind; false (nothing detected) only when, without an accessor, the printer
    // data value "CustomizedDriver" cannot be read.
    bool DetectCustomizedDriver();
    // Detects on first use; `detected` (may be null) tells whether detection succeeded.
    bool IsCustomizedDriver(bool* detected);
    [[nodiscard]] uint32_t Kind() const { return m_kind; }

private:
    IDeviceModelMgr* m_manager;
    CDMLiteAccess* m_light = nullptr;
    HANDLE m_printer;
    bool m_detected = false;
    uint32_t m_kind = kNotCustomized;
};

} // namespace Qvpf
