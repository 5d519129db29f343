// The public DEVMODE field adapters.
#include "core/ddm/CDdmAdpt_DevmodeField.h"

#include <algorithm>
#include <cstring>

namespace Qvpf {

namespace {

// Reads and writes fields of the public DEVMODE structure by byte offset. FieldAt chooses between
// the caller's block and the manager's own, checks that the field lies inside it and returns its
// address, or null, which the helpers turn into E_FAIL. Integer adapters give an offset directly
// or find it in small item-to-offset tables, while the text adapters copy fixed-length character
// arrays. The version and device-name adapters are read-only: their sets succeed and change
// nothing.
constexpr DdmItemId kFieldsItems[] = {6};
constexpr DdmItemId kFormNameItems[] = {19};
constexpr DdmItemId kPaperItems[] = {10, 9};
constexpr DdmItemId kResolutionItems[] = {20, 21};
constexpr DdmItemId kQualityAndResolutionItem = 14;
constexpr DdmItemId kQualityAndResolutionItems[] = {kQualityAndResolutionItem};

constexpr DdmItemId kDriverVersionItems[] = {3};
constexpr DdmItemId kSpecVersionItems[] = {2};
constexpr DdmItemId kDeviceNameItems[] = {1};

constexpr size_t kFormNameChars = sizeof(DEVMODEW::dmFormName) / sizeof(WCHAR);
constexpr size_t kDeviceNameChars = sizeof(DEVMODEW::dmDeviceName) / sizeof(WCHAR);

} // namespace

// Gives the address of a field only if all of its bytes lie inside the block, and null otherwise.
// The pointer goes straight into the block, so a write through it changes the settings at once.
// The helpers copy bytes with memcpy and so need no particular alignment of the block.
BYTE* CDdmAdpt_DevmodeField::FieldAt(DEVMODEW* devmode, DWORD devmodeSize, size_t offset,
                                     size_t bytes) const
{
    // No size is passed along for the manager's own block, so its limit starts open and is cut to
    // dmSize below. devmodeSize is ignored in that case.
    size_t reach = SIZE_MAX;
    if (devmode == nullptr) {
        devmode = Owner().GetPublicDevmode();
        if (devmode == nullptr)
            return nullptr;
    } else {
        reach = devmodeSize;
    }
    // dmSize lies at offset 68 and takes 2 bytes, so the block needs at least 70 bytes before its
    // declared size can be read without running past the end.
    constexpr size_t kSizeEnd = offsetof(DEVMODEW, dmSize) + sizeof(WORD);
    if (reach < kSizeEnd)
        return nullptr;
    auto* base = reinterpret_cast<BYTE*>(devmode);
    WORD declared = 0;
    std::memcpy(&declared, base + offsetof(DEVMODEW, dmSize), sizeof(declared));
    // The smaller of the two sizes counts. dmSize covers the public part only, so private driver
    // data behind it stays out of reach even when devmodeSize includes it.
    reach = std::min<size_t>(reach, declared);
    // dmFields, 4 bytes at offset 72, needs a reach of 76: with devmodeSize 220 but a declared
    // size of 74 the answer is null.
    return offset + bytes <= reach ? base + offset : nullptr;
}

// The type of value decides how many bytes are checked and copied, so it has to have the width of
// the DEVMODE field. On failure value keeps what it had.
template <typename T>
HRESULT CDdmAdpt_DevmodeField::ReadField(DEVMODEW* devmode, DWORD devmodeSize, size_t offset,
                                         T& value) const
{
    const BYTE* field = FieldAt(devmode, devmodeSize, offset, sizeof(T));
    if (field == nullptr)
        return E_FAIL;
    std::memcpy(&value, field, sizeof(T));
    return S_OK;
}

// T follows from the argument, so callers cast to the field's width first. An uncast int32_t at a
// 16-bit field would also overwrite the two bytes after it.
template <typename T>
HRESULT CDdmAdpt_DevmodeField::WriteField(DEVMODEW* devmode, DWORD devmodeSize, size_t offset,
                                          T value) const
{
    BYTE* field = FieldAt(devmode, devmodeSize, offset, sizeof(T));
    if (field == nullptr)
        return E_FAIL;
    std::memcpy(field, &value, sizeof(T));
    return S_OK;
}

// T sets both the width and the sign of the result: the bytes of 0xFFFC read as 65532 through
// uint16_t and as -4 through int16_t.
template <typename T>
HRESULT CDdmAdpt_DevmodeField::ReadItemField(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                             std::span<const ItemField> fields,
                                             int32_t* value) const
{
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const ItemField& f) { return f.item == item; });
    T read{};
    // The order matters: the table search is checked before field->offset is used. On any failure
    // the caller's value is left untouched.
    if (value == nullptr || field == fields.end() ||
        FAILED(ReadField(devmode, devmodeSize, field->offset, read)))
        return E_FAIL;
    *value = read;
    return S_OK;
}

template <typename T>
HRESULT CDdmAdpt_DevmodeField::WriteItemField(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                              std::span<const ItemField> fields,
                                              int32_t value) const
{
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const ItemField& f) { return f.item == item; });
    if (field == fields.end())
        return E_FAIL;
    // The cast keeps the low bits only; for a 16-bit T, 70000 is stored as 4464 (70000 - 65536).
    return WriteField(devmode, devmodeSize, field->offset, static_cast<T>(value));
}

HRESULT CDdmAdpt_DevmodeField::ReadTextField(DEVMODEW* devmode, DWORD devmodeSize, size_t offset,
                                             size_t chars, std::u16string& text) const
{
    const BYTE* field = FieldAt(devmode, devmodeSize, offset, chars * sizeof(WCHAR));
    if (field == nullptr)
        return E_FAIL;
    std::u16string read(chars, u'\0');
    std::memcpy(read.data(), field, chars * sizeof(WCHAR));
    // Cuts the text at the first terminator: "A4" followed by zeros gives length 2. Without a
    // terminator find returns npos, and the minimum keeps all the characters of the field instead.
    read.resize(std::min(read.find(u'\0'), chars));
    text = std::move(read);
    return S_OK;
}

// --- dmFields ---

CDdmAdpt_DMFields::CDdmAdpt_DMFields(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_DevmodeField(owner, kind, size, kFieldsItems)
{}

HRESULT CDdmAdpt_DMFields::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                      int32_t value)
{
    // The whole mask is replaced, not merged, so a caller who wants to add one bit has to read the
    // item first and write back the combined value.
    return WriteField(devmode, devmodeSize, offsetof(DEVMODEW, dmFields),
                      static_cast<DWORD>(value));
}

HRESULT CDdmAdpt_DMFields::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                      int32_t* value)
{
    DWORD fields = 0;
    // The mask passes through a signed integer with its bits unchanged, so a mask with bit 31 set
    // reads as a negative number and can be written back as it is.
    if (value == nullptr ||
        FAILED(ReadField(devmode, devmodeSize, offsetof(DEVMODEW, dmFields), fields)))
        return E_FAIL;
    *value = static_cast<int32_t>(fields);
    return S_OK;
}

// --- dmFormName ---

CDdmAdpt_FormName::CDdmAdpt_FormName(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_DevmodeField(owner, kind, size, kFormNameItems)
{}

HRESULT CDdmAdpt_FormName::GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                          std::u16string& text)
{
    return ReadTextField(devmode, devmodeSize, offsetof(DEVMODEW, dmFormName), kFormNameChars,
                         text);
}

HRESULT CDdmAdpt_FormName::SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                          const std::u16string& text)
{
    BYTE* field =
        FieldAt(devmode, devmodeSize, offsetof(DEVMODEW, dmFormName), sizeof(DEVMODEW::dmFormName));
    // The item holds 32 characters, the field 31 and its terminator.
    if (field == nullptr || text.size() >= kFormNameChars)
        return E_FAIL;
    // Starting from zeros supplies the terminator and clears what an earlier, longer name left
    // behind: "A4" is stored as two characters and thirty zeros.
    WCHAR name[kFormNameChars] = {};
    std::copy(text.begin(), text.end(), name);
    std::memcpy(field, name, sizeof(name));
    return S_OK;
}

// --- dmPaperWidth, dmPaperLength ---

namespace {

// The accessors read and write these rows as uint16_t, so each row has to name a two-byte field.
// The item is looked up by number, so the order of rows is free.
constexpr CDdmAdpt_DevmodeField::ItemField kPaperFields[] = {
    {10, offsetof(DEVMODEW, dmPaperWidth)},
    {9, offsetof(DEVMODEW, dmPaperLength)},
};
// Kept apart from the paper table because these fields are accessed as int16_t.
constexpr CDdmAdpt_DevmodeField::ItemField kResolutionFields[] = {
    {20, offsetof(DEVMODEW, dmPrintQuality)},
    {21, offsetof(DEVMODEW, dmYResolution)},
};

} // namespace

CDdmAdpt_PaperWidthLength::CDdmAdpt_PaperWidthLength(IDeviceModelMgr& owner, DdmValueKind kind,
                                                     uint32_t size)
    : CDdmAdpt_DevmodeField(owner, kind, size, kPaperItems)
{}

HRESULT CDdmAdpt_PaperWidthLength::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                              int32_t value)
{
    return WriteItemField<uint16_t>(devmode, devmodeSize, item, kPaperFields, value);
}

HRESULT CDdmAdpt_PaperWidthLength::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                              int32_t* value)
{
    // Read unsigned, so a stored 40000 comes back as 40000 and not as -25536.
    return ReadItemField<uint16_t>(devmode, devmodeSize, item, kPaperFields, value);
}

// --- dmPrintQuality, dmYResolution ---

CDdmAdpt_ResolutionPQYR::CDdmAdpt_ResolutionPQYR(IDeviceModelMgr& owner, DdmValueKind kind,
                                                 uint32_t size)
    : CDdmAdpt_DevmodeField(owner, kind, size, kResolutionItems)
{}

HRESULT CDdmAdpt_ResolutionPQYR::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                            int32_t value)
{
    return WriteItemField<int16_t>(devmode, devmodeSize, item, kResolutionFields, value);
}

HRESULT CDdmAdpt_ResolutionPQYR::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                            int32_t* value)
{
    // Read signed because dmPrintQuality may hold one of the negative DMRES constants, such as -4
    // for high quality, instead of a dots-per-inch figure.
    return ReadItemField<int16_t>(devmode, devmodeSize, item, kResolutionFields, value);
}

// --- dmPrintQuality and dmYResolution packed ---

CDdmAdpt_PrintQuality::CDdmAdpt_PrintQuality(IDeviceModelMgr& owner, DdmValueKind kind,
                                             uint32_t size)
    : CDdmAdpt_DevmodeField(owner, kind, size, kQualityAndResolutionItems)
{}

HRESULT CDdmAdpt_PrintQuality::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          int32_t value)
{
    if (item != kQualityAndResolutionItem)
        return E_FAIL;
    return WriteField(devmode, devmodeSize, offsetof(DEVMODEW, dmPrintQuality),
                      static_cast<int16_t>(value >> 16));
}

HRESULT CDdmAdpt_PrintQuality::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          int32_t* value)
{
    // Both fields are read signed and the quality goes into the upper half: 600 and 1200 give 600
    // * 65536 + 1200 = 39322800, while 600 and -1 give 39321599. The sum is formed in 64 bits
    // because -32768 in both fields would not fit into 32.
    int16_t quality = 0;
    int16_t resolution = 0;
    if (value == nullptr || item != kQualityAndResolutionItem ||
        FAILED(ReadField(devmode, devmodeSize, offsetof(DEVMODEW, dmPrintQuality), quality)) ||
        FAILED(ReadField(devmode, devmodeSize, offsetof(DEVMODEW, dmYResolution), resolution)))
        return E_FAIL;
    // A negative resolution borrows from the quality's half; the sum wraps to 32 bits.
    *value = static_cast<int32_t>(int64_t{quality} * 65536 + resolution);
    return S_OK;
}

// --- dmDriverVersion, dmSpecVersion ---

namespace {

constexpr CDdmAdpt_DevmodeField::ItemField kDriverVersionFields[] = {
    {3, offsetof(DEVMODEW, dmDriverVersion)},
};
constexpr CDdmAdpt_DevmodeField::ItemField kSpecVersionFields[] = {
    {2, offsetof(DEVMODEW, dmSpecVersion)},
};

} // namespace

// m_field is only a view, so the table passed in has to outlive the adapter. The tables used below
// are constants that last as long as the program.
CDdmAdpt_DevmodeWord::CDdmAdpt_DevmodeWord(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size,
                                           std::span<const DdmItemId> item,
                                           std::span<const ItemField> field)
    : CDdmAdpt_DevmodeField(owner, kind, size, item), m_field(field)
{}

HRESULT CDdmAdpt_DevmodeWord::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                         int32_t* value)
{
    // The version word is widened without a sign: 0x0401 reads as 1025.
    return ReadItemField<uint16_t>(devmode, devmodeSize, item, m_field, value);
}

HRESULT CDdmAdpt_DevmodeWord::SetItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t)
{
    // The caller gets success although the version word in the block stays as it is.
    return S_OK;
}

CDdmAdpt_DMDriverVersion::CDdmAdpt_DMDriverVersion(IDeviceModelMgr& owner, DdmValueKind kind,
                                                   uint32_t size)
    : CDdmAdpt_DevmodeWord(owner, kind, size, kDriverVersionItems, kDriverVersionFields)
{}

CDdmAdpt_SpecVersion::CDdmAdpt_SpecVersion(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_DevmodeWord(owner, kind, size, kSpecVersionItems, kSpecVersionFields)
{}

// --- dmDeviceName ---

CDdmAdpt_DeviceName::CDdmAdpt_DeviceName(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_DevmodeField(owner, kind, size, kDeviceNameItems)
{}

HRESULT CDdmAdpt_DeviceName::GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                            std::u16string& text)
{
    // Goes through the same bounded read as the form name, so a name that fills the field without
    // a terminator is returned whole.
    return ReadTextField(devmode, devmodeSize, offsetof(DEVMODEW, dmDeviceName), kDeviceNameChars,
                         text);
}

HRESULT CDdmAdpt_DeviceName::SetItemWString(DEVMODEW*, DWORD, DdmItemId, const std::u16string&)
{
    return S_OK;
}

} // namespace Qvpf
