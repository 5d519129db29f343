// The set-up steps of a marked job: whether the device takes part in document-security marking,
// the library handle, the ID list completed from the render settings, and the job information
// told to the library. Results are 1 or one of the negative codes below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/marking/MarkingBridge.h"
#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;

inline constexpr int kMarkingOk = 1;
inline constexpr int kMarkingMissingArgument = -1;
inline constexpr int kMarkingUnknownId = -4; // an ID the built-in map does not know
inline constexpr int kMarkingNoMemory = -5;
inline constexpr int kMarkingSettingUnreadable = -6;
inline constexpr int kMarkingNotAnsi = -7; // a name without an ANSI form
inline constexpr int kMarkingNoResourceNumber = -8;
inline constexpr int kMarkingLibraryRefused = -101; // or a record that could not be filled

// The page-description language the library is told of.
inline constexpr char kMarkingPdlName[] = "PCLXL";

// A job's library handle and the number of outputs the library announced; a global block
// (GlobalFree) that the job's hand-off frees after releasing the handle.
struct GmbHandleHolder
{
    HANDLE library;
    uint32_t outputCount;
};

// 1 when "*CapSupport_ENABLE_GMB_INTERACTION:" is exactly "True", the library is installed and
// the model is registered for it; else 0.
[[nodiscard]] int IsMarkingInteractionEnabled(const RmPdev* pdev, LPCWSTR modelName);

// A handle of the library for the printer and model, with the resource DLL's number, in a new
// holder: 1; -1, -5, -7, -8 or -101.
int CreateMarkingHandle(LPCWSTR printerName, LPCWSTR modelName, const void* unused,
                        GmbHandleHolder** holder);

// The library's ID list with each value read from the render settings, in a new list
// (FreeMarkingIdList): 1; -1 (missing holder, a, b or out), -4, -5, -6 or -101. Nothing is
// handed out on failure.
int BuildMarkingIdList(GmbHandleHolder* holder, RmPdev* pdev, const void* a, const void* b,
                       MarkingIdList** out);
// Each entry's value from the render setting its ID maps to: 1; -4 for an ID without a setting,
// -6 for a setting that cannot be read.
int FillMarkingIdValues(RmPdev* pdev, MarkingIdList* list);
// Frees a list and its entries; null does nothing.
void FreeMarkingIdList(MarkingIdList* list);
// The render setting of a marking ID: the first range holding the ID decides.
[[nodiscard]] std::optional<uint16_t> FindMarkingSettingId(uint16_t markingId);

// Builds the 808-byte job-information record, stamped now, and hands it to the library: 1, or
// -101 when a text does not convert or the library refuses it.
int SendMarkingJobInfo(HANDLE library, LPCWSTR hostAddress, LPCWSTR userName, LPCWSTR hostName,
                       LPCWSTR documentName);
// The text in the ANSI code page into a field of `size` bytes, cut to whole characters and
// NUL-ended: 1; 0 when it does not convert or there is no field.
int CopyToAnsiField(LPCWSTR text, size_t size, char* field);

} // namespace Qvpf
