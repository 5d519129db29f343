// The job-data file's name from the job's record: the key's fields, the digit table the other
// plug-in writes by, and the names the create-job escape accepts.
#include "core/jobcontrol/CJobInfoFileName.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/JobDataWriter.h"

namespace {

using Qvpf::CJobInfoFileName;

// The record keeps the two pointers without copying the text, so the caller's strings must outlive
// it. The milliseconds, 0x1234, are no real time; their two different bytes show the byte order in
// the key.
JOB_INFO_1W Job(LPWSTR user, LPWSTR machine)
{
    JOB_INFO_1W job{};
    job.Submitted = {2026, 12, 3, 16, 9, 45, 30, 0x1234};
    job.pUserName = user;
    job.pMachineName = machine;
    return job;
}

// Reads 16-bit characters from the key, low byte first, and cuts at the first NUL. The test on i +
// 1 keeps a pair from reaching past the field; without a NUL, find gives npos and the whole field
// is returned.
std::u16string KeyText(const CJobInfoFileName& key, size_t offset, size_t bytes)
{
    std::u16string text;
    for (size_t i = offset; i + 1 < offset + bytes; i += 2)
        text += static_cast<char16_t>(key.Key()[i] | (key.Key()[i + 1] << 8));
    return text.substr(0, text.find(u'\0'));
}

} // namespace

TEST(CJobInfoFileNameTest, KeyHoldsTheTimeAndTheNamesEnds)
{
    std::u16string user = u"abcdeFGHIJKLMNOPQRSTUVWXY"; // 25: its last 20 count
    std::u16string machine = u"\\\\ABCDEFGHIJKLMNOP";   // 18: its first 15 count
    CJobInfoFileName key;
    EXPECT_EQ(key.SetFromJob(Job(user.data(), machine.data())), 0u);
    const auto& k = key.Key();
    // Year and milliseconds take two bytes each, low byte first: 2026 is 0x07EA, so EA 07. The
    // other fields take one byte each, nine in total.
    const uint8_t time[] = {0xEA, 0x07, 12, 16, 9, 45, 30, 0x34, 0x12}; // day of week left out
    for (size_t i = 0; i < std::size(time); ++i)
        EXPECT_EQ(k[i], time[i]) << "key byte " << i;
    // The user field is 42 bytes from offset 9, room for 20 characters and a NUL. It ends at 51,
    // where the machine field starts with 32 bytes for 15 characters and a NUL, so the key ends at
    // 83.
    EXPECT_EQ(KeyText(key, 9, 42), u"FGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(KeyText(key, 51, 32), u"\\\\ABCDEFGHIJKLM");
    EXPECT_EQ(k[9 + 40], 0) << "NUL after the user name";
    EXPECT_EQ(k[51 + 30], 0) << "NUL after the machine name";

    std::u16string name;
    ASSERT_EQ(key.GetFileName(name), 0u);
    // The test's own writer must reach the same name from the same record, or the two sides would
    // not meet at one file.
    EXPECT_EQ(name, QvTest::JobDataFileName(Job(user.data(), machine.data())));
    EXPECT_TRUE(Qvpf::IsJobDataFileName(name));
}

TEST(CJobInfoFileNameTest, NibblesGoThroughTheDigitTableOfTheOtherSide)
{
    JOB_INFO_1W job = Job(nullptr, nullptr); // missing names count as empty
    // These are not valid dates; they are chosen for their nibbles. Letters are written one step
    // low: B becomes A, C becomes B, E becomes D, F becomes E, and A becomes 0.
    job.Submitted.wMonth = 0x0A;
    job.Submitted.wDay = 0xFF;
    job.Submitted.wHour = 0xAB;
    job.Submitted.wMinute = 0x00;
    job.Submitted.wSecond = 0x9C;
    CJobInfoFileName key;
    ASSERT_EQ(key.SetFromJob(job), 0u);
    std::u16string name;
    ASSERT_EQ(key.GetFileName(name), 0u);
    // 83 key bytes give two digits each, 166, and the extension adds 4.
    ASSERT_EQ(name.size(), 170u);
    const struct
    {
        size_t keyByte;
        std::u16string_view text;
    } cases[] = {
        {0, u"D0"},              // 0xEA: 10 is written "0", not "A"
        {1, u"07"},  {2, u"00"}, // 0x0A, the same as 0x00
        {3, u"EE"},              // 0xFF: "F" is never written
        {4, u"0A"},              // 0xAB
        {5, u"00"},  {6, u"9B"}, // 0x9C
        {9, u"00"},              // no user name
        {82, u"00"},
    };
    // Key byte n sits at characters 2n and 2n + 1, so byte 6, 0x9C, is read at 12 and 13 as "9B".
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string_view(name).substr(2 * c.keyByte, 2), c.text)
            << "key byte " << c.keyByte;
    EXPECT_TRUE(name.ends_with(u".fif"));
}

TEST(CJobInfoFileNameTest, NoNameBeforeAKeyIsSet)
{
    const CJobInfoFileName key;
    std::u16string name = u"kept";
    // The call fails with E_FAIL and leaves the caller's string as it was.
    EXPECT_EQ(key.GetFileName(name), 0x80004005u);
    EXPECT_EQ(name, u"kept");
}

TEST(CJobInfoFileNameTest, OnlyNamesOfTheRulesFormAreJobDataFileNames)
{
    const std::u16string hex(166, u'0');
    // The check accepts F although the digit table never writes it. Two rows are one character
    // short or long; the other rejected names, except the empty one, keep the length of 170 and
    // fail on a character or the extension, both of which are case-sensitive.
    const struct
    {
        std::u16string name;
        bool accepted;
    } cases[] = {
        {hex + u".fif", true},
        {std::u16string(83, u'A') + std::u16string(83, u'F') + u".fif", true},
        {hex.substr(1) + u".fif", false},
        {hex + u"0.fif", false},
        {hex + u".FIF", false},
        {hex + u".exe", false},
        {u"..\\" + hex.substr(3) + u".fif", false},
        {u"C:" + hex.substr(2) + u".fif", false},
        {hex.substr(1) + u"G.fif", false},
        {hex.substr(1) + u"a.fif", false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Qvpf::IsJobDataFileName(c.name), c.accepted)
            << std::string(c.name.begin(), c.name.end());
}
