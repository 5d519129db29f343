// qvhost's report of the sample's document and device sheets page by page under both cores.
#pragma once

#include <filesystem>

namespace QvHost {

// Opens the document and the device sheet of each sample printer through uiplug.dll, clicks each
// tab, writes <core>-<sheet>-<layout tab>.png into `folder` and prints per page its display
// class and its windows, then after OK the settings the opening checks and OK changed. False
// when a sheet does not open or a picture cannot be written.
bool ShowSheetPages(const std::filesystem::path& folder);

} // namespace QvHost
