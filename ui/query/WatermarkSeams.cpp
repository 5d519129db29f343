// The watermark calls of the escape query service, answering as a printer without watermarks.
#include "ui/query/WatermarkSeams.h"

namespace Qvpf::WatermarkSeams {

namespace {

constexpr int32_t kNotFound = -1;

} // namespace

std::vector<std::u16string> PreDefNames(IDeviceModelMgr&)
{
    return {};
}

int32_t ApplyPreDef(IDataMgr&, const std::u16string&)
{
    return kNotFound;
}

std::vector<std::u16string> UserNames()
{
    return {};
}

int32_t ApplyUser(IDataMgr&, const std::u16string&)
{
    return kNotFound;
}

void DeleteUser(const std::u16string&) {}

int32_t StoreUser(IDataMgr&, const std::u16string&)
{
    return kNotFound;
}

bool GetAttributes(IDeviceModelMgr&, WatermarkAttributes&)
{
    return false;
}

bool SaveAttributes(IDeviceModelMgr&, const WatermarkAttributes&)
{
    return false;
}

} // namespace Qvpf::WatermarkSeams
