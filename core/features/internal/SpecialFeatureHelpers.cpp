// Shared steps of the special-purpose features.
#include "core/features/internal/SpecialFeatureHelpers.h"

#include <cstring>

#include "core/interfaces/IDeviceModelMgr.h"
#include "platform/WinNls.h"

namespace Qvpf::SpecialFeature {

bool OptionIs(IDeviceModelMgr* manager, const char* keyword, std::string_view value)
{
    std::string option;
    return manager != nullptr && manager->GetCurrentOptionString(keyword, option) == S_OK &&
           option == value;
}

// Not the negation of OptionIs: when the manager is null or the read fails, both are false. Use
// this one where an unknown setting must not count as different.
bool OptionIsNot(IDeviceModelMgr* manager, const char* keyword, std::string_view value)
{
    std::string option;
    return manager != nullptr && manager->GetCurrentOptionString(keyword, option) == S_OK &&
           option != value;
}

HRESULT AnswerText(const char* text, DWORD* type, const BYTE** data, DWORD* size)
{
    if (type != nullptr)
        *type = kADT_ASCII;
    if (data != nullptr)
        *data = reinterpret_cast<const BYTE*>(text);
    // Counts the terminator, so "On" is answered as 3 bytes. The text is measured only when a size
    // is wanted, and must not be null then.
    if (size != nullptr)
        *size = static_cast<DWORD>(std::strlen(text) + 1);
    return S_OK;
}

bool IsDefaultOption(const char* name)
{
    return name != nullptr && std::strcmp(name, "DefaultOption") == 0;
}

// Reads into a local first, so `country` keeps its value when the locale cannot be read.
bool UserCountryCode(uint32_t& country)
{
    DWORD number = 0;
    // With LOCALE_RETURN_NUMBER the function writes a DWORD instead of text, hence the cast. Its
    // buffer length is counted in characters, not bytes: 4 / 2 = 2.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&number), sizeof(number) / sizeof(WCHAR)) == 0)
        return false;
    country = number;
    return true;
}

} // namespace Qvpf::SpecialFeature
