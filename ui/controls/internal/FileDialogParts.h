// What the open and save dialogs share: the isolation-aware common-dialog calls, the folder walk,
// the filter text and the split of a chosen path.
#pragma once

#include <string>
#include <string_view>

#include "ui/controls/CCommOpenFileDlg.h"

namespace Qvpf {

// The common-dialog calls inside the plug-in's activation context, bound by name from
// "Comdlg32.dll" once (the library stays loaded); 0 when the context cannot be activated or the
// entry is missing. A failed call's last error survives the deactivation.
BOOL IsolationAwareGetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL IsolationAwareGetSaveFileNameW(LPOPENFILENAMEW ofn);
DWORD IsolationAwareCommDlgExtendedError();

// Windows 6.0 or later, asked once per process: the item-based dialogs.
[[nodiscard]] bool UseItemDialogs();

// The current folder; empty when it cannot be read.
[[nodiscard]] std::u16string CurrentFolderPath();

// Makes every missing level of the path, each prefix up to a backslash and then the whole path;
// when one cannot be made the path becomes the user's documents folder.
void CreateFolderLevels(std::u16string& path);

// A zeroed classic record over the buffers: owner, flags, the file and title buffers, the title,
// the folder, the filters (each name and pattern with its terminator, then a final one) at
// index 1. False when the filters do not fit their buffer.
[[nodiscard]] bool FillClassicRecord(OPENFILENAMEW& ofn, CClassicFileBuffers& buffers, HWND owner,
                                     uint32_t flags, std::u16string_view title,
                                     std::u16string_view folder, const FileFilters& filters);

// One item-dialog entry per filter, pointing into the filters.
[[nodiscard]] std::vector<COMDLG_FILTERSPEC> FilterSpecs(const FileFilters& filters);

// The folder (drive and directory, ending in a backslash) and the name of a chosen path.
void SplitChosenPath(std::u16string_view path, std::u16string& folder, std::u16string& name);

// A relative folder taken from the current one, its separators folded into single backslashes;
// the current folder when the result is no folder. A path with a drive stays as it is.
[[nodiscard]] std::u16string ResolveRelativeFolder(std::u16string folder);

// SHCreateItemFromParsingName of "Shell32.dll" (loaded isolation-aware with the altered search
// path, freed again) for the folder.
HRESULT CreateFolderItem(const std::u16string& folder, IShellItem** item);

// The classic dialog's choice: the folder of its path and the name of its title buffer.
void TakeClassicChoice(const CClassicFileBuffers& buffers, std::u16string& folder,
                       std::u16string& fileName);

// The chosen item's file-system path split; false, the outputs untouched, when the item or its
// path cannot be read.
[[nodiscard]] bool ReadChosenItem(IFileDialog& dialog, std::u16string& folder,
                                  std::u16string& name);

} // namespace Qvpf
