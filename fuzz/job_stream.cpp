// Fuzz target: outside texts through a whole job's texts: the header composed over a record
// holding them, the progress comments of the PCL XL stream (document, port and message) and the
// trailer with the job-information lines. The job must pass the shared oracle
// (tests/support/JobTextOracle.h): two universal exits, every PJL line one command, every comment
// clean.
//
// Input: byte 0 picks the settings (QvFuzz::SetJobSettings), byte 1 the ANSI code page
// (QvFuzz::SetJobCodePage); the rest, split at its first four zero bytes, gives the document
// name, the port name and a message (each as UTF-16 from byte pairs), the user name and the job
// client identifier (each as ANSI bytes), and the secure-print user ID (ANSI bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/jobcontrol/JobInfoBlock.h"
#include "fuzz/JobHeaderCheck.h"
#include "render/job/RmJobInfo.h"
#include "render/job/RmStreamText.h"

namespace {

std::string_view NextPiece(std::string_view& rest)
{
    const size_t end = rest.find('\0');
    const std::string_view piece = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return piece;
}

std::u16string Wide(std::string_view bytes)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                             (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t choice = data[0];
    const UINT codePage = QvFuzz::SetJobCodePage(data[1]);
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::u16string document = Wide(NextPiece(rest));
    const std::u16string port = Wide(NextPiece(rest));
    const std::u16string message = Wide(NextPiece(rest));

    QvTest::CJobSettingsMgr settings;
    QvFuzz::SetJobSettings(settings, choice);
    Qvpf::JobInfoBlock record;
    record.SetModel(&settings);
    record.SetUtf8((choice & 0x4) != 0);
    (void)record.SetNarrow(Qvpf::JobInfoId::kDocumentName, document);
    (void)record.SetNarrow(Qvpf::JobInfoId::kPortName, port);
    (void)record.SetText(Qvpf::JobInfoId::kUserName, NextPiece(rest));
    (void)record.SetText(Qvpf::JobInfoId::kJobClientId, NextPiece(rest));
    (void)record.SetText(Qvpf::JobInfoId::kSecurePrintUserId, rest);
    std::string job = QvFuzz::ComposeAndCheck(settings, record, choice);
    const std::string_view terminator = choice % 3 == 0 ? "\r\n" : "\n";
    // Only a PCL XL header is followed by the stream and this trailer; the stream's comments are
    // in the ANSI code page, as the whole job then is.
    if (choice % 3 != 1 || (choice & 0x4) != 0)
        return 0;

    std::vector<std::string> comments;
    Qvpf::RmProgressParts parts;
    parts.flags = Qvpf::kProgressStamp | Qvpf::kProgressElapsed;
    parts.document = document;
    parts.port = port;
    parts.message = message;
    comments.push_back(Qvpf::ProgressCommentText(parts));
    parts.flags = Qvpf::kProgressElapsed;
    comments.push_back(Qvpf::ProgressCommentText(parts));
    for (const std::string& comment : comments)
        job += comment; // the comments' bytes stand in the stream as they are

    int32_t sheets = 0;
    Qvpf::CJclComposer composer(&settings, &record, sheets);
    std::string trailer;
    (void)composer.MakeJclTrailer(trailer);
    // The render module writes the job-information lines between the exit and the EOJ line.
    Qvpf::RmJobInfo info;
    Qvpf::CreateJobInfoRecord(info);
    std::vector<char> buffer(513);
    std::string lines;
    int more = 1;
    uint32_t warnings = 0;
    for (int calls = 0; more && calls < 100; ++calls) {
        const int n = Qvpf::FormatJobInfoLines(info, buffer.data(), buffer.size(), more, warnings);
        if (n < 0)
            break;
        lines.append(buffer.data(), static_cast<size_t>(n));
    }
    trailer.insert(QvTest::kOracleUel.size(), lines);
    job += trailer;
    QvFuzz::Require(QvTest::JobFault(job, comments, terminator, codePage), job);
    return 0;
}
