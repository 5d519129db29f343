// The job-information record: its layout, its typed stores and reads, the user interface's packet,
// the applications' overrides and the fills at job start.
#include "core/jobcontrol/JobInfoBlock.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/features/DocumentNames.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/DhHelper.h"
#include "core/util/AsciiText.h"
#include "core/util/CByteReader.h"
#include "core/util/HexText.h"
#include "core/util/HostAddress.h"
#include "core/util/HostInfo.h"
#include "core/util/MessageText.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "platform/WinNls.h"
#include "platform/WinSystem.h"

namespace Qvpf {
namespace {

// Keeps the data of one print job in a single byte buffer, a directory followed by fixed-size
// entries, and fills it from a packet, an application's record, the system and the model's
// settings. The constructor lays the buffer out and stores defaults; after that the typed reads
// and writes look their entry up with Find, and texts end in StoreText in the encoding m_utf8
// selects. FillFromSystem runs the other fills, which read the model, so SetModel has to come
// first. SetUtf8 belongs before the stores too, since changing the flag converts nothing already
// stored. Fills can replace values a packet left, so the order of loading and filling matters.
constexpr size_t TotalBufferSize()
{
    size_t total = kJobInfoDataStart + 4;
    for (const JobInfoField& field : kJobInfoFieldTable)
        total += field.maximum;
    return total;
}
// 684 bytes up to the data start, 116657 bytes of entries and 4 spare bytes. A changed maximum or
// a new row in the field table stops the build here until the total is adjusted on purpose.
static_assert(TotalBufferSize() == 117345);

void PutU32(BYTE* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(value >> (8 * i));
}

uint32_t GetU32(const BYTE* at)
{
    // The top byte is widened to unsigned before its shift, because a value of 0x80 or more
    // shifted by 24 would not fit a signed int.
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// Slots are indexed by id, with the 4-byte total size in front: id 1 starts at 24, and id 33 at
// 664, ending at 684 where the data begins.
size_t SlotOffset(uint32_t id)
{
    return 4 + kJobInfoSlotSize * id;
}

// Where the set flag of a slot lies: after id, type, maximum and data offset.
constexpr size_t kSlotSetFlag = 16;

// The wide text into a fixed field of the account record; a text that does not fit leaves the
// field empty.
void PutField(std::span<BYTE> record, size_t offset, size_t bytes, std::u16string_view text)
{
    // Clearing the whole field first removes a longer earlier text and also supplies the
    // terminator, which the loop below does not write.
    std::fill_n(record.begin() + offset, bytes, BYTE{0});
    // The terminator counts: a 66-byte field takes 32 UTF-16 units, since (32 + 1) * 2 is 66,
    // while 33 units need 68 bytes and leave the field empty.
    if ((text.size() + 1) * 2 > bytes)
        return;
    for (size_t i = 0; i < text.size(); ++i) {
        record[offset + 2 * i] = static_cast<BYTE>(text[i]);
        record[offset + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
    }
}

// Field sizes of the account record, in bytes.
constexpr size_t kName33 = 66;
// These sizes must match the gaps between the AccountRecordOffset values: the job owner name at 4
// plus 66 gives the account ID at 70, and the domain ID at 136 plus 130 gives the password at 266.
constexpr size_t kName65 = 130;
constexpr size_t kPassword = 358;

// "MultipleUp" options and the pages per sheet they put on one sheet.
struct NupRow
{
    std::string_view option;
    uint16_t pages;
};
constexpr NupRow kNupRows[] = {
    {"16Up", 16}, {"2Up", 2}, {"32Up", 32}, {"4Up", 4},
    {"6Up", 6},   {"8Up", 8}, {"9Up", 9},   {"None", 1},
};

} // namespace

JobInfoBlock::JobInfoBlock()
{
    try {
        m_buffer.resize(TotalBufferSize());
    } catch (const std::bad_alloc&) {
        // Every operation then answers as on an empty record.
        m_buffer.clear();
        // Layout must not run without a buffer, since it writes through m_buffer directly and uses
        // the result of Find unchecked.
        return;
    }
    Layout();
}

// Writes the directory and mirrors it in m_slots, then stores the defaults. The set flags start at
// 0 through the initial clearing, so an entry counts as set only once a store has succeeded.
void JobInfoBlock::Layout()
{
    std::fill(m_buffer.begin(), m_buffer.end(), BYTE{0});
    PutU32(m_buffer.data(), TotalSize());
    size_t offset = 0;
    for (const JobInfoField& field : kJobInfoFieldTable) {
        BYTE* slot = m_buffer.data() + SlotOffset(field.id);
        PutU32(slot, field.id);
        PutU32(slot + 4, static_cast<uint32_t>(field.type));
        PutU32(slot + 8, field.maximum);
        // The directory holds the offset relative to the data start, whereas m_slots holds it from
        // the start of the buffer. Entry 3, for example, has 4 + 1045 = 1049 here and 684 + 1049 =
        // 1733 in m_slots.
        PutU32(slot + 12, static_cast<uint32_t>(offset));
        m_slots[field.id] = {field.type, field.maximum, kJobInfoDataStart + offset};
        offset += field.maximum;
    }

    // Storing zeros marks the account record as set from the beginning, so GetOverride reads a
    // flag word of 0 rather than finding no record.
    if (Find(JobInfoId::kAccountRecord)->type == EJobInfoType::Binary) {
        const std::vector<BYTE> empty(kAccountRecordSize, 0);
        (void)SetBytes(JobInfoId::kAccountRecord, empty);
    }
    (void)StoreText(JobInfoId::kUserName, "UnknownUser");
    (void)StoreText(JobInfoId::kHostName, "UnknownHost");
    // The "Unknown" texts were stored first, so they remain when a system call or the conversion
    // of its answer fails.
    WCHAR user[257] = {};
    DWORD size = 257;
    if (GetUserNameW(user, &size))
        (void)SetNarrow(JobInfoId::kUserName, user);
    WCHAR computer[16] = {};
    // The size is both input and output: GetUserNameW has changed it, so it must again give the
    // capacity of the buffer about to be filled.
    size = 16;
    if (GetComputerNameW(computer, &size))
        (void)SetNarrow(JobInfoId::kHostName, computer);
}

// The common guard of the accessors: it returns null for an unallocated buffer, for the reserved
// id 0 and for ids above 33. Code that has a slot from here may therefore index both m_slots and
// the buffer.
const JobInfoBlock::Slot* JobInfoBlock::Find(uint32_t id) const
{
    if (m_buffer.empty() || id == 0 || id > kJobInfoMaxId)
        return nullptr;
    return &m_slots[id];
}

bool JobInfoBlock::IsSet(uint32_t id) const
{
    return Find(id) != nullptr && m_buffer[SlotOffset(id) + kSlotSetFlag] != 0;
}

// Does not check the id, so callers must have found the slot first.
void JobInfoBlock::MarkSet(uint32_t id)
{
    m_buffer[SlotOffset(id) + kSlotSetFlag] = 1;
}

uint32_t JobInfoBlock::GetSize(uint32_t id) const
{
    const Slot* slot = Find(id);
    if (slot == nullptr || !IsSet(id))
        return 0;
    // A number or binary entry reports its full maximum even when SetBytes received fewer bytes,
    // because the rest was filled with zeros.
    if (slot->type != EJobInfoType::Text)
        return slot->maximum;
    return static_cast<uint32_t>(GetText(id).size() + 1);
}

std::string JobInfoBlock::GetText(uint32_t id) const
{
    const Slot* slot = Find(id);
    if (slot == nullptr || slot->type != EJobInfoType::Text || !IsSet(id))
        return {};
    const auto* data = reinterpret_cast<const char*>(m_buffer.data() + slot->data);
    // The length is bounded by the maximum because SetBytes, which LoadPacket uses for text
    // entries as well, can fill an entry to its last byte and leave no terminator.
    return std::string(data, strnlen(data, slot->maximum));
}

uint32_t JobInfoBlock::GetNumber(uint32_t id) const
{
    const Slot* slot = Find(id);
    if (slot == nullptr || !IsSet(id))
        return 0;
    const BYTE* data = m_buffer.data() + slot->data;
    if (slot->type == EJobInfoType::Word)
        return data[0] | (data[1] << 8);
    if (slot->type == EJobInfoType::Dword)
        return GetU32(data);
    return 0;
}

bool JobInfoBlock::GetWide(uint32_t id, std::span<char16_t> buffer) const
{
    const Slot* slot = Find(id);
    if (slot == nullptr || slot->type != EJobInfoType::Text || !IsSet(id))
        return false;
    const std::string text = GetText(id);
    // In ANSI mode the buffer needs one unit per stored byte plus the terminator, even if
    // multibyte characters convert to fewer units: 5 bytes of text require room for 6 units.
    if (!m_utf8 && buffer.size() * 2 < 2 * static_cast<size_t>(GetSize(id)))
        return false;
    const std::u16string wide = m_utf8 ? Utf8ToWide(text) : AnsiToWide(text);
    // An empty result from a text that is not empty means the conversion failed. All these checks
    // come before the copy, which is what keeps the buffer untouched on failure.
    if (wide.empty() && !text.empty())
        return false;
    if (wide.size() + 1 > buffer.size())
        return false;
    std::copy(wide.begin(), wide.end(), buffer.begin());
    buffer[wide.size()] = 0;
    return true;
}

bool JobInfoBlock::StoreText(uint32_t id, const std::string& text)
{
    const Slot* slot = Find(id);
    // One byte is reserved for the terminator, so the 61-byte host name entry accepts 60 bytes. A
    // longer text is refused whole and not cut.
    if (slot == nullptr || slot->type != EJobInfoType::Text || text.size() + 1 > slot->maximum)
        return false;
    BYTE* data = m_buffer.data() + slot->data;
    std::memcpy(data, text.data(), text.size());
    // Clears from the end of the text to the end of the entry, which writes the terminator and
    // removes what a longer earlier text left.
    std::fill_n(data + text.size(), slot->maximum - text.size(), BYTE{0});
    MarkSet(id);
    return true;
}

bool JobInfoBlock::SetNarrow(uint32_t id, std::u16string_view text)
{
    const std::u16string wide(text);
    const std::string narrow = m_utf8 ? WideToUtf8(wide) : WideToAnsi(wide);
    // An empty result is a failure only if there was something to convert. A text that begins with
    // a 0 unit is legitimately empty and is stored as such.
    if (narrow.empty() && !wide.empty() && wide[0] != 0)
        return false;
    return StoreText(id, narrow);
}

bool JobInfoBlock::SetText(uint32_t id, std::string_view ansiText)
{
    std::string text(ansiText);
    // An empty text skips the conversion, so that an empty result below can only mean failure and
    // an entry can still be set to the empty text.
    if (m_utf8 && !text.empty()) {
        text = AnsiToUtf8(text);
        if (text.empty())
            return false;
    }
    return StoreText(id, text);
}

bool JobInfoBlock::SetBytes(uint32_t id, std::span<const BYTE> bytes)
{
    const Slot* slot = Find(id);
    // An empty span with a non-null pointer is accepted: it clears the entry and still marks it as
    // set. A null pointer is refused even with length 0.
    if (slot == nullptr || bytes.data() == nullptr || bytes.size() > slot->maximum)
        return false;
    BYTE* data = m_buffer.data() + slot->data;
    std::copy(bytes.begin(), bytes.end(), data);
    // A shorter value must not leave the tail of the previous one readable as part of it.
    std::fill_n(data + bytes.size(), slot->maximum - bytes.size(), BYTE{0});
    MarkSet(id);
    return true;
}

bool JobInfoBlock::SetNumber(uint32_t id, uint32_t value)
{
    const Slot* slot = Find(id);
    if (slot == nullptr)
        return false;
    BYTE bytes[4];
    PutU32(bytes, value);
    // A word entry takes the low two of the little-endian bytes, so a value above 65535 loses its
    // upper half: 0x12345 is stored as 0x2345.
    if (slot->type == EJobInfoType::Word)
        return SetBytes(id, std::span<const BYTE>(bytes, 2));
    if (slot->type == EJobInfoType::Dword)
        return SetBytes(id, bytes);
    return false;
}

bool JobInfoBlock::GetAccountRecord(std::span<BYTE, kAccountRecordSize> out) const
{
    const Slot* slot = Find(JobInfoId::kAccountRecord);
    if (slot == nullptr || slot->type != EJobInfoType::Binary ||
        GetSize(JobInfoId::kAccountRecord) > kAccountRecordSize)
        return false;
    // While the entry is unset the answer is still true and `out` is not written, so callers pass
    // a zeroed record, as FillAccountRecord does.
    if (IsSet(JobInfoId::kAccountRecord))
        std::copy_n(m_buffer.begin() + static_cast<ptrdiff_t>(slot->data), kAccountRecordSize,
                    out.begin());
    return true;
}

bool JobInfoBlock::GetOverride(uint32_t id, std::span<char16_t> out) const
{
    int32_t accountFlags = 0;
    const Slot* account = Find(JobInfoId::kAccountRecord);
    // Read as signed, so the word is negative exactly when its bit 31 is set, for example
    // 0x80000000.
    if (account != nullptr && account->type == EJobInfoType::Binary &&
        IsSet(JobInfoId::kAccountRecord))
        accountFlags = static_cast<int32_t>(GetU32(m_buffer.data() + account->data));
    const Slot* flagSlot = Find(JobInfoId::kOverrideFlags);
    if (flagSlot == nullptr || flagSlot->type != EJobInfoType::Word)
        return false;
    const uint32_t flags = GetNumber(JobInfoId::kOverrideFlags);
    // The range must be checked before the shift below: an id under 27 would wrap to a huge shift
    // count. Within the range, id 27 tests bit 0 and id 33 tests bit 6.
    if (flags == 0 || id < JobInfoId::kFirstOverride || id > JobInfoId::kLastOverride)
        return false;
    if ((flags & (1u << (id - JobInfoId::kFirstOverride))) == 0)
        return false;
    // A negative account flag word keeps the record's own identities over an application's.
    if (id <= 31 && accountFlags < 0)
        return false;
    if (Find(id)->type == EJobInfoType::Text)
        (void)GetWide(id, out);
    return true;
}

bool JobInfoBlock::SetEscapeOverrides(std::span<const BYTE> record)
{
    // This one length check covers the fixed offsets read below; the last field, the document
    // name, runs from 588 to 850 and so has 262 bytes.
    if (record.size() < kJobOwnerInfoSize)
        return false;
    const Slot* flags = Find(JobInfoId::kOverrideFlags);
    if (flags != nullptr && flags->type == EJobInfoType::Word)
        (void)SetBytes(JobInfoId::kOverrideFlags, record.first(2));
    // Each text ends at its terminator or at the end of its field, whichever comes first.
    auto fieldText = [&](size_t offset, size_t size) {
        const auto* start = reinterpret_cast<const char*>(record.data() + offset);
        return std::string_view(start, strnlen(start, size));
    };
    // The ids advance in step with the offset table, giving 27 to 32 for its six texts. Reordering
    // that table would put texts into the wrong entries.
    uint32_t id = JobInfoId::kFirstOverride;
    for (const size_t offset : kJobOwnerInfoTextOffsets)
        (void)SetText(id++, fieldText(offset, kJobOwnerInfoTextSize));
    (void)SetText(
        JobInfoId::kLastOverride,
        fieldText(kJobOwnerInfoDocumentOffset, kJobOwnerInfoSize - kJobOwnerInfoDocumentOffset));
    return true;
}

bool JobInfoBlock::LoadPacket(std::span<const BYTE> packet)
{
    CByteReader in(packet.data(), packet.size());
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t count = 0;
    uint32_t payload = 0;
    if (!in.ReadU32LE(magic) || magic != kJobInfoPacketMagic || !in.ReadU32LE(version) ||
        version != kJobInfoPacketVersion || !in.ReadU32LE(count) || !in.ReadU32LE(payload))
        return false;
    // The payload size may claim less than the packet holds, never more.
    const size_t end = kJobInfoPacketHeaderSize + std::min<size_t>(payload, in.Remaining());
    // The count only limits the walk. Running out of bytes earlier ends it without an error, and
    // the items stored up to then stay.
    for (uint32_t item = 0; item < count; ++item) {
        uint32_t id = 0;
        uint32_t type = 0;
        uint32_t length = 0;
        std::span<const std::byte> bytes;
        // The order of the tests matters: the 12 header bytes must lie before the end, otherwise
        // end minus the position could wrap below zero in the length test.
        if (in.Position() + 12 > end || !in.ReadU32LE(id) || !in.ReadU32LE(type) ||
            !in.ReadU32LE(length) || length > end - in.Position() || !in.ReadBytes(length, bytes))
            break;
        const Slot* slot = Find(id);
        // The item's bytes have already been read at this point, so skipping it leaves the reader
        // at the next item's header.
        if (slot == nullptr || length > slot->maximum)
            continue;
        (void)SetBytes(id, {reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()});
    }
    return true;
}

bool JobInfoBlock::CopyInto(EJobInfoSide side, std::span<const BYTE> bytes)
{
    // An empty block counts as success, so a side buffer that was once filled can be replaced but
    // not emptied through this method.
    if (bytes.empty())
        return true;
    if (bytes.data() == nullptr)
        return false;
    m_side[static_cast<size_t>(side)].assign(bytes.begin(), bytes.end());
    return true;
}

// The span points into the stored vector, so a later CopyInto for the same side can invalidate it.
std::span<const BYTE> JobInfoBlock::SideBuffer(EJobInfoSide side) const
{
    return m_side[static_cast<size_t>(side)];
}

// Without a model, or with any answer other than S_OK, the setting reads as empty; callers cannot
// tell that from a setting that is really empty.
std::u16string JobInfoBlock::WideSetting(const std::string& feature) const
{
    std::u16string value;
    if (m_model == nullptr || m_model->GetCurrentOptionW(feature, value) != S_OK)
        value.clear();
    return value;
}

bool JobInfoBlock::FillFromSystem(HANDLE printer)
{
    const Slot* jobSlot = Find(JobInfoId::kJobId);
    const bool jobIdTyped = jobSlot != nullptr && jobSlot->type == EJobInfoType::Dword;
    // The job id must already be in the record, from a packet for instance; otherwise the job is
    // looked up with id 0.
    const DWORD jobId = jobIdTyped ? GetNumber(JobInfoId::kJobId) : 0;

    PrinterInfoBuffer printerInfo{{}, printer, 5};
    if (LoadPrinterInfo(printerInfo)) {
        const auto* info = printerInfo.As<PRINTER_INFO_5W>();
        if (info->pPrinterName != nullptr)
            (void)SetNarrow(JobInfoId::kPrinterName, info->pPrinterName);
        if (info->pPortName != nullptr)
            (void)SetNarrow(JobInfoId::kPortName, info->pPortName);
    }
    // Has to run before the identity steps below. It stores the job's own user and machine, which
    // those steps then replace, and its return value is the user they fall back on.
    const std::u16string jobUser = FillJobData(printer, jobId);
    if (jobIdTyped)
        (void)SetNumber(JobInfoId::kJobId, jobId);

    // Under the spooler's SYSTEM account the job's own user (from the job) stays; the Winlogon
    // default user serves when the job named none.
    std::u16string user;
    // The first call, without a buffer, only asks for the needed size, which includes the
    // terminator: "anna" gives 5, and the name is cut back to 4 units after the second call.
    DWORD size = 0;
    (void)GetUserNameW(nullptr, &size);
    if (size > 0) {
        std::u16string name(size, u'\0');
        if (GetUserNameW(name.data(), &size) && size > 0) {
            name.resize(size - 1);
            user = std::move(name);
        }
    }
    // An account name other than SYSTEM, such as that of an impersonated client, takes precedence
    // over the job's user.
    if (user.empty() || EqualsAsciiNoCase(user, u"SYSTEM")) {
        if (!IsBlankText(jobUser) && !EqualsAsciiNoCase(jobUser, u"SYSTEM"))
            user = jobUser;
        else if (!GetWinlogonDefaultUserName(user))
            user = u"UnknownUser";
    }
    // Catches names made only of blanks, which the empty test above lets through, whether they
    // came from the account or from the Winlogon default.
    if (IsBlankText(user))
        user = u"UnknownUser";
    (void)SetNarrow(JobInfoId::kUserName, user);

    WCHAR computer[16] = {};
    size = 16;
    std::u16string host;
    if (GetComputerNameW(computer, &size))
        host = computer;
    if (host.empty() || IsBlankText(host))
        host = u"UnknownHost";
    (void)SetNarrow(JobInfoId::kHostName, host);

    std::string option;
    if (m_model != nullptr && m_model->GetCurrentOptionString("Guardmark", option) == S_OK &&
        option == "On") {
        char address[41] = {};
        uint16_t code = 0;
        // IPv6 is tried only when the IPv4 query does not answer 1. If neither does, the address
        // entry stays as it was.
        if (GetHostIPv4Address(address, code) == 1 || GetHostIPv6Address(address, code) == 1)
            (void)SetText(JobInfoId::kHostAddress, address);
    }

    uint16_t pages = 1;
    option.clear();
    if (m_model != nullptr && m_model->GetCurrentOptionString("MultipleUp", option) == S_OK) {
        for (const NupRow& row : kNupRows)
            if (row.option == option)
                pages = row.pages;
    }
    (void)SetNumber(JobInfoId::kPagesPerSheet, pages);

    FillFromSettings(2);
    FillJobOwner();
    return true;
}

std::u16string JobInfoBlock::FillJobData(HANDLE printer, DWORD jobId)
{
    JobInfoBuffer jobInfo{{}, printer, jobId, 2};
    // Without job data nothing is stored, so the document, user and host entries keep their
    // earlier values and the caller gets an empty user.
    if (!LoadJobInfo(jobInfo))
        return {};
    const auto* job = jobInfo.As<JOB_INFO_2W>();
    if (job->pDocument != nullptr) {
        std::u16string document = job->pDocument;
        if (m_model != nullptr)
            StripAppNameFromDocName(m_model, document);
        // With UTF-8 the limit applies to the wide text: 261 units take at most 783 bytes, which
        // fits the entry's 1045.
        if (m_utf8) {
            (void)TruncateWideString(document, 261);
            (void)SetNarrow(JobInfoId::kDocumentName, document);
        } else if (std::string ansi = WideToAnsi(document); ansi.size() < 262) {
            (void)SetNarrow(JobInfoId::kDocumentName, document);
        } else {
            // Reached from 262 ANSI bytes on; a name of 261 bytes is still stored whole. As the
            // UTF-8 flag is clear in this branch, SetText stores the bytes without converting
            // them.
            TruncateMbcs(260, ansi);
            (void)SetText(JobInfoId::kDocumentName, ansi);
        }
    }
    std::u16string user;
    if (job->pUserName != nullptr) {
        user = job->pUserName;
        (void)SetNarrow(JobInfoId::kUserName, user);
    }
    if (job->pMachineName != nullptr) {
        std::u16string_view machine = job->pMachineName;
        // The machine name may come in UNC form, so "\\PC7" is stored as "PC7".
        if (machine.starts_with(u"\\\\"))
            machine.remove_prefix(2);
        (void)SetNarrow(JobInfoId::kHostName, machine);
    }
    return user;
}

// Source 0 selects the _User settings and 1 the _Admin ones; any mode other than 2 gives 1. The
// secure-print entries are stored even when their settings are empty, replacing earlier values,
// whereas the mail address is touched only with "MailNotify" set to "On".
void JobInfoBlock::FillFromSettings(int32_t mode)
{
    std::string accountMode;
    const int32_t source =
        mode == 2 && m_model != nullptr &&
                m_model->GetCurrentOptionString("AccountMode", accountMode) == S_OK &&
                accountMode == "User"
            ? 0
            : 1;
    FillAccountRecord(source);
    FillOwnerIds(source);

    (void)FillJobType();
    (void)SetNarrow(JobInfoId::kSecurePrintUserId, WideSetting("SecurePrintUserID"));
    (void)SetNarrow(JobInfoId::kSecurePrintPasscode, WideSetting("SecurePrintPasscode"));

    std::string mail;
    if (m_model != nullptr && m_model->GetCurrentOptionString("MailNotify", mail) == S_OK &&
        mail == "On")
        (void)SetNarrow(JobInfoId::kMailAddress, WideSetting("EMailAddress"));
}

std::string JobInfoBlock::FillJobType()
{
    // A job type already in the record, for example from the packet, wins over the model's. An
    // entry that is set but empty does not count, and the model is asked again.
    if (std::string stored = GetText(JobInfoId::kJobType); !stored.empty())
        return stored;
    std::string jobType;
    if (m_model == nullptr || m_model->GetCurrentOptionString("JobType", jobType) != S_OK)
        jobType = "NormalPrint";
    (void)StoreText(JobInfoId::kJobType, jobType);
    // Reads the entry back and does not return the local text, so the caller sees what the record
    // holds: nothing if the type was too long for the entry or there is no buffer.
    return GetText(JobInfoId::kJobType);
}

void JobInfoBlock::FillOwnerIds(int32_t source)
{
    const std::string suffix = source == 0 ? "_User" : "_Admin";
    (void)SetNarrow(JobInfoId::kJobOwnerName, WideSetting("JobOwnerName" + suffix));
    (void)SetNarrow(JobInfoId::kJobOwnerPassword, WideSetting("JobOwnerNamePassword" + suffix));
}

// Works on a copy of the present record and stores it back as a whole at the end. Flag bits and
// popup fields that are not written here therefore survive.
void JobInfoBlock::FillAccountRecord(int32_t source)
{
    std::array<BYTE, kAccountRecordSize> record{};
    const Slot* slot = Find(JobInfoId::kAccountRecord);
    const bool binary = slot != nullptr && slot->type == EJobInfoType::Binary;
    if (binary)
        (void)GetAccountRecord(record);

    const std::string suffix = source == 0 ? "_User" : "_Admin";
    // Passwords are scrambled before PutField checks their length, so the limit of 178 units in a
    // 358-byte field applies to the Base64 form and not to the password as typed.
    auto scrambled = [&](const std::string& feature) {
        std::string value;
        if (m_model == nullptr || m_model->GetCurrentOptionString(feature, value) != S_OK)
            value.clear();
        return AnsiToWide(ScrambleToBase64(value));
    };
    namespace At = AccountRecordOffset;
    PutField(record, At::kJobOwnerName, kName33, WideSetting("JobOwnerName" + suffix));
    PutField(record, At::kDomainId, kName65, WideSetting("DomainID" + suffix));
    PutField(record, At::kAccountId, kName33, WideSetting("AccountID" + suffix));
    PutField(record, At::kJobOwnerPassword, kPassword, scrambled("JobOwnerNamePassword" + suffix));
    PutField(record, At::kBillingId, kName33, WideSetting("BillingID" + suffix));
    PutField(record, At::kBillingPassword, kPassword, scrambled("BillingIDPassword" + suffix));

    // Flags are only added to the stored word, never cleared, so a bit 31 that was already set
    // stays and GetOverride still sees a negative word.
    uint32_t flags = GetU32(record.data());
    std::string popup;
    if (m_model != nullptr &&
        m_model->GetCurrentOptionString("AccountPopup" + suffix, popup) == S_OK && popup == "On")
        flags |= kAccountFlagPopup;
    if (WideSetting("SpecifyJobOwnerName" + suffix) == u"EnterName")
        flags |= kAccountFlagEnteredOwner;
    PutU32(record.data(), flags);

    std::string specify;
    if (m_model != nullptr && m_model->GetCurrentOptionString("AccountSpecify", specify) != S_OK)
        specify.clear();
    // Only the popup fields of the chosen kind are rewritten; the other kind's fields, or both for
    // any other value, keep what the record held.
    if (specify == "JobOwner") {
        PutField(record, At::kPopupAccountId, kName33, WideSetting("AccountID_Popup"));
        PutField(record, At::kPopupJobOwnerPassword, kPassword,
                 scrambled("JobOwnerNamePassword_Popup"));
        PutField(record, At::kPopupJobOwnerName, kName33, WideSetting("JobOwnerName_Popup"));
        PutField(record, At::kPopupDomainId, kName65, WideSetting("DomainID_Popup"));
    } else if (specify == "BillingID") {
        PutField(record, At::kPopupBillingId, kName33, WideSetting("BillingID_Popup"));
        PutField(record, At::kPopupBillingPassword, kPassword,
                 scrambled("BillingIDPassword_Popup"));
    }
    if (binary)
        (void)SetBytes(JobInfoId::kAccountRecord, record);
}

void JobInfoBlock::FillJobOwner()
{
    DhHelper helper(m_model);
    // The buffer has the size of the entry, terminator included, and is empty when the record
    // could not be allocated, in which case the helper is not asked for the text.
    std::vector<char> text(
        Find(JobInfoId::kJobOwnerText) != nullptr ? Find(JobInfoId::kJobOwnerText)->maximum : 0);
    if (!text.empty() && helper.GetJobOwnerText(text))
        (void)SetText(JobInfoId::kJobOwnerText, text.data());
    const Slot* address = Find(JobInfoId::kHostAddressText);
    if (address != nullptr && helper.IsLoaded()) {
        std::vector<char> answer(address->maximum, 0);
        // An answer that starts with 0 is dropped, so an empty address does not mark the entry as
        // set or overwrite an earlier one.
        if (helper.GetHostAddressText(answer) && answer[0] != 0)
            (void)SetText(JobInfoId::kHostAddressText, answer.data());
    }
}

} // namespace Qvpf
