// The registered control creator.
#include "ui/sheet/IDspControl.h"

#include <atomic>

namespace Qvpf {

namespace {

// Holds one process-wide function pointer in an atomic slot; MakeControlCreator calls whatever was
// last stored there to build a creator.
std::atomic<ControlCreatorMaker>& MakerSlot()
{
    static std::atomic<ControlCreatorMaker> maker{nullptr};
    return maker;
}

} // namespace

void SetControlCreatorMaker(ControlCreatorMaker maker)
{
    MakerSlot().store(maker);
}

ControlCreatorMaker GetControlCreatorMaker()
{
    return MakerSlot().load();
}

std::unique_ptr<IDspControlCreator> MakeControlCreator(IDataMgr& data, CSystemUIInfo& info)
{
    // Loaded once, so the pointer tested is the one called even if another thread stores null
    // meanwhile.
    const ControlCreatorMaker maker = MakerSlot().load();
    return maker != nullptr ? maker(data, info) : nullptr;
}

} // namespace Qvpf
