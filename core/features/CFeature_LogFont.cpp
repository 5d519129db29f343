// The watermark font feature and its default font.
#include "core/features/CFeature_LogFont.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/CResourceHandler.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/CByteWriter.h"
#include "core/util/HexText.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Puts a default font in the place of a watermark font that is not set, for reads and writes, in
// text and in byte form. Reads ask the base class first and swap the answer when it is unset;
// writes swap the value first and then hand it to the base class. Both rely on PrepareDefaultFont,
// which builds the record and its hexadecimal text on first need and keeps them in the object.
// Pointers handed out for the default therefore live as long as the feature object.
constexpr int32_t kDefaultHeight = 72;
constexpr int32_t kDefaultWeight = 400; // FW_NORMAL
constexpr BYTE kProofQuality = 2;
// One less than the 32 units of the face name field, so that a cut name still ends in a zero.
constexpr size_t kFaceNameMax = LF_FACESIZE - 1;

// Null data and a size of 0 count as all zero too, so a write without data ends up storing the
// default font.
bool IsAllZero(const BYTE* data, DWORD size)
{
    return data == nullptr || std::all_of(data, data + size, [](BYTE b) { return b == 0; });
}

} // namespace

CFeature_LogFont::CFeature_LogFont(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                   const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{
    const CDeviceDescription_PlugIn* description =
        manager != nullptr ? manager->GetDeviceDescription() : nullptr;
    m_resources = std::make_unique<CResourceHandler>(
        description != nullptr ? description->GetBaseDirectory() : std::u16string());
}

// Defined here because the header only forward-declares CResourceHandler, and deleting it through
// the unique_ptr needs the complete type.
CFeature_LogFont::~CFeature_LogFont() = default;

bool CFeature_LogFont::IsUnsetText(const char* text)
{
    return text == nullptr ||
           std::all_of(text, text + std::strlen(text), [](char c) { return c == '0'; });
}

bool CFeature_LogFont::PrepareDefaultFont()
{
    if (m_defaultReady != 0)
        return true;
    const CDeviceDescription_PlugIn* description =
        Manager() != nullptr ? Manager()->GetDeviceDescription() : nullptr;
    std::u16string charSetText;
    std::u16string faceName;
    // A string that cannot be loaded does not stop the font: the character set falls back to 0 and
    // the face name to empty. The result is still marked ready, so the strings are not asked for
    // again.
    if (!m_resources->LoadString(description, kCharSetStringId, charSetText))
        charSetText.clear();
    if (!m_resources->LoadString(description, kFaceNameStringId, faceName))
        faceName.clear();
    uint32_t charSet = 0;
    if (!ParseDecimalUInt(WideToUtf8(charSetText), charSet))
        charSet = 0;
    faceName.resize(std::min(faceName.size(), kFaceNameMax));

    // The record in the little-endian layout of LOGFONTW.
    CByteWriter out;
    // Five 4-byte fields (20 bytes) and eight single bytes put the face name at offset 28; 28 + 64
    // bytes of name give the 92 of kRecordSize. Order and widths must stay as they are.
    out.WriteU32LE(static_cast<uint32_t>(kDefaultHeight));
    out.WriteU32LE(0); // width
    out.WriteU32LE(0); // escapement
    out.WriteU32LE(0); // orientation
    out.WriteU32LE(static_cast<uint32_t>(kDefaultWeight));
    out.WriteU8(0); // italic
    out.WriteU8(0); // underline
    out.WriteU8(0); // strike-out
    out.WriteU8(static_cast<uint8_t>(charSet));
    out.WriteU8(0); // output precision
    out.WriteU8(0); // clip precision
    out.WriteU8(kProofQuality);
    out.WriteU8(0); // pitch and family
    for (const char16_t unit : faceName)
        out.WriteU16LE(unit);
    const std::vector<std::byte>& bytes = out.Bytes();
    // Clearing first supplies the rest of the name field: "Arial" ends at byte 38, and the
    // remaining 54 bytes stay zero.
    m_defaultRecord.fill(0);
    std::memcpy(m_defaultRecord.data(), bytes.data(),
                std::min(bytes.size(), m_defaultRecord.size()));
    // Height 72 makes the text begin with "48000000", so the default is itself not an unset text
    // and is not swapped again when read back.
    m_defaultText = BytesToHex(std::as_bytes(std::span(m_defaultRecord)));
    m_defaultReady = 1;
    return true;
}

HRESULT CFeature_LogFont::GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                                            DWORD* size)
{
    if (name == nullptr || std::strcmp(name, "DefaultOption") != 0)
        return CFeature_PlugIn::GetAttributeValue(name, type, data, size);
    (void)PrepareDefaultFont();
    if (type != nullptr)
        *type = kADT_BINARY;
    if (data != nullptr)
        *data = m_defaultRecord.data();
    if (size != nullptr)
        *size = m_recordSize;
    return S_OK;
}

HRESULT CFeature_LogFont::LoadCurrentOption(const char** option)
{
    const HRESULT status = CFeature_PlugIn::LoadCurrentOption(option);
    // Only the answer changes; the stored value stays unset. The text is looked at only after a
    // successful read.
    if (SUCCEEDED(status) && option != nullptr && IsUnsetText(*option) && PrepareDefaultFont())
        *option = m_defaultText.c_str();
    return status;
}

HRESULT CFeature_LogFont::LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                              const char** option)
{
    const HRESULT status = CFeature_PlugIn::LoadCurrentOptionEx(devmode, devmodeSize, option);
    if (SUCCEEDED(status) && option != nullptr && IsUnsetText(*option) && PrepareDefaultFont())
        *option = m_defaultText.c_str();
    return status;
}

HRESULT CFeature_LogFont::StoreCurrentOption(const char* option, DWORD* result)
{
    if (IsUnsetText(option) && PrepareDefaultFont())
        option = m_defaultText.c_str();
    return CFeature_PlugIn::StoreCurrentOption(option, result);
}

HRESULT CFeature_LogFont::StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize,
                                               BOOL resolveConflicts,
                                               const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                               DWORD* pairsWritten, DWORD* result)
{
    // Only the first pair is examined, and a null option in it counts as unset.
    if (pairs == nullptr || pairCount == 0 || !IsUnsetText(pairs[0].pszOption) ||
        !PrepareDefaultFont())
        return CFeature_PlugIn::StoreCurrentOptionEx(devmode, devmodeSize, resolveConflicts, pairs,
                                                     pairCount, pairsWritten, result);
    // The caller's pairs stay as they are: the first is replaced in a copy.
    std::vector<PRINT_FEATURE_OPTION> replaced(pairs, pairs + pairCount);
    replaced[0].pszOption = m_defaultText.c_str();
    return CFeature_PlugIn::StoreCurrentOptionEx(devmode, devmodeSize, resolveConflicts,
                                                 replaced.data(), pairCount, pairsWritten, result);
}

HRESULT CFeature_LogFont::LoadCurrentOptionBytes(BYTE* buffer, DWORD* size)
{
    // Taken before the base call, which overwrites *size with the number of bytes read.
    const DWORD capacity = size != nullptr ? *size : 0;
    const HRESULT status = CFeature_PlugIn::LoadCurrentOptionBytes(buffer, size);
    // The smaller of the two sizes keeps the scan inside the caller's buffer whatever size the
    // base class reports.
    if (SUCCEEDED(status) && buffer != nullptr && size != nullptr &&
        IsAllZero(buffer, std::min(*size, capacity)) && PrepareDefaultFont())
        std::memcpy(buffer, m_defaultRecord.data(), std::min(capacity, kRecordSize));
    return status;
}

HRESULT CFeature_LogFont::StoreCurrentOptionBytes(const BYTE* data, DWORD size)
{
    if (!IsAllZero(data, size) || !PrepareDefaultFont())
        return CFeature_PlugIn::StoreCurrentOptionBytes(data, size);
    // The copy has the caller's size: 40 gives the first 40 bytes of the default record, 100 gives
    // all 92 and 8 zeros.
    std::vector<BYTE> record(size, 0);
    std::memcpy(record.data(), m_defaultRecord.data(), std::min(size, kRecordSize));
    return CFeature_PlugIn::StoreCurrentOptionBytes(record.data(), size);
}

} // namespace Qvpf
