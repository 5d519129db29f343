// Host and process detection of the user interface.
#include "ui/process/HostDetection.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>

#include "core/storage/CCurrentUserRegAccess.h"
#include "core/util/CHandleOwner.h"
#include "core/util/HostInfo.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"
#include "platform/WinEnv.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinNls.h"
#include "platform/WinSecurity.h"
#include "platform/WinSystem.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Titles of the printing-defaults window, in the order they are tried.
constexpr std::u16string_view kPrintingDefaultsTitles[] = {u"標準の設定", u"Printing Defaults"};

constexpr UINT kCaptionIdFallback = 18026; // printui.dll's caption before 6.0 and MUI fallbacks
constexpr UINT kCaptionIdMui = 15382;      // the caption pattern of 6.0 and later
constexpr size_t kCaptionPatternTail = 3;  // "%1" and its separator, at one end of the pattern
constexpr DWORD kMultiUiLanguageBytes = 520;
// A window chain deeper than any real dialog is not climbed further.
constexpr int kMaxWindowDepth = 256;

using GetPreferredLanguagesProc = BOOL(WINAPI*)(DWORD, ULONG*, PWSTR, ULONG*);
using IsProtectedModeProc = HRESULT(WINAPI*)(BOOL*);

// The step through a plain function pointer keeps compilers from warning about a cast between
// unrelated signatures. A missing function gives null, and the pointer is good only while the
// module stays loaded.
template <class F>
F ProcOf(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A window's text; nothing when the window has none or it filled the buffer.
std::optional<std::u16string> WindowText(HWND window)
{
    std::array<WCHAR, kWindowTextUnits> buffer{};
    const int units = GetWindowTextW(window, buffer.data(), kWindowTextUnits);
    // Length 0 passes and gives an empty string. A text of kWindowTextUnits - 1 units is the
    // longest that fits and may have been cut, so it is refused.
    if (units < 0 || units >= kWindowTextUnits - 1)
        return std::nullopt;
    return std::u16string(buffer.data(), static_cast<size_t>(units));
}

std::u16string SystemFolder(bool windowsFolder)
{
    std::array<WCHAR, MAX_PATH> buffer{};
    const UINT units = windowsFolder ? GetWindowsDirectoryW(buffer.data(), MAX_PATH)
                                     : GetSystemDirectoryW(buffer.data(), MAX_PATH);
    // Zero is an error, and MAX_PATH or more is the size needed for a longer path. The folder
    // normally comes without a closing backslash, which callers add.
    if (units == 0 || units >= MAX_PATH)
        return {};
    return std::u16string(buffer.data(), units);
}

// The first of the user's preferred UI languages by name ("en-US"); empty when none.
std::u16string FirstPreferredUiLanguage()
{
    const HMODULE kernel = GetModuleHandleW(u"Kernel32.dll");
    if (kernel == nullptr)
        return {};
    // Looked up at run time because Windows has the function only from Vista on; importing it
    // would keep the module from loading on earlier systems.
    const auto preferred = ProcOf<GetPreferredLanguagesProc>(kernel, "GetUserPreferredUILanguages");
    if (preferred == nullptr)
        return {};
    ULONG count = 0;
    ULONG units = 0;
    if (!preferred(MUI_LANGUAGE_NAME, &count, nullptr, &units) || units == 0 ||
        units > kWindowTextUnits)
        return {};
    std::u16string names(units, u'\0');
    if (!preferred(MUI_LANGUAGE_NAME, &count, names.data(), &units))
        return {};
    // The list holds names each ended by a zero; c_str() stops at the first, so "de-DE" followed
    // by "en-US" gives "de-DE".
    return std::u16string(names.c_str());
}

} // namespace

int32_t DetectUiHost(HWND window, std::u16string_view driverName, int32_t requestKind,
                     int32_t& titleMatch)
{
    titleMatch = kTitleNotTested;
    // Before XP the shell's own windows tell printing defaults from an application's sheet.
    if (GetOsGeneration() < 2) {
        // On those systems the window outweighs the request: a window not owned by the shell makes
        // any kind a 2, while a shell window turns only a 2 into 1 and leaves the rest.
        const bool shellOwned = IsShellOwnedWindow(window);
        if (!shellOwned)
            requestKind = 2;
        else if (requestKind == 2)
            requestKind = 1;
    }
    switch (requestKind) {
    case 0:
        return kHostDeviceSheet;
    case 1:
        // True means that no known title was found, so kHostUserDefaults is the answer for an
        // unrecognised window and kHostPrintUiDefaults for a matched one.
        return MatchPrintUiTitle(window, driverName, titleMatch) ? kHostUserDefaults
                                                                 : kHostPrintUiDefaults;
    case 2:
        return kHostApplicationDocument;
    case 3:
        return kHostNoSheet;
    case 4:
        return kHostRequestKind4;
    default:
        return kHostOther;
    }
}

bool IsShellOwnedWindow(HWND window)
{
    if (window == nullptr)
        return false;
    HWND top = window;
    for (int depth = 0; depth < kMaxWindowDepth; ++depth) {
        HWND parent = GetParent(top);
        if (parent == nullptr)
            break;
        top = parent;
    }
    // The module that created the top-level window tells its owner. From
    // "C:\WINNT\system32\SHELL32.dll" the folder and the extension are cut off and "SHELL32" is
    // left; the comparison is case-sensitive.
    const auto instance = reinterpret_cast<HMODULE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
    std::array<WCHAR, kWindowTextUnits> path{};
    const DWORD units = GetModuleFileNameW(instance, path.data(), kWindowTextUnits);
    if (units == 0 || units >= kWindowTextUnits - 1)
        return false;
    std::u16string_view name(path.data(), units);
    if (const size_t slash = name.find_last_of(u"\\/"); slash != std::u16string_view::npos)
        name.remove_prefix(slash + 1);
    if (const size_t dot = name.rfind(u'.'); dot != std::u16string_view::npos)
        name = name.substr(0, dot);
    return name == u"SHELL32";
}

// Answers true when nothing matched and false when a title did; `titleMatch` says which. For a
// chain of A, B and the top-level window, A is read and then B, so B's text is tested. A window
// without a parent leaves the title empty, which matches nothing.
bool MatchPrintUiTitle(HWND window, std::u16string_view driverName, int32_t& titleMatch)
{
    // The title is the text of the last window read below the top-level one.
    std::optional<std::u16string> title = std::u16string();
    HWND current = window;
    for (int depth = 0; current != nullptr && depth < kMaxWindowDepth; ++depth) {
        HWND parent = GetParent(current);
        if (parent == nullptr)
            break;
        title = WindowText(current);
        current = parent;
    }
    if (title) {
        std::u16string caption;
        if (LoadPrintUiCaption(caption) && TitleHoldsCaption(*title, caption, driverName)) {
            titleMatch = kTitlePrintUiCaption;
            return false;
        }
        for (std::u16string_view defaults : kPrintingDefaultsTitles) {
            if (title->find(defaults) != std::u16string::npos) {
                titleMatch = kTitlePrintingDefaults;
                return false;
            }
        }
    }
    titleMatch = kTitleNoMatch;
    return true;
}

// A driver whose own name contains the caption could match through that name alone, so the caption
// must then occur twice without overlap. With caption "Setup" and driver "Setup One", the title
// "Setup One" fails and "Setup One Setup" passes.
bool TitleHoldsCaption(std::u16string_view title, std::u16string_view text,
                       std::u16string_view driverName)
{
    if (text.empty())
        return false;
    const size_t first = title.find(text);
    if (first == std::u16string_view::npos)
        return false;
    if (driverName.find(text) == std::u16string_view::npos)
        return true;
    return title.find(text, first + text.size()) != std::u16string_view::npos;
}

// Picks the file and string id by system: a "MultiUILanguageID" value selects the fallback folder,
// else the OS generation decides between printui.dll itself and the .mui file of the user's
// language. `caption` is written only on success.
bool LoadPrintUiCaption(std::u16string& caption)
{
    std::u16string folder;
    std::u16string file;
    UINT id = 0;
    std::u16string language;
    CCurrentUserRegAccess desktop(u"Control Panel\\Desktop");
    const bool haveLanguage = desktop.ReadString(u"MultiUILanguageID", language) &&
                              (language.size() + 1) * sizeof(char16_t) <= kMultiUiLanguageBytes;
    if (haveLanguage) {
        uint32_t number = 0;
        if (!ParseHexUInt(WideToUtf8(language), number))
            return false;
        char hex[16] = {};
        // The folder is named by at least four hex digits, so "00000409" becomes "0409".
        std::snprintf(hex, sizeof(hex), "%04x", static_cast<unsigned>(number));
        const std::string digits(hex);
        folder = SystemFolder(true) + u"\\MUI\\Fallback\\" +
                 std::u16string(digits.begin(), digits.end()) + u"\\";
        file = u"printui.dll.mui";
        id = kCaptionIdFallback;
    } else {
        const int32_t generation = GetOsGeneration();
        if (generation <= 0)
            return false;
        if (generation <= 3) {
            folder = SystemFolder(false) + u"\\";
            file = u"printui.dll";
            id = kCaptionIdFallback;
        } else {
            const std::u16string first = FirstPreferredUiLanguage();
            if (first.empty())
                return false;
            folder = SystemFolder(false) + u"\\" + first + u"\\";
            file = u"printui.dll.mui";
            id = kCaptionIdMui;
        }
    }
    if (folder.size() < 2)
        return false;
    const std::u16string path = folder + file;
    CModuleOwner module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!module)
        return false;
    std::array<WCHAR, kWindowTextUnits> buffer{};
    const int units = LoadStringW(module.Get(), id, buffer.data(), kWindowTextUnits);
    if (units <= 0 || units >= kWindowTextUnits - 1)
        return false;
    std::u16string text(buffer.data(), static_cast<size_t>(units));
    if (id == kCaptionIdMui) {
        // The pattern puts the printer's name ("%1") at one end; the caption is the rest.
        if (text.size() <= kCaptionPatternTail)
            return false;
        // Three units go from the end that holds "%1": both "%1 Defaults" and "Defaults %1" become
        // "Defaults".
        if (text.rfind(u'%') == 0)
            text.erase(0, kCaptionPatternTail);
        else
            text.resize(text.size() - kCaptionPatternTail);
    }
    if (text.empty())
        return false;
    caption = std::move(text);
    return true;
}

bool IsIEProtectedMode()
{
    // By full path from the system folder: a library of that name elsewhere on the search
    // path is never asked.
    const std::u16string system = SystemFolder(false);
    if (system.empty())
        return false;
    const std::u16string path = system + u"\\ieframe.dll";
    BOOL protectedMode = FALSE;
    HRESULT called = E_FAIL;
    {
        // The altered search path makes the library's own dependencies be looked up from its
        // folder first. The block releases it again once the answer is in `protectedMode`.
        CModuleOwner ieframe(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        if (!ieframe)
            return false;
        if (const auto ask = ProcOf<IsProtectedModeProc>(ieframe.Get(), "IEIsProtectedModeProcess"))
            called = ask(&protectedMode);
    }
    // A true flag counts even if the call reported failure, and a successful call is final. Only a
    // failed or absent function with the flag still false falls back to the integrity level.
    if (protectedMode != FALSE || SUCCEEDED(called))
        return protectedMode != FALSE;
    return GetProcessIntegrityLevel() == kIntegrityLow;
}

int32_t GetProcessIntegrityLevel()
{
    if (!IsOsVersionAtLeast(6))
        return kIntegrityUnknown;
    CFileHandle token;
    // An impersonating thread's token goes first; without one, or when it does not open, the
    // process token is asked. TRUE checks the access as the process rather than as the
    // impersonated user.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.Out()) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Out()))
        return kIntegrityUnknown;
    DWORD size = 0;
    // This first call is meant to fail and only report the size, so a success is as unusable as a
    // size too small for the label.
    if (GetTokenInformation(token.Get(), TokenIntegrityLevel, nullptr, 0, &size) ||
        size < sizeof(TOKEN_MANDATORY_LABEL))
        return kIntegrityUnknown;
    CLocalMemory<TOKEN_MANDATORY_LABEL> label(
        static_cast<TOKEN_MANDATORY_LABEL*>(LocalAlloc(LMEM_FIXED, size)));
    if (!label || !GetTokenInformation(token.Get(), TokenIntegrityLevel, label.Get(), size, &size))
        return kIntegrityUnknown;
    // The label's SID lies in the same buffer; its sub-authorities must too.
    const auto* start = reinterpret_cast<const BYTE*>(label.Get());
    const auto* sid = static_cast<const SID*>(label.Get()->Label.Sid);
    const auto* sidBytes = reinterpret_cast<const BYTE*>(sid);
    // The order matters: the fixed part of the SID must lie in the buffer before SubAuthorityCount
    // is read, and that count must be known before the end of the array can be checked.
    if (sid == nullptr || sidBytes < start ||
        sidBytes + offsetof(SID, SubAuthority) > start + size || sid->SubAuthorityCount == 0 ||
        sidBytes + offsetof(SID, SubAuthority) + sid->SubAuthorityCount * sizeof(DWORD) >
            start + size)
        return kIntegrityUnknown;
    // The last sub-authority is the level: 0x1000 gives low, 0x2000 medium, 0x3000 and above high;
    // values below 0x1000 count as low too.
    const DWORD level = sid->SubAuthority[sid->SubAuthorityCount - 1];
    if (level <= 0x1FFF)
        return kIntegrityLow;
    if (level < 0x3000)
        return kIntegrityMedium;
    return kIntegrityHigh;
}

} // namespace Qvpf
