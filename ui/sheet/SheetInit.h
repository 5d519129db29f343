// The sheet's first-open work: the settings loaded for the way it was opened, the outside
// information refreshed, and the opening checks that repair what must not stand as loaded.
#pragma once

#include <string>

namespace Qvpf {

class IDataMgr;

// The device may be asked for its state: not in a protected browser process, and the current
// feature set's bidirectional feature ("GetTrayInfomation" or "BiDirectionalCommunication") is
// "On".
[[nodiscard]] bool IsBidiCommunicationEnabled(IDataMgr& data);

// The features an application hands in through its DEVMODE, checked in this order when it opens
// the document properties.
inline constexpr const char* kApplicationValueFeatures[] = {
    "PaperSize", "PaperType", "Resolution",   "Duplex",   "Collate",   "Orientation",
    "ColorMode", "InputBin",  "AppZoomValue", "TTOption", "ICMMethod", "ICMIntent"};

} // namespace Qvpf
