// State icons and layout icons of the option lists.
#include "ui/controls/StateIcons.h"

#include <charconv>
#include <string>
#include <vector>

#include "core/interfaces/IDataMgr.h"
#include "ui/controls/CDspInfo.h"
#include "platform/WinModule.h"

namespace Qvpf {

// Finds, draws and releases the icons shown beside options. For an option's own picture, the id is
// read from its attribute, the module holding that id is looked up among the layout's resource
// DLLs, and the icon is loaded, drawn and destroyed in one call. State icons instead stay in the
// slots of CStateIconSet until the set is destroyed.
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

bool GetOptionIconId(IDataMgr* dataMgr, const std::string& feature, const std::string& option,
                     UINT& id)
{
    std::vector<std::string> values;
    if (dataMgr == nullptr ||
        dataMgr->GetOptionAttribute(feature, option, "*Icon:", values) != S_OK || values.empty())
        return false;
    // "*Icon:" names the resource and then the icon, or the icon alone: the id is the last value.
    const std::string& text = values.back();
    UINT value = 0;
    // The whole string must be a number from 1 to 65535, the range MAKEINTRESOURCEW can carry:
    // "28709" passes, while "12a", "0" and "70000" fail. The output id is written only on success.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 0xFFFF)
        return false;
    id = value;
    return true;
}

bool DrawOptionIconAt(IDataMgr* dataMgr, const std::string& feature, const std::string& option,
                      HDC dc, int x, int y)
{
    UINT id = 0;
    if (!GetOptionIconId(dataMgr, feature, option, id))
        return false;
    // Without LR_SHARED in the flags the icon belongs to this call, so it has to be destroyed
    // after drawing.
    const HICON icon = LoadLayoutIcon(dataMgr, id, 0, 0, 0);
    if (icon == nullptr)
        return false;
    (void)DrawIcon(dc, x, y, icon);
    (void)DestroyIcon(icon);
    return true;
}

CStateIconSet::~CStateIconSet()
{
    // The set owns whatever its slots hold, so an icon stored there must not be shared or
    // destroyed elsewhere.
    for (HICON icon : {m_warning, m_information, m_marked})
        if (icon != nullptr)
            (void)DestroyIcon(icon);
}

HICON* CStateIconSet::SlotFor(int32_t state)
{
    // The slot's address is returned, not its icon, so a caller can fill an empty slot. Nothing is
    // loaded here, and two states share the information slot.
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
