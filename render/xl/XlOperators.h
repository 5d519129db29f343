// The one table of PCL XL (class 2.0/2.1) codes the render module writes: the stream versions,
// the data-type tags, the attribute ids and the operator bytes.
#pragma once

#include <cstdint>

namespace Qvpf {

// Stream versions: class 2.0 and class 2.1.
inline constexpr uint32_t kXlVersion20 = 0x2000000;
// The bytes below the top one hold major, minor and revision, so 0x2010000 is 2.1.0. Plain numeric
// comparison therefore orders versions, which ClampXlVersion relies on.
inline constexpr uint32_t kXlVersion21 = 0x2010000;

// Data-type tags.
inline constexpr uint8_t kXlUByte = 0xC0;
// The low three bits of the value tags name the element type: 0 ubyte, 1 uint16, 2 uint32, 3
// sint16, 5 real32. The higher bits give the shape: 0xC0 single, 0xC8 array, 0xD0 pair, 0xE0 box.
inline constexpr uint8_t kXlUInt16 = 0xC1;
// The four bytes follow low byte first, as WriteXlReadStream lays out its length.
inline constexpr uint8_t kXlUInt32 = 0xC2;
inline constexpr uint8_t kXlSInt16 = 0xC3;
inline constexpr uint8_t kXlReal32 = 0xC5;
// An array tag is followed by a length with its own type tag and then by the elements. The stream
// name shows it: 0xC8, 0xC1, 5, 0 and five characters.
inline constexpr uint8_t kXlUByteArray = 0xC8;
inline constexpr uint8_t kXlUInt16Array = 0xC9;
inline constexpr uint8_t kXlSInt16Array = 0xCB;
// One tag covers both values of the pair, x first and then y.
inline constexpr uint8_t kXlUByteXy = 0xD0;
inline constexpr uint8_t kXlUInt16Xy = 0xD1;
inline constexpr uint8_t kXlSInt16Xy = 0xD3;
inline constexpr uint8_t kXlReal32Xy = 0xD5;
// One tag covers four values, the two corners of the box.
inline constexpr uint8_t kXlUByteBox = 0xE0;
inline constexpr uint8_t kXlSInt16Box = 0xE3;
// Introduces a one-byte attribute id. The id stands after the value it names, so a reader meets
// the value first.
inline constexpr uint8_t kXlAttrUByte = 0xF8;
// Introduces a two-byte attribute id.
inline constexpr uint8_t kXlAttrUInt16 = 0xF9;
// Stands between an operator and its embedded data and is followed by a four-byte length.
inline constexpr uint8_t kXlDataLength = 0xFA;
// The short form with a one-byte length, which can announce 255 bytes at most.
inline constexpr uint8_t kXlDataLengthByte = 0xFB;

namespace XlAttr {
// The ids are typed uint16_t, but each one here fits in a byte. XlJobFrame.cpp places some of them
// in braced uint8_t arrays, where a constant above 255 would not compile.
inline constexpr uint16_t PaletteDepth = 2;
inline constexpr uint16_t ColorSpace = 3;
// Used in place of a colour or pattern, to switch filling off; NullPen does the same for outlines.
inline constexpr uint16_t NullBrush = 4;
inline constexpr uint16_t NullPen = 5;
inline constexpr uint16_t PaletteData = 6;
// Selects a pattern by the number that PatternDefineID gave it, so the two must match.
inline constexpr uint16_t PatternSelectID = 8;
inline constexpr uint16_t GrayLevel = 9;
inline constexpr uint16_t RGBColor = 11;
inline constexpr uint16_t PatternOrigin = 12;
inline constexpr uint16_t MediaSize = 37;
inline constexpr uint16_t MediaSource = 38;
inline constexpr uint16_t Orientation = 40;
inline constexpr uint16_t PageAngle = 41;
inline constexpr uint16_t PageOrigin = 42;
inline constexpr uint16_t PageScale = 43;
inline constexpr uint16_t ROP3 = 44;
// Shared by SetSourceTxMode and SetPaintTxMode; the operator decides which of the two modes is
// set.
inline constexpr uint16_t TxMode = 45;
// Replaces MediaSize for a custom page and needs CustomMediaSizeUnits next to it.
inline constexpr uint16_t CustomMediaSize = 47;
inline constexpr uint16_t CustomMediaSizeUnits = 48;
inline constexpr uint16_t BoundingBox = 66;
inline constexpr uint16_t DashOffset = 67;
inline constexpr uint16_t EndPoint = 69;
inline constexpr uint16_t FillMode = 70;
inline constexpr uint16_t LineCapStyle = 71;
inline constexpr uint16_t LineJoinStyle = 72;
inline constexpr uint16_t MiterLength = 73;
inline constexpr uint16_t LineDashStyle = 74;
inline constexpr uint16_t PenWidth = 75;
inline constexpr uint16_t Point = 76;
inline constexpr uint16_t NumberOfPoints = 77;
inline constexpr uint16_t SolidLine = 78;
inline constexpr uint16_t PointType = 80;
inline constexpr uint16_t ClipRegion = 83;
inline constexpr uint16_t ClipMode = 84;
inline constexpr uint16_t ColorDepth = 98;
// Counts the rows of one data block, while SourceHeight counts those of the whole image.
inline constexpr uint16_t BlockHeight = 99;
inline constexpr uint16_t ColorMapping = 100;
inline constexpr uint16_t CompressMode = 101;
// Takes an x and y pair, so WriteXlBeginImage writes the value and this id in two steps.
inline constexpr uint16_t DestinationSize = 103;
inline constexpr uint16_t PatternPersistence = 104;
inline constexpr uint16_t PatternDefineID = 105;
inline constexpr uint16_t SourceHeight = 107;
inline constexpr uint16_t SourceWidth = 108;
inline constexpr uint16_t StartLine = 109;
// WriteXlReadImage leaves it out for a multiple of 4.
inline constexpr uint16_t PadBytesMultiple = 110;
inline constexpr uint16_t CommentData = 129;
// Tells the reader the byte order of the data source, so it has to agree with how the writers lay
// out their numbers.
inline constexpr uint16_t DataOrg = 130;
inline constexpr uint16_t Measure = 134;
inline constexpr uint16_t SourceType = 136;
inline constexpr uint16_t UnitsPerMeasure = 137;
inline constexpr uint16_t StreamName = 139;
// Must equal the number of stream bytes that the caller writes after ReadStream.
inline constexpr uint16_t StreamDataLength = 140;
inline constexpr uint16_t ErrorReport = 143;
inline constexpr uint16_t CharAngle = 161;
inline constexpr uint16_t CharCode = 162;
inline constexpr uint16_t CharDataSize = 163;
inline constexpr uint16_t CharScale = 164;
inline constexpr uint16_t CharShear = 165;
inline constexpr uint16_t CharSize = 166;
inline constexpr uint16_t FontHeaderLength = 167;
inline constexpr uint16_t FontName = 168;
inline constexpr uint16_t FontFormat = 169;
inline constexpr uint16_t SymbolSet = 170;
inline constexpr uint16_t TextData = 171;
inline constexpr uint16_t CharSubModeArray = 172;
inline constexpr uint16_t WritingMode = 173;
inline constexpr uint16_t XSpacingData = 175;
inline constexpr uint16_t YSpacingData = 176;
inline constexpr uint16_t CharBoldValue = 177;
} // namespace XlAttr

namespace XlOp {
// An operator byte closes the attribute list before it, so attributes are always written first.
// WriteXlSessionStart, for example, sends the resolution, measure and error report and then this
// byte.
inline constexpr uint8_t BeginSession = 0x41;
inline constexpr uint8_t EndSession = 0x42;
inline constexpr uint8_t BeginPage = 0x43;
inline constexpr uint8_t EndPage = 0x44;
inline constexpr uint8_t Comment = 0x47;
// Opened after BeginSession; it is the source of the data that later operators embed.
inline constexpr uint8_t OpenDataSource = 0x48;
inline constexpr uint8_t CloseDataSource = 0x49;
inline constexpr uint8_t BeginFontHeader = 0x4F;
inline constexpr uint8_t ReadFontHeader = 0x50;
inline constexpr uint8_t EndFontHeader = 0x51;
inline constexpr uint8_t BeginChar = 0x52;
inline constexpr uint8_t ReadChar = 0x53;
inline constexpr uint8_t EndChar = 0x54;
inline constexpr uint8_t RemoveFont = 0x55;
inline constexpr uint8_t SetCharAttributes = 0x56;
inline constexpr uint8_t BeginStream = 0x5B;
// Sits between BeginStream and EndStream, with the stream's bytes behind it.
inline constexpr uint8_t ReadStream = 0x5C;
inline constexpr uint8_t EndStream = 0x5D;
inline constexpr uint8_t ExecStream = 0x5E;
// Restores the graphics state that the latest PushGS saved, so the two have to be balanced.
inline constexpr uint8_t PopGS = 0x60;
inline constexpr uint8_t PushGS = 0x61;
inline constexpr uint8_t SetClipReplace = 0x62;
inline constexpr uint8_t SetBrushSource = 0x63;
inline constexpr uint8_t SetCharAngle = 0x64;
inline constexpr uint8_t SetCharScale = 0x65;
inline constexpr uint8_t SetCharShear = 0x66;
inline constexpr uint8_t SetClipRectangle = 0x68;
inline constexpr uint8_t SetClipToPage = 0x69;
inline constexpr uint8_t SetColorSpace = 0x6A;
inline constexpr uint8_t SetCursor = 0x6B;
inline constexpr uint8_t SetFillMode = 0x6E;
inline constexpr uint8_t SetFont = 0x6F;
inline constexpr uint8_t SetLineDash = 0x70;
inline constexpr uint8_t SetLineCap = 0x71;
inline constexpr uint8_t SetLineJoin = 0x72;
inline constexpr uint8_t SetMiterLimit = 0x73;
inline constexpr uint8_t SetPageDefaultCTM = 0x74;
inline constexpr uint8_t SetPageOrigin = 0x75;
inline constexpr uint8_t SetPageRotation = 0x76;
inline constexpr uint8_t SetPageScale = 0x77;
inline constexpr uint8_t SetPaintTxMode = 0x78;
inline constexpr uint8_t SetPenSource = 0x79;
inline constexpr uint8_t SetPenWidth = 0x7A;
inline constexpr uint8_t SetROP = 0x7B;
inline constexpr uint8_t SetSourceTxMode = 0x7C;
inline constexpr uint8_t SetCharBoldValue = 0x7D;
inline constexpr uint8_t SetClipMode = 0x7F;
inline constexpr uint8_t SetCharSubMode = 0x81;
inline constexpr uint8_t CloseSubPath = 0x84;
inline constexpr uint8_t NewPath = 0x85;
inline constexpr uint8_t PaintPath = 0x86;
inline constexpr uint8_t BezierPath = 0x93;
// Takes its points relative to the current position, unlike BezierPath; LineRelPath and LinePath
// differ in the same way.
inline constexpr uint8_t BezierRelPath = 0x95;
inline constexpr uint8_t Ellipse = 0x98;
inline constexpr uint8_t LinePath = 0x9B;
inline constexpr uint8_t LineRelPath = 0x9D;
inline constexpr uint8_t Rectangle = 0xA0;
inline constexpr uint8_t Text = 0xA8;
inline constexpr uint8_t BeginImage = 0xB0;
// Its data length and rows follow the operator, between BeginImage and EndImage.
inline constexpr uint8_t ReadImage = 0xB1;
inline constexpr uint8_t EndImage = 0xB2;
inline constexpr uint8_t BeginRastPattern = 0xB3;
inline constexpr uint8_t ReadRastPattern = 0xB4;
inline constexpr uint8_t EndRastPattern = 0xB5;
inline constexpr uint8_t PassThrough = 0xBF;
} // namespace XlOp

} // namespace Qvpf
