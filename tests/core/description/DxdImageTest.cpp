// Tests of the compiled description image: exact bytes, hashes, round trips and corrupt images.
#include "core/description/DxdImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/description/CDxdTree.h"
#include "tests/core/description/DescriptionTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ByteDiff.h"

namespace {

using namespace Qvpf;
using QvTest::CompileText;

// Pins the byte layout of compiled descriptions and checks which blocks the loader accepts. Small
// texts are compiled and compared with hand-written bytes, and the sample's image is sent through
// buffer, file and serializer and must come back unchanged. Damaged copies of good images are
// loaded and judged by HasTables, because the loaders return an image object for bad input too.
// FollowsImageRules states the layout rules a second time, and ValidateDxdImage must agree with it
// over many single-byte changes.
std::vector<uint8_t> BytesOf(const DxdImage& image)
{
    const auto bytes = image.Bytes();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    return {p, p + bytes.size()};
}

void ExpectBytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected)
{
    // A failed ASSERT leaves only this helper, so the calling test carries on after a mismatch.
    ASSERT_TRUE(QvTest::SameBytes(expected, actual));
}

std::vector<uint8_t> Reloaded(const std::vector<uint8_t>& bytes)
{
    // The loaded image is a temporary that lives until the end of this statement, long enough for
    // BytesOf to copy its block.
    return BytesOf(*LoadDxdImageBuffer(std::as_bytes(std::span(bytes))));
}

bool LoadsValid(const std::vector<uint8_t>& bytes)
{
    return LoadDxdImageBuffer(std::as_bytes(std::span(bytes)))->HasTables();
}

// Stores the low byte first whatever the host's byte order; at + 1 must lie inside the vector, as
// nothing here checks it.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(DxdImageTest, HashTakesBytesAsSigned)
{
    EXPECT_EQ(DxdHash("*Feature:"), 0x0C58);
    EXPECT_EQ(DxdHash("*Option:"), 0x85D5);
    // The expected values fit h = h * 137 + byte, cut to 16 bits. With signed bytes this gives -61
    // * 137 - 87 = -8444, which is 0xDF04; unsigned bytes would give 0x6904.
    EXPECT_EQ(DxdHash("\xC3\xA9"), 0xDF04);
    EXPECT_EQ(DxdHash("*Name:"), 0x3745);
    EXPECT_EQ(DxdHash("x"), 0x0078);
    EXPECT_EQ(DxdHash(""), 0);
}

TEST(DxdImageTest, EmptyDescriptionIs72Bytes)
{
    // The smallest valid image: 44 header bytes, two nodes of 12 and one offset table entry of 4
    // make 72. Entry 0 of the table holds the count itself, so a string count of 1 means that
    // there are no strings.
    const std::vector<uint8_t> expected = {
        0x00, 0x00,             // zero
        0x00, 0x00,             // reserved
        'B', 'D', 'X', 'D',     // magic
        0x00, 0x00, 0x00, 0x00, // stamp
        0x01, 0x00,             // format number
        0x2C, 0x00,             // header size 44
        0x48, 0x00, 0x00, 0x00, // total size 72
        0x02, 0x00, 0x00, 0x00, // node count 2
        0x01, 0x00,             // string count 1
        0x00, 0x00,             // reserved
        0x00, 0x00, 0x00, 0x00, // pool size 0
        0x2C, 0x00, 0x00, 0x00, // node table at 44
        0x44, 0x00, 0x00, 0x00, // offset table at 68
        0x48, 0x00, 0x00, 0x00, // pool at 72
        // node 0: no strings, node count
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
        // node 1: end of the empty top-level list
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
        0x00, // offset table entry 0: string count
    };
    ExpectBytes(CompileText("*% nothing but a comment\r\n"), expected);
    // Loading the hand-written bytes tests the loader without relying on what the builder
    // produced.
    ExpectBytes(Reloaded(expected), expected);
}

TEST(DxdImageTest, SingleEntryIs101Bytes)
{
    // The size is 44 + 3 * 12 + 3 * 4 + 9 = 101. The pool holds 7 bytes for the keyword and 2 for
    // the value, zero bytes included, and nothing is padded after it.
    const std::vector<uint8_t> expected = {
        0x00, 0x00,             // zero
        0x00, 0x00,             // reserved
        'B', 'D', 'X', 'D',     // magic
        0x00, 0x00, 0x00, 0x00, // stamp
        0x01, 0x00,             // format number
        0x2C, 0x00,             // header size 44
        0x65, 0x00, 0x00, 0x00, // total size 101
        0x03, 0x00, 0x00, 0x00, // node count 3
        0x03, 0x00,             // string count 3
        0x00, 0x00,             // reserved
        0x09, 0x00, 0x00, 0x00, // pool size 9
        0x2C, 0x00, 0x00, 0x00, // node table at 44
        0x50, 0x00, 0x00, 0x00, // offset table at 80
        0x5C, 0x00, 0x00, 0x00, // pool at 92
        // node 0: no strings, node count 3
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
        // node 1: keyword 1, value 2, keyword hash 0x3745, value hash 0x0078, no block
        0x01, 0x00, 0x02, 0x00, 0x45, 0x37, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00,
        // node 2: end of the top-level list
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
        0x00,                               // offset table entry 0: string count
        0x00, 0x00, 0x00, 0x00,             // string 1 at pool offset 0
        0x07, 0x00, 0x00, 0x00,             // string 2 at pool offset 7
        '*', 'N', 'a', 'm', 'e', ':', 0x00, // string 1
        'x', 0x00,                          // string 2
    };
    ExpectBytes(CompileText("*Name: x\r\n"), expected);
    ExpectBytes(Reloaded(expected), expected);
}

// Entries: F {A, B {}}, Name A. Strings: *Feature: *Name: *Option: A B F.
const char kStructureText[] =
    "*Feature: F\r\n{\r\n*Option: A\r\n*Option: B\r\n{\r\n}\r\n}\r\n*Name: A\r\n";

TEST(DxdImageTest, ListsLieBreadthFirstWithSharedStrings)
{
    // Strings are numbered with the sorted keywords first and the values after them, not in text
    // order, and the A used twice is stored once. The pool takes 10 + 7 + 9 + 3 * 2 = 32 bytes,
    // and the whole block 44 + 8 * 12 + 7 * 4 + 32 = 200.
    const std::vector<uint8_t> bytes = CompileText(kStructureText);
    const DxdImage image(bytes);
    ASSERT_TRUE(image.HasTables());
    EXPECT_EQ(image.NodeCount(), 8u);
    EXPECT_EQ(image.StringCount(), 7u);
    EXPECT_EQ(image.Header().poolSize, 32u);
    EXPECT_EQ(image.Header().totalSize, 200u);
    const struct
    {
        uint16_t keyword, value;
        uint32_t firstChild;
    } nodes[] = {
        {0, 0, 8}, // node 0: the node count
        {1, 6, 4}, // *Feature: F, block at 4
        {2, 4, 0}, // *Name: A
        {0, 0, 0}, // end of the top level
        {3, 4, 0}, // *Option: A
        {3, 5, 7}, // *Option: B, its empty block is the end node 7
        {0, 0, 0}, // end of F's block
        {0, 0, 0}, // end of B's block
    };
    for (uint32_t i = 0; i < std::size(nodes); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(image.KeywordIndex(i), nodes[i].keyword);
        EXPECT_EQ(image.ValueIndex(i), nodes[i].value);
        EXPECT_EQ(image.FirstChild(i), nodes[i].firstChild);
        // End nodes and node 0 have keyword index 0, for which there is no string to hash.
        if (nodes[i].keyword != 0) {
            EXPECT_EQ(image.KeywordHash(i), DxdHash(image.KeywordOf(i)));
            EXPECT_EQ(image.ValueHash(i), DxdHash(image.ValueOf(i)));
        }
    }
    EXPECT_STREQ(image.String(1), "*Feature:");
    EXPECT_STREQ(image.String(4), "A");
    EXPECT_STREQ(image.String(6), "F");
    // Index 0 means no string and 7 is the first index past the table; both give null instead of
    // reading the pool.
    EXPECT_EQ(image.String(0), nullptr);
    EXPECT_EQ(image.String(7), nullptr);
}

TEST(DxdImageTest, MoreStringsThanSixteenBitIndexesAreRefused)
{
    // The keyword and 65533 values are the most an image can index.
    CDxdTree tree;
    // The loop adds kDxdMaxStrings - 1 distinct values, which together with the shared keyword
    // fill the limit exactly. The count of 65535 below is one higher because it includes table
    // entry 0.
    for (size_t i = 0; i + 1 < kDxdMaxStrings; ++i)
        tree.AddEntry("*Feature:", std::to_string(i));
    const std::unique_ptr<DxdImage> full = BuildDxdImage(tree);
    ASSERT_TRUE(full->HasTables());
    EXPECT_EQ(full->StringCount(), 65535u);
    // The tree itself takes the extra entry; the limit is enforced when the image is built. One
    // more string would make the count 65536, which a 16-bit field would hold as 0.
    tree.AddEntry("*Feature:", "one too many");
    EXPECT_THROW((void)BuildDxdImage(tree), std::invalid_argument);
}

TEST(DxdImageTest, RoundTripsThroughBufferFileAndSerializer)
{
    Qvpf::CDxdTree tree(QvTest::SampleDescriptionFiles()[0]);
    for (size_t i = 1; i < QvTest::SampleDescriptionFiles().size(); ++i)
        tree.Load(QvTest::SampleDescriptionFiles()[i]);
    const std::unique_ptr<DxdImage> built = BuildDxdImage(tree);
    const std::vector<uint8_t> bytes = BytesOf(*built);
    ASSERT_TRUE(built->HasTables());
    ExpectBytes(Reloaded(bytes), bytes);

    // The view is given an explicit length because the image contains zero bytes, at which a plain
    // C string would end.
    const std::u16string path = QvTest::WriteDescriptionFile(
        u"cache.dxdc", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ExpectBytes(BytesOf(*LoadDxdImageFile(path)), bytes);

    DWORD size = 0;
    // A null buffer asks for the size only: the call succeeds and stores the number of bytes
    // needed.
    ASSERT_TRUE(SerializeDxdImage(*built, nullptr, &size));
    EXPECT_EQ(size, bytes.size());
    std::vector<uint8_t> out(size + 10, 0xEE);
    // One byte too few must be refused, not filled with a cut image.
    DWORD capacity = size - 1;
    EXPECT_FALSE(SerializeDxdImage(*built, out.data(), &capacity));
    // The last argument is the capacity on the way in and the written size on the way out. The ten
    // spare bytes make the two differ, so the check below shows that the value was replaced.
    capacity = static_cast<DWORD>(out.size());
    ASSERT_TRUE(SerializeDxdImage(*built, out.data(), &capacity));
    EXPECT_EQ(capacity, size);
    out.resize(size);
    ExpectBytes(out, bytes);
    EXPECT_FALSE(SerializeDxdImage(*built, out.data(), nullptr));
}

TEST(DxdImageTest, InvalidImageHasOnlyItsHeader)
{
    const std::unique_ptr<DxdImage> image = LoadDxdImageFile(u"C:\\drv\\none.dxdc");
    EXPECT_FALSE(image->HasTables());
    EXPECT_EQ(image->NodeCount(), 0u);
    // An invalid image still gives a block of 44 bytes, all zero but for the stamp at offset 8 and
    // the total size at 16. Even the magic and the header size field stay zero.
    std::vector<uint8_t> expected(44, 0);
    PutU32(expected, 8, 0xFFFFFFFF);
    PutU32(expected, 16, 44);
    ExpectBytes(BytesOf(*image), expected);
}

TEST(DxdImageTest, CorruptImagesLoadAsInvalid)
{
    const std::vector<uint8_t> good = CompileText(kStructureText);
    // Without this check the cases below could all pass merely because the starting image was
    // refused.
    ASSERT_TRUE(LoadsValid(good));
    // Gives the byte offset of a node's field: 0 keyword, 2 value, 4 keyword hash, 6 value hash, 8
    // block list. For example node(2, 6) is 44 + 24 + 6 = 74, the value hash of *Name: A.
    auto node = [](uint32_t i, size_t field) { return 44 + 12 * size_t{i} + field; };
    // The fixed offsets belong to kStructureText: its offset table begins at 140 and its pool at
    // 168. Some cases read such an offset from a single byte, as b[40] does, which works only
    // while the value is below 256. A change to the text means working these numbers out again.
    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> corrupt;
    } cases[] = {
        {"one byte short", [](auto& b) { b.pop_back(); }},
        {"one byte more", [](auto& b) { b.push_back(0); }},
        {"total size not the block size", [](auto& b) { PutU32(b, 16, 201); }},
        {"node table not after the header", [](auto& b) { PutU32(b, 32, 48); }},
        {"node count disagrees with node 0", [&](auto& b) { PutU32(b, node(0, 8), 9); }},
        {"string count disagrees with its table", [](auto& b) { PutU16(b, 140, 6); }},
        // 12 times 2^30 is 0 in 32 bits: the sums must not wrap.
        {"node count past the block",
         [&](auto& b) {
             // Both copies of the node count change together, so comparing them finds nothing. In
             // 32 bits the table would still seem to take 12 * 8 = 96 bytes, and only wider sums
             // show that it runs past the block.
             PutU32(b, 20, 8 + 0x40000000);
             PutU32(b, node(0, 8), 8 + 0x40000000);
         }},
        {"keyword index past the strings", [&](auto& b) { PutU16(b, node(2, 0), 7); }},
        {"value index past the strings", [&](auto& b) { PutU16(b, node(2, 2), 7); }},
        {"entry without a value string", [&](auto& b) { PutU16(b, node(2, 2), 0); }},
        {"block list at its own node", [&](auto& b) { PutU32(b, node(1, 8), 1); }},
        {"block list before its node", [&](auto& b) { PutU32(b, node(5, 8), 4); }},
        {"block list past the table", [&](auto& b) { PutU32(b, node(5, 8), 8); }},
        {"two entries share a block list", [&](auto& b) { PutU32(b, node(2, 8), 4); }},
        {"block lists overlap", [&](auto& b) { PutU32(b, node(2, 8), 5); }},
        {"string offset past the pool", [](auto& b) { PutU32(b, 140 + 4 * 6, 32); }},
        {"last string not terminated", [](auto& b) { b.back() = 'F'; }},
        // The pool against the nodes' hashes: a flipped letter, two strings run together, a
        // string moved by one byte, an entry's hash changed.
        {"a letter of the pool flipped", [](auto& b) { b[b[40] + 1] ^= 0x20; }},
        {"a string's zero byte overwritten",
         [](auto& b) { b[b[40] + std::strlen(reinterpret_cast<char*>(&b[b[40]]))] = 'x'; }},
        {"a string offset moved by one", [](auto& b) { PutU32(b, 140 + 4 * 2, b[140 + 8] + 1); }},
        {"an entry's value hash changed", [&](auto& b) { PutU16(b, node(2, 6), 0x1234); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.corrupt(bad);
        EXPECT_FALSE(LoadsValid(bad));
    }
    // Fields that are not checked leave the image valid.
    std::vector<uint8_t> otherMagic = good;
    PutU32(otherMagic, 4, 0x12345678);
    PutU16(otherMagic, 12, 7);
    EXPECT_TRUE(LoadsValid(otherMagic));
}

TEST(DxdImageTest, EveryTruncationIsInvalid)
{
    const std::vector<uint8_t> good = CompileText(kStructureText);
    // Starting at 0 includes blocks shorter than the header, whose fields cannot all be read.
    for (size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(LoadsValid(std::vector<uint8_t>(good.begin(), good.begin() + size)));
    }
}

TEST(DxdImageTest, CountsOfZeroAndShortFilesAreInvalid)
{
    // 44-byte header, no nodes, one string: consistent sizes, but no node 0.
    std::vector<uint8_t> noNodes(48, 0);
    PutU16(noNodes, 14, 44);
    PutU32(noNodes, 16, 48);
    PutU16(noNodes, 24, 1);
    PutU32(noNodes, 32, 44);
    PutU32(noNodes, 36, 44);
    PutU32(noNodes, 40, 48);
    PutU32(noNodes, 44, 1);
    EXPECT_FALSE(LoadsValid(noNodes));

    // A file of exactly the header size is never an image.
    const std::vector<uint8_t> good = CompileText("");
    const std::u16string path = QvTest::WriteDescriptionFile(
        u"short.dxdc", std::string_view(reinterpret_cast<const char*>(good.data()), 44));
    EXPECT_FALSE(LoadDxdImageFile(path)->HasTables());
}

// The image's rules one at a time, each over the whole block, as a plain statement to check the
// validator's single pass against.
bool FollowsImageRules(const std::vector<uint8_t>& b)
{
    // These readers do not check bounds, so each rule below must first establish that the bytes it
    // reads are inside the block.
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    if (b.size() < kDxdHeaderSize)
        return false;
    // The offsets are held in 64 bits so that the sums below cannot wrap for a huge count.
    const uint64_t nodeAt = u32(32), offsetAt = u32(36), poolAt = u32(40);
    const uint32_t nodeCount = u32(20), poolSize = u32(28);
    const uint16_t stringCount = u16(24);
    // The order of these conditions matters: node 0 and table entry 0 are read only once the sizes
    // match the block and both counts are known not to be zero.
    if (nodeAt != u16(14) || offsetAt != nodeAt + 12ull * nodeCount ||
        poolAt != offsetAt + 4ull * stringCount || u32(16) != poolAt + poolSize ||
        u32(16) != b.size() || nodeCount == 0 || stringCount == 0 ||
        u32(nodeAt + 8) != nodeCount || u16(offsetAt) != stringCount)
        return false;
    auto node = [&](uint32_t i, size_t field) { return nodeAt + 12 * size_t{i} + field; };
    for (uint32_t i = 1; i < nodeCount; ++i) {
        const uint16_t keyword = u16(node(i, 0)), value = u16(node(i, 2));
        const uint32_t child = u32(node(i, 8));
        // A node with keyword 0 ends a list and needs no value. Block lists must lie after their
        // owner, so following them always moves forward and cannot loop.
        if (keyword >= stringCount || (keyword != 0 && (value == 0 || value >= stringCount)) ||
            (child != 0 && (child <= i || child >= nodeCount)))
            return false;
    }
    // The final zero byte must be confirmed before strings are read by pointer below, or the last
    // one could run past the block.
    if (stringCount > 1 && (poolSize == 0 || b[poolAt + poolSize - 1] != 0))
        return false;
    std::vector<std::string> strings(stringCount);
    uint32_t at = 0;
    for (uint32_t i = 1; i < stringCount; ++i) {
        // Strings must be packed in index order with no gap or overlap, so each offset is the sum
        // of the lengths before it. For kStructureText these are 0, 10, 17, 26, 28 and 30, ending
        // at the pool size 32.
        if (u32(offsetAt + 4 * i) != at || at >= poolSize)
            return false;
        strings[i] = reinterpret_cast<const char*>(&b[poolAt + at]);
        at += static_cast<uint32_t>(strings[i].size()) + 1;
    }
    if (at != poolSize)
        return false;
    // Marks the nodes where a list begins: node 1 for the top level and the target of each entry's
    // block. A second mark on a node means that two entries claim the same list.
    std::vector<bool> starts(nodeCount, false);
    if (nodeCount > 1)
        starts[1] = true;
    for (uint32_t i = 1; i < nodeCount; ++i) {
        const uint16_t keyword = u16(node(i, 0));
        if (keyword == 0)
            continue;
        // The first pass over the nodes has checked both indexes, so they can be used here without
        // another test.
        if (u16(node(i, 4)) != DxdHash(strings[keyword]) ||
            u16(node(i, 6)) != DxdHash(strings[u16(node(i, 2))]))
            return false;
        if (const uint32_t child = u32(node(i, 8)); child != 0) {
            if (starts[child])
                return false;
            starts[child] = true;
        }
    }
    // A list stays open from its start to the next node with keyword 0, and no other list may
    // start while it is open. In kStructureText lists start at 1, 4 and 7 and end at 3, 6 and 7. A
    // start at 5 would fall inside the one opened at 4.
    bool inList = false;
    for (uint32_t i = 1; i < nodeCount; ++i) {
        if (starts[i] && inList)
            return false;
        inList = (inList || starts[i]) && u16(node(i, 0)) != 0;
    }
    return true;
}

TEST(DxdImageTest, ValidationAgreesWithTheRulesForDamagedBytes)
{
    // Every byte of a small image and a spread of the sample's, each changed three ways.
    const std::vector<uint8_t> small = CompileText(kStructureText);
    Qvpf::CDxdTree tree(QvTest::SampleDescriptionFiles()[0]);
    const std::vector<uint8_t> sample = BytesOf(*BuildDxdImage(tree));
    ASSERT_TRUE(FollowsImageRules(small));
    ASSERT_TRUE(FollowsImageRules(sample));
    size_t refused = 0;
    for (const std::vector<uint8_t>* good : {&small, &sample}) {
        // Tests at most 3000 positions: a 200-byte image gets step 1 and so every byte, while a
        // larger one is sampled evenly.
        const size_t step = good->size() / 3000 + 1;
        for (size_t at = 0; at < good->size(); at += step) {
            // The three masks change the lowest bit, the highest bit and all bits, giving both
            // near misses and large jumps in a field.
            for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
                std::vector<uint8_t> bad = *good;
                bad[at] ^= flip;
                const bool expected = FollowsImageRules(bad);
                refused += expected ? 0 : 1;
                // ADD_FAILURE does not stop the test, so one run reports each disagreement with
                // its position.
                if (ValidateDxdImage(bad) != expected)
                    ADD_FAILURE() << "byte " << at << " ^ " << int{flip} << " of "
                                  << good->size();
            }
        }
    }
    // Guards against agreement that proves nothing, as when both sides accept every damaged image.
    EXPECT_GT(refused, 0u);
}

} // namespace
