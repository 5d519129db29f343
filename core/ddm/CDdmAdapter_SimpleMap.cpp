// The description-mapped adapter.
#include "core/ddm/CDdmAdapter_SimpleMap.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/util/MessageText.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Height to pitch and family: the part of both LOGFONTs before the face name.
constexpr size_t kFontHeaderSize = offsetof(LOGFONTW, lfFaceName);
// Both font records must lay out everything before the face name alike: five 32-bit fields and
// eight single bytes, 28 bytes in all. The ANSI operations depend on this, since they convert that
// part with one memcpy in either direction and treat only the name as text.
static_assert(kFontHeaderSize == offsetof(LOGFONTA, lfFaceName));

// Font values are LOGFONTs; a description's larger size is still bounded.
constexpr uint32_t kMaxFontValueSize = 4096;

// A face name ends at its first zero or at the end of its field; room is kept for a zero.
template <typename Char>
std::basic_string<Char> FaceName(const Char (&field)[LF_FACESIZE])
{
    // The search stops at the end of the field, so a name that fills all LF_FACESIZE elements
    // without a zero is taken whole and nothing behind it is read.
    return std::basic_string<Char>(field, std::find(field, field + LF_FACESIZE, Char{0}));
}

} // namespace

// The base gets no real kind or size because both differ from item to item here; each operation
// looks them up in the table instead.
CDdmAdapter_SimpleMap::CDdmAdapter_SimpleMap(IDeviceModelMgr& owner, CDdmFeature& table)
    : CDdmAdapter(owner, DdmValueKind::PerItem, 0), m_table(table)
{}

void CDdmAdapter_SimpleMap::GetItemList(std::vector<DdmItemId>& items)
{
    m_table.GetItemNumbers(items, DdmValueKind::PerItem);
}

bool CDdmAdapter_SimpleMap::GetItemInfo(DdmItemId item, const char*& feature, DdmValueKind& kind,
                                        uint32_t& size)
{
    return m_table.GetItemFeature(item, feature, kind, size);
}

// An unknown item answers 0 and leaves `*type` untouched, so the type means something only when
// the returned size is not 0.
uint32_t CDdmAdapter_SimpleMap::GetItemSize(DdmItemId item, DdmValueType* type)
{
    DdmFeatureEntry entry;
    if (!Entry(item, entry))
        return 0;
    DdmValueType answer = DdmValueType::Integer;
    uint32_t answerSize = 4;
    switch (entry.kind) {
    case DdmValueKind::Enumerated:
    case DdmValueKind::Integer:
        break;
    case DdmValueKind::String:
        answer = DdmValueType::String;
        // The table counts bytes of wide text while a String size is counted in characters, so an
        // entry of 64 bytes answers 32.
        answerSize = entry.size / 2;
        break;
    case DdmValueKind::Font:
        answer = DdmValueType::Font;
        // Callers are told the ANSI record's size whatever size the description gives; the stored
        // value itself is a LOGFONTW.
        answerSize = sizeof(LOGFONTA);
        break;
    case DdmValueKind::PerItem:
        return 0;
    }
    if (type != nullptr)
        *type = answer;
    return answerSize;
}

bool CDdmAdapter_SimpleMap::GetItemValues(DdmItemId item, std::vector<int32_t>& values)
{
    // Collected apart from the caller's list, so a failed lookup adds nothing and a successful one
    // goes behind what is already there.
    std::vector<int32_t> found;
    if (!m_table.GetItemValues(item, found))
        return false;
    values.insert(values.end(), found.begin(), found.end());
    return true;
}

HRESULT CDdmAdapter_SimpleMap::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          int32_t value)
{
    DdmFeatureEntry entry;
    if (!Entry(item, entry))
        return E_FAIL;
    std::string option;
    if (entry.kind == DdmValueKind::Enumerated) {
        if (!m_table.OptionForValue(item, value, option))
            return E_FAIL;
    } else if (entry.kind == DdmValueKind::Integer) {
        option = IntToString(value);
    } else {
        // String and Font items have no integer form and are refused before anything is written.
        return E_FAIL;
    }
    return WriteOption(devmode, devmodeSize, entry.feature, option.c_str());
}

HRESULT CDdmAdapter_SimpleMap::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          int32_t* value)
{
    DdmFeatureEntry entry;
    // The order of the tests matters: the entry's kind and size hold something only once Entry has
    // succeeded.
    if (value == nullptr || !Entry(item, entry) ||
        (entry.kind != DdmValueKind::Enumerated && entry.kind != DdmValueKind::Integer) ||
        entry.size >= 5)
        return E_FAIL;
    std::string_view option;
    const HRESULT status = ReadOption(devmode, devmodeSize, entry.feature, option);
    if (FAILED(status) || option.empty())
        return status;
    if (entry.kind == DdmValueKind::Integer) {
        *value = StringToLong(option);
        return status;
    }
    // The lookup fills a local first, so an option the table has no number for fails without
    // changing `*value`.
    int32_t number = 0;
    if (!m_table.ValueForOption(item, std::string(option), number))
        return E_FAIL;
    *value = number;
    return status;
}

HRESULT CDdmAdapter_SimpleMap::GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                              std::u16string& text)
{
    DdmFeatureEntry entry;
    if (!Entry(item, entry))
        return E_FAIL;
    std::string_view option;
    const HRESULT status = ReadOption(devmode, devmodeSize, entry.feature, option);
    // The kind is not checked: an Integer item gives its decimal text and an Enumerated one its
    // option name. `text` is replaced only when the read succeeded.
    if (SUCCEEDED(status))
        text = Utf8ToWide(std::string(option));
    return status;
}

HRESULT CDdmAdapter_SimpleMap::SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                              const std::u16string& text)
{
    DdmFeatureEntry entry;
    if (!Entry(item, entry))
        return E_FAIL;
    const std::string option = WideToUtf8(text);
    // An empty result for text that was not empty counts as a failed conversion, which keeps it
    // from being written as an empty option. Text that is empty to begin with passes and is
    // written as such.
    if (option.empty() && !text.empty())
        return E_FAIL;
    return WriteOption(devmode, devmodeSize, entry.feature, option.c_str());
}

// This goes through the virtual GetItemInfo, so the operations here and outside callers see the
// same entry, and an override of that method would change them all.
bool CDdmAdapter_SimpleMap::Entry(DdmItemId item, DdmFeatureEntry& entry)
{
    return GetItemInfo(item, entry.feature, entry.kind, entry.size);
}

// The limit keeps a size from the description from deciding alone how large the font buffers
// become. There is no lower limit, because the callers pad their buffers to a full record.
bool CDdmAdapter_SimpleMap::FontItem(DdmItemId item, const char*& feature, DWORD& bytes)
{
    DdmFeatureEntry entry;
    if (!Entry(item, entry) || entry.kind != DdmValueKind::Font || entry.size > kMaxFontValueSize)
        return false;
    feature = entry.feature;
    bytes = entry.size;
    return true;
}

HRESULT CDdmAdapter_SimpleMap::SetItemFontW(DdmItemId item, const LOGFONTW& font)
{
    const char* feature = nullptr;
    DWORD bytes = 0;
    if (!FontItem(item, feature, bytes))
        return E_FAIL;
    // A description may give the value more bytes than the record has: those are zero.
    std::vector<BYTE> value(std::max<size_t>(bytes, sizeof(LOGFONTW)));
    // The buffer holds at least a whole record, so this copy fits even when the item is smaller.
    // With an item of 60 bytes the buffer has 92 and only the first 60 are handed on; with 100
    // bytes, 8 zeros follow the record.
    std::memcpy(value.data(), &font, sizeof(LOGFONTW));
    return Owner().SetCurrentOptionBytes(feature, value.data(), bytes);
}

HRESULT CDdmAdapter_SimpleMap::SetItemFontA(DdmItemId item, const LOGFONTA& font)
{
    LOGFONTW wide{};
    std::memcpy(&wide, &font, kFontHeaderSize);
    std::u16string face = AnsiToWide(FaceName(font.lfFaceName));
    (void)TruncateWideString(face, LF_FACESIZE - 1);
    // At most LF_FACESIZE - 1 units are copied into a zeroed record, so the name keeps its closing
    // zero.
    std::copy(face.begin(), face.end(), wide.lfFaceName);
    return SetItemFontW(item, wide);
}

HRESULT CDdmAdapter_SimpleMap::GetItemFontW(DdmItemId item, LOGFONTW* font)
{
    const char* feature = nullptr;
    DWORD bytes = 0;
    if (font == nullptr || !FontItem(item, feature, bytes))
        return E_FAIL;
    // The value is read whole; the record is its start.
    std::vector<BYTE> value(std::max<size_t>(bytes, sizeof(LOGFONTW)));
    // The buffer starts zeroed and is never smaller than a record, so for a shorter item the copy
    // below stays inside it and the rest of the font comes out as zeros.
    const HRESULT status = Owner().GetCurrentOptionBytes(feature, value.data(), &bytes);
    if (SUCCEEDED(status))
        std::memcpy(font, value.data(), sizeof(LOGFONTW));
    return status;
}

HRESULT CDdmAdapter_SimpleMap::GetItemFontA(DdmItemId item, LOGFONTA* font)
{
    LOGFONTW wide{};
    if (font == nullptr || FAILED(GetItemFontW(item, &wide)))
        return E_FAIL;
    *font = LOGFONTA{};
    std::memcpy(font, &wide, kFontHeaderSize);
    // Whole characters only: shorten the wide name until its ANSI form leaves room for a zero.
    std::u16string face = FaceName(wide.lfFaceName);
    std::string ansi = WideToAnsi(face);
    // In a double-byte code page a name of 20 two-byte characters takes 40 bytes; dropping one at
    // a time ends at 15 characters, 30 bytes, because 16 would need 32 and leave no room for the
    // zero.
    while (ansi.size() > LF_FACESIZE - 1) {
        // Clearing the name when it can't be shortened further is what guarantees that the loop
        // ends.
        if (face.size() <= 1 || !TruncateWideString(face, face.size() - 1))
            face.clear();
        ansi = WideToAnsi(face);
    }
    std::copy(ansi.begin(), ansi.end(), font->lfFaceName);
    return S_OK;
}

} // namespace Qvpf
