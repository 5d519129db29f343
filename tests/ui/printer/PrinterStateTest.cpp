// Per-printer state of the user interface: the customised-driver flag, the clean-up after a
// deleted printer, the per-user keys below the driver's root, help files and the user's facts.
#include "ui/printer/PrinterState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/CDriverCustomizeInfo.h"
#include "core/storage/CCurrentUserRegAccess.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/PrinterData.h"
#include "platform/WinReg.h"
#include "platform/emu/EmuMachine.h"
#include "tests/core/model/ModelTestSupport.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;

// The DXD written in SetUp names only the part below Software, while this is the whole path under
// the current user. Change one and the other has to follow, or the deletions are checked against a
// key nobody writes.
constexpr char16_t kDriverKey[] = u"Software\\Halden Morvik\\QV Office";

bool KeyExists(const std::u16string& path)
{
    return CCurrentUserRegAccess(path).KeyExists();
}

// A manager whose description answers the customisation keywords.
class CEditionManager : public QvTest::CTestModelMgr
{
public:
    // Empty stands for a description without the keyword, so the lookup fails and the driver
    // counts as not customised.
    std::string productId;
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override
    {
        if (keyword != "*PDCTID:" || productId.empty())
            return E_FAIL;
        value = productId;
        return S_OK;
    }
};

class PrinterStateTest : public QvTest::CPrinterTest
{
protected:
    void SetUp() override
    {
        CPrinterTest::SetUp();
        // The keys used here hang below the root this entry names, so the file has to be there
        // before a test asks for them.
        WriteDriverFile(u"QVOFFICE.DXD", "*RegSubKey: \"Halden Morvik\\QV Office\"\r\n");
    }

    // The printer's per-user key with a value in it, and its two "don't show again" answers.
    std::u16string MakeUserState(HANDLE printer)
    {
        // The write brings the key into being. Without it a later KeyExists(key) would be false
        // even if the clean-up had deleted nothing.
        EXPECT_TRUE(WritePerPrinterUserDword(printer, u"NonDev", u"v", 1));
        std::u16string key, id;
        EXPECT_TRUE(GetPerPrinterUserKey(printer, key));
        // This gives the printer its identity if it has none, and the answers are filed under that
        // text. With identity X the two values are X and XIsInitialized, hence the count of 2 for
        // a connection.
        EXPECT_TRUE(GetOrCreatePrnId(printer, &id));
        CCurrentUserRegAccess answers(kDontShowAgainKey);
        EXPECT_TRUE(answers.WriteString(id, u"1"));
        EXPECT_TRUE(answers.WriteString(id + u"IsInitialized", u"1"));
        return key;
    }
    std::vector<std::u16string> Answers()
    {
        std::vector<std::u16string> names;
        (void)CCurrentUserRegAccess(kDontShowAgainKey).EnumValues(names);
        return names;
    }
};

TEST_F(PrinterStateTest, CleanupOfALocalPrinterTakesItsKeyAndAnswers)
{
    const std::u16string key = MakeUserState(Printer());
    EXPECT_TRUE(CPerPrinterCleanup(Printer()));
    EXPECT_FALSE(KeyExists(key));
    EXPECT_TRUE(Answers().empty());
}

TEST_F(PrinterStateTest, CleanupOfAConnectionLeavesItsKeyAndAnswers)
{
    const HANDLE remote = AddPrinter(u"Remote", PRINTER_ATTRIBUTE_NETWORK, PRINTER_ALL_ACCESS);
    const std::u16string key = MakeUserState(remote);
    // TRUE also covers the case where nothing was to be removed, so only the two checks below show
    // that the state survived.
    EXPECT_TRUE(CPerPrinterCleanup(remote));
    EXPECT_TRUE(KeyExists(key));
    EXPECT_EQ(Answers().size(), 2u);
}

TEST_F(PrinterStateTest, CleanupWithoutAnIdentityDoesNothing)
{
    CCurrentUserRegAccess answers(kDontShowAgainKey);
    // An answer that belongs to no printer at hand: it must still be counted at the end, which a
    // clean-up emptying the whole key would fail.
    ASSERT_TRUE(answers.WriteString(u"other", u"1"));
    EXPECT_FALSE(CPerPrinterCleanup(Printer()));
    std::u16string id;
    EXPECT_FALSE(GetPrinterDataString(Printer(), u"", u"PRNID", id)) << "none is made";
    EXPECT_EQ(Answers().size(), 1u);
}

TEST_F(PrinterStateTest, WaterMarkAndCustomFormsKeysGoWithAllBelowThem)
{
    const std::u16string root = kDriverKey;
    EXPECT_FALSE(DeleteUserWaterMarkKey(Printer())) << "no root yet";
    // The value sits one key deeper than WaterMark, so the deletion has to go through subkeys and
    // not just drop a leaf.
    ASSERT_TRUE(CCurrentUserRegAccess(root + u"\\WaterMark\\Stamp").WriteDword(u"v", 1));
    ASSERT_TRUE(CCurrentUserRegAccess(root + u"\\CustomForms\\Form").WriteDword(u"v", 1));
    EXPECT_TRUE(DeleteUserWaterMarkKey(Printer()));
    EXPECT_FALSE(KeyExists(root + u"\\WaterMark"));
    EXPECT_TRUE(KeyExists(root + u"\\CustomForms"));
    EXPECT_FALSE(DeleteUserWaterMarkKey(Printer())) << "already gone";
    EXPECT_TRUE(DeleteUserCustomFormsKey(Printer()));
    EXPECT_FALSE(KeyExists(root + u"\\CustomForms"));
    // Both deletions stop at their own branch; the root stays even when the last of the two is
    // gone.
    EXPECT_TRUE(KeyExists(root));
}

TEST_F(PrinterStateTest, CustomizedDriverFlagIsTheDetectedKind)
{
    CEditionManager manager;
    CDriverCustomizeInfo standard(&manager, Printer());
    EXPECT_TRUE(StoreCustomizedDriverFlag(standard, Printer()));
    DWORD kind = 99;
    ASSERT_TRUE(GetPrinterDataDword(Printer(), u"", u"CustomizedDriver", kind));
    EXPECT_EQ(kind, CDriverCustomizeInfo::kNotCustomized);

    // The id is set before the second info object is made, so the object sees it whether it
    // detects the kind at construction or later.
    manager.productId = "{01234567-89ab-cdef-0123-456789abcdef}";
    CDriverCustomizeInfo customized(&manager, Printer());
    EXPECT_TRUE(StoreCustomizedDriverFlag(customized, Printer()));
    ASSERT_TRUE(GetPrinterDataDword(Printer(), u"", u"CustomizedDriver", kind));
    EXPECT_EQ(kind, CDriverCustomizeInfo::kProductId);

    // Without an accessor the kind is the printer data itself; with none stored, nothing is.
    ASSERT_TRUE(DeletePrinterDataValue(Printer(), u"", u"CustomizedDriver"));
    CDriverCustomizeInfo unknown(nullptr, Printer());
    EXPECT_FALSE(StoreCustomizedDriverFlag(unknown, Printer()));
    EXPECT_FALSE(GetPrinterDataDword(Printer(), u"", u"CustomizedDriver", kind));
}

TEST_F(PrinterStateTest, HelpFilesAreTheChmDependentFilesInOrder)
{
    // The old entry shows that the list is emptied even when the driver has no help file, and that
    // this still counts as success.
    std::vector<std::u16string> files = {u"stale"};
    EXPECT_TRUE(GetHelpFileCandidates(Printer(), files));
    EXPECT_TRUE(files.empty());

    // The extension must stand at the very end and its case does not matter: Guide.CHM and
    // Quick.chm pass, notes.chm.txt does not.
    RedeclareDriver({u"QVOFFICE.DXD", u"Guide.CHM", u"notes.chm.txt", u"Quick.chm"});
    ASSERT_TRUE(GetHelpFileCandidates(Printer(), files));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files[0].ends_with(u"Guide.CHM"));
    EXPECT_TRUE(files[1].ends_with(u"Quick.chm"));

    // A null printer fails and also clears the two names left from the call before.
    EXPECT_FALSE(GetHelpFileCandidates(nullptr, files));
    EXPECT_TRUE(files.empty());
}

TEST_F(PrinterStateTest, UserNameAndDocumentsFolder)
{
    QvEmu::SetUserName(u"Ines");
    std::u16string name;
    ASSERT_TRUE(GetCurrentUserName(name));
    EXPECT_EQ(name, u"Ines");
    EXPECT_FALSE(GetMyDocumentsFolder().empty());
}

} // namespace
