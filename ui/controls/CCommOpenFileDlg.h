// The file-open dialog for the rest of the user interface: the classic dialog before Windows 6.0,
// the item-based one from then on, both starting in a prepared folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinCommDlg.h"
#include "platform/WinFileDialog.h"

namespace Qvpf {

class IDataMgr;

// Display name and pattern, in the order added.
using FileFilters = std::vector<std::pair<std::u16string, std::u16string>>;

// The classic dialog's buffers, MAX_PATH units each, terminator included.
struct CClassicFileBuffers
{
    std::array<WCHAR, MAX_PATH> file{};
    std::array<WCHAR, MAX_PATH> fileTitle{};
    std::array<WCHAR, MAX_PATH> title{};
    std::array<WCHAR, MAX_PATH> folder{};
    std::array<WCHAR, MAX_PATH> filter{};
    std::array<WCHAR, MAX_PATH> defaultExtension{};
};

// Built on the caller's stack; neither window nor data manager is owned.
class CCommOpenFileDlg
{
public:
    // `createFolder`: a missing initial folder is made rather than left for the current one.
    CCommOpenFileDlg(HWND owner, IDataMgr* dataMgr, bool createFolder = false);
    virtual ~CCommOpenFileDlg() = default;

    virtual void SetTitle(std::u16string title) { m_title = std::move(title); }
    virtual void SetInitialFolder(std::u16string folder) { m_initialFolder = std::move(folder); }
    // OFN_ values; on Windows 6.0 and later they go unchanged to SetOptions.
    virtual void SetFlags(uint32_t flags) { m_flags = flags; }
    virtual void AddFilter(std::u16string name, std::u16string pattern);
    // True when the user chose a file: its folder (ending in a backslash) and its name. False for
    // a cancel or a failure, the outputs untouched.
    virtual bool Show(std::u16string& folder, std::u16string& fileName);
    // An existing folder stays (true). Without the create flag a missing one becomes the current
    // folder; with it each missing level is made, or the documents folder taken; false either way.
    virtual bool PrepareFolder(std::u16string& path);
    virtual bool ShowClassic(std::u16string& folder, std::u16string& fileName);
    // After a choice the current folder is the chosen file's.
    virtual bool ShowNewStyle(std::u16string& folder, std::u16string& fileName);
    // False when the filters do not fit their buffer.
    virtual bool FillOpenFileName(OPENFILENAMEW& ofn, CClassicFileBuffers& buffers);
    // Filters, folder, title and options; false when any step fails.
    virtual bool ConfigureDialog(IFileDialog& dialog);

    [[nodiscard]] HWND GetOwner() const { return m_owner; }
    [[nodiscard]] IDataMgr* GetDataMgr() const { return m_dataMgr; }
    [[nodiscard]] const std::u16string& GetTitle() const { return m_title; }
    [[nodiscard]] const std::u16string& GetInitialFolder() const { return m_initialFolder; }
    [[nodiscard]] const FileFilters& GetFilters() const { return m_filters; }
    [[nodiscard]] uint32_t GetFlags() const { return m_flags; }

private:
    HWND m_owner;
    IDataMgr* m_dataMgr;
    std::u16string m_title;
    std::u16string m_initialFolder;
    FileFilters m_filters;
    uint32_t m_flags = 0;
    bool m_createFolder;
};

// The open dialog of a form submission: its OK button carries the description's label (string
// 23083), and the classic dialog runs the caller's hook with this object as its data.
class CCommOpenFileDlg_SubmitForm : public CCommOpenFileDlg
{
public:
    using CCommOpenFileDlg::CCommOpenFileDlg;

    // Owned by the feature control that uses the dialog.
    void SetHookProc(LPOFNHOOKPROC hook) { m_hook = hook; }

    bool FillOpenFileName(OPENFILENAMEW& ofn, CClassicFileBuffers& buffers) override;
    bool ConfigureDialog(IFileDialog& dialog) override;

private:
    LPOFNHOOKPROC m_hook = nullptr;
};

} // namespace Qvpf
