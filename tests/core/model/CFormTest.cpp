// Custom forms: common forms in the spooler's forms database, local forms in the user's registry,
// their keys, limits and display texts, and the probe of the forms database.
#include "core/model/CForm.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/datamgr/CDataMgr.h"
#include "core/description/CDXDSingleton.h"
#include "core/description/CResourceAccess.h"
#include "core/storage/CCurrentUserRegAccess.h"
#include "core/util/HexText.h"
#include "core/util/MeasurementText.h"
#include "platform/WinNls.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/model/ModelTestSupport.h"
#include "tests/core/util/PrinterFixture.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using namespace Qvpf;

// Forms the emulated spooler lists before a test adds its own. Added forms follow them, so the
// first one stands at position 119 and gets the key QVC_119.
constexpr size_t kBuiltinForms = 118;
// Marks a registry value that WriteLocalKey leaves out, so it cannot serve as a real width, length
// or paper type there.
constexpr DWORD kMissing = 0xDEAD;

// The manager parts the forms read: printer, description values, the decimal separator and the
// description's paper sizes.
class CFormsMgr : public QvTest::CTestModelMgr
{
public:
    HANDLE printer = nullptr;
    // Keys are spelled as the forms code asks for them, with the leading asterisk and the trailing
    // colon. A keyword left out here plays a description that lacks it.
    std::map<std::string, std::string> values;
    std::u16string decimalComma = u".";
    std::set<std::u16string> paperSizes;

    HANDLE GetPrinter() const override { return printer; }
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override
    {
        const auto found = values.find(keyword);
        if (found == values.end())
            return E_FAIL;
        value = found->second;
        return S_OK;
    }
    HRESULT GetCurrentOptionW(const std::string& keyword, std::u16string& option) override
    {
        if (keyword != "DecimalComma")
            return E_FAIL;
        option = decimalComma;
        return S_OK;
    }
    bool IsCustomPaperSize(const std::u16string& name, int32_t* flags) override
    {
        if (paperSizes.count(name) == 0)
            return false;
        *flags = 7;
        // The flags value 7 differs from the FORM_USER, FORM_BUILTIN and FORM_PRINTER values, so a
        // test can tell that an answer came from here and not from the spooler.
        return true;
    }
};

// Records the forms the probe adds.
class CRecordingForm : public CForm
{
public:
    std::vector<std::u16string> added;

    bool AddForm(const FormEntry& entry) override
    {
        // Recorded before the base call, so an attempt that the spooler refuses is listed as well.
        added.push_back(entry.formName);
        return CForm::AddForm(entry);
    }
};

// Owns its name, because the pName of a spooler record points into the enumeration buffer, which
// is gone once SpoolerForms returns.
struct CSpoolerForm
{
    std::u16string name;
    DWORD flags;
    LONG width, length;
};

// Each test gets a freshly installed sample printer, its description and a manager bound to both.
// Forms are then put in place through the spooler or registry helpers, or through CForm itself,
// and the results are compared across these paths.
class CFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QvSample::InstallSamplePrinter(), ERROR_SUCCESS);
        std::u16string name(QvSample::kPrinterName);
        // Adding, changing and deleting forms needs more than the default access to the printer.
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &m_printer, &defaults));
        // The sample's String DLL gives way to one with the paper-size templates and two of the
        // reserved printer-form names (20111 repeats 20110, 20113 onwards repeat 20112).
        QvEmu::CResourceModuleBuilder strings;
        ASSERT_TRUE(strings.AddString(0x0409, kIdsPaperSizeMetric, u"%1 (%2 x %3 mm)"));
        ASSERT_TRUE(strings.AddString(0x0409, kIdsPaperSizeInch, u"%1 (%2 x %3 in.)"));
        ASSERT_TRUE(strings.AddString(0x0409, kIdsTenths, u"%1.%2"));
        ASSERT_TRUE(strings.AddString(0x0409, 20110, u"Printer Form A"));
        ASSERT_TRUE(strings.AddString(0x0409, 20112, u"Printer Form B"));
        ASSERT_TRUE(strings.Save(QvEmu::DriverFolder() + u"\\QVVC7Str.dll"));
        // Has to come after the new DLL is saved, so that strings are loaded from it and not taken
        // from what was shared before.
        CResourceAccess::ResetShared();
        // "0" selects metric units, which gives display names such as "U1 (100 x 150 mm)". The
        // test of the inch texts overrides it.
        ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_IMEASURE, u"0"));
        (void)CDXDSingleton::GetInstance().Reload(m_printer);
        // The manager takes a raw pointer below, so the fixture keeps this shared pointer to hold
        // the description alive for the whole test.
        m_description = CDXDSingleton::GetInstance().Get(m_printer);
        ASSERT_NE(m_description, nullptr);
        m_manager.printer = m_printer;
        m_manager.description = m_description.get();
        // At most three custom common forms and two local forms are listed unless a test changes
        // these texts before Initialize.
        m_manager.values = {{"*MaxCommonForm:", "3"}, {"*MaxLocalForm:", "2"}};
        // Parent of the local forms: each one is a sub key below this path in the current user's
        // registry.
        m_formsKey = GetDriverRegistryKey(m_printer) + u"\\CustomForms";
    }
    void TearDown() override { ClosePrinter(m_printer); }

    // Adds straight to the spooler, past CForm. A CForm that is already initialized does not see
    // the form until it refreshes.
    bool AddSpoolerForm(const std::u16string& name, LONG width, LONG length,
                        DWORD flags = FORM_USER)
    {
        // FORM_INFO_1W takes a pointer to writable text, hence the copy. The imageable area is set
        // to the full sheet.
        std::u16string copy = name;
        FORM_INFO_1W info{flags, copy.data(), {width, length}, {0, 0, width, length}};
        return AddFormW(m_printer, 1, reinterpret_cast<BYTE*>(&info)) != FALSE;
    }

    std::vector<CSpoolerForm> SpoolerForms()
    {
        // The first call passes no buffer and just reports the bytes needed; the second fills a
        // buffer of that size.
        DWORD needed = 0;
        DWORD count = 0;
        (void)EnumFormsW(m_printer, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(EnumFormsW(m_printer, 1, buffer.data(), needed, &needed, &count));
        const auto* records = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
        std::vector<CSpoolerForm> forms;
        // The names are copied into strings here, while the buffer they point into still exists.
        for (DWORD i = 0; i < count; ++i)
            forms.push_back(
                {records[i].pName, records[i].Flags, records[i].Size.cx, records[i].Size.cy});
        return forms;
    }

    // A form sub key written by hand; a value of kMissing is left out.
    void WriteLocalKey(const std::u16string& subKey, DWORD width, DWORD length,
                       DWORD paperType = kMissing)
    {
        const std::u16string path = m_formsKey + u"\\" + subKey;
        // Skipped values are not deleted, so a second call for the same sub key keeps what an
        // earlier call wrote.
        if (width != kMissing) {
            ASSERT_TRUE(WriteUserRegDword(path, u"FormWidth", width));
        }
        if (length != kMissing) {
            ASSERT_TRUE(WriteUserRegDword(path, u"FormLength", length));
        }
        if (paperType != kMissing) {
            ASSERT_TRUE(WriteUserRegDword(path, u"FormPaperType", paperType));
        }
    }

    static FormEntry Entry(const std::u16string& name, int32_t width, int32_t length,
                           uint32_t kind = kFormKindCommon)
    {
        FormEntry entry;
        entry.formName = name;
        entry.width = width;
        entry.length = length;
        // FormEntry keeps its area as left, bottom, right, top. For a full sheet that is 0,
        // length, width, 0.
        entry.area = {0, length, width, 0};
        entry.kind = kind;
        return entry;
    }

    static std::vector<std::u16string> NamesOf(const std::vector<FormEntry>& forms)
    {
        std::vector<std::u16string> names;
        for (const FormEntry& form : forms)
            names.push_back(form.formName);
        return names;
    }

    HANDLE m_printer = nullptr;
    std::shared_ptr<const CDeviceDescription_PlugIn> m_description;
    CFormsMgr m_manager;
    std::u16string m_formsKey;
};

using Names = std::vector<std::u16string>;

} // namespace

TEST(FormEntryTest, SpoolerRecordKeepsTheAreaInItsOwnOrder)
{
    FormEntry entry;
    entry.formName = u"Card";
    entry.width = 100;
    entry.length = 200;
    entry.area = {1, 190, 99, 2}; // left, bottom, right, top
    entry.formFlags = FORM_PRINTER;
    // The two structures order the area differently: FORM_INFO_1W has left, top, right, bottom.
    // The second element, 190, must therefore arrive as bottom and the fourth, 2, as top; copying
    // by position would swap them.
    const FORM_INFO_1W info = ToFormInfo(entry);
    EXPECT_EQ(info.Flags, static_cast<DWORD>(FORM_PRINTER));
    EXPECT_EQ(std::u16string(info.pName), u"Card");
    EXPECT_EQ(info.Size.cx, 100);
    EXPECT_EQ(info.Size.cy, 200);
    EXPECT_EQ(info.ImageableArea.left, 1);
    EXPECT_EQ(info.ImageableArea.top, 2);
    EXPECT_EQ(info.ImageableArea.right, 99);
    EXPECT_EQ(info.ImageableArea.bottom, 190);
    FormEntry back;
    // Converting back has to undo the reordering, so the result equals the entry the test began
    // with.
    FromFormInfo(info, back);
    EXPECT_EQ(back, entry);
}

TEST_F(CFormTest, CommonFormsSplitIntoCustomAndOtherForms)
{
    // Positions 119 on; the maximum is 3 custom forms.
    ASSERT_TRUE(AddSpoolerForm(u"\\\\server\\form", 100000, 150000));
    // The eight forms take positions 119 to 126 in the order they are added. FORM_PRINTER marks
    // two of them, and just "Printer Form B" is among the reserved names.
    ASSERT_TRUE(AddSpoolerForm(u"Description size", 100000, 150000));
    ASSERT_TRUE(AddSpoolerForm(u"Printer Form B", 100000, 150000, FORM_PRINTER));
    ASSERT_TRUE(AddSpoolerForm(u"Tray form", 100000, 150000, FORM_PRINTER));
    for (const char16_t* name : {u"U1", u"U2", u"U3", u"U4"})
        ASSERT_TRUE(AddSpoolerForm(name, 100000, 150000));
    // Makes the manager claim this name as a paper size of the description, which keeps the form
    // out of the custom list.
    m_manager.paperSizes = {u"Description size"};

    CForm forms;
    ASSERT_TRUE(forms.Initialize(&m_manager));
    std::vector<FormEntry> custom;
    ASSERT_TRUE(forms.GetForms(custom, kFormListCommon, false));
    // The name beginning with backslashes, the description's paper size and the unreserved printer
    // form are passed over. The next three fill the maximum, so U3 and U4 count as other forms.
    EXPECT_EQ(NamesOf(custom), (Names{u"Printer Form B", u"U1", u"U2"}));
    EXPECT_EQ(forms.GetCommonFormCount(), 3);
    const FormEntry& u1 = custom[1];
    // The number is the position among all spooler forms, not among the custom ones: 118 built-in
    // forms, then U1 as the fifth added.
    EXPECT_EQ(u1.formNumber, 123u);
    EXPECT_EQ(u1.key, "QVC_123");
    EXPECT_EQ(u1.kind, kFormKindCommon);
    EXPECT_EQ(u1.formFlags, static_cast<uint32_t>(FORM_USER));
    EXPECT_EQ(u1.area, (std::array<int32_t, 4>{0, 150000, 100000, 0}));
    EXPECT_EQ(u1.displayName, u"U1 (100 x 150 mm)");
    EXPECT_EQ(u1.paperType, 0u);

    // Kinds 3 with the other forms flag: the other common forms, then the local forms.
    ASSERT_TRUE(forms.AddForm(Entry(u"Mine", 90000, 90000, kFormKindLocal)));
    std::vector<FormEntry> all;
    ASSERT_TRUE(forms.GetForms(all, kFormListCommon | kFormListLocal, true));
    // 118 built-in forms, the five added forms that are not custom, and one local form. The three
    // custom forms are absent because the flag asks for the others.
    ASSERT_EQ(all.size(), kBuiltinForms + 5 + 1);
    EXPECT_EQ(all.front().formName, u"Letter");
    EXPECT_EQ(all.front().formFlags, static_cast<uint32_t>(FORM_BUILTIN));
    const Names allNames = NamesOf(all);
    // The last six names are the five other forms in spooler order, followed by the local form.
    const Names tail(allNames.end() - 6, allNames.end());
    EXPECT_EQ(tail, (Names{u"\\\\server\\form", u"Description size", u"Tray form", u"U3", u"U4",
                           u"Mine"}));

    int32_t flags = -1;
    EXPECT_TRUE(forms.GetFormFlags(u"Tray form", kFormKindCommon, flags));
    EXPECT_EQ(flags, FORM_PRINTER);
    EXPECT_FALSE(forms.GetFormFlags(u"Not in the spooler", kFormKindCommon, flags));
    // Added after Initialize and found without a refresh, so the manager is asked at the time of
    // the query.
    m_manager.paperSizes.insert(u"Not in the spooler");
    EXPECT_TRUE(forms.GetFormFlags(u"Not in the spooler", kFormKindCommon, flags));
    EXPECT_EQ(flags, 7) << "the paper-size feature answers for forms the spooler lacks";
}

TEST_F(CFormTest, KeysFollowTheEnumerationPosition)
{
    for (const char16_t* name : {u"First", u"Second", u"Third"})
        ASSERT_TRUE(AddSpoolerForm(name, 100000, 100000));
    CForm forms;
    ASSERT_TRUE(forms.Initialize(&m_manager));
    FormEntry found;
    // Third is the third form after the 118 built-in ones, which gives 121.
    ASSERT_TRUE(forms.FindFormByKey("QVC_121", found));
    EXPECT_EQ(found.formName, u"Third");

    // Deleted behind the back of CForm, so its lists keep the old positions until RefreshAll.
    ASSERT_TRUE(DeleteFormW(m_printer, const_cast<LPWSTR>(u"First")));
    ASSERT_TRUE(forms.FindFormByKey("QVC_121", found)) << "not yet refreshed";
    EXPECT_EQ(found.formName, u"Third");
    ASSERT_TRUE(forms.RefreshAll());
    // Third moved up from 121 to 120. A key is therefore good just until the lists are refreshed;
    // code that keeps one across a deletion would reach another form or none.
    ASSERT_TRUE(forms.FindFormByKey("QVC_120", found));
    EXPECT_EQ(found.formName, u"Third");
    EXPECT_FALSE(forms.FindFormByKey("QVC_121", found));
    EXPECT_FALSE(forms.FindFormByKey("QVC_1", found)) << "built-in forms have no custom key";
}

TEST_F(CFormTest, CommonChangesGoToTheSpoolerAndRefresh)
{
    CForm forms;
    ASSERT_TRUE(forms.Initialize(&m_manager));
    // A change made through CForm refreshes its lists by itself, so the lookup below needs no
    // RefreshAll.
    ASSERT_TRUE(forms.AddForm(Entry(u"Photo", 100000, 150000)));
    FormEntry found;
    ASSERT_TRUE(forms.FindFormByName(u"Photo", kFormKindCommon, found));
    EXPECT_EQ(found.key, "QVC_119");

    ASSERT_TRUE(forms.SetForm(Entry(u"Photo", 102000, 152000)));
    ASSERT_TRUE(forms.FindFormByName(u"Photo", kFormKindCommon, found));
    EXPECT_EQ(found.width, 102000);
    // Photo is the sole added form and so the last in the enumeration. This confirms that the new
    // size reached the database and not just the cached list.
    EXPECT_EQ(SpoolerForms().back().width, 102000);

    // Refused changes leave the database and the lists as they were.
    FormEntry outside = Entry(u"Outside", 100000, 100000);
    // One unit past the sheet's width of 100000, enough to have the form refused.
    outside.area[2] = 100001;
    // Each row pairs a CForm method with an entry it must refuse. Kind 3 in the last row is both
    // list flags together, which GetForms accepts as a selection but which is no kind of a single
    // form.
    const struct
    {
        const char* what;
        bool (CForm::*change)(const FormEntry&);
        FormEntry entry;
    } refused[] = {
        {"duplicate", &CForm::AddForm, Entry(u"Photo", 1000, 1000)},
        {"built-in name", &CForm::AddForm, Entry(u"A4", 1000, 1000)},
        {"zero width", &CForm::AddForm, Entry(u"Flat", 0, 1000)},
        {"negative length", &CForm::AddForm, Entry(u"Flat", 1000, -1)},
        {"area outside", &CForm::AddForm, outside},
        {"set unknown", &CForm::SetForm, Entry(u"Nothing", 1000, 1000)},
        {"set built-in", &CForm::SetForm, Entry(u"A4", 1000, 1000)},
        {"set zero size", &CForm::SetForm, Entry(u"Photo", 0, 0)},
        {"delete unknown", &CForm::DeleteForm, Entry(u"Nothing", 1000, 1000)},
        {"delete built-in", &CForm::DeleteForm, Entry(u"Letter", 1000, 1000)},
        {"no such kind", &CForm::AddForm, Entry(u"Other", 1000, 1000, 3)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE((forms.*c.change)(c.entry));
    }
    // Photo is the one form beyond the built-in ones, so no refused row added or removed anything.
    EXPECT_EQ(SpoolerForms().size(), kBuiltinForms + 1);
    EXPECT_EQ(forms.GetCommonFormCount(), 1);

    // Sizes of zero are refused when adding or setting, but a deletion goes by name and accepts
    // them.
    ASSERT_TRUE(forms.DeleteForm(Entry(u"Photo", 0, 0)));
    EXPECT_EQ(SpoolerForms().size(), kBuiltinForms);
    EXPECT_EQ(forms.GetCommonFormCount(), 0);
}

TEST_F(CFormTest, ModifyCheckFollowsKindFlagsAndReservedNames)
{
    CForm forms;
    ASSERT_TRUE(forms.Initialize(&m_manager));
    // Sets the spooler flags by hand, so each rule can be checked without a matching form in the
    // database.
    const auto entry = [](uint32_t kind, uint32_t flags, const char16_t* name) {
        FormEntry e = Entry(name, 1000, 1000, kind);
        e.formFlags = flags;
        return e;
    };
    // A common user form passes with mode 3 but not with 2. With mode 3 a built-in form is refused
    // and a printer form passes if its name is reserved. The local form passes even with mode 0,
    // and an unknown kind is refused.
    const struct
    {
        FormEntry entry;
        int32_t mode;
        bool allowed;
    } cases[] = {
        {entry(kFormKindCommon, FORM_USER, u"Mine"), 3, true},
        {entry(kFormKindCommon, FORM_USER, u"Mine"), 2, false},
        {entry(kFormKindCommon, FORM_BUILTIN, u"A4"), 3, false},
        {entry(kFormKindCommon, FORM_PRINTER, u"Printer Form A"), 3, true},
        {entry(kFormKindCommon, FORM_PRINTER, u"Printer Form B"), 3, true},
        {entry(kFormKindCommon, FORM_PRINTER, u"Tray form"), 3, false},
        {entry(kFormKindLocal, 0, u"Mine"), 0, true},
        {entry(7, 0, u"Mine"), 3, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(forms.CanModify(cases[i].entry, cases[i].mode), cases[i].allowed);
    }
}

TEST_F(CFormTest, ReservedNamesRepeatTheLastLoadedString)
{
    // Built directly with the same parts CForm would hand it: printer, maximum, decimal separator
    // and manager.
    CFormCommon common(m_printer, 3, u".", &m_manager);
    const auto& names = common.ReservedNames();
    // Twenty string numbers from 20110 on. 20111 is missing from the DLL, so index 1 repeats index
    // 0; 20113 to 20129 are missing too, so indexes 3 to 19 repeat index 2.
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names[0], u"Printer Form A");
    EXPECT_EQ(names[1], u"Printer Form A");
    EXPECT_EQ(names[2], u"Printer Form B");
    EXPECT_EQ(names[19], u"Printer Form B");
}

TEST_F(CFormTest, LocalFormsLiveInHexNamedKeysOfTheUser)
{
    CForm forms;
    ASSERT_TRUE(forms.Initialize(&m_manager));
    FormEntry card = Entry(u"Karte \u00C4\u00DF", 105000, 148000, kFormKindLocal);
    card.paperType = 4;
    ASSERT_TRUE(forms.AddForm(card));

    // Reads the registry directly, to check the stored layout independently of the code that lists
    // the forms.
    CCurrentUserRegAccess key(m_formsKey);
    std::vector<std::u16string> subKeys;
    ASSERT_TRUE(key.EnumSubKeys(subKeys));
    // Each UTF-16 unit of the name becomes four lowercase hexadecimal digits: K is 004b, the space
    // 0020, and the last two letters 00c4 and 00df.
    EXPECT_EQ(subKeys, (Names{u"004b0061007200740065002000c400df"}));

    FormEntry found;
    ASSERT_TRUE(forms.FindFormByName(card.formName, kFormKindLocal, found));
    // Local keys count the listed local forms from 1, while the form number is one constant and
    // carries no position.
    EXPECT_EQ(found.key, "QVL_1");
    EXPECT_EQ(found.formNumber, kLocalFormNumber);
    EXPECT_EQ(found.formFlags, 0u);
    EXPECT_EQ(found.paperType, 4u);
    EXPECT_EQ(found.area, (std::array<int32_t, 4>{0, 148000, 105000, 0}));
    EXPECT_EQ(found.displayName, u"Karte \u00C4\u00DF (105 x 148 mm)");
    int32_t flags = -1;
    EXPECT_TRUE(forms.GetFormFlags(card.formName, kFormKindLocal, flags));
    EXPECT_EQ(flags, 0);

    // Adding again changes the one form, as Set does.
    card.width = 110000;
    // Unlike a common form, where a duplicate name is refused, a local form of the same name is
    // overwritten.
    ASSERT_TRUE(forms.AddForm(card));
    // Set on a local name that does not exist yet creates the form, whereas Set on an unknown
    // common form fails.
    ASSERT_TRUE(forms.SetForm(Entry(u"Second", 50000, 60000, kFormKindLocal)));
    std::vector<FormEntry> local;
    // The other forms flag matters to common forms; the local forms are listed with it as well as
    // without.
    ASSERT_TRUE(forms.GetForms(local, kFormListLocal, true));
    ASSERT_EQ(local.size(), 2u);
    EXPECT_EQ(forms.GetLocalFormCount(), 2);
    ASSERT_TRUE(forms.FindFormByName(card.formName, kFormKindLocal, found));
    EXPECT_EQ(found.width, 110000);

    ASSERT_TRUE(forms.DeleteForm(card));
    EXPECT_FALSE(forms.FindFormByName(card.formName, kFormKindLocal, found));
    EXPECT_FALSE(forms.DeleteForm(card)) << "already gone";
    EXPECT_EQ(forms.GetLocalFormCount(), 1);
}

TEST_F(CFormTest, LocalFormsRefuseWhatNoKeyCanHold)
{
    CForm forms;
    ASSERT_TRUE(forms.Initialize(&m_manager));
    // The name limit follows from the hexadecimal keys. A registry key name holds up to 255
    // characters, so 63 units give 252 digits and fit, while 64 would give 256.
    const struct
    {
        const char* what;
        FormEntry entry;
    } refused[] = {
        {"empty name", Entry(u"", 1000, 1000, kFormKindLocal)},
        {"name over 63 units", Entry(std::u16string(64, u'x'), 1000, 1000, kFormKindLocal)},
        {"zero width", Entry(u"Flat", 0, 1000, kFormKindLocal)},
        {"negative length", Entry(u"Flat", 1000, -5, kFormKindLocal)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(forms.AddForm(c.entry));
        EXPECT_FALSE(forms.DeleteForm(c.entry));
    }
    // Refusal comes before the registry is touched, so not even the parent key exists yet.
    EXPECT_FALSE(CCurrentUserRegAccess(m_formsKey).KeyExists()) << "nothing was written";
    EXPECT_TRUE(forms.AddForm(Entry(std::u16string(63, u'x'), 1000, 1000, kFormKindLocal)));
    EXPECT_EQ(forms.GetLocalFormCount(), 1);
}

TEST_F(CFormTest, LocalListingOfHandWrittenKeys)
{
    // Sub keys list in name order: "A", "B", ... as hexadecimal digits.
    WriteLocalKey(u"0041", 1000, 2000);          // A: no paper type
    WriteLocalKey(u"zzzz", 1000, 2000, 1);       // not a form name
    WriteLocalKey(u"0042", 0xFFFFFFFF, 2000, 1); // B: no sheet is that wide
    WriteLocalKey(u"0043", 3000, 4000, 9);       // C
    WriteLocalKey(u"0044", kMissing, 4000, 9);   // D: no width
    WriteLocalKey(u"0045", 5000, 6000, 9);       // E
    // Raised well above the number of keys written, so that a form missing from the list is
    // missing because of its content.
    m_manager.values["*MaxLocalForm:"] = "10";

    CForm forms;
    ASSERT_TRUE(forms.Initialize(&m_manager));
    std::vector<FormEntry> local;
    ASSERT_TRUE(forms.GetForms(local, kFormListLocal, false));
    // zzzz does not decode to a name, B has a width that is negative as a signed number, and D has
    // no width. Listing continues past each of them and still reaches E.
    ASSERT_EQ(NamesOf(local), (Names{u"A", u"C", u"E"})) << "the form without width is passed";
    EXPECT_EQ(local[0].paperType, 0u);
    // Keys number the forms that are listed, so the skipped B leaves no gap and C is the second.
    EXPECT_EQ(local[1].key, "QVL_2");
    EXPECT_EQ(local[1].paperType, 9u);
    EXPECT_EQ(local[2].key, "QVL_3");

    // Repaired, every form is listed up to the maximum.
    WriteLocalKey(u"0044", 3500, 4000);
    // Four forms are usable now, A, C, D and E, so the maximum of 3 cuts off E.
    m_manager.values["*MaxLocalForm:"] = "3";
    CForm limited;
    ASSERT_TRUE(limited.Initialize(&m_manager));
    local.clear();
    ASSERT_TRUE(limited.GetForms(local, kFormListLocal, false));
    EXPECT_EQ(NamesOf(local), (Names{u"A", u"C", u"D"}));
}

// In one process, a printer of another model (its own `*RegSubKey:`) keeps its local forms under
// its own driver's key, with its own maximum; the first printer's forms stay where they were.
TEST_F(CFormTest, LocalFormsOfAnotherModelLiveUnderItsOwnKey)
{
    // A different registry sub key in the description is what gives the second driver its own
    // forms key.
    QvTest::WriteHostFile(QvEmu::DriverFolder() + u"\\OTHER.DXD",
                          "*RegSubKey: Halden\\QVOther\r\n");
    HANDLE second = QvTest::InstallPrinterOfDriver(u"QV Other", u"QV Other Driver", {u"OTHER.DXD"});
    ASSERT_NE(second, nullptr);
    const std::u16string otherKey = GetDriverRegistryKey(second) + u"\\CustomForms";
    // Without this difference the checks below could not tell the two printers' forms apart.
    ASSERT_NE(otherKey, m_formsKey);
    CFormsMgr other = m_manager;
    other.printer = second;
    other.values["*MaxLocalForm:"] = "1";

    CForm forms;
    ASSERT_TRUE(forms.Initialize(&m_manager));
    ASSERT_TRUE(forms.AddForm(Entry(u"First", 1000, 2000, kFormKindLocal)));
    // Initializing again binds the same object to the other printer, with that printer's key and
    // maximum.
    ASSERT_TRUE(forms.Initialize(&other));
    EXPECT_EQ(forms.GetLocalFormCount(), 0) << "the first printer's forms are not this one's";
    ASSERT_TRUE(forms.AddForm(Entry(u"Second", 3000, 4000, kFormKindLocal)));
    // The maximum limits listing, not storing: with a maximum of 1 the second form is still
    // written, as the two sub keys below show, but the count stays at 1.
    ASSERT_TRUE(forms.AddForm(Entry(u"Third", 3000, 4000, kFormKindLocal)));
    EXPECT_EQ(forms.GetLocalFormCount(), 1) << "this printer's maximum";
    std::vector<std::u16string> subKeys;
    ASSERT_TRUE(CCurrentUserRegAccess(otherKey).EnumSubKeys(subKeys));
    EXPECT_EQ(subKeys, (Names{WideToHex4(u"Second"), WideToHex4(u"Third")}));
    subKeys.clear();
    ASSERT_TRUE(CCurrentUserRegAccess(m_formsKey).EnumSubKeys(subKeys));
    EXPECT_EQ(subKeys, (Names{WideToHex4(u"First")}));

    // Bound back to the first printer before the second one's handle is closed, and its form is
    // found again.
    ASSERT_TRUE(forms.Initialize(&m_manager));
    std::vector<FormEntry> local;
    ASSERT_TRUE(forms.GetForms(local, kFormListLocal, false));
    EXPECT_EQ(NamesOf(local), (Names{u"First"}));
    ClosePrinter(second);
}

TEST_F(CFormTest, MaximumCountsFromTheDescription)
{
    CDataMgr data;
    // The maximum is read through the data manager, which passes the question on to the device
    // model manager set here.
    data.SetDeviceModelMgr(&m_manager);
    CForm forms;
    // Missing, empty, non-numeric and negative texts all give 0, and so does 99999999999, which
    // does not fit in 32 bits.
    const struct
    {
        const char* text; // null: missing
        int32_t count;
    } cases[] = {
        {"5", 5}, {"0", 0}, {nullptr, 0}, {"", 0}, {"abc", 0}, {"-3", 0}, {"99999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "missing");
        // Emptied each time, so the row without a text finds no keyword left from the row before.
        m_manager.values.clear();
        if (c.text != nullptr)
            m_manager.values = {{"*MaxCommonForm:", c.text}, {"*MaxLocalForm:", c.text}};
        EXPECT_EQ(forms.GetMaxCommonForm(&data), c.count);
        EXPECT_EQ(forms.GetMaxLocalForm(&data), c.count);
    }
    EXPECT_EQ(forms.GetMaxCommonForm(nullptr), 0);

    // No maximum: every common form is another form, no local form is listed.
    ASSERT_TRUE(AddSpoolerForm(u"Mine", 1000, 1000));
    WriteLocalKey(u"0041", 1000, 2000);
    // The values still hold the text of the last row, 99999999999, so both maximums are 0 for this
    // part. A row added at the end of the table would change that.
    ASSERT_TRUE(forms.Initialize(&m_manager));
    EXPECT_EQ(forms.GetCommonFormCount(), 0);
    EXPECT_EQ(forms.GetLocalFormCount(), 0);
    std::vector<FormEntry> other;
    ASSERT_TRUE(forms.GetForms(other, kFormListCommon, true));
    // With no room for custom forms, the added form joins the 118 built-in ones.
    EXPECT_EQ(other.size(), kBuiltinForms + 1);
}

TEST_F(CFormTest, DisplayTextsUseTheUsersMeasureAndTheDecimalSeparator)
{
    // "1" selects inches. It is set before Initialize, because the display names are built when
    // the forms are read.
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_IMEASURE, u"1"));
    m_manager.decimalComma = u",";
    ASSERT_TRUE(AddSpoolerForm(u"Index card", 105000, 152400));
    CForm forms;
    ASSERT_TRUE(forms.Initialize(&m_manager));
    FormEntry found;
    ASSERT_TRUE(forms.FindFormByName(u"Index card", kFormKindCommon, found));
    // Sizes are in thousandths of a millimetre, 25400 to the inch. 105000 gives 4.13, shown as 4,1
    // with the manager's comma, and 152400 gives exactly 6, shown without a decimal.
    EXPECT_EQ(found.displayName, u"Index card (4,1 x 6 in.)");
}

TEST_F(CFormTest, BeforeInitializeNothingIsChangedOrKept)
{
    CForm forms;
    std::vector<FormEntry> list;
    // Without a manager there is no printer to ask, so even listing fails.
    EXPECT_FALSE(forms.GetForms(list, kFormListCommon | kFormListLocal, false));
    EXPECT_FALSE(forms.AddForm(Entry(u"Early", 1000, 1000)));
    EXPECT_FALSE(forms.DeleteForm(Entry(u"Early", 1000, 1000)));
    // Asking this early must not fix the state. If the answer were kept, the object would report
    // no access after Initialize as well.
    EXPECT_EQ(forms.GetDBAccessState(), kFormDBNoAccess);
    ASSERT_TRUE(forms.Initialize(&m_manager));
    EXPECT_EQ(forms.GetDBAccessState(), kFormDBFullAccess) << "the early answer was not kept";
    // Neither the refused early form nor the probe form remains in the database.
    EXPECT_EQ(SpoolerForms().size(), kBuiltinForms);
}

TEST_F(CFormTest, ProbeStatesLeaveNoProbeForm)
{
    // The probe learns the state by trying: it adds a form, changes it and removes it. The third
    // row emulates a spooler that lets the form be added but not changed.
    const struct
    {
        const char* what;
        bool administrator;
        QvEmu::EFormsAccess access;
        int32_t state;
    } cases[] = {
        {"administrator", true, QvEmu::EFormsAccess::ByRights, kFormDBFullAccess},
        {"user", false, QvEmu::EFormsAccess::ByRights, kFormDBNoAccess},
        {"add but not change", false, QvEmu::EFormsAccess::AddNotChange, kFormDBAddOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QvEmu::SetAdministrator(c.administrator);
        QvEmu::SetFormsAccess(c.access);
        // A new object per row, because the state is kept after the first answer and would hide
        // the next row's settings.
        CRecordingForm forms;
        ASSERT_TRUE(forms.Initialize(&m_manager));
        EXPECT_EQ(forms.GetDBAccessState(), c.state);
        // The probe goes through the virtual AddForm, so it is recorded here even for the user
        // whose attempt is refused.
        EXPECT_EQ(forms.added, (Names{kProbeFormName}));
        // The probe form is removed again in every row, including the one where changing it
        // failed.
        EXPECT_EQ(SpoolerForms().size(), kBuiltinForms);
        // Kept: no second probe.
        EXPECT_EQ(forms.GetDBAccessState(), c.state);
        EXPECT_EQ(forms.added.size(), 1u);
    }
}

TEST_F(CFormTest, ProbeNameGrowsPastTakenNamesAndGivesUpAfterAHundred)
{
    // The name, then with "0", "01", ... appended: name k carries the counters 0 to k-1.
    const auto probeName = [](int counters) {
        std::u16string name = kProbeFormName;
        for (int i = 0; i < counters; ++i)
            for (const char digit : std::to_string(i))
                name += static_cast<char16_t>(digit);
        return name;
    };
    // Takes the plain name and the one ending in "0", so the probe has to settle on the third
    // name.
    ASSERT_TRUE(AddSpoolerForm(probeName(0), 1000, 1000));
    ASSERT_TRUE(AddSpoolerForm(probeName(1), 1000, 1000));
    {
        CRecordingForm forms;
        ASSERT_TRUE(forms.Initialize(&m_manager));
        EXPECT_EQ(forms.GetDBAccessState(), kFormDBFullAccess);
        EXPECT_EQ(forms.added, (Names{u"FormForTryDBAccess01"}));
    }
    // Takes the rest of the first hundred names, counters 0 to 99 in number, which leaves the name
    // with all hundred counters as the last candidate.
    for (int k = 2; k < 100; ++k)
        ASSERT_TRUE(AddSpoolerForm(probeName(k), 1000, 1000));
    {
        CRecordingForm forms;
        ASSERT_TRUE(forms.Initialize(&m_manager));
        EXPECT_EQ(forms.GetDBAccessState(), kFormDBFullAccess);
        ASSERT_EQ(forms.added.size(), 1u);
        EXPECT_EQ(forms.added[0], probeName(100));
        // The last two counters are 98 and 99, which shows that the digits were appended and did
        // not replace earlier ones.
        EXPECT_EQ(forms.added[0].substr(forms.added[0].size() - 4), u"9899");
    }
    // Now the last candidate is taken too: 101 names, the plain one and a hundred grown ones.
    ASSERT_TRUE(AddSpoolerForm(probeName(100), 1000, 1000));
    {
        CRecordingForm forms;
        ASSERT_TRUE(forms.Initialize(&m_manager));
        // The rights are unchanged since the block above; no access is reported because there is
        // no free name to try with.
        EXPECT_EQ(forms.GetDBAccessState(), kFormDBNoAccess);
        EXPECT_TRUE(forms.added.empty()) << "no form is added under a name that is taken";
    }
    const auto spooler = SpoolerForms();
    ASSERT_EQ(spooler.size(), kBuiltinForms + 101);
    // The taken forms were added with width 1000, so an unchanged width shows that the probe did
    // not use one of them for its trial change.
    for (size_t i = kBuiltinForms; i < spooler.size(); ++i)
        EXPECT_EQ(spooler[i].width, 1000) << "the taken forms are not changed";
}

TEST_F(CFormTest, TheProcessHasOneFormsManager)
{
    CForm* first = CForm::GetInstance(&m_manager);
    ASSERT_NE(first, nullptr);
    CFormsMgr other = m_manager;
    other.decimalComma = u",";
    // A second manager does not produce a second object; the existing one is bound to the manager
    // given last.
    EXPECT_EQ(CForm::GetInstance(&other), first);
    std::vector<FormEntry> forms;
    EXPECT_TRUE(first->GetForms(forms, kFormListCommon, true));
    EXPECT_EQ(forms.size(), kBuiltinForms) << "bound to this machine's printer";
    // This manager was replaced by the call above, so releasing it must leave the current one in
    // place.
    CForm::ReleaseManager(&m_manager);
    EXPECT_TRUE(first->GetForms(forms, kFormListCommon, true)) << "another manager is kept";
    // The object lives as long as the process, while this manager is a local variable. It has to
    // be released before the test returns.
    CForm::ReleaseManager(&other);
}

// A manager that goes away leaves the process's forms manager without it, never pointing at it.
TEST_F(CFormTest, ReleasedManagerIsNoLongerUsed)
{
    // Held on the heap so that the test can destroy it while the forms manager lives on.
    auto gone = std::make_unique<CFormsMgr>(m_manager);
    CForm* forms = CForm::GetInstance(gone.get());
    ASSERT_TRUE(forms->RefreshAll());
    // Must come before the reset, while the pointer still identifies a living manager.
    CForm::ReleaseManager(gone.get());
    gone.reset();
    std::vector<FormEntry> list;
    // After a release the call still succeeds, unlike on an object that was not initialized, where
    // GetForms returns false.
    EXPECT_TRUE(forms->GetForms(list, kFormListCommon | kFormListLocal, true));
    FormEntry entry;
    EXPECT_FALSE(forms->FindFormByName(u"NoSuchForm", kFormKindCommon, entry));
}
