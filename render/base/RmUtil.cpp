// Small services of the render module.
#include "render/base/RmUtil.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/Base64.h"
#include "core/util/CHandleOwner.h"
#include "core/util/HostInfo.h"
#include "core/util/LanguageHelpers.h"
#include "core/util/Scrambler.h"
#include "core/util/TextConvert.h"
#include "render/base/RmPdev.h"
#include "render/base/COemPDEV.h"
#include "render/base/RenderBridge.h"
#include "render/base/RmResourceModule.h"
#include "platform/WinEnv.h"
#include "platform/WinFile.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinNls.h"
#include "platform/WinString.h"

namespace Qvpf {

namespace {

// Answers small questions for the render module: what the device description says, which host
// program is running, and where folders and registry keys lie, with text conversions beside them.
// The description getters go through ReadKeyword, which needs the OEM PDEV of the record, and
// DecodeKeyword or the capability table turns the text into a value. Return values differ: the
// keyword getters and BuildDriverKeyPath return 0 for success, while the yes/no questions and the
// WideToAnsiAlloc and AnsiToWideAlloc pair return 1. Newly allocated strings come from
// GlobalAlloc, and the caller frees them.
struct CCapabilityRow
{
    uint32_t code;
    const char* keyword; // null: always supported
};
// Sorted by code. kCapNeverSupported has no row: unknown codes are unsupported.
constexpr CCapabilityRow kCapabilities[] = {
    {kCapBookletOrderFaceUp, "*CapSupport_BOOKLET_ORDER_FACEUP:"},
    {kCapRyobiFont, "*CapSupport_RYOBI_FONT:"},
    {kCapHeiseiFont, "*CapSupport_HEISEI_FONT:"},
    {0x00010000, nullptr},
    {0x00020000, nullptr},
    {0x00040000, nullptr},
    {kCapKta, "*CapSupport_KTA:"},
    {0x04000000, "*CapSupport_MJCL_BKTP:"},
    {0x20000000, "*CapSupport_FONTHDR_WO_METRICS:"},
    {kCapGmbInteraction, "*CapSupport_ENABLE_GMB_INTERACTION:"},
    {0xFFFF0026, "*CapSupport_INTERPOSER_BY_PDL:"},
    {0xFFFF002A, "*CapSupport_CONST_BOXPRINT:"},
    {0xFFFF002D, "*CapSupport_COMBO_BKLT_FINISHING:"},
    {0xFFFF0035, "*CapSupport_SWITCH_BOOKLET_HEADERFOOTER:"},
    {kCapPclNewSection, "*CapSupport_PCL_NEWSECTION_COMMAND:"},
};

struct CKeywordValue
{
    const char* text;
    uint8_t value;
};
constexpr CKeywordValue kColorDeviceKinds[] = {{"BW", 1}, {"COLOR", 2}, {"COLORONLY", 18}};
constexpr CKeywordValue kDeviceModes[] = {
    {"PRINTER", 0}, {"DIRECTFAX", 1}, {"PRINTER_MN", 2}, {"MF_MN", 3}};

// The two host programs of the full hook table: the first 8 characters of their file names,
// upper-cased ("POWERPNT", "ACRORD32"), scrambled with the sample driver's configured key and
// Base64-encoded.
constexpr std::string_view kListedHosts[] = {"CsNRhw3DW4cIw06HFMNKh1rD",
                                             "G8NdhwjDUYcIw1qHacMsh1rD"};

constexpr DWORD kPathChars = 260;
constexpr size_t kDriverKeyChars = 511;
// With the backslash that GetFormFolderPath appends, the path has at most 260 characters.
constexpr size_t kFormFolderChars = 259;

// The keyword's value through the OEM PDEV of the record; false when there is none.
bool ReadKeyword(const RmPdev* pdev, const char* keyword, char* buffer, DWORD size)
{
    return pdev != nullptr && pdev->oemPdev != nullptr &&
           GetDescriptionKeywordA(pdev->oemPdev, keyword, size, buffer) != 0;
}

int DecodeKeyword(const RmPdev* pdev, const char* keyword, std::span<const CKeywordValue> values,
                  uint8_t* out)
{
    // Returns 0 when a row matches the text exactly and 1 otherwise; *out is written only on a
    // match, so a caller can set a default beforehand.
    char text[64] = {};
    if (out == nullptr || !ReadKeyword(pdev, keyword, text, sizeof(text)))
        return 1;
    for (const CKeywordValue& row : values) {
        if (std::strcmp(text, row.text) == 0) {
            *out = row.value;
            return 0;
        }
    }
    return 1;
}

LPWSTR NewWideString(std::u16string_view text)
{
    // GPTR zero-fills the block, and the one extra character is the terminator, so only the text
    // itself is copied.
    auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (out != nullptr)
        std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
    return out;
}

// The folder exists as itself (made here when missing); false when it cannot be made or is a
// link or anything but a folder.
bool EnsurePlainFolder(LPCWSTR folder)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(folder, &found);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    else if (!CreateDirectoryW(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    // Backup semantics are needed to open a folder at all, and the reparse flag opens a link
    // itself instead of its target, so the attributes below describe what stands at this path,
    // whether it was found or just made.
    CFileHandle held(CreateFileW(
        folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    return held && GetFileInformationByHandle(held.Get(), &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

int GetCapabilitySupport(const RmPdev* pdev, uint32_t code)
{
    if (pdev == nullptr || pdev->oemPdev == nullptr)
        return 0;
    // The first row with the code decides. A null keyword answers 1 without reading the
    // description; otherwise only the exact text True counts, so a missing keyword or TRUE gives
    // 0.
    for (const CCapabilityRow& row : kCapabilities) {
        if (row.code != code)
            continue;
        if (row.keyword == nullptr)
            return 1;
        char value[32] = {};
        return ReadKeyword(pdev, row.keyword, value, sizeof(value)) &&
                       std::strcmp(value, "True") == 0
                   ? 1
                   : 0;
    }
    return 0;
}

int GetColorDeviceKind(const RmPdev* pdev, uint8_t* kind)
{
    return DecodeKeyword(pdev, "*RMColorDevice:", kColorDeviceKinds, kind);
}

int GetRmDeviceMode(const RmPdev* pdev, uint8_t* mode)
{
    return DecodeKeyword(pdev, "*RMDeviceMode:", kDeviceModes, mode);
}

int GetFontStreamSetting(const RmPdev* pdev, int32_t* value)
{
    char text[64] = {};
    if (value == nullptr || !ReadKeyword(pdev, "*RMFontStream:", text, sizeof(text)))
        return 1;
    int32_t number = 0;
    // Stops after nine significant digits, which keeps the number within int32_t: 1234567890 gives
    // 123456789. Text that does not start with a digit, such as -5, gives 0 and still succeeds.
    for (const char* c = text; *c >= '0' && *c <= '9' && number < 100000000; ++c)
        number = number * 10 + (*c - '0');
    *value = number;
    return 0;
}

int GetImageLibraryDllName(const RmPdev* pdev, int16_t kind, LPWSTR* name)
{
    const char* keyword = kind == kImageLibrary            ? "*RMOskDLL:"
                          : kind == kImageLibraryInterface ? "*RMOskIFDLL:"
                          : kind == kHelperLibrary         ? "*RMMMRDLL:"
                                                           : nullptr;
    char value[256] = {};
    if (keyword == nullptr || name == nullptr || !ReadKeyword(pdev, keyword, value, sizeof(value)))
        return 1;
    // AnsiToWideAlloc allocates the name for the caller and demands a count, which has no use
    // here. Its 1 for success is turned into this function's 0.
    int32_t count = 0;
    return AnsiToWideAlloc(value, name, &count) ? 0 : 1;
}

int GetFeatureMinMax(IDeviceModelMgr* model, const char* feature, int32_t* minimum,
                     int32_t* maximum)
{
    char low[64] = {};
    char high[64] = {};
    // Both attributes must be read before either output is written, so a failure leaves the two
    // unchanged. strtol gives 0 for text without a leading number.
    if (minimum == nullptr || maximum == nullptr ||
        !GetModelAttributeA(model, feature, "*MinValue:", sizeof(low), low) ||
        !GetModelAttributeA(model, feature, "*MaxValue:", sizeof(high), high))
        return 0;
    *minimum = static_cast<int32_t>(std::strtol(low, nullptr, 10));
    *maximum = static_cast<int32_t>(std::strtol(high, nullptr, 10));
    return 1;
}

LPWSTR GetFormFolderPath(const RmPdev* pdev)
{
    if (pdev == nullptr || pdev->oemPdev == nullptr)
        return nullptr;
    IDeviceModelMgr* model = pdev->oemPdev->GetDeviceModelMgr();
    std::vector<std::string> values;
    if (model == nullptr ||
        model->GetFeatureAttribute("FormFolder", "DefaultOption", values) != S_OK ||
        values.empty() || values.front().empty())
        return nullptr;
    const std::u16string folder = Utf8ToWide(values.front());
    if (folder.empty() || folder.size() > kFormFolderChars)
        return nullptr;
    // Only the first value of the attribute is used. The result ends in a backslash, so a file
    // name can follow directly.
    return NewWideString(folder + u"\\");
}

int BuildDriverKeyPath(const RmPdev* pdev, LPWSTR* path)
{
    if (path == nullptr)
        return 1;
    *path = nullptr;
    // Without a printer there is no description to name the key.
    const std::u16string key = pdev != nullptr && pdev->printer != nullptr
                                   ? GetDriverRegistryKey(pdev->printer) + u"\\"
                                   : std::u16string();
    // An empty registry key leaves just the appended backslash, so a length of 1 means that there
    // is no key to return.
    if (key.size() <= 1 || key.size() > kDriverKeyChars)
        return 1;
    *path = NewWideString(key);
    return *path != nullptr ? 0 : 1;
}

LPWSTR GetHostExecutableName()
{
    std::u16string name;
    return GetProgramName(name) ? NewWideString(name) : nullptr;
}

int IsSplwow64Host()
{
    return IsHostSplwow64() ? 1 : 0;
}

int IsListedHostApplication()
{
    std::u16string name;
    if (!GetProgramName(name))
        return 0;
    // Filled with zeros, so a name shorter than 8 characters is padded and the input is always 9
    // characters, 18 bytes. Of a longer name only the first 8 count, so another name with the same
    // start matches too.
    WCHAR head[9] = {};
    const size_t length = std::min<size_t>(name.size(), 8);
    std::memcpy(head, name.data(), length * sizeof(WCHAR));
    (void)CharUpperBuffW(head, static_cast<DWORD>(length));
    head[8] = 0;
    BYTE scrambled[19] = {};
    int32_t scrambledBytes = 0;
    if (ScrambleXor4(reinterpret_cast<const BYTE*>(head), sizeof(head), scrambled, &scrambledBytes,
                     sizeof(scrambled)) != kCodecOk)
        return 0;
    BYTE encoded[25] = {};
    int32_t encodedBytes = 0;
    // 18 bytes give 18 / 3 * 4 = 24 Base64 characters, the length of both listed texts, so any
    // other length cannot match.
    if (Base64Encode(scrambled, scrambledBytes, encoded, &encodedBytes, sizeof(encoded)) !=
            kCodecOk ||
        encodedBytes != 24)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(encoded), 24);
    for (std::string_view listed : kListedHosts)
        if (text == listed)
            return 1;
    return 0;
}

int GetResourceNumber(int32_t* value)
{
    const HMODULE resources = GetResourceModule();
    // Room for 4 characters and the terminator; LoadStringW cuts a longer string, so the number is
    // at most 9999 and cannot overflow.
    WCHAR text[5] = {};
    if (value == nullptr || resources == nullptr || LoadStringW(resources, 8308, text, 5) <= 0)
        return 0;
    int32_t number = 0;
    for (const WCHAR* c = text; *c != 0; ++c) {
        if (*c < u'0' || *c > u'9')
            return 0;
        number = number * 10 + (*c - u'0');
    }
    *value = number;
    return 1;
}

void LocalizeResourceDllName(LPWSTR name)
{
    if (name == nullptr)
        return;
    // The buffer behind name must hold 260 characters, since the longer name is written back into
    // it.
    const std::u16string_view original(name, wcsnlen(name, kPathChars));
    if (original.size() < 8 || original.size() >= kPathChars)
        return;
    // The suffix goes before the last 4 characters, taken to be the extension: Sample.dll with the
    // suffix X becomes SampleX.dll.
    const std::u16string candidate = std::u16string(original.substr(0, original.size() - 4)) +
                                     UiLanguageSuffix(GetUserDefaultUILanguage()) +
                                     std::u16string(original.substr(original.size() - 4));
    if (candidate.size() >= kPathChars)
        return;
    std::u16string path = candidate;
    // A bare name is looked for in the module's folder, but only the name is written back, without
    // that folder.
    if (candidate.find(u'\\') == std::u16string::npos) {
        WCHAR folder[kPathChars] = {};
        if (!GetModuleFolder(folder, kPathChars))
            return;
        path = std::u16string(folder) + candidate;
        if (path.size() > kPathChars)
            return;
    }
    // The name is changed only when the localized file can be opened; otherwise the caller keeps
    // the original.
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    candidate.copy(name, candidate.size());
    name[candidate.size()] = 0;
}

int PrepareDebugLogFolder(LPWSTR path)
{
    if (path == nullptr)
        return 0;
    WCHAR windows[kPathChars] = {};
    const UINT length = GetWindowsDirectoryW(windows, kPathChars);
    if (length == 0 || length >= kPathChars)
        return 0;
    std::u16string folder(windows, length);
    // Only the drive is kept: C:\WINDOWS leads to C:\DEBUG_LOG\WIN2000.
    folder = folder.substr(0, folder.find(u'\\'));
    // CreateDirectoryW makes one level at a time, so the outer folder comes first, and each is
    // checked before the next is made inside it. The caller's buffer must have room for 260
    // characters.
    for (std::u16string_view part : {u"\\DEBUG_LOG", u"\\WIN2000"}) {
        folder += part;
        if (folder.size() >= kPathChars || !EnsurePlainFolder(folder.c_str()))
            return 0;
    }
    folder.copy(path, folder.size());
    path[folder.size()] = 0;
    return 1;
}

int IsWindowsXpOrLater()
{
    return GetOsGeneration() >= 2 ? 1 : 0;
}

int WideToAnsiAlloc(LPCWSTR text, LPSTR* out, int32_t* length)
{
    if (text == nullptr || out == nullptr || length == nullptr)
        return 0;
    *out = nullptr;
    // The length -1 counts the terminator too: abc needs 4 bytes, and *length becomes 3.
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return 0;
    auto* buffer = static_cast<LPSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(needed)));
    if (buffer == nullptr)
        return 0;
    // The second pass must fill exactly what the first measured; otherwise the block is freed and
    // *out stays null.
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, needed, nullptr, nullptr) != needed) {
        GlobalFree(buffer);
        return 0;
    }
    *out = buffer;
    *length = needed - 1;
    return 1;
}

int AnsiToWideAlloc(LPCSTR text, LPWSTR* out, int32_t* count)
{
    if (text == nullptr || out == nullptr || count == nullptr)
        return 0;
    *out = nullptr;
    // Here *count includes the terminator, unlike the length from WideToAnsiAlloc: abc gives 4.
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (needed <= 0)
        return 0;
    auto* buffer =
        static_cast<LPWSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(needed) * sizeof(WCHAR)));
    if (buffer == nullptr)
        return 0;
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, needed) != needed) {
        GlobalFree(buffer);
        return 0;
    }
    *out = buffer;
    *count = needed;
    return 1;
}

int32_t WideToAnsiMeasured(UINT codePage, LPCWSTR text, LPSTR out, int32_t size)
{
    if (text == nullptr || size < 0 || (size > 0 && out == nullptr))
        return 0;
    const UINT page = SelectCodePage(codePage);
    const int length = static_cast<int>(wcslen(text));
    // A size of 0 only measures. The length passed leaves out the terminator, so 1 is added: abc
    // needs 4 bytes.
    if (size == 0)
        return WideCharToMultiByte(page, 0, text, length, nullptr, 0, nullptr, nullptr) + 1;
    const int written = WideCharToMultiByte(page, 0, text, length, out, size - 1, nullptr, nullptr);
    out[written > 0 ? written : 0] = 0;
    return written;
}

LPSTR WideToAnsiAllocMeasured(LPCWSTR text)
{
    // A null text measures 0 and gives null; an empty one measures 1 and gives a block holding
    // just the terminator.
    const int32_t needed = WideToAnsiMeasured(CP_ACP, text, nullptr, 0);
    if (needed <= 0)
        return nullptr;
    auto* out = static_cast<LPSTR>(GlobalAlloc(GPTR, static_cast<SIZE_T>(needed)));
    if (out != nullptr)
        (void)WideToAnsiMeasured(CP_ACP, text, out, needed);
    return out;
}

LPWSTR AnsiToWideAllocCount(LPCSTR text, int32_t* count)
{
    if (text == nullptr)
        return nullptr;
    const std::u16string wide = MultiByteToWideString(text, CP_ACP);
    // An empty result from a text that is not empty means that the conversion failed; an empty
    // text still gets its own block.
    if (wide.empty() && text[0] != 0)
        return nullptr;
    if (count != nullptr)
        *count = static_cast<int32_t>(wide.size());
    return NewWideString(wide);
}

UINT SelectCodePage(UINT codePage)
{
    CPINFO info{};
    // GetCPInfo serves as the test whether the system knows the page. A page of 0, which is
    // CP_ACP, becomes the number of the current ANSI page.
    return codePage != 0 && GetCPInfo(codePage, &info) ? codePage : GetACP();
}

} // namespace Qvpf
