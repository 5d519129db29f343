// The document-monitor client of the maker's document-management suite: found through the
// suite's registry key, loaded by name while sessions are open, and called through thin wrappers.
// Process-wide and unlocked: the calls of one job's document events must not overlap others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

// HKEY_LOCAL_MACHINE, 32-bit view: the default value names the suite's registered file, "HdmApi"
// the client DLL.
inline constexpr char kDocMonKey[] = "SOFTWARE\\Morvik\\Harborline\\Client\\DocMon";
inline constexpr char kDocMonApiValue[] = "HdmApi";
inline constexpr DWORD kDocMonKeyAccess = 0x20219; // KEY_READ | KEY_WOW64_32KEY
inline constexpr DWORD kDocMonFileBytes = 260;
inline constexpr DWORD kDocMonApiBytes = 128;
// A required entry point is missing; kept inside, never shown.
inline constexpr int32_t kDocMonMissingEntry = -996;

// The job record of the document monitor: a header and its destination records.
inline constexpr size_t kDocMonHeaderSize = 608;
inline constexpr size_t kDocMonDestinationSize = 812;
inline constexpr size_t kDocMonIdField = 64;
// The record converted for a client without the Ex data entry.
inline constexpr size_t kHdmDataHeaderSize = 536;
inline constexpr size_t kHdmDataEntrySize = 660;

// The client's session handle, or null (no suite, no file, no DLL, a missing required entry,
// or the client's own null). Loads the client when no session is open.
[[nodiscard]] HANDLE DocMonInitialize(int32_t flag);
// The client's result, 0 when it is not loaded; the last open session unloads it.
int32_t DocMonUninitialize(HANDLE session);
// The client's result; 0 when it is not loaded. Each writes at most 64 bytes into its field.
[[nodiscard]] int32_t DocMonCreateJobId(HANDLE session, char* jobId);
[[nodiscard]] int32_t DocMonCreateClientId(HANDLE session, char* clientId);
// Hands the job on to the client's monitor when it is loaded.
void DocMonExecute(HANDLE session);
// Passes the job record (header and destinations, read only within `record`) to the client: as
// it is to the Ex entry, else converted; 0 without either entry or when the conversion fails.
[[nodiscard]] int32_t DocMonSetData(HANDLE session, std::span<BYTE> record);

// The converted record of a job record: 536 bytes and 660 a destination, the destinations the
// record's count asks for and its bytes hold. Empty for a record shorter than its header.
[[nodiscard]] std::vector<BYTE> ConvertDocMonRecord(std::span<const BYTE> record);

// The status of the last load (0 loaded, kDocMonMissingEntry, or -1 for a DLL that did not load)
// and the open sessions; for the tests and the host's report.
[[nodiscard]] int32_t DocMonLoadStatus();
[[nodiscard]] int32_t DocMonUseCount();
// Releases the client and empties the table, whatever sessions are open; for the tests.
void ForgetDocMonClient();

} // namespace Qvpf
