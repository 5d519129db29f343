// A small PCL XL reader for the render tests and rendhost: splits a binary low-byte-first stream
// into its operators with their attributes and embedded data, names them, and prints them one a
// line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QvTest {

// A typed value: its tag and its numbers (array elements, x y, box corners, or one number).
struct XlValue
{
    uint8_t tag = 0;
    std::vector<double> numbers;
};

struct XlAttribute
{
    uint16_t id = 0;
    XlValue value;
};

struct XlOperator
{
    uint8_t op = 0;
    std::vector<XlAttribute> attributes;
    std::vector<uint8_t> data; // embedded data after the operator
    size_t offset = 0;         // of the operator byte in the stream

    // The attribute's value, or null.
    [[nodiscard]] const XlValue* Find(uint16_t id) const;
    // Its first number, or the fallback.
    [[nodiscard]] double Number(uint16_t id, double fallback = -1) const;
};

struct XlStream
{
    std::vector<XlOperator> operators;
    std::string error; // empty when the whole stream was read
};

// Reads the stream; a leading stream header line (")..." up to its line feed) and PJL lines
// before it are skipped. Stops at the first malformed byte, saying where.
[[nodiscard]] XlStream ReadXlStream(std::string_view bytes);

[[nodiscard]] std::string XlOperatorName(uint8_t op);
[[nodiscard]] std::string XlAttributeName(uint16_t id);
// "SetBrushSource RGBColor=[0 0 0]": the operator and its attributes in stream order.
[[nodiscard]] std::string FormatXlOperator(const XlOperator& op);
// Golden bytes written as numbers.
[[nodiscard]] std::string XlBytes(std::initializer_list<int> values);

// The operators' names, in order, for compact comparisons.
[[nodiscard]] std::vector<std::string> XlOperatorNames(const XlStream& stream);
// The operators of the bytes one formatted line each, and "error: ..." last when the stream
// breaks off.
[[nodiscard]] std::vector<std::string> FormatXlLines(std::string_view bytes);

} // namespace QvTest
