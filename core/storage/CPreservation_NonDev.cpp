// The storage class of settings kept outside the DEVMODE ("NonDev").
#include "core/storage/CPreservation_NonDev.h"

#include <cstring>
#include <span>
#include <vector>

#include "core/storage/CCurrentUserRegAccess.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

constexpr char16_t kSection[] = u"NonDev";
constexpr char kSpecialPagesKeyword[] = "SpecialPagesSummary";
constexpr char16_t kSpecialPagesText[] = u"SpecialPagesSummary";
constexpr char16_t kSpecialPagesBinary[] = u"SpecialPagesSummary_Ex";

bool IsSpecialPages(const char* keyword)
{
    return keyword != nullptr && std::strcmp(keyword, kSpecialPagesKeyword) == 0;
}

// Deleting printer data needs administer rights, which the handle we were given may lack even
// for an administrator. A normal user cannot open the printer so, and nothing is deleted.
void DeleteWithFullAccess(HANDLE printer, const std::u16string& sub, const std::u16string& name)
{
    const CPrinterHandle full = OpenPrinterWithFullAccess(printer);
    if (full)
        static_cast<void>(DeletePrinterDataValue(full.Get(), sub, name));
}

} // namespace

bool CPreservation_NonDev::Initialize(const CDeviceDescription_PlugIn* description, HANDLE printer,
                                      const char* classKeyword, const char* featureType,
                                      const char* featureProperty, bool writeCache)
{
    AdoptDescription(description, printer);

    // Older drivers kept the special-pages setting as text; it moves to its binary value once,
    // when a new description is first seen.
    if (IsLayoutCacheStale()) {
        std::vector<BYTE> bytes;
        bool stored = GetPrinterDataBinaryVector(m_printer, kSection, kSpecialPagesBinary, bytes);
        std::u16string text;
        if (!stored && GetPrinterDataString(m_printer, kSection, kSpecialPagesText, text))
            stored = WritePrinterDataValue(kSection, kSpecialPagesKeyword, WideToUtf8(text));
        // The text goes only once its bytes are safe in the binary value: a handle without the
        // right to write must not cost the user the setting.
        if (stored)
            DeleteWithFullAccess(m_printer, kSection, kSpecialPagesText);
    }

    return CPreservation::Initialize(description, printer, classKeyword, featureType,
                                     featureProperty, writeCache);
}

void CPreservation_NonDev::Load(HANDLE printer, StoreMode mode, int32_t storeKind)
{
    m_userValues.clear();
    if (storeKind == 6) {
        ResetValues();
        m_loadOutcome = ValueState::NotLoaded;
    }
    CPreservation::Load(printer, mode, storeKind);
}

bool CPreservation_NonDev::SaveValue(StoreMode mode, const char* keyword, const std::string& text)
{
    switch (mode) {
    case StoreMode::PrinterData:
        return WritePrinterDataValue(kSection, keyword, text);
    case StoreMode::PerUser:
        return WriteUserValue(kSection, keyword, text);
    case StoreMode::Favorite: {
        std::u16string name;
        if (!GetContextValue(u"SettingName", name))
            return false;
        return WriteUserValue(BuildFavoriteSubKey(name), keyword, text);
    }
    case StoreMode::DocPropIni:
        return WriteIniValue(kSection, keyword, text);
    default:
        return false;
    }
}

bool CPreservation_NonDev::LoadValue(StoreMode mode, const char* keyword, std::string& text)
{
    switch (mode) {
    case StoreMode::PrinterData:
        return ReadPrinterDataValue(kSection, keyword, text);
    case StoreMode::PerUser:
        return ReadUserValue(kSection, keyword, text);
    case StoreMode::Favorite: {
        std::u16string name;
        if (!GetContextValue(u"SettingName", name))
            return false;
        return ReadUserValueOrDefault(BuildFavoriteSubKey(name), keyword, text);
    }
    case StoreMode::DocPropIni:
        return ReadIniValue(kSection, keyword, text);
    case StoreMode::Defaults:
        return GetDefaultText(keyword, text);
    default:
        return false;
    }
}

bool CPreservation_NonDev::ReadUserValue(const std::u16string& section, const char* keyword,
                                         std::string& text)
{
    if (keyword == nullptr)
        return false;
    // The DEVMODE decides whether the user's own values apply at all.
    const std::u16string* preference = FindContextValue(EContextValue::PrinterPreference);
    if (preference == nullptr || *preference != u"True")
        return ReadPrinterDataValue(section, keyword, text);

    if (m_userValues.empty())
        LoadUserValues();
    const auto found = m_userValues.find(Utf8ToWide(keyword));
    if (found != m_userValues.end()) {
        text = WideToUtf8(found->second);
        return true;
    }
    return ReadPrinterDataValue(section, keyword, text);
}

bool CPreservation_NonDev::ReadPrinterDataValue(const std::u16string& section, const char* keyword,
                                                std::string& text)
{
    if (IsSpecialPages(keyword)) {
        std::vector<BYTE> bytes;
        if (GetPrinterDataBinaryVector(m_printer, section, kSpecialPagesBinary, bytes)) {
            text = BytesToHex(std::as_bytes(std::span<const BYTE>(bytes)));
            return true;
        }
    }
    return CPreservation::ReadPrinterDataValue(section, keyword, text);
}

bool CPreservation_NonDev::WritePrinterDataValue(const std::u16string& section, const char* keyword,
                                                 const std::string& text)
{
    if (!IsSpecialPages(keyword))
        return CPreservation::WritePrinterDataValue(section, keyword, text);

    // A first call with no room asks for the decoded length; empty text decodes to nothing.
    DWORD size = 0;
    if (HexToBytes(text, nullptr, size) != E_OUTOFMEMORY || size == 0)
        return false;
    std::vector<BYTE> bytes(size);
    if (HexToBytes(text, bytes.data(), size) != S_OK)
        return false;
    return SetPrinterDataBinary(m_printer, section, kSpecialPagesBinary, bytes);
}

void CPreservation_NonDev::LoadUserValues()
{
    m_userValues.clear();
    std::u16string key;
    if (!GetPerPrinterUserKey(m_printer, key))
        return;
    CCurrentUserRegAccess access(key + u"\\" + kSection);
    static_cast<void>(access.ReadAllStrings(m_userValues));
}

} // namespace Qvpf
