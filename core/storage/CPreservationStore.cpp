// The storage class base: single values in printer data, the per-user key and the
// document-property INI file, and masked binary blobs in printer data.
#include "core/storage/CPreservation.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/PerPrinterUserKey.h"
#include "core/storage/internal/CStoredStrings.h"
#include "core/storage/internal/KeywordText.h"
#include "core/util/FileHelpers.h"
#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"
#include "platform/WinIni.h"

namespace Qvpf {

namespace {

// What GetPrivateProfileStringW gives back for a key the file does not have.
constexpr char16_t kIniNoData[] = u"NoData";

// The keyword's text from the string read(name, value) finds, else what otherwise() answers;
// false for no keyword.
template <class TRead, class TOtherwise>
bool ReadKeywordText(const char* keyword, std::string& text, TRead&& read, TOtherwise&& otherwise)
{
    if (keyword == nullptr)
        return false;
    std::u16string value;
    const Internal::CKeywordName name(keyword);
    if (read(name.View(), value)) {
        text = WideToUtf8(value);
        return true;
    }
    return otherwise();
}

// A string of a section read whole once while values load: read() gives the section's strings,
// nothing when it cannot, and then direct() reads the one string.
template <class TRead, class TDirect>
bool FindStoredString(Internal::CStoredKeys::Sections& stored, const std::u16string& section,
                      std::u16string_view name, std::u16string& value, TRead&& read,
                      TDirect&& direct)
{
    Internal::CStoredKeys::Sections::Entry* found = stored.Find(section);
    if (found == nullptr) {
        std::optional<Internal::CStoredStrings> strings = read();
        std::shared_ptr<const Internal::CStoredStrings> kept;
        if (strings)
            kept = std::make_shared<const Internal::CStoredStrings>(std::move(*strings));
        found = &stored.Add(section, std::move(kept));
    }
    if (found->second == nullptr)
        return direct();
    return found->second->Find(name, value);
}

} // namespace

bool CPreservation::ReadIniValue(const std::u16string& section, const char* keyword,
                                 std::string& text)
{
    // Asked for every value a load reads: the file name is looked at where it is kept.
    const std::u16string* fileName = FindContextValue(EContextValue::DocPropFileName);
    if (keyword == nullptr || fileName == nullptr || !IsPlainFilePath(*fileName))
        return ReadUserValue(section, keyword, text);
    const std::u16string& path = *fileName;

    // No value can be longer than the file; the buffer must still hold the whole "NoData", or a
    // missing key in a tiny file would read as a cut default.
    const uint32_t fileSize = GetFileSizeByName(path);
    if (fileSize == 0)
        return ReadUserValue(section, keyword, text);
    const DWORD capacity = std::max<DWORD>(fileSize, std::size(kIniNoData));
    std::vector<char16_t> buffer(capacity, u'\0');
    const std::u16string key = WideToHex4(Utf8ToWide(keyword));
    const DWORD length = GetPrivateProfileStringW(section.c_str(), key.c_str(), kIniNoData,
                                                  buffer.data(), capacity, path.c_str());
    const std::u16string value(buffer.data(), length);
    if (value == kIniNoData)
        return ReadUserValue(section, keyword, text);

    // Keys and values are hexadecimal so that any text survives the INI syntax; a byte array's
    // text is hexadecimal already.
    const CFeatureOnDevmode* accessor = FindAccessor(keyword);
    const bool byteArray = accessor != nullptr && accessor->IsByteArray();
    text = WideToUtf8(byteArray ? value : Hex4ToWide(value));
    return true;
}

bool CPreservation::ReadUserValue(const std::u16string& section, const char* keyword,
                                  std::string& text)
{
    return ReadKeywordText(
        keyword, text,
        [&](std::u16string_view name, std::u16string& value) {
            return ReadUserString(section, name, value);
        },
        [&] { return ReadPrinterDataValue(section, keyword, text); });
}

bool CPreservation::ReadUserValueOrDefault(const std::u16string& section, const char* keyword,
                                           std::string& text)
{
    return ReadKeywordText(
        keyword, text,
        [&](std::u16string_view name, std::u16string& value) {
            return ReadUserString(section, name, value);
        },
        [&] { return GetDefaultText(keyword, text); });
}

bool CPreservation::ReadPrinterDataValue(const std::u16string& section, const char* keyword,
                                         std::string& text)
{
    return ReadKeywordText(
        keyword, text,
        [&](std::u16string_view name, std::u16string& value) {
            return ReadPrinterDataString(section, name, value);
        },
        [&] { return GetDefaultText(keyword, text); });
}

bool CPreservation::ReadPrinterDataString(const std::u16string& section, std::u16string_view name,
                                          std::u16string& value)
{
    const auto direct = [&] {
        return GetPrinterDataString(m_printer, section, std::u16string(name), value);
    };
    if (!m_loadingValues)
        return direct();
    return FindStoredString(
        m_storedKeys->PrinterData(m_printer), section, name, value,
        [&] { return Internal::CStoredStrings::Read(m_printer, section); }, direct);
}

bool CPreservation::ReadUserString(const std::u16string& section, std::u16string_view name,
                                   std::u16string& value)
{
    const auto direct = [&] {
        return ReadPerPrinterUserString(m_printer, section, std::u16string(name), value);
    };
    if (!m_loadingValues)
        return direct();
    return FindStoredString(
        m_storedKeys->User(m_printer), section, name, value,
        [&]() -> std::optional<Internal::CStoredStrings> {
            std::u16string path;
            if (!GetPerPrinterUserKey(m_printer, path))
                return std::nullopt;
            if (!section.empty())
                path += u'\\' + section;
            return Internal::CStoredStrings::ReadUserKey(path);
        },
        direct);
}

void CPreservation::ForgetStoredStrings()
{
    m_storedKeys->Forget();
}

bool CPreservation::WriteIniValue(const std::u16string& section, const char* keyword,
                                  const std::string& text)
{
    std::u16string path;
    if (keyword == nullptr || !GetContextValue(u"DocPropFileName", path) || !IsPlainFilePath(path))
        return false;
    const CFeatureOnDevmode* accessor = FindAccessor(keyword);
    const bool byteArray = accessor != nullptr && accessor->IsByteArray();
    const std::u16string key = WideToHex4(Utf8ToWide(keyword));
    const std::u16string value = byteArray ? Utf8ToWide(text) : WideToHex4(Utf8ToWide(text));
    return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str()) !=
           FALSE;
}

bool CPreservation::WriteUserValue(const std::u16string& section, const char* keyword,
                                   const std::string& text)
{
    if (keyword == nullptr)
        return false;
    ForgetStoredStrings();
    return WritePerPrinterUserString(m_printer, section, Utf8ToWide(keyword), Utf8ToWide(text));
}

bool CPreservation::WritePrinterDataBlob(const std::u16string& section, const std::u16string& name,
                                         std::span<const BYTE> data)
{
    if (data.empty())
        return false;
    std::vector<BYTE> masked(data.begin(), data.end());
    ApplyStoredBlobMask(masked);
    ForgetStoredStrings();
    return SetPrinterDataBinary(m_printer, section, name, masked);
}

bool CPreservation::ReadPrinterDataBlob(const std::u16string& section, const std::u16string& name,
                                        std::span<BYTE> buffer)
{
    // A blob of another size belongs to another layout: none of its bytes may be taken.
    std::vector<BYTE> stored;
    if (buffer.empty() || !GetPrinterDataBinaryVector(m_printer, section, name, stored) ||
        stored.size() != buffer.size())
        return false;
    ApplyStoredBlobMask(stored);
    std::copy(stored.begin(), stored.end(), buffer.begin());
    return true;
}

bool CPreservation::WritePrinterDataValue(const std::u16string& section, const char* keyword,
                                          const std::string& text)
{
    if (keyword == nullptr)
        return false;
    ForgetStoredStrings();
    return SetPrinterDataString(m_printer, section, Utf8ToWide(keyword), Utf8ToWide(text));
}

} // namespace Qvpf
