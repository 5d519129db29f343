// The marking library's settings window, opened from the user interface: the two library calls
// only this plug-in makes and the marking settings button's sequence around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/marking/MarkingBridge.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// Valid only while a handle from GmbCreateHandle is open. The library's answer to its settings
// window: 1 when it filled `settings` (the new settings block) and `enable` (the feature's
// on/off state); -1 for a missing entry point or the library's own -1, after a warning over
// `owner` when one is given; other answers unchanged.
[[nodiscard]] int32_t GmbDisplayUI(HANDLE handle, HWND owner, void* settings, uint32_t size,
                                   int32_t* enable);
// The byte size of the library's settings block; -1 for a failure or a missing entry point.
[[nodiscard]] int32_t GmbGetSizeOfSettings(HANDLE handle);

// What the marking settings button gives the handler and gets back.
struct CGmbSettingsRequest
{
    std::string printerName;
    std::string modelName;
    std::string pdlName;
    int32_t number = 0;
    MarkingIdList* driverSettings = nullptr; // the driver's settings for the library
    std::vector<BYTE> settingsBlock;         // the stored block; the new one after answer 1
    std::string guardmark;                   // "On" or "Off" after answer 1, else untouched
};

// The marking handler behind the settings button.
class CGmbHandler
{
public:
    // 2 when it stopped before the window (no handle, driver settings refused, no block size),
    // else the window's answer; on 1 the request holds the new block and "Guardmark" value.
    [[nodiscard]] static int32_t OpenSettings(CGmbSettingsRequest& request, HWND owner);
};

} // namespace Qvpf
