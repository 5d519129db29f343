// The PCL XL encoders over the output sink.
#include "render/xl/XlEncoders.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "render/base/RmPdev.h"
#include "render/xl/XlOutputSink.h"

namespace Qvpf {

namespace {

// Builds one value's bytes, little-endian, and appends them whole.
class CXlValue
{
public:
    // The tag takes the first byte, so the elements put afterwards follow it directly.
    explicit CXlValue(uint8_t tag) { Put8(tag); }
    CXlValue() = default;

    // There is no bounds check: the longest values built here take 9 of the 16 bytes (a tag with
    // four 16-bit or two 32-bit elements). A longer kind of value needs a larger m_bytes.
    void Put8(uint8_t v) { m_bytes[m_size++] = v; }
    void Put16(uint16_t v)
    {
        // The low byte goes first, so 0x1234 leaves as 34 12 on a host of either byte order.
        Put8(static_cast<uint8_t>(v));
        Put8(static_cast<uint8_t>(v >> 8));
    }
    void Put32(uint32_t v)
    {
        Put16(static_cast<uint16_t>(v));
        Put16(static_cast<uint16_t>(v >> 16));
    }
    // The float's bit pattern is kept, not its rounded number: 1.0f is 0x3F800000 and leaves as 00
    // 00 80 3F.
    void PutReal(float v) { Put32(std::bit_cast<uint32_t>(v)); }
    // Each element at the width of its type.
    void Put(uint8_t v) { Put8(v); }
    // The argument's type picks the overload and so the encoded width. A plain int fits several of
    // them equally well and does not compile, which is why callers cast to an exact type.
    void Put(uint16_t v) { Put16(v); }
    void Put(int16_t v) { Put16(static_cast<uint16_t>(v)); }
    void Put(uint32_t v) { Put32(v); }
    void Put(float v) { PutReal(v); }

    // Hands the collected bytes over in a single sink call; a count short of m_size is a failure.
    int WriteTo(XlOutputSink* sink) const
    {
        return WriteSinkBlock(sink, m_size, m_bytes) == m_size ? 0 : -1;
    }

private:
    uint8_t m_bytes[16] = {};
    uint32_t m_size = 0;
};

// The array tag and its element count as a typed value.
int WriteArrayHead(XlOutputSink* sink, uint8_t tag, uint32_t count)
{
    // Refused before any byte goes out: cast to 16 bits, a count of 65536 would become 0 and the
    // elements would be read as something else.
    if (count > kXlMaxArrayElements)
        return -1;
    CXlValue v(tag);
    // The count is itself a typed value with its own tag. 200 goes as the ubyte tag and C8, 300 as
    // the uint16 tag and 2C 01.
    if (count < 256) {
        v.Put8(kXlUByte);
        v.Put8(static_cast<uint8_t>(count));
    } else {
        v.Put8(kXlUInt16);
        v.Put16(static_cast<uint16_t>(count));
    }
    return v.WriteTo(sink);
}

// Turns the sink's count of accepted bytes into the 0 or -1 that the encoders return.
int WriteBlock(XlOutputSink* sink, uint32_t length, const void* bytes)
{
    return WriteSinkBlock(sink, length, bytes) == length ? 0 : -1;
}

// 16-bit elements little-endian, in pieces through a small buffer.
template <typename T>
int WriteWords(XlOutputSink* sink, uint32_t count, const T* values)
{
    // A null pointer is accepted for an empty array, where it is never read.
    if (count != 0 && values == nullptr)
        return -1;
    uint8_t piece[512];
    uint32_t done = 0;
    while (done < count) {
        // The buffer holds 256 elements, so 600 go out as 256, 256 and 88.
        const uint32_t n = std::min<uint32_t>(count - done, sizeof(piece) / 2);
        for (uint32_t i = 0; i < n; ++i) {
            // The cast keeps the two's complement bits of signed elements: -2 becomes 0xFFFE and
            // leaves as FE FF.
            const auto w = static_cast<uint16_t>(values[done + i]);
            piece[2 * i] = static_cast<uint8_t>(w);
            piece[2 * i + 1] = static_cast<uint8_t>(w >> 8);
        }
        // A failure here does not take back the pieces already written, so the array may be cut
        // short in the stream.
        if (WriteBlock(sink, 2 * n, piece) != 0)
            return -1;
        done += n;
    }
    return 0;
}

// A value of the tag and the elements.
template <typename... T>
int WriteTagged(XlOutputSink* sink, uint8_t tag, T... elements)
{
    // The fold below appends the elements from left to right: x 1 and y 2 as uint16 give the tag,
    // then 01 00 02 00.
    CXlValue v(tag);
    (v.Put(elements), ...);
    return v.WriteTo(sink);
}

// An element alone, with no tag before it.
template <typename T>
int WriteRaw(XlOutputSink* sink, T element)
{
    CXlValue v;
    v.Put(element);
    return v.WriteTo(sink);
}

// An array of 16-bit elements: its head, then the elements.
template <typename T>
int WriteWordArray(XlOutputSink* sink, uint8_t tag, uint32_t count, const T* values)
{
    // The pointer is checked before the head is written, so that a refused call leaves no head
    // without its elements.
    if ((count != 0 && values == nullptr) || WriteArrayHead(sink, tag, count) != 0)
        return -1;
    return WriteWords(sink, count, values);
}

} // namespace

int WriteXlByte(XlOutputSink* sink, uint8_t value)
{
    // Used for bytes that are not data values, such as operators; WriteXlUByte puts the data type
    // tag first.
    return WriteRaw(sink, value);
}

int WriteXlUByte(XlOutputSink* sink, uint8_t value)
{
    return WriteTagged(sink, kXlUByte, value);
}

int WriteXlUByteXy(XlOutputSink* sink, uint8_t x, uint8_t y)
{
    return WriteTagged(sink, kXlUByteXy, x, y);
}

int WriteXlUByteBox(XlOutputSink* sink, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return WriteTagged(sink, kXlUByteBox, a, b, c, d);
}

int WriteXlUInt16(XlOutputSink* sink, uint16_t value)
{
    return WriteTagged(sink, kXlUInt16, value);
}

int WriteXlUInt16Xy(XlOutputSink* sink, uint16_t x, uint16_t y)
{
    return WriteTagged(sink, kXlUInt16Xy, x, y);
}

int WriteXlSInt16(XlOutputSink* sink, int16_t value)
{
    return WriteTagged(sink, kXlSInt16, value);
}

int WriteXlSInt16Xy(XlOutputSink* sink, int16_t x, int16_t y)
{
    return WriteTagged(sink, kXlSInt16Xy, x, y);
}

int WriteXlReal32(XlOutputSink* sink, float value)
{
    return WriteTagged(sink, kXlReal32, value);
}

int WriteXlReal32Xy(XlOutputSink* sink, float x, float y)
{
    return WriteTagged(sink, kXlReal32Xy, x, y);
}

int WriteXlBox(XlOutputSink* sink, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const int32_t values[4] = {left, top, right, bottom};
    bool small = true;
    // One tag covers all four values, so a single one that does not fit a byte widens the whole
    // box. 10, 20, 200, 100 go as bytes; with -1 among them, which reads as 65535, all go as 16
    // bits.
    for (int32_t e : values)
        small = small && static_cast<uint16_t>(e) < 256;
    CXlValue v(small ? kXlUByteBox : kXlSInt16Box);
    for (int32_t e : values) {
        if (small)
            v.Put8(static_cast<uint8_t>(e));
        else
            v.Put16(static_cast<uint16_t>(e));
    }
    return v.WriteTo(sink);
}

int WriteXlUByteArray(XlOutputSink* sink, uint32_t count, const uint8_t* bytes)
{
    if ((count != 0 && bytes == nullptr) || WriteArrayHead(sink, kXlUByteArray, count) != 0)
        return -1;
    // Bytes need no reordering, so they go to the sink straight from the caller's memory.
    return WriteBlock(sink, count, bytes);
}

int WriteXlUInt16Array(XlOutputSink* sink, uint32_t count, const uint16_t* values)
{
    return WriteWordArray(sink, kXlUInt16Array, count, values);
}

int WriteXlSInt16Array(XlOutputSink* sink, uint32_t count, const int16_t* values)
{
    return WriteWordArray(sink, kXlSInt16Array, count, values);
}

int WriteXlAttrId(XlOutputSink* sink, uint16_t id)
{
    // The cast to uint8_t selects the one-byte element; without it the short tag would be followed
    // by two bytes.
    if (id < 256)
        return WriteTagged(sink, kXlAttrUByte, static_cast<uint8_t>(id));
    return WriteTagged(sink, kXlAttrUInt16, id);
}

int WriteXlDataLength(XlOutputSink* sink, uint32_t length)
{
    if (length < 256)
        return WriteTagged(sink, kXlDataLengthByte, static_cast<uint8_t>(length));
    // The length keeps its 32-bit type and so takes four bytes: 300 gives the tag, then 2C 01 00
    // 00.
    return WriteTagged(sink, kXlDataLength, length);
}

int WriteXlEmbeddedData(XlOutputSink* sink, uint32_t length, const void* bytes)
{
    // Length and data belong together: if the length fails, no data follows it. Zero length with a
    // null pointer is accepted.
    if ((length != 0 && bytes == nullptr) || WriteXlDataLength(sink, length) != 0)
        return -1;
    return WriteBlock(sink, length, bytes);
}

int WriteXlUInt32(XlOutputSink* sink, uint32_t value)
{
    // No tag is added. A caller that needs a typed 32-bit value writes kXlUInt32 first, as
    // WriteXlReadChar does.
    return WriteRaw(sink, value);
}

int WriteXlRawUInt16(XlOutputSink* sink, uint16_t value)
{
    return WriteRaw(sink, value);
}

int WriteXlRawReal32(XlOutputSink* sink, float value)
{
    return WriteRaw(sink, value);
}

int WriteXlUByteAttr(XlOutputSink* sink, uint8_t value, uint16_t id)
{
    // The value must come before the id that names it, and && keeps that order; after a failed
    // value the id is not sent.
    return WriteXlUByte(sink, value) == 0 && WriteXlAttrId(sink, id) == 0 ? 0 : -1;
}

int WriteXlUInt16Attr(XlOutputSink* sink, uint16_t value, uint16_t id)
{
    return WriteXlUInt16(sink, value) == 0 && WriteXlAttrId(sink, id) == 0 ? 0 : -1;
}

int WriteXlSInt16Attr(XlOutputSink* sink, int16_t value, uint16_t id)
{
    return WriteXlSInt16(sink, value) == 0 && WriteXlAttrId(sink, id) == 0 ? 0 : -1;
}

XlOutputSink* RecordSink(RmPdev* pdev)
{
    // The pointer is borrowed: the record's outputSink goes on owning the sink.
    return pdev != nullptr ? pdev->outputSink.get() : nullptr;
}

int WriteXlByte(RmPdev* pdev, uint8_t value)
{
    // The record overloads only look up the sink and forward. The type of the first argument
    // decides between the two sets, so a bare nullptr there is ambiguous and does not compile.
    return WriteXlByte(RecordSink(pdev), value);
}

int WriteXlUByte(RmPdev* pdev, uint8_t value)
{
    return WriteXlUByte(RecordSink(pdev), value);
}

int WriteXlUByteXy(RmPdev* pdev, uint8_t x, uint8_t y)
{
    return WriteXlUByteXy(RecordSink(pdev), x, y);
}

int WriteXlUByteBox(RmPdev* pdev, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return WriteXlUByteBox(RecordSink(pdev), a, b, c, d);
}

int WriteXlUInt16(RmPdev* pdev, uint16_t value)
{
    return WriteXlUInt16(RecordSink(pdev), value);
}

int WriteXlUInt16Xy(RmPdev* pdev, uint16_t x, uint16_t y)
{
    return WriteXlUInt16Xy(RecordSink(pdev), x, y);
}

int WriteXlSInt16(RmPdev* pdev, int16_t value)
{
    return WriteXlSInt16(RecordSink(pdev), value);
}

int WriteXlSInt16Xy(RmPdev* pdev, int16_t x, int16_t y)
{
    return WriteXlSInt16Xy(RecordSink(pdev), x, y);
}

int WriteXlReal32(RmPdev* pdev, float value)
{
    return WriteXlReal32(RecordSink(pdev), value);
}

int WriteXlReal32Xy(RmPdev* pdev, float x, float y)
{
    return WriteXlReal32Xy(RecordSink(pdev), x, y);
}

int WriteXlBox(RmPdev* pdev, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return WriteXlBox(RecordSink(pdev), left, top, right, bottom);
}

int WriteXlUByteArray(RmPdev* pdev, uint32_t count, const uint8_t* bytes)
{
    return WriteXlUByteArray(RecordSink(pdev), count, bytes);
}

int WriteXlUInt16Array(RmPdev* pdev, uint32_t count, const uint16_t* values)
{
    // The element limit and the null check are applied by the sink overload, before anything is
    // written.
    return WriteXlUInt16Array(RecordSink(pdev), count, values);
}

int WriteXlSInt16Array(RmPdev* pdev, uint32_t count, const int16_t* values)
{
    return WriteXlSInt16Array(RecordSink(pdev), count, values);
}

int WriteXlAttrId(RmPdev* pdev, uint16_t id)
{
    return WriteXlAttrId(RecordSink(pdev), id);
}

int WriteXlDataLength(RmPdev* pdev, uint32_t length)
{
    return WriteXlDataLength(RecordSink(pdev), length);
}

int WriteXlEmbeddedData(RmPdev* pdev, uint32_t length, const void* bytes)
{
    return WriteXlEmbeddedData(RecordSink(pdev), length, bytes);
}

int WriteXlUInt32(RmPdev* pdev, uint32_t value)
{
    return WriteXlUInt32(RecordSink(pdev), value);
}

int WriteXlRawUInt16(RmPdev* pdev, uint16_t value)
{
    return WriteXlRawUInt16(RecordSink(pdev), value);
}

int WriteXlRawReal32(RmPdev* pdev, float value)
{
    return WriteXlRawReal32(RecordSink(pdev), value);
}

int WriteXlUByteAttr(RmPdev* pdev, uint8_t value, uint16_t id)
{
    // The sink is looked up once, so the value and its id go to the same one.
    return WriteXlUByteAttr(RecordSink(pdev), value, id);
}

int WriteXlUInt16Attr(RmPdev* pdev, uint16_t value, uint16_t id)
{
    return WriteXlUInt16Attr(RecordSink(pdev), value, id);
}

int WriteXlSInt16Attr(RmPdev* pdev, int16_t value, uint16_t id)
{
    return WriteXlSInt16Attr(RecordSink(pdev), value, id);
}

} // namespace Qvpf
