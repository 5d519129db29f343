// The control creator, registered for the displays when the plug-in loads.
#include "ui/controls/CCtrCreator.h"

namespace Qvpf {

namespace {

std::unique_ptr<IDspControlCreator> MakeCreator(IDataMgr& data, CSystemUIInfo& info)
{
    return std::make_unique<CCtrCreator>(data, info);
}

[[maybe_unused]] const bool kRegistered = (SetControlCreatorMaker(&MakeCreator), true);

} // namespace

std::unique_ptr<IDspControl> CCtrCreator::Create(const std::string& /*controlName*/,
                                                 HWND /*dialog*/, const std::string& /*pageName*/,
                                                 void* /*userData*/)
{
    (void)m_data;
    (void)m_info;
    return nullptr;
}

} // namespace Qvpf
