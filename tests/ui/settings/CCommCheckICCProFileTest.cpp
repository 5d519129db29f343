// The colour-profile file check: the path's length against the feature's limit, files that are
// no plain file, and the header's signature, colour spaces and class in their order.
#include "ui/settings/CCommCheckICCProFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "platform/WinFile.h"
#include "tests/core/model/PaperTestManager.h"

namespace {

using namespace Qvpf;

// The name shared by SetLimit, which stores this feature's length limit, and Check, which hands it
// to the checker. The two must agree, or the limit set here is not the one looked up.
constexpr char kFeature[] = "ICMProfile";

// The defaults describe a file the check accepts with code 1, so a case names just what it
// changes. Cases fill the fields by position; reordering them would silently change the cases.
// Tags are four characters, trailing blanks included.
struct Header
{
    const char* deviceClass = "mntr";
    const char* colourSpace = "RGB ";
    const char* connectionSpace = "XYZ ";
    const char* signature = "acsp";
    // The whole file's length. 132 is accepted and 131 gives -3, so the default sits right on the
    // boundary.
    size_t size = 132;
};

std::string Bytes(const Header& header)
{
    std::string bytes(header.size, '\0');
    // Writes stop at the end of the buffer, so a header of size 0 can be built with the same four
    // calls.
    const auto put = [&](size_t at, const char* tag) {
        for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
            bytes[at + i] = tag[i];
    };
    put(12, header.deviceClass);
    put(16, header.colourSpace);
    put(20, header.connectionSpace);
    put(36, header.signature);
    return bytes;
}

void WriteFileBytes(const std::u16string& path, const std::string& bytes)
{
    // CREATE_ALWAYS empties an existing file, which matters because the cases reuse one path: the
    // 131-byte file follows a 132-byte one.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

class CCommCheckICCProFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // CreateDirectoryW fails on a directory that exists, so each test has to start without
        // this one.
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Profiles", nullptr));
        SetLimit("260");
    }
    void SetLimit(const char* limit)
    {
        manager.featureAttributes[std::string(kFeature) + "/*MaxLength:"] = {limit};
    }

    // The code of one check, and that acceptance goes with the codes 1 and 2.
    int32_t Check(const std::u16string& path)
    {
        const std::string feature = kFeature;
        CCommCheckICCProFile check(feature, path, manager);
        const bool accepted = check.CheckColorProfileFile();
        EXPECT_EQ(accepted, check.Result() == 1 || check.Result() == 2);
        return check.Result();
    }

    QvTest::CPaperTestMgr manager;
};

TEST_F(CCommCheckICCProFileTest, HeaderFieldsAreTestedInTheirOrder)
{
    // Code -6 stands for a wrong colour space and a wrong class alike, so single faults cannot
    // show the order. The combined cases do: class and connection space both wrong give -7, and a
    // wrong colour space on top turns that into -6.
    const struct
    {
        const char* name;
        Header header;
        int32_t code;
    } cases[] = {
        {"RGB monitor, XYZ", {}, 1},
        {"RGB scanner, Lab, nicc", {"scnr", "RGB ", "Lab ", "nicc"}, 2},
        {"CMYK monitor", {"mntr", "CMYK", "XYZ "}, -6},
        {"RGB printer", {"prtr"}, -6},
        {"connection space Luv", {"mntr", "RGB ", "Luv "}, -7},
        // The connection space before the class, the colour space before both.
        {"printer with Luv", {"prtr", "RGB ", "Luv "}, -7},
        {"CMYK printer with Luv", {"prtr", "CMYK", "Luv "}, -6},
        {"no signature", {"mntr", "RGB ", "XYZ ", "ACSP"}, -5},
        {"signature only", {"prtr", "GRAY", "Luv ", "acsp"}, -6},
        {"131 bytes", {.size = 131}, -3},
        {"empty file", {.size = 0}, -3},
        {"a longer file", {.size = 4096}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(u"C:\\Profiles\\p.icc", Bytes(c.header));
        EXPECT_EQ(Check(u"C:\\Profiles\\p.icc"), c.code);
    }
}

TEST_F(CCommCheckICCProFileTest, PathLengthCountsUtf8BytesAgainstTheLimit)
{
    // 3 UTF-8 bytes for each of the two characters of the name.
    const std::u16string wide = u"C:\\Profiles\\\u8272\u5f69.icc";
    WriteFileBytes(wide, Bytes({}));
    const std::string length = std::to_string(WideToUtf8(wide).size());
    // The path has 18 UTF-16 units. Its two wide characters take 3 bytes each instead of 1, hence
    // 22 bytes: limit 22 passes, 21 and 18 do not.
    ASSERT_EQ(WideToUtf8(wide).size(), wide.size() + 4);
    const struct
    {
        std::string limit;
        int32_t code;
    } cases[] = {
        {length, 1},
        {std::to_string(WideToUtf8(wide).size() - 1), -10},
        {std::to_string(wide.size()), -10}, // counting UTF-16 units would let it pass
        {"abc", -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        SetLimit(c.limit.c_str());
        EXPECT_EQ(Check(wide), c.code);
    }
    // The loop leaves "abc" as the limit, which refuses a path by itself; a usable limit makes the
    // empty path the reason for -10.
    SetLimit("260");
    EXPECT_EQ(Check(u""), -10);
    // Without a limit no path is vouched for.
    manager.featureAttributes.clear();
    EXPECT_EQ(Check(wide), -10);
}

TEST_F(CCommCheckICCProFileTest, WhatIsNoPlainFileCannotBeOpened)
{
    // SetUp's limit of 260 still holds, so none of these paths is refused for its length. The
    // second is the directory SetUp made.
    for (const char16_t* path : {u"C:\\Profiles\\missing.icc", u"C:\\Profiles",
                                 u"\\\\.\\pipe\\profile", u"\\\\.\\COM1", u"\\\\.\\C:"}) {
        SCOPED_TRACE(WideToUtf8(path));
        EXPECT_EQ(Check(path), -2);
    }
}

} // namespace
