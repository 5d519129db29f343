// The storage class of document-property user information ("UserInfo").
#include "core/storage/CPreservation_UserInfo_DocProp.h"

#include <cstring>

#include "core/description/ModelFamily.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

constexpr char16_t kSection[] = u"UserInfo";
// Read only as a fallback for one keyword; nothing in this class writes to it.
constexpr char16_t kNonDevSection[] = u"NonDev";
constexpr char kMailNotify[] = "MailNotify";

} // namespace

// Saves go to "UserInfo" alone, "MailNotify" included. An older "NonDev" value in the same store
// stays but is hidden, because loading tries "UserInfo" first.
bool CPreservation_UserInfo_DocProp::SaveValue(StoreMode mode, const char* keyword,
                                               const std::string& text)
{
    switch (mode) {
    case StoreMode::PrinterData:
        return WritePrinterDataValue(kSection, keyword, text);
    case StoreMode::PerUser:
        return WriteUserValue(kSection, keyword, text);
    default:
        return false;
    }
}

bool CPreservation_UserInfo_DocProp::LoadValue(StoreMode mode, const char* keyword,
                                               std::string& text)
{
    // Answered before the model check, so a defaults request for "MailNotify" does not look at
    // stored values.
    if (mode == StoreMode::Defaults)
        return GetDefaultText(keyword, text);
    if (mode != StoreMode::PrinterData && mode != StoreMode::PerUser)
        return false;
    // The null test must precede strcmp. Without a description the family is unknown, and the
    // plain one-section read below applies.
    if (keyword != nullptr && std::strcmp(keyword, kMailNotify) == 0 && m_description != nullptr &&
        IsStorageModelFamily(GetModelIdFamily(*m_description)))
        return LoadMailNotify(mode, keyword, text);
    if (mode == StoreMode::PrinterData)
        return ReadPrinterDataValue(kSection, keyword, text);
    return ReadUserValue(kSection, keyword, text);
}

bool CPreservation_UserInfo_DocProp::LoadMailNotify(StoreMode mode, const char* keyword,
                                                    std::string& text)
{
    const std::u16string name = Utf8ToWide(keyword);
    std::u16string value;
    // The chain stops at the first hit. In PerUser mode a value present only in printer data
    // "NonDev" is found on the fourth read; in PrinterData mode it is the second, as the mode test
    // skips both per-user reads.
    const bool found =
        (mode == StoreMode::PerUser &&
         (ReadUserString(kSection, name, value) || ReadUserString(kNonDevSection, name, value))) ||
        ReadPrinterDataString(kSection, name, value) ||
        ReadPrinterDataString(kNonDevSection, name, value);
    if (!found)
        return GetDefaultText(keyword, text);
    text = WideToUtf8(value);
    return true;
}

} // namespace Qvpf
