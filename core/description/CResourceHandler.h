// Loads strings and finds resources in the resource DLLs that a device description names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/description/IResourceHandler.h"

namespace Qvpf {

class CDXDAccess;
class CResourceAccess;

class CResourceHandler : public IResourceHandler
{
public:
    // Sets the shared base directory (every new handler sets it again).
    explicit CResourceHandler(const std::u16string& baseDirectory);
    CResourceHandler(const CResourceHandler&) = delete;
    CResourceHandler& operator=(const CResourceHandler&) = delete;
    ~CResourceHandler() override;

    HMODULE FindModule(const std::u16string& dlls, UINT id, LPCWSTR type, LANGID language) override;
    void SetDirectory(const std::u16string& directory) override;
    // The default string DLL list is found on first need and kept by the handler.
    bool LoadString(const CDeviceDescription_PlugIn* description, UINT id,
                    std::u16string& text) override;
    // Strings longer than 8191 characters are cut.
    bool LoadStringFromDlls(const std::u16string& dlls, UINT id, std::u16string& text,
                            LANGID language) override;

private:
    CResourceAccess* m_access; // shared, not owned
    std::u16string m_defaultStrings;
};

// The names of a DLL list, each without the spaces around it; empty names included.
[[nodiscard]] std::vector<std::u16string> SplitDllList(std::u16string_view dlls);

// The description's default DLL list of the kind "String" (`*DefaultStringDLL:`) or "Layout"
// (`*DefaultLayoutDLL:`): that option's `*Name:` of the `*Feature: RESDLL`. Each list is found
// once per process, from the first description asked. False for another kind or a missing step.
[[nodiscard]] bool FindDefaultResourceDll(const CDXDAccess& access, std::string_view kind,
                                          std::u16string& dlls);
[[nodiscard]] bool GetDescriptionResourceDll(const CDeviceDescription_PlugIn* description,
                                             std::string_view kind, std::u16string& dlls);

} // namespace Qvpf
