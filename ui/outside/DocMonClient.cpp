// The document-monitor client: finding, loading with its use count, and the wrappers.
#include "ui/outside/DocMonClient.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/util/CHandleOwner.h"
#include "platform/WinFile.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinReg.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

using InitializeProc = HANDLE(WINAPI*)(int32_t);
using SessionProc = int32_t(WINAPI*)(HANDLE);
using IdProc = int32_t(WINAPI*)(HANDLE, char*);
using ExecuteProc = intptr_t(WINAPI*)(HANDLE);
using SetDataProc = int32_t(WINAPI*)(HANDLE, const BYTE*);

// The table's order: the 14 required entries, then the 3 optional ones.
enum EEntry
{
    SetGroupStyle,
    CreateJobId,
    SetJobId,
    UnInitializeDocMon,
    InitializeDocMon,
    SetDestinationCount,
    SetPortName,
    SetFriendlyName,
    SetParamStyle,
    CreateClientId,
    ExecDocMon,
    ExecDocMonPreferences,
    SetJobDestinations,
    SetHdmData,
    // Index 14, the first entry that may be missing. A new required entry goes above this line,
    // and kRequiredEntries has to grow with it.
    ExecDocMonWithStatus,
    ExecDocMonPreferencesWithStatus,
    SetHdmDataEx,
    EntryCount
};
constexpr int kRequiredEntries = 14;
// Load stores the address of name i in entries[i], so this list and EEntry must keep the same
// order. A swapped pair would compile and then call a function through the wrong signature.
constexpr const char* kEntryNames[EntryCount] = {
    "HdmSetGroupStyle",
    "HdmCreateJobId",
    "HdmSetJobId",
    "HdmUnInitializeDocMon",
    "HdmInitializeDocMon",
    "HdmSetDestinationCount",
    "HdmSetPortName",
    "HdmSetFriendlyName",
    "HdmSetParamStyle",
    "HdmCreateClientId",
    "HdmExecDocMon",
    "HdmExecDocMonPreferences",
    "HdmSetJobDestinations",
    "HdmSetHdmData",
    "HdmExecDocMonWithStatus",
    "HdmExecDocMonPreferencesWithStatus",
    "HdmSetHdmDataEx",
};

// The state shared by all the wrappers. The module and the table are filled and emptied together;
// the use count is kept by DocMonInitialize and DocMonUninitialize.
struct CDocMonClient
{
    // Null for an entry that is not loaded or that the DLL does not export; the wrappers test for
    // this before they call.
    FARPROC entries[EntryCount] = {};
    HMODULE module = nullptr;
    int32_t useCount = 0;
    int32_t loadStatus = 0;
    char registeredFile[kDocMonFileBytes] = {};
    char apiName[kDocMonApiBytes] = {};
};

CDocMonClient& Client()
{
    static CDocMonClient client;
    return client;
}

// Looks the entry up afresh for each call, so no wrapper keeps an address beyond Unload. The cast
// is unchecked: Proc must be the type that belongs to the entry. A null entry stays null.
template <class Proc>
Proc Entry(EEntry entry)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(Client().entries[entry]));
}

// Clearing the table makes later wrapper calls return 0 instead of jumping into a freed DLL. The
// use count and load status are left to the callers.
void Unload()
{
    CDocMonClient& client = Client();
    if (client.module != nullptr)
        (void)FreeLibrary(client.module);
    client.module = nullptr;
    std::fill(std::begin(client.entries), std::end(client.entries), nullptr);
}

// The suite's registered file and client DLL name, each ended inside its buffer.
bool FindClient()
{
    OSVERSIONINFOA version{};
    // GetVersionExA needs the structure's size filled in before the call.
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA(&version) || (version.dwPlatformId != 1 && version.dwPlatformId != 2))
        return false;
    CDocMonClient& client = Client();
    CRegKeyOwner key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDocMonKey, 0, kDocMonKeyAccess, key.Out()) !=
        ERROR_SUCCESS)
        return false;
    std::memset(client.registeredFile, 0, sizeof(client.registeredFile));
    LONG fileBytes = kDocMonFileBytes;
    if (RegQueryValueA(key.Get(), nullptr, client.registeredFile, &fileBytes) != ERROR_SUCCESS)
        return false;
    // Registry text may come without a terminator, so the last byte is forced to NUL before the
    // buffer is used as a string.
    client.registeredFile[kDocMonFileBytes - 1] = 0;
    // OF_EXIST only tests that the file is there; OpenFile closes it again, so no handle has to be
    // released.
    OFSTRUCT found{};
    if (client.registeredFile[0] == 0 ||
        OpenFile(client.registeredFile, &found, OF_EXIST) == HFILE_ERROR)
        return false;
    std::memset(client.apiName, 0, sizeof(client.apiName));
    DWORD type = 0;
    DWORD apiBytes = kDocMonApiBytes;
    if (RegQueryValueExA(key.Get(), kDocMonApiValue, nullptr, &type,
                         reinterpret_cast<BYTE*>(client.apiName), &apiBytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    client.apiName[kDocMonApiBytes - 1] = 0;
    return client.apiName[0] != 0;
}

bool Load()
{
    CDocMonClient& client = Client();
    client.module = LoadLibraryA(client.apiName);
    if (client.module == nullptr) {
        client.loadStatus = -1;
        return false;
    }
    for (int i = 0; i < EntryCount; ++i) {
        // An optional entry that is missing simply stays null, and the load goes on.
        client.entries[i] = GetProcAddress(client.module, kEntryNames[i]);
        if (i < kRequiredEntries && client.entries[i] == nullptr) {
            // Nothing may reach the released DLL: the whole table goes with it.
            client.loadStatus = kDocMonMissingEntry;
            // Unload does not touch loadStatus, so the code set just above is still there for
            // DocMonLoadStatus.
            Unload();
            return false;
        }
    }
    client.loadStatus = 0;
    return true;
}

// Copies a text field, read only within its source field and padded with NULs; a text that fills
// its field keeps no NUL.
void CopyField(BYTE* to, const BYTE* from, size_t size)
{
    // Only the bytes before the first NUL are copied. The padding comes from the target, which
    // must already be zeroed, as ConvertDocMonRecord's buffer is.
    const BYTE* end = std::find(from, from + size, BYTE{0});
    std::copy(from, end, to);
}

// Copied bytewise because a position in a byte buffer need not be aligned for a 32-bit read; the
// byte order is the machine's own.
uint32_t ReadU32(const BYTE* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

void WriteU32(BYTE* at, uint32_t value)
{
    std::memcpy(at, &value, 4);
}

} // namespace

HANDLE DocMonInitialize(int32_t flag)
{
    if (!FindClient())
        return nullptr;
    CDocMonClient& client = Client();
    // Loads only at count 0. A second LoadLibraryA would add a module reference that the single
    // FreeLibrary in Unload does not give back.
    if (client.useCount == 0 && !Load())
        return nullptr;
    ++client.useCount;
    const auto initialize = Entry<InitializeProc>(InitializeDocMon);
    const HANDLE session = initialize != nullptr ? initialize(flag) : nullptr;
    // The count was raised before the client's own call and drops again only if that returned
    // null. A failed first session goes 0, 1, 0 and unloads; a failed second one goes 1, 2, 1 and
    // leaves the client loaded for the first.
    if (session == nullptr && --client.useCount == 0)
        Unload();
    return session;
}

int32_t DocMonUninitialize(HANDLE session)
{
    CDocMonClient& client = Client();
    const auto uninitialize = Entry<SessionProc>(UnInitializeDocMon);
    if (uninitialize == nullptr)
        return 0;
    const int32_t result = uninitialize(session);
    // The count drops whatever the client answered, and never below 0. Unloading has to wait until
    // the client's function has returned, since its code lies in that DLL.
    if (client.useCount > 0 && --client.useCount == 0)
        Unload();
    return result;
}

int32_t DocMonCreateJobId(HANDLE session, char* jobId)
{
    const auto create = Entry<IdProc>(CreateJobId);
    return create != nullptr ? create(session, jobId) : 0;
}

int32_t DocMonCreateClientId(HANDLE session, char* clientId)
{
    const auto create = Entry<IdProc>(CreateClientId);
    return create != nullptr ? create(session, clientId) : 0;
}

void DocMonExecute(HANDLE session)
{
    if (const auto execute = Entry<ExecuteProc>(ExecDocMon); execute != nullptr)
        (void)execute(session);
}

int32_t DocMonSetData(HANDLE session, std::span<BYTE> record)
{
    if (const auto setEx = Entry<SetDataProc>(SetHdmDataEx); setEx != nullptr)
        return setEx(session, record.data());
    const auto set = Entry<SetDataProc>(SetHdmData);
    // SetHdmData is a required entry, so a null here means that no client is loaded.
    if (set == nullptr)
        return 0;
    const std::vector<BYTE> converted = ConvertDocMonRecord(record);
    if (converted.empty())
        return 0;
    // The client takes a fixed global block, which points at its own first destination.
    const CGlobalMemory<BYTE> block(
        static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, converted.size())));
    if (!block)
        return 0;
    std::copy(converted.begin(), converted.end(), block.Get());
    // Must follow the copy, which would overwrite the pointer with zeros, and must use the block's
    // address, not the vector's. The pointer at 528 fits before the first destination at 536: 8
    // bytes fill the gap in a 64-bit process, 4 leave the rest zero in a 32-bit one.
    const BYTE* first = block.Get() + kHdmDataHeaderSize;
    std::memcpy(block.Get() + 528, &first, sizeof(first));
    return set(session, block.Get());
}

std::vector<BYTE> ConvertDocMonRecord(std::span<const BYTE> record)
{
    if (record.size() < kDocMonHeaderSize)
        return {};
    const BYTE* header = record.data();
    const uint32_t asked = ReadU32(header + 4);
    // The count in the record is not relied on alone. A record of 2300 bytes holds (2300 - 608) /
    // 812 = 2 whole destinations, so one that asks for 5 gives 2 and an output of 536 + 2 * 660 =
    // 1856 bytes.
    const size_t held = (record.size() - kDocMonHeaderSize) / kDocMonDestinationSize;
    const size_t count = std::min<size_t>(asked, held);
    std::vector<BYTE> out(kHdmDataHeaderSize + count * kHdmDataEntrySize, BYTE{0});
    WriteU32(out.data(), static_cast<uint32_t>(count));
    // The value is translated, not copied: 3 becomes 2, any other becomes 0.
    WriteU32(out.data() + 4, ReadU32(header + 8) == 3 ? 2 : 0);
    WriteU32(out.data() + 8, ReadU32(header + 12));
    // The text moves from offset 16 to 12 and the next from 276 to 272, because the source header
    // has one more 32-bit field in front. The second ends at 528, where the pointer goes.
    CopyField(out.data() + 12, header + 16, 260);
    CopyField(out.data() + 272, header + 276, 256);
    // Offset 528, the first destination's address, is set where the block is placed.
    for (size_t i = 0; i < count; ++i) {
        // Source and target advance by different sizes: the second destination is read at 608 +
        // 812 = 1420 and written at 536 + 660 = 1196.
        const BYTE* from = header + kDocMonHeaderSize + i * kDocMonDestinationSize;
        BYTE* to = out.data() + kHdmDataHeaderSize + i * kHdmDataEntrySize;
        WriteU32(to, static_cast<uint32_t>(kHdmDataEntrySize));
        WriteU32(to + 4, ReadU32(from + 4) == 6 ? 1 : 0);
        WriteU32(to + 8, ReadU32(from + 8));
        // From here on the offsets are the same on both sides. The last field ends at 628 + 32 =
        // 660, the full target entry; the remaining 152 bytes of the source destination are not
        // carried over.
        CopyField(to + 12, from + 12, 260);
        CopyField(to + 272, from + 272, 64);
        CopyField(to + 336, from + 336, 260);
        CopyField(to + 596, from + 596, 32);
        CopyField(to + 628, from + 628, 32);
    }
    return out;
}

int32_t DocMonLoadStatus()
{
    // Also 0 before the first load. A session refused by FindClient leaves the earlier status
    // standing, since only Load and ForgetDocMonClient write it.
    return Client().loadStatus;
}

int32_t DocMonUseCount()
{
    return Client().useCount;
}

void ForgetDocMonClient()
{
    // The client's own uninitialize entry is not called for open sessions. Their handles are of no
    // use afterwards: the wrappers find an empty table.
    Unload();
    Client().useCount = 0;
    Client().loadStatus = 0;
}

} // namespace Qvpf
