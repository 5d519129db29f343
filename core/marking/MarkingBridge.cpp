// The marking-library bridge: the product key, the library module and the QVTMB_ wrappers.
#include "core/marking/MarkingBridge.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "core/util/TextConvert.h"
#include "platform/WinFile.h"
#include "platform/WinReg.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

using LoadLibraryExAProc = HMODULE(WINAPI*)(LPCSTR, HANDLE, DWORD);
using FreeLibraryProc = BOOL(WINAPI*)(HMODULE);
using GetProcAddressProc = FARPROC(WINAPI*)(HMODULE, LPCSTR);

// The library's entry points.
using CreateHandleProc = HANDLE(WINAPI*)(LPCSTR, LPCSTR, LPCSTR, int32_t);
using HandleProc = int(WINAPI*)(HANDLE);
using SettingsProc = int(WINAPI*)(HANDLE, const void*, DWORD, const void*, DWORD);
using CheckConflictProc = int(WINAPI*)(HANDLE, MarkingIdList*, const void*, DWORD, HWND);
using ListProc = int(WINAPI*)(HANDLE, MarkingIdList*);
using JobInfoProc = int(WINAPI*)(HANDLE, MarkingJobInfoRecord*);
using AddGmProc = int(WINAPI*)(HANDLE, LPCSTR, LPCSTR, LPCSTR, int32_t);

// The loader functions of kernel32, kept together: all three or none.
struct CLoaderFunctions
{
    LoadLibraryExAProc load = nullptr;
    FreeLibraryProc free = nullptr;
    GetProcAddressProc find = nullptr;
};

// Process-wide: two jobs of one process share the module, which stays loaded while any handle
// made over it is open.
struct CMarkingLibrary
{
    // Guards the three fields below. It is not recursive, so a function that holds it must not
    // call LoaderFunctions, FindMarkingEntry or DropModuleReference.
    std::mutex lock;
    CLoaderFunctions loader;
    // Null while no handle is open. Set by GmbCreateHandle and cleared when the last reference is
    // dropped.
    HMODULE module = nullptr;
    // One per module reference taken in GmbCreateHandle, counted before the library is asked for
    // its handle.
    uint32_t openHandles = 0;
};

CMarkingLibrary& Library()
{
    // A function-local static is built at the first call, and the language makes that first call
    // thread-safe.
    static CMarkingLibrary library;
    return library;
}

// The warning of an unexpected conflict-check error: the marking settings' changes are dropped.
constexpr char16_t kConflictWarning[] =
    u"予期しないエラーが発生しました。\n[隠し印刷の設定]の変更は破棄されます。";
constexpr char16_t kConflictCaption[] = u"警告";

template <class Proc>
Proc AsProc(FARPROC proc)
{
    // The step through a plain function pointer keeps compilers from warning about a cast between
    // unlike signatures. Nothing checks the signature, so `Proc` must match the real entry point.
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(proc));
}

// Looks the three functions up once and returns a copy, so the caller can use them without holding
// the lock.
std::optional<CLoaderFunctions> LoaderFunctions()
{
    CMarkingLibrary& library = Library();
    std::lock_guard guard(library.lock);
    CLoaderFunctions& loader = library.loader;
    if (loader.load == nullptr || loader.free == nullptr || loader.find == nullptr) {
        const HMODULE kernel = GetModuleHandleA("KERNEL32");
        loader.load = AsProc<LoadLibraryExAProc>(GetProcAddress(kernel, "LoadLibraryExA"));
        loader.free = AsProc<FreeLibraryProc>(GetProcAddress(kernel, "FreeLibrary"));
        loader.find = AsProc<GetProcAddressProc>(GetProcAddress(kernel, "GetProcAddress"));
        if (loader.load == nullptr || loader.free == nullptr || loader.find == nullptr) {
            // A partial set is wiped, which keeps the all-or-none rule and makes the next call try
            // all three again.
            loader = {};
            return std::nullopt;
        }
    }
    return loader;
}

// The library's path as stored; none when it is missing, no string, empty or longer than its
// ANSI buffer.
std::optional<std::u16string> ReadLibraryPath()
{
    CRegKeyOwner key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMarkingProductKey, 0, KEY_QUERY_VALUE, key.Out()) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // One character more than the query may fill. Registry strings need not end in NUL, so a value
    // that fills all 256 characters is still terminated by the last one.
    char16_t text[kMarkingPathBytes + 1] = {}; // the last stays NUL
    DWORD type = 0;
    // 256 characters are 512 bytes. A longer value makes the query fail with ERROR_MORE_DATA, and
    // no path is returned.
    DWORD bytes = kMarkingPathBytes * sizeof(char16_t);
    if (RegQueryValueExW(key.Get(), kMarkingPathValue, nullptr, &type,
                         reinterpret_cast<BYTE*>(text), &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::nullopt;
    const std::u16string path(text);
    // The limit counts ANSI bytes, not characters: in a double-byte code page 200 Japanese
    // characters take 400 bytes and are refused. The full-path test matters because
    // GmbCreateHandle loads with an altered search path, which needs an absolute path.
    const std::string ansi = WideToAnsi(path);
    if (path.empty() || ansi.empty() || ansi.size() >= kMarkingPathBytes || !IsFullFilePath(path))
        return std::nullopt;
    return path;
}

// The module loses the reference one handle (or one failed create) held.
void DropModuleReference()
{
    CMarkingLibrary& library = Library();
    std::lock_guard guard(library.lock);
    // After ForgetMarkingLibrary there is no module here to free, so a late release does nothing.
    if (library.module == nullptr || library.loader.free == nullptr)
        return;
    (void)library.loader.free(library.module);
    if (library.openHandles > 0)
        --library.openHandles;
    // With the last reference gone the module may be unmapped, so its address is forgotten and
    // FindMarkingEntry answers null from now on.
    if (library.openHandles == 0)
        library.module = nullptr;
}

template <class Proc, class Result, class... Args>
Result CallEntry(const char* name, Result missing, Args... args)
{
    // The entry is looked up anew at each call, so no pointer into the module outlives it.
    // `missing` also fixes the return type and is what the caller gets without a library.
    const auto proc = AsProc<Proc>(FindMarkingEntry(name));
    return proc != nullptr ? proc(args...) : missing;
}

} // namespace

int IsGuardmarkInstalled()
{
    const std::optional<std::u16string> path = ReadLibraryPath();
    if (!path)
        return 0;
    // Opening is the whole test and the library is not loaded. FILE_SHARE_READ makes the open fail
    // while another process holds the file open for writing.
    const CFileHandle file(CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? 1 : 0;
}

int IsPrinterRegisteredForGuardmark(LPCSTR modelName)
{
    if (modelName == nullptr)
        return 0;
    const std::string_view model(modelName);
    const std::u16string subKey = std::u16string(kMarkingProductKey) + u"\\" + kMarkingPrintersKey;
    CRegKeyOwner key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE, key.Out()) !=
        ERROR_SUCCESS)
        return 0;
    // The sizes of the longest value name (without its NUL) and of the largest data, so that one
    // pair of buffers serves every value.
    DWORD nameChars = 0;
    DWORD dataBytes = 0;
    if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &nameChars, &dataBytes, nullptr, nullptr) != ERROR_SUCCESS)
        return 0;
    std::vector<char16_t> name(nameChars + 1);
    // Two spare zero bytes, kept out of the size offered to RegEnumValueW below, end the text even
    // when the stored string has no NUL.
    std::vector<BYTE> data(dataBytes + sizeof(char16_t));
    for (DWORD index = 0;; ++index) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size()) - sizeof(char16_t);
        DWORD type = 0;
        // The buffer is reused, so without this a short value would be followed by the tail of a
        // longer one read before it.
        std::fill(data.begin(), data.end(), BYTE{0});
        const LSTATUS status = RegEnumValueW(key.Get(), index, name.data(), &nameSize, nullptr,
                                             &type, data.data(), &dataSize);
        if (status != ERROR_SUCCESS)
            return 0; // the end of the list, or an error
        const std::u16string_view valueName(name.data(), nameSize);
        // The length test comes before index 5 is read. "TYPE_1" passes, while "TYPE_" and
        // "TYPE_A" are skipped.
        if (valueName.find(u"TYPE_") == std::u16string_view::npos || valueName.size() < 6 ||
            valueName[5] < u'0' || valueName[5] > u'9' || (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        // Any quoted occurrence counts: the model may follow a longer name that starts with it.
        const std::string text = WideToAnsi(reinterpret_cast<const char16_t*>(data.data()));
        // An empty model would be found at every position and could match a pair of quotes, so it
        // matches nothing.
        if (model.empty())
            continue;
        // For the model AB-1 in the data "AB-1 X","AB-1" the hit at 1 is followed by a space, so
        // the search goes on from 2. The hit at 10 has quotes at 9 and 14 and returns 1.
        for (size_t at = text.find(model); at != std::string::npos; at = text.find(model, at + 1)) {
            if (at > 0 && text[at - 1] == '"' && at + model.size() < text.size() &&
                text[at + model.size()] == '"')
                return 1;
        }
    }
}

HANDLE GmbCreateHandle(LPCSTR printerName, LPCSTR modelName, LPCSTR pdlName, int32_t number)
{
    const std::optional<std::u16string> path = ReadLibraryPath();
    if (!path)
        return nullptr;
    const std::optional<CLoaderFunctions> loader = LoaderFunctions();
    if (!loader)
        return nullptr;
    // The stored path is loaded as it is: the product's installer writes its full path.
    const HMODULE module =
        loader->load(WideToAnsi(*path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr)
        return nullptr;
    {
        // The reference is counted before the library is asked for a handle, so a failed create
        // can give it back through DropModuleReference like a normal release.
        CMarkingLibrary& library = Library();
        std::lock_guard guard(library.lock);
        library.module = module;
        ++library.openHandles;
    }
    // Uses the module just loaded rather than the shared field, which another thread may change
    // once the lock is gone.
    const auto create = AsProc<CreateHandleProc>(loader->find(module, "QVTMB_CreateHandle"));
    const HANDLE handle =
        create != nullptr ? create(printerName, modelName, pdlName, number) : nullptr;
    if (handle == nullptr)
        DropModuleReference();
    return handle;
}

int GmbReleaseHandle(HANDLE handle)
{
    // The library must release its handle first, since dropping the reference may unload the code
    // being called. Call this once per handle from GmbCreateHandle: the reference goes whatever
    // the library answers.
    const int result = CallEntry<HandleProc>("QVTMB_ReleaseHandle", 0, handle);
    DropModuleReference();
    return result;
}

int GmbSetGmbSettings(HANDLE handle, const void* block1, DWORD size1, const void* block2,
                      DWORD size2)
{
    return CallEntry<SettingsProc>("QVTMB_SetGMBSettings", 0, handle, block1, size1, block2, size2);
}

int GmbGetIdList(HANDLE handle, MarkingIdList* list)
{
    return CallEntry<ListProc>("QVTMB_GetIDList", 0, handle, list);
}

int GmbSetDriverSettings(HANDLE handle, MarkingIdList* list)
{
    return CallEntry<ListProc>("QVTMB_SetDriverSettings", 0, handle, list);
}

int GmbSetJobInfo(HANDLE handle, MarkingJobInfoRecord* record)
{
    return CallEntry<JobInfoProc>("QVTMB_SetJobInfo", 0, handle, record);
}

int GmbAddGm(HANDLE handle, LPCSTR jobFile, LPCSTR outputFile, LPCSTR jobClientId,
             int32_t outputNumber)
{
    return CallEntry<AddGmProc>("QVTMB_AddGM", 0, handle, jobFile, outputFile, jobClientId,
                                outputNumber);
}

int GmbGetNumOfIds(HANDLE handle)
{
    // -1 keeps a missing entry point apart from a real count of 0.
    return CallEntry<HandleProc>("QVTMB_GetNumOfIDs", -1, handle);
}

int GmbGetNumOfOutputs(HANDLE handle)
{
    return CallEntry<HandleProc>("QVTMB_GetNumOfOutputs", -1, handle);
}

int GmbCheckConflict(HANDLE handle, MarkingIdList* list, const void* block, DWORD size, HWND window)
{
    const int answer =
        CallEntry<CheckConflictProc>("QVTMB_CheckConflict", -1, handle, list, block, size, window);
    if (answer != -1)
        return answer;
    // The message box is modal, so the caller waits here until the user closes it.
    if (window != nullptr)
        (void)MessageBoxW(window, kConflictWarning, kConflictCaption, MB_OK | MB_ICONWARNING);
    return -1;
}

FARPROC FindMarkingEntry(const char* name)
{
    CMarkingLibrary& library = Library();
    HMODULE module = nullptr;
    GetProcAddressProc find = nullptr;
    {
        // Both pointers are copied together under the lock, and the lookup runs after it is
        // released. The caller's open handle is what keeps the module loaded meanwhile.
        std::lock_guard guard(library.lock);
        module = library.module;
        find = library.loader.find;
    }
    return module != nullptr && find != nullptr && name != nullptr ? find(module, name) : nullptr;
}

void ForgetMarkingLibrary()
{
    CMarkingLibrary& library = Library();
    std::lock_guard guard(library.lock);
    // Only forgets the pointers and the count; FreeLibrary is not called. The next GmbCreateHandle
    // looks the loader functions up again.
    library.loader = {};
    library.module = nullptr;
    library.openHandles = 0;
}

} // namespace Qvpf
