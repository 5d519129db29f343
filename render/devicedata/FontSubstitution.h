// The font substitution table: which device font stands in for a TrueType face, read from the
// printer data the user interface writes ("FontSubTableSize", "FontSubTable") or built from the
// font objects of the device data; and the paths of the helper libraries beside the driver.
// The table is UTF-16 pairs {face, NUL, substitute, NUL} ended by one more NUL; tables and texts
// are global blocks the caller frees with GlobalFree.
#pragma once

#include <cstdint>
#include <span>

#include "platform/WinTypes.h"

namespace Qvpf {

struct DeviceData;
struct RmPdev;

// The table grows by this many bytes when a pair does not fit.
inline constexpr size_t kFontSubGrowBytes = 1280;
// A stored table larger than this is not read.
inline constexpr DWORD kFontSubMaxBytes = 1 << 20;

// From printer data, else built from the printer's device data (`loaded` when the caller holds
// it already, else read again); null when neither works.
[[nodiscard]] LPWSTR LoadFontSubstitutionTable(HANDLE printer, DeviceData* loaded = nullptr);
// Without a buffer: 1 with the stored size in `*size`. With one at least that large: the stored
// bytes, 1. 0 with `*size` 0 when nothing is stored, the size is 0, or the table does not hold
// whole NUL-ended pairs and the final NUL within its stated size.
int ReadFontSubstitutionTable(HANDLE printer, BYTE* buffer, DWORD* size);
// The pairs {name of list 1, text} of every font object with a text, in object order; null when
// an object cannot be read or is no font with a text.
[[nodiscard]] LPWSTR BuildFontSubstitutionTable(DeviceData* set);
// The substitute of the face (compared unit for unit), pointing into the table; null when none.
[[nodiscard]] LPCWSTR FindFontSubstitute(LPCWSTR table, LPCWSTR face);
// True when the bytes are whole NUL-ended pairs followed by the final NUL.
[[nodiscard]] bool IsWellFormedFontSubTable(std::span<const BYTE> bytes);

// The folder of the driver DLL with its trailing backslash; null when unknown.
[[nodiscard]] LPWSTR GetDriverDllFolder(HANDLE printer);
// That folder and the library the description names for `which` (1, 4 or 5).
[[nodiscard]] LPWSTR BuildHelperDllPath(RmPdev* pdev, HANDLE printer, int16_t which);

} // namespace Qvpf
