// The marking set-up: the interaction test, the handle, the ID list and the job information.
#include "render/job/RmMarkingSetup.h"

#include <cstring>
#include <span>

#include "core/util/CHandleOwner.h"
#include "render/settings/RmSettings.h"
#include "render/base/RmUtil.h"
#include "render/base/RmLocks.h"
#include "render/base/RmResourceModule.h"
#include "platform/WinMemory.h"
#include "platform/WinNls.h"
#include "platform/WinTime.h"

namespace Qvpf {

namespace {

// Consecutive marking IDs first..last that map to consecutive settings from firstSetting.
struct MarkingIdRun
{
    uint16_t first;
    uint16_t last;
    // The setting is firstSetting plus the distance from first. In {415, 434, 1834}, ID 420 is 5
    // past the start and gives 1839.
    uint16_t firstSetting;
};

// The IDs low..high of one range; IDs of the range without a run have no setting.
struct MarkingIdRange
{
    // Both bounds are inclusive and may span gaps: 1281..1679 has runs for just two of its IDs.
    uint16_t low;
    uint16_t high;
    std::span<const MarkingIdRun> runs; // sorted, inside low..high
};

// Where first and firstSetting are equal, the ID and the setting are the same number.
constexpr MarkingIdRun kSameIds1[] = {{1, 25, 1}};
// IDs 289 and 290 step out of the sequence to settings 1832 and 1833; from 291 on, ID and setting
// agree again.
constexpr MarkingIdRun kJobIds[] = {{257, 288, 257}, {289, 290, 1832}, {291, 303, 291}};
constexpr MarkingIdRun kPageIds[] = {
    {304, 336, 304}, {337, 337, 1829}, {338, 346, 338}, {347, 347, 1831}, {348, 351, 348},
};
constexpr MarkingIdRun kOutputIds[] = {{352, 377, 352}, {378, 378, 1830}, {379, 399, 379}};
constexpr MarkingIdRun kFinishingIds[] = {{400, 414, 400}, {415, 434, 1834}, {435, 447, 435}};
// ID 4130 lies in the hole between two runs and has no setting.
constexpr MarkingIdRun kIds4097[] = {
    {4097, 4104, 448},
    {4105, 4129, 458},
    {4131, 4132, 484},
    {4133, 4137, 487},
};
// The runs are split where the distance changes: 462 gives 1294, 463 jumps to 4129, and 464
// continues at 1296. Joining them would shift the settings of the later IDs.
constexpr MarkingIdRun kIds449[] = {
    {449, 462, 1281},
    {463, 463, 4129},
    {464, 499, 1296},
    {500, 512, 1335},
};
// IDs 981 to 983 and 986 are inside the range but have no setting.
constexpr MarkingIdRun kIds961[] = {
    {961, 973, 1348}, {974, 974, 486}, {975, 980, 1362}, {984, 985, 1371}, {987, 988, 1374},
};
constexpr MarkingIdRun kSameIds2305[] = {{2305, 2560, 2305}};
constexpr MarkingIdRun kIds897[] = {{897, 928, 4609}};
constexpr MarkingIdRun kIds1025[] = {
    {1025, 1025, 5121}, {1026, 1026, 1333}, {1027, 1036, 5123}, {1037, 1037, 456},
    {1038, 1057, 5134}, {1058, 1058, 4363}, {1059, 1119, 5155},
};
constexpr MarkingIdRun kIds1281[] = {{1281, 1281, 8201}, {1311, 1311, 5889}};
constexpr MarkingIdRun kIds36865[] = {{36869, 36869, 29185}};
constexpr MarkingIdRun kIds8193[] = {{8283, 8283, 492}};

// In search order. The ranges 513-578 and 769-835 hold no known pairs.
constexpr MarkingIdRange kMarkingIdMap[] = {
    {1, 25, kSameIds1},
    {257, 303, kJobIds},
    {304, 351, kPageIds},
    {352, 399, kOutputIds},
    {400, 447, kFinishingIds},
    {4097, 4137, kIds4097},
    {449, 512, kIds449},
    {961, 988, kIds961},
    {513, 578, {}},
    {2305, 2560, kSameIds2305},
    {769, 835, {}},
    {897, 928, kIds897},
    {1025, 1119, kIds1025},
    {1281, 1679, kIds1281},
    {36865, 36874, kIds36865},
    {8193, 9502, kIds8193},
};

// The process-wide time of the last record, written only under its lock.
int64_t g_markingTime = 0;

int64_t SecondsSince1970()
{
    // A FILETIME counts 100-nanosecond ticks from 1601. This is the number of ticks up to 1970,
    // and ten million ticks make one second.
    constexpr uint64_t kFileTimeOf1970 = 116444736000000000ULL;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<int64_t>((ticks - kFileTimeOf1970) / 10000000ULL);
}

// The text in the ANSI code page; empty when it does not convert.
CGlobalMemory<char> AnsiCopy(LPCWSTR text)
{
    // The returned owner takes over the converted block and frees it; callers test it for empty to
    // notice a failed conversion.
    LPSTR ansi = nullptr;
    int32_t length = 0;
    return CGlobalMemory<char>(WideToAnsiAlloc(text, &ansi, &length) ? ansi : nullptr);
}

} // namespace

std::optional<uint16_t> FindMarkingSettingId(uint16_t markingId)
{
    for (const MarkingIdRange& range : kMarkingIdMap) {
        if (markingId < range.low || markingId > range.high)
            continue;
        for (const MarkingIdRun& run : range.runs) {
            // ID 978 falls into {975, 980, 1362} and gives 1362 + 3 = 1365.
            if (markingId >= run.first && markingId <= run.last)
                return static_cast<uint16_t>(run.firstSetting + (markingId - run.first));
        }
        return std::nullopt; // later ranges are not tried
    }
    return std::nullopt;
}

int IsMarkingInteractionEnabled(const RmPdev* pdev, LPCWSTR modelName)
{
    // The registration is asked for only when the device has the capability and the library is
    // installed.
    if (GetCapabilitySupport(pdev, kCapGmbInteraction) != 1 || IsGuardmarkInstalled() != 1)
        return 0;
    const CGlobalMemory<char> model = AnsiCopy(modelName);
    // A model name that does not convert counts as not registered.
    return model ? IsPrinterRegisteredForGuardmark(model.Get()) : 0;
}

int CreateMarkingHandle(LPCWSTR printerName, LPCWSTR modelName, const void*,
                        GmbHandleHolder** holder)
{
    if (printerName == nullptr || modelName == nullptr || holder == nullptr)
        return kMarkingMissingArgument;
    int32_t number = 0;
    if (GetResourceNumber(&number) != 1)
        return kMarkingNoResourceNumber;
    const CGlobalMemory<char> printer = AnsiCopy(printerName);
    const CGlobalMemory<char> model = AnsiCopy(modelName);
    if (!printer || !model)
        return kMarkingNotAnsi;
    // The library gets ANSI names, and the two owners free them on each way out of this function.
    const HANDLE library = GmbCreateHandle(printer.Get(), model.Get(), kMarkingPdlName, number);
    if (library == nullptr)
        return kMarkingLibraryRefused;
    // The block is zeroed, so outputCount stays 0 until PrepareGuardmarkHandle stores the
    // library's count.
    auto* held = static_cast<GmbHandleHolder*>(GlobalAlloc(GPTR, sizeof(GmbHandleHolder)));
    if (held == nullptr) {
        (void)GmbReleaseHandle(library); // nobody else could release it
        return kMarkingNoMemory;
    }
    // From here the holder carries the handle. The caller must release the handle first and free
    // the holder afterwards, since the handle is reached through it.
    held->library = library;
    *holder = held;
    return kMarkingOk;
}

int BuildMarkingIdList(GmbHandleHolder* holder, RmPdev* pdev, const void* a, const void* b,
                       MarkingIdList** out)
{
    // The two blocks are tested for null and not read here.
    if (holder == nullptr || a == nullptr || b == nullptr || out == nullptr)
        return kMarkingMissingArgument;
    // Zeroed memory leaves entries null, so FreeMarkingIdList can clean up from any of the exits
    // below.
    auto* list = static_cast<MarkingIdList*>(GlobalAlloc(GPTR, sizeof(MarkingIdList)));
    if (list == nullptr)
        return kMarkingNoMemory;
    // Only the low 16 bits of a count are walked: a larger one is refused.
    const int count = GmbGetNumOfIds(holder->library);
    // FillMarkingIdValues masks the count with 0xFFFF, so 65537 entries would be walked as 1 and
    // the rest would keep no value.
    if (count < 0 || count > 0xFFFF) {
        FreeMarkingIdList(list);
        return kMarkingLibraryRefused;
    }
    MarkingIdEntry* entries = nullptr;
    // With a count of 0 the entries stay null. The library is still asked, and FillMarkingIdValues
    // accepts that pair.
    if (count > 0) {
        entries = static_cast<MarkingIdEntry*>(
            GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(MarkingIdEntry)));
        if (entries == nullptr) {
            FreeMarkingIdList(list);
            return kMarkingNoMemory;
        }
        // The size of each entry is set before the library receives the list.
        for (int i = 0; i < count; ++i)
            entries[i].size = sizeof(MarkingIdEntry);
    }
    list->count = static_cast<DWORD>(count);
    list->entries = entries;
    const int listed = GmbGetIdList(holder->library, list);
    // The walk covers the entries made here, whatever the library wrote into the record.
    list->count = static_cast<DWORD>(count);
    // Restoring the pointer also makes sure that the block allocated here is the one that gets
    // walked and freed.
    list->entries = entries;
    if (listed == 0) {
        FreeMarkingIdList(list);
        return kMarkingLibraryRefused;
    }
    // The list holds IDs at this point; their values come from the render settings. An error code
    // from this step is passed on unchanged.
    const int filled = FillMarkingIdValues(pdev, list);
    if (filled != kMarkingOk) {
        FreeMarkingIdList(list);
        return filled;
    }
    *out = list;
    return kMarkingOk;
}

int FillMarkingIdValues(RmPdev* pdev, MarkingIdList* list)
{
    const uint16_t count = list != nullptr ? static_cast<uint16_t>(list->count & 0xFFFF) : 0;
    if (list == nullptr || (count > 0 && list->entries == nullptr))
        return kMarkingMissingArgument;
    for (uint16_t i = 0; i < count; ++i) {
        MarkingIdEntry& entry = list->entries[i];
        const std::optional<uint16_t> setting = FindMarkingSettingId(entry.id);
        // One unknown ID fails the whole list instead of being left out.
        if (!setting)
            return kMarkingUnknownId;
        // These are passed by address, so they are set afresh for each entry and nothing carries
        // over from the one before.
        uint16_t type = kRmTypeInt32;
        uint32_t width = 4;
        uint64_t value = 0;
        if (GetRmSetting(*setting, pdev, &type, &width, &value) != kRmSettingOk)
            return kMarkingSettingUnreadable;
        int32_t low = 0;
        // The value is 64 bits wide and the entry holds 32. Copying the low four bytes keeps the
        // bit pattern, so 0xFFFFFFFF becomes -1.
        std::memcpy(&low, &value, sizeof(low));
        entry.value = low;
    }
    return kMarkingOk;
}

void FreeMarkingIdList(MarkingIdList* list)
{
    if (list == nullptr)
        return;
    // The entries go first because their address is read from the list.
    if (list->entries != nullptr)
        GlobalFree(list->entries);
    GlobalFree(list);
}

int CopyToAnsiField(LPCWSTR text, size_t size, char* field)
{
    // A size of 0 has no room for the terminator, and size - 1 below would wrap to a huge number.
    if (field == nullptr || size == 0)
        return 0;
    const CGlobalMemory<char> copy = AnsiCopy(text);
    if (!copy)
        return 0;
    const char* ansi = copy.Get();
    // Whole characters only: a lead byte whose trail byte does not fit is left out too.
    const UINT codePage = GetACP();
    const size_t length = std::strlen(ansi);
    size_t kept = 0;
    while (kept < length) {
        // A lead byte and its trail byte count as one step of 2. A lead byte at the very end of
        // the text has no partner and counts as 1.
        const size_t step =
            IsDBCSLeadByteEx(codePage, static_cast<BYTE>(ansi[kept])) && kept + 1 < length ? 2 : 1;
        // One byte is kept for the terminator. With a size of 4 and the text "ab" followed by a
        // two-byte character, 2 + 2 exceeds 3, so the field becomes "ab".
        if (kept + step > size - 1)
            break;
        kept += step;
    }
    std::memcpy(field, ansi, kept);
    field[kept] = 0;
    return 1;
}

int SendMarkingJobInfo(HANDLE library, LPCWSTR hostAddress, LPCWSTR userName, LPCWSTR hostName,
                       LPCWSTR documentName)
{
    // The record starts zeroed, so the bytes behind each short text are 0 as well.
    MarkingJobInfoRecord record{};
    record.size = kMarkingJobInfoBytes;
    {
        // The lock covers both the store and the read back, so the record gets the time stored by
        // this call. It is released before the library is called.
        const CRmLockScope hold(ERmLock::MarkingTime);
        g_markingTime = SecondsSince1970();
        record.timeStamp = g_markingTime;
    }
    // The first text that does not convert ends the call before the library sees the record.
    if (!CopyToAnsiField(userName, sizeof(record.userName), record.userName) ||
        !CopyToAnsiField(documentName, sizeof(record.documentName), record.documentName) ||
        !CopyToAnsiField(hostAddress, sizeof(record.hostAddress), record.hostAddress) ||
        !CopyToAnsiField(hostName, sizeof(record.hostName), record.hostName))
        return kMarkingLibraryRefused;
    return GmbSetJobInfo(library, &record) != 0 ? kMarkingOk : kMarkingLibraryRefused;
}

} // namespace Qvpf
