// The file-save dialog for the rest of the user interface: the classic dialog before Windows 6.0,
// the item-based one from then on, both starting in a folder made when missing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "ui/controls/CCommOpenFileDlg.h"

namespace Qvpf {

// Built on the caller's stack; neither window nor data manager is owned.
class CCommSaveFileDlg
{
public:
    CCommSaveFileDlg(HWND owner, IDataMgr* dataMgr);
    virtual ~CCommSaveFileDlg() = default;

    virtual void SetTitle(std::u16string title) { m_title = std::move(title); }
    // The name offered; none when empty.
    virtual void SetFileName(std::u16string name) { m_fileName = std::move(name); }
    virtual void SetInitialFolder(std::u16string folder) { m_initialFolder = std::move(folder); }
    // OFN_ values for the classic dialog; the item-based one takes none.
    virtual void SetFlags(uint32_t flags) { m_flags = flags; }
    virtual void AddFilter(std::u16string name, std::u16string pattern);
    // Without the dot; none when empty.
    virtual void SetDefaultExtension(std::u16string extension)
    {
        m_defaultExtension = std::move(extension);
    }
    // As for opening; the current folder stays as it is.
    virtual bool Show(std::u16string& folder, std::u16string& fileName);
    // An existing folder stays; otherwise each missing level is made, or the documents folder
    // taken. True.
    virtual bool PrepareFolder(std::u16string& path);
    virtual bool ShowClassic(std::u16string& folder, std::u16string& fileName);
    virtual bool ShowNewStyle(std::u16string& folder, std::u16string& fileName);

    [[nodiscard]] HWND GetOwner() const { return m_owner; }
    [[nodiscard]] IDataMgr* GetDataMgr() const { return m_dataMgr; }

private:
    HWND m_owner;
    IDataMgr* m_dataMgr;
    std::u16string m_title;
    std::u16string m_fileName;
    std::u16string m_initialFolder;
    std::u16string m_defaultExtension;
    FileFilters m_filters;
    uint32_t m_flags = 0;
};

} // namespace Qvpf
