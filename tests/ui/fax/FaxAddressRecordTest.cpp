// The document's copy of the fax library's cover-sheet record: one block, byte for byte, with
// null pointers, a destination list and strings that do not end.
#include "ui/fax/FaxAddressRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ByteDiff.h"

namespace {

using namespace Qvpf;

// The record is a plain byte array with no promise of pointer alignment, so pointers go in and out
// by memcpy.
void PutPointer(BYTE* record, size_t at, const void* pointer)
{
    std::memcpy(record + at, &pointer, sizeof(pointer));
}

// The copy's block starts with the record, so the library's offsets serve for the copy as well.
const char16_t* PointerIn(const FaxCoverSheetData& copy, size_t at)
{
    const char16_t* pointer = nullptr;
    std::memcpy(&pointer, copy.block.get() + at, sizeof(pointer));
    return pointer;
}

TEST(FaxAddressRecordTest, CopyIsOneBlockOfTheRecordAndItsStringsInPointerOrder)
{
    // The literal's own NUL is the closing empty entry, which makes 11 characters. The entries are
    // separate literals because \0 followed by 03 would be read as one octal escape.
    const char16_t list[] = u"0311\0"
                            u"0322\0"; // two entries, the closing empty one
    const char16_t comment[] = u"Hi";
    const char16_t sender4[] = u"5";
    // The last byte given lies after the seven head bytes. The copy must hold 0 there, which shows
    // that the filler is not carried over.
    BYTE record[kFaxAddressRecordSize] = {1, 0, 0, 0, 1, 1, 1, 0xEE};
    PutPointer(record, kFaxDestinationListAt, list);
    PutPointer(record, kFaxCommentAt, comment);
    PutPointer(record, kFaxSender4At, sender4);
    FaxCoverSheetData copy;
    ASSERT_TRUE(CopyFaxAddressRecord(record, copy));
    // 72 + the list (4 + 1 + 4 + 1 + 1 characters) + "Hi" and its NUL + "5" and its NUL.
    ASSERT_EQ(copy.size, 72u + 2 * (11 + 3 + 2));
    const BYTE* b = copy.block.get();
    EXPECT_EQ(std::vector<BYTE>(b, b + 8), (std::vector<BYTE>{1, 0, 0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(PointerIn(copy, kFaxDestinationListAt), reinterpret_cast<const char16_t*>(b + 72));
    EXPECT_EQ(PointerIn(copy, kFaxCommentAt), reinterpret_cast<const char16_t*>(b + 72 + 22));
    EXPECT_EQ(PointerIn(copy, kFaxSender4At), reinterpret_cast<const char16_t*>(b + 72 + 28));
    for (const size_t at :
         {kFaxDestinationTextAt, kFaxSender1At, kFaxSender2At, kFaxSender5At, kFaxSender3At})
        EXPECT_EQ(PointerIn(copy, at), nullptr) << at;
    const std::u16string tail(reinterpret_cast<const char16_t*>(b + 72), 16);
    EXPECT_EQ(tail, std::u16string(u"0311\0"
                                   u"0322\0\0"
                                   u"Hi\0"
                                   u"5\0",
                                   16));
    EXPECT_EQ(copy.CoverWanted(), 1u);
    EXPECT_EQ(copy.List(), (std::vector<std::u16string>{u"0311", u"0322"}));
    EXPECT_EQ(copy.Text(kFaxCommentAt), u"Hi");
    EXPECT_EQ(copy.Text(kFaxSender1At), u"");
}

TEST(FaxAddressRecordTest, NullRecordEmptyListAndUnendedStrings)
{
    FaxCoverSheetData copy;
    // A null record is no failure: the call succeeds and leaves an empty copy.
    ASSERT_TRUE(CopyFaxAddressRecord(nullptr, copy));
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.CoverWanted(), 0u);

    BYTE record[kFaxAddressRecordSize] = {};
    // A list of no entries is a single NUL here, so it adds 2 bytes and not 4.
    const char16_t empty[] = u"";
    PutPointer(record, kFaxDestinationListAt, empty);
    ASSERT_TRUE(CopyFaxAddressRecord(record, copy));
    EXPECT_EQ(copy.size, 72u + 2);
    EXPECT_TRUE(copy.List().empty());

    // A comment that never ends is cut at the bound, and ends in the copy.
    std::vector<char16_t> endless(kMaxFaxRecordText + 100, u'x');
    PutPointer(record, kFaxCommentAt, endless.data());
    ASSERT_TRUE(CopyFaxAddressRecord(record, copy));
    EXPECT_EQ(copy.Text(kFaxCommentAt).size(), kMaxFaxRecordText);
    // The empty list is still in the record and adds its 2 bytes; the cut comment adds the bound
    // plus a NUL.
    EXPECT_EQ(copy.size, 72u + 2 + 2 * (kMaxFaxRecordText + 1));
}

TEST(FaxAddressRecordTest, SplitStopsAtTheEmptyEntry)
{
    const struct
    {
        std::u16string list;
        std::vector<std::u16string> entries;
    } cases[] = {
        {std::u16string(u"", 0), {}},
        {std::u16string(u"\0", 1), {}},
        {std::u16string(u"a\0b\0c\0\0", 7), {u"a", u"b", u"c"}},
        {std::u16string(u"a\0\0b\0", 5), {u"a"}},
        {std::u16string(u"tail", 4), {u"tail"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SplitFaxMultiString(cases[i].list), cases[i].entries);
    }
}

} // namespace
