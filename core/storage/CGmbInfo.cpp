// The marking settings block in printer data, the per-user key and the document-property INI file.
#include "core/storage/CGmbInfo.h"

#include <string>
#include <utility>

#include "core/storage/PerPrinterUserKey.h"
#include "core/util/FileHelpers.h"
#include "core/util/HexText.h"
#include "core/util/NumberText.h"
#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"
#include "platform/WinIni.h"

namespace Qvpf {

namespace {

// The sub key of both registry stores and the INI section.
constexpr char16_t kSection[] = u"GMBInfo";
constexpr char16_t kBlockName[] = u"GMBInfo";
constexpr char16_t kSizeName[] = u"GMBInfoSize";
// What GetPrivateProfileStringW gives back for a key the file does not have.
constexpr char16_t kIniNoData[] = u"NoData";

// A size value and a block value read from one store agree only when the block has exactly that
// many bytes; anything else is a block written half or by someone else.
bool TakeBlock(DWORD size, std::vector<BYTE>& bytes, std::vector<BYTE>& block)
{
    if (bytes.size() != size)
        return false;
    block = std::move(bytes);
    return true;
}

// The INI file's size text: WideToHex4 digits of an unsigned decimal number.
bool DecodeIniSize(const std::u16string& stored, uint32_t& size)
{
    const std::u16string text = Hex4ToWide(stored);
    // Hex4ToWide stops at a bad group; only a text that decodes whole is taken.
    if (text.empty() || text.size() * 4 != stored.size())
        return false;
    return ParseDecimalUInt(WideToUtf8(text), size);
}

} // namespace

CGmbInfo::CGmbInfo(DocPropFileNameReader docPropFileName)
    : m_docPropFileName(std::move(docPropFileName))
{}

CGmbInfo::~CGmbInfo() = default;

const std::vector<BYTE>& CGmbInfo::GetBlock() const
{
    return m_block;
}

void CGmbInfo::SetBlock(std::vector<BYTE> block)
{
    m_block = std::move(block);
    m_blockSet = true;
}

bool CGmbInfo::Load(HANDLE printer, EGmbLocation location)
{
    m_printer = printer;
    m_block.clear();
    switch (location) {
    case EGmbLocation::PrinterData:
        return LoadFromPrinterData();
    case EGmbLocation::PerUser:
        return LoadFromUser();
    case EGmbLocation::DocPropIni:
    case EGmbLocation::DocPropIniLoadOnly:
        return LoadFromIni();
    }
    return true;
}

bool CGmbInfo::Save(HANDLE printer, EGmbLocation location)
{
    if (!m_blockSet)
        return true;
    m_printer = printer;
    switch (location) {
    case EGmbLocation::PrinterData:
        return SaveToPrinterData();
    case EGmbLocation::PerUser:
        return SaveToUser();
    case EGmbLocation::DocPropIni:
        return SaveToIni();
    case EGmbLocation::DocPropIniLoadOnly:
        break;
    }
    return true;
}

bool CGmbInfo::LoadFromPrinterData()
{
    DWORD size = 0;
    std::vector<BYTE> bytes;
    return GetPrinterDataDword(m_printer, kSection, kSizeName, size) &&
           GetPrinterDataBinaryVector(m_printer, kSection, kBlockName, bytes) &&
           TakeBlock(size, bytes, m_block);
}

bool CGmbInfo::LoadFromUser()
{
    DWORD size = 0;
    std::vector<BYTE> bytes;
    if (ReadPerPrinterUserDword(m_printer, kSection, kSizeName, size) &&
        ReadPerPrinterUserBinary(m_printer, kSection, kBlockName, bytes) &&
        TakeBlock(size, bytes, m_block))
        return true;
    return LoadFromPrinterData();
}

bool CGmbInfo::LoadFromIni()
{
    std::u16string path;
    if (!GetIniPath(path))
        return LoadFromUser();
    // No value can be longer than the file.
    const uint32_t fileSize = GetFileSizeByName(path);
    if (fileSize == 0)
        return LoadFromUser();
    std::u16string text(fileSize, u'\0');
    const std::u16string sizeKey = WideToHex4(kSizeName);
    const DWORD length = GetPrivateProfileStringW(kSection, sizeKey.c_str(), kIniNoData,
                                                  text.data(), fileSize, path.c_str());
    text.resize(length < fileSize ? length : fileSize);
    // The struct takes two digits a byte in the file, so a larger size cannot be the block's.
    uint32_t size = 0;
    if (text == kIniNoData || !DecodeIniSize(text, size) || size >= fileSize)
        return LoadFromUser();

    // The struct reader leaves the buffer untouched when it fails, so a failed read must not hand
    // out that buffer: the per-user copy is the next best block.
    std::vector<BYTE> block(size);
    const std::u16string blockKey = WideToHex4(kBlockName);
    if (!GetPrivateProfileStructW(kSection, blockKey.c_str(), block.data(), size, path.c_str()))
        return LoadFromUser();
    m_block = std::move(block);
    return true;
}

bool CGmbInfo::SaveToPrinterData()
{
    return SetPrinterDataDword(m_printer, kSection, kSizeName,
                               static_cast<DWORD>(m_block.size())) &&
           SetPrinterDataBinary(m_printer, kSection, kBlockName, m_block);
}

bool CGmbInfo::SaveToUser()
{
    return WritePerPrinterUserDword(m_printer, kSection, kSizeName,
                                    static_cast<DWORD>(m_block.size())) &&
           WritePerPrinterUserBinary(m_printer, kSection, kBlockName, m_block);
}

bool CGmbInfo::SaveToIni()
{
    std::u16string path;
    if (!GetIniPath(path))
        return false;
    const std::u16string sizeKey = WideToHex4(kSizeName);
    const std::u16string sizeText = WideToHex4(Utf8ToWide(std::to_string(m_block.size())));
    if (!WritePrivateProfileStringW(kSection, sizeKey.c_str(), sizeText.c_str(), path.c_str()))
        return false;
    const std::u16string blockKey = WideToHex4(kBlockName);
    return WritePrivateProfileStructW(kSection, blockKey.c_str(), m_block.data(),
                                      static_cast<UINT>(m_block.size()), path.c_str()) != FALSE;
}

bool CGmbInfo::GetIniPath(std::u16string& path) const
{
    std::u16string name;
    if (!m_docPropFileName || !m_docPropFileName(name) || !IsPlainFilePath(name))
        return false;
    path = std::move(name);
    return true;
}

} // namespace Qvpf
