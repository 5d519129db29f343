// Printer-data accessors: types, sizes, sub keys, outputs on failure, and the printer identity.
#include "core/util/PrinterData.h"

#include <gtest/gtest.h>

#include "platform/emu/EmuRpc.h"
#include "tests/core/util/PrinterFixture.h"

using namespace Qvpf;

namespace {

using PrinterDataTest = QvTest::CPrinterTest;

// A value written by the spooler call itself, to give the readers what another writer may leave.
void WriteRaw(HANDLE printer, const std::u16string& key, const std::u16string& name, DWORD type,
              std::vector<BYTE> bytes)
{
    // The key is the spooler's full one, so callers name PrinterDriverData themselves, where the
    // accessors take only a sub key. The spooler returns 0 for success.
    ASSERT_EQ(SetPrinterDataExW(printer, key.c_str(), name.c_str(), type, bytes.data(),
                                static_cast<DWORD>(bytes.size())),
              0u);
}

// Low byte first, as the spooler data holds UTF-16. No NUL is added, which lets tests store
// unterminated strings.
std::vector<BYTE> WideBytes(std::u16string_view text)
{
    std::vector<BYTE> bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
}

// Asking with no buffer makes the spooler report the needed size. The call's result is ignored
// because such a read fails by design whenever the value has any bytes.
DWORD StoredSize(HANDLE printer, const std::u16string& key, const std::u16string& name)
{
    DWORD type = 0, needed = 0;
    GetPrinterDataExW(printer, key.c_str(), name.c_str(), &type, nullptr, 0, &needed);
    return needed;
}

} // namespace

// The accessors put their key argument below PrinterDriverData, and an empty one means that key
// itself. The same value name in both places must not collide.
TEST_F(PrinterDataTest, StringsRoundTripInTheKeyAndItsSubKeys)
{
    ASSERT_TRUE(SetPrinterDataString(Printer(), u"", u"Name", u"value"));
    ASSERT_TRUE(SetPrinterDataString(Printer(), u"DriverSettings", u"Name", u"sub value"));
    EXPECT_EQ(StoredSize(Printer(), u"PrinterDriverData", u"Name"), 12u); // with the NUL
    // Nine characters and the NUL, at two bytes each.
    EXPECT_EQ(StoredSize(Printer(), u"PrinterDriverData\\DriverSettings", u"Name"), 20u);

    std::u16string value;
    ASSERT_TRUE(GetPrinterDataString(Printer(), u"", u"Name", value));
    EXPECT_EQ(value, u"value");
    ASSERT_TRUE(GetPrinterDataString(Printer(), u"DriverSettings", u"Name", value));
    EXPECT_EQ(value, u"sub value");
}

// A string's end comes from the stored size when no NUL is there: "abc" is stored as 6 bytes. The
// long text, 3002 bytes with its NUL, needs a larger buffer than a short one.
TEST_F(PrinterDataTest, StringReadsEndWithoutAStoredNulAndBeyondTheLocalBuffer)
{
    WriteRaw(Printer(), u"PrinterDriverData", u"NoNul", REG_SZ, WideBytes(u"abc"));
    const std::u16string large(1500, u'x'); // 3000 bytes
    ASSERT_TRUE(SetPrinterDataString(Printer(), u"", u"Large", large));

    std::u16string value;
    ASSERT_TRUE(GetPrinterDataString(Printer(), u"", u"NoNul", value));
    EXPECT_EQ(value, u"abc");
    ASSERT_TRUE(GetPrinterDataString(Printer(), u"", u"Large", value));
    EXPECT_EQ(value, large);
}

// Failure treats outputs in two ways: strings, numbers and sizes keep what the caller had, while
// lists and byte vectors come back empty. Callers who preset a default can rely on it only for the
// first group.
TEST_F(PrinterDataTest, ReadsOfTheWrongTypeOrMissingValuesLeaveTheOutput)
{
    ASSERT_TRUE(SetPrinterDataDword(Printer(), u"", u"Number", 5));
    ASSERT_TRUE(SetPrinterDataString(Printer(), u"", u"Text", u"t"));

    std::u16string text = u"kept";
    EXPECT_FALSE(GetPrinterDataString(Printer(), u"", u"Number", text));
    EXPECT_FALSE(GetPrinterDataString(Printer(), u"", u"Missing", text));
    EXPECT_FALSE(GetPrinterDataString(Printer(), u"NoSuchKey", u"Text", text));
    EXPECT_EQ(text, u"kept");

    DWORD number = 77;
    EXPECT_FALSE(GetPrinterDataDword(Printer(), u"", u"Missing", number));
    EXPECT_EQ(number, 77u);

    // The stored text takes 4 bytes and would fit, so the refusal is due to its type alone.
    DWORD size = 16;
    BYTE buffer[16] = {};
    EXPECT_FALSE(GetPrinterDataBinary(Printer(), u"", u"Text", size, buffer));
    EXPECT_EQ(size, 16u);

    std::vector<std::u16string> list = {u"old"};
    EXPECT_FALSE(GetPrinterDataMultiString(Printer(), u"", u"Text", list));
    EXPECT_TRUE(list.empty()); // emptied first
    std::vector<BYTE> bytes = {1};
    EXPECT_FALSE(GetPrinterDataBinaryVector(Printer(), u"", u"Text", bytes));
    EXPECT_TRUE(bytes.empty());
}

// The size decides, not the registry type, so REG_BINARY values are read as numbers too.
TEST_F(PrinterDataTest, DwordReadsAnyValueOfAtMostFourBytes)
{
    ASSERT_TRUE(SetPrinterDataDword(Printer(), u"", u"Dword", 0x12345678));
    WriteRaw(Printer(), u"PrinterDriverData", u"Short", REG_BINARY, {0x34, 0x12});
    WriteRaw(Printer(), u"PrinterDriverData", u"Long", REG_BINARY, {1, 2, 3, 4, 5});

    DWORD value = 0;
    ASSERT_TRUE(GetPrinterDataDword(Printer(), u"", u"Dword", value));
    EXPECT_EQ(value, 0x12345678u);
    // The variable still holds 0x12345678. Were only the two stored bytes copied over it, the
    // result would be 0x12341234, so the upper bytes must be cleared.
    ASSERT_TRUE(GetPrinterDataDword(Printer(), u"", u"Short", value));
    EXPECT_EQ(value, 0x1234u);
    value = 9;
    EXPECT_FALSE(GetPrinterDataDword(Printer(), u"", u"Long", value));
    EXPECT_EQ(value, 9u);
}

// An empty string is also the list's end mark, so it can't be stored as an entry: whatever follows
// it is lost on reading.
TEST_F(PrinterDataTest, MultiStringsRoundTripAndEndAtTheFirstEmptyString)
{
    std::vector<std::u16string> list;
    ASSERT_TRUE(SetPrinterDataMultiString(Printer(), u"Lists", u"Three", {u"a", u"bc", u"def"}));
    ASSERT_TRUE(GetPrinterDataMultiString(Printer(), u"Lists", u"Three", list));
    EXPECT_EQ(list, (std::vector<std::u16string>{u"a", u"bc", u"def"}));

    ASSERT_TRUE(SetPrinterDataMultiString(Printer(), u"Lists", u"Cut", {u"a", u"", u"b"}));
    ASSERT_TRUE(GetPrinterDataMultiString(Printer(), u"Lists", u"Cut", list));
    EXPECT_EQ(list, std::vector<std::u16string>{u"a"});

    ASSERT_TRUE(SetPrinterDataMultiString(Printer(), u"Lists", u"Empty", {}));
    // An empty list is stored as one NUL character.
    EXPECT_EQ(StoredSize(Printer(), u"PrinterDriverData\\Lists", u"Empty"), 2u);
    // The old entry must vanish: a successful read replaces the list and doesn't append to it.
    list = {u"old"};
    ASSERT_TRUE(GetPrinterDataMultiString(Printer(), u"Lists", u"Empty", list));
    EXPECT_TRUE(list.empty());
}

// The explicit 7 keeps the inner NUL and what follows it. With no final NULs stored, the second
// string has to end at the value's 14 bytes.
TEST_F(PrinterDataTest, MultiStringReadStaysInsideAValueWithoutItsFinalNuls)
{
    WriteRaw(Printer(), u"PrinterDriverData", u"Open", REG_MULTI_SZ,
             WideBytes(std::u16string(u"one\0two", 7)));
    std::vector<std::u16string> list;
    ASSERT_TRUE(GetPrinterDataMultiString(Printer(), u"", u"Open", list));
    EXPECT_EQ(list, (std::vector<std::u16string>{u"one", u"two"}));
}

// The size is the buffer's room on entry and, when that is too small, the needed size on return,
// so the same variable can be passed straight into a second call.
TEST_F(PrinterDataTest, BinaryReadReportsTheNeededSizeThenSucceeds)
{
    const std::vector<BYTE> data = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(SetPrinterDataBinary(Printer(), u"Blobs", u"Six", data));

    // The fill pattern would show a partial copy.
    BYTE buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    DWORD size = 4;
    EXPECT_FALSE(GetPrinterDataBinary(Printer(), u"Blobs", u"Six", size, buffer));
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(buffer[0], 0xEE); // nothing read

    ASSERT_TRUE(GetPrinterDataBinary(Printer(), u"Blobs", u"Six", size, buffer));
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 6), data);
    size = 8;
    ASSERT_TRUE(GetPrinterDataBinary(Printer(), u"Blobs", u"Six", size, buffer));
    // Success leaves the caller's room in place, not the 6 bytes stored. Code that needs the real
    // length should read into a vector.
    EXPECT_EQ(size, 8u); // unchanged

    std::vector<BYTE> vector;
    ASSERT_TRUE(GetPrinterDataBinaryVector(Printer(), u"Blobs", u"Six", vector));
    EXPECT_EQ(vector, data);
}

// An empty name, a null name and empty data are refused before anything can be stored. The Top
// variant takes no sub key and writes right below PrinterDriverData, where an empty key finds it
// again.
TEST_F(PrinterDataTest, BinaryWritesRefuseMissingNamesAndData)
{
    const BYTE data[2] = {7, 8};
    EXPECT_FALSE(SetPrinterDataBinary(Printer(), u"", u"", data));
    EXPECT_FALSE(SetPrinterDataBinary(Printer(), u"", u"Name", {}));
    EXPECT_FALSE(SetPrinterDataBinaryTop(Printer(), nullptr, data));
    // The pointer is valid here; the zero length alone causes the refusal.
    EXPECT_FALSE(SetPrinterDataBinaryTop(Printer(), u"Name", std::span<const BYTE>(data, 0)));

    ASSERT_TRUE(SetPrinterDataBinaryTop(Printer(), u"Top", data));
    std::vector<BYTE> vector;
    ASSERT_TRUE(GetPrinterDataBinaryVector(Printer(), u"", u"Top", vector));
    EXPECT_EQ(vector, (std::vector<BYTE>{7, 8}));

    // An empty vector writes an empty value, which no reader takes.
    ASSERT_TRUE(SetPrinterDataBinaryVector(Printer(), u"", u"Nothing", {}));
    EXPECT_EQ(StoredSize(Printer(), u"PrinterDriverData", u"Nothing"), 0u);
    EXPECT_FALSE(GetPrinterDataBinaryVector(Printer(), u"", u"Nothing", vector));
}

// This reader takes no sub key, so "Only" under Sub isn't found. It hands back the raw bytes,
// including a string's NUL, and the caller owns the buffer. On failure it returns null and leaves
// the size alone.
TEST_F(PrinterDataTest, AllocReadsAnyTypeDirectlyUnderTheKey)
{
    ASSERT_TRUE(SetPrinterDataString(Printer(), u"", u"Text", u"hi"));
    ASSERT_TRUE(SetPrinterDataString(Printer(), u"Sub", u"Only", u"x"));

    DWORD size = 0;
    const std::unique_ptr<BYTE[]> buffer = GetPrinterDataAlloc(Printer(), u"Text", size);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(size, 6u);
    // The length 3 makes the view include the NUL, matching the 6 stored bytes.
    EXPECT_EQ(std::vector<BYTE>(buffer.get(), buffer.get() + size),
              WideBytes(std::u16string_view(u"hi\0", 3)));

    size = 99;
    EXPECT_FALSE(GetPrinterDataAlloc(Printer(), u"Only", size));
    EXPECT_FALSE(GetPrinterDataAlloc(Printer(), u"Missing", size));
    EXPECT_EQ(size, 99u);
}

TEST_F(PrinterDataTest, ValuesOfEverySizeReadWholeOneAfterTheOther)
{
    // Small values, values around a first read's room and a large one, read in turns: no read
    // keeps bytes of the one before.
    for (const size_t size : {size_t{2}, size_t{4094}, size_t{4098}, size_t{300000}, size_t{6}}) {
        SCOPED_TRACE(size);
        std::vector<BYTE> bytes(size);
        // Mixing in the size makes each round start with another byte than the round before: 224
        // for 300000, then 6. Leftovers from an earlier read would not match.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<BYTE>(i * 7 + size);
        WriteRaw(Printer(), u"PrinterDriverData", u"Blob", REG_BINARY, bytes);
        std::vector<BYTE> read;
        ASSERT_TRUE(GetPrinterDataBinaryVector(Printer(), u"", u"Blob", read));
        EXPECT_EQ(read, bytes);
        DWORD allocated = 0;
        const std::unique_ptr<BYTE[]> whole = GetPrinterDataAlloc(Printer(), u"Blob", allocated);
        ASSERT_TRUE(whole);
        EXPECT_EQ(std::vector<BYTE>(whole.get(), whole.get() + allocated), bytes);

        // All sizes are even, so the text without its NUL takes exactly size bytes; at 4094 the
        // stored string has 4096.
        const std::u16string text(size / 2, u'q');
        ASSERT_TRUE(SetPrinterDataString(Printer(), u"Sub", u"Text", text));
        std::u16string value;
        ASSERT_TRUE(GetPrinterDataString(Printer(), u"Sub", u"Text", value));
        EXPECT_EQ(value, text);
        std::vector<std::u16string> texts;
        // The shortest text still has one character; an empty one would end the list before "end".
        ASSERT_TRUE(SetPrinterDataMultiString(Printer(), u"Sub", u"Texts", {text, u"end"}));
        ASSERT_TRUE(GetPrinterDataMultiString(Printer(), u"Sub", u"Texts", texts));
        EXPECT_EQ(texts, (std::vector<std::u16string>{text, u"end"}));
    }
}

// Deleting takes a name, and a value that is already gone counts as a failure, so callers who only
// want it absent must accept false.
TEST_F(PrinterDataTest, DeleteRemovesOneValue)
{
    ASSERT_TRUE(SetPrinterDataDword(Printer(), u"Sub", u"Gone", 1));
    EXPECT_FALSE(DeletePrinterDataValue(Printer(), u"Sub", u""));
    EXPECT_TRUE(DeletePrinterDataValue(Printer(), u"Sub", u"Gone"));
    EXPECT_FALSE(DeletePrinterDataValue(Printer(), u"Sub", u"Gone"));
    DWORD value = 0;
    EXPECT_FALSE(GetPrinterDataDword(Printer(), u"Sub", u"Gone", value));
}

// Writing printer data needs administration rights, which a handle opened for use lacks.
TEST_F(PrinterDataTest, WritesFailOnAHandleWithoutAdministration)
{
    const HANDLE user = AddPrinter(u"QV User", PRINTER_ATTRIBUTE_LOCAL, PRINTER_ACCESS_USE);
    ASSERT_NE(user, nullptr);
    EXPECT_FALSE(SetPrinterDataString(user, u"", u"Name", u"v"));
    EXPECT_FALSE(SetPrinterDataDword(user, u"", u"Name", 1));
    EXPECT_FALSE(SetPrnId(user, u"x"));
    // Creating an id includes storing it. An id that can't be kept would differ on the next call,
    // so the function fails instead of handing it out.
    EXPECT_FALSE(GetOrCreatePrnId(user, nullptr)); // made, but not kept: not reported
    std::u16string id;
    EXPECT_FALSE(GetPrinterDataString(user, u"", u"PRNID", id));
}

// The fixed GUID makes the text predictable: driver name, colon, then lower-case hex groups
// without braces. The last eight bytes are written in order, two before the final hyphen and six
// after it.
TEST_F(PrinterDataTest, PrnIdIsCreatedOnceAsDriverNameAndUuid)
{
    QvEmu::SetGuidSource([] {
        return GUID{0x0123ABCD, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    });
    std::u16string first;
    ASSERT_TRUE(GetOrCreatePrnId(Printer(), &first));
    EXPECT_EQ(first, std::u16string(kDriverName) + u":0123abcd-89ab-cdef-0123-456789abcdef");

    // Later calls read it back, whatever UUID would come next.
    QvEmu::SetGuidSource({});
    std::u16string second;
    ASSERT_TRUE(GetOrCreatePrnId(Printer(), &second));
    EXPECT_EQ(second, first);
    std::u16string stored;
    ASSERT_TRUE(GetPrinterDataString(Printer(), u"", u"PRNID", stored));
    EXPECT_EQ(stored, first);
    // Null is allowed for callers who only want the id to exist.
    EXPECT_TRUE(GetOrCreatePrnId(Printer(), nullptr));
}

// The id is kept in each printer's own data, so two printers of one driver share only the part
// before the UUID.
TEST_F(PrinterDataTest, PrnIdOfAnotherPrinterIsItsOwn)
{
    const HANDLE other = AddPrinter(u"QV Other", PRINTER_ATTRIBUTE_LOCAL, PRINTER_ALL_ACCESS);
    ASSERT_NE(other, nullptr);
    std::u16string first, second;
    ASSERT_TRUE(GetOrCreatePrnId(Printer(), &first));
    ASSERT_TRUE(GetOrCreatePrnId(other, &second));
    EXPECT_NE(first, second);
    // One for the colon, and 36 for the UUID's 32 digits and 4 hyphens.
    EXPECT_EQ(first.size(), std::u16string_view(kDriverName).size() + 1 + 36);
}

// A stored id is returned as it is, without a check for the driver name or a UUID, and no new one
// is made.
TEST_F(PrinterDataTest, PrnIdSetIsTheOneReturned)
{
    ASSERT_TRUE(SetPrnId(Printer(), u"Given:Id"));
    std::u16string id;
    ASSERT_TRUE(GetOrCreatePrnId(Printer(), &id));
    EXPECT_EQ(id, u"Given:Id");
}
