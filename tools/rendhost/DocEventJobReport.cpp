// rendhost's documents through the user-interface plug-in's document events: the sample document
// through uiplug.dll and rendplug.dll, the same from the print host to a PostScript printer whose
// renderer is scripted (its job data then goes as the job's job-data file) and to the Unidrv
// printer whose job rendplug.dll renders afterwards from that file, a PostScript document's
// watermark injections, and a fax job whose library's stand-in chooses a cover sheet.
#include "tools/rendhost/DocEventJobReport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/features/CFeature_AccountingSystem.h"
#include "core/util/FileHelpers.h"
#include "core/util/TextConvert.h"
#include "tests/support/SampleWithInclude.h"
#include "tests/ui/docevent/DocEventFeatures.h"
#include "tools/outside/OutsideRecorder.h"
#include "tools/rendhost/ReportFiles.h"
#include "tools/sample/SampleDocument.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/DocEventDevmode.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "platform/WinDocEvent.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinSpool.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuCom.h"
#include "platform/emu/EmuDocEvents.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuProcess.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/EmuSystem.h"
#include "platform/emu/EmuUiDriver.h"
#include "platform/emu/EmuUser.h"

namespace QvRendhost {

namespace {

constexpr int kQpdMode = 0x5150446D;
constexpr int kQpdInject = 0x5150446F;
constexpr int kQpdJobData = 0x5150446A;

std::string Cut(std::string text, size_t width)
{
    if (text.size() > width)
        text = text.substr(0, width - 3) + "...";
    return text;
}

uint32_t U32(const std::vector<BYTE>& bytes, size_t at)
{
    uint32_t value = 0;
    if (at + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// "QPDm", "QPDj", ... for the private escapes of the two plug-ins, else the code in hex.
std::string EscapeName(uint32_t code)
{
    if ((code >> 8) == 0x515044)
        return std::string("QPD") + static_cast<char>(code & 0xFF);
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", code);
    return text;
}

bool IsDocEventEscape(uint32_t code)
{
    // The private escapes and the rendering plug-in's own ones the Unidrv events send.
    return (code >> 8) == 0x515044 || (code >= 0x5001 && code <= 0x5044);
}

void ShowEvents(size_t width)
{
    std::printf("  Document events (1 handled, 0 not, -1 failed):\n");
    for (const QvEmu::CDocumentEventCall& call : QvEmu::DocumentEventCalls()) {
        const std::string line = std::string(static_cast<size_t>(2 + 2 * call.depth), ' ') +
                                 QvEmu::DocumentEventName(call.event) + "(" + call.detail +
                                 ") -> " + std::to_string(call.result);
        std::printf("%s\n", Cut(line, width).c_str());
    }
}

// The container's items and, of the job information, each entry set.
void ShowContainer(const std::vector<BYTE>& block, size_t width)
{
    if (block.size() < 28 || U32(block, 0) != 0xFFFFFFFE) {
        std::printf("  (no job-data container)\n");
        return;
    }
    std::printf("  Job-data container: %zu bytes, %u items\n", block.size(), U32(block, 12));
    for (size_t at = 8 + U32(block, 4); at + 8 <= block.size();) {
        const uint32_t tag = U32(block, at);
        const uint32_t size = U32(block, at + 4);
        if (tag == 0xFFFFFFFF || size > block.size() - at - 8)
            break;
        const std::vector<BYTE> data(block.begin() + at + 8, block.begin() + at + 8 + size);
        std::printf("    item 0x%04X: %u bytes\n", tag, size);
        if (tag == 0x1002 && U32(data, 0) == 0x51764A49) {
            for (size_t entry = 16; entry + 12 <= data.size();) {
                const uint32_t id = U32(data, entry);
                const uint32_t type = U32(data, entry + 4);
                const uint32_t length = U32(data, entry + 8);
                if (length > data.size() - entry - 12)
                    break;
                const char* value = reinterpret_cast<const char*>(data.data() + entry + 12);
                std::string line = "      entry " + std::to_string(id) + ": ";
                if (type == 4)
                    line += "\"" + std::string(value, strnlen(value, length)) + "\"";
                else if (type == 2 && length == 4)
                    line += std::to_string(U32(data, entry + 12));
                else
                    line += std::to_string(length) + " bytes";
                std::printf("%s\n", Cut(line, width).c_str());
                entry += 12 + length;
            }
        } else if (tag == 0x2003 && data.size() >= 12) {
            // The cover page's record: used length, capacity, then its page description.
            const uint32_t used = std::min<uint32_t>(U32(data, 0), uint32_t(data.size() - 8));
            std::printf("      used %u of %u bytes:\n", used, U32(data, 4));
            const auto* text = reinterpret_cast<const char*>(data.data() + 8);
            const bool printable = std::all_of(text, text + used, [](char c) {
                return c == '\r' || c == '\n' || (c >= ' ' && c <= '~');
            });
            std::string line;
            for (uint32_t i = 0; i < used; ++i) {
                if (printable) {
                    if (text[i] != '\r' && text[i] != '\n')
                        line += text[i];
                } else {
                    char hex[4];
                    std::snprintf(hex, sizeof(hex), "%02X ", data[8 + i]);
                    line += hex;
                }
                const bool lineEnds = printable ? text[i] == '\n' : line.size() + 3 > width - 8;
                if ((lineEnds || i + 1 == used) && !line.empty()) {
                    std::printf("%s\n", Cut("        " + line, width).c_str());
                    line.clear();
                }
            }
        } else if (tag == 0x2001) {
            std::string pairs = "      ";
            for (size_t i = 0; i < data.size(); ++i)
                pairs += data[i] == 0 ? ' ' : static_cast<char>(data[i]);
            std::printf("%s\n", Cut(pairs, width).c_str());
        }
        at += 8 + ((size + 3) & ~3u);
    }
}

// The job the sample printer's port last wrote, kept for the run command's interpreter.
void KeepPortJob(const CKeptJob& kept)
{
    const std::string job = ReadWholeFile(QvSample::kJobFile);
    std::printf("  Job file %s: %zu bytes\n", KeepJob(kept, job).string().c_str(), job.size());
}

// A document on the printer with uiplug.dll loaded as its core loads it, so that the plug-in
// takes the document events: the sample document, or blank pages when `pages` is not 0; false
// with a message when it does not print.
bool PrintWithUiplug(const std::u16string& printer, const DEVMODEW* devmode, int pages = 0)
{
    std::string why;
    auto ui = QvEmu::CUiDriver::Open(printer, why);
    if (!ui) {
        std::fprintf(stderr, "rendhost: uiplug.dll does not load: %s\n", why.c_str());
        return false;
    }
    QvEmu::ClearDocumentEventCalls();
    QvEmu::ClearRenderRecord();
    QvEmu::ClearScriptedEscapeCalls();
    HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, devmode);
    if (dc == nullptr) {
        std::fprintf(stderr, "rendhost: the printer gives no device context (error %u)\n",
                     GetLastError());
        return false;
    }
    int job = 0;
    if (pages == 0) {
        job = QvSample::PrintSampleDocument(dc);
    } else {
        DOCINFOW info{sizeof(DOCINFOW), u"Injections", nullptr, nullptr, 0};
        job = StartDocW(dc, &info);
        for (int page = 0; job > 0 && page < pages; ++page)
            if (StartPage(dc) <= 0 || EndPage(dc) <= 0)
                job = 0;
        if (EndDoc(dc) <= 0)
            job = 0;
    }
    DeleteDC(dc);
    if (job <= 0)
        std::fprintf(stderr, "rendhost: the document did not print (error %u)\n", GetLastError());
    return job > 0;
}

// The job-data files in the temporary folder: shown and removed.
void ShowJobDataFiles(size_t width)
{
    std::u16string folder;
    if (!Qvpf::GetTempFolderPath(folder))
        return;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + u"*.fif").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        std::printf("  (no job-data file)\n");
        return;
    }
    do {
        const std::u16string path = folder + found.cFileName;
        std::string name;
        for (char16_t c : std::u16string_view(found.cFileName))
            name += static_cast<char>(c);
        std::printf("  Job-data file %s\n", Cut(name, width - 16).c_str());
        const std::string bytes = ReadWholeFile(path);
        ShowContainer(std::vector<BYTE>(bytes.begin(), bytes.end()), width);
        (void)DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void ShowScriptedEscapes(size_t width)
{
    std::printf("  Private escapes (the scripted renderer's answers):\n");
    for (const QvEmu::CScriptedEscapeCall& call : QvEmu::ScriptedEscapeCalls()) {
        std::string line = "    " + EscapeName(static_cast<uint32_t>(call.escape));
        if (call.escape == kQpdMode)
            line += " " + std::to_string(U32(call.input, 0));
        line += " in=" + std::to_string(call.input.size()) +
                " out=" + std::to_string(call.outputSize) + " -> " + std::to_string(call.result);
        std::printf("%s\n", Cut(line, width).c_str());
    }
}

// What rendplug.dll made of the last job: the job-control lines before the page data.
std::vector<std::string> JobHeaderLines(size_t& bytes)
{
    const std::string job = ReadWholeFile(QvSample::kJobFile);
    const std::string header = job.substr(0, job.find(") HP-PCL XL"));
    bytes = header.size();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find('\n', start);
        if (end == std::string::npos)
            end = header.size();
        std::string line = header.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("@PJL", 0) == 0)
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Those of its lines that begin with `prefix`.
void ShowJobControlHeader(size_t width, const std::string& prefix)
{
    size_t bytes = 0;
    const std::vector<std::string> lines = JobHeaderLines(bytes);
    std::printf("  Job-control header of the job (%zu bytes)%s:\n", bytes,
                prefix == "@PJL" ? "" : ", its fax lines");
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            std::printf("%s\n", Cut("    " + line, width).c_str());
}

// The sample document through uiplug.dll's events and rendplug.dll.
bool ShowBothPlugins(const std::filesystem::path& out, size_t width)
{
    if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
        return false;
    const std::u16string printer(QvSample::kPrinterName);
    if (!PrintWithUiplug(printer, nullptr))
        return false;
    std::printf("\nThe sample document through uiplug.dll's document events and rendplug.dll:\n");
    KeepPortJob({out, "docevent-job.prn", "sample document through the document events"});
    ShowEvents(width);
    std::printf("  Private escapes to rendplug.dll (with its answers):\n");
    std::string route = "none";
    for (const QvEmu::CPluginCall& call : QvEmu::PluginCalls()) {
        if (call.name != "DrvEscape")
            continue;
        const size_t at = call.arguments.find("escape=");
        if (at == std::string::npos)
            continue;
        const auto code =
            static_cast<uint32_t>(std::strtoul(call.arguments.c_str() + at + 7, nullptr, 16));
        if (!IsDocEventEscape(code))
            continue;
        std::printf(
            "%s\n",
            Cut("    " + EscapeName(code) + " (" + call.arguments + ") -> " + call.result, width)
                .c_str());
        if (code == 0x5150446A && route == "none")
            route = "escape";
        if (code == 0x5150446E)
            route = "side job";
    }
    std::printf("  Route of the job data: %s\n", route.c_str());
    ShowJobControlHeader(width, "@PJL");
    return true;
}

// From the print host to the PostScript printer whose renderer says its document has not
// started: the job data goes as the job's job-data file.
bool ShowPrintHost(size_t width)
{
    if (QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(), QvSample::DefaultModulesDir(),
                                       QvSample::ESampleCore::PostScript) != ERROR_SUCCESS)
        return false;
    const std::u16string printer(QvSample::kPsPrinterName);
    QvEmu::ScriptRenderer(printer, {{kQpdMode, {2, {2, 0, 0, 0, 0, 0, 0, 0}}}});
    QvEmu::SetCommandLine(u"C:\\Windows\\splwow64.exe 8192");
    const bool printed = PrintWithUiplug(printer, nullptr, 1);
    QvEmu::SetCommandLine(u"");
    if (!printed)
        return false;
    std::printf("\nA page from the print host (splwow64.exe) to %s, its renderer scripted to "
                "answer that its document has not started:\n",
                "QV Vantor Color 7 PS");
    ShowEvents(width);
    ShowScriptedEscapes(width);
    ShowJobDataFiles(width);
    QvEmu::ClearRendererScripts();
    return true;
}

// The print host's document events of a job that the spooler renders later: its renderer has not
// started the document when they ask, and holds the job's DEVMODE.
class CPrintHostEvents : public Qvpf::CDocEventPCLRDK
{
public:
    CPrintHostEvents(HANDLE printer, std::vector<BYTE> devmode)
        : CDocEventPCLRDK(printer), m_devmode(std::move(devmode))
    {}

    int SendEscape(int escape, int inSize, const void* in, int outSize, void* out) override
    {
        uint32_t sub = 0;
        if (escape != kQpdMode || in == nullptr || inSize < 4)
            return 0;
        std::memcpy(&sub, in, 4);
        if (sub == 2) {
            const uint32_t notStarted = 2;
            if (out != nullptr && outSize >= 4)
                std::memcpy(out, &notStarted, 4);
            return 1;
        }
        if (sub != 3)
            return 0;
        if (out != nullptr && static_cast<size_t>(outSize) >= m_devmode.size())
            std::memcpy(out, m_devmode.data(), m_devmode.size());
        return static_cast<int>(m_devmode.size());
    }

private:
    std::vector<BYTE> m_devmode;
};

// The header's job-control lines by what each sets: the text before its value.
std::map<std::string, std::string> HeaderSettings()
{
    size_t bytes = 0;
    std::map<std::string, std::string> settings;
    for (std::string& line : JobHeaderLines(bytes)) {
        const size_t attribute = line.find("=\"@");
        const size_t at = line.find('=', attribute == std::string::npos ? 0 : attribute + 3);
        settings[line.substr(0, at)] = std::move(line);
    }
    return settings;
}

// The same from the print host to the Unidrv printer, a local one: the events write the job's
// job-data file, and rendplug.dll, rendering the job afterwards as the spooler does, reads it at
// its StartDoc. The header lines it gave, against the job rendered without it.
bool ShowPrintHostFile(const std::filesystem::path& out, size_t width)
{
    if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
        return false;
    const std::u16string printer(QvSample::kPrinterName);
    // The job-data file is named after the job's submission: the clock stands still, so the job
    // rendplug.dll renders has the key of the job the events handed the data over for.
    QvEmu::SetClock(134'418'960'000'000'000ULL);
    std::string route;
    std::u16string file;
    {
        std::vector<BYTE> devmode;
        std::string why;
        auto driver = QvEmu::CUiDriver::Open(printer, why);
        if (!driver) {
            std::fprintf(stderr, "rendhost: uiplug.dll does not load: %s\n", why.c_str());
            QvEmu::SetClock(0);
            return false;
        }
        devmode = driver->Devmode();
        auto helper = driver->Core().Helper(reinterpret_cast<DEVMODEW*>(devmode.data()),
                                            static_cast<DWORD>(devmode.size()));
        QvEmu::SetCommandLine(u"C:\\Windows\\splwow64.exe 8192");
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"From the print host"), nullptr, nullptr};
        const DWORD job = StartDocPrinterW(driver->Printer(), 1, reinterpret_cast<LPBYTE>(&doc));
        CPrintHostEvents events(driver->Printer(), devmode);
        std::vector<BYTE> app = devmode;
        DOCEVENT_CREATEDCPRE pre{};
        pre.pdm = reinterpret_cast<DEVMODEW*>(app.data());
        DOCINFOW info{sizeof(DOCINFOW), u"From the print host", nullptr, nullptr, 0};
        const DOCINFOW* pointer = &info;
        DWORD id = job;
        const bool handed = job != 0 &&
                            events.Dispatch(DOCUMENTEVENT_CREATEDCPRE, nullptr, sizeof(pre), &pre,
                                            0, nullptr, helper.get()) == 1 &&
                            events.Dispatch(DOCUMENTEVENT_STARTDOC, nullptr, sizeof(pointer),
                                            &pointer, 0, nullptr, helper.get()) == 1 &&
                            events.Dispatch(DOCUMENTEVENT_STARTDOCPOST, nullptr, sizeof(id), &id, 0,
                                            nullptr, helper.get()) == 1;
        route = events.LastRoute();
        file = events.JobDataFilePath();
        if (job != 0)
            (void)EndDocPrinter(driver->Printer());
        QvEmu::SetCommandLine(u"");
        if (!handed) {
            std::fprintf(stderr, "rendhost: the print host's events fail\n");
            QvEmu::SetClock(0);
            return false;
        }
    }
    // The job as the spooler renders it: rendplug.dll alone, without the application's events.
    const auto print = [&] {
        HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, nullptr);
        DOCINFOW info{sizeof(DOCINFOW), u"From the print host", nullptr, nullptr, 0};
        const bool printed = dc != nullptr && StartDocW(dc, &info) > 0 && StartPage(dc) > 0 &&
                             EndPage(dc) > 0 && EndDoc(dc) > 0;
        if (dc != nullptr)
            DeleteDC(dc);
        return printed;
    };
    const std::string bytes = ReadWholeFile(file);
    const bool printed = print();
    const std::string printedJob = ReadWholeFile(QvSample::kJobFile);
    const bool used = GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES;
    const auto withData = HeaderSettings();
    const bool printedAlone = print();
    const auto alone = HeaderSettings();
    QvEmu::SetClock(0);
    if (!printed || !printedAlone) {
        std::fprintf(stderr, "rendhost: the print host's job does not render (error %u)\n",
                     GetLastError());
        return false;
    }
    std::printf("\nA page from the print host to %s, a local printer, its job rendered later by "
                "rendplug.dll as the spooler does:\n",
                "QV Vantor Color 7");
    std::printf("  Route of the job data: %s, %zu bytes; at the job's StartDoc rendplug.dll %s\n",
                route.c_str(), bytes.size(),
                used ? "applied and deleted it" : "left it (not applied)");
    std::printf("  Header lines the job data gave (against the job rendered without it):\n");
    for (const auto& [key, line] : withData) {
        const auto was = alone.find(key);
        if (was == alone.end())
            std::printf("%s\n", Cut("    " + line + " (new)", width).c_str());
        else if (was->second != line)
            std::printf("%s\n", Cut("    " + line + "  (was " + was->second + ")", width).c_str());
    }
    const std::filesystem::path kept =
        KeepJob({out, "print-host-job.prn", "print host's page rendered later"}, printedJob);
    std::printf("  Job file %s: %zu bytes\n", kept.string().c_str(), printedJob.size());
    return true;
}

// A PostScript document with a watermark: each page's injections.
bool ShowInjections(size_t width)
{
    // The sample's watermark lives outside the DEVMODE: the description the document-event tests
    // print on carries it in the job's DEVMODE.
    std::string features = QvTest::kDocEventFeatures;
    features += QvTest::kPostScriptPdl;
    const auto samples =
        QvTest::SampleWithInclude(QvEmu::MachineRoot() / "docevent-sample", features);
    if (QvSample::InstallSamplePrinter(samples, QvSample::DefaultModulesDir(),
                                       QvSample::ESampleCore::PostScript) != ERROR_SUCCESS)
        return false;
    std::string why;
    auto driver = QvEmu::CUiDriver::Open(QvSample::kPsPrinterName, why);
    if (!driver) {
        std::fprintf(stderr, "rendhost: %s\n", why.c_str());
        return false;
    }
    std::vector<BYTE> devmode;
    std::string failed;
    if (!QvTest::DevmodeWithSettings(*driver, {{"wmName", "Draft"}}, devmode, failed)) {
        std::fprintf(stderr, "rendhost: the watermark cannot be set (%s)\n", failed.c_str());
        return false;
    }
    driver.reset();
    const std::u16string printer(QvSample::kPsPrinterName);
    // The renderer hands back the DEVMODE it holds: the job's own.
    QvEmu::ScriptRenderer(printer, {{kQpdMode, {static_cast<int>(devmode.size()), devmode}}});
    const bool printed =
        PrintWithUiplug(printer, reinterpret_cast<const DEVMODEW*>(devmode.data()), 3);
    QvEmu::ClearRendererScripts();
    if (!printed)
        return false;
    std::printf("\nA three-page PostScript document with the watermark \"Draft\": its injections "
                "(escapes of 65,548 bytes):\n");
    int count = 0;
    for (const QvEmu::CScriptedEscapeCall& call : QvEmu::ScriptedEscapeCalls()) {
        if (call.escape != kQpdInject || call.input.size() < 12)
            continue;
        uint16_t point = 0;
        uint16_t page = 0;
        std::memcpy(&point, call.input.data() + 8, 2);
        std::memcpy(&page, call.input.data() + 10, 2);
        const char* text = reinterpret_cast<const char*>(call.input.data() + 12);
        const size_t length = strnlen(text, call.input.size() - 12);
        std::printf("%s\n",
                    Cut("  page " + std::to_string(page) + " point " + std::to_string(point) +
                            " continued " + std::to_string(U32(call.input, 0)) + ": " +
                            std::to_string(length) + " bytes of text -> " +
                            std::to_string(call.result),
                        width)
                        .c_str());
        ++count;
    }
    std::printf("  %d injections\n", count);
    return true;
}

// The fax library's stand-in beside uiplug.dll, held for its record.
class CFaxLibrary
{
public:
    CFaxLibrary() : m_module(LoadLibraryW((QvEmu::DriverFolder() + u"\\QVDFax.dll").c_str()))
    {
        if (m_module != nullptr)
            Entry<QvOutsideResetProc>("QvOutsideReset")();
    }
    ~CFaxLibrary()
    {
        if (m_module != nullptr) {
            (void)Entry<int (*)(const unsigned char*, const char* const*)>("QvFaxScriptRecord")(
                nullptr, nullptr);
            FreeLibrary(m_module);
        }
    }
    CFaxLibrary(const CFaxLibrary&) = delete;
    CFaxLibrary& operator=(const CFaxLibrary&) = delete;

    template <class F>
    F Entry(const char* name) const
    {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m_module, name)));
    }
    [[nodiscard]] bool Loaded() const { return m_module != nullptr; }

private:
    HMODULE m_module;
};

// The sample printer of the core with the units and the cover-sheet capability a fax job
// needs, and a DEVMODE of its fax job; false with a message when it cannot be set.
bool InstallFaxPrinter(QvSample::ESampleCore core, std::vector<BYTE>& devmode)
{
    std::string features = QvTest::kDocEventFeatures;
    features += "*CapSupport_ENABLE_FAX_COVER_SHEET: True\n";
    if (core == QvSample::ESampleCore::PostScript)
        features += QvTest::kPostScriptPdl;
    const auto samples = QvTest::SampleWithInclude(QvEmu::MachineRoot() / "fax-sample", features);
    if (QvSample::InstallSamplePrinter(samples, QvSample::DefaultModulesDir(), core) !=
        ERROR_SUCCESS)
        return false;
    std::string why;
    auto driver = QvEmu::CUiDriver::Open(QvSample::PrinterNameOf(core), why);
    std::string failed;
    if (!driver || !QvTest::DevmodeWithSettings(
                       *driver, {{"JobType", "Fax"}, {"FaxModule", "True"}}, devmode, failed)) {
        std::fprintf(stderr, "rendhost: the fax job cannot be set (%s%s)\n", why.c_str(),
                     failed.c_str());
        return false;
    }
    return true;
}

// The description lines of the print-time jobs' printer, after the document-event tests' storage
// and fax units: an edition that asks for passcodes of six digits and takes the secure-print user
// ID from the login name.
constexpr char kPrintTimeEdition[] = "*Feature: MinDigitPasscode\n"
                                     "{\n"
                                     "    *DefaultOption: \"6\"\n"
                                     "}\n"
                                     "*Feature: pfsst_AccountingType\n"
                                     "{\n"
                                     "    *OEMDataType: TEMPORARY\n"
                                     "    *DataType: BYTE\n"
                                     "    *InputType: PickOne\n"
                                     "    *DefaultOption: Simple\n"
                                     "    *Option: Standard\n"
                                     "    {\n"
                                     "        *Value: 0\n"
                                     "    }\n"
                                     "    *Option: Simple\n"
                                     "    {\n"
                                     "        *Value: 1\n"
                                     "    }\n"
                                     "}\n"
                                     "*Feature: SpecifySecurePrintUserID\n"
                                     "{\n"
                                     "    *OEMDataType: TEMPORARY\n"
                                     "    *DataType: BYTE\n"
                                     "    *InputType: PickOne\n"
                                     "    *DefaultOption: LoginName\n"
                                     "    *Option: EnterName\n"
                                     "    {\n"
                                     "        *Value: 0\n"
                                     "    }\n"
                                     "    *Option: LoginName\n"
                                     "    {\n"
                                     "        *Value: 1\n"
                                     "    }\n"
                                     "}\n";
// Its accounting the outside tool's wherever that is installed.
constexpr char kAccountingToolEdition[] = "*Feature: AccountingSystem\n"
                                          "{\n"
                                          "    *DefaultOption: UseTool\n"
                                          "}\n";

// The Unidrv sample as that edition (with the accounting tool's when `tool`), its hard disk
// installed as the administrator's preset of the driver configuration says; false with a message
// when it does not install.
bool InstallPrintTimePrinter(bool tool)
{
    const auto samples =
        QvTest::SampleWithInclude(QvEmu::MachineRoot() / "print-time-sample",
                                  std::string(QvTest::kDocEventFeatures) + kPrintTimeEdition +
                                      (tool ? kAccountingToolEdition : ""));
    const std::filesystem::path cfg = samples / "QVVantorC7.cfg";
    std::string text = ReadWholeFile(QvEmu::WindowsPathOf(cfg));
    const size_t at = text.find("[Halden_Morvik_QV_Vantor_Color_7]");
    const size_t line = at == std::string::npos ? at : text.find('\n', at);
    if (line == std::string::npos) {
        std::fprintf(stderr, "rendhost: the sample's configuration has no preset section\n");
        return false;
    }
    text.insert(line + 1, "Option_HardDisk.default=on\n");
    std::ofstream(cfg, std::ios::binary | std::ios::trunc) << text;
    if (const DWORD error = QvSample::InstallSamplePrinter(samples); error != ERROR_SUCCESS) {
        std::fprintf(stderr, "rendhost: the print-time printer does not install (error %u)\n",
                     error);
        return false;
    }
    // The printer's default settings are made once and kept in its printer data: an earlier
    // edition of the same DEVMODE layout (the monitor's, the fax job's) would have left its own,
    // without the hard disk. Without them the printer makes them from this edition's preset; the
    // rest of its data (its identity, its caches) stays for the next run.
    std::u16string name(QvSample::kPrinterName);
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, &admin)) {
        std::fprintf(stderr, "rendhost: the print-time printer does not open\n");
        return false;
    }
    const DWORD error = DeletePrinterDataExW(printer, u"PrinterDriverData", u"Default OEM DevMode");
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) {
        ClosePrinter(printer);
        std::fprintf(stderr,
                     "rendhost: the printer's stored defaults cannot be removed (error %u)\n",
                     error);
        return false;
    }
    // The spooler's default DEVMODE of the printer, which a document without one of its own
    // prints with, is made anew from the edition's defaults: one stored under another edition
    // holds other features where this one reads its own.
    std::string why;
    auto driver = QvEmu::CUiDriver::Open(name, why);
    std::vector<BYTE> defaults = driver ? driver->Devmode() : std::vector<BYTE>{};
    PRINTER_INFO_8W stored{reinterpret_cast<DEVMODEW*>(defaults.data())};
    const bool kept =
        !defaults.empty() && SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&stored), 0);
    ClosePrinter(printer);
    if (!kept) {
        std::fprintf(stderr, "rendhost: the printer's default DEVMODE cannot be stored %s\n",
                     why.c_str());
        return false;
    }
    return true;
}

// The job DEVMODE of the settings on the printer, as the application's print dialog gives it.
bool JobDevmode(const std::u16string& printer, const QvTest::DocEventSettings& settings,
                std::vector<BYTE>& devmode)
{
    std::string why;
    auto driver = QvEmu::CUiDriver::Open(printer, why);
    std::string failed;
    if (!driver || !QvTest::DevmodeWithSettings(*driver, settings, devmode, failed)) {
        std::fprintf(stderr, "rendhost: the job's settings cannot be made (%s%s)\n", why.c_str(),
                     failed.c_str());
        return false;
    }
    return true;
}

// The stand-in's answer to the job's start call: two destinations and a cover sheet.
bool ScriptFaxLibrary(const CFaxLibrary& fax)
{
    if (!fax.Loaded()) {
        std::fprintf(stderr, "rendhost: the fax library's stand-in does not load\n");
        return false;
    }
    const unsigned char head[7] = {1, 0, 0, 0, 0, 1, 1}; // cover sheet, A4, a list, the sender
    const char* texts[8] = {"0311 555 0101|0322 555 0102",
                            nullptr,
                            "Two pages follow.",
                            "Ann Berg",
                            "Sales",
                            "0311 555 0199",
                            "0311 555 0100",
                            nullptr};
    (void)fax.Entry<int (*)(const unsigned char*, const char* const*)>("QvFaxScriptRecord")(head,
                                                                                            texts);
    // The printer has the document monitor, so the text's first two lines are the monitor's.
    (void)fax.Entry<QvOutsideScriptProc>("QvOutsideScript")(
        "StartDocFaxEx3", 1,
        "0311 555 0101, 0322 555 0102\nAnn Berg\n"
        "@PJL SET JOBATTR=\"@FXNO=03115550101\"\n@PJL SET JOBATTR=\"@FXNO=03225550102\"\n");
    return true;
}

// A fax job of the sample printer: the stand-in chooses two destinations and a cover sheet. The
// job goes through rendplug.dll for its job-control header; then the PostScript printer's job
// goes to a scripted renderer, whose record shows its job data with the cover item.
bool ShowFaxJob(const std::filesystem::path& out, size_t width)
{
    std::vector<BYTE> devmode;
    if (!InstallFaxPrinter(QvSample::ESampleCore::Unidrv, devmode))
        return false;
    // Loaded after each install: an install replaces the driver folder's files.
    auto fax = std::make_unique<CFaxLibrary>();
    if (!ScriptFaxLibrary(*fax))
        return false;
    const std::u16string printer(QvSample::kPrinterName);
    if (!PrintWithUiplug(printer, reinterpret_cast<const DEVMODEW*>(devmode.data()), 1))
        return false;
    std::printf("\nA fax job of %s, the fax library's stand-in choosing two destinations and a "
                "cover sheet:\n",
                "QV Vantor Color 7");
    KeepPortJob({out, "fax-job.prn", "fax job"});
    std::printf("  The fax library's calls:\n");
    const int calls = fax->Entry<QvOutsideCallCountProc>("QvOutsideCallCount")();
    for (int i = 0; i < calls; ++i) {
        const std::string entry = fax->Entry<QvOutsideCallEntryProc>("QvOutsideCallEntry")(i);
        const char* text = fax->Entry<QvOutsideCallTextProc>("QvOutsideCallText")(i);
        const auto arg = [&](int n) {
            return fax->Entry<QvOutsideCallArgProc>("QvOutsideCallArg")(i, n);
        };
        std::string line = "    " + entry + "(";
        if (entry == "StartDocFaxEx3") {
            char numbers[96];
            std::snprintf(numbers, sizeof(numbers), "options 0x%X, record %s, address limit %d, ",
                          static_cast<unsigned>(arg(3)), arg(5) != 0 ? "given" : "none",
                          static_cast<int>(arg(7)));
            line += numbers;
        }
        if (entry == "FreeAllocatedMemory_Fax")
            line += arg(0) != 0 ? "the record" : "null";
        else
            line += "\"" + std::string(text != nullptr ? text : "") + "\"";
        std::printf("%s\n", Cut(line + ")", width).c_str());
    }
    ShowJobControlHeader(width, "@PJL SET JOBATTR=\"@FX");

    fax.reset();
    if (!InstallFaxPrinter(QvSample::ESampleCore::PostScript, devmode))
        return false;
    fax = std::make_unique<CFaxLibrary>();
    if (!ScriptFaxLibrary(*fax))
        return false;
    // The renderer hands back the DEVMODE it holds, the job's own; it takes the job data by
    // escape.
    const std::u16string psPrinter(QvSample::kPsPrinterName);
    QvEmu::ScriptRenderer(psPrinter, {{kQpdMode, {static_cast<int>(devmode.size()), devmode}}});
    const bool printed =
        PrintWithUiplug(psPrinter, reinterpret_cast<const DEVMODEW*>(devmode.data()), 1);
    QvEmu::ClearRendererScripts();
    if (!printed)
        return false;
    std::printf("  The same fax job to %s: its job data by escape, with the cover item's frame "
                "(nothing drawn in it yet):\n",
                "QV Vantor Color 7 PS");
    for (const QvEmu::CScriptedEscapeCall& call : QvEmu::ScriptedEscapeCalls())
        if (call.escape == kQpdJobData)
            ShowContainer(call.input, width);
    return true;
}

// A secure-print document whose passcode is shorter than the edition's minimum: the box, the
// answer its script gives (OK: print as a normal job), and the job type the header carries.
bool ShowSecurePrintJob(const std::filesystem::path& out, size_t width)
{
    if (!InstallPrintTimePrinter(false))
        return false;
    const std::u16string printer(QvSample::kPrinterName);
    std::vector<BYTE> devmode;
    if (!JobDevmode(printer, {{"JobType", "SecurePrint"}}, devmode))
        return false;
    QvEmu::ResetBoxes();
    QvEmu::ScriptBoxAnswers({{IDOK}});
    const bool printed =
        PrintWithUiplug(printer, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    // The passcode is kept outside the DEVMODE, by the document's property sheet: this document
    // has none, shorter than any minimum.
    std::printf("\nA secure-print document without a passcode on the edition asking for 6 digits "
                "(the hard disk installed, the login name the user ID):\n");
    for (const QvEmu::ShownBox& box : QvEmu::ShownBoxes()) {
        std::string text = Qvpf::WideToUtf8(box.text);
        std::replace(text.begin(), text.end(), '\n', ' ');
        std::printf("  Box \"%s\": %s\n", Qvpf::WideToUtf8(box.caption).c_str(),
                    Cut(text, width > 40 ? width - 30 : width).c_str());
        std::printf("  Scripted answer: %s\n", box.result == IDOK ? "OK" : "Cancel");
    }
    QvEmu::ResetBoxes();
    if (!printed)
        return false;
    size_t bytes = 0;
    std::string hold = "no HOLD line: printed as a normal job";
    for (const std::string& line : JobHeaderLines(bytes))
        if (line.rfind("@PJL SET HOLD", 0) == 0)
            hold = line;
    std::printf("  Job type in the job-control header: %s\n", hold.c_str());
    KeepPortJob({out, "secure-print-job.prn", "secure-print document without a passcode"});
    return true;
}

// A job on the printer once the outside accounting tool is installed: its credentials prompt
// (the stand-in component, answered from its script) gets its field rules and the answer fills
// the job's account record.
bool ShowUseToolJob(const std::filesystem::path& out, size_t width)
{
    if (!InstallPrintTimePrinter(true))
        return false;
    const std::u16string component(QvSample::kCredentialsPromptFile);
    const HMODULE module = LoadLibraryW(component.c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "rendhost: the credentials prompt does not load\n");
        return false;
    }
    auto proc = [&](const char* name) {
        return reinterpret_cast<void (*)()>(GetProcAddress(module, name));
    };
    reinterpret_cast<QvOutsideResetProc>(proc("QvOutsideReset"))();
    (void)reinterpret_cast<QvOutsideScriptProc>(proc("QvOutsideScript"))(
        "ShowDialog", 0, "UserID=ann\nPassword=pw1234\nAccountID=4711\nDomain=office");
    QvEmu::RegisterComServer(Qvpf::kAccountingComponentClsid, component);
    const bool printed = PrintWithUiplug(std::u16string(QvSample::kPrinterName), nullptr);
    QvEmu::UnregisterComClass(Qvpf::kAccountingComponentClsid);
    std::printf("\nA document with the outside accounting tool installed (\"UseTool\"): its "
                "credentials prompt, the stand-in component, answered by its script:\n");
    if (printed)
        KeepPortJob({out, "use-tool-job.prn", "document with the accounting tool"});
    const int count = reinterpret_cast<QvOutsideCallCountProc>(proc("QvOutsideCallCount"))();
    for (int i = 0; i < count; ++i) {
        const char* entry = reinterpret_cast<QvOutsideCallEntryProc>(proc("QvOutsideCallEntry"))(i);
        const char* text = reinterpret_cast<QvOutsideCallTextProc>(proc("QvOutsideCallText"))(i);
        std::string line = "  " + std::string(entry);
        if (text != nullptr && *text != 0)
            line += " " + std::string(text);
        std::printf("%s\n", Cut(line, width).c_str());
    }
    (void)FreeLibrary(module);
    if (!printed)
        return false;
    // The record's user, account, domain and password; the password only as whether it is set.
    std::printf("  The record kept, in the job-control header:\n");
    size_t bytes = 0;
    for (const std::string& line : JobHeaderLines(bytes)) {
        for (const char* key : {"@JOAU=", "@DAID=", "@JOAD=", "@JOEP="}) {
            const size_t at = line.find(key);
            if (at == std::string::npos)
                continue;
            const bool password = std::strcmp(key, "@JOEP=") == 0;
            const bool set = line.size() > at + 7; // a value before the closing quote
            std::printf("%s\n",
                        Cut("    " + (password ? std::string("@JOEP (the password, scrambled): ") +
                                                     (set ? "set" : "not set")
                                               : line),
                            width)
                            .c_str());
        }
    }
    return true;
}

template <class F>
F StandInProc(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

std::string FieldText(const std::vector<BYTE>& bytes, size_t at, size_t size)
{
    if (at + size > bytes.size())
        return {};
    const auto* start = reinterpret_cast<const char*>(bytes.data() + at);
    return std::string(start, strnlen(start, size));
}

// The sample document with the document monitor and the web page turned on: the stand-in
// client's calls, the job record it received and the address the shell was asked to open.
bool ShowDocumentMonitor(const std::filesystem::path& out, size_t width)
{
    const auto samples = QvTest::SampleWithInclude(QvEmu::MachineRoot() / "docevent-sample",
                                                   QvTest::kDocEventFeatures);
    if (QvSample::InstallSamplePrinter(samples) != ERROR_SUCCESS)
        return false;
    const std::u16string printer(QvSample::kPrinterName);
    std::vector<BYTE> devmode;
    {
        std::string why;
        auto driver = QvEmu::CUiDriver::Open(printer, why);
        std::string failed;
        if (!driver ||
            !QvTest::DevmodeWithSettings(*driver,
                                         {{"UseDocumentMonitor", "On"},
                                          {"LaunchWebBrowser", "On"},
                                          {"SpecifyURL", "http://portal.example.com/print"}},
                                         devmode, failed)) {
            std::fprintf(stderr, "rendhost: the monitor settings cannot be set (%s%s)\n",
                         why.c_str(), failed.c_str());
            return false;
        }
    }
    // The client the suite registered, held here so that its record outlives its sessions.
    const HMODULE client = LoadLibraryA("QvDocMon.dll");
    if (client == nullptr) {
        std::fprintf(stderr, "rendhost: the document-monitor client is not there\n");
        return false;
    }
    StandInProc<QvOutsideResetProc>(client, "QvOutsideReset")();
    const auto script = StandInProc<QvOutsideScriptProc>(client, "QvOutsideScript");
    (void)script("HdmCreateJobId", 1, "JOB-0001");
    (void)script("HdmCreateClientId", 1, "PC-RENDHOST");
    (void)script("HdmSetHdmDataEx", 1, nullptr);
    const size_t shellBefore = QvEmu::ShellExecutions().size();
    const bool printed =
        PrintWithUiplug(printer, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    if (printed) {
        std::printf("\nThe sample document with UseDocumentMonitor and LaunchWebBrowser on:\n");
        KeepPortJob({out, "monitor-job.prn", "sample document announced to the monitor"});
        std::printf("  Document-monitor client's calls (the stand-in's answers):\n");
        const int count = StandInProc<QvOutsideCallCountProc>(client, "QvOutsideCallCount")();
        std::vector<BYTE> record;
        for (int call = 0; call < count; ++call) {
            const std::string entry =
                StandInProc<QvOutsideCallEntryProc>(client, "QvOutsideCallEntry")(call);
            std::printf("    %s\n", entry.c_str());
            if (entry == "HdmSetHdmDataEx") {
                const unsigned char* bytes = nullptr;
                const size_t size =
                    StandInProc<QvOutsideCallBytesProc>(client, "QvOutsideCallBytes")(call, &bytes);
                record.assign(bytes, bytes + size);
            }
        }
        std::printf("  Job record received: %zu bytes, %u destination\n", record.size(),
                    U32(record, 4));
        const size_t d = 608;
        const std::string lines[] = {
            "    header: kind " + std::to_string(U32(record, 8)) + ", number " +
                std::to_string(U32(record, 12)) + ", port \"" + FieldText(record, 16, 260) +
                "\", printer \"" + FieldText(record, 276, 256) + "\", user \"" +
                FieldText(record, 532, 64) + "\"",
            "    destination: job kind " + std::to_string(U32(record, d + 4)) + ", job id \"" +
                FieldText(record, d + 272, 64) + "\", document \"" +
                FieldText(record, d + 336, 260) + "\", staple " +
                std::to_string(U32(record, d + 660)),
        };
        for (const std::string& line : lines)
            std::printf("%s\n", Cut(line, width).c_str());
        const std::vector<QvEmu::CShellExecution> runs = QvEmu::ShellExecutions();
        for (size_t i = shellBefore; i < runs.size(); ++i) {
            std::string file;
            for (const char16_t c : runs[i].file)
                file += c < 0x80 ? static_cast<char>(c) : '?';
            std::string verb(runs[i].verb.begin(), runs[i].verb.end());
            std::printf("%s\n", Cut("  Address opened (ShellExecuteW \"" + verb + "\"): " + file +
                                        " -> " + std::to_string(runs[i].result),
                                    width)
                                    .c_str());
        }
    }
    (void)FreeLibrary(client);
    return printed;
}

} // namespace

bool ShowDocEventJobs(const std::filesystem::path& out, size_t width)
{
    bool shown =
        ShowBothPlugins(out, width) && ShowPrintHost(width) && ShowPrintHostFile(out, width);
    shown =
        shown && ShowInjections(width) && ShowDocumentMonitor(out, width) && ShowFaxJob(out, width);
    shown = shown && ShowSecurePrintJob(out, width) && ShowUseToolJob(out, width);
    (void)QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(),
                                         QvSample::DefaultModulesDir(),
                                         QvSample::ESampleCore::PostScript);
    (void)QvSample::InstallSamplePrinter();
    return shown;
}

} // namespace QvRendhost
