// The password items: the protected form read and written, the write-only items, their sizes
// from `*MaxLength:`, and a password that reaches storage marked "Encrypt" only scrambled.
#include "core/ddm/CDdmAdpt_Password.h"

#include <gtest/gtest.h>

#include <string>

#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"
#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;
using QvTest::PlainFeature;

std::string Password(const char* keyword, const char* maxLength)
{
    std::string lines = "*DataType: STR(32)\n*InputType: Text\n*Security: Encrypt\n";
    if (maxLength != nullptr)
        lines += std::string("*MaxLength: ") + maxLength + "\n";
    return PlainFeature(keyword, lines + "*DefaultOption: \"\"");
}

const std::string kDescription =
    PickOneFeature("PDLKind", {"PCL"}) + Password("MailboxPassword", "12") +
    Password("SecurePrintPasscode", "8") + Password("BillingIDPassword_Admin", nullptr) +
    Password("BillingIDPassword_User", "-4") + Password("JobOwnerNamePassword_User", "16");

class CDdmAdpt_PasswordTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_context.Ready()); }

    CDdmContext m_context{kDescription};
};

TEST_F(CDdmAdpt_PasswordTest, SizesFollowMaxLength)
{
    CDeviceModelMgrDdm& manager = m_context.Manager();
    const struct
    {
        DdmItemId item;
        uint32_t chars;
    } cases[] = {
        {1858, 17}, {29185, 13}, // 12 bytes: 16 Base64 characters, or the 12 as given
        {5159, 13}, {29186, 9},  {5161, 25}, {29188, 17}, {5181, 0}, {29190, 0}, // no `*MaxLength:`
        {5182, 0},  {29191, 0},                                                  // a negative one
        {5175, 0},  {29189, 0},                                                  // no feature
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.item);
        DdmValueType type = DdmValueType::Integer;
        EXPECT_EQ(manager.GetDdmItemSize(test.item, &type), test.chars);
        EXPECT_EQ(type, DdmValueType::String);
        const char* feature = "unset";
        DdmValueKind kind = DdmValueKind::Integer;
        uint32_t bytes = 1;
        ASSERT_TRUE(
            manager.FindDdmAdapter(test.item)->GetItemInfo(test.item, feature, kind, bytes));
        EXPECT_STREQ(feature, "");
        EXPECT_EQ(kind, DdmValueKind::String);
        EXPECT_EQ(bytes, 2 * test.chars);
    }
    // Without a size, any text but the empty one is too long.
    EXPECT_EQ(m_context.SetText(5181, "a"), E_FAIL);
    EXPECT_EQ(m_context.SetText(29190, "a"), E_FAIL);
    EXPECT_EQ(m_context.Option("BillingIDPassword_Admin"), "");
}

TEST_F(CDdmAdpt_PasswordTest, ProtectedItemsCarryTheScrambledForm)
{
    m_context.Select("MailboxPassword", "secret");
    const std::u16string scrambled = Utf8ToWide(ScrambleToBase64("secret"));
    ASSERT_EQ(m_context.Text(1858), scrambled);
    // Written back as read, the stored text stays.
    ASSERT_EQ(m_context.SetText(1858, WideToUtf8(scrambled)), S_OK);
    EXPECT_EQ(m_context.Option("MailboxPassword"), "secret");

    ASSERT_EQ(m_context.SetText(5159, ScrambleToBase64("1234")), S_OK);
    EXPECT_EQ(m_context.Option("SecurePrintPasscode"), "1234");
    // An empty text clears; one that decodes to nothing is refused.
    ASSERT_EQ(m_context.SetText(5159, ""), S_OK);
    EXPECT_EQ(m_context.Option("SecurePrintPasscode"), "");
    EXPECT_EQ(m_context.Text(5159), u"");
    EXPECT_EQ(m_context.SetText(1858, "===="), E_FAIL);
    EXPECT_EQ(m_context.Option("MailboxPassword"), "secret");

    EXPECT_FALSE(m_context.Text(5175)) << "no such feature";
    EXPECT_FALSE(m_context.Get(1858));
    EXPECT_EQ(m_context.Set(1858, 1), E_FAIL);
}

TEST_F(CDdmAdpt_PasswordTest, WriteOnlyItemsStoreAsGivenAndReadEmpty)
{
    m_context.Select("MailboxPassword", "secret");
    EXPECT_EQ(m_context.Text(29185), u"");
    // An empty text cannot clear a password.
    ASSERT_EQ(m_context.SetText(29185, ""), S_OK);
    EXPECT_EQ(m_context.Option("MailboxPassword"), "secret");
    // n + 1 characters pass the size check.
    ASSERT_EQ(m_context.SetText(29185, "0123456789abc"), S_OK);
    EXPECT_EQ(m_context.Option("MailboxPassword"), "0123456789abc");
    EXPECT_EQ(m_context.SetText(29185, "0123456789abcd"), E_FAIL);
    EXPECT_EQ(m_context.SetText(29189, "x"), E_FAIL) << "no such feature";
    EXPECT_FALSE(m_context.Get(29185));
}

// The sample keeps the user's job-owner password in printer data ("UserInfo") and per user.
TEST(CDdmAdpt_PasswordStorageTest, StorageMarkedEncryptKeepsOnlyTheScrambledText)
{
    CDdmContext sample(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(sample.Ready());
    ASSERT_EQ(sample.SetText(29188, "Owner-Pass"), S_OK);
    EXPECT_EQ(sample.Option("JobOwnerNamePassword_User"), "Owner-Pass");
    EXPECT_EQ(sample.Text(5161), Utf8ToWide(ScrambleToBase64("Owner-Pass")));

    CDeviceModelMgrDdm& manager = sample.Manager();
    const HANDLE printer = sample.Context().Printer();
    ASSERT_TRUE(manager.SaveSettings(printer, 8)); // printer data
    std::u16string stored;
    ASSERT_TRUE(GetPrinterDataString(printer, u"UserInfo", u"JobOwnerNamePassword_User", stored));
    EXPECT_EQ(stored, Utf8ToWide(ScrambleToBase64("Owner-Pass")));
}

} // namespace
