// The PCL XL frame of a job: the stream version and the stream-header line, the session and its
// data source, the "MACRO" stream's operators and the page start with its comments.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;
struct XlOutputSink;

// A stream version brought into kXlVersion20..kXlVersion21.
[[nodiscard]] uint32_t ClampXlVersion(uint32_t version);
// Setting 8205 clamped; the lowest version without a render device.
[[nodiscard]] uint32_t GetXlStreamVersion(RmPdev* pdev);

// The two writes of the stream-header line: ") HP-PCL XL;2;1;QVMPL2-x.y.z," and
// "WINNT-<major>.<minor>,MPL2DRV-6.13.0.8\n" (the version in lower-case hexadecimal; 5.0 when it
// cannot be read).
[[nodiscard]] std::string XlStreamHeaderFirst(uint32_t version);
[[nodiscard]] std::string XlStreamHeaderSecond(bool versionKnown, DWORD major, DWORD minor);

// The sink of a record whose job stream is open; null otherwise.
[[nodiscard]] XlOutputSink* OpenJobSink(RmPdev* pdev);

// Every writer returns 0, or -1 at the first byte that could not be written.

// The stream-header line of the version and the system's version.
int WriteXlStreamHeader(XlOutputSink* sink, uint32_t version, bool versionKnown, DWORD major,
                        DWORD minor);
// BeginSession at the resolution (inch units) with the error report, then OpenDataSource,
// opened even after a failed session start.
int WriteXlSessionStart(XlOutputSink* sink, uint16_t resolutionX, uint16_t resolutionY,
                        uint8_t errorReport);
// The "MACRO" stream: BeginStream, ReadStream of `length` bytes, ExecStream.
int WriteXlBeginStream(XlOutputSink* sink);
int WriteXlReadStream(XlOutputSink* sink, uint32_t length);
int WriteXlExecStream(XlOutputSink* sink);
// The comment "<name>=%02d".
int WriteXlCodeComment(XlOutputSink* sink, const char* name, int value);
// "QVPC" (colour class 1 or 2 in the low four bits), "QVDD" with the page direction (1 to 4,
// else 0), BeginPage and, when there is one, the dual-colour comment. A media size code of 'Q'
// takes the custom size (millimetres).
int WriteXlPageStart(XlOutputSink* sink, uint32_t colourClass, int32_t pageDirection,
                     int16_t mediaSource, int mediaSizeCode, const float customSize[2],
                     const uint8_t* dualColor, uint32_t dualColorBytes);

// The same for the record: the stream header with the system's version and the stream version
// setting, the session at the resolution and error-report settings, the stream operators only
// while the job stream is open, the page start with the record's page direction and dual colour.
int WriteXlStreamHeader(RmPdev* pdev);
int WriteXlSessionStart(RmPdev* pdev);
int WriteXlBeginStream(RmPdev* pdev);
int WriteXlReadStream(RmPdev* pdev, uint32_t length);
int WriteXlExecStream(RmPdev* pdev);
int WriteXlPageStart(RmPdev* pdev, uint32_t colourClass, int16_t mediaSource, int mediaSizeCode,
                     const float customSize[2]);

} // namespace Qvpf
