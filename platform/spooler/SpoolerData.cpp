// Printer data: typed values in the sub keys of a printer's registry key.
#include "platform/WinSpool.h"

#include <algorithm>

#include "platform/registry/internal/RegistryKeys.h"
#include "platform/registry/internal/RegistryStore.h"
#include "platform/spooler/internal/InfoPacker.h"
#include "platform/spooler/internal/SpoolerStore.h"

using QvPlatform::CHiveKey;
using QvPlatform::CHiveValue;
using QvPlatform::CInfoPacker;
using QvPlatform::CPrinterHandle;

namespace {

constexpr WCHAR kDriverDataKey[] = u"PrinterDriverData";

// The printer handle behind a handle; null for anything else, also the print server.
std::shared_ptr<CPrinterHandle> PrinterHandleOf(HANDLE hPrinter)
{
    auto handle = QvPlatform::FindPrinterHandle(hPrinter);
    return handle && !handle->server ? handle : nullptr;
}

// The names of a data key below the printer's key: a relative path that is not empty, unless
// emptyAllowed.
bool DataKeyNames(LPCWSTR keyName, bool emptyAllowed, std::vector<std::u16string>& names)
{
    return keyName != nullptr && (*keyName != 0 || emptyAllowed) &&
           QvPlatform::SplitKeyPath(keyName, names);
}

// The registry path of a printer's data key: ERROR_INVALID_HANDLE, ERROR_PRINTER_DELETED when
// the printer is gone, ERROR_INVALID_PARAMETER for a bad key name, in that order.
DWORD DataKey(HANDLE hPrinter, LPCWSTR keyName, bool emptyAllowed, std::u16string& path,
              std::shared_ptr<CPrinterHandle>* handleOut = nullptr)
{
    std::shared_ptr<CPrinterHandle> handle = PrinterHandleOf(hPrinter);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    bool there = false;
    (void)handle->hive->Read([&](const CHiveKey& root) -> LONG {
        there = QvPlatform::OpenedPrinterKey(root, *handle) != nullptr;
        return ERROR_SUCCESS;
    });
    if (!there)
        return ERROR_PRINTER_DELETED;
    std::vector<std::u16string> names;
    if (!DataKeyNames(keyName, emptyAllowed, names))
        return ERROR_INVALID_PARAMETER;
    path = QvPlatform::PrinterKeyPath(handle->printer, keyName);
    if (handleOut)
        *handleOut = std::move(handle);
    return ERROR_SUCCESS;
}

DWORD AdministeredDataKey(HANDLE hPrinter, LPCWSTR keyName, std::u16string& path)
{
    std::shared_ptr<CPrinterHandle> handle;
    if (const DWORD error = DataKey(hPrinter, keyName, false, path, &handle))
        return error;
    return (handle->granted & PRINTER_ACCESS_ADMINISTER) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// One read of the machine hive for a printer's data key, with the errors in DataKey's order: the
// printer's key found through the handle, then the caller's argument error, then `use` with the
// key at `keyName` (null when there is none). A hive that cannot be read holds no printer.
template <class Use>
DWORD ReadDataKey(CPrinterHandle& handle, std::u16string_view keyName, DWORD argumentError,
                  Use&& use)
{
    bool read = false;
    const LONG status = handle.hive->Read([&](const CHiveKey& root) -> LONG {
        read = true;
        const CHiveKey* printer = QvPlatform::OpenedPrinterKey(root, handle);
        if (printer == nullptr)
            return ERROR_PRINTER_DELETED;
        if (argumentError != ERROR_SUCCESS)
            return static_cast<LONG>(argumentError);
        return use(QvPlatform::FindKeyAtPath(*printer, keyName));
    });
    return read ? static_cast<DWORD>(status) : ERROR_PRINTER_DELETED;
}

} // namespace

extern "C" {

// The hot read of drivers: the handle keeps its printer's key path, so a read finds the printer
// and the value in one pass over the machine hive, with the errors in DataKey's order.
DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                               LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded)
{
    QvPlatform::CountRegistryCall();
    const std::shared_ptr<CPrinterHandle> handle = PrinterHandleOf(hPrinter);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    // The key name is walked where it lies: no copy of its names for each read.
    const std::u16string_view keyName = QvPlatform::ArgText(pKeyName);
    DWORD argumentError = ERROR_SUCCESS;
    if (pKeyName == nullptr || keyName.empty() || !QvPlatform::IsKeyPath(keyName) ||
        pcbNeeded == nullptr)
        argumentError = ERROR_INVALID_PARAMETER;
    else if (pData == nullptr && nSize != 0)
        argumentError = ERROR_INVALID_USER_BUFFER;
    const std::u16string_view valueName = QvPlatform::ArgText(pValueName);
    return ReadDataKey(*handle, keyName, argumentError, [&](const CHiveKey* key) -> LONG {
        const CHiveValue* value = key ? key->FindValue(valueName) : nullptr;
        if (value == nullptr)
            return ERROR_FILE_NOT_FOUND;
        *pcbNeeded = static_cast<DWORD>(value->data.size());
        if (pType)
            *pType = value->type;
        if (nSize < value->data.size())
            return ERROR_MORE_DATA;
        std::copy(value->data.begin(), value->data.end(), pData);
        return ERROR_SUCCESS;
    });
}

DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                               LPBYTE pData, DWORD cbData)
{
    QvPlatform::CountRegistryCall();
    std::u16string path;
    if (const DWORD error = AdministeredDataKey(hPrinter, pKeyName, path))
        return error;
    if (pData == nullptr && cbData != 0)
        return ERROR_INVALID_PARAMETER;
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

DWORD WINAPI DeletePrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName)
{
    std::u16string path;
    if (const DWORD error = AdministeredDataKey(hPrinter, pKeyName, path))
        return error;
    return static_cast<DWORD>(QvPlatform::DeleteRegTree(*QvPlatform::MachineHive(), path));
}

// Drivers enumerate a data key to read many of its values at once: the values are packed in the
// read that finds the key, with the errors in DataKey's order.
DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues,
                                DWORD cbEnumValues, LPDWORD pcbEnumValues, LPDWORD pnEnumValues)
{
    const QvPlatform::CHiveCallScope oneCheck; // its reads share one check of the hive
    const std::shared_ptr<CPrinterHandle> handle = PrinterHandleOf(hPrinter);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    const std::u16string_view keyName = QvPlatform::ArgText(pKeyName);
    const bool validName =
        pKeyName != nullptr && !keyName.empty() && QvPlatform::IsKeyPath(keyName);
    const DWORD argumentError = validName && pcbEnumValues != nullptr && pnEnumValues != nullptr
                                    ? ERROR_SUCCESS
                                    : ERROR_INVALID_PARAMETER;
    return ReadDataKey(*handle, keyName, argumentError, [&](const CHiveKey* key) -> LONG {
        *pnEnumValues = 0;
        if (key == nullptr)
            return ERROR_FILE_NOT_FOUND;
        const std::vector<CHiveValue>& values = key->values;
        const DWORD error = QvPlatform::PackRecords<PRINTER_ENUM_VALUESW>(
            values.size(),
            [&](size_t i, PRINTER_ENUM_VALUESW& r, CInfoPacker& pack) {
                const CHiveValue& v = values[i];
                r.pValueName = pack.String(v.name);
                r.cbValueName = static_cast<DWORD>((v.name.size() + 1) * sizeof(WCHAR));
                r.dwType = v.type;
                r.pData = v.data.empty() ? nullptr : pack.Bytes(v.data, 8);
                r.cbData = static_cast<DWORD>(v.data.size());
            },
            pEnumValues, cbEnumValues, pcbEnumValues, ERROR_MORE_DATA);
        if (error == ERROR_SUCCESS)
            *pnEnumValues = static_cast<DWORD>(values.size());
        return static_cast<LONG>(error);
    });
}

DWORD WINAPI EnumPrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName, LPWSTR pSubkey, DWORD cbSubkey,
                             LPDWORD pcbSubkey)
{
    const QvPlatform::CHiveCallScope oneCheck; // its reads share one check of the hive
    std::u16string path;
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
    std::u16string list;
    for (const auto& name : names) {
        list += name;
        list += u'\0';
    }
    list += u'\0';
    *pcbSubkey = static_cast<DWORD>(list.size() * sizeof(WCHAR));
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
