// The tab maker's stand-in slot.
#include "ui/shell/CDspCreator.h"

#include <atomic>

namespace Qvpf {

namespace {

std::atomic<TabClassFactory>& TabClassSlot()
{
    // Built on first use, so a registration made while another file's statics are still being
    // initialised finds the slot ready.
    static std::atomic<TabClassFactory> factory{nullptr};
    return factory;
}

} // namespace

std::unique_ptr<CDspTab> CDspCreator::CreateTab(CSystemUIInfo& info, IDataMgr& data, bool mayChange,
                                                const std::string& name)
{
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread registers meanwhile.
    const TabClassFactory factory = TabClassSlot().load();
    if (factory == nullptr)
        return nullptr;
    return factory(info, data, mayChange, name);
}

void CDspCreator::RegisterTabClass(TabClassFactory factory)
{
    TabClassSlot().store(factory);
}

} // namespace Qvpf
