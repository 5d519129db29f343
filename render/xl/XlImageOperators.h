// The PCL XL image operators BeginImage and ReadImage; the caller writes the image's data and
// EndImage.
#pragma once

#include <cstdint>

namespace Qvpf {

struct RmPdev;
struct XlOutputSink;

// Every writer returns 0, or -1 when a byte could not be written.

int WriteXlBeginImage(XlOutputSink* sink, uint8_t colorMapping, uint8_t colorDepth, uint16_t width,
                      uint16_t height, uint16_t destinationWidth, uint16_t destinationHeight);
// The attributes and ReadImage, then the data length; the caller writes the data.
// PadBytesMultiple goes out only when it is not 4.
int WriteXlReadImage(XlOutputSink* sink, uint16_t startLine, uint16_t blockHeight,
                     uint8_t compressMode, uint8_t padMultiple, uint32_t dataLength);

// The same, into the record's output sink.
int WriteXlBeginImage(RmPdev* pdev, uint8_t colorMapping, uint8_t colorDepth, uint16_t width,
                      uint16_t height, uint16_t destinationWidth, uint16_t destinationHeight);
int WriteXlReadImage(RmPdev* pdev, uint16_t startLine, uint16_t blockHeight, uint8_t compressMode,
                     uint8_t padMultiple, uint32_t dataLength);

} // namespace Qvpf
