// Fuzz target: a document name from any application through the document-name comment under the
// ANSI code page 932 or in a UTF-8 header, against character lists the description may hold.
// The comment is either left out or one line whose name holds no control byte and, in code page
// 932, no double-byte character split (in UTF-8, no character split).
//
// Input: byte 0 picks the header (bit 0 UTF-8) and the record (bit 1 UTF-8 even in an ANSI
// header); byte 1 is the length of the attribute text that follows, split at '\n' into
// "*MinMaxSb:", "*MinMaxDb:", "*MinMaxUnicode:", "*InhibitCharsSb:" and "*InhibitCharsDb:";
// the rest is the name in UTF-16LE.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/jobcontrol/CommentMakers.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"

namespace {

// The length of the whole UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
size_t Utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

void CheckName(std::string_view name, bool utf8)
{
    for (size_t i = 0; i < name.size();) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F)
            std::abort();
        size_t length = 1;
        if (utf8)
            length = Utf8Length(byte);
        else if (IsDBCSLeadByteEx(932, byte))
            length = 2;
        if (length == 0 || i + length > name.size())
            std::abort();
        for (size_t k = 1; utf8 && k < length; ++k)
            if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80)
                std::abort();
        i += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const bool codePage = QvEmu::SetAnsiCodePage(932);
    if (!codePage)
        std::abort();
    const bool utf8 = (data[0] & 0x1) != 0;
    const size_t listBytes = std::min<size_t>(data[1], size - 2);
    std::string_view lists(reinterpret_cast<const char*>(data + 2), listBytes);

    QvTest::CJobSettingsMgr settings;
    if (utf8)
        settings.options["pfsst_PJLUTF8"] = "On";
    for (const char* attribute :
         {"*MinMaxSb:", "*MinMaxDb:", "*MinMaxUnicode:", "*InhibitCharsSb:", "*InhibitCharsDb:"}) {
        const size_t end = lists.find('\n');
        settings.SetText("PJLInfo", "ACNA", attribute, std::string(lists.substr(0, end)));
        lists.remove_prefix(end == std::string_view::npos ? lists.size() : end + 1);
    }

    std::u16string name;
    for (size_t i = 2 + listBytes; i + 1 < size; i += 2)
        name.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    Qvpf::JobInfoBlock record;
    record.SetUtf8(utf8 || (data[0] & 0x2) != 0);
    if (!record.SetNarrow(Qvpf::JobInfoId::kDocumentName, name))
        return 0;

    Qvpf::CDocumentNameCommentMaker maker(&settings, &record);
    const std::string out = maker.Run(Qvpf::kJclModePjl, Qvpf::kPdlPclXl);
    if (out.empty())
        return 0;
    constexpr std::string_view kPrefix = "@PJL COMMENT DNAME=";
    if (!out.starts_with(kPrefix) || !out.ends_with("\n"))
        std::abort();
    CheckName(std::string_view(out).substr(kPrefix.size(), out.size() - kPrefix.size() - 1), utf8);
    return 0;
}
