// Tests of the job-information record: its byte layout, typed stores, overrides, the packet and
// the fills at job start on the emulated machine.
#include "core/jobcontrol/JobInfoBlock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/util/HexText.h"
#include "platform/WinNls.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuSock.h"
#include "platform/emu/EmuSystem.h"
#include "platform/emu/EmuMachine.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;

// Copies the four bytes instead of casting the pointer, so the offset need not be aligned. There
// is no bounds check: the caller must leave four bytes after the offset.
uint32_t U32At(std::span<const BYTE> bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Reads to the first zero unit or to the end of the span, not to the end of a field. A field
// filled without a terminator would therefore show up together with the start of its neighbour.
std::u16string WideAt(std::span<const BYTE> record, size_t offset)
{
    std::u16string text;
    for (size_t i = offset; i + 1 < record.size(); i += 2) {
        // The low byte comes first, as UTF-16 text lies in the record.
        const auto unit = static_cast<char16_t>(record[i] | (record[i + 1] << 8));
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

// Adds no terminator. Cases that want one pass a std::string with an explicit length, such as 5
// for "HOST" and its zero, because a plain literal would stop before the zero.
std::vector<BYTE> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// A packet of the user interface: header, then {id, type, length, bytes} per item.
struct PacketItem
{
    uint32_t id;
    uint32_t type;
    std::vector<BYTE> bytes;
};
// Writes four header words (magic, version, item count, payload size) and then the items. Magic
// and version can be overridden to build packets that must be refused, and neither ids nor lengths
// are checked here, so that bad items can be made too.
std::vector<BYTE> Packet(const std::vector<PacketItem>& items, uint32_t magic = kJobInfoPacketMagic,
                         uint32_t version = kJobInfoPacketVersion)
{
    std::vector<BYTE> out;
    auto put = [&](uint32_t value) {
        // Emits the low byte first by shifting, whatever the byte order of the host.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<BYTE>(value >> (8 * i)));
    };
    put(magic);
    put(version);
    put(static_cast<uint32_t>(items.size()));
    put(0); // payload, below
    for (const PacketItem& item : items) {
        put(item.id);
        put(item.type);
        put(static_cast<uint32_t>(item.bytes.size()));
        out.insert(out.end(), item.bytes.begin(), item.bytes.end());
    }
    // The payload size is known only once all items are in, so its word at offset 12 is filled
    // last. It leaves out the header: one item with the bytes "AB" gives 12 + 2 = 14.
    const auto payload = static_cast<uint32_t>(out.size() - kJobInfoPacketHeaderSize);
    std::memcpy(out.data() + 12, &payload, 4);
    return out;
}

TEST(JobInfoBlockTest, FreshRecordIsLaidOutFromTheTable)
{
    // Both names must be set before the record is constructed, because the constructor itself
    // fills the user and host entries; no fill is called in this test.
    QvEmu::SetUserName(u"alice");
    QvEmu::SetComputerName(u"PRINTHOST");
    const JobInfoBlock record;
    const std::span<const BYTE> bytes = record.Bytes();
    ASSERT_EQ(bytes.size(), 117345u);
    // The first word of the record holds the size of the whole record.
    EXPECT_EQ(U32At(bytes, 0), 117345u);

    // Slot 0 stays empty; slot n lies at 4 + 20n: id, type, maximum, data offset, set flag.
    EXPECT_TRUE(std::all_of(bytes.begin() + 4, bytes.begin() + 24, [](BYTE b) { return b == 0; }));
    // Data offsets count from the end of the slot table, at 4 + 20 * 34 = 684, and entries follow
    // each other without padding: entry 2 starts at 4 and may take 1045 bytes, so entry 3 starts
    // at 1049.
    const struct
    {
        uint32_t id, type, maximum, offset;
        bool set;
    } slots[] = {
        {1, 2, 4, 0, false},          {2, 4, 1045, 4, false},    {3, 4, 1025, 1049, true},
        {5, 4, 61, 3099, true},       {8, 1, 2, 4362, false},    {16, 3, 2092, 6228, true},
        {22, 4, 102848, 9861, false}, {26, 1, 2, 113288, false}, {33, 4, 1041, 115616, false},
    };
    for (const auto& slot : slots) {
        SCOPED_TRACE(slot.id);
        // Slot 5, for example, lies at 4 + 20 * 5 = 104, and its data offset at 104 + 12 = 116.
        const size_t at = 4 + 20 * slot.id;
        EXPECT_EQ(U32At(bytes, at), slot.id);
        EXPECT_EQ(U32At(bytes, at + 4), slot.type);
        EXPECT_EQ(U32At(bytes, at + 8), slot.maximum);
        EXPECT_EQ(U32At(bytes, at + 12), slot.offset);
        EXPECT_EQ(bytes[at + 16], slot.set ? 1 : 0);
    }
    // The last entry ends 4 spare bytes before the end.
    EXPECT_EQ(684u + 115616u + 1041u + 4u, bytes.size());

    EXPECT_EQ(record.GetText(JobInfoId::kUserName), "alice");
    // Looks at the raw bytes behind entry 3, to tie the offset in the slot to the place where the
    // text really lies.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 684 + 1049), "alice");
    EXPECT_EQ(record.GetText(JobInfoId::kHostName), "PRINTHOST");
    EXPECT_EQ(record.GetSize(JobInfoId::kAccountRecord), 2092u);
    std::array<BYTE, kAccountRecordSize> account;
    // The buffer starts with a value other than zero, so the zeros found afterwards must have been
    // written by the call, over the full length.
    account.fill(0xEE);
    ASSERT_TRUE(record.GetAccountRecord(account));
    EXPECT_TRUE(std::all_of(account.begin(), account.end(), [](BYTE b) { return b == 0; }));
    // Entries 3, 5 and 16 are the ones the constructor sets. The others must answer size 0, not
    // their maximum, and an empty text even where the entry is a number.
    for (uint32_t id = 1; id <= kJobInfoMaxId; ++id) {
        if (id == 3 || id == 5 || id == 16)
            continue;
        SCOPED_TRACE(id);
        EXPECT_EQ(record.GetSize(id), 0u);
        EXPECT_EQ(record.GetText(id), "");
    }
}

TEST(JobInfoBlockTest, TextStoresKeepToTheMaximumAndTheRecordEncoding)
{
    JobInfoBlock record;
    // Entry 5 holds 61 bytes with the terminator.
    EXPECT_TRUE(record.SetNarrow(JobInfoId::kHostName, std::u16string(60, u'H')));
    // 61 characters and a terminator need 62 bytes. The store is refused as a whole, not cut, and
    // the 60 characters stored before stay readable.
    EXPECT_FALSE(record.SetNarrow(JobInfoId::kHostName, std::u16string(61, u'X')));
    EXPECT_EQ(record.GetText(JobInfoId::kHostName), std::string(60, 'H'));
    // The size of a text entry counts the terminator: 60 + 1.
    EXPECT_EQ(record.GetSize(JobInfoId::kHostName), 61u);
    EXPECT_FALSE(record.SetNarrow(JobInfoId::kJobId, u"1")); // not a text entry
    // The table ends with entry 33, so 34 is the first id past it.
    EXPECT_FALSE(record.SetNarrow(34, u"x"));

    // The ANSI code page (1252) holds e-acute in one byte; with the flag it is UTF-8.
    ASSERT_TRUE(record.SetNarrow(JobInfoId::kUserName, u"Ren\u00e9"));
    EXPECT_EQ(record.GetText(JobInfoId::kUserName), "Ren\xE9");
    // The flag decides how a store encodes its text, so the name is stored again after the switch
    // before it is read.
    record.SetUtf8(true);
    ASSERT_TRUE(record.SetNarrow(JobInfoId::kUserName, u"Ren\u00e9"));
    EXPECT_EQ(record.GetText(JobInfoId::kUserName), "Ren\xC3\xA9");
    // SetText takes its bytes in the ANSI code page and converts them to the encoding of the
    // record: E9 becomes C3 A9.
    ASSERT_TRUE(record.SetText(JobInfoId::kDocumentName, "Caf\xE9"));
    EXPECT_EQ(record.GetText(JobInfoId::kDocumentName), "Caf\xC3\xA9");

    // GetWide: the UTF-8 record needs room for the converted units.
    std::array<char16_t, 8> wide{};
    // The name has four units and a terminator, so a buffer of five is the smallest that works.
    // With four the call fails and leaves the buffer as it was, which the question mark shows.
    EXPECT_TRUE(record.GetWide(JobInfoId::kUserName, std::span(wide).first(5)));
    EXPECT_EQ(std::u16string(wide.data()), u"Ren\u00e9");
    wide.fill(u'?');
    EXPECT_FALSE(record.GetWide(JobInfoId::kUserName, std::span(wide).first(4)));
    EXPECT_EQ(wide[0], u'?');
    // The ANSI record needs two bytes for each byte of the text and its terminator.
    record.SetUtf8(false);
    ASSERT_TRUE(record.SetNarrow(JobInfoId::kUserName, u"Bo"));
    // "Bo" with its terminator is three bytes, so six bytes are asked for. Two units give only
    // four and are refused; three units are just enough.
    EXPECT_FALSE(record.GetWide(JobInfoId::kUserName, std::span(wide).first(2)));
    EXPECT_TRUE(record.GetWide(JobInfoId::kUserName, std::span(wide).first(3)));
    EXPECT_EQ(std::u16string(wide.data()), u"Bo");
}

TEST(JobInfoBlockTest, SetBytesReplacesTheWholeEntry)
{
    JobInfoBlock record;
    ASSERT_TRUE(record.SetBytes(JobInfoId::kUserName, Bytes("Bo")));
    // An unterminated shorter value reads alone, not with the tail of "UnknownUser".
    EXPECT_EQ(record.GetText(JobInfoId::kUserName), "Bo");
    // A number entry refuses five bytes as over its maximum of four, and an empty value as well.
    EXPECT_FALSE(record.SetBytes(JobInfoId::kJobId, Bytes("12345")));
    EXPECT_FALSE(record.SetBytes(JobInfoId::kJobId, {}));
    // Low byte first: 0x2A is 42.
    const BYTE id[] = {0x2A, 0, 0, 0};
    ASSERT_TRUE(record.SetBytes(JobInfoId::kJobId, id));
    EXPECT_EQ(record.GetNumber(JobInfoId::kJobId), 42u);
    EXPECT_EQ(record.GetSize(JobInfoId::kJobId), 4u);
}

TEST(JobInfoBlockTest, OverridesNeedTheirFlagAndANonNegativeAccountWord)
{
    // One owner buffer serves all the cases; only its flags byte changes between them.
    std::vector<BYTE> owner(kJobOwnerInfoSize, 0);
    const char* texts[] = {"owner", "ownerpw", "bill", "billpw", "acct", "login"};
    // The texts are copied without a terminator. The zeros the buffer was filled with end them,
    // which holds as long as each text is shorter than its field.
    for (size_t i = 0; i < 6; ++i)
        std::memcpy(owner.data() + kJobOwnerInfoTextOffsets[i], texts[i], std::strlen(texts[i]));
    std::memcpy(owner.data() + kJobOwnerInfoDocumentOffset, "doc", 3);

    const struct
    {
        // Entry n answers to bit n - 27: 0x04 is bit 2 and so entry 29, while 0x01 opens entry 27
        // and leaves 28 shut.
        uint16_t flags;
        // The first word of the account record, read as signed: its top bit blocks entry 29 but
        // not 32 and 33. Other bits do no harm, as the row with the value 3 shows.
        uint32_t accountWord;
        uint32_t id;
        bool applies;
    } cases[] = {
        {0x04, 0, 29, true},          {0x04, 0x80000000, 29, false}, // negative word
        {0x20, 0x80000000, 32, true}, {0x40, 0x80000000, 33, true},  // 32 and 33 need the bit
        {0x7F, 0, 26, false},         {0x7F, 0, 34, false},          // not an override
        {0x01, 0, 28, false},         {0, 0, 27, false},             // bit clear; no flags
        {0x7F, 0x00000003, 31, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " id " << c.id);
        JobInfoBlock record;
        // Only the low byte of the flags is written; the high byte stays zero from the fill, which
        // is enough for values up to 0x7F.
        owner[0] = static_cast<BYTE>(c.flags);
        ASSERT_TRUE(record.SetEscapeOverrides(owner));
        std::vector<BYTE> account(kAccountRecordSize, 0);
        std::memcpy(account.data(), &c.accountWord, 4);
        ASSERT_TRUE(record.SetBytes(JobInfoId::kAccountRecord, account));
        // Far larger than any of the texts, so that only the flags and the account word can decide
        // the answer.
        std::array<char16_t, 300> out{};
        EXPECT_EQ(record.GetOverride(c.id, out), c.applies);
    }

    // An override that applies answers true even when its text does not fit the caller's buffer.
    JobInfoBlock record;
    owner[0] = 0x01;
    ASSERT_TRUE(record.SetEscapeOverrides(owner));
    std::array<char16_t, 3> small{};
    // "owner" needs six units with its terminator and only three are offered. True therefore means
    // that the override applies, not that the buffer was filled; a caller has to look at the
    // buffer too.
    EXPECT_TRUE(record.GetOverride(27, small));
    EXPECT_EQ(small[0], 0);
    std::array<char16_t, 16> enough{};
    EXPECT_TRUE(record.GetOverride(27, enough));
    EXPECT_EQ(std::u16string(enough.data()), u"owner");
}

TEST(JobInfoBlockTest, EscapeOverridesReadEachTextOnlyInsideItsField)
{
    std::vector<BYTE> owner(kJobOwnerInfoSize, 0);
    owner[0] = 0x7F;
    // The job owner fills its 65 bytes without a terminator; the password follows it.
    std::fill_n(owner.begin() + 2, kJobOwnerInfoTextSize, BYTE{'A'});
    // The password field begins at 2 + 65 = 67, directly behind the owner text, so a read that ran
    // on to a zero byte would join the two.
    std::memcpy(owner.data() + 67, "secret", 6);
    // The document name runs to the very end of the record.
    std::fill(owner.begin() + kJobOwnerInfoDocumentOffset, owner.end(), BYTE{'D'});
    JobInfoBlock record;
    ASSERT_TRUE(record.SetEscapeOverrides(owner));
    // The length of the field ends the text here, as there is no terminator between the owner and
    // the password.
    EXPECT_EQ(record.GetText(27), std::string(65, 'A'));
    EXPECT_EQ(record.GetText(28), "secret");
    // A field of zeros gives an empty text even though its flag is set.
    EXPECT_EQ(record.GetText(29), "");
    // 262 is the number of bytes from the document offset to the end of the record; the read stops
    // there without needing a terminator.
    EXPECT_EQ(record.GetText(33), std::string(262, 'D'));
    EXPECT_EQ(record.GetNumber(JobInfoId::kOverrideFlags), 0x7Fu);

    // One byte too few refuses the whole record. Nothing is stored, although the owner text at its
    // start is complete.
    owner.resize(kJobOwnerInfoSize - 1);
    JobInfoBlock shortRecord;
    EXPECT_FALSE(shortRecord.SetEscapeOverrides(owner));
    EXPECT_EQ(shortRecord.GetSize(27), 0u);
}

TEST(JobInfoBlockTest, PacketStoresItemsAndSkipsWhatDoesNotFit)
{
    // Entry 3 holds at most 1025 bytes, so this is one too many.
    std::vector<BYTE> user(1026, 'u');
    // Usable items follow the unusable ones on purpose: they arrive only if the walk steps over a
    // skipped item by its full length.
    const std::vector<BYTE> packet = Packet({
        {3, 4, user}, // longer than entry 3: skipped
        {5, 4, Bytes(std::string("HOST\0", 5))},
        {0, 4, Bytes("zero")}, // no such entry
        {40, 4, Bytes("forty")},
        {17, 2, Bytes(std::string("SecurePrint\0", 12))}, // the type is not looked at
        {8, 1, {4, 0}},
    });
    JobInfoBlock record;
    ASSERT_TRUE(record.LoadPacket(packet));
    EXPECT_NE(record.GetText(JobInfoId::kUserName), std::string(1026, 'u'));
    EXPECT_EQ(record.GetText(JobInfoId::kHostName), "HOST");
    EXPECT_EQ(record.GetText(JobInfoId::kJobType), "SecurePrint");
    // The two bytes 4 and 0 are read low byte first.
    EXPECT_EQ(record.GetNumber(JobInfoId::kPagesPerSheet), 4u);

    // Wrong magic or version: nothing is stored.
    for (const auto& wrong : {Packet({{5, 4, Bytes("X")}}, 0x51764A48),
                              Packet({{5, 4, Bytes("X")}}, kJobInfoPacketMagic, 1)}) {
        JobInfoBlock other;
        EXPECT_FALSE(other.LoadPacket(wrong));
        EXPECT_NE(other.GetText(JobInfoId::kHostName), "X");
    }
    // An item that claims more bytes than the packet holds ends the walk; what came before stays.
    std::vector<BYTE> cut = Packet({{5, 4, Bytes("AB")}, {17, 4, Bytes("Fax")}});
    // The last item still claims three bytes but only two are left. The load counts as a success
    // all the same, so true does not mean that every item was stored.
    cut.resize(cut.size() - 1);
    JobInfoBlock third;
    ASSERT_TRUE(third.LoadPacket(cut));
    EXPECT_EQ(third.GetText(JobInfoId::kHostName), "AB");
    EXPECT_EQ(third.GetSize(JobInfoId::kJobType), 0u);
    // So does an item past the payload size the header gives.
    std::vector<BYTE> small = Packet({{5, 4, Bytes("AB")}, {17, 4, Bytes("Fax")}});
    // 14 covers just the first item, its 12 bytes of id, type and length and the two of "AB". The
    // second item lies complete in the buffer, so only the size in the header can end the walk
    // before it.
    const uint32_t payload = 12 + 2;
    std::memcpy(small.data() + 12, &payload, 4);
    JobInfoBlock fourth;
    ASSERT_TRUE(fourth.LoadPacket(small));
    EXPECT_EQ(fourth.GetText(JobInfoId::kHostName), "AB");
    EXPECT_EQ(fourth.GetSize(JobInfoId::kJobType), 0u);
}

TEST(JobInfoBlockTest, SideBuffersAreOwnedCopies)
{
    JobInfoBlock record;
    std::vector<BYTE> cover = Bytes("cover sheet");
    ASSERT_TRUE(record.CopyInto(EJobInfoSide::FaxCoverSheet, cover));
    // Changes the source after the copy; the record must still show the old first letter.
    cover[0] = 'X';
    EXPECT_EQ(record.SideBuffer(EJobInfoSide::FaxCoverSheet)[0], 'c');
    // An empty input is accepted but leaves the stored bytes alone, so this call cannot be used to
    // clear a buffer.
    ASSERT_TRUE(record.CopyInto(EJobInfoSide::FaxCoverSheet, {}));
    EXPECT_EQ(record.SideBuffer(EJobInfoSide::FaxCoverSheet).size(), 11u);
    ASSERT_TRUE(record.CopyInto(EJobInfoSide::FaxCoverSheet, Bytes("ab")));
    // A later copy replaces the earlier one whole: the size falls from 11 to 2 and no tail is
    // kept.
    EXPECT_EQ(record.SideBuffer(EJobInfoSide::FaxCoverSheet).size(), 2u);
    EXPECT_TRUE(record.SideBuffer(EJobInfoSide::MarkingData2).empty());
}

TEST(JobInfoBlockTest, AccountRecordFollowsTheSourceOfTheSettings)
{
    QvTest::CJobSettingsMgr settings;
    settings.options = {
        {"JobOwnerName_Admin", "Admin Owner"},
        {"DomainID_Admin", "CORP"},
        {"AccountID_Admin", std::string(33, 'a')}, // one unit too many for its field
        {"JobOwnerNamePassword_Admin", "pw1"},
        {"BillingID_Admin", "B-7"},
        {"BillingIDPassword_Admin", "pw2"},
        {"AccountPopup_Admin", "On"},
        {"SpecifyJobOwnerName_Admin", "EnterName"},
        {"JobOwnerName_User", "User Owner"},
        {"AccountSpecify", "BillingID"},
        {"BillingID_Popup", "POP"},
        {"BillingIDPassword_Popup", "pw3"},
        {"JobType", "SecurePrint"},
        {"SecurePrintUserID", "sp-user"},
        {"EMailAddress", "a@example.com"},
    };
    JobInfoBlock record;
    // The record reads its settings through this pointer, so it has to be set before the fill.
    record.SetModel(&settings);
    record.FillFromSettings(2);

    std::array<BYTE, kAccountRecordSize> account{};
    ASSERT_TRUE(record.GetAccountRecord(account));
    namespace At = AccountRecordOffset;
    // Two separate settings give the two bits: AccountPopup_Admin "On" and
    // SpecifyJobOwnerName_Admin "EnterName".
    EXPECT_EQ(U32At(account, At::kFlags), kAccountFlagPopup | kAccountFlagEnteredOwner);
    EXPECT_EQ(WideAt(account, At::kJobOwnerName), u"Admin Owner");
    EXPECT_EQ(WideAt(account, At::kDomainId), u"CORP");
    // A text too long for its field is left out, not cut to the 32 units that would fit.
    EXPECT_EQ(WideAt(account, At::kAccountId), u"");
    // Passwords go into the record as scrambled Base64 text widened to UTF-16, so the expected
    // value is computed with the same functions.
    const std::u16string scrambled1 = Utf8ToWide(ScrambleToBase64("pw1"));
    // Without this check an empty result would match an unset field, since WideAt gives an empty
    // text for both, and the comparison below would prove nothing.
    ASSERT_FALSE(scrambled1.empty());
    EXPECT_EQ(WideAt(account, At::kJobOwnerPassword), scrambled1);
    EXPECT_EQ(WideAt(account, At::kBillingId), u"B-7");
    EXPECT_EQ(WideAt(account, At::kBillingPassword), Utf8ToWide(ScrambleToBase64("pw2")));
    EXPECT_EQ(WideAt(account, At::kPopupBillingId), u"POP");
    EXPECT_EQ(WideAt(account, At::kPopupBillingPassword), Utf8ToWide(ScrambleToBase64("pw3")));
    EXPECT_EQ(WideAt(account, At::kPopupJobOwnerName), u"");

    // The owner name goes to two places, as UTF-16 into the account record and as narrow text into
    // an entry of its own.
    EXPECT_EQ(record.GetText(JobInfoId::kJobOwnerName), "Admin Owner");
    EXPECT_EQ(record.GetText(JobInfoId::kJobType), "SecurePrint");
    EXPECT_EQ(record.GetText(JobInfoId::kSecurePrintUserId), "sp-user");
    // The address goes in only with MailNotify On.
    EXPECT_EQ(record.GetSize(JobInfoId::kMailAddress), 0u);

    // "AccountMode" "User" takes the _User settings; the flag bits stay once set.
    settings.options["AccountMode"] = "User";
    settings.options["MailNotify"] = "On";
    settings.options["JobType"] = "Fax";
    // Fills the same record a second time, to show what is replaced and what stays. There is no
    // domain setting for the user, so the earlier "CORP" has to disappear instead of being left
    // over.
    record.FillFromSettings(2);
    ASSERT_TRUE(record.GetAccountRecord(account));
    EXPECT_EQ(WideAt(account, At::kJobOwnerName), u"User Owner");
    EXPECT_EQ(WideAt(account, At::kDomainId), u"");
    EXPECT_EQ(U32At(account, At::kFlags), kAccountFlagPopup | kAccountFlagEnteredOwner);
    EXPECT_EQ(record.GetText(JobInfoId::kJobOwnerName), "User Owner");
    EXPECT_EQ(record.GetText(JobInfoId::kJobType), "SecurePrint"); // kept once set
    EXPECT_EQ(record.GetText(JobInfoId::kMailAddress), "a@example.com");
    // Any other mode reads the _Admin settings.
    record.FillFromSettings(1);
    ASSERT_TRUE(record.GetAccountRecord(account));
    // AccountMode is still "User" at this point, so it is the argument of the fill that brings the
    // admin name back.
    EXPECT_EQ(WideAt(account, At::kJobOwnerName), u"Admin Owner");

    JobInfoBlock unset;
    QvTest::CJobSettingsMgr empty;
    unset.SetModel(&empty);
    unset.FillFromSettings(2);
    // With no JobType setting and none in the record, the fill supplies this default.
    EXPECT_EQ(unset.GetText(JobInfoId::kJobType), "NormalPrint");
}

// Adds to the printer fixture a started job and the Winlogon user. A test that calls StartJob
// leaves the job open on the shared printer handle and must end it with AbortPrinter before the
// next one starts.
class JobInfoFillTest : public QvTest::CPrinterTest
{
protected:
    // A job of the current user on the test printer; its ID in the record, as StartDoc stores it.
    DWORD StartJob(std::u16string document, JobInfoBlock& record)
    {
        // The structure wants a writable, terminated string, which is why the document name is
        // taken by value.
        DOC_INFO_1W doc{document.data(), nullptr, nullptr};
        const DWORD jobId = StartDocPrinterW(Printer(), 1, reinterpret_cast<LPBYTE>(&doc));
        EXPECT_NE(jobId, 0u);
        // The ID is laid out low byte first, as number entries are read.
        const BYTE bytes[4] = {static_cast<BYTE>(jobId), static_cast<BYTE>(jobId >> 8),
                               static_cast<BYTE>(jobId >> 16), static_cast<BYTE>(jobId >> 24)};
        EXPECT_TRUE(record.SetBytes(JobInfoId::kJobId, bytes));
        return jobId;
    }
    static void SetWinlogonUser(std::u16string_view name)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                  u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The copy guarantees a terminator, which a view does not have to carry. A REG_SZ size
        // counts it in bytes: "bob" gives (3 + 1) * 2 = 8.
        const std::u16string value(name);
        EXPECT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Records hold a pointer to these settings, so they live in the fixture and outlast each
    // record of a test.
    QvTest::CJobSettingsMgr m_settings;
};

TEST_F(JobInfoFillTest, SystemFactsOfTheJobAndTheMachine)
{
    QvEmu::SetUserName(u"alice");
    QvEmu::SetComputerName(u"OFFICE7");
    JobInfoBlock record;
    record.SetModel(&m_settings);
    // The document name is given only to the spooler. Finding it in the record after the fill
    // shows that it was read from the job.
    const DWORD jobId = StartJob(u"Quarterly.pdf", record);
    ASSERT_TRUE(record.FillFromSystem(Printer()));
    EXPECT_EQ(record.GetNumber(JobInfoId::kJobId), jobId);
    EXPECT_EQ(record.GetText(JobInfoId::kDocumentName), "Quarterly.pdf");
    EXPECT_EQ(record.GetText(JobInfoId::kUserName), "alice");
    EXPECT_EQ(record.GetText(JobInfoId::kPrinterName), "QV Office");
    EXPECT_EQ(record.GetText(JobInfoId::kPortName), "LPT1:");
    EXPECT_EQ(record.GetText(JobInfoId::kHostName), "OFFICE7");
    // Without a MultipleUp setting the count is 1, not unset.
    EXPECT_EQ(record.GetNumber(JobInfoId::kPagesPerSheet), 1u);
    EXPECT_EQ(record.GetSize(JobInfoId::kHostAddress), 0u); // Guardmark is not on
    EXPECT_EQ(record.GetText(JobInfoId::kJobType), "NormalPrint");
    EXPECT_TRUE(AbortPrinter(Printer()));
}

TEST_F(JobInfoFillTest, UnderSystemTheJobsOwnUserStays)
{
    // In this order the Winlogon value is missing first and set afterwards.
    const struct
    {
        std::u16string_view jobUser, winlogon, expected;
    } cases[] = {
        {u"system", u"", u"UnknownUser"}, // a job of the service itself, no Winlogon user
        {u"SYSTEM", u"bob", u"bob"},      // the same with one
        {u"alice", u"bob", u"alice"},     // the job names its user
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.jobUser.begin(), c.jobUser.end()));
        if (!c.winlogon.empty())
            SetWinlogonUser(c.winlogon);
        // The job is started under its own user and the process user changes to SYSTEM before the
        // fill. That keeps the two names apart, so the result shows which one was taken.
        QvEmu::SetUserName(std::u16string(c.jobUser));
        JobInfoBlock record;
        record.SetModel(&m_settings);
        (void)StartJob(u"doc", record);
        QvEmu::SetUserName(u"SYSTEM");
        ASSERT_TRUE(record.FillFromSystem(Printer()));
        // The entry is in the ANSI code page because the UTF-8 flag is not set, so it is widened
        // from there for the comparison.
        EXPECT_EQ(AnsiToWide(record.GetText(JobInfoId::kUserName)), c.expected);
        EXPECT_TRUE(AbortPrinter(Printer()));
    }
}

TEST_F(JobInfoFillTest, LongDocumentNamesAreCutWithoutHalfCharacters)
{
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    const std::u16string name(300, u'\u3042'); // two bytes each in code page 932
    JobInfoBlock record;
    record.SetModel(&m_settings);
    (void)StartJob(name, record);
    ASSERT_TRUE(record.FillFromSystem(Printer()));
    const std::string stored = record.GetText(JobInfoId::kDocumentName);
    // 130 whole characters of two bytes each. One byte more would be the first half of the next
    // character.
    EXPECT_EQ(stored.size(), 260u);
    EXPECT_EQ(AnsiToWide(stored), std::u16string(130, u'\u3042'));
    EXPECT_TRUE(AbortPrinter(Printer()));

    // With UTF-8 the name keeps 261 units.
    JobInfoBlock utf8;
    utf8.SetModel(&m_settings);
    // The flag must be set before the fill, since it decides how the name is encoded and cut.
    utf8.SetUtf8(true);
    (void)StartJob(name, utf8);
    ASSERT_TRUE(utf8.FillFromSystem(Printer()));
    // Each of these characters takes three bytes in UTF-8, so the entry holds 261 * 3 = 783 bytes
    // of text.
    EXPECT_EQ(Utf8ToWide(utf8.GetText(JobInfoId::kDocumentName)), std::u16string(261, u'\u3042'));
    EXPECT_TRUE(AbortPrinter(Printer()));
}

TEST_F(JobInfoFillTest, HostAddressAndPagesPerSheetFollowTheSettings)
{
    // The loopback address comes first in the list, yet the second one is expected: the fill
    // passes over it.
    const std::string_view addresses[] = {"127.0.0.1", "192.168.7.20", "2001:db8::7"};
    ASSERT_TRUE(QvEmu::SetHostAddresses("office7", addresses));
    const struct
    {
        const char* guardmark;
        const char* nup;
        const char* address;
        // "4Up" gives 4 and "32Up" gives 32, but "3Up" is no known layout and falls back to 1, as
        // a missing setting does.
        uint32_t pages;
    } cases[] = {
        {"On", "4Up", "192.168.7.20", 4},
        {"Off", "32Up", "", 32},
        {"On", "3Up", "192.168.7.20", 1},
        {nullptr, nullptr, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        // The settings belong to the fixture, so options of the row before have to be removed; the
        // last row relies on finding none.
        m_settings.options.clear();
        if (c.guardmark != nullptr)
            m_settings.options["Guardmark"] = c.guardmark;
        if (c.nup != nullptr)
            m_settings.options["MultipleUp"] = c.nup;
        JobInfoBlock record;
        record.SetModel(&m_settings);
        // No job was started for this record; the fill still succeeds and supplies address and
        // page count.
        ASSERT_TRUE(record.FillFromSystem(Printer()));
        EXPECT_EQ(record.GetText(JobInfoId::kHostAddress), c.address);
        EXPECT_EQ(record.GetNumber(JobInfoId::kPagesPerSheet), c.pages);
    }
    // Without an IPv4 address the IPv6 one serves.
    const std::string_view six[] = {"2001:db8::7"};
    ASSERT_TRUE(QvEmu::SetHostAddresses("office7", six));
    m_settings.options = {{"Guardmark", "On"}};
    JobInfoBlock record;
    record.SetModel(&m_settings);
    ASSERT_TRUE(record.FillFromSystem(Printer()));
    // An IPv6 address is written as 32 hex digits without colons, with each group padded and the
    // "::" filled with zeros.
    EXPECT_EQ(record.GetText(JobInfoId::kHostAddress), "20010db8000000000000000000000007");
}

} // namespace
