// The default source feature.
#include "core/features/CFeature_DefaultSource.h"

#include <cstddef>

#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

namespace {

// Replaces the current option by "FormSource" when a DEVMODE selects DMBIN_FORMSOURCE, and
// otherwise leaves the read to the base class. Both reads share one test, which checks that the
// DEVMODE reaches the end of dmDefaultSource before looking at it. That end is the field's offset
// plus its width, 88 + 2 = 90 bytes.
constexpr DWORD kDefaultSourceEnd = offsetof(DEVMODEW, dmDefaultSource) + sizeof(SHORT);

// A DEVMODE too short to hold dmDefaultSource asks for nothing; `size` 0 means the size is not
// known and dmSize alone bounds the read.
bool AsksForFormSource(const DEVMODEW* devmode, DWORD size)
{
    // The caller's size is checked before dmSize is read, because a shorter buffer might not even
    // contain dmSize.
    if (devmode == nullptr || (size != 0 && size < kDefaultSourceEnd))
        return false;
    if (devmode->dmSize < kDefaultSourceEnd)
        return false;
    return devmode->dmDefaultSource == DMBIN_FORMSOURCE;
}

} // namespace

CFeature_DefaultSource::CFeature_DefaultSource(IDeviceModelMgr* manager,
                                               CDeviceModelContainer* container,
                                               const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

HRESULT CFeature_DefaultSource::LoadCurrentOption(const char** option)
{
    if (option != nullptr && Manager() != nullptr &&
        AsksForFormSource(Manager()->GetPublicDevmode(), 0)) {
        *option = m_sourceText.c_str();
        return S_OK;
    }
    return CFeature_PlugIn::LoadCurrentOption(option);
}

HRESULT CFeature_DefaultSource::LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                                    const char** option)
{
    const bool given = devmode != nullptr;
    const DEVMODEW* asked =
        given ? devmode : (Manager() != nullptr ? Manager()->GetPublicDevmode() : nullptr);
    // The caller's size describes only the caller's DEVMODE; for the manager's it is replaced by
    // 0. The fallback below still receives the original arguments, null included.
    if (option != nullptr && AsksForFormSource(asked, given ? devmodeSize : 0)) {
        *option = m_sourceText.c_str();
        return S_OK;
    }
    return CFeature_PlugIn::LoadCurrentOptionEx(devmode, devmodeSize, option);
}

} // namespace Qvpf
