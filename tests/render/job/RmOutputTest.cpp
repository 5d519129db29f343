// Forms, device-data loading, file wrappers, temporary names, RAW printer jobs and chunked
// writes on the spooler's record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/CHandleOwner.h"
#include "render/devicedata/DdObject.h"
#include "render/devicedata/DeviceData.h"
#include "render/base/RmFileIo.h"
#include "render/base/RmSpoolerForms.h"
#include "render/shell/RmModule.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/TestFiles.h"
#include "platform/WinEnv.h"
#include "platform/WinFile.h"
#include "platform/WinMemory.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using namespace Qvpf;

// Runs the form, device-data, file and raw-job helpers on an emulated machine with the sample
// printer, and compares their result codes, returned blocks and the writes that reach the spooler.
// SetUp installs the printer, attaches the plug-in and opens the handle the helpers take; a failed
// ASSERT there keeps the test body from running. TearDown detaches the plug-in while m_printer
// still exists, as members are destroyed later. Forms, environment variables and write faults live
// outside the fixture, so the tests that change them put them back themselves.
class RmOutputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QvSample::InstallSamplePrinter(), DWORD{ERROR_SUCCESS});
        // The plug-in's folder is the driver folder, where the .cfg lies beside the pair.
        ASSERT_NE(QvTest::AttachInProcess(QvEmu::DriverFolder() + u"\\rmtest.dll"), nullptr);
        // OpenPrinterW takes a non-const name pointer, hence a writable copy of the constant.
        std::u16string name(QvSample::kPrinterName);
        ASSERT_TRUE(OpenPrinterW(name.data(), m_printer.Out(), nullptr));
    }
    void TearDown() override { RmProcessDetach(); }

    Qvpf::CPrinterHandle m_printer;
};

TEST_F(RmOutputTest, FormsByPositionAndName)
{
    BYTE* forms = nullptr;
    DWORD count = 0;
    ASSERT_EQ(EnumPrinterForms(m_printer.Get(), &forms, nullptr, &count), kFormOk);
    // The test reads list[1] below, so it needs at least two forms.
    ASSERT_GT(count, 1u);
    const auto* list = reinterpret_cast<const FORM_INFO_1W*>(forms);
    // Copied into a string of its own, because pName is a bare pointer and the block is freed on
    // the next line.
    const std::u16string second = list[1].pName;
    GlobalFree(forms);

    BYTE* block = nullptr;
    // Positions count from 1. Position 0 is a bad argument, while count + 1 is well formed but
    // names no form and is refused; neither call hands out a block.
    EXPECT_EQ(GetPrinterFormByIndex(m_printer.Get(), 0, &block), kFormBadArgument);
    EXPECT_EQ(GetPrinterFormByIndex(m_printer.Get(), count + 1, &block), kFormRefused);
    EXPECT_EQ(block, nullptr);
    // Position 2 is list[1] of the enumeration. The block begins with a FORM_INFO_1W, and the
    // caller frees it with GlobalFree.
    ASSERT_EQ(GetPrinterFormByIndex(m_printer.Get(), 2, &block), kFormOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<FORM_INFO_1W*>(block)->pName), second);
    GlobalFree(block);
    LPWSTR name = nullptr;
    ASSERT_EQ(GetPrinterFormName(m_printer.Get(), 2, &name), kFormOk);
    EXPECT_EQ(std::u16string(name), second);
    GlobalFree(name);
    // A name that matches no form gives the same code as a position past the end, not the
    // bad-argument code.
    EXPECT_EQ(GetPrinterFormByName(m_printer.Get(), u"No such form", &block), kFormRefused);
    // The answer is 1 or 0 without an error code, so a position past the end and a null handle
    // both read as not built in.
    EXPECT_EQ(IsBuiltinPrinterForm(m_printer.Get(), 1), 1);
    EXPECT_EQ(IsBuiltinPrinterForm(m_printer.Get(), count + 1), 0);
    EXPECT_EQ(IsBuiltinPrinterForm(nullptr, 1), 0);

    PrinterFormSize size;
    // Position 0 leaves the choice to the name. Sizes come back in tenths of a millimetre: A4 is
    // 210 x 297 mm, so 2100 x 2970.
    ASSERT_EQ(GetPrinterFormSize(m_printer.Get(), u"A4", 0, &size), kFormOk);
    EXPECT_EQ(size.width, 2100);
    EXPECT_EQ(size.height, 2970);
    EXPECT_EQ(std::u16string(size.name), u"A4");
    // With neither a name nor a position there is nothing to look up.
    EXPECT_EQ(GetPrinterFormSize(m_printer.Get(), nullptr, 0, &size), kFormBadArgument);
}

// A user's form with a long name and odd micrometres: the name is cut in the position block,
// lengths round to the nearest tenth of a millimetre.
TEST_F(RmOutputTest, FormNamesAreCutAndLengthsRounded)
{
    QvEmu::SetAdministrator(true);
    std::u16string longName = u"A user form whose name runs well past thirty-two units";
    // Spooler forms are in thousandths of a millimetre. Divided by 100, 210149 gives 2101.49 and
    // becomes 2101, 297150 gives 2971.5 and becomes 2972, and the margins 149 and 150 become 1 and
    // 2, so a half goes up.
    FORM_INFO_1W form{0, longName.data(), {210149, 297150}, {149, 150, 210000, 297000}};
    ASSERT_TRUE(AddFormW(m_printer.Get(), 1, reinterpret_cast<LPBYTE>(&form)));
    BYTE* forms = nullptr;
    DWORD count = 0;
    ASSERT_EQ(EnumPrinterForms(m_printer.Get(), &forms, nullptr, &count), kFormOk);
    // Zero can stand for "not found" because positions start at 1; index i of the list is position
    // i + 1.
    DWORD position = 0;
    for (DWORD i = 0; i < count; ++i)
        if (std::u16string(reinterpret_cast<FORM_INFO_1W*>(forms)[i].pName) == longName)
            position = i + 1;
    GlobalFree(forms);
    ASSERT_NE(position, 0u);
    BYTE* block = nullptr;
    ASSERT_EQ(GetPrinterFormByIndex(m_printer.Get(), position, &block), kFormOk);
    // The enumeration above still matched the full name; the cut applies to the block fetched by
    // position. 31 units and a terminator make 32.
    EXPECT_EQ(std::u16string(reinterpret_cast<FORM_INFO_1W*>(block)->pName),
              longName.substr(0, 31));
    GlobalFree(block);
    PrinterFormSize size;
    // Without a name the position picks the form, the reverse of the A4 lookup by name.
    ASSERT_EQ(GetPrinterFormSize(m_printer.Get(), nullptr, position, &size), kFormOk);
    EXPECT_EQ(size.width, 2101);
    EXPECT_EQ(size.height, 2972);
    EXPECT_EQ(size.left, 1);
    EXPECT_EQ(size.top, 2);
    EXPECT_EQ(std::u16string(size.name, 31), longName.substr(0, 31));
    // The form belongs to the spooler's list and not to the handle, so it is removed by its full
    // name.
    ASSERT_TRUE(DeleteFormW(m_printer.Get(), longName.data()));
}

TEST_F(RmOutputTest, SampleDeviceDataLoadsWithItsCfgPath)
{
    const auto path = FindDeviceDataFile(m_printer.Get());
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, QvEmu::DriverFolder() + u"\\QVVantorC7.DDD");
    // Loading starts again from the printer handle; the path found above is not passed in.
    std::unique_ptr<DeviceData> set = LoadDeviceData(m_printer.Get());
    ASSERT_TRUE(set);
    EXPECT_EQ(MakeDeviceCfgPath(set.get()), QvEmu::DriverFolder() + u"\\QVVantorC7.cfg");
    std::unique_ptr<DdObject> paper;
    // 9 is the Windows paper id of A4 (DMPAPER_A4). The key is passed by pointer.
    const uint16_t a4 = 9;
    ASSERT_EQ(GetDdValue(false, &set->ddd, &set->cdd, kDdValuePaper, &a4, nullptr, paper), kDdOk);
    EXPECT_EQ(std::get<DdPaperObject>(paper->body).name, u"A4") << "from the string table";
    EXPECT_EQ(CountDdObjects(&set->ddd, kDdKindFont), 2);
    // The pointer is taken by reference and emptied, so a second call finds nothing to free and
    // returns 0 instead of freeing twice.
    EXPECT_EQ(FreeDeviceData(set), 1);
    EXPECT_FALSE(set);
    EXPECT_EQ(FreeDeviceData(set), 0);
    EXPECT_FALSE(LoadDeviceData(nullptr));
}

TEST_F(RmOutputTest, FileWrappers)
{
    const std::u16string path = u"C:\\Work\\rm.bin";
    QvTest::WriteHostFile(path, "");
    HANDLE file = OpenRmFile(path.c_str(), kRmFileCreate);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starts at a value no call here should leave, so the check shows that the count was really
    // set.
    DWORD done = 7;
    EXPECT_TRUE(WriteRmFile(file, "abcdef", 6, &done));
    EXPECT_EQ(done, 6u);
    // Null data is accepted when the length is 0, and the count becomes 0; null data with a length
    // of 3 fails.
    EXPECT_TRUE(WriteRmFile(file, nullptr, 0, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(WriteRmFile(file, nullptr, 3, &done));
    // The new position is returned, which at the end equals the file's size: the six bytes
    // written.
    EXPECT_EQ(SeekRmFileEnd(file), 6);
    CloseHandle(file);
    EXPECT_EQ(SeekRmFileEnd(INVALID_HANDLE_VALUE), -1);
    EXPECT_EQ(OpenRmFile(nullptr, 0), INVALID_HANDLE_VALUE);
    // A new handle starts reading at the beginning. Asking for 8 bytes of a 6-byte file succeeds
    // with a count of 6, so callers must look at the count to notice the end.
    file = OpenRmFile(path.c_str(), kRmFileReadOnly);
    // Zero-filled, so the six bytes read are followed by a terminator and can be compared as a
    // string.
    char buffer[8] = {};
    EXPECT_TRUE(ReadRmFile(file, buffer, 8, &done));
    EXPECT_EQ(done, 6u);
    EXPECT_EQ(std::string(buffer), "abcdef");
    EXPECT_FALSE(WriteRmFile(file, "x", 1, &done)) << "read only";
    EXPECT_EQ(done, 0u);
    CloseHandle(file);
    // The two failures differ: a refused write set the count to 0, a read on an invalid handle
    // leaves it alone.
    done = 5;
    EXPECT_FALSE(ReadRmFile(INVALID_HANDLE_VALUE, buffer, 1, &done));
    EXPECT_EQ(done, 5u) << "untouched";
}

TEST_F(RmOutputTest, TemporaryNamesAreUniqueFilesOrNothing)
{
    WCHAR first[260] = {};
    WCHAR second[260] = {};
    // The first file still exists when the second name is made, so the two names cannot coincide.
    ASSERT_EQ(MakeRmTempFileName(first), 1);
    ASSERT_EQ(MakeRmTempFileName(second), 1);
    EXPECT_NE(std::u16string(first), std::u16string(second));
    EXPECT_NE(std::u16string(first).find(u"QVP"), std::u16string::npos);
    EXPECT_NE(GetFileAttributesW(first), INVALID_FILE_ATTRIBUTES) << "the file is made";
    EXPECT_EQ(MakeRmTempFileName(nullptr), 0);
    DeleteFileW(first);
    DeleteFileW(second);
    // Without a temporary folder the next folder in turn serves: never one fixed shared name.
    WCHAR saved[3][260] = {};
    // Windows looks for the temporary folder in these variables in this order, before it falls
    // back to the Windows folder.
    const char16_t* names[] = {u"TMP", u"TEMP", u"USERPROFILE"};
    for (int i = 0; i < 3; ++i) {
        GetEnvironmentVariableW(names[i], saved[i], 260);
        SetEnvironmentVariableW(names[i], u"C:\\No\\Such\\Folder");
    }
    WCHAR fallback[260] = {};
    // An EXPECT rather than an ASSERT, so that a failure still reaches the loop below that
    // restores the environment.
    EXPECT_EQ(MakeRmTempFileName(fallback), 1);
    EXPECT_TRUE(std::u16string(fallback).starts_with(u"C:\\Windows\\QVP")) << "the Windows folder";
    DeleteFileW(fallback);
    // A variable that was not set left its buffer empty; passing null removes it again instead of
    // leaving it set to a wrong folder for the rest of the process.
    for (int i = 0; i < 3; ++i)
        SetEnvironmentVariableW(names[i], saved[i][0] != 0 ? saved[i] : nullptr);
}

TEST_F(RmOutputTest, ChunkedWritesOnTheSpoolerRecord)
{
    HANDLE raw = OpenRawPrinterJob(m_printer.Get(), u"Chunks");
    ASSERT_NE(raw, nullptr);
    // Two and a half times the largest chunk of 1,000,000 bytes, so one buffer serves both the
    // split and the single-call cases.
    const std::vector<BYTE> data(2500000, 0x41);
    // 2,500,000 bytes go out as two full chunks and the rest; exactly 1,000,000 makes one call
    // with no empty call after it; 0 bytes succeed without calling the spooler.
    const struct
    {
        DWORD count;
        std::vector<DWORD> calls;
    } cases[] = {
        {2500000, {1000000, 1000000, 500000}},
        {1000000, {1000000}},
        {1, {1}},
        {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // The record of writes adds up, so it is emptied before each case.
        QvEmu::ClearPrinterWrites();
        DWORD written = 9;
        EXPECT_TRUE(WritePrinterChunked(raw, data.data(), c.count, &written));
        EXPECT_EQ(written, c.count);
        std::vector<DWORD> calls;
        for (const QvEmu::CPrinterWrite& w : QvEmu::PrinterWrites())
            calls.push_back(w.requested);
        EXPECT_EQ(calls, c.calls);
    }
    // A short full chunk fails the whole write.
    QvEmu::FailPrinterWrites(QvEmu::EWriteFault::Short, 0, 1, 10);
    // Starts non-zero again: after the failure the count must be 0 and not a partial total.
    DWORD written = 9;
    EXPECT_FALSE(WritePrinterChunked(raw, data.data(), 2500000, &written));
    EXPECT_EQ(written, 0u);
    // With the fault removed, the failure of the next call comes from its null data alone.
    QvEmu::ClearPrinterWriteFaults();
    EXPECT_FALSE(WritePrinterChunked(raw, nullptr, 5, &written));
    // Closed from the inside out: page, document, then the handle.
    EndPagePrinter(raw);
    EndDocPrinter(raw);
    ClosePrinter(raw);
    EXPECT_EQ(OpenRawPrinterJob(nullptr, u"x"), nullptr);
}

} // namespace
