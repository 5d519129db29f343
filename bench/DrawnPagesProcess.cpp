// Drawn pages through rendplug.dll as a whole process, on the machine that QVPF_MACHINE_ROOT
// names (the sample printer installed when the machine lacks it), for bench/drawn_pages.sh to set
// beside Ghostscript's pxlcolor on the same pages:
//   photo BITS   a 2100 x 1500 photograph at 300 dpi (7 x 5 inches) on one A4 page, its pixels
//                read from the file BITS as the application holds them: a 24-bit DIB's bits
//   greek PAGES  pages of 10-point Greek text in DejaVu Sans, sent as downloaded outlines
//   --bits BITS  writes the photograph's pixels
//   --ps photo BITS FILE | --ps greek PAGES FILE  writes Ghostscript's copy of the pages
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

namespace {

constexpr int kPhotoWidth = 2100, kPhotoHeight = 1500;
constexpr int kLines = 60, kLetters = 90; // a page of text: 60 lines 12 points apart
constexpr int kDpi = 600;

// A photograph's worth of detail: smooth light over the frame, edges and fine grain; as a
// bottom-up 24-bit DIB holds it (blue, green, red; its rows need no padding).
static_assert(kPhotoWidth * 3 % 4 == 0);
std::vector<uint8_t> MakePhotoBits()
{
    std::vector<uint8_t> bits(size_t{3} * kPhotoWidth * kPhotoHeight);
    uint32_t seed = 89;
    for (int y = 0; y < kPhotoHeight; ++y) {
        for (int x = 0; x < kPhotoWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 27) - 16;
            const double u = x / 300.0, v = y / 300.0;
            const double light = 0.5 + 0.5 * std::sin(u * 1.7 + std::cos(v * 2.3));
            const bool edge = std::fmod(u * u + v * 1.3, 1.0) < 0.5;
            const int base[3] = {static_cast<int>(200 * light) + (edge ? 40 : 0),
                                 static_cast<int>(150 * light + 60 * std::sin(v)),
                                 static_cast<int>(90 + 120 * (1 - light)) - (edge ? 30 : 0)};
            for (int c = 0; c < 3; ++c)
                bits[3 * (size_t{kPhotoWidth} * (kPhotoHeight - 1 - y) + x) + 2 - c] =
                    static_cast<uint8_t>(std::clamp(base[c] + grain, 0, 255));
        }
    }
    return bits;
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

// The photograph's pixels from the file; empty when it is not whole.
std::vector<uint8_t> PhotoBits(const char* path)
{
    std::vector<uint8_t> rgb(size_t{3} * kPhotoWidth * kPhotoHeight);
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr)
        return {};
    const bool whole = std::fread(rgb.data(), 1, rgb.size(), in) == rgb.size();
    std::fclose(in);
    return whole ? rgb : std::vector<uint8_t>{};
}

// Greek words of two to nine letters, a line of about kLetters; final sigma at a word's end.
std::u16string GreekLine(uint32_t& seed)
{
    std::u16string line;
    while (line.size() < kLetters) {
        seed = seed * 1664525u + 1013904223u;
        const int length = 2 + static_cast<int>((seed >> 24) % 8);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            char16_t letter = static_cast<char16_t>(0x03B1 + (seed >> 24) % 25);
            if (letter == 0x03C2 && i != length - 1)
                letter = 0x03C3;
            if (i == 0 && (seed & 0x100) != 0 && letter != 0x03C2)
                letter = static_cast<char16_t>(letter - 0x20);
            line += letter;
        }
        line += (seed & 0x7000) == 0 ? u", " : u" ";
    }
    return line;
}

bool PrintPages(HDC dc, const char* photoFile, int pages)
{
    const bool photo = photoFile != nullptr;
    DOCINFOW info{sizeof(DOCINFOW), photo ? u"Photograph" : u"Greek text", nullptr, nullptr, 0};
    if (StartDocW(dc, &info) <= 0)
        return false;
    std::vector<uint8_t> bits;
    HFONT font = nullptr;
    if (photo) {
        bits = PhotoBits(photoFile);
        if (bits.empty())
            return false;
    } else {
        LOGFONTW logFont{};
        logFont.lfHeight = -10 * kDpi / 72;
        logFont.lfWeight = FW_NORMAL;
        logFont.lfCharSet = DEFAULT_CHARSET;
        std::u16string(u"DejaVu Sans").copy(logFont.lfFaceName, 11);
        font = CreateFontIndirectW(&logFont);
        if (font == nullptr)
            return false;
    }
    uint32_t seed = 7;
    bool ok = true;
    for (int page = 0; ok && page < pages; ++page) {
        ok = StartPage(dc) > 0;
        if (ok && photo) {
            BITMAPINFO bmi{};
            bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bmi.bmiHeader.biWidth = kPhotoWidth;
            bmi.bmiHeader.biHeight = kPhotoHeight;
            bmi.bmiHeader.biPlanes = 1;
            bmi.bmiHeader.biBitCount = 24;
            bmi.bmiHeader.biCompression = BI_RGB;
            ok = StretchDIBits(dc, kDpi, kDpi, kPhotoWidth * kDpi / 300, kPhotoHeight * kDpi / 300,
                               0, 0, kPhotoWidth, kPhotoHeight, bits.data(), &bmi, DIB_RGB_COLORS,
                               SRCCOPY) != 0;
        } else if (ok) {
            HGDIOBJ old = SelectObject(dc, font);
            for (int i = 0; ok && i < kLines; ++i) {
                const std::u16string line = GreekLine(seed);
                ok = ExtTextOutW(dc, kDpi / 2, kDpi / 2 + i * 12 * kDpi / 72, 0, nullptr,
                                 line.c_str(), static_cast<UINT>(line.size()), nullptr) != 0;
            }
            SelectObject(dc, old);
        }
        ok = ok && EndPage(dc) > 0;
    }
    if (font != nullptr)
        DeleteObject(font);
    return EndDoc(dc) > 0 && ok;
}

// The same pages for Ghostscript: the photograph's pixels after the image operator, the text in
// DejaVu Sans re-encoded for ISO 8859-7.
bool WritePostScript(const char* photoFile, int pages, const char* path)
{
    const bool photo = photoFile != nullptr;
    std::vector<uint8_t> rgb = photo ? PhotoBits(photoFile) : std::vector<uint8_t>{};
    if (photo && rgb.empty())
        return false;
    // Red first; the rows stay bottom up, as the image matrix says.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        std::swap(rgb[i], rgb[i + 2]);
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return false;
    std::fprintf(out, "%%!PS\n<< /PageSize [595 842] >> setpagedevice\n");
    if (photo) {
        // The top of the page is 842 points; the image's top 72 points below it.
        std::fprintf(out,
                     "gsave 72 %d translate %d %d scale /DeviceRGB setcolorspace\n"
                     "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [0 1 0 1 "
                     "0 1] /ImageMatrix [%d 0 0 %d 0 0] /DataSource currentfile >> image\n",
                     842 - 72 - kPhotoHeight * 72 / 300, kPhotoWidth * 72 / 300,
                     kPhotoHeight * 72 / 300, kPhotoWidth, kPhotoHeight, kPhotoWidth, kPhotoHeight);
        std::fwrite(rgb.data(), 1, rgb.size(), out);
        std::fprintf(out, "\ngrestore showpage\n");
        return std::fclose(out) == 0;
    }
    static const char* const kNames[] = {
        "alpha", "beta",   "gamma",   "delta", "epsilon", "zeta",    "eta",  "theta", "iota",
        "kappa", "lambda", "mu",      "nu",    "xi",      "omicron", "pi",   "rho",   "sigma1",
        "sigma", "tau",    "upsilon", "phi",   "chi",     "psi",     "omega"};
    static const char* const kCapitals[] = {
        "Alpha", "Beta",   "Gamma",   "Delta", "Epsilon", "Zeta",    "Eta",  "Theta", "Iota",
        "Kappa", "Lambda", "Mu",      "Nu",    "Xi",      "Omicron", "Pi",   "Rho",   "",
        "Sigma", "Tau",    "Upsilon", "Phi",   "Chi",     "Psi",     "Omega"};
    std::fprintf(out, "/DejaVuSans findfont dup length dict begin { 1 index /FID ne { def } { pop "
                      "pop } ifelse } forall /Encoding 256 array ");
    std::fprintf(out, "0 1 255 { 1 index exch /.notdef put } for dup 32 /space put dup 44 /comma "
                      "put\n");
    for (int i = 0; i < 25; ++i) {
        std::fprintf(out, "dup %d /%s put ", 0xE1 + i, kNames[i]);
        if (kCapitals[i][0] != '\0')
            std::fprintf(out, "dup %d /%s put\n", 0xC1 + i, kCapitals[i]);
    }
    std::fprintf(out, "def currentdict end /GreekSans exch definefont pop\n"
                      "/GreekSans findfont 10 scalefont setfont\n");
    uint32_t seed = 7;
    for (int page = 0; page < pages; ++page) {
        for (int i = 0; i < kLines; ++i) {
            const std::u16string line = GreekLine(seed);
            std::fprintf(out, "36 %d moveto <", 842 - 36 - i * 12);
            for (char16_t c : line)
                std::fprintf(out, "%02X", c == u' ' ? 0x20 : c == u',' ? 0x2C : c - 0x0390 + 0xC0);
            std::fprintf(out, "> show\n");
        }
        std::fprintf(out, "showpage\n");
    }
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const auto is = [&](int i, const char* word) {
        return argc > i && std::strcmp(argv[i], word) == 0;
    };
    if (argc == 3 && is(1, "--bits"))
        return WriteFile(argv[2], MakePhotoBits()) ? 0 : 1;
    if (argc == 5 && is(1, "--ps"))
        return WritePostScript(is(2, "photo") ? argv[3] : nullptr,
                               is(2, "photo") ? 1 : std::atoi(argv[3]), argv[4])
                   ? 0
                   : 1;
    const char* photo = argc == 3 && is(1, "photo") ? argv[2] : nullptr;
    const int pages = photo != nullptr ? 1 : argc == 3 && is(1, "greek") ? std::atoi(argv[2]) : 0;
    if (pages < 1) {
        std::fprintf(
            stderr,
            "usage: %s photo BITS | greek PAGES | --bits BITS | --ps photo BITS FILE | --ps "
            "greek PAGES FILE\n",
            argv[0]);
        return 2;
    }
    std::u16string printer(QvSample::kPrinterName);
    HANDLE handle = nullptr;
    if (OpenPrinterW(printer.data(), &handle, nullptr))
        ClosePrinter(handle);
    else if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS ||
             QvEmu::InitializePrinter(printer) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot install the sample printer\n");
        return 1;
    }
    HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, nullptr);
    if (dc == nullptr) {
        std::fprintf(stderr, "no device context (%u)\n", static_cast<unsigned>(GetLastError()));
        return 1;
    }
    const bool printed = PrintPages(dc, photo, pages);
    DeleteDC(dc);
    if (!printed) {
        std::fprintf(stderr, "the job failed\n");
        return 1;
    }
    return 0;
}
