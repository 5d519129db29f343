// The storage class of user information kept per user ("UserInfo").
#include "core/storage/CPreservation_UserInfo_UserOnly.h"

namespace Qvpf {

namespace {

constexpr char16_t kSection[] = u"UserInfo";

} // namespace

bool CPreservation_UserInfo_UserOnly::SaveValue(StoreMode mode, const char* keyword,
                                                const std::string& text)
{
    switch (mode) {
    case StoreMode::PerUser:
        return WriteUserValue(kSection, keyword, text);
    case StoreMode::PrinterData:
        return WritePrinterDataValue(kSection, keyword, text);
    default:
        return false;
    }
}

bool CPreservation_UserInfo_UserOnly::LoadValue(StoreMode mode, const char* keyword,
                                                std::string& text)
{
    switch (mode) {
    case StoreMode::PerUser:
        return ReadUserValue(kSection, keyword, text);
    case StoreMode::Defaults:
        return GetDefaultText(keyword, text);
    default:
        // Printer data serves only as the fallback of a per-user read.
        return false;
    }
}

} // namespace Qvpf
