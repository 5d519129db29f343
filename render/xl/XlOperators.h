// PCL XL (class 2.0/2.1) attribute ids and operator bytes that the render module writes.
#pragma once

#include <cstdint>

namespace Qvpf {

namespace XlAttr {
inline constexpr uint16_t PaletteDepth = 2;
inline constexpr uint16_t ColorSpace = 3;
inline constexpr uint16_t NullBrush = 4;
inline constexpr uint16_t NullPen = 5;
inline constexpr uint16_t PaletteData = 6;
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
inline constexpr uint16_t TxMode = 45;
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
inline constexpr uint16_t BlockHeight = 99;
inline constexpr uint16_t ColorMapping = 100;
inline constexpr uint16_t CompressMode = 101;
inline constexpr uint16_t DestinationSize = 103;
inline constexpr uint16_t PatternPersistence = 104;
inline constexpr uint16_t PatternDefineID = 105;
inline constexpr uint16_t SourceHeight = 107;
inline constexpr uint16_t SourceWidth = 108;
inline constexpr uint16_t StartLine = 109;
inline constexpr uint16_t PadBytesMultiple = 110;
inline constexpr uint16_t CommentData = 129;
inline constexpr uint16_t DataOrg = 130;
inline constexpr uint16_t Measure = 134;
inline constexpr uint16_t SourceType = 136;
inline constexpr uint16_t UnitsPerMeasure = 137;
inline constexpr uint16_t ErrorReport = 143;
} // namespace XlAttr

namespace XlOp {
inline constexpr uint8_t BeginSession = 0x41;
inline constexpr uint8_t EndSession = 0x42;
inline constexpr uint8_t BeginPage = 0x43;
inline constexpr uint8_t EndPage = 0x44;
inline constexpr uint8_t Comment = 0x47;
inline constexpr uint8_t OpenDataSource = 0x48;
inline constexpr uint8_t CloseDataSource = 0x49;
inline constexpr uint8_t PopGS = 0x60;
inline constexpr uint8_t PushGS = 0x61;
inline constexpr uint8_t SetClipReplace = 0x62;
inline constexpr uint8_t SetBrushSource = 0x63;
inline constexpr uint8_t SetClipRectangle = 0x68;
inline constexpr uint8_t SetClipToPage = 0x69;
inline constexpr uint8_t SetColorSpace = 0x6A;
inline constexpr uint8_t SetCursor = 0x6B;
inline constexpr uint8_t SetFillMode = 0x6E;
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
inline constexpr uint8_t SetClipMode = 0x7F;
inline constexpr uint8_t CloseSubPath = 0x84;
inline constexpr uint8_t NewPath = 0x85;
inline constexpr uint8_t PaintPath = 0x86;
inline constexpr uint8_t BezierPath = 0x93;
inline constexpr uint8_t BezierRelPath = 0x95;
inline constexpr uint8_t Ellipse = 0x98;
inline constexpr uint8_t LinePath = 0x9B;
inline constexpr uint8_t LineRelPath = 0x9D;
inline constexpr uint8_t Rectangle = 0xA0;
inline constexpr uint8_t BeginRastPattern = 0xB3;
inline constexpr uint8_t ReadRastPattern = 0xB4;
inline constexpr uint8_t EndRastPattern = 0xB5;
inline constexpr uint8_t PassThrough = 0xBF;
} // namespace XlOp

} // namespace Qvpf
