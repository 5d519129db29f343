// rendhost's report of the render device.
#include "tools/rendhost/RenderDeviceReport.h"

#include <cstdio>
#include <memory>
#include <string>

#include "core/util/TextConvert.h"
#include "render/base/RmPdev.h"
#include "render/base/COemPDEV.h"
#include "render/device/DeviceFonts.h"
#include "render/base/DocumentInfoUni.h"
#include "render/base/RenderBridge.h"
#include "render/device/RenderPaper.h"

namespace QvRendhost {

namespace {

using namespace Qvpf;

std::string Narrow(std::u16string_view text)
{
    // The callers pass whole fixed-size arrays, so the text is cut at the first zero. Without a
    // zero, find gives npos and the full array is taken.
    return WideToUtf8(std::u16string(text.substr(0, text.find(u'\0'))));
}

void ShowPaper(const char* label, const RmPaperRecord& r)
{
    auto mm = [](uint32_t units) { return PaperUnitsToTenthsMm(units); };
    // An empty paper option prints as "-" and a record without a paper object as -1. Sizes go
    // through `mm`, which gives tenths of a millimetre: 2100 stands for 210 mm.
    std::printf("  %s paper: form \"%s\", option %s, %d x %d (0.1 mm), printable (%d,%d)-(%d,%d)"
                "%s%s, paper object %d\n",
                label, Narrow({r.formName, std::size(r.formName)}).c_str(),
                r.paperOption[0] != 0 ? r.paperOption : "-", mm(r.paperWidth), mm(r.paperHeight),
                mm(r.printableLeft), mm(r.printableTop), mm(r.printableRight),
                mm(r.printableBottom), r.landscape != 0 ? ", landscape" : "",
                r.substitute != 0 ? ", chosen by size" : "",
                r.paperObject ? r.paperObject->key : -1);
}

// The block with its escape and line ends shown, one line of the block a line.
void ShowBlock(const BYTE* bytes, DWORD length)
{
    std::string line;
    // A line feed closes the output line, so ESC, "%-12345X@PJL", CR, LF prints as
    // "<ESC>%-12345X@PJL<CR><LF>". Other bytes are added unchanged.
    for (DWORD i = 0; i < length; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '\x1B')
            line += "<ESC>";
        else if (c == '\r')
            line += "<CR>";
        else if (c == '\n') {
            std::printf("    %s<LF>\n", line.c_str());
            line.clear();
        } else
            line += c;
    }
    // Text after the last line feed is still shown, without the <LF> mark.
    if (!line.empty())
        std::printf("    %s\n", line.c_str());
}

} // namespace

void ShowRenderDevice(const std::function<std::string(const EnabledDeviceUse&)>& enable)
{
    std::printf("The render device of one EnablePDEV (sample defaults)\n");
    // The device exists just while the callback runs, so all that reads it is done inside. What
    // comes back is the reason for a failure, or an empty string.
    const std::string failed =
        enable([](COemPDEVBase* base, const GDIINFO& gdi, const DEVINFO& dev) {
            // The cast is not checked at run time, so `enable` must hand over a COemPDEVUni. A
            // null base stays null and ends at the validity test below.
            auto* oem = static_cast<COemPDEVUni*>(base);
            RmPdev* pdev = oem != nullptr ? oem->RenderPdev() : nullptr;
            if (!IsValidRmPdev(pdev)) {
                std::printf("  no render device\n");
                return;
            }
            ShowPaper("current", pdev->currentPaper);
            ShowPaper("device", pdev->devicePaper);
            std::printf("  GDIINFO: %u dpi, printable %u x %u pixels (%u x %u mm), sheet %d x %d "
                        "pixels, offset (%d,%d), %u bits per pixel, %u colours, halftone pattern "
                        "%u\n",
                        gdi.ulLogPixelsX, gdi.ulHorzRes, gdi.ulVertRes, gdi.ulHorzSize,
                        gdi.ulVertSize, gdi.szlPhysSize.cx, gdi.szlPhysSize.cy, gdi.ptlPhysOffset.x,
                        gdi.ptlPhysOffset.y, gdi.cBitsPixel, gdi.ulNumColors, gdi.ulHTPatternSize);
            std::printf("  DEVINFO: graphics caps 0x%X, %u device fonts, dither format %u, "
                        "default font \"%s\"\n",
                        dev.flGraphicsCaps, dev.cFonts, dev.iDitherFormat,
                        Narrow({dev.lfDefaultFont.lfFaceName, LF_FACESIZE}).c_str());
            for (uint32_t i = 0; i < pdev->deviceFontCount; ++i)
                std::printf("    font %u: %s\n", i + 1, DescribeDeviceFont(pdev, i).c_str());
            std::printf("  font substitution table:");
            // The table is a run of zero-ended pairs closed by an empty string. For "Arial",
            // "Helvetica" the step is 5 + 9 + 2 = 16 characters, the 2 being the closing zeros,
            // and lands on the next face or on the end.
            const char16_t* at = pdev->fontSubstitutionTable.Get();
            int pairs = 0;
            while (at != nullptr && *at != 0) {
                const std::u16string face(at);
                const std::u16string substitute(at + face.size() + 1);
                std::printf(" %s -> %s;", Narrow(face).c_str(), Narrow(substitute).c_str());
                at += face.size() + substitute.size() + 2;
                ++pairs;
            }
            std::printf(pairs == 0 ? " (empty)\n" : "\n");

            // The job-control block at the start of a job of the sample's defaults.
            oem->SetDocumentInfo(std::make_unique<DocumentInfoUni>());
            BYTE* block = nullptr;
            DWORD length = 0;
            // An answer of 0 means that there is no block to show. Otherwise the block is held for
            // the caller, who gives it back through FreeHeldBuffer once it has been printed.
            if (MakeJobControlBlock(oem, &block, &length, TRUE, 0) == 0) {
                std::printf("  MakeJobControlBlock gives no block\n");
                return;
            }
            std::printf("  MakeJobControlBlock: %u bytes\n", length);
            ShowBlock(block, length);
            FreeHeldBuffer(&block);
        });
    // A reason means that the device could not be enabled; it is printed in place of the details.
    if (!failed.empty())
        std::printf("  %s\n", failed.c_str());
    std::printf("\n");
}

} // namespace QvRendhost
