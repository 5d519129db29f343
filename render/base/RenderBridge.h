// The render bridge: plain functions through which the render module reads the core model held
// by an OEM PDEV. Texts are copied into the caller's buffer in the ANSI code page, terminating
// NUL included, and refused (0) when they do not fit; 1 is success. Lengths of the description
// (1/1200 inch) come back in 0.1 mm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/jobcontrol/JobControlText.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class COemPDEVUni;
class DocumentInfoUni;
class IDeviceModelMgr;
class JobInfoBlock;

inline constexpr DWORD kResourceDllNameChars = 260;
inline constexpr DWORD kJobTypeChars = 256;
inline constexpr DWORD kScrambledChars = 17;

// The UTF-8 text in the ANSI code page into the buffer: 1; 0 when it does not fit.
int CopyTextA(const std::string& utf8, DWORD size, char* buffer);

// The current option of a feature.
int GetFeatureOptionA(COemPDEVUni* pdev, const char* feature, DWORD size, char* buffer);
// The value of a description keyword ("*RMColorDevice:").
int GetDescriptionKeywordA(COemPDEVUni* pdev, const char* keyword, DWORD size, char* buffer);
// The first value of a feature's attribute ("*MaxValue:" of "Copies").
int GetOptionAttributeA(COemPDEVUni* pdev, const char* feature, const char* attribute, DWORD size,
                        char* buffer);
// The same on a device model manager.
int GetModelAttributeA(IDeviceModelMgr* model, const char* feature, const char* attribute,
                       DWORD size, char* buffer);
// The number in "*MaxLength:" of the job-control key's option of "PJLInfo"; 0 when absent.
[[nodiscard]] int32_t GetPjlMaxLength(COemPDEVUni* pdev, const char* key);
// The same on a device model manager.
[[nodiscard]] int32_t GetModelPjlMaxLength(IDeviceModelMgr* model, const char* key);
// 1 when the paper type is among the options the duplex macro of "BypassPaperType" allows.
int CanSelectPaperTypeWhenDuplex(COemPDEVUni* pdev, const char* paperType);
// The job client identifier into kJobClientIdChars bytes (GetJobClientIdOfModel over the OEM
// PDEV's model and printer).
int GetJobClientIdA(LPCWSTR printerName, COemPDEVUni* pdev, char* buffer);
// Job information entry 17 into kJobTypeChars bytes; an unset entry gives an empty text.
int GetJobTypeA(char* buffer, const DocumentInfoUni* info);
// The job type the job-control header names, as GetJobTypeA: a record the user interface sent
// as it came, else entry 17 filled first as the header's fill fills it (the model's "JobType"),
// so the job's options and its job-information lines name the header's type.
int GetHeaderJobTypeA(COemPDEVUni* pdev, char* buffer);

// The wide texts the marking library is told of, at their offsets; sizes in bytes.
struct MarkingJobRecord
{
    char16_t hostName[261];
    char16_t documentName[261];
    char16_t hostAddress[16];
    char16_t userName[257];
    char16_t printerName[261];
};
static_assert(sizeof(MarkingJobRecord) == 2112 && offsetof(MarkingJobRecord, documentName) == 522 &&
              offsetof(MarkingJobRecord, hostAddress) == 1044 &&
              offsetof(MarkingJobRecord, userName) == 1076 &&
              offsetof(MarkingJobRecord, printerName) == 1590);
// Each field from its string entry; a text that does not fit leaves its field as it was.
int GetMarkingJobInfo(COemPDEVUni* pdev, MarkingJobRecord* record);
// The scrambled Base64 form of the text into kScrambledChars bytes.
int ScrambleToBase64A(const char* text, char* buffer);
// 1 when the administrator presets of the driver's .cfg file enforce an option of "OutputColor".
int IsOutputColorEnforced(HANDLE printer);
// The resource string DLL's file name into kResourceDllNameChars characters: the printer-data
// value "ResourseStringdll" (spelled so), else the description's "String" resource DLL, which is
// then stored in that value for the next call. 0 when neither gives a name.
int GetResourceStringDllName(COemPDEVUni* pdev, LPWSTR buffer);

// A font-name table of 192-byte records whose UTF-16 name starts at character 64, ended by a
// record with an empty name.
inline constexpr size_t kFontNameRecordBytes = 192;
inline constexpr size_t kFontNameRecordNameAt = 64;
// The record whose name equals the name (code page 932, else UTF-8); null when none does.
[[nodiscard]] const BYTE* FindFontNameRecord(const BYTE* table, size_t recordCount,
                                             const char* name);

// "*PrintableOrigin:" and "*PrintableArea:" of the paper: the option named like the form, else
// the first "PaperSize" option whose "*DdmMap:" is the paper id.
int GetPrintableOrigin(COemPDEVUni* pdev, int16_t paperId, LPCWSTR formName, int32_t* x,
                       int32_t* y);
int GetPrintableArea(COemPDEVUni* pdev, int16_t paperId, LPCWSTR formName, int32_t* width,
                     int32_t* height);
// Attributes of the custom size "SpecifySize".
int GetCustomPrintableOrigin(COemPDEVUni* pdev, int32_t* x, int32_t* y);
// A missing height reads as 0.
int GetMaxPrintableSize(COemPDEVUni* pdev, int32_t* width, int32_t* height);
int GetMinCustomPaperSize(COemPDEVUni* pdev, int32_t* width, int32_t* height);

// The job-control block of the job: the header (or the trailer) in a new global block of exactly
// its length, no terminator (MakeJobControlText over the OEM PDEV's model, printer and record);
// the caller frees it with GlobalFree. 0, nothing handed out, when the composer fails or the text
// is empty.
int MakeJobControlBlock(COemPDEVUni* pdev, BYTE** buffer, DWORD* length, BOOL header,
                        int32_t bookletSheets);
// Frees the global block the holder points to and clears it.
void FreeHeldBuffer(BYTE** holder);

} // namespace Qvpf
