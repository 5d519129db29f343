// Small services of the render module: capability and device keywords of the description, tests
// of the hosting process, resource-DLL names by language, text conversions into new blocks, the
// call-trace log's folder and the driver's registry path. New strings come from zero-filled
// global memory (GlobalAlloc); the caller frees them with GlobalFree.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;
struct RmPdev;

// A render-module step's result: 0 when it was done, -1 when not.
[[nodiscard]] constexpr int StepResult(bool done)
{
    return done ? 0 : -1;
}

// Capability codes with a fixed answer or a "*CapSupport_...:" keyword.
inline constexpr uint32_t kCapBookletOrderFaceUp = 0x00000400;
inline constexpr uint32_t kCapRyobiFont = 0x00000800;
inline constexpr uint32_t kCapHeiseiFont = 0x00001000;
inline constexpr uint32_t kCapNeverSupported = 0x00002000;
inline constexpr uint32_t kCapKta = 0x02000000;
inline constexpr uint32_t kCapGmbInteraction = 0xFFFF0024; // document-security marking
inline constexpr uint32_t kCapPclNewSection = 0xFFFF003C;

// 1 when the code is always supported or its keyword's value is exactly "True"; 0 for no OEM
// PDEV, no keyword or an unknown code.
[[nodiscard]] int GetCapabilitySupport(const RmPdev* pdev, uint32_t code);

// 0 with the decoded value, 1 (output untouched) for a missing keyword or another value; values
// compare exactly ("COLOR" only, not "Color" or "COLOR ").
int GetColorDeviceKind(const RmPdev* pdev, uint8_t* kind); // 1 BW, 2 COLOR, 18 COLORONLY
int GetRmDeviceMode(const RmPdev* pdev, uint8_t* mode);    // 0 PRINTER ... 3 MF_MN
// The decimal number at the start of "*RMFontStream:" (0 when it starts with no digit).
int GetFontStreamSetting(const RmPdev* pdev, int32_t* value);

// Image-library kinds and their keywords.
inline constexpr int16_t kImageLibrary = 1;          // "*RMOskDLL:"
inline constexpr int16_t kImageLibraryInterface = 4; // "*RMOskIFDLL:"
inline constexpr int16_t kHelperLibrary = 5;         // "*RMMMRDLL:"
// 0 with the file name in a new string; 1 for another kind, a missing keyword or a failed
// conversion.
int GetImageLibraryDllName(const RmPdev* pdev, int16_t kind, LPWSTR* name);

// 1 with the decimal "*MinValue:" and "*MaxValue:" of the feature, 0 unless both are there.
[[nodiscard]] int GetFeatureMinMax(IDeviceModelMgr* model, const char* feature, int32_t* minimum,
                                   int32_t* maximum);

// The "FormFolder" entry's DefaultOption with a backslash appended, as a new string; null when
// it is missing, empty or longer than 259 characters.
[[nodiscard]] LPWSTR GetFormFolderPath(const RmPdev* pdev);

// "Software\<*RegSubKey:>\" of the printer's description (or the fallback key), as a new
// string: 0; 1 (no string) when the path is empty or longer than 511 characters.
int BuildDriverKeyPath(const RmPdev* pdev, LPWSTR* path);

// The host program's file name (first command-line argument after its last backslash) as a new
// string; null on failure.
[[nodiscard]] LPWSTR GetHostExecutableName();
// 1 when the host is "splwow64" or "splwow64.exe", any letter case.
[[nodiscard]] int IsSplwow64Host();
// 1 when the host is one of the two programs that get the full hook table (their names are
// kept scrambled and Base64-encoded).
[[nodiscard]] int IsListedHostApplication();

// String 8308 of the resource DLL (at most 4 characters) as a decimal number: 1; else 0.
int GetResourceNumber(int32_t* value);

// Puts the user-interface language's suffix before the extension of a resource DLL name (260
// characters) when that file exists, in the plug-in's folder for a bare name.
void LocalizeResourceDllName(LPWSTR name);

// "<drive>\DEBUG_LOG\WIN2000" into a buffer of 260 characters, making both folders when
// missing: 1; 0 when either cannot be made or is a link or anything but a plain folder (folders
// at the drive root can be made by any user).
int PrepareDebugLogFolder(LPWSTR path);

[[nodiscard]] int IsWindowsXpOrLater();

// Conversions from and to the ANSI code page into new strings: 1 / 0. Length without the
// terminator; count with it.
int WideToAnsiAlloc(LPCWSTR text, LPSTR* out, int32_t* length);
int AnsiToWideAlloc(LPCSTR text, LPWSTR* out, int32_t* count);
// Size 0: the bytes needed plus 1; with a buffer: converted and terminated, the bytes written;
// a negative size, or a positive one without a buffer: 0.
int32_t WideToAnsiMeasured(UINT codePage, LPCWSTR text, LPSTR out, int32_t size);
[[nodiscard]] LPSTR WideToAnsiAllocMeasured(LPCWSTR text);
// Count: the characters converted.
[[nodiscard]] LPWSTR AnsiToWideAllocCount(LPCSTR text, int32_t* count);
// The code page when it is not 0 and known to the system, else the ANSI code page.
[[nodiscard]] UINT SelectCodePage(UINT codePage);

} // namespace Qvpf
