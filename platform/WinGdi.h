// Win32 GDI for applications: device contexts of printers and of bitmaps, drawing objects,
// lines, paths, fills, text, bitmaps, blends and gradients, clipping, print jobs and escapes.
//
// Emulation notes:
// - A printer DC (CreateDCW) runs the printer's core driver: for a Unidrv printer the machine's
//   Unidrv stand-in loads the rendering plug-in named in the driver's OEM .ini file and hands it
//   every drawing call as the graphics engine does (platform/WinDdi.h). Printers of other core
//   drivers give no DC (ERROR_NOT_SUPPORTED).
// - A memory DC (CreateCompatibleDC) draws on the bitmap selected into it through the engine
//   services (platform/WinEng.h); GetDC(null) gives a screen DC that serves font enumeration and
//   metrics only.
// - Coordinates are converted to device pixels by the map mode (MM_TEXT, MM_LOMETRIC,
//   MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC) and rounded
//   to whole pixels, as GDI's compatible graphics mode does. There is no world transform.
// - Fonts: the TrueType fonts of the machine's font folder (C:\Windows\Fonts, filled from the
//   host's DejaVu fonts) and, on a printer DC, the device fonts the driver reports.
// - Regions are unions of rectangles; SelectClipPath turns the path into one at device
//   resolution.
#pragma once

#include "platform/WinTypes.h"

// Every GDI handle converts to HGDIOBJ, as on Windows.
using HGDIOBJ = void*;
struct HPEN__;
using HPEN = HPEN__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HPALETTE__;
using HPALETTE = HPALETTE__*;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}
constexpr BYTE GetRValue(COLORREF c)
{
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))

// GetDeviceCaps indices.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define SHADEBLENDCAPS 45
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115

// TECHNOLOGY answers.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

// Map modes.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_GUI_FONT 17
// A solid brush whose colour is the DC's own (SetDCBrushColor) wherever it is selected.
#define DC_BRUSH 18

// Pens.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Brushes.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

struct LOGBRUSH
{
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch; // hatch style, or a packed DIB for BS_DIBPATTERNPT
};
static_assert(sizeof(LOGBRUSH) == 16);

// Background modes, polygon fill modes, raster operations of pens.
#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Raster operations of blits (the ROP3 in bits 16 to 23).
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

// Stretch modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// Text alignment and ExtTextOutW options.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010

// Fonts.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_DEVICE_PRECIS 5
#define OUT_TT_PRECIS 4
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
#define NTM_PS_OPENTYPE 0x00020000 // NEWTEXTMETRICW.ntmFlags: a PostScript OpenType font
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define LF_FULLFACESIZE 64

struct TEXTMETRICW
{
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily; // bit 0 set: variable pitch (as GDI answers it)
    BYTE tmCharSet;
};
struct NEWTEXTMETRICW : TEXTMETRICW
{
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
struct ENUMLOGFONTW
{
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
};
static_assert(sizeof(TEXTMETRICW) == 60);
static_assert(sizeof(NEWTEXTMETRICW) == 76);
static_assert(sizeof(ENUMLOGFONTW) == 284);

// Called once for each family (null family name) or each style of the named family; the
// LOGFONTW is an ENUMLOGFONTW and the TEXTMETRICW a NEWTEXTMETRICW for TrueType fonts. A zero
// answer stops the enumeration, which then answers it.
using FONTENUMPROCW = int(CALLBACK*)(const LOGFONTW* logFont, const TEXTMETRICW* metric,
                                     DWORD fontType, LPARAM lParam);

struct FONTSIGNATURE
{
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};
struct CHARSETINFO
{
    UINT ciCharset;
    UINT ciACP;
    FONTSIGNATURE fs;
};
static_assert(sizeof(CHARSETINFO) == 32);
#define TCI_SRCCHARSET 1
#define TCI_SRCCODEPAGE 2
#define TCI_SRCFONTSIG 3

// Bitmaps.
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define BI_JPEG 4
#define BI_PNG 5
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

struct BITMAPINFOHEADER
{
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // negative: rows top down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD
{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
// The header, then the colour table (biClrUsed entries, or 2^biBitCount up to 8 bits; the three
// masks for BI_BITFIELDS).
struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Blends and gradients.
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01
struct BLENDFUNCTION
{
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
using COLOR16 = USHORT;
struct TRIVERTEX
{
    LONG x;
    LONG y;
    COLOR16 Red; // 0 to 0xFF00
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
};
struct GRADIENT_TRIANGLE
{
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
};
struct GRADIENT_RECT
{
    ULONG UpperLeft;
    ULONG LowerRight;
};
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001
#define GRADIENT_FILL_TRIANGLE 0x00000002
static_assert(sizeof(BLENDFUNCTION) == 4);
static_assert(sizeof(TRIVERTEX) == 16);

// Colour adjustment of stretched blits (passed to the driver as it is).
struct COLORADJUSTMENT
{
    WORD caSize;
    WORD caFlags;
    WORD caIlluminantIndex;
    WORD caRedGamma;
    WORD caGreenGamma;
    WORD caBlueGamma;
    WORD caReferenceBlack;
    WORD caReferenceWhite;
    SHORT caContrast;
    SHORT caBrightness;
    SHORT caColorfulness;
    SHORT caRedGreenTint;
};
static_assert(sizeof(COLORADJUSTMENT) == 24);

// Regions.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Print jobs and escapes.
#define SP_ERROR (-1)
#define QUERYESCSUPPORT 8
struct DOCINFOW
{
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;   // a file the job goes to instead of the printer's port
    LPCWSTR lpszDatatype; // "RAW" (the default, also for null) or "emf"
    DWORD fwType;
};
static_assert(sizeof(DOCINFOW) == 40);

extern "C" {

// Device contexts. CreateDCW: driver null or "WINSPOOL", device the printer name, port ignored,
// DEVMODE merged into the printer's (null: the user's or the printer's default). Null with the
// last error set when the printer, its driver or its plug-in cannot be used.
HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devMode);
// An information context on the printer: device capabilities and escapes, no document.
HDC WINAPI CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devMode);
// A memory DC holding a 1 x 1 monochrome bitmap until another bitmap is selected; the DC given
// is ignored (every memory DC draws through the engine).
HDC WINAPI CreateCompatibleDC(HDC dc);
// A printer DC in a document aborts it first; its driver is unloaded with the DC.
BOOL WINAPI DeleteDC(HDC dc);
// Applies a new DEVMODE to a printer DC between pages (the driver's device is made anew);
// null when a page is open or the DEVMODE is refused.
HDC WINAPI ResetDCW(HDC dc, const DEVMODEW* devMode);
int WINAPI GetDeviceCaps(HDC dc, int index);

// DeviceCapabilitiesW's indexes.
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
#define DC_MEDIATYPENAMES 34
#define DC_MEDIATYPES 35
// What the printer's driver answers for one index (the core's answer, changed by its UI plug-in
// when the driver has one): -1 with the last error when the printer, its plug-in or the DEVMODE
// is refused, and for an index the driver does not answer. The DEVMODE's own sizes bound what is
// read of it.
extern "C" int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability,
                                          LPWSTR pOutput, const DEVMODEW* pDevMode);

// Print jobs: StartDocW answers the job id (SP_ERROR on failure); the others a positive value or
// SP_ERROR. AbortDoc tells the driver to discard the job and removes it from the spooler.
int WINAPI StartDocW(HDC dc, const DOCINFOW* docInfo);
int WINAPI EndDoc(HDC dc);
int WINAPI StartPage(HDC dc);
int WINAPI EndPage(HDC dc);
int WINAPI AbortDoc(HDC dc);
// The driver's escape on a printer DC (0 when it has none); 0 on other DCs.
int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);

// Objects. DeleteObject fails for an object still selected into a DC and for stock objects
// (which stay as they are). SelectObject of a region is SelectClipRgn and answers its result.
HGDIOBJ WINAPI GetStockObject(int index);
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
// Width 0: a cosmetic pen one pixel wide; else a geometric pen of that width in logical units,
// with round ends and joins and, as GDI draws it, solid when wider than 1.
HPEN WINAPI CreatePen(int style, int width, COLORREF color);
// PS_COSMETIC (width 1, BS_SOLID) or PS_GEOMETRIC with end, join and user style
// (PS_USERSTYLE: styleCount lengths in logical units, at most 16).
HPEN WINAPI ExtCreatePen(DWORD penStyle, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                         const DWORD* style);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color);
// From a bitmap (its bits are copied; 1-bit patterns take the text and background colours).
HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap);
// From a packed DIB (BITMAPINFO, colour table, bits); usage DIB_RGB_COLORS.
HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* logFont);
// Device-independent bitmaps: planes 1 and 1, 4, 8, 16, 24 or 32 bits per pixel, rows bottom up
// of whole WORDs (CreateBitmap) or as the DIB header says (CreateDIBSection, which gives the bits'
// address and keeps the colour table).
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                            const void* bits);
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset);

// Regions and clipping, in logical units of the DC when selected.
HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
int WINAPI CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
// A copy of the region (device units) becomes the clip; null removes it.
int WINAPI SelectClipRgn(HDC dc, HRGN region);
int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// The closed path, filled by the polygon fill mode, combined with the clip by mode (RGN_*).
BOOL WINAPI SelectClipPath(HDC dc, int mode);

// Coordinates.
int WINAPI SetMapMode(HDC dc, int mode);
BOOL WINAPI SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL WINAPI SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL WINAPI SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL WINAPI LPtoDP(HDC dc, POINT* points, int count);

// Attributes; each answers the previous value (0, or CLR_INVALID for colours, on failure).
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
int WINAPI SetBkMode(HDC dc, int mode);
int WINAPI SetROP2(HDC dc, int rop2);
int WINAPI SetPolyFillMode(HDC dc, int mode);
UINT WINAPI SetTextAlign(HDC dc, UINT align);
int WINAPI SetStretchBltMode(HDC dc, int mode);
BOOL WINAPI SetBrushOrgEx(HDC dc, int x, int y, POINT* previous);
// The colour DC_BRUSH paints with on this DC (white at first).
COLORREF WINAPI SetDCBrushColor(HDC dc, COLORREF color);

// Lines, shapes and paths. Between BeginPath and EndPath the drawing calls add to the DC's
// path instead of drawing.
BOOL WINAPI MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL WINAPI LineTo(HDC dc, int x, int y);
BOOL WINAPI Polyline(HDC dc, const POINT* points, int count);
BOOL WINAPI Polygon(HDC dc, const POINT* points, int count);
// 1 + 3n points from the first; PolyBezierTo: 3n points from the current position.
BOOL WINAPI PolyBezier(HDC dc, const POINT* points, DWORD count);
BOOL WINAPI PolyBezierTo(HDC dc, const POINT* points, DWORD count);
BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL WINAPI BeginPath(HDC dc);
BOOL WINAPI EndPath(HDC dc);
BOOL WINAPI CloseFigure(HDC dc);
BOOL WINAPI AbortPath(HDC dc);
BOOL WINAPI StrokePath(HDC dc);
BOOL WINAPI FillPath(HDC dc);
BOOL WINAPI StrokeAndFillPath(HDC dc);
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// Text.
BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
// dx: the advance of each character in logical units (null: the font's).
BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                        UINT count, const INT* dx);
BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
BOOL WINAPI GetTextMetricsW(HDC dc, TEXTMETRICW* metric);
int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam);
// Graphics modes: GM_ADVANCED is kept for the DC and answered back; the previous mode, 0 (last
// error ERROR_INVALID_PARAMETER) for another value, no DC, or GM_COMPATIBLE while a world
// transform other than the identity is set.
int WINAPI SetGraphicsMode(HDC dc, int mode);
int WINAPI GetGraphicsMode(HDC dc);
BOOL WINAPI TranslateCharsetInfo(DWORD* source, CHARSETINFO* info, DWORD flags);

// Bitmaps. The source DC of a blit is a memory DC; rop is a ROP3 in its high word.
BOOL WINAPI BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource,
                   int ySource, DWORD rop);
BOOL WINAPI StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource,
                       int ySource, int widthSource, int heightSource, DWORD rop);
// Answers the number of rows drawn (0 on failure); BI_RGB and BI_BITFIELDS, DIB_RGB_COLORS.
int WINAPI StretchDIBits(HDC dc, int x, int y, int width, int height, int xSource, int ySource,
                         int widthSource, int heightSource, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop);
// The source rectangle mapped onto the parallelogram of three points (top left, top right,
// bottom left); no mask.
BOOL WINAPI PlgBlt(HDC dc, const POINT* points, HDC source, int xSource, int ySource, int width,
                   int height, HBITMAP mask, int xMask, int yMask);
BOOL WINAPI GdiAlphaBlend(HDC dc, int x, int y, int width, int height, HDC source, int xSource,
                          int ySource, int widthSource, int heightSource, BLENDFUNCTION blend);
BOOL WINAPI GdiTransparentBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource,
                              int ySource, int widthSource, int heightSource, UINT transparent);
BOOL WINAPI GdiGradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, PVOID mesh,
                            ULONG meshCount, ULONG mode);

} // extern "C"

// The msimg32 names of the three.
inline BOOL AlphaBlend(HDC dc, int x, int y, int width, int height, HDC source, int xSource,
                       int ySource, int widthSource, int heightSource, BLENDFUNCTION blend)
{
    return GdiAlphaBlend(dc, x, y, width, height, source, xSource, ySource, widthSource,
                         heightSource, blend);
}
inline BOOL TransparentBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource,
                           int ySource, int widthSource, int heightSource, UINT transparent)
{
    return GdiTransparentBlt(dc, x, y, width, height, source, xSource, ySource, widthSource,
                             heightSource, transparent);
}
inline BOOL GradientFill(HDC dc, TRIVERTEX* vertices, ULONG vertexCount, PVOID mesh,
                         ULONG meshCount, ULONG mode)
{
    return GdiGradientFill(dc, vertices, vertexCount, mesh, meshCount, mode);
}

// Screen and memory DCs of the window system (platform/WinUser.h's painting), and objects read
// back.
struct BITMAP
{
    LONG bmType; // 0
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes; // bytes of a row, a whole number of WORDs
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits; // a DIB section's bits, else null
};
static_assert(sizeof(BITMAP) == 32);
// GetObjectW of a DIB section with room for it: the bitmap, and the header of its bits (a
// positive height for rows bottom up, as bmBits holds them).
struct DIBSECTION
{
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};
static_assert(sizeof(DIBSECTION) == 104);
struct LOGPEN
{
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};
static_assert(sizeof(LOGPEN) == 16);

extern "C" {

// A bitmap of the DC's format: 32 bits for a screen or window DC, the selected bitmap's for a
// memory DC (a fresh one's 1 x 1 monochrome: the bitmap is monochrome), 24 bits for a printer DC.
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
// The object's description: BITMAP, LOGBRUSH, LOGPEN, LOGFONTW (the size given, at most the
// structure's); with a null buffer the size wanted. 0 for an unknown handle.
int WINAPI GetObjectW(HANDLE object, int size, LPVOID buffer);
COLORREF WINAPI GetTextColor(HDC dc);
COLORREF WINAPI GetBkColor(HDC dc);
int WINAPI GetBkMode(HDC dc);

} // extern "C"

// Palettes. The screen is true colour: a palette selected into a DC changes no pixel, and
// RealizePalette maps no entry.
struct PALETTEENTRY
{
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
struct LOGPALETTE
{
    WORD palVersion; // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
static_assert(sizeof(LOGPALETTE) == 8);
#define DEFAULT_PALETTE 15

extern "C" {

// Rows of a bitmap to or from DIB bits at 24 or 32 bits (SetDIBits also takes the other depths
// GDI reads): lines rows from start, counted from the DIB's first row in its own order (the bottom
// one for a positive height). They answer the rows copied; 0 on failure. GetDIBits with null bits
// and a biBitCount of 0 fills in the header of the bitmap's own format.
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                     UINT usage);
int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits,
                     const BITMAPINFO* info, UINT usage);
// 1 to 256 entries (ERROR_INVALID_PARAMETER otherwise); DeleteObject frees it.
HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
// The palette selected before (the stock DEFAULT_PALETTE at first).
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
UINT WINAPI RealizePalette(HDC hdc);
UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries);

} // extern "C"

// Paths read back.
#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06
#define ERROR_CAN_NOT_COMPLETE 1003

extern "C" {

// The path EndPath closed, in logical units: each figure's start (PT_MOVETO), then its lines and
// Béziers, PT_CLOSEFIGURE on the last point of a closed figure. Text in a path (TextOutW,
// DrawTextW) is its TrueType glyphs' closed outlines; a device font adds nothing. count 0 answers
// the number of points; -1 with ERROR_CAN_NOT_COMPLETE without a closed path,
// ERROR_INVALID_PARAMETER for a buffer too short.
int WINAPI GetPath(HDC hdc, POINT* apt, BYTE* aj, int cpt);

} // extern "C"

// The world transform of GM_ADVANCED: logical points go through it before the map mode
// (x' = x * eM11 + y * eM21 + eDx, y' = x * eM12 + y * eM22 + eDy), once set. Everything drawn
// goes through it: a turned rectangle or blit lands as a parallelogram, an ellipse and text (with
// its bars and background) turn with it, and LPtoDP and GetPath answer through it. Rectangle
// gradients alone keep the device's axes: only their corners move.
struct XFORM
{
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
    FLOAT eDx;
    FLOAT eDy;
};
static_assert(sizeof(XFORM) == 24);
#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

extern "C" {

// FALSE unless the DC is in GM_ADVANCED (SetGraphicsMode), and for a transform that cannot be
// inverted.
BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf);
BOOL WINAPI GetWorldTransform(HDC hdc, XFORM* lpxf);
// MWT_LEFTMULTIPLY: the given one first, then the current; MWT_RIGHTMULTIPLY the other way.
BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode);
// The first applied, then the second.
BOOL WINAPI CombineTransform(XFORM* lpxfOut, const XFORM* lpxf1, const XFORM* lpxf2);

} // extern "C"
