// The plug-in's class of an object as the reports name it.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>

namespace QvHost {

// The demangled class name, without the plug-in's namespace.
inline std::string ClassNameOf(const std::type_info& type)
{
    int status = 0;
    char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && plain != nullptr ? plain : type.name();
    std::free(plain);
    if (name.starts_with("Qvpf::"))
        name.erase(0, 6);
    return name;
}

} // namespace QvHost
