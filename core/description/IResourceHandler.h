// The interface through which the core loads strings and finds resources in resource DLLs.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

// A DLL list is a wide text of file names separated by ','; blanks around a name are ignored.
// Language 0 means the user's UI language.
class IResourceHandler
{
public:
    virtual ~IResourceHandler() = default;

    // The first DLL of the list that loads and, unless id is 0, holds the resource id of the type.
    virtual HMODULE FindModule(const std::u16string& dlls, UINT id, LPCWSTR type,
                               LANGID language) = 0;
    // The folder the DLLs are loaded from (shared by every handler).
    virtual void SetDirectory(const std::u16string& directory) = 0;
    // String id of the description's default string DLLs in the user's UI language.
    virtual bool LoadString(const CDeviceDescription_PlugIn* description, UINT id,
                            std::u16string& text) = 0;
    // String id of the first DLL of the list that has it (non-empty).
    virtual bool LoadStringFromDlls(const std::u16string& dlls, UINT id, std::u16string& text,
                                    LANGID language) = 0;
};

} // namespace Qvpf
