// Shared parts of the file dialogs.
#include "ui/controls/internal/FileDialogParts.h"

#include <algorithm>
#include <array>

#include "core/util/HostInfo.h"
#include "ui/printer/PrinterState.h"
#include "ui/sheet/IsolationAware.h"
#include "platform/WinCom.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/base/ComObject.h"

namespace Qvpf {

namespace {

using FileNameFn = BOOL(WINAPI*)(LPOPENFILENAMEW);
using ExtendedErrorFn = DWORD(WINAPI*)();
using CreateItemFn = HRESULT(WINAPI*)(LPCWSTR, IBindCtx*, REFIID, void**);

// Loaded inside the context, so the library is the one its manifest names; it stays loaded.
HMODULE DialogLibrary()
{
    // The static is set by the first call, so that call has to come while the activation context
    // is active; later calls reuse the handle, even a null one.
    static const HMODULE module = LoadLibraryW(u"Comdlg32.dll");
    return module;
}

template <typename Fn>
Fn DialogEntry(const char* name)
{
    const HMODULE module = DialogLibrary();
    // GetProcAddress returns a generic function pointer, so Fn must match the entry's real
    // signature; the compiler cannot check it.
    return module != nullptr
               ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)))
               : nullptr;
}

FileNameFn OpenEntry()
{
    static const auto entry = DialogEntry<FileNameFn>("GetOpenFileNameW");
    return entry;
}

FileNameFn SaveEntry()
{
    static const auto entry = DialogEntry<FileNameFn>("GetSaveFileNameW");
    return entry;
}

// Takes a function that finds the entry, not the entry itself, so that the library is first loaded
// after the context is active. If activation fails, bind is not called and no failed lookup is
// remembered.
BOOL CallFileDialog(FileNameFn (*bind)(), LPOPENFILENAMEW ofn)
{
    CIsolationScope scope;
    if (!scope.Active())
        return FALSE;
    const FileNameFn entry = bind();
    if (entry == nullptr)
        return FALSE;
    const BOOL result = entry(ofn);
    scope.Deactivate();
    return result;
}

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// Cut to the buffer, terminator included.
void CopyToBuffer(std::u16string_view text, std::array<WCHAR, MAX_PATH>& buffer)
{
    // One unit is kept back for the terminator, so at most MAX_PATH - 1 units are copied.
    const size_t units = std::min(text.size(), buffer.size() - 1);
    std::copy_n(text.begin(), units, buffer.begin());
    buffer[units] = 0;
}

bool IsFolder(const std::u16string& path)
{
    return PathIsDirectoryW(path.c_str()) != FALSE;
}

} // namespace

BOOL IsolationAwareGetOpenFileNameW(LPOPENFILENAMEW ofn)
{
    return CallFileDialog(&OpenEntry, ofn);
}

BOOL IsolationAwareGetSaveFileNameW(LPOPENFILENAMEW ofn)
{
    return CallFileDialog(&SaveEntry, ofn);
}

DWORD IsolationAwareCommDlgExtendedError()
{
    CIsolationScope scope;
    if (!scope.Active())
        return 0;
    // Initialised only after the activation check, so a call that fails there leaves the lookup
    // for a later one.
    static const auto entry = DialogEntry<ExtendedErrorFn>("CommDlgExtendedError");
    return entry != nullptr ? entry() : 0;
}

bool UseItemDialogs()
{
    static const bool answer = IsOsVersionAtLeast(6, 0);
    return answer;
}

std::u16string CurrentFolderPath()
{
    std::array<WCHAR, MAX_PATH> buffer{};
    // On success the call returns the length without the terminator, but for a short buffer it
    // returns the size needed. A result of MAX_PATH or more therefore means the buffer holds no
    // usable path.
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer.data());
    return length > 0 && length < MAX_PATH ? std::u16string(buffer.data(), length)
                                           : std::u16string();
}

void CreateFolderLevels(std::u16string& path)
{
    // CreateDirectoryW makes one level at a time, so parents come first: "C:\a\b" is handled as
    // "C:\", "C:\a\" and then "C:\a\b". After a trailing backslash the last round merely finds the
    // folder already there.
    for (size_t at = path.find(u'\\');; at = path.find(u'\\', at + 1)) {
        const std::u16string level = at == std::u16string::npos ? path : path.substr(0, at + 1);
        if (!IsFolder(level) && !CreateDirectoryW(level.c_str(), nullptr)) {
            // Levels made before the failure are not removed.
            path = GetMyDocumentsFolder();
            return;
        }
        if (at == std::u16string::npos)
            return;
    }
}

bool FillClassicRecord(OPENFILENAMEW& ofn, CClassicFileBuffers& buffers, HWND owner, uint32_t flags,
                       std::u16string_view title, std::u16string_view folder,
                       const FileFilters& filters)
{
    // The record points into the buffers, so they must stay alive and in place until the dialog
    // has returned. The file buffer is not cleared here: the dialog takes its content as the
    // initial file name.
    ofn = OPENFILENAMEW{};
    ofn.lStructSize = sizeof(OPENFILENAMEW);
    ofn.hwndOwner = owner;
    ofn.Flags = flags;
    ofn.lpstrFile = buffers.file.data();
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = buffers.fileTitle.data();
    ofn.nMaxFileTitle = MAX_PATH;
    CopyToBuffer(title, buffers.title);
    ofn.lpstrTitle = buffers.title.data();
    CopyToBuffer(folder, buffers.folder);
    ofn.lpstrInitialDir = buffers.folder.data();

    // The pair "Text" and "*.txt" takes 5 + 6 units, and the final NUL that ends the list makes
    // 12. Embedded NULs are why the text is measured and copied by size, not as a C string.
    std::u16string text;
    for (const auto& [name, pattern] : filters) {
        text += name;
        text += u'\0';
        text += pattern;
        text += u'\0';
    }
    text += u'\0';
    // Names and patterns come from the callers, who keep within the buffer; one that does not
    // fit is refused rather than cut inside a pair.
    if (text.size() > buffers.filter.size())
        return false;
    std::copy(text.begin(), text.end(), buffers.filter.begin());
    ofn.lpstrFilter = buffers.filter.data();
    // Filter indexes start at 1, so this selects the first pair.
    ofn.nFilterIndex = 1;
    return true;
}

std::vector<COMDLG_FILTERSPEC> FilterSpecs(const FileFilters& filters)
{
    std::vector<COMDLG_FILTERSPEC> specs;
    specs.reserve(filters.size());
    // Binding by reference makes the pointers refer to the caller's strings, not to copies; the
    // filters must outlive the specs and stay unchanged while these are in use.
    for (const auto& [name, pattern] : filters)
        specs.push_back({name.c_str(), pattern.c_str()});
    return specs;
}

void SplitChosenPath(std::u16string_view path, std::u16string& folder, std::u16string& name)
{
    // The separator stays with the folder: "C:\a\b.txt" gives "C:\a\" and "b.txt". Without a
    // separator the folder is empty, and after a trailing one the name is. The path must not view
    // the folder string, which is overwritten first.
    const size_t last = path.find_last_of(u"\\/");
    const size_t start = last == std::u16string_view::npos ? 0 : last + 1;
    folder = std::u16string(path.substr(0, start));
    name = std::u16string(path.substr(start));
}

std::u16string ResolveRelativeFolder(std::u16string folder)
{
    // A colon anywhere in the text counts as a drive, and such a path is returned without checking
    // that it exists.
    if (folder.find(u':') != std::u16string::npos)
        return folder;
    if (folder == u"/")
        folder = u"\\";
    const std::u16string current = CurrentFolderPath();
    std::array<WCHAR, MAX_PATH> combined{};
    if (PathCombineW(combined.data(), current.c_str(), folder.c_str()) == nullptr)
        return current;
    std::u16string folded;
    // Runs of either slash shrink to one backslash, so "C:\a//b" becomes "C:\a\b" before the
    // folder test.
    for (const WCHAR* c = combined.data(); *c != 0; ++c) {
        if (IsSeparator(*c)) {
            if (folded.empty() || folded.back() != u'\\')
                folded += u'\\';
        } else {
            folded += *c;
        }
    }
    return IsFolder(folded) ? folded : current;
}

HRESULT CreateFolderItem(const std::u16string& folder, IShellItem** item)
{
    *item = nullptr;
    HMODULE shell = nullptr;
    {
        // The inner block limits the scope to loading the library; the entry is looked up and
        // called after it ends. The module handle is declared outside so that it outlives the
        // block.
        CIsolationScope scope;
        if (!scope.Active())
            return E_FAIL;
        shell = LoadLibraryExW(u"Shell32.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (shell == nullptr)
        return E_FAIL;
    const auto entry = reinterpret_cast<CreateItemFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(shell, "SHCreateItemFromParsingName")));
    const HRESULT result = entry != nullptr ? entry(folder.c_str(), nullptr, IID_IShellItem,
                                                    reinterpret_cast<void**>(item))
                                            : E_FAIL;
    (void)FreeLibrary(shell);
    return result;
}

void TakeClassicChoice(const CClassicFileBuffers& buffers, std::u16string& folder,
                       std::u16string& fileName)
{
    std::u16string name;
    // The name split from the path is discarded, since the title buffer supplies the file name.
    SplitChosenPath(buffers.file.data(), folder, name);
    fileName = buffers.fileTitle.data();
}

bool ReadChosenItem(IFileDialog& dialog, std::u16string& folder, std::u16string& name)
{
    IShellItem* raw = nullptr;
    if (FAILED(dialog.GetResult(&raw)) || raw == nullptr)
        return false;
    const CComOwner<IShellItem> item(raw);
    LPWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr)
        return false;
    SplitChosenPath(path, folder, name);
    // The shell allocated this string with the COM task allocator and left it to the caller. It
    // can be freed here because SplitChosenPath has copied both parts, and the earlier returns
    // happen before there is a string to free.
    CoTaskMemFree(path);
    return true;
}

} // namespace Qvpf
