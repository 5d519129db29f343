// State icons and layout icons of the option lists.
#include "ui/controls/StateIcons.h"

#include <charconv>
#include <string>
#include <vector>

#include "core/interfaces/IDataMgr.h"
#include "ui/controls/CDspInfo.h"
#include "platform/WinModule.h"

namespace Qvpf {

HICON LoadLayoutIcon(IDataMgr* dataMgr, UINT id, int width, int height, UINT flags)
{
    std::u16string dlls;
    if (dataMgr == nullptr || !dataMgr->GetDefaultResourceDll("Layout", dlls))
        return nullptr;
    const HMODULE module = dataMgr->FindModule(dlls, id, RT_GROUP_ICON, 0);
    if (module == nullptr)
        return nullptr;
    return static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, width, height, flags));
}

bool DrawOptionIconAt(IDataMgr* dataMgr, const std::string& feature, const std::string& option,
                      HDC dc, int x, int y)
{
    std::vector<std::string> values;
    if (dataMgr == nullptr ||
        dataMgr->GetOptionAttribute(feature, option, "*Icon:", values) != S_OK || values.empty())
        return false;
    const std::string& text = values.front();
    UINT id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || id == 0 || id > 0xFFFF)
        return false;
    const HICON icon = LoadLayoutIcon(dataMgr, id, 0, 0, 0);
    if (icon == nullptr)
        return false;
    (void)DrawIcon(dc, x, y, icon);
    (void)DestroyIcon(icon);
    return true;
}

CStateIconSet::~CStateIconSet()
{
    for (HICON icon : {m_warning, m_information, m_marked})
        if (icon != nullptr)
            (void)DestroyIcon(icon);
}

HICON* CStateIconSet::SlotFor(int32_t state)
{
    switch (state) {
    case kOptionNotAllowed:
        return &m_warning;
    case kOptionMarked:
        return &m_marked;
    case kOptionChange:
    case kOptionSelection:
        return &m_information;
    default:
        return nullptr;
    }
}

} // namespace Qvpf
