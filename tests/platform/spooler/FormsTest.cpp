// The forms database: built-in forms in paper size order and the forms added on the machine.
#include "platform/WinSpool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/spooler/internal/BuiltinForms.h"

namespace {

// One enumerated form, copied out of the API buffer. The name becomes a string of its own because
// pName points into memory that Forms frees when it returns.
struct CFormRow
{
    std::u16string name;
    DWORD flags;
    // Thousandths of a millimetre, as in FORM_INFO_1W: Letter is 215900 wide, which is 215.9 mm or
    // 8.5 inches.
    LONG width, height;
    RECTL area;
};

// Reads the whole database at level 1 and checks the size protocol on the way: a null buffer and a
// buffer one byte short must both fail, and the exact size must do. The first call is expected to
// fail for lack of room, so this helper suits a database that holds at least one form; the
// built-in ones see to that.
std::vector<CFormRow> Forms(HANDLE printer)
{
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(EnumFormsW(printer, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    EXPECT_FALSE(EnumFormsW(printer, 1, buffer.data(), needed - 1, &needed, &count));
    // The size passed here is the one the refused call has just written, while the buffer has the
    // size of the first answer, so both answers have to agree.
    EXPECT_TRUE(EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count));
    std::vector<CFormRow> rows;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        rows.push_back({forms[i].pName, forms[i].Flags, forms[i].Size.cx, forms[i].Size.cy,
                        forms[i].ImageableArea});
    return rows;
}

// Builds a level 1 record whose imageable area is the whole sheet, from 0,0 to width,height. The
// record keeps the pointer to the name and no copy, so the name must outlive it; the tests pass
// literals.
FORM_INFO_1W Form(const char16_t* name, LONG width, LONG height, DWORD flags = FORM_USER)
{
    return {flags, const_cast<LPWSTR>(name), {width, height}, {0, 0, width, height}};
}

// Takes the record by value so that the call gets a writable copy, as its BYTE* parameter wants,
// and temporaries from Form can be passed.
BOOL Add(HANDLE printer, FORM_INFO_1W form)
{
    return AddFormW(printer, 1, reinterpret_cast<BYTE*>(&form));
}

class FormsTest : public testing::Test
{
protected:
    // The driver goes in before the printer that names it, since AddPrinter refuses a driver it
    // does not know. The forms tests need the printer only for its handle.
    void SetUp() override
    {
        QvEmu::CDriverSpec driver;
        driver.name = u"Qv Universal";
        ASSERT_EQ(QvEmu::InstallDriver(driver), ERROR_SUCCESS);
        ASSERT_EQ(
            QvEmu::AddPrinter({.name = u"Office", .driverName = u"Qv Universal", .port = u"LPT1:"}),
            ERROR_SUCCESS);
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &m_printer, nullptr));
    }
    void TearDown() override { ClosePrinter(m_printer); }

    HANDLE m_printer = nullptr;
};

TEST_F(FormsTest, BuiltinFormsComeFirstInPaperSizeOrder)
{
    const auto forms = Forms(m_printer);
    ASSERT_EQ(forms.size(), 118u);
    const struct
    {
        int paperSize;
        std::u16string_view name;
        LONG width, height;
    } known[] = {
        {DMPAPER_LETTER, u"Letter", 215900, 279400},
        {DMPAPER_LEGAL, u"Legal", 215900, 355600},
        {DMPAPER_EXECUTIVE, u"Executive", 184150, 266700},
        {DMPAPER_A3, u"A3", 297000, 420000},
        {DMPAPER_A4, u"A4", 210000, 297000},
        {DMPAPER_B5, u"B5 (JIS)", 182000, 257000},
        {DMPAPER_ENV_10, u"Envelope #10", 104775, 241300},
        {DMPAPER_ENV_MONARCH, u"Envelope Monarch", 98425, 190500},
        {DMPAPER_A4_EXTRA, u"A4 Extra", 235458, 322326},
        {DMPAPER_A6, u"A6", 105000, 148000},
        {DMPAPER_PENV_10_ROTATED, u"PRC Envelope #10 Rotated", 458000, 324000},
    };
    for (const auto& k : known) {
        SCOPED_TRACE(k.paperSize);
        // Paper sizes count from 1 and rows from 0: DMPAPER_A4 is 9 and stands in row 8,
        // DMPAPER_PENV_10_ROTATED is 118 and stands in row 117, the last built-in one.
        const CFormRow& row = forms[static_cast<size_t>(k.paperSize - 1)];
        EXPECT_EQ(row.name, k.name);
        EXPECT_EQ(row.flags, static_cast<DWORD>(FORM_BUILTIN));
        EXPECT_EQ(row.width, k.width);
        EXPECT_EQ(row.height, k.height);
        EXPECT_EQ(row.area.left, 0);
        EXPECT_EQ(row.area.top, 0);
        EXPECT_EQ(row.area.right, k.width);
        EXPECT_EQ(row.area.bottom, k.height);
    }
    // The lookup by paper size minus one holds only while the table has no gap and no entry out of
    // place, so the whole table is checked here and not just the known rows.
    for (size_t i = 0; i < QvPlatform::BuiltinForms().size(); ++i)
        EXPECT_EQ(QvPlatform::BuiltinForms()[i].paperSize, static_cast<int>(i) + 1);
}

TEST_F(FormsTest, AddedFormsFollowInTheOrderAddedAndPersist)
{
    // Zeta Card is added before Banner, so an alphabetical list would swap them. With 118 built-in
    // forms they must land in rows 118 and 119.
    ASSERT_TRUE(Add(m_printer, Form(u"Zeta Card", 100000, 150000)));
    FORM_INFO_1W banner = Form(u"Banner", 210000, 900000, FORM_PRINTER);
    // Margins of 4 mm at the sides and 5 mm at top and bottom: 210000 - 206000 = 4000 and 900000 -
    // 895000 = 5000. An area unlike the full sheet shows that it is stored and not worked out from
    // the size.
    banner.ImageableArea = {4000, 5000, 206000, 895000};
    ASSERT_TRUE(Add(m_printer, banner));
    auto forms = Forms(m_printer);
    ASSERT_EQ(forms.size(), 120u);
    EXPECT_EQ(forms[118].name, u"Zeta Card");
    EXPECT_EQ(forms[118].flags, static_cast<DWORD>(FORM_USER));
    EXPECT_EQ(forms[119].name, u"Banner");
    EXPECT_EQ(forms[119].flags, static_cast<DWORD>(FORM_PRINTER));
    EXPECT_EQ(forms[119].area.left, 4000);
    EXPECT_EQ(forms[119].area.bottom, 895000);

    // Kept in the machine's registry, as Windows keeps its forms.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0;
    // Each added form is looked for as a value named after the form. Data and size are null, so
    // the call answers only whether the value exists and its type.
    EXPECT_EQ(RegQueryValueExW(key, u"Banner", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    RegCloseKey(key);

    // A server handle serves the forms too.
    HANDLE server = nullptr;
    // A null printer name opens the server itself.
    ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
    EXPECT_EQ(Forms(server).size(), 120u);
    ClosePrinter(server);
}

TEST_F(FormsTest, GetSetAndDeleteFindFormsWithoutRegardToCase)
{
    ASSERT_TRUE(Add(m_printer, Form(u"Photo 4x6", 101600, 152400)));
    DWORD needed = 0;
    EXPECT_FALSE(GetFormW(m_printer, const_cast<LPWSTR>(u"PHOTO 4X6"), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(
        GetFormW(m_printer, const_cast<LPWSTR>(u"PHOTO 4X6"), 1, buffer.data(), needed, &needed));
    // A reference into the buffer, not a copy. The later GetFormW calls fill the same buffer, so
    // the last check reads A4 through this same reference; resizing the buffer in between would
    // leave it dangling.
    const auto& form = *reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    EXPECT_EQ(std::u16string(form.pName), u"Photo 4x6");
    EXPECT_EQ(form.Size.cx, 101600);

    // The form to change is found by the name argument. The name inside the record differs on
    // purpose, to show that SetFormW does not rename the form.
    FORM_INFO_1W bigger = Form(u"ignored", 102000, 153000);
    ASSERT_TRUE(
        SetFormW(m_printer, const_cast<LPWSTR>(u"photo 4x6"), 1, reinterpret_cast<BYTE*>(&bigger)));
    const auto forms = Forms(m_printer);
    ASSERT_EQ(forms.size(), 119u);
    EXPECT_EQ(forms.back().name, u"Photo 4x6") << "the name stays";
    EXPECT_EQ(forms.back().width, 102000);

    ASSERT_TRUE(DeleteFormW(m_printer, const_cast<LPWSTR>(u"PHOTO 4x6")));
    EXPECT_EQ(Forms(m_printer).size(), 118u);
    // The buffer still has the size that held this form before, so the failure can only come from
    // the missing name and not from lack of room.
    EXPECT_FALSE(GetFormW(m_printer, const_cast<LPWSTR>(u"Photo 4x6"), 1, buffer.data(),
                          static_cast<DWORD>(buffer.size()), &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
    ASSERT_TRUE(GetFormW(m_printer, const_cast<LPWSTR>(u"a4"), 1, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &needed));
    EXPECT_EQ(std::u16string(form.pName), u"A4");
}

TEST_F(FormsTest, ChangesAnswerWindowsErrors)
{
    ASSERT_TRUE(Add(m_printer, Form(u"Custom", 100000, 100000)));
    FORM_INFO_1W outside = Form(u"Outside", 100000, 100000);
    // One thousandth of a millimetre past the sheet: right is 100001 on a width of 100000. The
    // smallest overshoot must already be refused.
    outside.ImageableArea.right = 100001;
    FORM_INFO_1W good = Form(u"Good", 1000, 1000);
    auto set = [&](const char16_t* name, FORM_INFO_1W form) {
        return SetFormW(m_printer, const_cast<LPWSTR>(name), 1, reinterpret_cast<BYTE*>(&form));
    };
    auto remove = [&](const char16_t* name) {
        return DeleteFormW(m_printer, const_cast<LPWSTR>(name));
    };
    const struct
    {
        const char* what;
        // The calls are stored and not run here, so that each one runs inside the loop, after the
        // last error has been cleared.
        std::function<BOOL()> call;
        DWORD error;
    } cases[] = {
        {"add existing", [&] { return Add(m_printer, Form(u"CUSTOM", 1000, 1000)); },
         ERROR_FILE_EXISTS},
        {"add built-in name", [&] { return Add(m_printer, Form(u"letter", 1000, 1000)); },
         ERROR_FILE_EXISTS},
        {"add empty name", [&] { return Add(m_printer, Form(u"", 1000, 1000)); },
         ERROR_INVALID_FORM_NAME},
        {"add zero width", [&] { return Add(m_printer, Form(u"Flat", 0, 1000)); },
         ERROR_INVALID_FORM_SIZE},
        {"add area outside", [&] { return Add(m_printer, outside); }, ERROR_INVALID_FORM_SIZE},
        {"add built-in kind",
         [&] { return Add(m_printer, Form(u"Fake", 1000, 1000, FORM_BUILTIN)); },
         ERROR_INVALID_PARAMETER},
        {"add level 2", [&] { return AddFormW(m_printer, 2, reinterpret_cast<BYTE*>(&good)); },
         ERROR_INVALID_LEVEL},
        {"set built-in", [&] { return set(u"A4", good); }, ERROR_INVALID_PARAMETER},
        {"set unknown", [&] { return set(u"Nothing", good); }, ERROR_INVALID_FORM_NAME},
        {"delete built-in", [&] { return remove(u"Legal"); }, ERROR_INVALID_PARAMETER},
        {"delete unknown", [&] { return remove(u"Nothing"); }, ERROR_INVALID_FORM_NAME},
        {"bad handle",
         [&] { return DeleteFormW(reinterpret_cast<HANDLE>(0x7777), const_cast<LPWSTR>(u"x")); },
         ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, an error left by the case before could pass for the answer of a call that
        // sets none.
        SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), c.error);
    }
    // 118 built-in forms and Custom make 119. A refused add that was stored anyway, or a refused
    // delete that took effect, would change the count.
    EXPECT_EQ(Forms(m_printer).size(), 119u) << "no failed change left a trace";

    // The handle was opened with administrator rights in force, yet the changes are refused now:
    // the forms calls go by the user at the time of the call.
    QvEmu::SetAdministrator(false);
    EXPECT_FALSE(Add(m_printer, Form(u"Other", 1000, 1000)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(remove(u"Custom"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Forms(m_printer).size(), 119u) << "normal users still read the forms";
}

TEST_F(FormsTest, AddNotChangeLetsEveryUserAddAndDeleteButNobodyChange)
{
    QvEmu::SetFormsAccess(QvEmu::EFormsAccess::AddNotChange);
    // Each round deletes the form it added, so the second round can add the same name again and
    // both can expect 118 forms at the end. The administrator comes second to show that the
    // refusal to change holds for that user as well.
    for (const bool administrator : {false, true}) {
        SCOPED_TRACE(administrator);
        QvEmu::SetAdministrator(administrator);
        ASSERT_TRUE(Add(m_printer, Form(u"Probe", 1000, 1000)));
        FORM_INFO_1W bigger = Form(u"Probe", 2000, 2000);
        SetLastError(0);
        EXPECT_FALSE(
            SetFormW(m_printer, const_cast<LPWSTR>(u"Probe"), 1, reinterpret_cast<BYTE*>(&bigger)));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(Forms(m_printer).back().width, 1000);
        EXPECT_TRUE(DeleteFormW(m_printer, const_cast<LPWSTR>(u"Probe")));
        EXPECT_EQ(Forms(m_printer).size(), 118u);
    }

    // The handle belongs to the machine about to be replaced, so it is closed first. SetUp then
    // installs driver and printer anew and stores a new handle, which TearDown closes.
    ClosePrinter(m_printer);
    QvEmu::UseFreshMachine();
    SetUp();
    ASSERT_TRUE(Add(m_printer, Form(u"Probe", 1000, 1000)));
    FORM_INFO_1W bigger = Form(u"Probe", 2000, 2000);
    EXPECT_TRUE(
        SetFormW(m_printer, const_cast<LPWSTR>(u"Probe"), 1, reinterpret_cast<BYTE*>(&bigger)))
        << "a fresh machine goes by the rights again";
}

} // namespace

// Needs no printer, so it stands outside the fixture and works on the registry alone.
TEST(FormsDatabaseTest, AFreshMachineHasTheFormsKeyDatedFromItsFirstStart)
{
    QvEmu::UseFreshMachine();
    constexpr uint64_t kStart = 0x01DB'0000'0000'0000ull;
    // Set after the fresh machine is asked for and before the first registry call, because the
    // key's write time is compared with exactly this value.
    QvEmu::SetClock(kStart);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);
    // Starts at 1 so that the expected 0 must have been written by the call.
    DWORD values = 1;
    FILETIME written{};
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, &written),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(values, 0u);
    // A FILETIME holds its 64 bits in two halves; the high one is widened before the shift, which
    // would overflow in 32 bits.
    EXPECT_EQ((uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime, kStart);
    QvEmu::SetClock(0);
}
