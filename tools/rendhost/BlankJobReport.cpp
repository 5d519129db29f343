// rendhost's blank-document part.
#include "tools/rendhost/BlankJobReport.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/XlReader.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuMachine.h"

namespace fs = std::filesystem;

namespace {

// The escape byte and line ends made visible.
std::string Visible(const std::string& line)
{
    std::string out;
    for (char c : line) {
        if (c == '\x1B')
            out += "<ESC>";
        else if (c == '\r')
            out += "<CR>";
        else
            out += c;
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Numbers(const QvTest::XlValue* value)
{
    if (value == nullptr)
        return "-";
    std::string out;
    for (double n : value->numbers) {
        char text[32];
        std::snprintf(text, sizeof(text), "%s%g", out.empty() ? "" : " ", n);
        out += text;
    }
    return out;
}

// One line a side of a sheet: its page codes, media and page CTM. A two-sided job's sides pair
// on sheets until the driver leaves a back face empty.
void ShowSheets(const std::string& stream, bool twoSided)
{
    const QvTest::XlStream s = QvTest::ReadXlStream(stream);
    std::string codes;
    std::string line;
    int sheet = 1;
    int side = 0;
    int rotations = 0;
    for (const QvTest::XlOperator& op : s.operators) {
        const std::string name = QvTest::XlOperatorName(op.op);
        if (name == "Comment") {
            const QvTest::XlValue* data = op.Find(129);
            std::string comment;
            if (data != nullptr)
                for (double c : data->numbers)
                    comment += static_cast<char>(c);
            if (comment.rfind("QVPC=", 0) == 0 || comment.rfind("QVDD=", 0) == 0 ||
                comment.rfind("QVSR=", 0) == 0 || comment.rfind("QVCC=", 0) == 0)
                codes += (codes.empty() ? "" : " ") + comment;
            if (twoSided && side == 1 &&
                comment.find("]skip backface of duplex") != std::string::npos) {
                std::printf("  sheet %d back: left empty\n", sheet++);
                side = 0;
            }
        } else if (name == "BeginPage") {
            const QvTest::XlValue* size = op.Find(37);
            line = "media size " +
                   (size != nullptr ? Numbers(size) : "custom " + Numbers(op.Find(47)));
            if (const QvTest::XlValue* source = op.Find(38))
                line += ", source " + Numbers(source);
            rotations = 0;
        } else if (name == "SetPageRotation") {
            line += (rotations++ == 0 ? "; CTM: direction " : ", angle ") + Numbers(op.Find(41));
        } else if (name == "SetPageOrigin") {
            line += ", origin " + Numbers(op.Find(42));
        } else if (name == "SetPageScale") {
            line += ", scale " + Numbers(op.Find(43));
        } else if (name == "EndPage") {
            const char* face = !twoSided ? "" : side == 0 ? " front" : " back";
            std::printf("  sheet %d%s: %s; %s\n", sheet, face, codes.c_str(), line.c_str());
            codes.clear();
            if (!twoSided || ++side == 2) {
                ++sheet;
                side = 0;
            }
        }
    }
    if (side == 1)
        std::printf("  sheet %d back: left empty\n", sheet);
}

} // namespace

bool ShowBlankJob(const fs::path& out)
{
    std::printf("\nA three-page blank A4 document, monochrome, asked for two-sided (DEVMODE long "
                "edge):\n");
    DEVMODEW devmode{};
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmFields = DM_DUPLEX | DM_COLOR;
    devmode.dmDuplex = DMDUP_VERTICAL;
    devmode.dmColor = DMCOLOR_MONOCHROME;
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, &devmode);
    if (dc == nullptr) {
        std::printf("  the printer gives no device context (error %u)\n", GetLastError());
        return false;
    }
    DOCINFOW info{sizeof(DOCINFOW), u"Blank pages", nullptr, nullptr, 0};
    bool printed = StartDocW(dc, &info) > 0;
    for (int i = 0; printed && i < 3; ++i)
        printed = StartPage(dc) > 0 && EndPage(dc) > 0;
    printed = EndDoc(dc) > 0 && printed;
    DeleteDC(dc);
    const auto file = QvEmu::HostPathOf(QvSample::kJobFile);
    std::ifstream in(file ? *file : fs::path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string job = bytes.str();
    if (!printed || job.empty()) {
        std::printf("  the document did not print (error %u)\n", GetLastError());
        return false;
    }
    const size_t stream = job.find(") HP-PCL XL");
    const size_t trailer = job.rfind("\x1B%-12345X");
    if (stream == std::string::npos || trailer == std::string::npos || trailer < stream) {
        std::printf("  the job holds no PCL XL stream\n");
        return false;
    }
    std::printf("Header:\n");
    for (const std::string& line : Lines(job.substr(0, stream)))
        std::printf("  %s<LF>\n", Visible(line).c_str());
    const size_t lineEnd = job.find('\n', stream);
    std::printf("Stream header:\n  %s<LF>\n", job.substr(stream, lineEnd - stream).c_str());
    const bool twoSided = job.substr(0, stream).find("@PJL SET DUPLEX=ON\n") != std::string::npos;
    std::printf("Sheets (%s):\n", twoSided ? "two-sided" : "one-sided");
    ShowSheets(job.substr(stream, trailer - stream), twoSided);
    std::printf("Trailer:\n");
    for (const std::string& line : Lines(job.substr(trailer)))
        std::printf("  %s<LF>\n", Visible(line).c_str());
    std::error_code ec;
    fs::create_directories(out, ec);
    const fs::path saved = out / "blank-job.prn";
    std::ofstream(saved, std::ios::binary) << job;
    std::printf("Blank job file %s: %zu bytes\n", saved.string().c_str(), job.size());
    return true;
}
