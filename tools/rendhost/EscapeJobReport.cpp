// rendhost's escape jobs through rendplug.dll: job data by escape and by the job's file.
#include "tools/rendhost/EscapeJobReport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/util/FileHelpers.h"
#include "render/base/RenderBridge.h"
#include "render/base/RmPescTypes.h"
#include "tests/support/JobDataWriter.h"
#include "tools/rendhost/ReportFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/WinNls.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"

namespace fs = std::filesystem;

namespace {

// The plug-ins' private escapes ('QPDj' is 0x5150446A: the first character is the high byte).
constexpr int kQpdJobData = 0x5150446A;
// Sent before StartDoc to announce that the job data will come by escape.
constexpr int kQpdStart = 0x5150446C;
// The first word of the input picks the question: 6 for the state after StartDoc, 3 for the
// DEVMODE and 5 for the feature pairs.
constexpr int kQpdMode = 0x5150446D;
constexpr uint32_t kTagFeaturePairs = 0x2001;
constexpr uint32_t kTagJobOwner = 0x2009;
// Shared by the plain document, both job-data documents and the spooler job that only serves to
// find the file name.
constexpr char16_t kDocument[] = u"Escapes";

std::vector<BYTE> Words(std::initializer_list<uint32_t> words)
{
    std::vector<BYTE> out;
    for (uint32_t w : words)
        QvTest::PutU32(out, w);
    return out;
}
// Reads the low byte first, so 01 00 00 00 gives 1. The caller must make sure that four bytes lie
// at the offset. The top byte is widened to unsigned before its shift, which would otherwise reach
// the sign bit of an int.
uint32_t WordAt(const std::vector<BYTE>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Feature pairs as the job data carries them: each name and option NUL-terminated.
std::vector<BYTE> Pairs(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    std::vector<BYTE> out;
    for (const auto& [feature, option] : pairs) {
        // The extra one takes in the terminating NUL, so TonerSave with Light comes to 10 + 6 = 16
        // bytes.
        out.insert(out.end(), feature, feature + std::strlen(feature) + 1);
        out.insert(out.end(), option, option + std::strlen(option) + 1);
    }
    return out;
}
// Cuts the bytes at each NUL and joins the texts two by two. A tail without a NUL and a last name
// without an option are left out.
std::string ShowPairs(const std::vector<BYTE>& bytes)
{
    std::string out;
    std::vector<std::string> texts;
    std::string text;
    for (BYTE b : bytes) {
        if (b == 0) {
            texts.push_back(text);
            text.clear();
        } else {
            text += static_cast<char>(b);
        }
    }
    // Written as i + 1 < size because size - 1 would wrap around for an empty list.
    for (size_t i = 0; i + 1 < texts.size(); i += 2)
        out += (out.empty() ? "" : ", ") + texts[i] + "=" + texts[i + 1];
    return out;
}

// The owner record the user-interface plug-in sends: the owner's name and, scrambled as it
// always travels, the password.
std::vector<BYTE> OwnerRecord(const char* owner, const char* password)
{
    // Zeroed first, so that the shortened copy of the owner's name below always ends in a NUL.
    Qvpf::JobOwnerInfo record{};
    record.flags = Qvpf::kOwnerJobOwner | Qvpf::kOwnerJobOwnerPassword;
    std::strncpy(record.jobOwner, owner, sizeof(record.jobOwner) - 1);
    (void)Qvpf::ScrambleToBase64A(password, record.jobOwnerPassword);
    const auto* bytes = reinterpret_cast<const BYTE*>(&record);
    // The record travels as the raw bytes of the whole structure, unused parts included.
    return {bytes, bytes + sizeof(record)};
}

// What one escape gave back: its return value and the output buffer.
struct CAnswer
{
    // For a request without room this can be the size needed, which the DEVMODE query uses to make
    // its second call.
    int result = 0;
    // Keeps the size the caller asked for and starts zeroed, so bytes the driver leaves alone read
    // as zero.
    std::vector<BYTE> out;
};

// Empty input and a zero output size are passed as null pointers, which is how a caller asks for a
// size without giving room.
CAnswer Escape(HDC dc, int code, const std::vector<BYTE>& in, size_t outSize = 0)
{
    CAnswer a;
    a.out.assign(outSize, 0);
    a.result = ExtEscape(dc, code, static_cast<int>(in.size()),
                         in.empty() ? nullptr : reinterpret_cast<LPCSTR>(in.data()),
                         static_cast<int>(outSize),
                         outSize == 0 ? nullptr : reinterpret_cast<LPSTR>(a.out.data()));
    return a;
}

// Converts in two calls, the first only to measure. The length is passed explicitly, so no
// terminating NUL is counted or written.
std::string Utf8(std::u16string_view text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// Looks up the host's path for the emulated job file. A path that is not found or a file that does
// not open gives an empty string, which callers take as a job that did not print.
std::string ReadJobFile()
{
    const auto file = QvEmu::HostPathOf(QvSample::kJobFile);
    std::ifstream in(file ? *file : fs::path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void SaveJob(const fs::path& out, const char* name, const char* label, const std::string& job)
{
    const fs::path saved = QvRendhost::KeepJob({out, name, label}, job);
    std::printf("  job file %s: %zu bytes\n", saved.string().c_str(), job.size());
}

// The job's header lines by what each sets: the text before its value.
std::map<std::string, std::string> HeaderLines(const std::string& job)
{
    std::map<std::string, std::string> lines;
    // Stops at the PCL XL stream's heading so that its binary part is not searched for lines;
    // without a heading the whole job is read.
    std::istringstream in(job.substr(0, job.find(") HP-PCL XL")));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("@PJL ", 0) != 0)
            continue;
        // An attribute line has two equals signs and its value follows the second. The line
        // JOBATTR="@X=1" after @PJL SET gets a key that ends in @X, whereas COPIES=1 is cut at its
        // only sign. Without this step, attribute lines would all share one key.
        const size_t attribute = line.find("=\"@");
        const size_t at = line.find('=', attribute == std::string::npos ? 0 : attribute + 3);
        // A line without an equals sign becomes its own key, and a repeated key keeps its last
        // line.
        lines[line.substr(0, at)] = line;
    }
    return lines;
}

// Goes through the new job's lines in the order of their keys, not of the job. A line found only
// in the plain job is not listed.
void ShowChangedLines(const std::string& plain, const std::string& job)
{
    const auto before = HeaderLines(plain);
    std::printf("  header lines the job data changed:\n");
    for (const auto& [key, line] : HeaderLines(job)) {
        const auto was = before.find(key);
        if (was == before.end())
            std::printf("    %s (new)\n", line.c_str());
        else if (was->second != line)
            std::printf("    %s  (was %s)\n", line.c_str(), was->second.c_str());
    }
}

// One page of `dc`'s document, then its end: the job's bytes, empty when it did not print.
std::string EndDocument(HDC dc)
{
    const bool printed = StartPage(dc) > 0 && EndPage(dc) > 0;
    // EndDoc stands first in the test so that the document is closed even when its page failed.
    if (EndDoc(dc) <= 0 || !printed)
        return {};
    return ReadJobFile();
}

// Prints the same single page without job data, as the yardstick for the other two jobs. Empty
// when the printer cannot be opened or the document fails.
std::string PlainJob()
{
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    if (dc == nullptr)
        return {};
    DOCINFOW info{sizeof(DOCINFOW), kDocument, nullptr, nullptr, 0};
    const std::string job = StartDocW(dc, &info) > 0 ? EndDocument(dc) : std::string();
    DeleteDC(dc);
    return job;
}

// Holds the conversation in the order printed: announce before StartDoc, ask for the state and the
// DEVMODE, send the container, read the pairs back, and only then print the page.
bool ShowEscapeDocument(const fs::path& out, const std::string& plain)
{
    std::printf("\nA document whose job data comes by escape, each escape sent through ExtEscape "
                "with its answer:\n");
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    if (dc == nullptr) {
        std::printf("  the printer gives no device context (error %u)\n", GetLastError());
        return false;
    }
    // The query's input is the code of the escape it asks about.
    std::printf("  QUERYESCSUPPORT 'QPDl' -> %d\n",
                Escape(dc, QUERYESCSUPPORT, Words({kQpdStart})).result);
    std::printf("  'QPDl' (the data will come by escape) -> %d\n",
                Escape(dc, kQpdStart, Words({1, 0})).result);
    DOCINFOW info{sizeof(DOCINFOW), kDocument, nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    std::printf("  StartDoc -> job %d\n", job);
    // Gives eight bytes of room, of which the first word is printed as the answer.
    const CAnswer started = Escape(dc, kQpdMode, Words({6, 0}), 8);
    std::printf("  'QPDm' 6 (StartDoc run, the job data in place?) -> %d, answer %u\n", started.result,
                WordAt(started.out, 0));
    const CAnswer size = Escape(dc, kQpdMode, Words({3, 0}));
    std::printf("  'QPDm' 3 without room (the DEVMODE's size) -> %d\n", size.result);
    // The size just returned becomes the room for the second call; zero or a negative answer asks
    // again without a buffer.
    const CAnswer image =
        Escape(dc, kQpdMode, Words({3, 0}), size.result > 0 ? static_cast<size_t>(size.result) : 0);
    // The fields are read only when a full DEVMODEW came back. dmSize lies at byte 68, after the
    // 64 bytes of the device name and two 16-bit versions, and dmDriverExtra follows at 70.
    if (image.result >= static_cast<int>(sizeof(DEVMODEW)))
        std::printf("  'QPDm' 3 with room -> %d: dmSize %u, dmDriverExtra %u, then the "
                    "plug-in's part\n",
                    image.result, image.out[68] | (image.out[69] << 8),
                    image.out[70] | (image.out[71] << 8));
    else
        std::printf("  'QPDm' 3 with room -> %d\n", image.result);
    const std::vector<BYTE> pairs = Pairs({{"TonerSave", "Light"}});
    // Both records go out in one container, so a single escape delivers the features and the owner
    // together.
    const std::vector<BYTE> container = QvTest::CJobDataWriter()
                                            .Add(kTagFeaturePairs, pairs)
                                            .Add(kTagJobOwner, OwnerRecord("alice", "hunter2"))
                                            .Bytes();
    std::printf("  'QPDj' (%zu bytes: feature pairs %s; owner record of alice with a password) "
                "-> %d\n",
                container.size(), ShowPairs(pairs).c_str(),
                Escape(dc, kQpdJobData, container).result);
    // The room is exactly the size of the pairs sent, 16 bytes here, so the same text is expected
    // back.
    const CAnswer back = Escape(dc, kQpdMode, Words({5, 0}), pairs.size());
    std::printf("  'QPDm' 5 (the feature pairs) -> %d: %s\n", back.result,
                ShowPairs(back.out).c_str());
    // The page is printed only after the job data was sent, and only if StartDoc gave a job.
    const std::string bytes = job > 0 ? EndDocument(dc) : std::string();
    DeleteDC(dc);
    if (bytes.empty()) {
        std::printf("  the document did not print (error %u)\n", GetLastError());
        return false;
    }
    ShowChangedLines(plain, bytes);
    SaveJob(out, "escape-job.prn", "job of job data by escape", bytes);
    return true;
}

// The job-data file of the printer's next job: its submission time is the machine's clock,
// which stands still meanwhile, so a spooler job started now has the same name key.
std::u16string NextJobDataFile()
{
    // A copy of its own, because OpenPrinterW takes a pointer to writable text.
    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return {};
    DOC_INFO_1W doc{const_cast<LPWSTR>(kDocument), nullptr, const_cast<LPWSTR>(u"RAW")};
    const DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    std::vector<BYTE> record(4096);
    DWORD needed = 0;
    // Without a job number or its record there is nothing to build the name from, and the result
    // is empty.
    const bool found = id != 0 && GetJobW(printer, id, 1, record.data(),
                                          static_cast<DWORD>(record.size()), &needed) != FALSE;
    std::u16string path;
    if (found && Qvpf::GetTempFolderPath(path))
        path += QvTest::JobDataFileName(*reinterpret_cast<const JOB_INFO_1W*>(record.data()));
    // The job served only to supply its record, so it is dropped once that has been read.
    if (id != 0)
        (void)AbortPrinter(printer);
    ClosePrinter(printer);
    return found ? path : std::u16string();
}

// The file must be complete and closed before StartDoc runs, since the check straight afterwards
// expects the plug-in to have used it up.
bool ShowFileDocument(const fs::path& out, const std::string& plain)
{
    std::printf("\nA second document whose job data lies in its job's job-data file:\n");
    const std::u16string path = NextJobDataFile();
    const std::vector<BYTE> pairs = Pairs({{"TonerSave", "Lighter"}});
    const std::vector<BYTE> container = QvTest::CJobDataWriter()
                                            .Add(kTagFeaturePairs, pairs)
                                            .Add(kTagJobOwner, OwnerRecord("bob", "swordfish"))
                                            .Bytes();
    // An empty path counts as a file that could not be opened, and a file left over under the same
    // name is overwritten.
    HANDLE file = path.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // A short write counts as a failure too, so the document is not printed with half a container.
    const bool made = file != INVALID_HANDLE_VALUE &&
                      WriteFile(file, container.data(), static_cast<DWORD>(container.size()),
                                &written, nullptr) != FALSE &&
                      written == container.size();
    // The file was opened without sharing, so nobody else could open it while this handle lasts.
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!made) {
        std::printf("  the job-data file cannot be written (error %u)\n", GetLastError());
        return false;
    }
    std::printf("  job-data file (%zu bytes: feature pairs %s; owner record of bob with a "
                "password), its name from the job's submission time, user and machine:\n    %s\n",
                container.size(), ShowPairs(pairs).c_str(), Utf8(path).c_str());
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), kDocument, nullptr, nullptr, 0};
    // Without a device context the job number stays 0, which later skips the printing and leads to
    // the failure message.
    const int job = dc != nullptr ? StartDocW(dc, &info) : 0;
    std::printf("  StartDoc -> job %d; the file is %s\n", job,
                GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? "applied and deleted"
                                                                            : "still there");
    if (dc != nullptr) {
        const CAnswer started = Escape(dc, kQpdMode, Words({6, 0}), 8);
        std::printf("  'QPDm' 6 (StartDoc run, the job data in place?) -> %d, answer %u\n", started.result,
                    WordAt(started.out, 0));
    }
    const std::string bytes = job > 0 ? EndDocument(dc) : std::string();
    if (dc != nullptr)
        DeleteDC(dc);
    if (bytes.empty()) {
        std::printf("  the document did not print (error %u)\n", GetLastError());
        return false;
    }
    ShowChangedLines(plain, bytes);
    SaveJob(out, "file-job.prn", "job of job data by file", bytes);
    return true;
}

} // namespace

bool ShowEscapeJobs(const fs::path& out)
{
    // The job-data file is named after its job's submission time: the clock stands still while
    // the jobs print (12/16/2026 12:00), which also keeps the date lines of all three alike.
    QvEmu::SetClock(134'418'960'000'000'000ULL);
    // Printed first because both job-data documents are compared with it; without it neither is
    // started.
    const std::string plain = PlainJob();
    if (plain.empty()) {
        // The clock is released on this early way out as well as at the end.
        QvEmu::SetClock(0);
        std::printf("\nThe plain document to compare with did not print (error %u)\n",
                    GetLastError());
        return false;
    }
    // Both results are stored before they are combined, so the second document is tried even when
    // the first one failed.
    const bool byEscape = ShowEscapeDocument(out, plain);
    const bool byFile = ShowFileDocument(out, plain);
    QvEmu::SetClock(0);
    return byEscape && byFile;
}
