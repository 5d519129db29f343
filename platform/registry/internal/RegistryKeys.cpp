// Registry handles: predefined roots, opening and creating key paths, rights and deletion.
#include "platform/registry/internal/RegistryKeys.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/emu/EmuRegistry.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/registry/internal/RegistryStore.h"

namespace QvPlatform {
namespace {

// The generic rights as keys map them.
constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
// Tested after MapRights. A handle asking for one of these on a hive the caller may only read is
// refused when it is opened, not at its first write.
constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
// Windows keeps a key tree to 512 levels.
constexpr size_t kMaxDepth = 512;

std::atomic<uint64_t> g_registryCalls{0};

// Turns a requested mask into plain key rights, so that granted can be compared bit by bit with
// what an operation needs. The WOW64 view bits are dropped, so both views reach the same keys.
// With readOnly, MAXIMUM_ALLOWED shrinks to KEY_READ and passes, while generic all still becomes
// KEY_ALL_ACCESS and is then refused by OpenSubKey.
REGSAM MapRights(REGSAM sam, bool readOnly)
{
    REGSAM mapped = sam & ~static_cast<REGSAM>(KEY_WOW64_RES | kGenericRead | kGenericWrite |
                                               kGenericExecute | kGenericAll | MAXIMUM_ALLOWED);
    if (sam & kGenericRead)
        mapped |= KEY_READ;
    if (sam & kGenericWrite)
        mapped |= KEY_WRITE;
    if (sam & kGenericExecute)
        mapped |= KEY_EXECUTE;
    if (sam & kGenericAll)
        mapped |= KEY_ALL_ACCESS;
    if (sam & MAXIMUM_ALLOWED)
        mapped |= readOnly ? KEY_READ : KEY_ALL_ACCESS;
    return mapped;
}

// Folds the letters A to Z only: "Anna" becomes "anna", and other characters stay as they are.
std::u16string FoldedUser(std::u16string_view user)
{
    std::u16string folded(user);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
}

// The current user is listed even when UserHiveNames does not give the name, and once only, since
// the comparison ignores case.
std::vector<std::u16string> KnownUsers()
{
    std::vector<std::u16string> users = UserHiveNames();
    const std::u16string current = FoldedUser(CurrentUserName());
    if (std::none_of(users.begin(), users.end(),
                     [&](const auto& u) { return EqualsNoCase(u, current); }))
        users.push_back(current);
    return users;
}

// The path finds the key and the id proves that it is the same one. If key A with id 5 is deleted
// and made again with id 9, a reference holding 5 gets null, which callers report as
// ERROR_KEY_DELETED.
const CHiveKey* Locate(const CHiveKey& root, const CKeyRef& ref)
{
    const CHiveKey* key = FindKeyAt(root, ref.path);
    return key != nullptr && key->id == ref.id ? key : nullptr;
}

CHiveKey* Locate(CHiveKey& root, const CKeyRef& ref)
{
    return const_cast<CHiveKey*>(Locate(std::as_const(root), ref));
}

// The path stays empty and the id is 1, as CHive::ResetContent sets it. Callers who are not
// administrators get only KEY_READ on the machine hive.
CKeyRef HiveRoot(std::shared_ptr<CHive> hive, bool machine)
{
    CKeyRef ref;
    ref.hive = std::move(hive);
    ref.id = 1;
    ref.machine = machine;
    ref.predefined = true;
    ref.granted = machine && !IsAdministrator() ? KEY_READ : KEY_ALL_ACCESS;
    return ref;
}

// HKEY_CLASSES_ROOT is a view of HKLM\SOFTWARE\Classes, created by the system when missing.
LONG ClassesRoot(CKeyRef& ref)
{
    static const std::u16string kPath[] = {u"SOFTWARE", u"Classes"};
    ref = HiveRoot(MachineHive(), true);
    ref.path.assign(std::begin(kPath), std::end(kPath));
    LONG status = ref.hive->Read([&](const CHiveKey& root) -> LONG {
        const CHiveKey* key = FindKeyAt(root, ref.path);
        // Ids start at 1, so 0 can mark the key as missing for the test after the read.
        ref.id = key ? key->id : 0;
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS || ref.id != 0)
        return status;
    // Goes to the hive directly and not through WriteKey, so the administrator test there does not
    // apply. The path is walked again because another process may have made part of it since the
    // read; if all of it exists, nothing becomes dirty and nothing is saved.
    return ref.hive->Write([&](CHiveEdit& edit) -> LONG {
        CHiveKey* key = &edit.Root();
        for (const auto& name : ref.path) {
            CHiveKey* sub = key->FindSubKey(name);
            key = sub ? sub : &edit.AddSubKey(*key, name, false);
        }
        ref.id = key->id;
        return ERROR_SUCCESS;
    });
}

} // namespace

void CountRegistryCall()
{
    g_registryCalls.fetch_add(1, std::memory_order_relaxed);
}

// Predefined handles are matched first, and any other value must be an open key object. The result
// is a copy, so callers may change it without touching the handle.
LONG ResolveKey(HKEY handle, CKeyRef& ref)
{
    CountRegistryCall();
    if (handle == HKEY_LOCAL_MACHINE) {
        ref = HiveRoot(MachineHive(), true);
        return ERROR_SUCCESS;
    }
    if (handle == HKEY_CURRENT_USER) {
        ref = HiveRoot(UserHive(CurrentUserName()), false);
        return ERROR_SUCCESS;
    }
    if (handle == HKEY_CLASSES_ROOT)
        return ClassesRoot(ref);
    if (handle == HKEY_USERS) {
        // A reference without a hive stands for HKEY_USERS. The functions below test for that,
        // because there is no file behind it.
        ref = CKeyRef();
        ref.granted = KEY_READ;
        ref.predefined = true;
        return ERROR_SUCCESS;
    }
    auto object = FindHandleAs<CRegKeyObject>(handle);
    if (!object)
        return ERROR_INVALID_HANDLE;
    ref = object->ref;
    return ERROR_SUCCESS;
}

// Every needed right must be granted, not just one of them. For a real hive, fn runs inside
// CHive::Read with its lock held, so it must not call back into the same hive.
LONG ReadKey(const CKeyRef& ref, REGSAM needed, const std::function<LONG(const CHiveKey&)>& fn)
{
    if ((ref.granted & needed) != needed)
        return ERROR_ACCESS_DENIED;
    if (!ref.hive) {
        // A temporary key with one sub key per known user, which ends with this call, so fn must
        // not keep pointers into it. The sub keys have neither values nor ids of their own.
        CHiveKey users;
        for (const auto& name : KnownUsers()) {
            auto key = std::make_unique<CHiveKey>();
            key->name = name;
            // Inserted at the sorted slot, because FindSubKey does not work on unsorted sub keys.
            users.subKeys.insert(users.subKeys.begin() +
                                     static_cast<ptrdiff_t>(users.SubKeySlot(name)),
                                 std::move(key));
        }
        return fn(users);
    }
    return ref.hive->Read([&](const CHiveKey& root) -> LONG {
        const CHiveKey* key = Locate(root, ref);
        return key ? fn(*key) : ERROR_KEY_DELETED;
    });
}

LONG WriteKey(const CKeyRef& ref, REGSAM needed,
              const std::function<LONG(CHiveEdit&, CHiveKey&)>& fn)
{
    // HKEY_USERS itself cannot be written. The machine hive asks for an administrator at each
    // write, whatever rights the handle was given when it was opened.
    if ((ref.granted & needed) != needed || !ref.hive || (ref.machine && !IsAdministrator()))
        return ERROR_ACCESS_DENIED;
    return ref.hive->Write([&](CHiveEdit& edit) -> LONG {
        CHiveKey* key = Locate(edit.Root(), ref);
        return key ? fn(edit, *key) : ERROR_KEY_DELETED;
    });
}

LONG ReadKey(HKEY handle, REGSAM needed, const std::function<LONG(const CHiveKey&)>& fn)
{
    CKeyRef ref;
    const LONG status = ResolveKey(handle, ref);
    return status != ERROR_SUCCESS ? status : ReadKey(ref, needed, fn);
}

LONG WriteKey(HKEY handle, REGSAM needed, const std::function<LONG(CHiveEdit&, CHiveKey&)>& fn)
{
    CKeyRef ref;
    const LONG status = ResolveKey(handle, ref);
    return status != ERROR_SUCCESS ? status : WriteKey(ref, needed, fn);
}

// Looks for the key with a read first and takes the hive's write path only when it is missing and
// create is set. result and disposition are set only on success.
LONG OpenSubKey(const CKeyRef& base, std::u16string_view subKey, REGSAM samDesired, bool create,
                DWORD options, CKeyRef& result, DWORD* disposition)
{
    if (!IsKeyPath(subKey))
        return ERROR_BAD_PATHNAME;
    // Most opens are reads, many of keys that are not there: the names are split only for a key
    // that is found or made (or below HKEY_USERS, whose first name picks the hive).
    std::vector<std::u16string> names;
    bool split = false;

    CKeyRef start = base;
    if (!base.hive) {
        split = SplitKeyPath(subKey, names);
        // HKEY_USERS: the first name picks the user's hive.
        if (names.empty()) {
            // An empty path below HKEY_USERS opens the user list again, as an ordinary key that
            // can only be read.
            result = base;
            result.predefined = false;
            result.granted = MapRights(samDesired, true);
            if (result.granted & kWriteRights)
                return ERROR_ACCESS_DENIED;
            if (disposition)
                *disposition = REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        }
        const auto users = KnownUsers();
        if (std::none_of(users.begin(), users.end(),
                         [&](const auto& u) { return EqualsNoCase(u, FoldedUser(names[0])); }))
            return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        start = HiveRoot(UserHive(names[0]), false);
        // The user's name is used up: "anna\Software" leaves only Software, to be found below that
        // hive's root. From here names must be used, as subKey still contains the user.
        names.erase(names.begin());
    }

    const bool readOnly = start.machine && !IsAdministrator();
    CKeyRef target = start;
    target.predefined = false;
    // The rights come from the request, not from those of base, which count only when a key has to
    // be created.
    target.granted = MapRights(samDesired, readOnly);
    if (readOnly && (target.granted & kWriteRights))
        return ERROR_ACCESS_DENIED;

    bool found = false;
    LONG status = start.hive->Read([&](const CHiveKey& root) -> LONG {
        const CHiveKey* key = Locate(root, start);
        if (key == nullptr)
            return ERROR_KEY_DELETED;
        key = split ? FindKeyAt(*key, names) : FindKeyAtPath(*key, subKey);
        if (key != nullptr) {
            target.id = key->id;
            found = true;
        }
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS)
        return status;
    if (!found && !create)
        return ERROR_FILE_NOT_FOUND;
    if (!split)
        (void)SplitKeyPath(subKey, names);
    // The stored path runs from the hive's root: base SOFTWARE and sub key "A\B" give SOFTWARE, A,
    // B. Locate needs it in that form.
    target.path.insert(target.path.end(), names.begin(), names.end());
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    if (!found) {
        if (readOnly || (start.granted & KEY_CREATE_SUB_KEY) == 0)
            return ERROR_ACCESS_DENIED;
        // A path of 512 names passes and one of 513 does not, which stays within the 520 levels
        // that the hive parser accepts.
        if (target.path.size() > kMaxDepth)
            return ERROR_INVALID_PARAMETER;
        const bool isVolatile = (options & REG_OPTION_VOLATILE) != 0;
        status = start.hive->Write([&](CHiveEdit& edit) -> LONG {
            // Everything is looked up again, since the hive may have changed between the read and
            // this write.
            CHiveKey* key = Locate(edit.Root(), start);
            if (key == nullptr)
                return ERROR_KEY_DELETED;
            size_t i = 0;
            // Follows the part that exists. For "A\B\C" with only A present it stops at i = 1, and
            // B and C are added below. If the whole path has appeared meanwhile, the outcome
            // remains an opened key.
            for (; i < names.size(); ++i) {
                CHiveKey* sub = key->FindSubKey(names[i]);
                if (sub == nullptr)
                    break;
                key = sub;
            }
            if (i < names.size()) {
                // Tested before the first key is added, because a writer that fails must leave the
                // content unchanged.
                if (key->isVolatile && !isVolatile)
                    return ERROR_CHILD_MUST_BE_VOLATILE;
                for (; i < names.size(); ++i)
                    key = &edit.AddSubKey(*key, names[i], isVolatile);
                outcome = REG_CREATED_NEW_KEY;
            }
            target.id = key->id;
            return ERROR_SUCCESS;
        });
        if (status != ERROR_SUCCESS)
            return status;
    }
    result = std::move(target);
    if (disposition)
        *disposition = outcome;
    return ERROR_SUCCESS;
}

LONG DeleteSubKey(const CKeyRef& base, std::u16string_view subKey, bool tree)
{
    std::vector<std::u16string> names;
    if (!SplitKeyPath(subKey, names))
        return ERROR_BAD_PATHNAME;
    CKeyRef start = base;
    if (!base.hive) {
        if (names.empty())
            return ERROR_ACCESS_DENIED;
        // Lets OpenSubKey check the user name and pick the hive. start then refers to that hive's
        // root, with an empty path.
        const LONG status = OpenSubKey(base, names[0], KEY_READ, false, 0, start, nullptr);
        if (status != ERROR_SUCCESS)
            return status;
        names.erase(names.begin());
    }
    // With no names the key to delete is start itself. An empty path marks a hive's root, also
    // when opened again as an ordinary key; predefined covers HKEY_CLASSES_ROOT, whose path is not
    // empty.
    if (names.empty() && (start.predefined || start.path.empty()))
        return ERROR_ACCESS_DENIED; // the roots stay
    if (start.machine && !IsAdministrator())
        return ERROR_ACCESS_DENIED;
    return start.hive->Write([&](CHiveEdit& edit) -> LONG {
        CHiveKey* key = Locate(edit.Root(), start);
        if (key == nullptr)
            return ERROR_KEY_DELETED;
        // The parent may lie above start, so it is searched from the hive's root: start SOFTWARE,
        // A with no names gives the parent SOFTWARE and the last name A. The test above ensures
        // that full holds at least one name.
        std::vector<std::u16string> full = start.path;
        full.insert(full.end(), names.begin(), names.end());
        const CHiveKey* target = FindKeyAt(*key, names);
        if (target == nullptr)
            return ERROR_FILE_NOT_FOUND;
        // Without tree, a key that still has sub keys is refused, and nothing has been changed at
        // this point.
        if (!tree && !target->subKeys.empty())
            return ERROR_ACCESS_DENIED;
        CHiveKey* parent =
            FindKeyAt(edit.Root(), std::span<const std::u16string>(full).first(full.size() - 1));
        if (parent == nullptr || !edit.RemoveSubKey(*parent, full.back()))
            return ERROR_FILE_NOT_FOUND;
        return ERROR_SUCCESS;
    });
}

} // namespace QvPlatform

// The total for the whole process. ResolveKey counts before it looks at the handle, so calls with
// an invalid one are included.
uint64_t QvEmu::RegistryCallCount()
{
    return QvPlatform::g_registryCalls.load(std::memory_order_relaxed);
}
