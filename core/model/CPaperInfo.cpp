// The geometry of one paper-size option.
#include "core/model/CPaperInfo.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/PaperUnits.h"

namespace Qvpf {

namespace {

// Reads one paper option's dimensions and imageable area as text through the manager and turns
// them into width, length, printable size and four margins. Create settles the paper name before
// the object is built, since Load looks both attributes up by the stored name. Load then fills the
// fields in two stages, and either can end it early.
int32_t ToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

CPaperInfo::CPaperInfo(IDeviceModelMgr* manager, std::string paperName)
    : m_manager(manager), m_paperName(std::move(paperName))
{}

CPaperInfo::~CPaperInfo() = default;

std::unique_ptr<CPaperInfo> CPaperInfo::Create(IDeviceModelMgr* manager,
                                               const std::string& paperName)
{
    std::string name = paperName;
    if (name == "SameAsPaperSize" && manager != nullptr)
        (void)manager->GetCurrentOptionString("PaperSize", name);
    std::unique_ptr<CPaperInfo> info;
    try {
        info = std::make_unique<CPaperInfo>(manager, std::move(name));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    (void)info->Load();
    return info;
}

bool CPaperInfo::Load()
{
    if (m_manager == nullptr)
        return false;
    std::vector<std::string> values;
    if (m_manager->GetOptionAttribute("PaperSize", m_paperName, "PaperDimension", values) != S_OK ||
        values.size() < 2)
        return false;
    m_width = ToInt32(ReadLeadingDecimal(values[0]));
    m_length = ToInt32(ReadLeadingDecimal(values[1]));

    // Emptied so that the count of at least 4 below speaks for the area alone, not for leftover
    // dimensions.
    values.clear();
    if (m_manager->GetOptionAttribute("PaperSize", m_paperName, "ImageableArea", values) != S_OK ||
        values.size() < 4)
        return false;
    ManagerAreaValues listed{};
    for (size_t i = 0; i < listed.size(); ++i)
        listed[i] = ToInt32(ReadLeadingDecimal(values[i]));
    const PaperArea area = AreaFromManagerOrder(listed);
    // Widened to 64 bits so that the subtractions below cannot overflow before ToInt32 clamps
    // them.
    const int64_t left = area[kAreaLeft];
    const int64_t bottom = area[kAreaBottom];
    const int64_t right = area[kAreaRight];
    const int64_t top = area[kAreaTop];
    m_printableWidth = ToInt32(std::max<int64_t>(0, right - left));
    m_printableLength = ToInt32(std::max<int64_t>(0, bottom - top));
    m_leftMargin = ToInt32(left);
    m_topMargin = ToInt32(top);
    // The far margins are what the paper leaves beyond the area: width 210000 with right edge
    // 205000 gives 5000. Unlike the printable sizes, a margin can be negative.
    m_rightMargin = ToInt32(m_width - right);
    m_bottomMargin = ToInt32(m_length - bottom);
    return true;
}

} // namespace Qvpf
