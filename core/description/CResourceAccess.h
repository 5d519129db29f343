// The process's resource DLLs: loaded once by file name, language variant first, and kept until
// process exit.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/description/CCriticalSection2.h"
#include "core/util/CHandleOwner.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// The lock of the shared access object, its base directory and its modules, and of the default
// DLL lists.
CCriticalSection2& ResourceLock();

class CResourceAccess
{
public:
    // The one object of the process, created on first use; destroyed at process exit.
    static CResourceAccess& Shared();
    // Frees the shared object and forgets the default DLL lists, for a host that switches the
    // machine it runs on (the tests); a driver process never needs it.
    static void ResetShared();

    CResourceAccess() = default;
    CResourceAccess(const CResourceAccess&) = delete;
    CResourceAccess& operator=(const CResourceAccess&) = delete;
    // Frees every loaded DLL.
    virtual ~CResourceAccess();

    void SetBaseDirectory(const std::u16string& directory);

    // The DLL of the name for the language (0: the user's UI language): the language variant
    // (res_1041.dll) when it loads, else the plain name. A missing variant is looked for again
    // once its folder's write time has changed (or while that time is too recent to tell); the
    // plain name's result, a failure included, is kept. Loaded as a resource file from the base
    // directory; a failure leaves the loader's last error.
    HMODULE LoadModule(const std::u16string& name, LANGID language);

private:
    std::u16string PathInBase(const std::u16string& name) const;
    HMODULE LoadFromBase(const std::u16string& name) const;

    std::u16string m_baseDirectory;
    std::map<std::u16string, CModuleOwner> m_modules; // by file name as asked for; empty: failed
    // Language variants found missing, by file name, with their folder's write time then.
    std::map<std::u16string, uint64_t> m_missingVariants;
};

} // namespace Qvpf
