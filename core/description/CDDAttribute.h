// Reads the attributes of one description entry, resolving values that refer to resource
// strings (RESDLL.option.id).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/CResourceHandler.h"

namespace Qvpf {

class CDDAttribute
{
public:
    CDDAttribute() = default;
    CDDAttribute(const CDDAttribute&) = delete;
    CDDAttribute& operator=(const CDDAttribute&) = delete;
    virtual ~CDDAttribute();

    // Reads below the entry of the description (not owned), with a new resource handler for the
    // description's folder.
    void Attach(const CDeviceDescription_PlugIn* description, const DxdNodeRef& node);

    // The first child entry with the keyword, attached to the child; the query's status (E_FAIL
    // for a null keyword or no description).
    virtual HRESULT GetChild(const char* keyword, CDDAttribute& child) const;
    // The value of the first child entry with the keyword.
    virtual HRESULT GetValue(const char* keyword, std::string& value) const;
    // GetResourceStrings in UTF-8.
    virtual HRESULT GetResourceStringsUtf8(const char* keyword, std::vector<std::string>& strings);
    // Appends, for each value of the child entries with the keyword that refers to a loadable
    // string ("RESDLL.option.id" anywhere in the value), that string in the user's UI language;
    // other values are left out. The status of the value query (S_OK also when nothing loaded).
    virtual HRESULT GetResourceStrings(const char* keyword, std::vector<std::u16string>& strings);

    const DxdNodeRef& Node() const { return m_node; }

private:
    // The DLL list and string id of a RESDLL reference; false when the value is none or its
    // option does not exist.
    bool ParseResDllRef(std::string_view value, std::u16string& dlls, UINT& id) const;

    const CDeviceDescription_PlugIn* m_description = nullptr;
    DxdNodeRef m_node;
    std::unique_ptr<CResourceHandler> m_handler;
};

} // namespace Qvpf
