// The PCL XL font operators.
#include "render/text/XlFontOperators.h"

#include <algorithm>
#include <cstring>

#include "render/base/RmPdev.h"
#include "render/xl/XlEncoders.h"

namespace Qvpf {

namespace {

// Writes the PCL XL operators that select, download and remove fonts, each with the attributes it
// takes. The encoders' results are combined into 0 or -1, so one refused byte fails the whole
// operator. A header or character download is a begin, a read and an end call, and keeping that
// order is up to the caller. Font selection alone keeps state: the last name, size and symbol set
// in pdev->xlState.font, compared before anything is written.
constexpr uint8_t kXlUInt32Tag = 0xC2;

int WriteName(RmPdev* pdev, std::string_view name)
{
    return WriteXlUByteArray(pdev, static_cast<uint32_t>(name.size()),
                             reinterpret_cast<const uint8_t*>(name.data())) |
           WriteXlAttrId(pdev, XlFontAttr::FontName);
}

int Result(int written)
{
    return written != 0 ? -1 : 0;
}

} // namespace

int WriteXlBeginFontHeader(RmPdev* pdev, std::string_view name)
{
    return Result(WriteName(pdev, name) | WriteXlUByteAttr(pdev, 0, XlFontAttr::FontFormat) |
                  WriteXlByte(pdev, XlFontOp::BeginFontHeader));
}

int WriteXlReadFontHeader(RmPdev* pdev, uint16_t length, const uint8_t* bytes)
{
    // The || holds the embedded bytes back until the attribute and the operator went out without
    // an error.
    return Result(WriteXlUInt16Attr(pdev, length, XlFontAttr::FontHeaderLength) |
                  WriteXlByte(pdev, XlFontOp::ReadFontHeader) ||
                  WriteXlEmbeddedData(pdev, length, bytes));
}

int WriteXlEndFontHeader(RmPdev* pdev)
{
    return Result(WriteXlByte(pdev, XlFontOp::EndFontHeader));
}

int WriteXlBeginChar(RmPdev* pdev, std::string_view name)
{
    return Result(WriteName(pdev, name) | WriteXlByte(pdev, XlFontOp::BeginChar));
}

int WriteXlReadChar(RmPdev* pdev, uint16_t code, uint32_t length, const uint8_t* bytes)
{
    // The size goes as a 32-bit value with its own tag byte, so it is not bound to the 65,535
    // bytes of a font header read.
    return Result(WriteXlUInt16Attr(pdev, code, XlFontAttr::CharCode) |
                  WriteXlByte(pdev, kXlUInt32Tag) | WriteXlUInt32(pdev, length) |
                  WriteXlAttrId(pdev, XlFontAttr::CharDataSize) |
                  WriteXlByte(pdev, XlFontOp::ReadChar) ||
                  WriteXlEmbeddedData(pdev, length, bytes));
}

int WriteXlEndChar(RmPdev* pdev)
{
    return Result(WriteXlByte(pdev, XlFontOp::EndChar));
}

int WriteXlRemoveFont(RmPdev* pdev, std::string_view name)
{
    return Result(WriteName(pdev, name) | WriteXlByte(pdev, XlFontOp::RemoveFont));
}

int WriteXlSetFont(RmPdev* pdev, std::string_view name, float size, uint16_t symbolSet)
{
    if (pdev == nullptr || name.size() >= kXlFontNameBytes)
        return -1;
    XlFontState& state = pdev->xlState.font;
    // The reset mark is only read here: while it stays set, each call writes the operator, even
    // for an unchanged font.
    if (state.fontStateReset == 0 && name == std::string_view(state.fontName) &&
        size == state.charSize && symbolSet == state.symbolSet)
        return 0;
    // Clearing the whole array first keeps the tail of a longer old name from joining a shorter
    // new one.
    std::fill(std::begin(state.fontName), std::end(state.fontName), '\0');
    std::memcpy(state.fontName, name.data(), name.size());
    state.charSize = size;
    state.symbolSet = symbolSet;
    return Result(WriteName(pdev, name) | WriteXlReal32(pdev, size) |
                  WriteXlAttrId(pdev, XlFontAttr::CharSize) |
                  WriteXlUInt16Attr(pdev, symbolSet, XlFontAttr::SymbolSet) |
                  WriteXlByte(pdev, XlFontOp::SetFont));
}

} // namespace Qvpf
