// The cover page's page frames.
#include "ui/fax/FaxCoverSheetInjection.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace Qvpf {

namespace {

// Writes the bytes that open and close the fax cover page, as PostScript text lines or as PCL XL
// binary operators, into the caller's buffer. MakeFaxCoverSheetInjection picks the class by the
// kind of page description. Begin belongs before the page's drawing and End after it, since End
// closes what Begin opened: restore answers save, and PopGS answers PushGS. The classes hold no
// state between the two calls.
constexpr size_t kLineBytes = 260;

// PCL XL: a ubyte attribute value, its attribute id, and the operators used.
constexpr BYTE kUbyte = 0xC0;
constexpr BYTE kAttrId = 0xF8;
constexpr BYTE kOrientation = 0x28;
constexpr BYTE kMediaSize = 0x25;
constexpr BYTE kMediaSource = 0x26;
constexpr BYTE kBeginPage = 0x43;
constexpr BYTE kEndPage = 0x44;
constexpr BYTE kPopGS = 0x60;
constexpr BYTE kPushGS = 0x61;
constexpr BYTE kPortrait = 0;
constexpr BYTE kMediaLetter = 0;
constexpr BYTE kMediaA4 = 2;
constexpr BYTE kMediaSourceDefault = 1;

// One line, built in its 260-byte buffer, ended by carriage return and line feed.
[[gnu::format(printf, 2, 3)]] void AppendLine(PdlBuffer& out, const char* format, ...)
{
    char line[kLineBytes] = {};
    va_list args;
    va_start(args, format);
    // vsnprintf answers the full length even when it cuts the text, so the append below is held to
    // the 259 characters that fit beside the NUL.
    const int n = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n > 0)
        (void)AppendPdlBuffer(out, std::string_view(line, std::min<size_t>(n, sizeof(line) - 1)));
    (void)AppendPdlBuffer(out, std::string_view("\r\n"));
}

} // namespace

int32_t MicronsToPoints(int32_t microns)
{
    const float inches = static_cast<float>(microns) / 1000.0f / 25.4f;
    // Adding 0.5 before the cast rounds a positive size to the nearest point: 210000 gives 595.28
    // and so 595, 297000 gives 841.89 and so 842.
    return static_cast<int32_t>(static_cast<double>(inches) * 72.0 + 0.5);
}

void CDFaxCoverSheetInjection_PS::Begin(const std::string&, FaxPaperSize paper,
                                        FaxResolution resolution, PdlBuffer& out)
{
    const int32_t width = MicronsToPoints(paper.width);
    const int32_t height = MicronsToPoints(paper.height);
    AppendLine(out, "%%%%DFax Cover Sheet");
    AppendLine(out, "save");
    // Has to come before the translate and scale lines, because setpagedevice resets the
    // transformation matrix.
    AppendLine(out, "<</PageSize [%d %d]>>setpagedevice", width, height);
    // Moves the origin to the top edge; the negative y scale after it makes y grow downwards.
    AppendLine(out, "0 %d translate", height);
    AppendLine(out, "%.2f %.2f scale", 1.0, -1.0);
    // One unit becomes one dot: 72 / 600 gives 0.12. Both resolutions have to be non-zero.
    AppendLine(out, "%.2f %.2f scale", 72.0 / resolution.x, 72.0 / resolution.y);
}

void CDFaxCoverSheetInjection_PS::End(PdlBuffer& out)
{
    AppendLine(out, "showpage");
    AppendLine(out, "restore");
}

void CDFaxCoverSheetInjection_PCL::Begin(const std::string& paperName, FaxPaperSize, FaxResolution,
                                         PdlBuffer& out)
{
    const BYTE orientation[] = {kUbyte, kPortrait, kAttrId, kOrientation};
    (void)AppendPdlBuffer(out, orientation);
    if (paperName != "A4" && paperName != "Letter")
        return;
    // In PCL XL a value stands before its attribute id, and the attributes before the operator
    // that uses them, so this order is fixed.
    const BYTE page[] = {kUbyte,     paperName == "A4" ? kMediaA4 : kMediaLetter,
                         kAttrId,    kMediaSize,
                         kUbyte,     kMediaSourceDefault,
                         kAttrId,    kMediaSource,
                         kBeginPage, kPushGS};
    (void)AppendPdlBuffer(out, page);
}

void CDFaxCoverSheetInjection_PCL::End(PdlBuffer& out)
{
    // The reverse of Begin's order: the graphics state was pushed inside the page, so it is popped
    // before the page ends.
    const BYTE close[] = {kPopGS, kEndPage};
    (void)AppendPdlBuffer(out, close);
}

std::unique_ptr<IDFaxCoverSheetInjection> MakeFaxCoverSheetInjection(const std::string& pdlKind)
{
    if (pdlKind == "PS")
        return std::make_unique<CDFaxCoverSheetInjection_PS>();
    if (pdlKind == "PCL")
        return std::make_unique<CDFaxCoverSheetInjection_PCL>();
    return nullptr;
}

} // namespace Qvpf
