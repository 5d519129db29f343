// The machine's registry hives and the path-based access the system's own services use.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinReg.h"
#include "platform/WinTypes.h"
#include "platform/registry/internal/Hive.h"

namespace QvPlatform {

// HKEY_LOCAL_MACHINE: <root>/registry/HKLM.
std::shared_ptr<CHive> MachineHive();

// HKEY_USERS\<user> (and HKEY_CURRENT_USER for the current user): <root>/registry/users/<user>,
// the name folded to lower case (user names do not differ by case) and bytes outside
// [a-z0-9_-] written as %XX.
std::shared_ptr<CHive> UserHive(std::u16string_view user);

// The users that have a hive file, folded names as UserHive keeps them.
std::vector<std::u16string> UserHiveNames();

// Adds a key an installed system always has, whose absence no caller expects (a relative path
// such as "SYSTEM\Select"): the machine hive holds it, and its parents, from its first use on
// every machine. The facility that owns the key adds it from a static of its own, before any
// hive is opened.
void AddMachineSeedKey(std::u16string_view path);

// Whether the process runs as an administrator: QvEmu::SetAdministrator, else QVPF_ADMINISTRATOR
// ("0" or "false": a normal user), else an administrator. Reset with the machine.
bool IsAdministrator();

// Path-based access for the system's services (the spooler runs as the system, so none of
// these checks access rights). Paths are relative key paths such as "SYSTEM\Select".
// Missing keys answer ERROR_FILE_NOT_FOUND.
LONG ReadRegValue(CHive& hive, std::u16string_view path, std::u16string_view name,
                  CHiveValue& value);
LONG ReadRegValues(CHive& hive, std::u16string_view path, std::vector<CHiveValue>& values);
LONG ReadRegSubKeys(CHive& hive, std::u16string_view path, std::vector<std::u16string>& names);
// Creates the key and its parents when missing and sets the values in one save.
LONG WriteRegValues(CHive& hive, std::u16string_view path, std::span<const CHiveValue> values);
LONG DeleteRegValue(CHive& hive, std::u16string_view path, std::u16string_view name);
// Deletes the key with all its sub keys.
LONG DeleteRegTree(CHive& hive, std::u16string_view path);

// The text of a wide argument that may be null.
inline std::u16string_view ArgText(LPCWSTR text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Typed value helpers over CHiveValue.
CHiveValue RegString(std::u16string_view name, std::u16string_view text, DWORD type = REG_SZ);
CHiveValue RegDword(std::u16string_view name, DWORD value);
CHiveValue RegMultiString(std::u16string_view name, std::span<const std::u16string> texts);
// The text of a string value up to its first NUL (an odd last byte ignored).
std::u16string RegText(const CHiveValue& value);
// The strings of a REG_MULTI_SZ value up to the first empty one.
std::vector<std::u16string> RegTexts(const CHiveValue& value);

} // namespace QvPlatform
