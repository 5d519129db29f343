// Who opened the user interface and in which process it runs: the sheet's host kind, the print
// UI's caption in window titles, Internet Explorer's protected mode and the integrity level (the
// 64-bit print host, which the render plug-in asks for too, is core/util/HostInfo.h's).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace Qvpf {

// Host kinds of DetectUiHost; the sheet also uses them as the settings store kind.
constexpr int32_t kHostDeviceSheet = 0;         // printer properties
constexpr int32_t kHostPrintUiDefaults = 1;     // user defaults under a print-UI or defaults title
constexpr int32_t kHostUserDefaults = 2;        // user defaults under any other title
constexpr int32_t kHostApplicationDocument = 3; // an application's document properties
constexpr int32_t kHostNoSheet = 4;             // no sheet parameters
constexpr int32_t kHostRequestKind4 = 5;
constexpr int32_t kHostOther = 10;

// What MatchPrintUiTitle found in the title.
constexpr int32_t kTitleNotTested = 0;
constexpr int32_t kTitleNoMatch = 1;
constexpr int32_t kTitlePrintingDefaults = 2;
constexpr int32_t kTitlePrintUiCaption = 3;

// The window texts and module names are read into 260-unit buffers: a text that fills one is
// cut and matches nothing.
constexpr int kWindowTextUnits = 260;

// The host kind for a sheet request kind (0 device sheet, 1 document sheet with user defaults,
// 2 document sheet, 3 no sheet parameters, 4, others). On systems before XP the shell's
// ownership of the window decides between kinds 1 and 2. `titleMatch` gets what the title test
// found (kTitleNotTested when it did not run).
[[nodiscard]] int32_t DetectUiHost(HWND window, std::u16string_view driverName, int32_t requestKind,
                                   int32_t& titleMatch);

// The top-level window of the chain was made by a module whose base name is exactly "SHELL32"
// (letter case counts).
[[nodiscard]] bool IsShellOwnedWindow(HWND window);

// Reads the title of the window's chain (the text of the top-level window's child) and looks for
// the print UI's caption, then for a printing-defaults title. True when nothing matched.
[[nodiscard]] bool MatchPrintUiTitle(HWND window, std::u16string_view driverName,
                                     int32_t& titleMatch);

// The title holds the text; when the driver's name holds it too, the title must hold it twice.
// An empty text is never held.
[[nodiscard]] bool TitleHoldsCaption(std::u16string_view title, std::u16string_view text,
                                     std::u16string_view driverName);

// The print UI's localised caption from printui.dll (or its language resources); false when
// the library or its string is missing, cut or too short to give a caption.
[[nodiscard]] bool LoadPrintUiCaption(std::u16string& caption);

// The process is an Internet Explorer protected-mode process: the system's "ieframe.dll" says
// so, or it cannot tell and the process runs at low integrity.
[[nodiscard]] bool IsIEProtectedMode();

// Integrity levels of GetProcessIntegrityLevel.
constexpr int32_t kIntegrityLow = 0; // untrusted or low
constexpr int32_t kIntegrityMedium = 1;
constexpr int32_t kIntegrityHigh = 2; // high or above
constexpr int32_t kIntegrityUnknown = 3;
[[nodiscard]] int32_t GetProcessIntegrityLevel();

} // namespace Qvpf
