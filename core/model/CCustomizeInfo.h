// Whether a feature of a customised driver edition has a customised default or is locked to it,
// asked through the device model manager or, where none exists, the light settings access.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class CCustomizeState;
class CDMLiteAccess;
class IDeviceModelMgr;

// Built on the stack for one question and dropped after it; keeps nothing between questions.
// Neither accessor is owned; with both, the manager answers. Without either every query fails.
class CCustomizeInfo
{
public:
    explicit CCustomizeInfo(IDeviceModelMgr* manager) : m_manager(manager) {}
    explicit CCustomizeInfo(CDMLiteAccess* light) : m_light(light) {}
    CCustomizeInfo(IDeviceModelMgr* manager, CDMLiteAccess* light)
        : m_manager(manager), m_light(light)
    {}
    virtual ~CCustomizeInfo() = default;

    // Appends the attribute's values. "DefaultOption" is the customised default where the
    // feature has one (the light access knows it as `*DefaultOption:`). E_FAIL without an
    // accessor.
    HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                std::vector<std::string>& values);
    // Parses the first `*CustomizeFlag:` value into `state`; true whatever the text, false when
    // the flag cannot be read.
    bool GetCustomizeState(const std::string& feature, CCustomizeState& state);
    // The feature's option may not change (`NotChange`).
    bool IsNotChangeable(const std::string& feature);
    // The feature has a customised default (`DefaultOption` or `NotChange`).
    bool HasCustomizedDefault(const std::string& feature);
    // The first "DefaultOption" value; false (option untouched) when there is none.
    bool GetDefaultOption(const std::string& feature, std::string& option);
    // Locked, and the option is exactly the default it is locked to.
    bool IsLockedToOption(const std::string& feature, const std::string& option);

private:
    IDeviceModelMgr* m_manager = nullptr;
    CDMLiteAccess* m_light = nullptr;
};

} // namespace Qvpf
