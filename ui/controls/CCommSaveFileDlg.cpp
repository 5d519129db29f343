// The file-save dialogs.
#include "ui/controls/CCommSaveFileDlg.h"

#include <algorithm>

#include "ui/controls/internal/FileDialogParts.h"
#include "platform/WinCom.h"
#include "platform/WinFile.h"
#include "platform/base/ComObject.h"

namespace Qvpf {

CCommSaveFileDlg::CCommSaveFileDlg(HWND owner, IDataMgr* dataMgr)
    : m_owner(owner), m_dataMgr(dataMgr)
{}

void CCommSaveFileDlg::AddFilter(std::u16string name, std::u16string pattern)
{
    m_filters.emplace_back(std::move(name), std::move(pattern));
}

bool CCommSaveFileDlg::Show(std::u16string& folder, std::u16string& fileName)
{
    return UseItemDialogs() ? ShowNewStyle(folder, fileName) : ShowClassic(folder, fileName);
}

// There is no create flag as in the open dialog, so a missing folder goes straight to
// CreateFolderLevels. The result is the path, changed in place; the return value carries no
// information.
bool CCommSaveFileDlg::PrepareFolder(std::u16string& path)
{
    if (!PathIsDirectoryW(path.c_str()))
        CreateFolderLevels(path);
    return true;
}

bool CCommSaveFileDlg::ShowClassic(std::u16string& folder, std::u16string& fileName)
{
    // A copy, so that the folder the caller set is still there for the next Show.
    std::u16string start = m_initialFolder;
    (void)PrepareFolder(start);
    OPENFILENAMEW ofn{};
    CClassicFileBuffers buffers;
    if (!FillClassicRecord(ofn, buffers, m_owner, m_flags, m_title, start, m_filters))
        return false;
    // The offered name fits the buffer or is not offered at all.
    if (m_fileName.size() < buffers.file.size())
        std::copy(m_fileName.begin(), m_fileName.end(), buffers.file.begin());
    // The buffer starts zero-filled, so 259 units still leave a terminator, while an extension of
    // MAX_PATH (260) units or more is skipped and lpstrDefExt stays unset.
    if (!m_defaultExtension.empty() && m_defaultExtension.size() < MAX_PATH) {
        std::copy(m_defaultExtension.begin(), m_defaultExtension.end(),
                  buffers.defaultExtension.begin());
        ofn.lpstrDefExt = buffers.defaultExtension.data();
    }
    // Zero means a cancel or an error alike. The extended error is read and dropped, so the caller
    // sees false for both.
    if (!IsolationAwareGetSaveFileNameW(&ofn)) {
        (void)IsolationAwareCommDlgExtendedError();
        return false;
    }
    TakeClassicChoice(buffers, folder, fileName);
    return true;
}

bool CCommSaveFileDlg::ShowNewStyle(std::u16string& folder, std::u16string& fileName)
{
    IFileSaveDialog* raw = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileSaveDialog, reinterpret_cast<void**>(&raw))) ||
        raw == nullptr)
        return false;
    const CComOwner<IFileSaveDialog> dialog(raw);
    const std::vector<COMDLG_FILTERSPEC> specs = FilterSpecs(m_filters);
    // SetDefaultExtension is left out for an empty extension; otherwise its failure ends the call
    // just as a failed SetFileTypes does.
    if (FAILED(dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data())) ||
        (!m_defaultExtension.empty() &&
         FAILED(dialog->SetDefaultExtension(m_defaultExtension.c_str()))))
        return false;
    // Comes after the filters are accepted, so a dialog that fails before this point has not
    // created any folder on disk.
    std::u16string start = m_initialFolder;
    (void)PrepareFolder(start);
    IShellItem* rawItem = nullptr;
    // Unlike the open dialog there is no second try with the current folder: if the prepared
    // folder gives no shell item, no dialog appears.
    if (FAILED(CreateFolderItem(start, &rawItem)))
        return false;
    const CComOwner<IShellItem> item(rawItem);
    // Evaluated left to right, so Show runs last, after folder, title and offered name are set. A
    // cancel is a failing HRESULT and returns false too.
    if (FAILED(dialog->SetFolder(item.get())) || FAILED(dialog->SetTitle(m_title.c_str())) ||
        (!m_fileName.empty() && FAILED(dialog->SetFileName(m_fileName.c_str()))) ||
        FAILED(dialog->Show(m_owner)))
        return false;
    // The outputs are first touched here, after the user has confirmed; false means that the
    // chosen item could not be read.
    return ReadChosenItem(*dialog, folder, fileName);
}

} // namespace Qvpf
