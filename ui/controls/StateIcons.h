// The icons an option list draws beside its options: the state icons (warning, information, the
// layout's "marked" icon), each loaded once and kept with the control, and icons read from the
// layout's resource modules.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinUser.h"

namespace Qvpf {

class IDataMgr;

// The layout's icon for a marked option (display state 4).
inline constexpr UINT kMarkedOptionIconId = 28709;

// The icon `id` of the layout's resource modules ("Layout"), loaded with LoadImageW at the size
// and flags given; null when no module holds it.
[[nodiscard]] HICON LoadLayoutIcon(IDataMgr* dataMgr, UINT id, int width, int height, UINT flags);

// The decimal icon id that ends the option's "*Icon:"; false when it has none or it is no id.
[[nodiscard]] bool GetOptionIconId(IDataMgr* dataMgr, const std::string& feature,
                                   const std::string& option, UINT& id);

// The option's own picture (the decimal icon id that ends its "*Icon:") drawn at its default size
// with DrawIcon at x, y; false when it has none.
[[nodiscard]] bool DrawOptionIconAt(IDataMgr* dataMgr, const std::string& feature,
                                    const std::string& option, HDC dc, int x, int y);

// A control's three state icons, each null until first asked for and destroyed with the set.
class CStateIconSet
{
public:
    CStateIconSet() = default;
    ~CStateIconSet();
    CStateIconSet(const CStateIconSet&) = delete;
    CStateIconSet& operator=(const CStateIconSet&) = delete;

    // The slot of an option's display state: 5 warning, 4 marked, 2 and 3 information; null for
    // a state without an icon.
    [[nodiscard]] HICON* SlotFor(int32_t state);

private:
    HICON m_warning = nullptr;
    HICON m_information = nullptr;
    HICON m_marked = nullptr;
};

} // namespace Qvpf
