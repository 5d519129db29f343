// Printer data: typed values in the sub keys of a printer's registry key.
#include "platform/WinSpool.h"

#include <algorithm>

#include "platform/internal/InfoPacker.h"
#include "platform/internal/RegistryStore.h"
#include "platform/internal/SpoolerStore.h"

using QvPlatform::CHiveValue;
using QvPlatform::CInfoPacker;
using QvPlatform::CPrinterHandle;
using QvPlatform::CPrinterRecord;

namespace {

// Reads, writes, lists and deletes a printer's data values by mapping each call to a path in the
// machine's registry hive. Every call passes through DataKey, which checks the printer handle and
// the key name and builds the path; calls that change something reach it through
// AdministeredDataKey, which also checks the access of the handle. The registry store then does
// the work, and errors come back as return values. GetPrinterDataW, SetPrinterDataW and
// DeletePrinterDataW are the Ex forms with the fixed key defined here.
constexpr WCHAR kDriverDataKey[] = u"PrinterDriverData";

// The registry path of a printer's data key; the key name must be a relative path that is not
// empty, unless emptyAllowed.
DWORD DataKey(HANDLE hPrinter, LPCWSTR keyName, bool emptyAllowed, std::u16string& path,
              std::shared_ptr<CPrinterHandle>* handleOut = nullptr)
{
    std::shared_ptr<CPrinterHandle> handle;
    CPrinterRecord printer;
    // The handle is checked before the key name, so a bad handle is the error reported when both
    // are wrong.
    if (const DWORD error = QvPlatform::OpenedPrinter(hPrinter, handle, printer))
        return error;
    std::vector<std::u16string> names;
    // Null is refused even when emptyAllowed is set, and must be tested before the name is read.
    // SplitKeyPath is called for its verdict alone; the parts are not used.
    if (keyName == nullptr || (*keyName == 0 && !emptyAllowed) ||
        !QvPlatform::SplitKeyPath(keyName, names))
        return ERROR_INVALID_PARAMETER;
    path = QvPlatform::PrinterKeyPath(printer.name, keyName);
    if (handleOut)
        *handleOut = std::move(handle);
    return ERROR_SUCCESS;
}

// Goes by the rights recorded in the handle. path is already filled when access is denied, so
// callers must go by the return value.
DWORD AdministeredDataKey(HANDLE hPrinter, LPCWSTR keyName, std::u16string& path)
{
    std::shared_ptr<CPrinterHandle> handle;
    if (const DWORD error = DataKey(hPrinter, keyName, false, path, &handle))
        return error;
    return (handle->granted & PRINTER_ACCESS_ADMINISTER) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

} // namespace

extern "C" {

// A call with null pData and nSize 0 asks for the size. Needed size and type are set before the
// size test, so both hold on ERROR_MORE_DATA; on earlier errors they are left alone.
DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                               LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded)
{
    std::u16string path;
    if (const DWORD error = DataKey(hPrinter, pKeyName, false, path))
        return error;
    if (pcbNeeded == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (pData == nullptr && nSize != 0)
        return ERROR_INVALID_USER_BUFFER;
    CHiveValue value;
    const LONG status = QvPlatform::ReadRegValue(*QvPlatform::MachineHive(), path,
                                                 QvPlatform::ArgText(pValueName), value);
    if (status != ERROR_SUCCESS)
        return static_cast<DWORD>(status);
    *pcbNeeded = static_cast<DWORD>(value.data.size());
    if (pType)
        *pType = value.type;
    if (nSize < value.data.size())
        return ERROR_MORE_DATA;
    // pData can be null here only with nSize 0, and then the value is empty and nothing is copied.
    std::copy(value.data.begin(), value.data.end(), pData);
    return ERROR_SUCCESS;
}

DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                               LPBYTE pData, DWORD cbData)
{
    std::u16string path;
    if (const DWORD error = AdministeredDataKey(hPrinter, pKeyName, path))
        return error;
    if (pData == nullptr && cbData != 0)
        return ERROR_INVALID_PARAMETER;
    // The bytes are copied out of the caller's buffer and the type is stored as given, without a
    // check that the data suits it. Null pData with cbData 0 writes an empty value.
    const CHiveValue value{std::u16string(QvPlatform::ArgText(pValueName)), Type,
                           std::vector<BYTE>(pData, pData + (pData ? cbData : 0))};
    return static_cast<DWORD>(
        QvPlatform::WriteRegValues(*QvPlatform::MachineHive(), path, {&value, 1}));
}

DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName)
{
    std::u16string path;
    if (const DWORD error = AdministeredDataKey(hPrinter, pKeyName, path))
        return error;
    return static_cast<DWORD>(QvPlatform::DeleteRegValue(*QvPlatform::MachineHive(), path,
                                                         QvPlatform::ArgText(pValueName)));
}

// Takes the key with all that is below it. The empty name, which EnumPrinterKeyW accepts, is
// refused here, so a deletion has to name a sub key.
DWORD WINAPI DeletePrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName)
{
    std::u16string path;
    if (const DWORD error = AdministeredDataKey(hPrinter, pKeyName, path))
        return error;
    return static_cast<DWORD>(QvPlatform::DeleteRegTree(*QvPlatform::MachineHive(), path));
}

DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues,
                                DWORD cbEnumValues, LPDWORD pcbEnumValues, LPDWORD pnEnumValues)
{
    std::u16string path;
    if (const DWORD error = DataKey(hPrinter, pKeyName, false, path))
        return error;
    if (pcbEnumValues == nullptr || pnEnumValues == nullptr)
        return ERROR_INVALID_PARAMETER;
    *pnEnumValues = 0;
    // The caller's count has just been set to 0 and gets the real number only after packing
    // succeeds, so a failed call does not report records the buffer lacks.
    std::vector<CHiveValue> values;
    const LONG status = QvPlatform::ReadRegValues(*QvPlatform::MachineHive(), path, values);
    if (status != ERROR_SUCCESS)
        return static_cast<DWORD>(status);
    const DWORD error = QvPlatform::PackRecords<PRINTER_ENUM_VALUESW>(
        values.size(),
        [&](size_t i, PRINTER_ENUM_VALUESW& r, CInfoPacker& pack) {
            const CHiveValue& v = values[i];
            r.pValueName = pack.String(v.name);
            // In bytes and with the NUL: a name of 5 characters gives (5 + 1) * 2 = 12.
            r.cbValueName = static_cast<DWORD>((v.name.size() + 1) * sizeof(WCHAR));
            r.dwType = v.type;
            // An empty value gets a null pointer together with cbData 0, so readers must go by the
            // size.
            r.pData = v.data.empty() ? nullptr : pack.Bytes(v.data, 8);
            r.cbData = static_cast<DWORD>(v.data.size());
        },
        pEnumValues, cbEnumValues, pcbEnumValues, ERROR_MORE_DATA);
    if (error == ERROR_SUCCESS)
        *pnEnumValues = static_cast<DWORD>(values.size());
    return error;
}

DWORD WINAPI EnumPrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName, LPWSTR pSubkey, DWORD cbSubkey,
                             LPDWORD pcbSubkey)
{
    std::u16string path;
    // The empty name is allowed here and lists the keys at the top of the printer's data.
    if (const DWORD error = DataKey(hPrinter, pKeyName, true, path))
        return error;
    if (pcbSubkey == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (pSubkey == nullptr && cbSubkey != 0)
        return ERROR_INVALID_USER_BUFFER;
    std::vector<std::u16string> names;
    const LONG status = QvPlatform::ReadRegSubKeys(*QvPlatform::MachineHive(), path, names);
    if (status != ERROR_SUCCESS)
        return static_cast<DWORD>(status);
    // Each name ends in a NUL and one more closes the list: AB and C make 6 units, 12 bytes.
    // Without sub keys the list is the closing NUL alone, 2 bytes.
    std::u16string list;
    for (const auto& name : names) {
        list += name;
        list += u'\0';
    }
    list += u'\0';
    *pcbSubkey = static_cast<DWORD>(list.size() * sizeof(WCHAR));
    // Both sizes are in bytes. The list is at least 2 bytes long, so a null pSubkey, which comes
    // with size 0, always ends here and is not written to.
    if (cbSubkey < *pcbSubkey)
        return ERROR_MORE_DATA;
    std::copy(list.begin(), list.end(), pSubkey);
    return ERROR_SUCCESS;
}

DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                             DWORD nSize, LPDWORD pcbNeeded)
{
    return GetPrinterDataExW(hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

// The check for administer access happens in the Ex form, as it does for DeletePrinterDataW.
DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData,
                             DWORD cbData)
{
    return SetPrinterDataExW(hPrinter, kDriverDataKey, pValueName, Type, pData, cbData);
}

DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName)
{
    return DeletePrinterDataExW(hPrinter, kDriverDataKey, pValueName);
}

} // extern "C"
