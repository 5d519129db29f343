// The escapes the render device answers itself: the three standard ones it supports and the
// render-device escapes the user-interface plug-in sends during a job (page information, stamp
// and header layers, paper offset, header/footer and job-owner records, PESC status, form-file
// switch, marking data, job id and start-page value). Each takes the input and output as given
// and reads and writes only inside their sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;

// Escape codes.
inline constexpr ULONG kEscQueryEscSupport = 0x0008;
inline constexpr ULONG kEscSetCopyCount = 0x0011;
inline constexpr ULONG kEscPassThrough = 0x0013;
inline constexpr ULONG kEscGetTechnology = 0x0014;
inline constexpr ULONG kEscPescFirst = 0x1071;
inline constexpr ULONG kEscPescPrivateGate = 0x1071;
inline constexpr ULONG kEscPescLast = 0x1086;
inline constexpr ULONG kEscGetPageInfo = 0x5001;
inline constexpr ULONG kEscGetSetStampMode = 0x5003;
inline constexpr ULONG kEscSetPaperOffset = 0x5004;
inline constexpr ULONG kEscGetHeaderFooter = 0x5006;
inline constexpr ULONG kEscSetHeaderFooter = 0x5007;
inline constexpr ULONG kEscGetSetHeaderMode = 0x5008;
inline constexpr ULONG kEscGetHeaderFooterPageNum = 0x500D;
inline constexpr ULONG kEscGetPescStatus = 0x5028;
inline constexpr ULONG kEscSetPescStatus = 0x5029;
inline constexpr ULONG kEscDisableFormFile = 0x502B;
inline constexpr ULONG kEscGetGmbData = 0x502E;
inline constexpr ULONG kEscSetJobOwnerInfo = 0x5033;
inline constexpr ULONG kEscGetJobOwnerInfo = 0x5034;
inline constexpr ULONG kEscGetJobId = 0x5043;
inline constexpr ULONG kEscGetSetCallStartPage = 0x5044;

inline constexpr ULONG kEscFailed = 0xFFFFFFFF;

// Record sizes.
inline constexpr ULONG kPageInfoBytes = 44;
inline constexpr ULONG kHeaderFooterRecordBytes = 768;
inline constexpr ULONG kPescStatusBytes = 12;

// The escape's name for the trace; null for a code the render device does not know.
[[nodiscard]] const char* RenderEscapeName(ULONG code);

// The standard escapes.
ULONG EscSetCopyCount(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscPassThrough(RmPdev* pdev, ULONG cjIn, const void* in);
ULONG EscGetTechnology(ULONG cjIn, const void* in, ULONG cjOut, void* out);

// The render-device escapes: 1 success, 0xFFFFFFFF malformed buffers or a failed step.
ULONG EscGetPageInfo(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscGetSetStampMode(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscGetSetHeaderMode(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscSetPaperOffset(RmPdev* pdev, ULONG cjIn, const void* in);
ULONG EscSetHeaderFooter(RmPdev* pdev, ULONG cjIn, const void* in);
ULONG EscGetHeaderFooter(RmPdev* pdev, ULONG cjOut, void* out);
ULONG EscGetHeaderFooterPageNum(RmPdev* pdev, ULONG cjOut, void* out);
ULONG EscGetPescStatus(RmPdev* pdev, ULONG cjOut, void* out);
ULONG EscSetPescStatus(RmPdev* pdev, ULONG cjIn, const void* in);
ULONG EscDisableFormFile(RmPdev* pdev, ULONG cjIn, const void* in);
ULONG EscGetGmbData(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscSetJobOwnerInfo(RmPdev* pdev, ULONG cjIn, const void* in);
ULONG EscGetJobOwnerInfo(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out);
ULONG EscGetJobId(RmPdev* pdev, ULONG cjOut, void* out);
ULONG EscGetSetCallStartPage(RmPdev* pdev, ULONG cjIn, const void* in, ULONG cjOut, void* out);

} // namespace Qvpf
