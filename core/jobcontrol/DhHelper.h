// The job-owner text library: the outside library, named by the description's "*DHDLL:", that
// puts the job owner and the host address into the device's job-control form.
#pragma once

#include <span>
#include <string>

#include "core/util/CHandleOwner.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;

// The library's entry points. Each returns non-zero on success, the output then holding a
// 0-terminated text within the size passed; sizes are bytes, passed by reference.
using DhIsValidJobOwnerStringCodeAndLengthW = int(WINAPI*)(WORD form, LPCWSTR name, DWORD* problem);
using DhGetMJCLStringOfJobOwnerFromInputW = int(WINAPI*)(WORD form, LPCWSTR name, WORD encoding,
                                                         void* reserved, char* out, WORD* size,
                                                         DWORD* status);
using DhGetMJCLStringOfJobOwnerStringFromUserHostName = int(WINAPI*)(WORD form, WORD encoding,
                                                                     void* reserved, char* out,
                                                                     WORD* size, DWORD* status);
using DhGetMJCLStringOfHostAddress = int(WINAPI*)(char* out, WORD* size, WORD* status);
using DhGetMJCLStringOfNup = int(WINAPI*)(WORD pagesPerSheet, char* out, WORD* size);

// Loaded for one fill of the job-information record and freed at its end (by Free or the
// destructor). The manager is not owned.
class DhHelper
{
public:
    explicit DhHelper(IDeviceModelMgr* model) : m_model(model) {}
    DhHelper(const DhHelper&) = delete;
    DhHelper& operator=(const DhHelper&) = delete;
    ~DhHelper() { Free(); }

    // Loads the library from the folder of the module holding this code; true when it is loaded
    // (at once when it already is). "*DHDLL:" must be a bare file name: a value with a folder
    // part or ".." is refused, as is a module path that does not fit 260 characters.
    bool Load();
    void Free();
    [[nodiscard]] bool IsLoaded() const { return static_cast<bool>(m_module); }

    // The job owner text as "SpecifyJobOwnerName_Admin" (else "_User") asks for it: the logged-on
    // user and host for "LoginName", the entered "JobOwnerName_User" for "EnterName". True when
    // the library produced a text terminated inside `out`; otherwise false (emptied for any other
    // setting).
    [[nodiscard]] bool GetJobOwnerText(std::span<char> out);
    // The host address text, when the library is loaded and offers it; true as above.
    [[nodiscard]] bool GetHostAddressText(std::span<char> out);

private:
    IDeviceModelMgr* m_model;
    CModuleOwner m_module;
    DhIsValidJobOwnerStringCodeAndLengthW m_isValid = nullptr;
    DhGetMJCLStringOfJobOwnerFromInputW m_fromInput = nullptr;
    DhGetMJCLStringOfJobOwnerStringFromUserHostName m_fromUserHost = nullptr;
    DhGetMJCLStringOfHostAddress m_hostAddress = nullptr;
    DhGetMJCLStringOfNup m_nup = nullptr;
};

// Cuts multi-byte text of the ANSI code page to at most `limit` bytes, never between the two bytes
// of a double-byte character.
void TruncateMbcs(size_t limit, std::string& text);

} // namespace Qvpf
