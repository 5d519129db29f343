// The fax library's cover-sheet record, its device record, and the owned copy the document
// keeps of what the library filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

// The 72-byte record as the library fills it: seven bytes, a padding byte, then eight pointers
// to wide strings (any may be null).
inline constexpr size_t kFaxAddressRecordSize = 72;
inline constexpr size_t kFaxCoverWantedAt = 0; // unsigned 32-bit, non-zero: a cover sheet
inline constexpr size_t kFaxCoverPaperAt = 4;  // 0 A4, 1 Letter
inline constexpr size_t kFaxDestinationKindAt = 5;
inline constexpr size_t kFaxSenderWantedAt = 6;
inline constexpr size_t kFaxRecordHeadBytes = 7; // copied as they are
inline constexpr size_t kFaxDestinationListAt = 8;
inline constexpr size_t kFaxDestinationTextAt = 16;
inline constexpr size_t kFaxCommentAt = 24;
inline constexpr size_t kFaxSender1At = 32;
inline constexpr size_t kFaxSender2At = 40;
inline constexpr size_t kFaxSender5At = 48; // drawn after its label
inline constexpr size_t kFaxSender4At = 56; // drawn after its label
inline constexpr size_t kFaxSender3At = 64;
inline constexpr size_t kFaxPointerCount = 8;
static_assert(sizeof(const char16_t*) == 8);
static_assert(kFaxSender3At + 8 == kFaxAddressRecordSize);

inline constexpr uint8_t kFaxPaperA4 = 0;
inline constexpr uint8_t kFaxPaperLetter = 1;
inline constexpr uint8_t kFaxDestinationList = 1;
inline constexpr uint8_t kFaxDestinationText = 2;

// The library's strings are outside input: each is read up to its NUL but no further than this
// many characters (the list counts as one string with its closing empty entry), and is cut there.
inline constexpr size_t kMaxFaxRecordText = 25712;

// The 40-byte record StartDocFaxEx3 is given: byte 4 the accounting popup answer for "Form",
// then pointers to the wide values of "*SysObjectID:", "*DFaxExDLL:", "*AddResoDLL:" and the
// layout resource module.
inline constexpr size_t kFaxDeviceRecordSize = 40;
inline constexpr size_t kFaxDeviceAccountingAt = 4;
inline constexpr size_t kFaxDeviceSysObjectIdAt = 8;
inline constexpr size_t kFaxDeviceExLibraryAt = 16;
inline constexpr size_t kFaxDeviceResourceLibraryAt = 24;
inline constexpr size_t kFaxDeviceLayoutModuleAt = 32;

// The document's copy of a filled record: one owned block, the 72-byte record (pointers
// redirected into the block) followed by its strings in pointer order; `size` is the block's
// byte count. Empty when nothing was copied.
struct FaxCoverSheetData
{
    std::unique_ptr<BYTE[]> block;
    uint32_t size = 0;

    [[nodiscard]] bool Empty() const { return block == nullptr; }
    // The record's bytes and strings; 0 or empty without a record.
    [[nodiscard]] uint32_t CoverWanted() const;
    [[nodiscard]] uint8_t Byte(size_t at) const;
    [[nodiscard]] std::u16string Text(size_t pointerAt) const;
    // The destination list's entries up to its closing empty one.
    [[nodiscard]] std::vector<std::u16string> List() const;
};

// Frees the held block and empties the holder; an empty holder stays as it is.
void SafeDelete(FaxCoverSheetData& holder);

// Copies the library's record (null: nothing) with its strings into `holder`, replacing what it
// held; false (holder emptied) when the block cannot be allocated.
bool CopyFaxAddressRecord(const BYTE* record, FaxCoverSheetData& holder);

// The entries of a NUL-separated list ended by an empty entry (or by the end of the text).
[[nodiscard]] std::vector<std::u16string> SplitFaxMultiString(std::u16string_view list);

} // namespace Qvpf
