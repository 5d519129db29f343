// The storage class of settings that live only in memory.
#include "core/storage/CPreservation_Temp.h"

namespace Qvpf {

CPreservation_Temp::~CPreservation_Temp() = default;

bool CPreservation_Temp::SaveValue(StoreMode mode, const char* /*keyword*/,
                                   const std::string& /*text*/)
{
    return mode == StoreMode::PrinterData;
}

bool CPreservation_Temp::LoadValue(StoreMode mode, const char* keyword, std::string& text)
{
    return mode == StoreMode::None && GetDefaultText(keyword, text);
}

} // namespace Qvpf
