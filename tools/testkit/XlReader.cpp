// The PCL XL reader of the render tests and rendhost.
#include "tools/testkit/XlReader.h"

#include <bit>
#include <cstring>
#include <map>
#include <sstream>

namespace QvTest {

namespace {

// Turns PCL XL bytes into a list of operators and prints them as text. One cursor moves through
// the bytes: a typed value waits until an attribute id claims it, attributes collect until an
// operator byte takes them, and embedded data goes to the operator before it. Reading stops at the
// first error but keeps the operators found so far. The formatting functions work only on that
// result, and the name tables serve printing, not parsing.
class CReader
{
public:
    explicit CReader(std::string_view bytes) : m_bytes(bytes) {}

    [[nodiscard]] bool AtEnd() const { return m_at >= m_bytes.size(); }
    [[nodiscard]] size_t At() const { return m_at; }
    // The caller must have checked AtEnd first; there is no bounds check here.
    [[nodiscard]] uint8_t Peek() const { return static_cast<uint8_t>(m_bytes[m_at]); }
    void Skip(size_t n) { m_at += n; }

    bool Take(size_t n, uint64_t& value)
    {
        // Comparing with the bytes left, instead of adding n to the position, cannot overflow for
        // a huge n, but relies on m_at never passing the end. On failure neither the cursor nor
        // the output changes.
        if (m_bytes.size() - m_at < n)
            return false;
        value = 0;
        // Low byte first: the bytes 34 12 with n = 2 give 0x1234. The shift limits n to 8.
        for (size_t i = 0; i < n; ++i)
            value |= static_cast<uint64_t>(static_cast<uint8_t>(m_bytes[m_at + i])) << (8 * i);
        m_at += n;
        return true;
    }
    bool TakeBytes(size_t n, std::vector<uint8_t>& out)
    {
        if (m_bytes.size() - m_at < n)
            return false;
        out.assign(m_bytes.begin() + static_cast<ptrdiff_t>(m_at),
                   m_bytes.begin() + static_cast<ptrdiff_t>(m_at + n));
        m_at += n;
        return true;
    }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

// Element width and signedness of the base types 0 ubyte ... 5 real32.
struct CBase
{
    size_t width;
    bool isSigned;
    bool real;
};
// Indexed by the low three bits of a value's tag, so the order is fixed by the format.
constexpr CBase kBases[6] = {{1, false, false}, {2, false, false}, {4, false, false},
                             {2, true, false},  {4, true, false},  {4, false, true}};

// Reinterprets the raw bits by type: 0xFFFF is 65535 as uint16 but -1 as sint16, and 0x3F800000 is
// 1.0 as real32. A double holds each of these types exactly.
double Decode(uint64_t raw, const CBase& base)
{
    if (base.real)
        return std::bit_cast<float>(static_cast<uint32_t>(raw));
    if (!base.isSigned)
        return static_cast<double>(raw);
    return base.width == 2 ? static_cast<int16_t>(raw) : static_cast<int32_t>(raw);
}

bool ReadValue(CReader& in, uint8_t tag, XlValue& value)
{
    value.tag = tag;
    // The high five bits give the shape and the low three the element type: 0xD1 is a pair (0xD0)
    // of uint16 (1), so four bytes follow.
    const uint8_t group = tag & 0xF8;
    const uint8_t base = tag & 0x07;
    if (base > 5)
        return false;
    size_t count = 0;
    switch (group) {
    case 0xC0:
        count = 1;
        break;
    case 0xD0:
        count = 2;
        break;
    case 0xE0:
        count = 4;
        break;
    // An array carries its length as a tagged value of its own, ubyte or uint16: C8 C0 03
    // announces three ubytes. A length of zero is accepted and leaves the numbers empty.
    case 0xC8: {
        if (in.AtEnd())
            return false;
        const uint8_t countTag = in.Peek();
        in.Skip(1);
        uint64_t n = 0;
        if ((countTag != 0xC0 && countTag != 0xC1) || !in.Take(countTag == 0xC0 ? 1 : 2, n))
            return false;
        count = n;
        break;
    }
    default:
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        uint64_t raw = 0;
        // A false return may leave the value half filled and the cursor moved on, so the caller
        // has to give up on the stream.
        if (!in.Take(kBases[base].width, raw))
            return false;
        value.numbers.push_back(Decode(raw, kBases[base]));
    }
    return true;
}

bool IsWhiteSpace(uint8_t b)
{
    // Applies only between tags; inside a value or embedded data the same bytes are read as
    // content.
    return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20;
}

// Where the binary stream starts: after PJL lines and the stream header line.
size_t StreamStart(std::string_view bytes)
{
    const size_t header = bytes.find(") HP-PCL XL");
    // Without a header the bytes are taken as bare binary from the start, which lets tests pass
    // short operator sequences.
    if (header == std::string_view::npos)
        return 0;
    const size_t end = bytes.find('\n', header);
    // A header line with no line feed leaves nothing to read, which gives an empty stream and no
    // error.
    return end == std::string_view::npos ? bytes.size() : end + 1;
}

const std::map<uint8_t, const char*>& OperatorNames()
{
    // Built once on first use. An operator missing here is still read, and prints by its number.
    static const std::map<uint8_t, const char*> names = {
        {0x41, "BeginSession"},     {0x42, "EndSession"},
        {0x43, "BeginPage"},        {0x44, "EndPage"},
        {0x47, "Comment"},          {0x48, "OpenDataSource"},
        {0x49, "CloseDataSource"},  {0x60, "PopGS"},
        {0x61, "PushGS"},           {0x62, "SetClipReplace"},
        {0x63, "SetBrushSource"},   {0x64, "SetCharAngle"},
        {0x68, "SetClipRectangle"}, {0x69, "SetClipToPage"},
        {0x6A, "SetColorSpace"},    {0x6B, "SetCursor"},
        {0x6E, "SetFillMode"},      {0x70, "SetLineDash"},
        {0x71, "SetLineCap"},       {0x72, "SetLineJoin"},
        {0x73, "SetMiterLimit"},    {0x74, "SetPageDefaultCTM"},
        {0x75, "SetPageOrigin"},    {0x76, "SetPageRotation"},
        {0x77, "SetPageScale"},     {0x78, "SetPaintTxMode"},
        {0x79, "SetPenSource"},     {0x7A, "SetPenWidth"},
        {0x7B, "SetROP"},           {0x7C, "SetSourceTxMode"},
        {0x7F, "SetClipMode"},      {0x84, "CloseSubPath"},
        {0x85, "NewPath"},
        {0x86, "PaintPath"},        {0x91, "ArcPath"},
        {0x93, "BezierPath"},       {0x95, "BezierRelPath"},
        {0x98, "Ellipse"},          {0x9B, "LinePath"},
        {0x9D, "LineRelPath"},      {0xA0, "Rectangle"},
        {0xB0, "BeginImage"},       {0xB1, "ReadImage"},
        {0xB2, "EndImage"},         {0xB3, "BeginRastPattern"},
        {0xB4, "ReadRastPattern"},  {0xB5, "EndRastPattern"},
    };
    return names;
}

const std::map<uint16_t, const char*>& AttributeNames()
{
    static const std::map<uint16_t, const char*> names = {
        {2, "PaletteDepth"},
        {3, "ColorSpace"},
        {4, "NullBrush"},
        {5, "NullPen"},
        {6, "PaletteData"},
        {8, "PatternSelectID"},
        {9, "GrayLevel"},
        {11, "RGBColor"},
        {12, "PatternOrigin"},
        {37, "MediaSize"},
        {38, "MediaSource"},
        {40, "Orientation"},
        {41, "PageAngle"},
        {42, "PageOrigin"},
        {43, "PageScale"},
        {44, "ROP3"},
        {45, "TxMode"},
        {66, "BoundingBox"},
        {67, "DashOffset"},
        {69, "EndPoint"},
        {70, "FillMode"},
        {71, "LineCapStyle"},
        {72, "LineJoinStyle"},
        {73, "MiterLength"},
        {74, "LineDashStyle"},
        {75, "PenWidth"},
        {76, "Point"},
        {77, "NumberOfPoints"},
        {78, "SolidLine"},
        {80, "PointType"},
        {83, "ClipRegion"},
        {84, "ClipMode"},
        {98, "ColorDepth"},
        {99, "BlockHeight"},
        {100, "ColorMapping"},
        {101, "CompressMode"},
        {103, "DestinationSize"},
        {104, "PatternPersistence"},
        {105, "PatternDefineID"},
        {107, "SourceHeight"},
        {108, "SourceWidth"},
        {109, "StartLine"},
        {110, "PadBytesMultiple"},
        {129, "CommentData"},
        {130, "DataOrg"},
        {134, "Measure"},
        {136, "SourceType"},
        {137, "UnitsPerMeasure"},
        {143, "ErrorReport"},
    };
    return names;
}

} // namespace

// The first match wins if an id is repeated. The pointer refers into this operator's attributes
// and is valid only while they stay unchanged.
const XlValue* XlOperator::Find(uint16_t id) const
{
    for (const XlAttribute& a : attributes) {
        if (a.id == id)
            return &a.value;
    }
    return nullptr;
}

double XlOperator::Number(uint16_t id, double fallback) const
{
    const XlValue* v = Find(id);
    // The fallback also covers an attribute whose array is empty.
    return v != nullptr && !v->numbers.empty() ? v->numbers[0] : fallback;
}

XlStream ReadXlStream(std::string_view bytes)
{
    XlStream stream;
    CReader in(bytes);
    in.Skip(StreamStart(bytes));
    std::vector<XlAttribute> pending;
    std::optional<XlValue> value;
    auto fail = [&](const char* what) {
        // The position counts from the start of the bytes passed in, header included, and is where
        // the cursor stopped, already past the tag: an unknown first byte reports byte 1.
        stream.error = std::string(what) + " at byte " + std::to_string(in.At());
        return stream;
    };
    // For example, C0 00 F8 86 41 reads as the ubyte 0, attribute 134 (Measure) claiming it, then
    // BeginSession taking that attribute.
    while (!in.AtEnd()) {
        const uint8_t b = in.Peek();
        const size_t at = in.At();
        in.Skip(1);
        if (IsWhiteSpace(b))
            continue;
        if (b >= 0xC0 && b <= 0xEF) {
            XlValue v;
            // Only one value may wait at a time, so a second one before an attribute id is an
            // error.
            if (value || !ReadValue(in, b, v))
                return fail("a malformed or unused value");
            value = std::move(v);
        } else if (b == 0xF8 || b == 0xF9) {
            uint64_t id = 0;
            if (!value || !in.Take(b == 0xF8 ? 1 : 2, id))
                return fail("an attribute without its value");
            pending.push_back({static_cast<uint16_t>(id), std::move(*value)});
            // Moving from the optional leaves it engaged; without the reset the next value would
            // be refused.
            value.reset();
        } else if (b == 0xFA || b == 0xFB) {
            uint64_t length = 0;
            // The length takes one byte after 0xFB and four after 0xFA.
            if (stream.operators.empty() || !in.Take(b == 0xFB ? 1 : 4, length) ||
                !in.TakeBytes(length, stream.operators.back().data))
                return fail("embedded data out of place");
        } else if (b >= 0x41 && b <= 0xBF) {
            if (value)
                return fail("a value without its attribute");
            stream.operators.push_back({b, std::move(pending), {}, at});
            // A moved-from vector has no guaranteed content, so it is emptied before collecting
            // the next operator's attributes.
            pending.clear();
        } else {
            return fail("an unknown byte");
        }
    }
    // Catches a stream that ends between a value or attribute and its operator.
    if (value || !pending.empty())
        return fail("attributes without an operator");
    return stream;
}

std::string XlOperatorName(uint8_t op)
{
    const auto& names = OperatorNames();
    const auto it = names.find(op);
    if (it != names.end())
        return it->second;
    std::ostringstream out;
    // Widened to int because a uint8_t would print as a character; 0x50 gives "op0x50".
    out << "op0x" << std::hex << int{op};
    return out.str();
}

std::string XlAttributeName(uint16_t id)
{
    const auto& names = AttributeNames();
    const auto it = names.find(id);
    return it != names.end() ? it->second : "attr" + std::to_string(id);
}

std::string FormatXlOperator(const XlOperator& op)
{
    std::ostringstream out;
    out << XlOperatorName(op.op);
    for (const XlAttribute& a : op.attributes) {
        out << ' ' << XlAttributeName(a.id) << '=';
        // An empty array counts as many too, and prints as [].
        const bool many = a.value.numbers.size() != 1;
        if (many)
            out << '[';
        for (size_t i = 0; i < a.value.numbers.size(); ++i) {
            if (i > 0)
                out << ' ';
            // Up to 20 numbers print in full; a longer array shows its first 16 and its total, so
            // 21 numbers end in "... (21)".
            if (i == 16 && a.value.numbers.size() > 20) {
                out << "... (" << a.value.numbers.size() << ")";
                break;
            }
            out << a.value.numbers[i];
        }
        if (many)
            out << ']';
    }
    if (op.op == 0x47) {
        const XlValue* text = op.Find(129);
        // Discards the name and attributes written so far, since a comment reads better as text
        // than as character codes: 72 105 becomes "Hi".
        out.str("");
        out << "Comment \"";
        if (text != nullptr) {
            for (double c : text->numbers)
                out << static_cast<char>(c);
        }
        out << '"';
    }
    if (!op.data.empty())
        out << " <" << op.data.size() << " bytes>";
    return out.str();
}

std::string XlBytes(std::initializer_list<int> values)
{
    // Takes int so that tags such as 0xC0 need no cast; only the low byte of each is kept, and
    // zeros stay in the string.
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

std::vector<std::string> XlOperatorNames(const XlStream& stream)
{
    std::vector<std::string> names;
    // A read error does not show in this list; callers who care must look at the stream's error.
    for (const XlOperator& op : stream.operators)
        names.push_back(XlOperatorName(op.op));
    return names;
}

std::vector<std::string> FormatXlLines(std::string_view bytes)
{
    const XlStream stream = ReadXlStream(bytes);
    std::vector<std::string> lines;
    for (const XlOperator& op : stream.operators)
        lines.push_back(FormatXlOperator(op));
    if (!stream.error.empty())
        lines.push_back("error: " + stream.error);
    return lines;
}

} // namespace QvTest
