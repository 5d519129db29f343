// OBJECT IDENTIFIERs: syntax, character comparison, counts, front and index operations.
#include <gtest/gtest.h>

#include <string>

#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsString.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "tests/devmgmt/snmp/PmsTestSupport.h"

using namespace NPmsTest;

// The factory refuses malformed text and returns null, whereas set_from_text stores whatever it
// gets and leaves the judgement to is_valid. Code that fills an object through the setter has to
// ask is_valid itself.
TEST(CPmsObjectIdTest, SyntaxIsCheckedByTheFactoryOnly)
{
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},        {"1.0.3", true}, {"0", true},     {"1.3.6.1.4294967296", true},
        {"1.3.06", false}, {".1.3", false}, {"1.3.", false}, {"1..3", false},
        {"1.a", false},    {" 1.3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t err = 0;
        Owned<CPmsObjectId> oid(pms_create_oid(c.text, &err));
        EXPECT_EQ(oid != nullptr, c.valid);
        EXPECT_EQ(err, c.valid ? kPmsOk : kPmsBadArgument);
        Owned<CPmsObjectId> raw = make_oid("");
        ASSERT_EQ(raw->set_from_text(c.text), kPmsOk);
        EXPECT_EQ(raw->is_valid(), c.valid);
    }
    // A null text gives an empty identifier and not an error, and the error pointer may be null as
    // well.
    Owned<CPmsObjectId> empty(pms_create_oid(nullptr, nullptr));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size(), 0u);
}

// The result describes the first identifier as seen from the second. It must not be used for the
// order in which agents return rows, where 9 comes before 10.
TEST(CPmsObjectIdTest, CompareGoesByCharacters)
{
    const struct
    {
        const char* oid;
        const char* text;
        int32_t result;
    } cases[] = {
        {"1.3.6.1", "1.3.6.1.2", kPmsOidPrefixOfOther},
        {"1.3.6.1.2", "1.3.6.1", kPmsOidOtherIsPrefix},
        {"1.3.6.10", "1.3.6.1", kPmsOidAfter},
        {"1.3.6.1", "1.3.6.10", kPmsOidBefore},
        {"1.10", "1.9", kPmsOidBefore}, // the contract: not numeric order
        {"1.2", "1.2", kPmsOidEqual},
        {"", "", kPmsOidEqual},
        {"", "1", kPmsOidBefore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.oid) + " vs " + c.text);
        Owned<CPmsObjectId> oid = make_oid(c.oid);
        // Starting from 1 shows that a successful comparison writes the error variable and does
        // not just leave it alone.
        int32_t err = 1;
        EXPECT_EQ(oid->compare_text(c.text, &err), c.result);
        EXPECT_EQ(err, kPmsOk);
        Owned<CPmsObjectId> other = make_oid(c.text);
        EXPECT_EQ(oid->compare(other.get(), nullptr), c.result);
    }
    Owned<CPmsObjectId> oid = make_oid("1");
    int32_t err = 0;
    // The error variable has to be read to recognise a failed comparison, since the result is a
    // plain number like the others.
    EXPECT_EQ(oid->compare_text(nullptr, &err), -1);
    EXPECT_EQ(err, kPmsBadArgument);
}

TEST(CPmsObjectIdTest, ElementsAndCounts)
{
    Owned<CPmsObjectId> oid = make_oid("1.3.6");
    int32_t err = 0;
    EXPECT_EQ(oid->element(2, &err), 6u);
    // 0xFFFFFFFF is also a legal sub-identifier, as the 4294967295 appended below shows, so only
    // the error code tells a missing element from a real one.
    EXPECT_EQ(oid->element(3, &err), 0xFFFFFFFFu);
    EXPECT_EQ(err, kPmsOutOfRange);
    Owned<CPmsObjectId> empty = make_oid("");
    EXPECT_EQ(empty->element(0, &err), 0xFFFFFFFFu);
    EXPECT_EQ(err, kPmsEmptyOid);

    ASSERT_EQ(oid->append_subid(4294967295u), kPmsOk);
    EXPECT_EQ(oid->element(3, nullptr), 4294967295u);
    EXPECT_EQ(oid->size(), 4u);
    // 4294967296 is 2 to the power of 32. The text keeps it, but read as a 32-bit element it wraps
    // to 0.
    Owned<CPmsObjectId> wrapped = make_oid("1.4294967296");
    EXPECT_EQ(wrapped->element(1, nullptr), 0u);

    // The whole identifier is replaced by the one number; nothing of 1.3.6.4294967295 remains.
    ASSERT_EQ(oid->set_uint32(77), kPmsOk);
    EXPECT_STREQ(oid->text(), "77");
    EXPECT_EQ(oid->get_uint32(nullptr), 77u);
    EXPECT_EQ(empty->get_uint32(&err), 0u);

    // append_oid, append_text and their counts.
    Owned<CPmsObjectId> tail = make_oid("5.6");
    // Appending to an empty identifier puts no dot in front, and appending an empty text adds
    // neither a dot nor an element, so the count stays at 4.
    ASSERT_EQ(empty->append_oid(tail.get()), kPmsOk);
    ASSERT_EQ(empty->append_text("7.8"), kPmsOk);
    ASSERT_EQ(empty->append_text(""), kPmsOk);
    EXPECT_STREQ(empty->text(), "5.6.7.8");
    EXPECT_EQ(empty->size(), 4u);
    // Source and destination are the same object here. The text must be complete before it is
    // changed, or the copy would read from a buffer that is being rewritten; 4 elements become 8.
    ASSERT_EQ(empty->append_oid(empty.get()), kPmsOk);
    EXPECT_STREQ(empty->text(), "5.6.7.8.5.6.7.8");
    EXPECT_EQ(empty->size(), 8u);
    EXPECT_EQ(empty->append_oid(nullptr), kPmsBadArgument);
}

TEST(CPmsObjectIdTest, StripPrefixRemovesOnlyARealPrefix)
{
    Owned<CPmsObjectId> oid = make_oid("1.3.6.1.2.1.25.3.5.1.1.7");
    ASSERT_EQ(oid->strip_prefix_text("1.3.6.1.2.1.25.3.5.1.1"), kPmsOk);
    EXPECT_STREQ(oid->text(), "7");
    EXPECT_EQ(oid->size(), 1u);

    Owned<CPmsObjectId> other = make_oid("1.3.6.1.2.1.25.3.5.1.2.7");
    // The two names part at the last element of the prefix, 1 against 2. A refused strip leaves
    // the identifier untouched.
    EXPECT_EQ(other->strip_prefix_text("1.3.6.1.2.1.25.3.5.1.1"), kPmsBadArgument);
    EXPECT_STREQ(other->text(), "1.3.6.1.2.1.25.3.5.1.2.7");
    // Stripping the whole name is allowed and leaves the empty identifier.
    EXPECT_EQ(other->strip_prefix_text("1.3.6.1.2.1.25.3.5.1.2.7"), kPmsOk);
    EXPECT_STREQ(other->text(), "");
    EXPECT_EQ(other->strip_prefix_text(nullptr), kPmsBadArgument);
}

TEST(CPmsObjectIdTest, EraseRemovesOneSeparatingDot)
{
    const struct
    {
        const char* oid;
        uint64_t position, count;
        int32_t status;
        const char* left;
    } cases[] = {
        {"1.2.3.4", 1, 1, kPmsOk, "1.3.4"},
        {"1.2.3.4", 2, 5, kPmsOk, "1.2"},
        {"1.2.3.4", 0, 2, kPmsOk, "3.4"},
        {"1.2.3.4", 0, 4, kPmsOk, ""},
        {"1.2.3.4", 4, 1, kPmsBadArgument, "1.2.3.4"},
        {"", 0, 1, kPmsBadArgument, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.oid) + " " + std::to_string(c.position));
        Owned<CPmsObjectId> oid = make_oid(c.oid);
        (void)oid->size();
        EXPECT_EQ(oid->erase(c.position, c.count), c.status);
        EXPECT_STREQ(oid->text(), c.left);
        Owned<CPmsObjectId> recount = make_oid(c.left);
        // The size was also asked before the erase, so a count remembered from then would differ
        // from that of a newly made identifier if the erase did not bring it up to date.
        EXPECT_EQ(oid->size(), recount->size());
    }
}

TEST(CPmsObjectIdTest, TakingFromTheFront)
{
    Owned<CPmsObjectId> oid = make_oid("1.2.3");
    int32_t err = 1;
    // The part taken is a new object owned by the caller, and the source keeps the rest. Taking
    // everything leaves the source empty.
    Owned<CPmsObjectId> all(oid->take_front_oid(3, &err));
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all->text(), "1.2.3");
    EXPECT_STREQ(oid->text(), "");

    oid = make_oid("1.2.3");
    Owned<CPmsObjectId> two(oid->take_front_oid(2, &err));
    EXPECT_STREQ(two->text(), "1.2");
    EXPECT_STREQ(oid->text(), "3");

    oid = make_oid("10.20.30");
    // Taking nothing is a success that gives an empty identifier, not a null pointer.
    Owned<CPmsObjectId> none(oid->take_front_oid(0, &err));
    EXPECT_STREQ(none->text(), "");
    EXPECT_STREQ(oid->text(), "10.20.30");

    EXPECT_EQ(oid->pop_front_subid(&err), 10u);
    EXPECT_EQ(err, kPmsOk);
    // The three elements leave in turn: 10 as a number, 20 as text and then 30, after which one
    // more pop finds the identifier empty.
    Owned<CPmsOctetBuffer> text(oid->take_front_text(1, &err));
    EXPECT_STREQ(text->text(), "20");
    EXPECT_STREQ(oid->text(), "30");
    (void)oid->pop_front_subid(&err);
    EXPECT_EQ(oid->pop_front_subid(&err), 0xFFFFFFFFu);
    EXPECT_EQ(err, kPmsEmptyOid);
}

TEST(CPmsObjectIdTest, IndexFormOfAnOid)
{
    const struct
    {
        const char* source;
        int32_t status;
        const char* value;
    } cases[] = {
        {"3.1.2.3", kPmsOk, "1.2.3"},
        {"3.1.2", kPmsOutOfRange, nullptr},
        {"4.1.2", kPmsNotIndex, nullptr},
        {"0", kPmsOk, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Owned<CPmsObjectId> source = make_oid(c.source);
        // The 9 makes sure that the result of "0" is really an empty identifier written over the
        // old content.
        Owned<CPmsObjectId> value = make_oid("9");
        EXPECT_EQ(value->from_index(source.get(), 0, kPmsAllSubIds), c.status);
        if (c.value != nullptr) {
            EXPECT_STREQ(value->text(), c.value);
        }
    }
    Owned<CPmsObjectId> value = make_oid("1.2.3");
    Owned<CPmsObjectId> index = make_oid("");
    ASSERT_EQ(index->set_from_index_value(value.get(), 0), kPmsOk);
    EXPECT_STREQ(index->text(), "3.1.2.3");
    // Three elements and their count make 4. The flag 1 leaves the count out, so the length is 3.
    EXPECT_EQ(value->index_length(0), 4u);
    EXPECT_EQ(value->index_length(1), 3u);

    // A row name of a string and an integer, taken apart again.
    Owned<CPmsObjectId> row = make_oid("1.3.6");
    ASSERT_EQ(row->append_index_text("abc", kPmsOctetString, 0), kPmsOk);
    ASSERT_EQ(row->append_index_text("42", kPmsInteger, 0), kPmsOk);
    EXPECT_STREQ(row->text(), "1.3.6.3.97.98.99.42");
    ASSERT_EQ(row->strip_prefix_text("1.3.6"), kPmsOk);
    int32_t err = 1;
    // Decoding uses up the elements it reads, four here, so the next part of the row name is at
    // the front afterwards. The parts have to be decoded in the order in which they were appended.
    Owned<IPmsValue> name(row->decode_index(kPmsOctetString, 0, kPmsAllSubIds, &err));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(text_of(*name), "abc");
    EXPECT_STREQ(row->text(), "42");
    Owned<IPmsValue> number(row->index_value(kPmsInteger, 0, &err));
    EXPECT_EQ(number->get_int32(nullptr), 42);
    EXPECT_EQ(row->append_index_text(nullptr, kPmsInteger, 0), kPmsBadArgument);
    EXPECT_EQ(row->append_index_text("1", kPmsCounter64Type, 0), kPmsUnsupported);
}

TEST(CPmsStringTest, TakesCapacityClassesAndBuffersCompare)
{
    CPmsString text;
    EXPECT_EQ(text.capacity(), 0u);
    text.assign(std::string(64, 'x').c_str());
    // The capacity includes the closing zero: 64 characters need 65 bytes and take the next class
    // of 128, while 63 need exactly 64. A shorter text assigned later does not shrink the buffer.
    EXPECT_EQ(text.capacity(), 128u);
    text.assign(std::string(63, 'x').c_str());
    EXPECT_EQ(text.capacity(), 128u); // fits in place
    CPmsString small(std::string(63, 'y').c_str());
    EXPECT_EQ(small.capacity(), 64u);
    small.append('z');
    EXPECT_EQ(small.capacity(), 128u);
    EXPECT_EQ(small.length(), 64u);
    CPmsString large(std::string(2000, 'y').c_str());
    // At this length there are no classes any more: 2000 characters and the zero give exactly
    // 2001.
    EXPECT_EQ(large.capacity(), 2001u);
    // Erasing everything gives the buffer back and does not just shorten the text.
    large.erase(0, kPmsNoPosition);
    EXPECT_EQ(large.capacity(), 0u);
    EXPECT_TRUE(large.is_empty());
    CPmsString dotted("1.2.3");
    // The dots are at 1 and 3, and the search from 2 finds the second. The closing zero is not
    // part of the text, so looking for character 0 finds nothing.
    EXPECT_EQ(dotted.find('.', 2), 3u);
    EXPECT_EQ(dotted.find('.', 5), kPmsNoPosition);
    EXPECT_EQ(dotted.find(0, 0), kPmsNoPosition);
    EXPECT_EQ(dotted.compare("1.2.4"), -1);
    EXPECT_EQ(dotted.compare("\xff"), -1); // unsigned bytes

    Owned<CPmsOctetBuffer> buffer(CPmsOctetBuffer::create());
    EXPECT_TRUE(buffer->equals(nullptr, 0));
    ASSERT_EQ(buffer->set_text("ab"), kPmsOk);
    // The length is part of the comparison: zero bytes of "ab" are not equal to a buffer of two,
    // while an unfilled buffer equals a null pointer of length zero.
    EXPECT_FALSE(buffer->equals("ab", 0));
    EXPECT_TRUE(buffer->equals_text("ab"));
    ASSERT_EQ(buffer->append_text("c"), kPmsOk);
    EXPECT_STREQ(buffer->text(), "abc");
}
