// The bridge to the document-security marking library that both plug-ins call: the library named
// by the marking product's registry key, loaded by its full path, and one wrapper per QVTMB_ entry
// point, each looked up by name at every call and given its arguments unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WinModule.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// HKEY_LOCAL_MACHINE: the library's full path (a string of at most 255 bytes in the ANSI code
// page) and the sub key whose values list the registered device models.
inline constexpr char16_t kMarkingProductKey[] = u"SOFTWARE\\Halden Morvik\\Guardmark Basic";
inline constexpr char16_t kMarkingPathValue[] = u"DRVIFInstallPath";
inline constexpr char16_t kMarkingPrintersKey[] = u"PRINTERS";
inline constexpr DWORD kMarkingPathBytes = 256;

// One setting the library asks the driver for: the entry's size (12, set before the library
// fills the list), the setting's value (filled by the driver) and the library's ID.
struct MarkingIdEntry
{
    DWORD size;
    int32_t value;
    uint16_t id;
    uint16_t unused;
};
static_assert(sizeof(MarkingIdEntry) == 12 && offsetof(MarkingIdEntry, value) == 4 &&
              offsetof(MarkingIdEntry, id) == 8);

// The ID list handed to the library; only the low 16 bits of the count are walked.
struct MarkingIdList
{
    DWORD count;
    MarkingIdEntry* entries;
};

// The job information the library is told of: ANSI texts, each cut to its field and NUL-ended.
struct MarkingJobInfoRecord
{
    DWORD size; // kMarkingJobInfoBytes
    DWORD reserved;
    int64_t timeStamp; // seconds since 1970-01-01 UTC
    char hostAddress[16];
    char userName[256];
    char hostName[260];
    char documentName[260];
};
inline constexpr DWORD kMarkingJobInfoBytes = 808;
static_assert(sizeof(MarkingJobInfoRecord) == kMarkingJobInfoBytes &&
              offsetof(MarkingJobInfoRecord, timeStamp) == 8 &&
              offsetof(MarkingJobInfoRecord, hostAddress) == 16 &&
              offsetof(MarkingJobInfoRecord, userName) == 32 &&
              offsetof(MarkingJobInfoRecord, hostName) == 288 &&
              offsetof(MarkingJobInfoRecord, documentName) == 548);

// 1 when the library's path can be read and names a file that opens for reading; else 0.
[[nodiscard]] int IsGuardmarkInstalled();
// 1 when a value of "PRINTERS" named "TYPE_<digit>..." lists the model in double quotes (its
// first occurrence in the data enclosed by them); 0 otherwise.
[[nodiscard]] int IsPrinterRegisteredForGuardmark(LPCSTR modelName);

// Loads the library (one process-wide module, one reference per handle) and asks it for a
// handle; null when the path, the loader functions of kernel32, the load or the library fail.
[[nodiscard]] HANDLE GmbCreateHandle(LPCSTR printerName, LPCSTR modelName, LPCSTR pdlName,
                                     int32_t number);
// Releases the handle in the library and the module reference it held: the library's answer
// (0 when it has no QVTMB_ReleaseHandle).
int GmbReleaseHandle(HANDLE handle);

// The library's answers; a missing entry point (or no library) gives 0 for these.
int GmbSetGmbSettings(HANDLE handle, const void* block1, DWORD size1, const void* block2,
                      DWORD size2);
int GmbGetIdList(HANDLE handle, MarkingIdList* list);
int GmbSetDriverSettings(HANDLE handle, MarkingIdList* list);
int GmbSetJobInfo(HANDLE handle, MarkingJobInfoRecord* record);
// Puts marked output `outputNumber` (from 1) of the job file into the output file.
int GmbAddGm(HANDLE handle, LPCSTR jobFile, LPCSTR outputFile, LPCSTR jobClientId,
             int32_t outputNumber);
// Counts; -1 for a failure or a missing entry point.
int GmbGetNumOfIds(HANDLE handle);
int GmbGetNumOfOutputs(HANDLE handle);
// 1 when the settings do not conflict. A missing entry point or the library's -1 is an unexpected
// error: -1, after a warning over the window when one is given.
int GmbCheckConflict(HANDLE handle, MarkingIdList* list, const void* block, DWORD size,
                     HWND window);

// An entry point of the loaded library, looked up through the loader functions kept at load;
// null without a library or such an entry.
[[nodiscard]] FARPROC FindMarkingEntry(const char* name);
// Drops the process-wide loader functions and module, as the plug-in's unload does.
void ForgetMarkingLibrary();

} // namespace Qvpf
