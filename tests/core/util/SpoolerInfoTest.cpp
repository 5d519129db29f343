// Printer, driver and job information holders.
#include "core/util/SpoolerInfo.h"

#include <gtest/gtest.h>

#include "core/util/CDriverInfo.h"
#include "core/util/PrinterData.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/util/PrinterFixture.h"

using namespace Qvpf;

namespace {

// Reads driver, printer and job records through the spooler and checks what the holders keep after
// success, failure and a change of the driver. Most tests work on the fixture's own handle. Those
// about access rights, scopes or ownership open further ones with OpenHandle, which the fixture
// does not close at the end. IsOpen answers by closing, so asking it about a handle that is still
// open ends that handle.
class SpoolerInfoTest : public QvTest::CPrinterTest
{
protected:
    // Another handle of the test printer; the test closes it.
    static HANDLE OpenHandle(DWORD access)
    {
        std::u16string name = kPrinterName;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        HANDLE handle = nullptr;
        // EXPECT rather than ASSERT, since the function returns a value; after a failure the
        // caller gets whatever the handle then holds.
        EXPECT_TRUE(OpenPrinterW(name.data(), &handle, &defaults));
        return handle;
    }

    // Whether the handle is still open: a second close fails once the owner closed it.
    static bool IsOpen(HANDLE handle) { return ClosePrinter(handle) != FALSE; }
};

} // namespace

TEST_F(SpoolerInfoTest, DriverHoldersReadTheirLevel)
{
    const CDriverInfo1 level1(Printer());
    ASSERT_NE(level1.Get(), nullptr);
    EXPECT_EQ(std::u16string_view(level1.Get()->pName), kDriverName);

    const CDriverInfo3 level3(Printer());
    ASSERT_NE(level3.Get(), nullptr);
    EXPECT_EQ(std::u16string_view(level3.Get()->pName), kDriverName);
    EXPECT_NE(level3.Get()->pDependentFiles, nullptr);

    EXPECT_EQ(GetPrinterDriverName(Printer()), kDriverName);
}

TEST_F(SpoolerInfoTest, ALargerRecordIsReadWholeAndAChangedDriverIsSeen)
{
    // Reads the small record first, so that the later read has to cope with one that has grown.
    ASSERT_FALSE(CDriverInfo3(Printer()).IsEmpty());
    // Far more dependent files than any record read so far.
    std::vector<std::u16string> files;
    // The two letters are i % 26 and i / 26, which keeps the 200 names distinct: 27 gives bb and
    // 199 gives rh.
    for (int i = 0; i < 200; ++i)
        files.push_back(u"dependent-file-with-a-long-name-" + std::u16string(1, u'a' + i % 26) +
                        std::u16string(1, u'a' + i / 26) + u".dat");
    RedeclareDriver(files);
    const CDriverInfo3 driver(Printer());
    ASSERT_NE(driver.Get(), nullptr);
    std::vector<std::u16string> read;
    // The list is a run of NUL-ended strings closed by an empty one. The step uses the entry just
    // stored, its length plus one for the NUL.
    for (const WCHAR* entry = driver.Get()->pDependentFiles; entry != nullptr && *entry;
         entry += read.back().size() + 1)
        read.emplace_back(entry);
    ASSERT_EQ(read.size(), files.size());
    // Compares the end of the entry, which leaves room for a folder in front of the file name.
    EXPECT_TRUE(read.back().ends_with(files.back()));
}

TEST_F(SpoolerInfoTest, AScopeReadsItsPrinterDriverOnceAndOnlyWhileItLives)
{
    const auto dependentFiles = [](const CDriverInfo3& driver) {
        std::vector<std::u16string> files;
        for (const WCHAR* entry = driver.Get()->pDependentFiles; entry != nullptr && *entry;
             entry += files.back().size() + 1)
            files.emplace_back(entry);
        return files;
    };
    RedeclareDriver({u"first.dat"});
    // A second handle of the same printer shows that the scope goes by the handle and not by the
    // printer behind it.
    HANDLE other = OpenHandle(PRINTER_ACCESS_USE);
    {
        const CDriverInfoScope scope(Printer());
        const CDriverInfo3 first(Printer());
        ASSERT_NE(first.Get(), nullptr);
        ASSERT_EQ(dependentFiles(first).size(), 1u);
        // Within the scope its printer's record is the one first read, each level apart; a
        // failed level is asked again and still fails.
        RedeclareDriver({u"first.dat", u"second.dat"});
        EXPECT_EQ(dependentFiles(CDriverInfo3(Printer())), dependentFiles(first));
        EXPECT_EQ(std::u16string_view(CDriverInfo1(Printer()).Get()->pName), kDriverName);
        EXPECT_TRUE(CDriverInfo3(nullptr).IsEmpty());
        // Filled by its constructor first, so the failed load below has a good record to drop.
        CDriverInfo1 failed(Printer());
        failed.Load(Printer(), 99);
        EXPECT_TRUE(failed.IsEmpty());
        // Another handle is not the scope's: it reads the spooler, and so does an inner scope's.
        EXPECT_EQ(dependentFiles(CDriverInfo3(other)).size(), 2u);
        const CDriverInfoScope inner(other);
        EXPECT_EQ(dependentFiles(CDriverInfo3(other)).size(), 2u);
        // The inner scope does not suspend the outer one: its handle still gets the record with
        // one file, though the driver now has two.
        EXPECT_EQ(dependentFiles(CDriverInfo3(Printer())).size(), 1u);
    }
    // After the scope the change is seen.
    EXPECT_EQ(dependentFiles(CDriverInfo3(Printer())).size(), 2u);
    RedeclareDriver({u"third.dat"});
    EXPECT_EQ(dependentFiles(CDriverInfo3(Printer())).size(), 1u);
    ClosePrinter(other);
}

TEST_F(SpoolerInfoTest, AFailedLoadLeavesTheHolderEmpty)
{
    CDriverInfo1 driver(Printer());
    ASSERT_FALSE(driver.IsEmpty());
    // The holder was full a moment ago. A failed load must empty it, or the old record would pass
    // for the one asked for.
    driver.Load(Printer(), 99);
    EXPECT_TRUE(driver.IsEmpty());
    EXPECT_EQ(driver.Get(), nullptr);

    EXPECT_EQ(CDriverInfo3(nullptr).Get(), nullptr);
    EXPECT_EQ(GetPrinterDriverName(nullptr), u"");
}

TEST_F(SpoolerInfoTest, PrinterInfoIsReadAfreshAndDroppedOnFailure)
{
    PrinterInfoBuffer info{{}, Printer(), 2};
    ASSERT_TRUE(LoadPrinterInfo(info));
    ASSERT_NE(info.As<PRINTER_INFO_2W>(), nullptr);
    EXPECT_EQ(std::u16string_view(info.As<PRINTER_INFO_2W>()->pPrinterName), kPrinterName);
    EXPECT_EQ(std::u16string_view(info.As<PRINTER_INFO_2W>()->pDriverName), kDriverName);

    // The handle stays good and just the level is wrong, so the failure comes from the query. The
    // buffer filled at level 2 must not be readable afterwards.
    info.level = 77;
    EXPECT_FALSE(LoadPrinterInfo(info));
    EXPECT_TRUE(info.buffer.empty());
    EXPECT_EQ(info.As<PRINTER_INFO_2W>(), nullptr);
}

TEST_F(SpoolerInfoTest, JobInfoOfAStartedJob)
{
    std::u16string document = u"Report.docx";
    // The document name is a non-const pointer in the structure, hence the local string, which
    // also has to outlive the call.
    DOC_INFO_1W doc{document.data(), nullptr, nullptr};
    const DWORD jobId = StartDocPrinterW(Printer(), 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(jobId, 0u);

    JobInfoBuffer info{{}, Printer(), jobId, 1};
    ASSERT_TRUE(LoadJobInfo(info));
    EXPECT_EQ(info.As<JOB_INFO_1W>()->JobId, jobId);
    EXPECT_EQ(std::u16string_view(info.As<JOB_INFO_1W>()->pDocument), document);

    // A job number far beyond the one just started stands for a job that does not exist.
    JobInfoBuffer missing{{}, Printer(), jobId + 1000, 1};
    EXPECT_FALSE(LoadJobInfo(missing));
    EXPECT_TRUE(missing.buffer.empty());
    // Ends the document begun by StartDocPrinterW, so the printer's handle is not closed with a
    // job still open.
    EXPECT_TRUE(AbortPrinter(Printer()));
}

TEST_F(SpoolerInfoTest, RawOnlyFollowsTheAttribute)
{
    EXPECT_FALSE(IsPrinterRawOnly(Printer()));
    // This handle comes from the fixture's AddPrinter, so TearDown closes it and the test does
    // not.
    const HANDLE raw = AddPrinter(u"QV Raw", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_RAW_ONLY,
                                  PRINTER_ACCESS_USE);
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(IsPrinterRawOnly(raw));
    EXPECT_FALSE(IsPrinterRawOnly(nullptr));
}

TEST_F(SpoolerInfoTest, HandleOwnerClosesOnceAndPassesOwnershipOn)
{
    const HANDLE first = OpenHandle(PRINTER_ACCESS_USE);
    {
        CPrinterHandle owner(first);
        CPrinterHandle moved(std::move(owner));
        // The moved-from owner must be empty, or both destructors would close the same handle.
        EXPECT_FALSE(owner);
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved.Get(), first);
    }
    EXPECT_FALSE(IsOpen(first));

    // Out closes what is held before a new handle goes in.
    const HANDLE second = OpenHandle(PRINTER_ACCESS_USE);
    CPrinterHandle owner(second);
    std::u16string name = kPrinterName;
    // Out runs while the arguments are evaluated, so the second handle is closed before
    // OpenPrinterW stores the new one.
    ASSERT_TRUE(OpenPrinterW(name.data(), owner.Out(), nullptr));
    EXPECT_FALSE(IsOpen(second));
    const HANDLE third = owner.Get();
    // Assigning an empty owner is the way to close early: the held handle goes at once, not at the
    // end of the test.
    owner = CPrinterHandle();
    EXPECT_FALSE(IsOpen(third));
}

TEST_F(SpoolerInfoTest, HandleOwnerLeavesTheLastErrorAsItWas)
{
    // A handle closed behind the owner's back makes its own close fail.
    const HANDLE stale = OpenHandle(PRINTER_ACCESS_USE);
    ASSERT_TRUE(ClosePrinter(stale));
    // Set after the explicit close, so that the owner's failing close is the one call left that
    // could overwrite it.
    SetLastError(ERROR_ACCESS_DENIED);
    {
        const CPrinterHandle owner(stale);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(SpoolerInfoTest, FullAccessHandleMayChangeWhatAUseHandleMayNot)
{
    const HANDLE use = OpenHandle(PRINTER_ACCESS_USE);
    EXPECT_FALSE(SetPrinterDataString(use, u"", u"Probe", u"use"));
    {
        // The handle passed in tells which printer to open; the result is a separate handle with
        // its own rights, and the first keeps its own.
        const CPrinterHandle full = OpenPrinterWithFullAccess(use);
        ASSERT_TRUE(full);
        EXPECT_NE(full.Get(), use);
        EXPECT_TRUE(SetPrinterDataString(full.Get(), u"", u"Probe", u"full"));
    }

    // A normal user cannot open the printer so; a handle that is no printer has no name.
    QvEmu::SetAdministrator(false);
    EXPECT_FALSE(OpenPrinterWithFullAccess(use));
    // The rights come back first, so the next refusal is due to the null handle and not to a
    // missing right.
    QvEmu::SetAdministrator(true);
    EXPECT_FALSE(OpenPrinterWithFullAccess(nullptr));
    // Closing succeeds here, which shows that the full-access owner closed its own handle and left
    // this one open.
    EXPECT_TRUE(ClosePrinter(use));
}
