// One user's key for one printer, HKEY_CURRENT_USER\<driver's key>\<PRNID>, and typed values in
// its sub keys; the purge of the keys of removed printers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

// The key is named after the printer's PRNID (created in its printer data on first need), so it
// survives renames; its default value is REG_BINARY, 4 bytes: the printer's PRINTER_INFO_5
// attributes when the key was created. `sub` names a key below it (empty: the key itself).
//
// Every operation below first builds the key path and fails, touching nothing, when the printer
// gives no PRNID. Reads and deletions never create keys; writes ensure the printer's key first
// (EnsurePerPrinterUserKey) and create `sub` as needed. Out arguments stay as they were on
// failure, except the list read, which clears its list first. Errors of the printer's
// description pass to the caller (std::invalid_argument, as CDXDSingleton raises them).

// GetDriverRegistryKey(printer) + "\" + PRNID, below HKEY_CURRENT_USER. While a
// CPerPrinterUserKeyScope of the printer handle lives, the key it resolved first.
[[nodiscard]] bool GetPerPrinterUserKey(HANDLE printer, std::u16string& key);

// Resolves the printer's per-user key at most once while it lives: GetPerPrinterUserKey for the
// same printer handle, on any thread, answers the key resolved first instead of reading the
// PRNID and the description again (a settings container reads dozens of values). A failed
// resolution is not kept. The handle must stay open while the scope lives. With a description
// (the printer's, which must outlive the scope) the driver's key is taken from it rather than
// from the printer's description looked up again.
class CPerPrinterUserKeyScope
{
public:
    explicit CPerPrinterUserKeyScope(HANDLE printer,
                                     const CDeviceDescription_PlugIn* description = nullptr);
    ~CPerPrinterUserKeyScope();
    CPerPrinterUserKeyScope(const CPerPrinterUserKeyScope&) = delete;
    CPerPrinterUserKeyScope& operator=(const CPerPrinterUserKeyScope&) = delete;

private:
    friend bool GetPerPrinterUserKey(HANDLE printer, std::u16string& key);

    HANDLE m_printer;
    const CDeviceDescription_PlugIn* m_description;
    std::u16string m_key; // empty until resolved
};

// Succeeds at once when HKEY_CURRENT_USER\<key> opens for writing. Otherwise purges the keys of
// removed printers (PurgeOrphanPrinterKeys), creates the key and writes the printer's attributes
// as its default value; false when it cannot create the key or read the attributes (the key then
// stays, without a default value).
[[nodiscard]] bool EnsurePerPrinterUserKey(HANDLE printer, const std::u16string& key);

// CCurrentUserRegAccess reads of HKEY_CURRENT_USER\<key>\<sub>.
[[nodiscard]] bool ReadPerPrinterUserString(HANDLE printer, const std::u16string& sub,
                                            const std::u16string& name, std::u16string& value);
[[nodiscard]] bool ReadPerPrinterUserDword(HANDLE printer, const std::u16string& sub,
                                           const std::u16string& name, DWORD& value);
// The whole REG_BINARY value; false for a value of 0 bytes.
[[nodiscard]] bool ReadPerPrinterUserBinary(HANDLE printer, const std::u16string& sub,
                                            const std::u16string& name, std::vector<BYTE>& value);
// The REG_BINARY value in a new buffer the caller owns, its size in bytes in `size`; null (size
// untouched) when it cannot be read or has 0 bytes.
[[nodiscard]] std::unique_ptr<BYTE[]> ReadPerPrinterUserBinaryAlloc(HANDLE printer,
                                                                    const std::u16string& sub,
                                                                    const std::u16string& name,
                                                                    DWORD& size);
[[nodiscard]] bool ReadPerPrinterUserMultiString(HANDLE printer, const std::u16string& sub,
                                                 const std::u16string& name,
                                                 std::vector<std::u16string>& values);

// CCurrentUserRegAccess writes to HKEY_CURRENT_USER\<key>\<sub>, after EnsurePerPrinterUserKey.
[[nodiscard]] bool WritePerPrinterUserString(HANDLE printer, const std::u16string& sub,
                                             const std::u16string& name,
                                             const std::u16string& value);
[[nodiscard]] bool WritePerPrinterUserDword(HANDLE printer, const std::u16string& sub,
                                            const std::u16string& name, DWORD value);
// The vector is taken over.
[[nodiscard]] bool WritePerPrinterUserBinary(HANDLE printer, const std::u16string& sub,
                                             const std::u16string& name, std::vector<BYTE> value);
[[nodiscard]] bool WritePerPrinterUserBinaryData(HANDLE printer, const std::u16string& sub,
                                                 const std::u16string& name, const BYTE* data,
                                                 DWORD size);
[[nodiscard]] bool WritePerPrinterUserMultiString(HANDLE printer, const std::u16string& sub,
                                                  const std::u16string& name,
                                                  const std::vector<std::u16string>& values);

// Deletes the value; creates nothing.
[[nodiscard]] bool DeletePerPrinterUserValue(HANDLE printer, const std::u16string& sub,
                                             const std::u16string& name);

// The sub key of a named saved setting: "Favorite\" and the name as WideToHex4 digits, so that
// any name makes a valid key name ("ab" gives "Favorite\00610062").
[[nodiscard]] std::u16string BuildFavoriteSubKey(const std::u16string& name);

// The child keys of GetDriverRegistryKey(printer) below HKEY_CURRENT_USER, in enumeration order,
// up to the first name longer than 259 characters; empty when the key does not open.
[[nodiscard]] std::vector<std::u16string> ListPrinterUserKeys(HANDLE printer);

// Deletes, with all their sub keys, the child keys of the driver's key that belong to removed
// local printers: keys named after no PRNID of an installed local printer whose default value
// carries PRINTER_ATTRIBUTE_LOCAL. Keys of network connections and keys without that default
// value stay. Deletes nothing when the local printers cannot all be listed, opened and read.
void PurgeOrphanPrinterKeys(HANDLE printer);

// Deletes, with their sub keys, the listed child keys of the driver's key whose default value
// records a local printer (PRINTER_ATTRIBUTE_LOCAL). True when every listed key had it, or the
// driver's key does not open; false when any was missing, unreadable or not local (those stay).
bool DeleteStaleLocalPrinterKeys(HANDLE printer, const std::vector<std::u16string>& prnIds);

} // namespace Qvpf
