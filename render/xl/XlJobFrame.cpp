// The PCL XL frame of a job.
#include "render/xl/XlJobFrame.h"

#include <algorithm>
#include <cstdio>

#include "render/base/RmPdev.h"
#include "render/base/RmUtil.h"
#include "render/layout/RmPageCtm.h"
#include "render/layout/RmSheetMedia.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlPageWriter.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

// Writes the fixed parts of a PCL XL job that surround its drawing: the header line, the session,
// the stream operators and the start of a page. The forms that take a sink only encode their
// arguments. The forms that take a record collect the settings, the system version and the page
// state, then call the sink forms. Header and stream operators reach the sink through OpenJobSink
// and so fail while no job is open; session and page start use RecordSink.
int WriteText(XlOutputSink* sink, const std::string& text)
{
    const auto length = static_cast<uint32_t>(text.size());
    // The text goes out without its terminator. Comparing as int64_t lets a result of -1 count as
    // a failure and not as a large length.
    return WriteSinkBlock(sink, length, text.data()) == int64_t{length} ? 0 : -1;
}

// BeginStream and ExecStream both take the name from here, so the stream that is run is always the
// one that was defined. The value comes before its attribute id, with the length 5 stored low byte
// first.
int WriteStreamName(XlOutputSink* sink)
{
    // The name's length always takes the uint16 form.
    const uint8_t name[] = {kXlUByteArray, kXlUInt16, 5, 0, 'M', 'A', 'C', 'R', 'O',
                            kXlAttrUByte,  XlAttr::StreamName};
    return WriteSinkBlock(sink, sizeof(name), name) == int64_t{sizeof(name)} ? 0 : -1;
}

} // namespace

uint32_t ClampXlVersion(uint32_t version)
{
    // For example, 0 becomes 0x2000000 and 0x2020000 becomes 0x2010000.
    return std::clamp(version, kXlVersion20, kXlVersion21);
}

uint32_t GetXlStreamVersion(RmPdev* pdev)
{
    if (pdev == nullptr)
        return kXlVersion20;
    return ClampXlVersion(
        static_cast<uint32_t>(GetRmSettingValue(pdev, kRmSettingStreamVersion, kRmTypeUInt32)));
}

std::string XlStreamHeaderFirst(uint32_t version)
{
    // Clamping first keeps the printed version between 2.0.0 and 2.1.0. The fields are one byte
    // each, so 0x2010000 prints as 2.1.0.
    const uint32_t v = ClampXlVersion(version);
    char text[64];
    std::snprintf(text, sizeof(text), ") HP-PCL XL;2;1;QVMPL2-%u.%u.%u,", (v >> 16) & 0xFF,
                  (v >> 8) & 0xFF, v & 0xFF);
    return text;
}

std::string XlStreamHeaderSecond(bool versionKnown, DWORD major, DWORD minor)
{
    if (!versionKnown) {
        major = 5;
        minor = 0;
    }
    char text[80];
    // %x prints the system version in hexadecimal, so Windows 10.0 gives "WINNT-a.0". The line
    // feed at the end closes the header line that XlStreamHeaderFirst began, so the two texts must
    // go out back to back.
    std::snprintf(text, sizeof(text), "%s%x.%x,%s%d.%d.%d.%d%c", "WINNT-", major, minor, "MPL2DRV-",
                  6, 13, 0, 8, '\n');
    return text;
}

XlOutputSink* OpenJobSink(RmPdev* pdev)
{
    // A null result needs no check by the callers here, because WriteSinkBlock answers -1 for a
    // null sink.
    return pdev != nullptr && (pdev->pageFlags & kPageJobOpen) != 0 ? pdev->outputSink.get()
                                                                    : nullptr;
}

int WriteXlStreamHeader(XlOutputSink* sink, uint32_t version, bool versionKnown, DWORD major,
                        DWORD minor)
{
    return StepResult(WriteText(sink, XlStreamHeaderFirst(version)) == 0 &&
                      WriteText(sink, XlStreamHeaderSecond(versionKnown, major, minor)) == 0);
}

int WriteXlSessionStart(XlOutputSink* sink, uint16_t resolutionX, uint16_t resolutionY,
                        uint8_t errorReport)
{
    // The resolution is an x and y pair, so its value and its attribute id are written by separate
    // calls.
    const bool session = WriteXlUInt16Xy(sink, resolutionX, resolutionY) == 0 &&
                         WriteXlAttrId(sink, XlAttr::UnitsPerMeasure) == 0 &&
                         WriteXlUByteAttr(sink, 0, XlAttr::Measure) == 0 &&
                         WriteXlUByteAttr(sink, errorReport, XlAttr::ErrorReport) == 0 &&
                         WriteXlByte(sink, XlOp::BeginSession) == 0;
    // The data source is opened even after a failed session start.
    const bool source = WriteXlUByteAttr(sink, 0, XlAttr::SourceType) == 0 &&
                        WriteXlUByteAttr(sink, 1, XlAttr::DataOrg) == 0 &&
                        WriteXlByte(sink, XlOp::OpenDataSource) == 0;
    // Success needs both halves; a data source that opened does not hide a failed session.
    return StepResult(session && source);
}

int WriteXlBeginStream(XlOutputSink* sink)
{
    return StepResult(WriteStreamName(sink) == 0 && WriteXlByte(sink, XlOp::BeginStream) == 0);
}

int WriteXlReadStream(XlOutputSink* sink, uint32_t length)
{
    // The length goes out low byte first: 300 is 0x12C and gives 2C 01 00 00. Value, attribute id
    // and operator travel in one block, and the caller writes the stream's bytes after it.
    const uint8_t bytes[8] = {kXlUInt32,
                              static_cast<uint8_t>(length),
                              static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length >> 16),
                              static_cast<uint8_t>(length >> 24),
                              kXlAttrUByte,
                              XlAttr::StreamDataLength,
                              XlOp::ReadStream};
    return WriteSinkBlock(sink, sizeof(bytes), bytes) == int64_t{sizeof(bytes)} ? 0 : -1;
}

int WriteXlExecStream(XlOutputSink* sink)
{
    return StepResult(WriteStreamName(sink) == 0 && WriteXlByte(sink, XlOp::ExecStream) == 0);
}

int WriteXlCodeComment(XlOutputSink* sink, const char* name, int value)
{
    char text[16];
    // The buffer holds 15 characters and the terminator, and snprintf cuts a longer text. "QVPC"
    // with 3 gives "QVPC=03".
    std::snprintf(text, sizeof(text), "%s=%02d", name, value);
    return WriteXlComment(sink, text);
}

// The code comments go out before BeginPage and the dual-colour comment after it. The first
// failure stops the rest.
int WriteXlPageStart(XlOutputSink* sink, uint32_t colourClass, int32_t pageDirection,
                     int16_t mediaSource, int mediaSizeCode, const float customSize[2],
                     const uint8_t* dualColor, uint32_t dualColorBytes)
{
    // Required even for a standard media size, because both elements are read for the BeginPage
    // call in either case.
    if (customSize == nullptr)
        return -1;
    bool ok = true;
    // Only the low four bits choose, so 0x12 counts as class 2 and writes the value 3. Other
    // classes write no "QVPC" comment.
    switch (colourClass & 0xF) {
    case 1:
        ok = WriteXlCodeComment(sink, "QVPC", 1) == 0;
        break;
    case 2:
        ok = WriteXlCodeComment(sink, "QVPC", 3) == 0;
        break;
    default:
        break;
    }
    const int32_t direction = pageDirection >= 1 && pageDirection <= 4 ? pageDirection : 0;
    ok = ok && WriteXlCodeComment(sink, "QVDD", direction) == 0;
    // A size code of -1 tells WriteXlBeginPage that the custom size applies.
    const bool custom = mediaSizeCode == kMediaCodeCustom;
    ok = ok && WriteXlBeginPage(sink, mediaSource, custom ? -1 : mediaSizeCode, customSize[0],
                                customSize[1]) == 0;
    if (ok && dualColorBytes != 0)
        ok = WriteXlCommentBytes(sink, dualColor, dualColorBytes) == 0;
    return StepResult(ok);
}

int WriteXlStreamHeader(RmPdev* pdev)
{
    OSVERSIONINFOW version{};
    // GetVersionExW fails unless the structure's size is filled in first.
    version.dwOSVersionInfoSize = sizeof(version);
    // On failure the version fields stay unused and the header reports 5.0. From Windows 8.1 on,
    // the answer depends on the manifest of the process.
    const bool known = GetVersionExW(&version) != FALSE;
    return WriteXlStreamHeader(OpenJobSink(pdev), GetXlStreamVersion(pdev), known,
                               version.dwMajorVersion, version.dwMinorVersion);
}

int WriteXlSessionStart(RmPdev* pdev)
{
    const auto x =
        static_cast<uint16_t>(GetRmSettingValue(pdev, kRmSettingResolution, kRmTypeInt16));
    const auto y =
        static_cast<uint16_t>(GetRmSettingValue(pdev, kRmSettingVerticalResolution, kRmTypeInt16));
    const uint8_t report = GetRmSettingValue(pdev, kRmSettingErrorReport, kRmTypeBool) != 0 ? 3 : 0;
    return WriteXlSessionStart(RecordSink(pdev), x, y, report);
}

int WriteXlBeginStream(RmPdev* pdev)
{
    return WriteXlBeginStream(OpenJobSink(pdev));
}

int WriteXlReadStream(RmPdev* pdev, uint32_t length)
{
    return WriteXlReadStream(OpenJobSink(pdev), length);
}

int WriteXlExecStream(RmPdev* pdev)
{
    return WriteXlExecStream(OpenJobSink(pdev));
}

int WriteXlPageStart(RmPdev* pdev, uint32_t colourClass, int16_t mediaSource, int mediaSizeCode,
                     const float customSize[2])
{
    // The record's fields are read directly below, so null has to be refused here and cannot be
    // left to the sink.
    if (pdev == nullptr)
        return -1;
    uint8_t dual[4] = {};
    // A length of 0 means the job has no dual colour, and WriteXlPageStart then leaves the comment
    // out.
    const size_t dualLength = DualColorComment(pdev->jobOptions, dual);
    return WriteXlPageStart(RecordSink(pdev), colourClass, pdev->pageDirection, mediaSource,
                            mediaSizeCode, customSize, dual, static_cast<uint32_t>(dualLength));
}

} // namespace Qvpf
