// Loading the system libraries the network layer binds at run time.
#include "devmgmt/net/PmcLibrary.h"

#include <string>

HMODULE pmc_load_library(const char* name)
{
    if (name == nullptr)
        return nullptr;
    std::u16string wide;
    for (const char* at = name; *at != '\0'; ++at)
        wide.push_back(static_cast<unsigned char>(*at));
    if (HMODULE module = LoadLibraryW(wide.c_str()))
        return module;
    return LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void pmc_free_library(HMODULE module)
{
    if (module != nullptr)
        FreeLibrary(module);
}
