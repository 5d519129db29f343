// The owned copy of the fax library's cover-sheet record.
#include "ui/fax/FaxAddressRecord.h"

#include <cstring>
#include <new>

namespace Qvpf {

namespace {

// Turns the fax library's record, whose pointers lead to strings held elsewhere, into one
// self-contained block, and reads values back out of it. CopyFaxAddressRecord goes over this table
// twice: the first pass measures each string and sums the block's size, the second copies the
// strings behind the record and points its slots at the copies. Both passes have to count the same
// ends per string, or the copies would not fit the block. The readers rely on the terminators that
// the zero-filled block supplies.
constexpr size_t kPointerAt[kFaxPointerCount] = {
    kFaxDestinationListAt, kFaxDestinationTextAt, kFaxCommentAt, kFaxSender1At,
    kFaxSender2At,         kFaxSender5At,         kFaxSender4At, kFaxSender3At,
};

const char16_t* PointerAt(const BYTE* record, size_t at)
{
    const char16_t* pointer = nullptr;
    // Copied bytewise, so the record may have any alignment.
    std::memcpy(&pointer, record + at, sizeof(pointer));
    return pointer;
}

// The characters to copy of one string, without its end: up to its NUL (for the list, its
// closing empty entry), never past the bound.
size_t ReadLength(const char16_t* text, bool list)
{
    size_t n = 0;
    while (n < kMaxFaxRecordText) {
        // A plain string stops at its first NUL, a list at a NUL that stands first or follows
        // another. For the list "a", NUL, "b", NUL, NUL the answer is 4, which still counts the
        // NUL of "b".
        if (text[n] == 0 && (!list || n == 0 || text[n - 1] == 0))
            break;
        ++n;
    }
    return n;
}

} // namespace

uint32_t FaxCoverSheetData::CoverWanted() const
{
    uint32_t value = 0;
    if (block != nullptr)
        std::memcpy(&value, block.get() + kFaxCoverWantedAt, sizeof(value));
    return value;
}

uint8_t FaxCoverSheetData::Byte(size_t at) const
{
    return block != nullptr && at < kFaxRecordHeadBytes ? block[at] : 0;
}

std::u16string FaxCoverSheetData::Text(size_t pointerAt) const
{
    // Offsets 8 to 64 span the pointer slots, and the caller has to pass the start of one. For the
    // list's slot the text ends after the first entry; List reads them all.
    if (block == nullptr || pointerAt < kFaxDestinationListAt ||
        pointerAt > kFaxAddressRecordSize - 8)
        return {};
    const char16_t* text = PointerAt(block.get(), pointerAt);
    return text != nullptr ? std::u16string(text) : std::u16string();
}

std::vector<std::u16string> FaxCoverSheetData::List() const
{
    if (block == nullptr)
        return {};
    const char16_t* list = PointerAt(block.get(), kFaxDestinationListAt);
    if (list == nullptr)
        return {};
    size_t n = 0;
    while (list[n] != 0 || (n > 0 && list[n - 1] != 0))
        ++n;
    return SplitFaxMultiString({list, n});
}

void SafeDelete(FaxCoverSheetData& holder)
{
    holder.block.reset();
    holder.size = 0;
}

bool CopyFaxAddressRecord(const BYTE* record, FaxCoverSheetData& holder)
{
    // Frees the old block first, so a null record and a failed allocation both leave the holder
    // empty. The record must therefore not lie in that block.
    SafeDelete(holder);
    if (record == nullptr)
        return true;
    size_t lengths[kFaxPointerCount] = {};
    size_t size = kFaxAddressRecordSize;
    for (size_t i = 0; i < kFaxPointerCount; ++i) {
        const char16_t* text = PointerAt(record, kPointerAt[i]);
        if (text == nullptr)
            continue;
        const bool list = kPointerAt[i] == kFaxDestinationListAt;
        lengths[i] = ReadLength(text, list);
        // Its end: one NUL, the list two (its last entry's and the closing empty one).
        const size_t ends = list && lengths[i] > 0 ? 2 : 1;
        // Drops the last entry's NUL, which `ends` counts already: the measured 4 of "a", NUL,
        // "b", NUL, NUL becomes 3, and 3 + 2 characters take 10 bytes. A list cut at the bound may
        // end in text and then loses nothing.
        if (list && lengths[i] > 0 && text[lengths[i] - 1] == 0)
            lengths[i] -= 1;
        size += (lengths[i] + ends) * sizeof(char16_t);
    }
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]());
    if (block == nullptr)
        return false;
    // The padding byte and the slots of null pointers are not copied and stay zero, so they read
    // back as null.
    std::memcpy(block.get(), record, kFaxRecordHeadBytes);
    size_t at = kFaxAddressRecordSize;
    for (size_t i = 0; i < kFaxPointerCount; ++i) {
        const char16_t* text = PointerAt(record, kPointerAt[i]);
        if (text == nullptr)
            continue;
        const bool list = kPointerAt[i] == kFaxDestinationListAt;
        const char16_t* copy = reinterpret_cast<const char16_t*>(block.get() + at);
        std::memcpy(block.get() + kPointerAt[i], &copy, sizeof(copy));
        std::memcpy(block.get() + at, text, lengths[i] * sizeof(char16_t));
        // The block is zero-filled: its ends are already there.
        at += (lengths[i] + (list && lengths[i] > 0 ? 2 : 1)) * sizeof(char16_t);
    }
    // Moving the owner does not move the heap block, so the pointers written into it stay valid.
    holder.block = std::move(block);
    holder.size = static_cast<uint32_t>(size);
    return true;
}

std::vector<std::u16string> SplitFaxMultiString(std::u16string_view list)
{
    std::vector<std::u16string> entries;
    while (!list.empty() && list.front() != 0) {
        const size_t end = list.find(u'\0');
        entries.emplace_back(list.substr(0, end));
        // An entry that runs to the end of the text without a NUL is still kept, as the last one.
        if (end == std::u16string_view::npos)
            break;
        list.remove_prefix(end + 1);
    }
    return entries;
}

} // namespace Qvpf
