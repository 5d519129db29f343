// Per-printer state of the user interface: printer data, per-user keys and environment queries.
#include "ui/printer/PrinterState.h"

#include <array>

#include "core/description/CDXDSingleton.h"
#include "core/model/CDriverCustomizeInfo.h"
#include "core/storage/CCurrentUserRegAccess.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/CDriverInfo.h"
#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "core/util/PrinterData.h"
#include "platform/WinEnv.h"
#include "platform/WinReg.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

// The user's name is at most this long (UNLEN) with its terminator.
constexpr DWORD kMaxUserNameUnits = 257;

// SHDeleteKeyW takes the sub keys too, where RegDeleteKeyW would refuse. A sub key that does not
// exist counts as a failure and gives false.
bool DeleteUserKeyBelowRoot(HANDLE printer, const char16_t* subKey)
{
    const std::u16string root = GetDriverRegistryKey(printer);
    CRegKeyOwner key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, root.c_str(), 0, KEY_ALL_ACCESS, key.Out()) !=
        ERROR_SUCCESS)
        return false;
    return SHDeleteKeyW(key.Get(), subKey) == ERROR_SUCCESS;
}

// Reads first so that only a value that is there as a string is deleted; the result of the
// deletion is dropped, as the clean-up goes on regardless.
void DeleteIfPresent(CCurrentUserRegAccess& key, const std::u16string& name)
{
    std::u16string value;
    if (key.ReadString(name, value))
        (void)key.DeleteValue(name);
}

} // namespace

// IsCustomizedDriver is called for its detection, not its answer: only when `detected` comes back
// true is Kind() taken as known and written.
bool StoreCustomizedDriverFlag(CDriverCustomizeInfo& customization, HANDLE printer)
{
    bool detected = false;
    (void)customization.IsCustomizedDriver(&detected);
    if (!detected)
        return false;
    return SetPrinterDataDword(printer, u"", u"CustomizedDriver", customization.Kind());
}

bool CPerPrinterCleanup(HANDLE printer)
{
    std::u16string id;
    // Only reads the PRNID: making one here for a printer that has none would leave new data
    // behind during a clean-up.
    if (!GetPrinterDataString(printer, u"", u"PRNID", id))
        return false;
    // The shell's answers go only with the key itself: a network connection's key stays, and so
    // do its answers.
    if (DeleteStaleLocalPrinterKeys(printer, {id}) && GetOrCreatePrnId(printer, &id)) {
        CCurrentUserRegAccess answers(kDontShowAgainKey);
        DeleteIfPresent(answers, id);
        // For a PRNID of "AB12" the two values are "AB12" and "AB12IsInitialized".
        DeleteIfPresent(answers, id + u"IsInitialized");
    }
    return true;
}

bool DeleteUserWaterMarkKey(HANDLE printer)
{
    return DeleteUserKeyBelowRoot(printer, u"WaterMark");
}

bool DeleteUserCustomFormsKey(HANDLE printer)
{
    return DeleteUserKeyBelowRoot(printer, u"CustomForms");
}

bool GetHelpFileCandidates(HANDLE printer, std::vector<std::u16string>& files)
{
    files.clear();
    // `info` is borrowed from `driver`, which therefore stays alive until the names are copied
    // into `files`.
    const CDriverInfo3 driver(printer);
    const DRIVER_INFO_3W* info = driver.Get();
    if (info == nullptr)
        return false;
    if (info->pDependentFiles == nullptr)
        return true;
    // A list of NUL-terminated names ended by an empty one.
    for (const WCHAR* entry = info->pDependentFiles; *entry != 0;) {
        const std::u16string_view name(entry);
        if (HasFileExtension(name, u".chm"))
            files.emplace_back(name);
        // Steps over the name and its terminator: after "a.chm" the next entry starts 6 units on,
        // and a zero there ends the loop.
        entry += name.size() + 1;
    }
    return true;
}

std::u16string GetMyDocumentsFolder()
{
    std::array<WCHAR, MAX_PATH> path{};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path.data())))
        return {};
    path.back() = 0;
    return std::u16string(path.data());
}

bool GetCurrentUserName(std::u16string& name)
{
    // Asked without a buffer, the call fails but sets `units` to the size needed, terminator
    // included: 5 for "user". Taking the text through c_str() below drops that terminator, so the
    // name has 4.
    DWORD units = 0;
    (void)GetUserNameW(nullptr, &units);
    if (units == 0 || units > kMaxUserNameUnits)
        return false;
    std::u16string buffer(units, u'\0');
    if (!GetUserNameW(buffer.data(), &units))
        return false;
    name.assign(buffer.c_str());
    return true;
}

} // namespace Qvpf
