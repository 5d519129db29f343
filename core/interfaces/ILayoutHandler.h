// The layout handler's interface: questions about the layout description by node name.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace Qvpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// Names are 8-bit texts. A name that is not indexed raises std::invalid_argument; absent
// attributes answer false or empty text.
class ILayoutHandler
{
public:
    virtual ~ILayoutHandler() = default;

    // Both must outlive the handler.
    virtual bool Initialize(const CDeviceDescription_PlugIn* description,
                            IDeviceModelMgr* manager) = 0;
    virtual bool EnumResourceDlls(std::list<std::string>& dlls) = 0;
    virtual bool GetDefaultResourceDll(const std::string& kind, std::u16string& dlls) = 0;
    virtual bool EnumTopLevels(const std::string& kind, std::list<std::string>& names) = 0;
    virtual bool EnumTabs(const std::string& kind, std::list<std::string>& names) = 0;
    virtual bool EnumLayoutAll(const std::string& name, std::list<std::string>& names,
                               bool sort) = 0;
    virtual bool EnumLayout(const std::string& name, std::list<std::string>& names,
                            bool documentOrder) = 0;
    virtual bool GetResource(const std::string& name, const std::string& kind, std::u16string& dlls,
                             uint32_t& id) = 0;
    virtual bool GetFeature(const std::string& name, std::string& feature) = 0;
    virtual bool GetFeatures(const std::string& name, std::vector<std::string>& features) = 0;
    virtual int32_t GetLayoutTypeID(const std::string& name) = 0;
    virtual std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) = 0;
    virtual int32_t GetLayoutLevel(const std::string& name) = 0;
};

} // namespace Qvpf
