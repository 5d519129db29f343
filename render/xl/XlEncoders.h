// The PCL XL encoders: typed values (little-endian, tag first), attribute ids, data lengths and
// embedded data, each written into the sink given (or the record's output sink). All return 0, or
// -1 when a byte could not be written (a missing or closed sink too).
#pragma once

#include <cstdint>

#include "render/xl/XlOperators.h"

namespace Qvpf {

struct RmPdev;
struct XlOutputSink;

// The most elements an array can hold: its count is 16 bits wide.
inline constexpr uint32_t kXlMaxArrayElements = 65535;

int WriteXlByte(XlOutputSink* sink, uint8_t value);
int WriteXlUByte(XlOutputSink* sink, uint8_t value);
int WriteXlUByteXy(XlOutputSink* sink, uint8_t x, uint8_t y);
int WriteXlUByteBox(XlOutputSink* sink, uint8_t a, uint8_t b, uint8_t c, uint8_t d);
int WriteXlUInt16(XlOutputSink* sink, uint16_t value);
int WriteXlUInt16Xy(XlOutputSink* sink, uint16_t x, uint16_t y);
int WriteXlSInt16(XlOutputSink* sink, int16_t value);
int WriteXlSInt16Xy(XlOutputSink* sink, int16_t x, int16_t y);
int WriteXlReal32(XlOutputSink* sink, float value);
int WriteXlReal32Xy(XlOutputSink* sink, float x, float y);
// ubyte_box when each value, read as unsigned 16-bit, is below 256; else sint16_box.
int WriteXlBox(XlOutputSink* sink, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The tag, the element count (ubyte below 256, else uint16), then the elements; more than
// kXlMaxArrayElements fail, writing nothing.
int WriteXlUByteArray(XlOutputSink* sink, uint32_t count, const uint8_t* bytes);
int WriteXlUInt16Array(XlOutputSink* sink, uint32_t count, const uint16_t* values);
int WriteXlSInt16Array(XlOutputSink* sink, uint32_t count, const int16_t* values);
// F8 and one byte below 256, else F9 and 16 bits.
int WriteXlAttrId(XlOutputSink* sink, uint16_t id);
// FB and one byte below 256, else FA and 32 bits.
int WriteXlDataLength(XlOutputSink* sink, uint32_t length);
// The length, then the bytes (large blocks bypass the buffer).
int WriteXlEmbeddedData(XlOutputSink* sink, uint32_t length, const void* bytes);
// Raw values without a tag.
int WriteXlUInt32(XlOutputSink* sink, uint32_t value);
int WriteXlRawUInt16(XlOutputSink* sink, uint16_t value);
int WriteXlRawReal32(XlOutputSink* sink, float value);

// An attribute with one ubyte, uint16 or sint16 value: value, then the id.
int WriteXlUByteAttr(XlOutputSink* sink, uint8_t value, uint16_t id);
int WriteXlUInt16Attr(XlOutputSink* sink, uint16_t value, uint16_t id);
int WriteXlSInt16Attr(XlOutputSink* sink, int16_t value, uint16_t id);

// The record's output sink, or null without a record.
XlOutputSink* RecordSink(RmPdev* pdev);

// The same, into the record's output sink.
int WriteXlByte(RmPdev* pdev, uint8_t value);
int WriteXlUByte(RmPdev* pdev, uint8_t value);
int WriteXlUByteXy(RmPdev* pdev, uint8_t x, uint8_t y);
int WriteXlUByteBox(RmPdev* pdev, uint8_t a, uint8_t b, uint8_t c, uint8_t d);
int WriteXlUInt16(RmPdev* pdev, uint16_t value);
int WriteXlUInt16Xy(RmPdev* pdev, uint16_t x, uint16_t y);
int WriteXlSInt16(RmPdev* pdev, int16_t value);
int WriteXlSInt16Xy(RmPdev* pdev, int16_t x, int16_t y);
int WriteXlReal32(RmPdev* pdev, float value);
int WriteXlReal32Xy(RmPdev* pdev, float x, float y);
int WriteXlBox(RmPdev* pdev, int32_t left, int32_t top, int32_t right, int32_t bottom);
int WriteXlUByteArray(RmPdev* pdev, uint32_t count, const uint8_t* bytes);
int WriteXlUInt16Array(RmPdev* pdev, uint32_t count, const uint16_t* values);
int WriteXlSInt16Array(RmPdev* pdev, uint32_t count, const int16_t* values);
int WriteXlAttrId(RmPdev* pdev, uint16_t id);
int WriteXlDataLength(RmPdev* pdev, uint32_t length);
int WriteXlEmbeddedData(RmPdev* pdev, uint32_t length, const void* bytes);
int WriteXlUInt32(RmPdev* pdev, uint32_t value);
int WriteXlRawUInt16(RmPdev* pdev, uint16_t value);
int WriteXlRawReal32(RmPdev* pdev, float value);
int WriteXlUByteAttr(RmPdev* pdev, uint8_t value, uint16_t id);
int WriteXlUInt16Attr(RmPdev* pdev, uint16_t value, uint16_t id);
int WriteXlSInt16Attr(RmPdev* pdev, int16_t value, uint16_t id);

} // namespace Qvpf
