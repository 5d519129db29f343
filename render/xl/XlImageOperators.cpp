// The PCL XL image operators.
#include "render/xl/XlImageOperators.h"

#include "render/xl/XlEncoders.h"
#include "render/xl/XlOperators.h"

namespace Qvpf {

// Writes the attribute lists and operators that open a PCL XL image and announce each block of its
// rows. The forms that take a sink do the encoding, and the forms that take a record look up its
// sink and forward to them. BeginImage comes first, then each ReadImage is followed directly by
// the data it announces.
int WriteXlBeginImage(XlOutputSink* sink, uint8_t colorMapping, uint8_t colorDepth, uint16_t width,
                      uint16_t height, uint16_t destinationWidth, uint16_t destinationHeight)
{
    // The chain stops at the first failed write, so the operator never follows an incomplete
    // attribute list. Bytes written before the failure are not taken back.
    const bool ok = WriteXlUByteAttr(sink, colorMapping, XlAttr::ColorMapping) == 0 &&
                    WriteXlUByteAttr(sink, colorDepth, XlAttr::ColorDepth) == 0 &&
                    WriteXlUInt16Attr(sink, width, XlAttr::SourceWidth) == 0 &&
                    WriteXlUInt16Attr(sink, height, XlAttr::SourceHeight) == 0 &&
                    WriteXlUInt16Xy(sink, destinationWidth, destinationHeight) == 0 &&
                    WriteXlAttrId(sink, XlAttr::DestinationSize) == 0 &&
                    WriteXlByte(sink, XlOp::BeginImage) == 0;
    return ok ? 0 : -1;
}

int WriteXlReadImage(XlOutputSink* sink, uint16_t startLine, uint16_t blockHeight,
                     uint8_t compressMode, uint8_t padMultiple, uint32_t dataLength)
{
    bool ok = WriteXlUInt16Attr(sink, startLine, XlAttr::StartLine) == 0 &&
              WriteXlUInt16Attr(sink, blockHeight, XlAttr::BlockHeight) == 0 &&
              WriteXlUByteAttr(sink, compressMode, XlAttr::CompressMode) == 0;
    // PCL XL readers assume a multiple of 4 when the attribute is absent.
    if (ok && padMultiple != 4)
        ok = WriteXlUByteAttr(sink, padMultiple, XlAttr::PadBytesMultiple) == 0;
    // The data length comes after the operator because the embedded data starts right behind it.
    // The caller then owes exactly dataLength bytes.
    ok = ok && WriteXlByte(sink, XlOp::ReadImage) == 0 && WriteXlDataLength(sink, dataLength) == 0;
    return ok ? 0 : -1;
}

int WriteXlBeginImage(RmPdev* pdev, uint8_t colorMapping, uint8_t colorDepth, uint16_t width,
                      uint16_t height, uint16_t destinationWidth, uint16_t destinationHeight)
{
    return WriteXlBeginImage(RecordSink(pdev), colorMapping, colorDepth, width, height,
                             destinationWidth, destinationHeight);
}

int WriteXlReadImage(RmPdev* pdev, uint16_t startLine, uint16_t blockHeight, uint8_t compressMode,
                     uint8_t padMultiple, uint32_t dataLength)
{
    return WriteXlReadImage(RecordSink(pdev), startLine, blockHeight, compressMode, padMultiple,
                            dataLength);
}

} // namespace Qvpf
