// The text parts of a PCL XL job's frame.
#include "render/job/RmStreamText.h"

#include <cstdio>
#include <cstring>

#include "core/jobcontrol/JclValueChecks.h"
#include "core/util/TextConvert.h"
#include "platform/WinNls.h"

namespace Qvpf {

namespace {

constexpr size_t kDocumentUnits = 64;
constexpr size_t kMessageBytes = 261;

// Outside text in a comment goes through the header's guard: a universal exit or line end in a
// document name would otherwise reach a printer that watches the stream for them.
std::string CommentPart(std::u16string_view text, size_t maxBytes = SIZE_MAX)
{
    return GuardJclText(WideToAnsi(std::u16string(text)), EJclTextPlace::Comment, CP_ACP, maxBytes)
        .value_or(std::string());
}

} // namespace

int WriteUel(char* buffer)
{
    if (buffer == nullptr)
        return kUelNoBuffer;
    std::memcpy(buffer, "\x1B%-12345X", kUelBytes);
    return static_cast<int>(kUelBytes);
}

int32_t BookletSheetCount(bool combinedFinishing, uint32_t spooledPages, bool coverTrayFlag)
{
    if (!combinedFinishing)
        return 0;
    const auto n = static_cast<uint16_t>(spooledPages - 1);
    return coverTrayFlag ? ((n + 6) / 4) * 2 - 1 : ((n + 4) / 4) * 2;
}

std::string ProgressCommentText(const RmProgressParts& parts)
{
    std::string stamp;
    if ((parts.flags & kProgressStamp) != 0) {
        const SYSTEMTIME& t = parts.localTime;
        char text[64];
        std::snprintf(text, sizeof(text), "[%04d,%02d/%02d,%02d:%02d:%02d]", t.wYear, t.wMonth,
                      t.wDay, t.wHour, t.wMinute, t.wSecond);
        stamp = text;
        stamp += "[" + CommentPart(parts.document.substr(0, kDocumentUnits)) + "][" +
                 CommentPart(parts.port) + "]";
    }
    std::string elapsed;
    if ((parts.flags & kProgressElapsed) != 0) {
        char text[32];
        std::snprintf(text, sizeof(text), "[%ldms]", static_cast<long>(parts.elapsedMs));
        elapsed = text;
    }
    return "\"" + stamp + elapsed + CommentPart(parts.message, kMessageBytes) + "\"";
}

} // namespace Qvpf
