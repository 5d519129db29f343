// The spooler: printers and drivers declared in the registry, printer data, rights and jobs.
#include "platform/WinSpool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Owns a printer handle for a test.
class CPrinter
{
public:
    CPrinter() = default;
    ~CPrinter() { Reset(); }
    // A copy would hold the same handle, and the two destructors would close it twice.
    CPrinter(const CPrinter&) = delete;
    CPrinter& operator=(const CPrinter&) = delete;

    HANDLE Get() const { return m_handle; }
    // Gives the address for an open call to write to. The handle held so far is closed first, so
    // one CPrinter can serve several opens without a leak, and after a failed open it does not
    // still hold the earlier printer.
    HANDLE* Out()
    {
        Reset();
        return &m_handle;
    }
    void Reset()
    {
        if (m_handle != nullptr)
            ClosePrinter(m_handle);
        // Cleared so that the destructor, or another Reset, does not close the same handle again.
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

// Opens with an explicit access mask and no default datatype or DEVMODE. Since Out() runs while
// the arguments are built, whatever the printer object held is closed even when the open then
// fails.
BOOL Open(const char16_t* name, CPrinter& printer, ACCESS_MASK access = PRINTER_ACCESS_USE)
{
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    return OpenPrinterW(const_cast<LPWSTR>(name), printer.Out(), &defaults);
}

// Calls a buffer-filling function the way callers do: size first, then the call. Checks that a
// buffer one byte short is refused with the given error and the same size.
std::vector<BYTE> Fetch(const std::function<BOOL(BYTE*, DWORD, DWORD*)>& call,
                        DWORD shortError = ERROR_INSUFFICIENT_BUFFER)
{
    DWORD needed = 0;
    SetLastError(0);
    // The size query must fail, with the expected error and a size above zero. Anything else is
    // recorded as a failure and gives an empty buffer, so callers check for empty before they read
    // a record from it.
    if (call(nullptr, 0, &needed) || GetLastError() != shortError || needed == 0) {
        ADD_FAILURE() << "size query: error " << GetLastError() << ", needed " << needed;
        return {};
    }
    std::vector<BYTE> buffer(needed);
    DWORD again = 0;
    // The size goes into a second variable, so that the refused call's answer can be compared with
    // the first one and the real call still uses the first.
    EXPECT_FALSE(call(buffer.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), shortError);
    EXPECT_EQ(again, needed);
    if (!call(buffer.data(), needed, &again)) {
        ADD_FAILURE() << "fill: error " << GetLastError();
        return {};
    }
    return buffer;
}

// Views the start of the buffer as a record of the given type. Nothing is copied: the reference
// and the strings it points to are good only as long as the buffer is.
template <class T>
const T& As(const std::vector<BYTE>& buffer)
{
    return *reinterpret_cast<const T*>(buffer.data());
}

// Tells whether a pointer aims into the buffer, the end not included. It tests the first byte
// only, which is enough to show that a string or DEVMODE was packed behind the record and does not
// lie elsewhere.
bool Inside(const void* p, const std::vector<BYTE>& buffer)
{
    const auto* b = static_cast<const BYTE*>(p);
    return b >= buffer.data() && b < buffer.data() + buffer.size();
}

// Turns null into a visible text, so that a missing string fails a comparison with a readable
// message instead of being read through a null pointer.
std::u16string Text(const WCHAR* text)
{
    return text ? std::u16string(text) : u"<null>";
}

// Makes a zeroed DEVMODE for the printer Office with the paper size as its one declared field. The
// extra count only announces private bytes; a caller that passes one must place the DEVMODE in a
// larger buffer with that many bytes behind it.
DEVMODEW MakeDevMode(short paperSize, WORD extra = 0)
{
    DEVMODEW dm = {};
    std::u16string name = u"Office";
    std::copy(name.begin(), name.end(), dm.dmDeviceName);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = extra;
    dm.dmFields = DM_PAPERSIZE;
    dm.dmPaperSize = paperSize;
    return dm;
}

// Sets up one driver and three printers that differ where the tests need it: Office is local, lab
// is local, raw only and prints to a file path, and Remote is a network connection. Office is
// opened twice, so each test can compare a use-only handle with one that has full access.
class SpoolerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path source = QvEmu::MachineRoot() / "setup";
        // The driver files to copy must exist before InstallDriver runs, as it reports a missing
        // source file as ERROR_FILE_NOT_FOUND. Their short contents let a test recognise the copy.
        fs::create_directories(source);
        std::ofstream(source / "qvmodel.dxd") << "*Model: Qv";
        std::ofstream(source / "qvmodel.cfg") << "[Log]";
        QvEmu::CDriverSpec driver;
        driver.name = u"Qv Universal";
        driver.filesToCopy = {source / "qvmodel.dxd", source / "qvmodel.cfg"};
        driver.driverPath = u"UNIDRV.DLL";
        // The driver, data, config and help files are given as bare names and are not among the
        // files to copy. The driver calls later return them with the driver folder in front.
        driver.dataFile = u"qvmodel.gpd";
        driver.configFile = u"UNIDRVUI.DLL";
        driver.helpFile = u"UNIDRV.HLP";
        driver.dependentFiles = {u"qvmodel.dxd", u"qvmodel.cfg", u"rendplug.dll"};
        driver.datatype = u"RAW";
        ASSERT_EQ(QvEmu::InstallDriver(driver), ERROR_SUCCESS);

        ASSERT_EQ(QvEmu::AddPrinter({.name = u"Office",
                                     .driverName = u"Qv Universal",
                                     .port = u"IP_10.0.0.5",
                                     .attributes = PRINTER_ATTRIBUTE_LOCAL,
                                     .location = u"Floor 2",
                                     .comment = u"Colour A3"}),
                  ERROR_SUCCESS);
        ASSERT_EQ(
            QvEmu::AddPrinter({.name = u"lab",
                               .driverName = u"Qv Universal",
                               .port = u"C:\\out\\lab.prn",
                               .attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_RAW_ONLY}),
            ERROR_SUCCESS);
        ASSERT_EQ(QvEmu::AddPrinter({.name = u"Remote",
                                     .driverName = u"Qv Universal",
                                     .port = u"\\\\srv\\remote",
                                     .attributes = PRINTER_ATTRIBUTE_NETWORK}),
                  ERROR_SUCCESS);
        ASSERT_TRUE(Open(u"Office", m_user));
        ASSERT_TRUE(Open(u"Office", m_admin, PRINTER_ALL_ACCESS));
    }

    // Writes a REG_DWORD. The value is taken by copy so that its address can be passed on as 4
    // bytes of data. The result is the error code itself, as the printer data calls return it, and
    // not a BOOL with a last error.
    DWORD SetData(HANDLE printer, const char16_t* key, const char16_t* name, DWORD value)
    {
        return SetPrinterDataExW(printer, key, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
    }

    CPrinter m_user;
    CPrinter m_admin;
};

TEST_F(SpoolerTest, InstallationErrorsAreWin32Codes)
{
    EXPECT_EQ(
        QvEmu::AddPrinter({.name = u"Office", .driverName = u"Qv Universal", .port = u"LPT1:"}),
        ERROR_PRINTER_ALREADY_EXISTS);
    // The same name in other letters still counts as taken, in line with opening, which ignores
    // case.
    EXPECT_EQ(
        QvEmu::AddPrinter({.name = u"OFFICE", .driverName = u"Qv Universal", .port = u"LPT1:"}),
        ERROR_PRINTER_ALREADY_EXISTS);
    EXPECT_EQ(
        QvEmu::AddPrinter({.name = u"New", .driverName = u"No Such Driver", .port = u"LPT1:"}),
        ERROR_UNKNOWN_PRINTER_DRIVER);
    // A comma is not allowed in a printer name.
    EXPECT_EQ(QvEmu::AddPrinter({.name = u"a,b", .driverName = u"Qv Universal", .port = u"LPT1:"}),
              ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(QvEmu::RemovePrinter(u"Nobody"), ERROR_INVALID_PRINTER_NAME);
    QvEmu::CDriverSpec missing;
    missing.name = u"Broken";
    missing.filesToCopy = {QvEmu::MachineRoot() / "setup" / "absent.dll"};
    EXPECT_EQ(QvEmu::InstallDriver(missing), ERROR_FILE_NOT_FOUND);
}

TEST_F(SpoolerTest, OpenPrinterFindsDeclaredPrintersOnly)
{
    CPrinter printer;
    EXPECT_TRUE(Open(u"OFFICE", printer)) << "names ignore case";
    SetLastError(0);
    // The printer object still holds the handle of the first open. Out() closes it before this
    // call, so the null checked below means that the failed open stored no handle.
    EXPECT_FALSE(Open(u"Nobody", printer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(printer.Get(), nullptr);
    // The local name after the server part exists, but a printer of a server this machine does not
    // know must not fall back to the local Office.
    EXPECT_FALSE(Open(u"\\\\server\\Office", printer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"lab"), printer.Out(), nullptr));
    // A value that no open call returned must be refused as a bad handle.
    EXPECT_FALSE(ClosePrinter(reinterpret_cast<HANDLE>(0x7777)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SpoolerTest, AdministratorRightsNeedAnAdministrator)
{
    // Taken away only now, after the fixture has installed its printers and opened m_admin, which
    // need the right.
    QvEmu::SetAdministrator(false);
    CPrinter printer;
    for (ACCESS_MASK access :
         {static_cast<DWORD>(PRINTER_ALL_ACCESS), static_cast<DWORD>(PRINTER_ACCESS_ADMINISTER)}) {
        SetLastError(0);
        EXPECT_FALSE(Open(u"Office", printer, access));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    ASSERT_TRUE(Open(u"Office", printer, PRINTER_ACCESS_USE));
    EXPECT_EQ(SetData(printer.Get(), u"PrinterDriverData", u"v", 1),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // m_user was opened while the user was an administrator, and the answer is the same: what
    // counts is the access the handle was opened with.
    EXPECT_EQ(SetData(m_user.Get(), u"PrinterDriverData", u"v", 1),
              static_cast<DWORD>(ERROR_ACCESS_DENIED))
        << "a use-only handle cannot change printer data, administrator or not";
}

TEST_F(SpoolerTest, GetPrinterPacksEveryLevelIntoTheCallersBuffer)
{
    // Fetch runs the whole size protocol for the level asked for, so each level is also tried with
    // a buffer one byte short.
    auto get = [&](DWORD level) {
        return Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
            return GetPrinterW(m_user.Get(), level, b, n, needed);
        });
    };
    const auto one = get(1);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(Text(As<PRINTER_INFO_1W>(one).pName), u"Office");
    // The description is put together from printer name, driver name and location, joined by
    // commas; none of the declarations contains this text.
    EXPECT_EQ(Text(As<PRINTER_INFO_1W>(one).pDescription), u"Office,Qv Universal,Floor 2");
    EXPECT_EQ(Text(As<PRINTER_INFO_1W>(one).pComment), u"Colour A3");

    const auto two = get(2);
    ASSERT_FALSE(two.empty());
    const auto& info2 = As<PRINTER_INFO_2W>(two);
    EXPECT_EQ(info2.pServerName, nullptr);
    EXPECT_EQ(Text(info2.pPrinterName), u"Office");
    // The strings must lie in the caller's buffer, because the caller frees only that one.
    EXPECT_TRUE(Inside(info2.pPrinterName, two));
    EXPECT_EQ(Text(info2.pDriverName), u"Qv Universal");
    EXPECT_EQ(Text(info2.pPortName), u"IP_10.0.0.5");
    EXPECT_EQ(Text(info2.pLocation), u"Floor 2");
    // The printer was declared without a print processor, so this is the spooler's own default.
    EXPECT_EQ(Text(info2.pPrintProcessor), u"winprint");
    EXPECT_EQ(Text(info2.pDatatype), u"RAW");
    // Stays null until somebody sets a default DEVMODE for the printer.
    EXPECT_EQ(info2.pDevMode, nullptr);
    EXPECT_EQ(info2.Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));

    const auto four = get(4);
    // The size must be exact: the record and 14 bytes for the six letters of Office with their
    // terminator. The absent server name takes no room.
    ASSERT_EQ(four.size(), sizeof(PRINTER_INFO_4W) + sizeof(u"Office"));
    EXPECT_EQ(Text(As<PRINTER_INFO_4W>(four).pPrinterName), u"Office");

    const auto five = get(5);
    ASSERT_FALSE(five.empty());
    EXPECT_EQ(Text(As<PRINTER_INFO_5W>(five).pPortName), u"IP_10.0.0.5");
    EXPECT_EQ(As<PRINTER_INFO_5W>(five).Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));

    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(m_user.Get(), 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    // A null buffer is a size query only when its size is 0. With a size of 100 it is a wrong
    // argument and gets an error of its own.
    EXPECT_FALSE(GetPrinterW(m_user.Get(), 2, nullptr, 100, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
}

TEST_F(SpoolerTest, EnumPrintersListsLocalPrintersAndConnectionsSortedByName)
{
    // Asks for the size, then fetches the names. The first result is ignored on purpose, because
    // with nothing to list that call succeeds and leaves a size of 0. A failed second call gives
    // an empty list.
    auto names = [](DWORD flags, DWORD level) {
        std::vector<std::u16string> result;
        DWORD needed = 0, count = 0;
        EnumPrintersW(flags, nullptr, level, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        if (!EnumPrintersW(flags, nullptr, level, buffer.data(), needed, &needed, &count))
            return result;
        for (DWORD i = 0; i < count; ++i) {
            // The records of the two levels differ in size, so the array must be indexed with the
            // type that belongs to the level; only 4 and 2 are passed in.
            if (level == 4)
                result.push_back(reinterpret_cast<PRINTER_INFO_4W*>(buffer.data())[i].pPrinterName);
            else
                result.push_back(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())[i].pPrinterName);
        }
        return result;
    };
    // The order ignores case: by character code the capital O of Office would come before the
    // small l of lab.
    EXPECT_EQ(names(PRINTER_ENUM_LOCAL, 4), (std::vector<std::u16string>{u"lab", u"Office"}));
    EXPECT_EQ(names(PRINTER_ENUM_LOCAL, 2), (std::vector<std::u16string>{u"lab", u"Office"}));
    EXPECT_EQ(names(PRINTER_ENUM_CONNECTIONS, 4), std::vector<std::u16string>{u"Remote"});
    EXPECT_EQ(names(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, 4),
              (std::vector<std::u16string>{u"lab", u"Office", u"Remote"}));

    // Starts at 7 so that the 0 expected after the failure shows that the call cleared the count.
    DWORD needed = 0, count = 7;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 9, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(QvEmu::RemovePrinter(u"Office"), ERROR_SUCCESS);
    ASSERT_EQ(QvEmu::RemovePrinter(u"lab"), ERROR_SUCCESS);
    // Remote is still declared, but it is a connection and not a local printer. With nothing to
    // return, even a null buffer is large enough and the call succeeds.
    EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
    EXPECT_EQ(needed, 0u) << "no local printer needs no bytes";
}

TEST_F(SpoolerTest, DriverInformationGivesFullPathsInTheDriverFolder)
{
    const std::u16string folder = QvEmu::DriverFolder();
    EXPECT_EQ(folder, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
    const auto three = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
        return GetPrinterDriverW(m_user.Get(), nullptr, 3, b, n, needed);
    });
    ASSERT_FALSE(three.empty());
    const auto& info = As<DRIVER_INFO_3W>(three);
    EXPECT_EQ(info.cVersion, 3u);
    EXPECT_EQ(Text(info.pName), u"Qv Universal");
    EXPECT_EQ(Text(info.pEnvironment), u"Windows x64");
    EXPECT_EQ(Text(info.pDriverPath), folder + u"\\UNIDRV.DLL");
    EXPECT_EQ(Text(info.pDataFile), folder + u"\\qvmodel.gpd");
    EXPECT_EQ(Text(info.pConfigFile), folder + u"\\UNIDRVUI.DLL");
    EXPECT_EQ(info.pMonitorName, nullptr);
    EXPECT_EQ(Text(info.pDefaultDataType), u"RAW");
    std::vector<std::u16string> dependents;
    // The dependent files are one block of strings, each with its own terminator, closed by an
    // empty string. Each step passes the text and its terminator, and the loop stops at the empty
    // string or at a null block.
    for (const WCHAR* p = info.pDependentFiles; p && *p;
         p += std::char_traits<char16_t>::length(p) + 1)
        dependents.emplace_back(p);
    EXPECT_EQ(dependents,
              (std::vector<std::u16string>{folder + u"\\qvmodel.dxd", folder + u"\\qvmodel.cfg",
                                           folder + u"\\rendplug.dll"}));
    // Reading the file back shows that InstallDriver really copied it there and that the path
    // given out leads to the copy.
    EXPECT_EQ(QvTest::ReadHostFile(folder + u"\\qvmodel.dxd"), "*Model: Qv");

    const auto one = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
        // The environment may be named outright instead of null, and in any mix of case.
        return GetPrinterDriverW(m_user.Get(), const_cast<LPWSTR>(u"windows X64"), 1, b, n, needed);
    });
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(Text(As<DRIVER_INFO_1W>(one).pName), u"Qv Universal");

    DWORD needed = 0;
    // The printer's driver is known for Windows x64 only, so another environment is refused
    // instead of being answered with the x64 files.
    EXPECT_FALSE(GetPrinterDriverW(m_user.Get(), const_cast<LPWSTR>(u"Windows NT x86"), 3, nullptr,
                                   0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
    EXPECT_FALSE(GetPrinterDriverW(m_user.Get(), nullptr, 4, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));

    // The buffer holds a plain string here and no record. The folder stops at the environment, one
    // level above the version folder 3 in which the driver's files lie.
    const auto directory = Fetch([](BYTE* b, DWORD n, DWORD* needed) {
        return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, n, needed);
    });
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(directory.data())),
              u"C:\\Windows\\System32\\spool\\DRIVERS\\x64");
}

TEST_F(SpoolerTest, TheAnsiFormsCarryTheWideRecordsInTheAnsiCodePage)
{
    // A default DEVMODE with a form name and private bytes, to see it turned into DEVMODEA.
    auto two = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
        return GetPrinterW(m_admin.Get(), 2, b, n, needed);
    });
    // Starts from the current declaration, so that writing it back changes nothing but the
    // DEVMODE. The copied record still points to strings in the first buffer, which therefore has
    // to live until SetPrinterW is done.
    auto info = As<PRINTER_INFO_2W>(two);
    DEVMODEW dm = MakeDevMode(DMPAPER_A4, 4);
    const std::u16string form = u"A4 Caf\u00e9";
    std::copy(form.begin(), form.end(), dm.dmFormName);
    // This field lies behind the form name. The form name takes half as many bytes in DEVMODEA, so
    // fields after it sit at other offsets and must be moved one by one or as a block.
    dm.dmNup = 2;
    // The public part overwrites the front of the filled buffer, which leaves four bytes of 0x5A
    // behind it as the private part that dmDriverExtra announces.
    std::vector<BYTE> whole(sizeof(dm) + 4, 0x5A);
    std::memcpy(whole.data(), &dm, sizeof(dm));
    info.pDevMode = reinterpret_cast<DEVMODEW*>(whole.data());
    ASSERT_TRUE(SetPrinterW(m_admin.Get(), 2, reinterpret_cast<BYTE*>(&info), 0));

    const auto ansi = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
        return GetPrinterA(m_user.Get(), 2, b, n, needed);
    });
    ASSERT_FALSE(ansi.empty());
    const auto& a = As<PRINTER_INFO_2A>(ansi);
    EXPECT_STREQ(a.pPrinterName, "Office");
    EXPECT_TRUE(Inside(a.pPrinterName, ansi));
    EXPECT_STREQ(a.pDriverName, "Qv Universal");
    EXPECT_STREQ(a.pPortName, "IP_10.0.0.5");
    EXPECT_STREQ(a.pLocation, "Floor 2");
    EXPECT_EQ(a.pServerName, nullptr);
    EXPECT_EQ(a.Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
    ASSERT_NE(a.pDevMode, nullptr);
    EXPECT_STREQ(a.pDevMode->dmDeviceName, "Office");
    EXPECT_STREQ(a.pDevMode->dmFormName, "A4 Caf\xe9"); // code page 1252
    // The size must be that of the narrow structure, since readers find the private bytes by
    // adding dmSize to the start.
    EXPECT_EQ(a.pDevMode->dmSize, sizeof(DEVMODEA));
    EXPECT_EQ(a.pDevMode->dmDriverExtra, 4);
    EXPECT_EQ(a.pDevMode->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(a.pDevMode->dmNup, 2u);
    // The private bytes follow the shorter DEVMODEA directly and are carried over unconverted;
    // they are the driver's data and not text.
    const BYTE* extra = reinterpret_cast<const BYTE*>(a.pDevMode) + sizeof(DEVMODEA);
    EXPECT_EQ(std::vector<BYTE>(extra, extra + 4), std::vector<BYTE>(4, 0x5A));

    const auto three = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
        return GetPrinterDriverA(m_user.Get(), nullptr, 3, b, n, needed);
    });
    ASSERT_FALSE(three.empty());
    const auto& d = As<DRIVER_INFO_3A>(three);
    const std::string folder = "C:\\Windows\\System32\\spool\\drivers\\x64\\3";
    EXPECT_STREQ(d.pName, "Qv Universal");
    EXPECT_EQ(std::string(d.pDataFile), folder + "\\qvmodel.gpd");
    EXPECT_EQ(d.pMonitorName, nullptr);
    std::vector<std::string> dependents;
    // The same block of strings as in the wide call, now walked in bytes.
    for (const char* p = d.pDependentFiles; p && *p; p += std::strlen(p) + 1)
        dependents.emplace_back(p);
    EXPECT_EQ(dependents, (std::vector<std::string>{folder + "\\qvmodel.dxd",
                                                    folder + "\\qvmodel.cfg",
                                                    folder + "\\rendplug.dll"}));

    DWORD needed = 0;
    // The narrow call does not serve level 1 here, although GetPrinterW does.
    EXPECT_FALSE(GetPrinterA(m_user.Get(), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    EXPECT_FALSE(GetPrinterDriverA(m_user.Get(), const_cast<LPSTR>("Windows NT x86"), 3, nullptr,
                                   0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
    EXPECT_FALSE(GetPrinterA(nullptr, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SpoolerTest, PrinterDataIsTypedPerPrinterAndPerKey)
{
    CPrinter lab;
    ASSERT_TRUE(Open(u"lab", lab, PRINTER_ALL_ACCESS));
    const std::u16string text = u"Qv Universal:1234";
    // The size of a REG_SZ counts bytes and includes the terminator: 17 characters and one more,
    // times 2, make 36.
    ASSERT_EQ(SetPrinterDataExW(m_admin.Get(), u"PrinterDriverData", u"PRNID", REG_SZ,
                                reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str())),
                                static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
    // A backslash in the key name leads to a subkey, so this Copies is another value than one of
    // the same name directly under PrinterDriverData.
    ASSERT_EQ(SetData(m_admin.Get(), u"PrinterDriverData\\DriverSettings", u"Copies", 3),
              ERROR_SUCCESS);
    ASSERT_EQ(SetData(lab.Get(), u"PrinterDriverData", u"Copies", 9), ERROR_SUCCESS);

    // The size protocol of GetPrinterDataExW, read through a use-only handle.
    DWORD type = 0, needed = 0;
    // Key and value names ignore case. The call returns its error directly, and ERROR_MORE_DATA is
    // its word for a short buffer. Size and type are filled in although it fails, so one query is
    // enough to prepare the read.
    EXPECT_EQ(
        GetPrinterDataExW(m_user.Get(), u"printerdriverdata", u"prnid", &type, nullptr, 0, &needed),
        static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(needed, (text.size() + 1) * 2);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    std::vector<BYTE> buffer(needed);
    EXPECT_EQ(GetPrinterDataExW(m_user.Get(), u"PrinterDriverData", u"PRNID", &type, buffer.data(),
                                needed - 1, &needed),
              static_cast<DWORD>(ERROR_MORE_DATA));
    ASSERT_EQ(GetPrinterDataExW(m_user.Get(), u"PrinterDriverData", u"PRNID", &type, buffer.data(),
                                needed, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data())), text);

    DWORD value = 0;
    ASSERT_EQ(GetPrinterDataExW(m_user.Get(), u"PrinterDriverData\\DriverSettings", u"Copies",
                                &type, reinterpret_cast<BYTE*>(&value), 4, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(value, 3u);
    // GetPrinterDataW takes no key and looks in PrinterDriverData, where the 9 was written for
    // lab.
    ASSERT_EQ(GetPrinterDataW(lab.Get(), const_cast<LPWSTR>(u"Copies"), &type,
                              reinterpret_cast<BYTE*>(&value), 4, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(value, 9u) << "each printer has its own data";

    // On Office, Copies exists only under DriverSettings, so the first row shows that a lookup
    // does not go down into subkeys. A missing key and a missing value give the same error, while
    // an empty or null key name is a wrong argument.
    const struct
    {
        HANDLE printer;
        const char16_t* key;
        const char16_t* name;
        DWORD error;
    } failures[] = {
        {m_user.Get(), u"PrinterDriverData", u"Copies", ERROR_FILE_NOT_FOUND},
        {m_user.Get(), u"PrinterDriverData\\Missing", u"Copies", ERROR_FILE_NOT_FOUND},
        {m_user.Get(), u"", u"Copies", ERROR_INVALID_PARAMETER},
        {m_user.Get(), nullptr, u"Copies", ERROR_INVALID_PARAMETER},
        {reinterpret_cast<HANDLE>(0x7777), u"PrinterDriverData", u"PRNID", ERROR_INVALID_HANDLE},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.error);
        EXPECT_EQ(GetPrinterDataExW(f.printer, f.key, f.name, &type, nullptr, 0, &needed), f.error);
    }

    EXPECT_EQ(DeletePrinterDataExW(m_admin.Get(), u"PrinterDriverData\\DriverSettings", u"Copies"),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The second delete finds nothing and says so, which also proves that the first one took
    // effect.
    EXPECT_EQ(DeletePrinterDataExW(m_admin.Get(), u"PrinterDriverData\\DriverSettings", u"Copies"),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // PRNID does exist on this printer, so the refusal comes from the use-only handle and not from
    // a missing value.
    EXPECT_EQ(DeletePrinterDataExW(m_user.Get(), u"PrinterDriverData", u"PRNID"),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(SpoolerTest, PrinterDataEnumeratesValuesAndKeys)
{
    // Zeta is written before Alpha, so that creation order and alphabetical order differ.
    ASSERT_EQ(SetData(m_admin.Get(), u"PrinterDriverData", u"Zeta", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetData(m_admin.Get(), u"PrinterDriverData", u"Alpha", 2), ERROR_SUCCESS);
    ASSERT_EQ(SetData(m_admin.Get(), u"PrinterDriverData\\UserInfo", u"x", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetData(m_admin.Get(), u"PrinterDriverData\\DriverSettings", u"x", 1), ERROR_SUCCESS);

    DWORD needed = 0, count = 0;
    ASSERT_EQ(EnumPrinterDataExW(m_user.Get(), u"PrinterDriverData", nullptr, 0, &needed, &count),
              static_cast<DWORD>(ERROR_MORE_DATA));
    std::vector<BYTE> buffer(needed);
    ASSERT_EQ(EnumPrinterDataExW(m_user.Get(), u"PrinterDriverData", buffer.data(), needed, &needed,
                                 &count),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The two subkeys are not counted; they are the business of EnumPrinterKeyW.
    ASSERT_EQ(count, 2u);
    const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
    EXPECT_EQ(Text(values[0].pValueName), u"Zeta") << "values come in creation order";
    // Counted in bytes with the terminator: five characters of two bytes make 10.
    EXPECT_EQ(values[0].cbValueName, sizeof(u"Zeta"));
    EXPECT_EQ(values[1].dwType, static_cast<DWORD>(REG_DWORD));
    ASSERT_EQ(values[1].cbData, 4u);
    // The data is the raw DWORD, whose lowest byte comes first, so a value of 2 shows in byte 0.
    EXPECT_EQ(values[1].pData[0], 2);

    ASSERT_EQ(EnumPrinterKeyW(m_user.Get(), u"PrinterDriverData", nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_MORE_DATA));
    // The size comes in bytes, the string counts two-byte characters. The filler makes it visible
    // if the call leaves part of the string unwritten.
    std::u16string keys(needed / 2, u'?');
    ASSERT_EQ(EnumPrinterKeyW(m_user.Get(), u"PrinterDriverData", keys.data(), needed, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    // 14 letters and a terminator, 8 letters and a terminator, and one more to close the list make
    // 25. The length is given because the text would otherwise end at the first null. UserInfo was
    // created first, so keys are sorted, unlike values.
    EXPECT_EQ(keys, std::u16string(u"DriverSettings\0UserInfo\0\0", 25));
    // An empty key name stands for the root of the printer's data here, whereas GetPrinterDataExW
    // refuses it. The string still has its 25 characters, and the answer uses 17 + 2 = 19 of them,
    // so only that part is compared.
    ASSERT_EQ(EnumPrinterKeyW(m_user.Get(), u"", keys.data(), needed, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(keys.substr(0, needed / 2), std::u16string(u"PrinterDriverData\0\0", 19));

    EXPECT_EQ(DeletePrinterKeyW(m_admin.Get(), u"PrinterDriverData\\UserInfo"),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Once the key is gone, the enumeration reports it as not found and not as an empty list.
    EXPECT_EQ(EnumPrinterDataExW(m_user.Get(), u"PrinterDriverData\\UserInfo", nullptr, 0, &needed,
                                 &count),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(SpoolerTest, PrinterDataLivesInTheMachineRegistryForOtherProcesses)
{
    // Written through the spooler and read back with plain registry calls, which shows where the
    // data is kept and that it is there as soon as the call returns.
    ASSERT_EQ(SetData(m_admin.Get(), u"PrinterDriverData", u"Shared", 42), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Office\\"
                            u"PrinterDriverData",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD value = 0, size = 4;
    EXPECT_EQ(
        RegQueryValueExW(key, u"Shared", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(value, 42u);
    RegCloseKey(key);

    // A second process adds a printer and writes data; this one sees both.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child must not use test assertions, whose results would stay in its own copy of the
        // process. It gathers everything in one flag and passes it on as its exit code.
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        const bool ok = QvEmu::AddPrinter(
                            {.name = u"Annex", .driverName = u"Qv Universal", .port = u"LPT1:"}) ==
                            ERROR_SUCCESS &&
                        OpenPrinterW(const_cast<LPWSTR>(u"Annex"), &printer, &all) &&
                        SetData(printer, u"PrinterDriverData", u"From", 7) == ERROR_SUCCESS;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting for the child makes sure that its printer and data are written before the parent
    // looks for them. A child that was killed fails the next check, as it has no exit code.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    CPrinter annex;
    ASSERT_TRUE(Open(u"Annex", annex));
    DWORD type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(annex.Get(), const_cast<LPWSTR>(u"From"), &type,
                              reinterpret_cast<BYTE*>(&value), 4, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(value, 7u);
}

// A handle keeps what it read of its printer and driver only while the registry is unchanged:
// another process's new comment and driver update show at the next call of an open handle.
TEST_F(SpoolerTest, AnOpenHandleSeesAnotherProcessesChangeOfItsPrinterAndDriver)
{
    auto comment = [&] {
        const auto two = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
            return GetPrinterW(m_user.Get(), 2, b, n, needed);
        });
        // An empty buffer means that Fetch has already recorded a failure; the placeholder avoids
        // reading a record that is not there.
        return two.empty() ? u"<none>" : Text(As<PRINTER_INFO_2W>(two).pComment);
    };
    auto helpFile = [&] {
        const auto three = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
            return GetPrinterDriverW(m_user.Get(), nullptr, 3, b, n, needed);
        });
        return three.empty() ? u"<none>" : Text(As<DRIVER_INFO_3W>(three).pHelpFile);
    };
    const std::u16string folder = QvEmu::DriverFolder();
    // Both are read before the fork so that the handle has found its printer and driver once.
    // Without this the later reads would prove nothing about data it keeps.
    EXPECT_EQ(comment(), u"Colour A3");
    EXPECT_EQ(helpFile(), folder + u"\\UNIDRV.HLP");

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        PRINTER_INFO_2W info{};
        // Only the comment is given and the other pointers are null. The driver is still found
        // through the handle afterwards, so a null driver name does not part the printer from its
        // driver.
        info.pComment = const_cast<LPWSTR>(u"Mono A4");
        QvEmu::CDriverSpec driver;
        // Installing under a name that exists updates that driver. The help file is the part that
        // changes visibly.
        driver.name = u"Qv Universal";
        driver.driverPath = u"UNIDRV.DLL";
        driver.helpFile = u"QVNEW.HLP";
        // The child uses the administrator handle it inherited through the fork, while the parent
        // asks through m_user, so the change reaches a handle that had no part in it.
        const bool ok = SetPrinterW(m_admin.Get(), 2, reinterpret_cast<BYTE*>(&info), 0) &&
                        QvEmu::InstallDriver(driver) == ERROR_SUCCESS;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(comment(), u"Mono A4");
    EXPECT_EQ(helpFile(), folder + u"\\QVNEW.HLP");
}

TEST_F(SpoolerTest, ARemovedPrinterLeavesItsHandlesDead)
{
    // Read first, so that the handles have found their printer's key before it goes.
    DWORD needed = 0;
    // ERROR_FILE_NOT_FOUND is about the value x, which was never written: the handle itself still
    // works at this point.
    EXPECT_EQ(GetPrinterDataW(m_user.Get(), const_cast<LPWSTR>(u"x"), nullptr, nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(QvEmu::RemovePrinter(u"Office"), ERROR_SUCCESS);
    EXPECT_FALSE(GetPrinterW(m_user.Get(), 4, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DELETED));
    // Declared again, it is another printer for the old handle.
    ASSERT_EQ(
        QvEmu::AddPrinter({.name = u"Office", .driverName = u"Qv Universal", .port = u"LPT1:"}),
        ERROR_SUCCESS);
    // The new printer has the old name, so a handle that only looked its name up again would
    // wrongly come back to life.
    EXPECT_EQ(GetPrinterDataW(m_user.Get(), const_cast<LPWSTR>(u"x"), nullptr, nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_PRINTER_DELETED));
    // The printer's end is reported before anything wrong in the arguments, by every data call.
    DWORD type = 0, count = 0;
    // The empty key name and the null size pointer would each be a wrong argument on a living
    // printer. ERROR_PRINTER_DELETED shows that the handle is checked first.
    EXPECT_EQ(GetPrinterDataExW(m_user.Get(), u"", u"x", &type, nullptr, 0, nullptr),
              static_cast<DWORD>(ERROR_PRINTER_DELETED));
    EXPECT_EQ(SetPrinterDataExW(m_admin.Get(), u"", u"x", REG_DWORD, nullptr, 0),
              static_cast<DWORD>(ERROR_PRINTER_DELETED));
    EXPECT_EQ(EnumPrinterDataExW(m_user.Get(), u"PrinterDriverData", nullptr, 0, &needed, &count),
              static_cast<DWORD>(ERROR_PRINTER_DELETED));
}

TEST_F(SpoolerTest, ServerSecurityCanDenyListingPrinters)
{
    QvEmu::SetPrinterListingAllowed(false);
    DWORD needed = 0, count = 7;
    SetLastError(0);
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The count is cleared on a refusal too, so a caller that overlooks the error does not walk 7
    // records that are not there.
    EXPECT_EQ(count, 0u);
    CPrinter server;
    // Opening the server falls under the same right as listing its printers.
    EXPECT_FALSE(OpenPrinterW(nullptr, server.Out(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CPrinter printer;
    EXPECT_TRUE(Open(u"Office", printer)) << "printers themselves still open";

    QvEmu::UseFreshMachine();
    // The new machine has no printers, so the call succeeds with a null buffer. On the fixture's
    // machine it would have asked for room.
    EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count))
        << "a new machine allows listing again";
}

TEST_F(SpoolerTest, PrinterSecurityCanDenyEveryoneButKeepsOpenHandles)
{
    // The name is matched without regard to case, and an unknown name is reported as such.
    ASSERT_EQ(QvEmu::DenyPrinterAccess(u"office"), ERROR_SUCCESS);
    EXPECT_EQ(QvEmu::DenyPrinterAccess(u"Nobody"), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    CPrinter printer;
    SetLastError(0);
    EXPECT_FALSE(Open(u"Office", printer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(Open(u"lab", printer)) << "other printers are not concerned";
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(m_user.Get(), 4, nullptr, 0, &needed));
    // The wanted outcome is this error: the call got past the access check and asks only for a
    // larger buffer.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER))
        << "a handle opened before keeps working";

    // The denial goes with the printer it was set on, so removing and adding it under the same
    // name lifts it.
    ASSERT_EQ(QvEmu::RemovePrinter(u"Office"), ERROR_SUCCESS);
    ASSERT_EQ(
        QvEmu::AddPrinter({.name = u"Office", .driverName = u"Qv Universal", .port = u"LPT1:"}),
        ERROR_SUCCESS);
    EXPECT_TRUE(Open(u"Office", printer)) << "a printer added again is another printer";
}

TEST_F(SpoolerTest, UserDevModeBelongsToTheUser)
{
    QvEmu::SetUserName(u"alice");
    DEVMODEW dm = MakeDevMode(DMPAPER_A4);
    PRINTER_INFO_9W info9 = {&dm};
    // Level 9 works through a use-only handle, because a user changes only a setting of his own
    // and not the printer's declaration.
    ASSERT_TRUE(SetPrinterW(m_user.Get(), 9, reinterpret_cast<BYTE*>(&info9), 0));
    const auto nine = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
        return GetPrinterW(m_user.Get(), 9, b, n, needed);
    });
    ASSERT_FALSE(nine.empty());
    const DEVMODEW* got = As<PRINTER_INFO_9W>(nine).pDevMode;
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(Inside(got, nine));
    EXPECT_EQ(got->dmPaperSize, DMPAPER_A4);

    QvEmu::SetUserName(u"bob");
    DWORD needed = 0;
    std::vector<BYTE> buffer(64);
    // 64 bytes hold the record but no DEVMODEW, which takes 220. The call can succeed at this size
    // only because this user has none, so alice's setting is not handed to bob.
    ASSERT_TRUE(GetPrinterW(m_user.Get(), 9, buffer.data(), 64, &needed));
    EXPECT_EQ(As<PRINTER_INFO_9W>(buffer).pDevMode, nullptr);

    QvEmu::SetUserName(u"alice");
    // Setting null at level 9 removes the user's DEVMODE. The read that follows fits into 64 bytes
    // again, which it could not do with the DEVMODE still there.
    info9.pDevMode = nullptr;
    ASSERT_TRUE(SetPrinterW(m_user.Get(), 9, reinterpret_cast<BYTE*>(&info9), 0));
    ASSERT_TRUE(GetPrinterW(m_user.Get(), 9, buffer.data(), 64, &needed));
    EXPECT_EQ(As<PRINTER_INFO_9W>(buffer).pDevMode, nullptr);
}

TEST_F(SpoolerTest, SetPrinterLevel2ChangesTheDeclarationForAdministrators)
{
    auto two = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
        return GetPrinterW(m_admin.Get(), 2, b, n, needed);
    });
    ASSERT_FALSE(two.empty());
    // The record is copied but its strings still point into the first buffer. That buffer may be
    // overwritten with the next answer only after SetPrinterW has used them.
    auto info = As<PRINTER_INFO_2W>(two);
    // Two flags are added and only one may stick: raw only is a setting, while network would make
    // a local printer a connection.
    info.Attributes |= PRINTER_ATTRIBUTE_RAW_ONLY | PRINTER_ATTRIBUTE_NETWORK;
    info.pComment = const_cast<LPWSTR>(u"Mono now");
    // The same record is tried with the use-only handle first, so the refusal can only be due to
    // the handle.
    EXPECT_FALSE(SetPrinterW(m_user.Get(), 2, reinterpret_cast<BYTE*>(&info), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetPrinterW(m_admin.Get(), 2, reinterpret_cast<BYTE*>(&info), 0));
    two = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
        return GetPrinterW(m_user.Get(), 2, b, n, needed);
    });
    ASSERT_FALSE(two.empty());
    EXPECT_EQ(As<PRINTER_INFO_2W>(two).Attributes,
              static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_RAW_ONLY))
        << "whether a printer is local stays the spooler's";
    EXPECT_EQ(Text(As<PRINTER_INFO_2W>(two).pComment), u"Mono now");
}

TEST_F(SpoolerTest, Level8IsThePrintersDefaultDevMode)
{
    const auto get8 = [&] {
        return Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
            return GetPrinterW(m_user.Get(), 8, b, n, needed);
        });
    };
    auto eight = get8();
    // Without a DEVMODE the answer is the bare record with a null pointer, and not an error.
    ASSERT_EQ(eight.size(), sizeof(PRINTER_INFO_8W));
    EXPECT_EQ(As<PRINTER_INFO_8W>(eight).pDevMode, nullptr);

    auto two = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
        return GetPrinterW(m_admin.Get(), 2, b, n, needed);
    });
    auto info = As<PRINTER_INFO_2W>(two);
    // 12 private bytes are announced here and supplied as 0x5A behind the public part below.
    DEVMODEW dm = MakeDevMode(DMPAPER_A4, 12);
    std::vector<BYTE> whole(sizeof(dm) + 12, 0x5A);
    std::memcpy(whole.data(), &dm, sizeof(dm));
    info.pDevMode = reinterpret_cast<DEVMODEW*>(whole.data());
    // The default is written at level 2 and read back at level 8, which shows that both levels
    // name the same DEVMODE.
    ASSERT_TRUE(SetPrinterW(m_admin.Get(), 2, reinterpret_cast<BYTE*>(&info), 0));
    // The user's own DEVMODE is another one.
    DEVMODEW mine = MakeDevMode(DMPAPER_LETTER);
    // Letter for the user against A4 for the printer: if the two were kept in one place, this
    // later write would show in the check below.
    PRINTER_INFO_9W info9 = {&mine};
    ASSERT_TRUE(SetPrinterW(m_user.Get(), 9, reinterpret_cast<BYTE*>(&info9), 0));

    eight = get8();
    const DEVMODEW* got = As<PRINTER_INFO_8W>(eight).pDevMode;
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(Inside(got, eight));
    EXPECT_EQ(got->dmPaperSize, DMPAPER_A4);
    ASSERT_EQ(got->dmDriverExtra, 12);
    // Byte sizeof(dm) + 11 is the last of the 12 private ones, so a copy cut short anywhere would
    // be noticed.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(got)[sizeof(dm) + 11], 0x5A) << "private part kept";
}

TEST_F(SpoolerTest, SetPrinterLevel8ChangesThePrintersDefaultDevModeForAdministrators)
{
    DEVMODEW dm = MakeDevMode(DMPAPER_A3, 8);
    std::vector<BYTE> whole(sizeof(dm) + 8, 0x33);
    std::memcpy(whole.data(), &dm, sizeof(dm));
    PRINTER_INFO_8W info = {reinterpret_cast<DEVMODEW*>(whole.data())};
    EXPECT_FALSE(SetPrinterW(m_user.Get(), 8, reinterpret_cast<BYTE*>(&info), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    PRINTER_INFO_8W none = {nullptr};
    // Null is refused at level 8, whereas at level 9 it clears the user's own DEVMODE. The
    // printer's default cannot be removed this way.
    EXPECT_FALSE(SetPrinterW(m_admin.Get(), 8, reinterpret_cast<BYTE*>(&none), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_TRUE(SetPrinterW(m_admin.Get(), 8, reinterpret_cast<BYTE*>(&info), 0));

    // One write at level 8 must show at both levels, with the private part complete up to its last
    // byte, at offset sizeof(dm) + 7.
    for (DWORD level : {2u, 8u}) {
        SCOPED_TRACE(level);
        const auto got = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
            return GetPrinterW(m_user.Get(), level, b, n, needed);
        });
        const DEVMODEW* stored = level == 2 ? As<PRINTER_INFO_2W>(got).pDevMode
                                            : As<PRINTER_INFO_8W>(got).pDevMode;
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->dmPaperSize, DMPAPER_A3);
        ASSERT_EQ(stored->dmDriverExtra, 8);
        EXPECT_EQ(reinterpret_cast<const BYTE*>(stored)[sizeof(dm) + 7], 0x33);
    }
}

// Adds the steps of printing to the printers of the base fixture. A job goes through one handle in
// a fixed order: Start, the writes with or without pages around them, then EndDocPrinter or
// AbortPrinter.
class SpoolerJobTest : public SpoolerTest
{
protected:
    // Returns the job id, or 0 on failure with the reason in the last error. With a null output
    // the job goes where the printer's port says, and with a null datatype the printer's default
    // applies.
    DWORD Start(HANDLE printer, const char16_t* document, const char16_t* output = nullptr,
                const char16_t* datatype = nullptr)
    {
        DOC_INFO_1W doc = {const_cast<LPWSTR>(document), const_cast<LPWSTR>(output),
                           const_cast<LPWSTR>(datatype)};
        return StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&doc));
    }

    // A call that succeeds but takes only part of the bytes counts as a failure, so the tests can
    // rely on the whole text having been spooled.
    bool Write(HANDLE printer, std::string_view bytes)
    {
        DWORD written = 0;
        return WritePrinter(printer, const_cast<char*>(bytes.data()),
                            static_cast<DWORD>(bytes.size()), &written) &&
               written == bytes.size();
    }
};

TEST_F(SpoolerJobTest, AJobIsWrittenToTheSpoolFileAndDescribedByGetJob)
{
    // 2024-03-05 06:07:08.009 UTC
    QvEmu::SetClock(133540924280090000ull);
    QvEmu::SetUserName(u"carol");
    DEVMODEW dm = MakeDevMode(DMPAPER_LEGAL);
    PRINTER_DEFAULTSW defaults = {nullptr, &dm, PRINTER_ACCESS_USE};
    CPrinter printer;
    // Opened directly because Open passes no DEVMODE. The one given here belongs to this handle
    // and must turn up in the job, though the printer has no default DEVMODE.
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), printer.Out(), &defaults));

    const DWORD id = Start(printer.Get(), u"Report.pdf");
    ASSERT_NE(id, 0u);
    // One handle carries one document at a time. The refused start must leave the running job as
    // it is, for the writes below still go to it.
    EXPECT_EQ(Start(printer.Get(), u"Again"), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
    ASSERT_TRUE(StartPagePrinter(printer.Get()));
    ASSERT_TRUE(Write(printer.Get(), "\x1B%-12345X@PJL\r\n"));
    ASSERT_TRUE(EndPagePrinter(printer.Get()));
    ASSERT_TRUE(StartPagePrinter(printer.Get()));
    ASSERT_TRUE(Write(printer.Get(), "page two"));
    ASSERT_TRUE(EndPagePrinter(printer.Get()));

    const auto spooling = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
        // Read while the document is open, because its status is to change from spooling to
        // printed once EndDocPrinter is called.
        return GetJobW(printer.Get(), id, 1, b, n, needed);
    });
    ASSERT_FALSE(spooling.empty());
    EXPECT_EQ(As<JOB_INFO_1W>(spooling).Status, static_cast<DWORD>(JOB_STATUS_SPOOLING));
    ASSERT_TRUE(EndDocPrinter(printer.Get()));

    const auto job = Fetch([&](BYTE* b, DWORD n, DWORD* needed) {
        // Asked through another handle than the one that printed: a job belongs to the printer and
        // not to the handle.
        return GetJobW(m_user.Get(), id, 2, b, n, needed);
    });
    ASSERT_FALSE(job.empty());
    const auto& info = As<JOB_INFO_2W>(job);
    EXPECT_EQ(info.JobId, id);
    EXPECT_EQ(Text(info.pPrinterName), u"Office");
    EXPECT_EQ(Text(info.pDocument), u"Report.pdf");
    EXPECT_EQ(Text(info.pUserName), u"carol");
    // Only the two leading backslashes are checked, as the name behind them depends on the machine
    // the test runs on.
    EXPECT_EQ(Text(info.pMachineName).substr(0, 2), u"\\\\");
    EXPECT_EQ(Text(info.pDatatype), u"RAW");
    EXPECT_EQ(Text(info.pDriverName), u"Qv Universal");
    ASSERT_NE(info.pDevMode, nullptr);
    EXPECT_EQ(info.pDevMode->dmPaperSize, DMPAPER_LEGAL);
    EXPECT_EQ(info.TotalPages, 2u);
    // The bytes of both writes: 15 for the first, which are the escape character, the 12
    // characters up to @PJL and the line end of 2, and 8 for the second. Starting and ending pages
    // adds nothing.
    EXPECT_EQ(info.Size, 23u);
    EXPECT_EQ(info.Status, static_cast<DWORD>(JOB_STATUS_PRINTED));
    EXPECT_EQ(info.Position, 1u);
    const SYSTEMTIME& t = info.Submitted;
    // Checked down to the millisecond. The 2 after the day is the weekday, counted from Sunday as
    // 0, so a Tuesday.
    EXPECT_EQ((std::vector<int>{t.wYear, t.wMonth, t.wDay, t.wDayOfWeek, t.wHour, t.wMinute,
                                t.wSecond, t.wMilliseconds}),
              (std::vector<int>{2024, 3, 5, 2, 6, 7, 8, 9}));

    // The spool file is named after the job id, filled up with zeros to five digits: job 1 is
    // 00001.SPL. The name is built from a single digit, which is why the id has to be below 10.
    std::u16string digits = u"0000" + std::u16string(1, static_cast<char16_t>(u'0' + id));
    ASSERT_LT(id, 10u);
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\Windows\\System32\\spool\\PRINTERS\\" + digits + u".SPL"),
              "\x1B%-12345X@PJL\r\npage two");

    DWORD needed = 0;
    // An id that no job has is a wrong parameter; there is no separate error for an unknown job.
    EXPECT_FALSE(GetJobW(m_user.Get(), id + 100, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetJobW(m_user.Get(), id, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(SpoolerJobTest, OutputGoesToTheOutputFileOrAFilePort)
{
    // Creates C:\out by taking the parent of a made-up file in it. Both the output file and lab's
    // port lie there, and a job does not create a missing folder, as the end of this test shows.
    fs::create_directories(QvTest::HostPath(u"C:\\out\\x").parent_path());
    const DWORD first = Start(m_user.Get(), u"To file", u"C:\\out\\doc.prn");
    ASSERT_NE(first, 0u);
    // Written without StartPagePrinter: a document is needed for writing, a page is not.
    ASSERT_TRUE(Write(m_user.Get(), "direct"));
    ASSERT_TRUE(EndDocPrinter(m_user.Get()));
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\out\\doc.prn"), "direct");

    CPrinter lab;
    ASSERT_TRUE(Open(u"lab", lab));
    // No output file is named, so the bytes go to lab's port, which is itself a file path.
    const DWORD second = Start(lab.Get(), u"To port");
    ASSERT_NE(second, 0u);
    EXPECT_GT(second, first) << "job ids are unique on the machine";
    ASSERT_TRUE(Write(lab.Get(), "port"));
    ASSERT_TRUE(EndDocPrinter(lab.Get()));
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\out\\lab.prn"), "port");

    // The missing folder is reported when the document starts and not at the first write, so no
    // job comes into being.
    EXPECT_EQ(Start(m_user.Get(), u"Nowhere", u"C:\\missing\\folder\\doc.prn"), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Start(lab.Get(), u"Metafile", nullptr, u"NT EMF 1.008"), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE)) << "lab is raw only";
}

TEST_F(SpoolerJobTest, PagesAndWritesNeedADocumentAndAbortRemovesTheJob)
{
    DWORD written = 0;
    char byte = 'x';
    // None of the three calls may run without a document, and they share one error for it. Nothing
    // has been started on the handle yet, so each can be tried in turn.
    EXPECT_FALSE(WritePrinter(m_user.Get(), &byte, 1, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
    EXPECT_FALSE(StartPagePrinter(m_user.Get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
    EXPECT_FALSE(EndDocPrinter(m_user.Get()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));

    const DWORD id = Start(m_user.Get(), u"Doomed");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Write(m_user.Get(), "partial"));
    DWORD needed = 0, count = 0;
    // Needs only the size. The call may succeed or fail for lack of room, and other errors stop
    // the test here; the exact answer is checked by the next call.
    ASSERT_TRUE(EnumJobsW(m_user.Get(), 0, 10, 1, nullptr, 0, &needed, &count) ||
                GetLastError() == ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumJobsW(m_user.Get(), 0, 10, 1, buffer.data(), needed, &needed, &count));
    EXPECT_EQ(count, 1u);
    // Takes the place of EndDocPrinter and throws the job away. The checks below look for what it
    // could leave behind: the job, its spool file and an entry in the queue.
    ASSERT_TRUE(AbortPrinter(m_user.Get()));
    EXPECT_FALSE(GetJobW(m_user.Get(), id, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The name follows the pattern of five digits, which this prefix gives for ids below 10.
    EXPECT_FALSE(fs::exists(QvTest::HostPath(u"C:\\Windows\\System32\\spool\\PRINTERS") /
                            ("0000" + std::to_string(id) + ".SPL")));
    // An empty queue needs no room, so the call succeeds even with a null buffer, and the count
    // falls back from 1 to 0.
    EXPECT_TRUE(EnumJobsW(m_user.Get(), 0, 10, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(count, 0u);
}

} // namespace
