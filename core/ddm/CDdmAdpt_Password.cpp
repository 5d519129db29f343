// The password adapters: the protected form read and written, and the write-only items.
#include "core/ddm/CDdmAdpt_Password.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "core/util/HexText.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Gives access to eight password features through two sets of data items. An item number leads
// through PasswordItemFeature to the feature name under which the option is read or written. The
// protected set passes the text through ScrambleToBase64 on a read and Base64ToUnscramble on a
// write, while the write-only set stores what it is given and reads back empty. Both compute their
// buffer sizes from MaxLength, which keeps its answers per item until the settings change.
struct PasswordRow
{
    DdmItemId protectedItem; // read and written scrambled
    DdmItemId writeOnlyItem; // written as given
    const char* feature;
};

// One row serves both adapters. The columns must stay in step with kProtectedItems and
// kWriteOnlyItems below, which are what the adapters list as theirs.
constexpr PasswordRow kPasswords[] = {
    {1858, 29185, "MailboxPassword"},
    {5159, 29186, "SecurePrintPasscode"},
    {5160, 29187, "JobOwnerNamePassword_Admin"},
    {5161, 29188, "JobOwnerNamePassword_User"},
    {5175, 29189, "JobOwnerNamePassword_Popup"},
    {5181, 29190, "BillingIDPassword_Admin"},
    {5182, 29191, "BillingIDPassword_User"},
    {5185, 29192, "BillingIDPassword_Popup"},
};

constexpr DdmItemId kProtectedItems[] = {1858, 5159, 5160, 5161, 5175, 5181, 5182, 5185};
constexpr DdmItemId kWriteOnlyItems[] = {29185, 29186, 29187, 29188, 29189, 29190, 29191, 29192};

// A byte size that a 32-bit size cannot hold counts as none.
uint32_t SizeOrZero(uint64_t bytes)
{
    // A plain cast would wrap around: 4294967295 bytes are kept, while 4294967296 become 0 by this
    // test.
    return bytes <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(bytes) : 0;
}

} // namespace

const char* PasswordItemFeature(DdmItemId item)
{
    const auto row = std::find_if(std::begin(kPasswords), std::end(kPasswords), [&](const auto& r) {
        return r.protectedItem == item || r.writeOnlyItem == item;
    });
    return row != std::end(kPasswords) ? row->feature : nullptr;
}

// A missing length is kept as well, as an empty optional, so the attribute is not asked for again
// at each size query.
std::optional<uint64_t> CDdmAdpt_PasswordItems::MaxLength(DdmItemId item)
{
    auto& lengths = m_maxLengths.Current(Owner());
    if (const auto kept = lengths.find(item); kept != lengths.end())
        return kept->second;
    std::optional<uint64_t> length;
    const char* feature = PasswordItemFeature(item);
    std::vector<std::string> values;
    // The sign is tested before the conversion to an unsigned type, where a negative length would
    // turn into a huge one.
    if (feature != nullptr && Owner().GetFeatureAttribute(feature, "*MaxLength:", values) == S_OK &&
        !values.empty() && StringToLong(values.front()) >= 0)
        length = static_cast<uint64_t>(StringToLong(values.front()));
    // Only password items are kept: sixteen at most.
    if (feature != nullptr)
        lengths.emplace(item, length);
    return length;
}

// Calls the GetItemInfo of the derived adapter and halves its bytes, since a UTF-16 unit takes
// two. The type may be null if the caller does not want it.
uint32_t CDdmAdpt_PasswordItems::GetItemSize(DdmItemId item, DdmValueType* type)
{
    const char* feature = nullptr;
    DdmValueKind kind = DdmValueKind::String;
    uint32_t size = 0;
    (void)GetItemInfo(item, feature, kind, size);
    if (type != nullptr)
        *type = DdmValueType::String;
    return size / 2;
}

// --- Protected form ---

CDdmAdpt_Password::CDdmAdpt_Password(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_PasswordItems(owner, kind, size, kProtectedItems)
{}

bool CDdmAdpt_Password::GetItemInfo(DdmItemId item, const char*& feature, DdmValueKind& kind,
                                    uint32_t& size)
{
    feature = "";
    kind = DdmValueKind::String;
    // The Base64 length of the longest plain text, and the terminator.
    const std::optional<uint64_t> length = MaxLength(item);
    // Base64 turns each started group of three bytes into four characters. For a length of 8, (8 +
    // 2) / 3 is 3, giving 12 characters, 13 with the terminator and 26 bytes.
    size = length ? SizeOrZero(2 * (4 * ((*length + 2) / 3) + 1)) : 0;
    return true;
}

// On a failed read the caller's text is left as it was.
HRESULT CDdmAdpt_Password::GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          std::u16string& text)
{
    std::string_view plain;
    if (const HRESULT status = ReadOption(devmode, devmodeSize, PasswordItemFeature(item), plain);
        FAILED(status))
        return status;
    text = Utf8ToWide(ScrambleToBase64(std::string(plain)));
    return S_OK;
}

HRESULT CDdmAdpt_Password::SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          const std::u16string& text)
{
    const std::string plain = Base64ToUnscramble(WideToUtf8(text));
    // Tells a failed decoding from a wanted clearing: an empty result is accepted only if the
    // given text was empty too.
    if (plain.empty() && !text.empty())
        return E_FAIL;
    return WriteOption(devmode, devmodeSize, PasswordItemFeature(item), plain.c_str());
}

// --- Write-only ---

CDdmAdpt_PasswordWithEncrypting::CDdmAdpt_PasswordWithEncrypting(IDeviceModelMgr& owner,
                                                                 DdmValueKind kind, uint32_t size)
    : CDdmAdpt_PasswordItems(owner, kind, size, kWriteOnlyItems)
{}

bool CDdmAdpt_PasswordWithEncrypting::GetItemInfo(DdmItemId item, const char*& feature,
                                                  DdmValueKind& kind, uint32_t& size)
{
    feature = "";
    kind = DdmValueKind::String;
    const std::optional<uint64_t> length = MaxLength(item);
    // The text travels unencoded here, so a length of 8 needs 9 characters with the terminator, or
    // 18 bytes.
    size = length ? SizeOrZero(2 * (*length + 1)) : 0;
    return true;
}

HRESULT CDdmAdpt_PasswordWithEncrypting::GetItemWString(DEVMODEW*, DWORD, DdmItemId,
                                                        std::u16string& text)
{
    // Never read back through an item.
    text.clear();
    return S_OK;
}

HRESULT CDdmAdpt_PasswordWithEncrypting::SetItemWString(DEVMODEW* devmode, DWORD devmodeSize,
                                                        DdmItemId item, const std::u16string& text)
{
    // An empty text cannot clear a password.
    if (text.empty())
        return S_OK;
    const char* feature = PasswordItemFeature(item);
    // An item outside the table has a null feature, which is replaced by an empty name before the
    // call.
    return WriteOption(devmode, devmodeSize, feature != nullptr ? feature : "",
                       WideToUtf8(text).c_str());
}

} // namespace Qvpf
