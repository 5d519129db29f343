// The file-open dialogs.
#include "ui/controls/CCommOpenFileDlg.h"

#include "core/interfaces/IDataMgr.h"
#include "ui/controls/internal/FileDialogParts.h"
#include "platform/WinCom.h"
#include "platform/WinFile.h"
#include "platform/base/ComObject.h"

namespace Qvpf {

namespace {

// The description's label of a form submission's OK button.
constexpr UINT kSubmitLabelId = 23083;

} // namespace

CCommOpenFileDlg::CCommOpenFileDlg(HWND owner, IDataMgr* dataMgr, bool createFolder)
    : m_owner(owner), m_dataMgr(dataMgr), m_createFolder(createFolder)
{}

void CCommOpenFileDlg::AddFilter(std::u16string name, std::u16string pattern)
{
    m_filters.emplace_back(std::move(name), std::move(pattern));
}

// Both branches call virtual methods, so a derived dialog can change the classic record through
// FillOpenFileName or the item-based dialog through ConfigureDialog without overriding Show.
bool CCommOpenFileDlg::Show(std::u16string& folder, std::u16string& fileName)
{
    return UseItemDialogs() ? ShowNewStyle(folder, fileName) : ShowClassic(folder, fileName);
}

// The path is rewritten in place, and that is the result the two callers here use; they ignore the
// return value, which just tells whether the folder was there at the start.
bool CCommOpenFileDlg::PrepareFolder(std::u16string& path)
{
    if (PathIsDirectoryW(path.c_str()))
        return true;
    if (!m_createFolder)
        path = CurrentFolderPath();
    else
        CreateFolderLevels(path);
    return false;
}

bool CCommOpenFileDlg::FillOpenFileName(OPENFILENAMEW& ofn, CClassicFileBuffers& buffers)
{
    // Works on a copy, because PrepareFolder may replace the path and a later Show has to start
    // again from the folder the caller set.
    std::u16string folder = m_initialFolder;
    (void)PrepareFolder(folder);
    return FillClassicRecord(ofn, buffers, m_owner, m_flags, m_title, folder, m_filters);
}

bool CCommOpenFileDlg::ShowClassic(std::u16string& folder, std::u16string& fileName)
{
    // Record and buffers share this frame, so the buffers outlive the dialog call and can still be
    // read for the choice afterwards.
    OPENFILENAMEW ofn{};
    CClassicFileBuffers buffers;
    // A failed fill short-circuits, so no dialog opens; a cancel takes the same exit before the
    // outputs are written.
    if (!FillOpenFileName(ofn, buffers) || !IsolationAwareGetOpenFileNameW(&ofn))
        return false;
    TakeClassicChoice(buffers, folder, fileName);
    return true;
}

bool CCommOpenFileDlg::ShowNewStyle(std::u16string& folder, std::u16string& fileName)
{
    // COM must already be initialised on the calling thread, as nothing here does it. The raw
    // pointer goes straight into the owner object, which is why no later return releases it.
    IFileDialog* raw = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileDialog, reinterpret_cast<void**>(&raw))) ||
        raw == nullptr)
        return false;
    const CComOwner<IFileDialog> dialog(raw);
    // IFileDialog::Show reports a cancel as a failing HRESULT, so cancel and error both end here.
    if (!ConfigureDialog(*dialog) || FAILED(dialog->Show(m_owner)))
        return false;
    // A choice whose path cannot be read is no file the caller could use.
    if (!ReadChosenItem(*dialog, folder, fileName))
        return false;
    // The current directory belongs to the whole process, so relative paths used elsewhere resolve
    // against the chosen folder from now on. A failure is ignored because the choice itself is
    // still good.
    if (!folder.empty())
        (void)SetCurrentDirectoryW(folder.c_str());
    return true;
}

bool CCommOpenFileDlg::ConfigureDialog(IFileDialog& dialog)
{
    // COMDLG_FILTERSPEC holds bare string pointers, so the filter texts must stay unchanged until
    // SetFileTypes returns.
    const std::vector<COMDLG_FILTERSPEC> specs = FilterSpecs(m_filters);
    if (FAILED(dialog.SetFileTypes(static_cast<UINT>(specs.size()), specs.data())))
        return false;
    std::u16string folder = m_initialFolder;
    (void)PrepareFolder(folder);
    // Has to follow PrepareFolder, which may have put a different path in place of the one set.
    folder = ResolveRelativeFolder(std::move(folder));
    IShellItem* raw = nullptr;
    // The second call runs just when the first fails: a folder the shell cannot open falls back to
    // the current one, and the dialog is given up if that fails too.
    if (FAILED(CreateFolderItem(folder, &raw)) &&
        FAILED(CreateFolderItem(CurrentFolderPath(), &raw)))
        return false;
    const CComOwner<IShellItem> item(raw);
    return SUCCEEDED(dialog.SetFolder(item.get())) && SUCCEEDED(dialog.SetTitle(m_title.c_str())) &&
           SUCCEEDED(dialog.SetOptions(m_flags));
}

bool CCommOpenFileDlg_SubmitForm::FillOpenFileName(OPENFILENAMEW& ofn, CClassicFileBuffers& buffers)
{
    if (!CCommOpenFileDlg::FillOpenFileName(ofn, buffers))
        return false;
    // Added with OR after the base fill, so the caller's flags survive. OFN_EXPLORER keeps the
    // Explorer look, since a hook without it brings up the old-style dialog.
    ofn.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
    // The hook finds this pointer in the OPENFILENAMEW record that WM_INITDIALOG passes in lParam.
    ofn.lCustData = reinterpret_cast<LPARAM>(this);
    ofn.lpfnHook = m_hook;
    return true;
}

bool CCommOpenFileDlg_SubmitForm::ConfigureDialog(IFileDialog& dialog)
{
    if (!CCommOpenFileDlg::ConfigureDialog(dialog))
        return false;
    std::u16string label;
    // The label is optional: without a data manager, a string or any text in it, the dialog opens
    // with its standard button. A label that was loaded but cannot be set stops the dialog.
    if (GetDataMgr() == nullptr || !GetDataMgr()->LoadString(kSubmitLabelId, label) ||
        label.empty())
        return true;
    return SUCCEEDED(dialog.SetOkButtonLabel(label.c_str()));
}

} // namespace Qvpf
