// The job-information record of one document: who prints what, under which identities, and the
// values the user-interface plug-in or an application supplied, in one fixed-layout buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;

// Entry types of the record's directory.
enum class EJobInfoType : uint32_t
{
    Word = 1,   // 16-bit number, little-endian
    Dword = 2,  // 32-bit number, little-endian
    Binary = 3, // fixed-size bytes
    Text = 4    // text with its terminating 0 byte (the maximum includes it)
};

struct JobInfoField
{
    uint32_t id;
    EJobInfoType type;
    uint32_t maximum; // bytes
};

// Both plug-ins lay the record out from this table, so the packet of one reads into the other.
inline constexpr JobInfoField kJobInfoFieldTable[] = {
    {1, EJobInfoType::Dword, 4},      // print job ID
    {2, EJobInfoType::Text, 1045},    // document name
    {3, EJobInfoType::Text, 1025},    // user name
    {4, EJobInfoType::Text, 1025},    // printer name
    {5, EJobInfoType::Text, 61},      // host (computer) name
    {6, EJobInfoType::Text, 161},     // host address (IPv4, else IPv6)
    {7, EJobInfoType::Text, 1041},    // port name
    {8, EJobInfoType::Word, 2},       // pages per sheet of the N-up setting
    {9, EJobInfoType::Word, 2},       // the user interface's own
    {10, EJobInfoType::Text, 513},    // job client identifier from the user interface
    {11, EJobInfoType::Text, 321},    // form or mailbox name
    {12, EJobInfoType::Text, 257},    // job owner name
    {13, EJobInfoType::Text, 257},    // job owner password
    {14, EJobInfoType::Text, 257},    // job owner text in the device's form
    {15, EJobInfoType::Text, 257},    // host address text in the device's form
    {16, EJobInfoType::Binary, 2092}, // AccountRecord
    {17, EJobInfoType::Text, 257},    // job type text
    {18, EJobInfoType::Text, 257},    // secure-print user ID
    {19, EJobInfoType::Text, 257},    // secure-print passcode
    {20, EJobInfoType::Text, 257},    // the user interface's own
    {21, EJobInfoType::Text, 513},    // notification e-mail address
    {22, EJobInfoType::Text, 102848}, // fax transmission lines
    {23, EJobInfoType::Text, 129},    // the user interface's own
    {24, EJobInfoType::Text, 129},    // the user interface's own
    {25, EJobInfoType::Text, 321},    // feature and value the render bridge applies
    {26, EJobInfoType::Word, 2},      // escape-override flags
    {27, EJobInfoType::Text, 257},    // job owner name from an application
    {28, EJobInfoType::Text, 257},    // job owner password from an application
    {29, EJobInfoType::Text, 257},    // billing ID from an application
    {30, EJobInfoType::Text, 257},    // billing password from an application
    {31, EJobInfoType::Text, 257},    // account ID from an application
    {32, EJobInfoType::Text, 1041},   // login user name from an application
    {33, EJobInfoType::Text, 1041},   // document name from an application
};

// Entry ids the makers and fills name.
namespace JobInfoId {
inline constexpr uint32_t kJobId = 1;
inline constexpr uint32_t kDocumentName = 2;
inline constexpr uint32_t kUserName = 3;
inline constexpr uint32_t kPrinterName = 4;
inline constexpr uint32_t kHostName = 5;
inline constexpr uint32_t kHostAddress = 6;
inline constexpr uint32_t kPortName = 7;
inline constexpr uint32_t kPagesPerSheet = 8;
inline constexpr uint32_t kJobClientId = 10;
inline constexpr uint32_t kJobOwnerName = 12;
inline constexpr uint32_t kJobOwnerPassword = 13;
inline constexpr uint32_t kJobOwnerText = 14;
inline constexpr uint32_t kHostAddressText = 15;
inline constexpr uint32_t kAccountRecord = 16;
inline constexpr uint32_t kJobType = 17;
inline constexpr uint32_t kSecurePrintUserId = 18;
inline constexpr uint32_t kSecurePrintPasscode = 19;
inline constexpr uint32_t kMailAddress = 21;
inline constexpr uint32_t kFaxLines = 22;
inline constexpr uint32_t kModelFix = 25;
inline constexpr uint32_t kOverrideFlags = 26;
inline constexpr uint32_t kFirstOverride = 27;
inline constexpr uint32_t kLastOverride = 33;
} // namespace JobInfoId

// Byte layout of the entry buffer: u32 total size, a 20-byte directory slot per id 0 to 33
// ({u32 id, u32 type, u32 maximum, u32 data offset, u8 set flag, 3 bytes 0}; slot 0 stays 0),
// then each entry's data at kJobInfoDataStart + its offset, then 4 spare bytes.
inline constexpr size_t kJobInfoSlotSize = 20;
inline constexpr size_t kJobInfoDataStart = 4 + kJobInfoSlotSize * 34;
inline constexpr uint32_t kJobInfoMaxId = 33;

// AccountRecord (entry 16): UTF-16 texts with their terminators, passwords in ScrambleToBase64
// form widened.
namespace AccountRecordOffset {
inline constexpr size_t kFlags = 0; // bit 0x1 entered job owner name, 0x2 account popup
inline constexpr size_t kJobOwnerName = 4;
inline constexpr size_t kAccountId = 70;
inline constexpr size_t kDomainId = 136;
inline constexpr size_t kJobOwnerPassword = 266;
inline constexpr size_t kBillingId = 624;
inline constexpr size_t kBillingPassword = 690;
inline constexpr size_t kPopupJobOwnerName = 1048;
inline constexpr size_t kPopupDomainId = 1114;
inline constexpr size_t kPopupAccountId = 1244;
inline constexpr size_t kPopupJobOwnerPassword = 1310;
inline constexpr size_t kPopupBillingId = 1668;
inline constexpr size_t kPopupBillingPassword = 1734;
} // namespace AccountRecordOffset
inline constexpr size_t kAccountRecordSize = 2092;
inline constexpr uint32_t kAccountFlagEnteredOwner = 0x1;
inline constexpr uint32_t kAccountFlagPopup = 0x2;

// JobOwnerInfo, the record applications send by private escape: u16 flags, six 65-byte ANSI
// texts (job owner, its password, billing ID, billing password, account ID, login name), and the
// document name from offset 588 to the end.
inline constexpr size_t kJobOwnerInfoSize = 850;
inline constexpr size_t kJobOwnerInfoTextSize = 65;
inline constexpr size_t kJobOwnerInfoTextOffsets[] = {2, 67, 132, 197, 262, 327};
inline constexpr size_t kJobOwnerInfoDocumentOffset = 588;

// JobInfoPacket, the user interface's form of the set entries: u32 magic, u32 version, u32 item
// count, u32 payload bytes; then per item u32 id, u32 type, u32 length and its bytes.
inline constexpr uint32_t kJobInfoPacketMagic = 0x51764A49; // "IJvQ"
inline constexpr uint32_t kJobInfoPacketVersion = 2;
inline constexpr size_t kJobInfoPacketHeaderSize = 16;

// Side buffers the job-data container brings along, in order.
enum class EJobInfoSide
{
    FaxCoverSheet = 0, // container tag 0x2003
    FeaturePairs = 1,  // 0x2001
    MarkingData = 2,   // 0x2005
    MarkingData2 = 3   // 0x2006
};

class JobInfoBlock
{
public:
    JobInfoBlock();
    JobInfoBlock(const JobInfoBlock&) = delete;
    JobInfoBlock& operator=(const JobInfoBlock&) = delete;

    // The manager the fills read; not owned, may be null while the record only stores.
    void SetModel(IDeviceModelMgr* model) { m_model = model; }
    [[nodiscard]] IDeviceModelMgr* Model() const { return m_model; }
    // Set: text entries hold UTF-8; clear: the ANSI code page.
    void SetUtf8(bool utf8) { m_utf8 = utf8; }
    [[nodiscard]] bool IsUtf8() const { return m_utf8; }

    // The whole entry buffer (empty when it could not be allocated).
    [[nodiscard]] std::span<const BYTE> Bytes() const { return m_buffer; }
    [[nodiscard]] uint32_t TotalSize() const { return static_cast<uint32_t>(m_buffer.size()); }

    // 0 when unset; the maximum for the number and binary types; the text length + 1 for texts.
    [[nodiscard]] uint32_t GetSize(uint32_t id) const;
    // A set text entry's bytes; empty for anything else.
    [[nodiscard]] std::string GetText(uint32_t id) const;
    // A set number entry (types 1 and 2); 0 otherwise.
    [[nodiscard]] uint32_t GetNumber(uint32_t id) const;
    // A text entry as UTF-16 with its terminator into `buffer`. Without the UTF-8 flag the buffer
    // must hold 2 * GetSize bytes, with it the converted units. False, buffer untouched, when it
    // does not fit or the conversion fails.
    [[nodiscard]] bool GetWide(uint32_t id, std::span<char16_t> buffer) const;

    // A text entry from UTF-16 (converted to the ANSI code page, or UTF-8 with the flag) or from
    // ANSI text (converted to UTF-8 with the flag). False, entry unchanged, when the text with its
    // terminator exceeds the maximum or does not convert.
    bool SetNarrow(uint32_t id, std::u16string_view text);
    bool SetText(uint32_t id, std::string_view ansiText);
    // Raw bytes for any type; the rest of the entry is cleared. False for more than the maximum.
    bool SetBytes(uint32_t id, std::span<const BYTE> bytes);

    // Entry 16 into `out`; false when it is no 2092-byte binary entry.
    [[nodiscard]] bool GetAccountRecord(std::span<BYTE, kAccountRecordSize> out) const;

    // Whether an application's override (ids 27 to 33) applies: entry 26 must hold flags, the
    // entry's flag bit must be set, and for 27 to 31 the account record's flag word must not be
    // negative. When it applies a text entry is copied out with GetWide; the answer stays true
    // when that copy fails (callers pass a zeroed buffer).
    [[nodiscard]] bool GetOverride(uint32_t id, std::span<char16_t> out) const;
    // Stores a JobOwnerInfo record: its flags into entry 26, its texts (each read only inside its
    // field) into 27 to 33. False for a record shorter than 850 bytes.
    bool SetEscapeOverrides(std::span<const BYTE> record);
    // Stores each item of a JobInfoPacket into its entry, whatever the item's type says. Items
    // past the packet's bytes or its payload size end the walk; items for an unknown id or longer
    // than their entry are skipped. False when the magic or version does not match.
    bool LoadPacket(std::span<const BYTE> packet);

    // Replaces a side buffer's bytes; an empty block changes nothing.
    bool CopyInto(EJobInfoSide side, std::span<const BYTE> bytes);
    [[nodiscard]] std::span<const BYTE> SideBuffer(EJobInfoSide side) const;

    // The fills at job start, reading the model's settings and the system. `mode` 2 lets
    // "AccountMode" "User" choose the _User settings.
    bool FillFromSystem(HANDLE printer);
    void FillFromSettings(int32_t mode);
    void FillJobOwner();
    // Entry 17, the job type the header names: when unset, the model's "JobType" ("NormalPrint"
    // without one) is stored first. FillFromSettings fills it so; the job's options read it the
    // same way before the header is made.
    std::string FillJobType();

private:
    struct Slot
    {
        EJobInfoType type;
        uint32_t maximum;
        size_t data; // offset of the data in m_buffer
    };

    void Layout();
    [[nodiscard]] const Slot* Find(uint32_t id) const;
    [[nodiscard]] bool IsSet(uint32_t id) const;
    void MarkSet(uint32_t id);
    bool StoreText(uint32_t id, const std::string& text);
    bool SetNumber(uint32_t id, uint32_t value);
    // Stores the job's document, user and machine; returns the job's user (empty without one).
    std::u16string FillJobData(HANDLE printer, DWORD jobId);
    void FillOwnerIds(int32_t source);
    void FillAccountRecord(int32_t source);
    [[nodiscard]] std::u16string WideSetting(const std::string& feature) const;

    IDeviceModelMgr* m_model = nullptr;
    std::vector<BYTE> m_buffer;
    std::array<Slot, kJobInfoMaxId + 1> m_slots{};
    std::array<std::vector<BYTE>, 4> m_side;
    bool m_utf8 = false;
};

} // namespace Qvpf
