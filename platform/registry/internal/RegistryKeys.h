// Open registry keys behind HKEY handles: what a handle refers to and the rights it carries.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinReg.h"
#include "platform/kernel/internal/HandleTable.h"
#include "platform/registry/internal/Hive.h"
#include "platform/registry/internal/RegistryStore.h"

namespace QvPlatform {

// A key as a handle sees it: the hive, the path from the hive's root and the id the key had
// when it was opened (another key later created at the same path is not this key).
struct CKeyRef
{
    std::shared_ptr<CHive> hive; // null for the root of HKEY_USERS
    std::vector<std::u16string> path;
    uint64_t id = 0;
    REGSAM granted = 0;
    bool machine = false;    // HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT: writes need an admin
    bool predefined = false; // one of the HKEY_* roots, which cannot be deleted
};

class CRegKeyObject : public CKernelObject
{
public:
    explicit CRegKeyObject(CKeyRef key) : ref(std::move(key)) {}
    CKeyRef ref;
};

// The key behind a predefined key or an open handle; ERROR_INVALID_HANDLE otherwise. Every call
// counts as one registry call (QvEmu::RegistryCallCount).
LONG ResolveKey(HKEY handle, CKeyRef& ref);

// Counts one registry call that resolves no key handle (printer data).
void CountRegistryCall();

// Opens (or, with create, creates) a sub key path below a key. disposition receives
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY when not null.
LONG OpenSubKey(const CKeyRef& base, std::u16string_view subKey, REGSAM samDesired, bool create,
                DWORD options, CKeyRef& result, DWORD* disposition);

// Runs fn on the key when the handle holds the rights needed; ERROR_KEY_DELETED when the key
// is gone. The root of HKEY_USERS reads as a key whose sub keys are the users' hives.
LONG ReadKey(const CKeyRef& ref, REGSAM needed, const std::function<LONG(const CHiveKey&)>& fn);
LONG WriteKey(const CKeyRef& ref, REGSAM needed,
              const std::function<LONG(CHiveEdit&, CHiveKey&)>& fn);
// The same on the key behind a handle, as ResolveKey finds it.
LONG ReadKey(HKEY handle, REGSAM needed, const std::function<LONG(const CHiveKey&)>& fn);
LONG WriteKey(HKEY handle, REGSAM needed, const std::function<LONG(CHiveEdit&, CHiveKey&)>& fn);

// Deletes the key at subKey below base (empty: base itself), with its sub keys when tree is
// set; without tree a key that has sub keys answers ERROR_ACCESS_DENIED.
LONG DeleteSubKey(const CKeyRef& base, std::u16string_view subKey, bool tree);

} // namespace QvPlatform
