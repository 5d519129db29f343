// Fuzz target: what the fax library hands back, through the proxy's answer handling, the record
// copy and the destination list's split. The text taken must end inside the buffer; the copy's
// strings must read back as the library's strings cut at their bound, and its list as the split
// of what the library gave.
//
// Input: byte 0 the answer (0, 1 or another), byte 1 which of the record's strings are given,
// bytes 2-8 the record's head; the rest, split in eight at NUL pairs, the strings (UTF-16 taken
// from byte pairs), and the whole rest as the text buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzFile.h"
#include "ui/fax/CDFaxHandlerProxy.h"
#include "ui/fax/FaxAddressRecord.h"

namespace {

constexpr size_t kPointerAt[Qvpf::kFaxPointerCount] = {
    Qvpf::kFaxDestinationListAt, Qvpf::kFaxDestinationTextAt, Qvpf::kFaxCommentAt,
    Qvpf::kFaxSender1At,         Qvpf::kFaxSender2At,         Qvpf::kFaxSender5At,
    Qvpf::kFaxSender4At,         Qvpf::kFaxSender3At,
};

// The string as the copy keeps it: up to its NUL (the list: its empty entry), at most the bound.
std::u16string Expected(const std::u16string& text, bool list)
{
    size_t n = 0;
    while (n < Qvpf::kMaxFaxRecordText && n < text.size()) {
        if (text[n] == 0 && (!list || n == 0 || text[n - 1] == 0))
            break;
        ++n;
    }
    return text.substr(0, n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9 || size > 4 * Qvpf::kFaxTextBufferSize)
        return 0;
    const int32_t answers[] = {0, 1, 2, -1};
    const int32_t answer = answers[data[0] % 4];
    const uint8_t given = data[1];

    // The text buffer: what the library wrote, never ended by it.
    std::string buffer(Qvpf::kFaxTextBufferSize, 'x');
    std::memcpy(buffer.data(), data + 9, std::min(size - 9, buffer.size()));
    const Qvpf::FaxStartResult result = Qvpf::ReadFaxStartAnswer(answer, buffer);
    QvFuzz::Require(result.cancelled == (answer == 0));
    QvFuzz::Require(result.text.size() < Qvpf::kFaxTextBufferSize);
    QvFuzz::Require(answer == 1 || result.text.empty());

    // The strings: each ended by NULs the library would have put there, the list by two.
    std::vector<std::u16string> strings(Qvpf::kFaxPointerCount);
    size_t part = 0;
    for (size_t at = 9; at + 1 < size && part < strings.size(); at += 2) {
        const char16_t c = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
        if (c == 0xFFFF) {
            ++part;
            continue;
        }
        strings[part] += c;
    }
    std::vector<std::u16string> stored = strings;
    BYTE record[Qvpf::kFaxAddressRecordSize] = {};
    std::memcpy(record, data + 2, Qvpf::kFaxRecordHeadBytes);
    for (size_t i = 0; i < strings.size(); ++i) {
        stored[i] += std::u16string(2, u'\0');
        const char16_t* pointer = (given & (1u << i)) != 0 ? stored[i].c_str() : nullptr;
        std::memcpy(record + kPointerAt[i], &pointer, sizeof(pointer));
    }
    Qvpf::FaxCoverSheetData copy;
    QvFuzz::Require(Qvpf::CopyFaxAddressRecord(record, copy));
    QvFuzz::Require(copy.size >= Qvpf::kFaxAddressRecordSize);
    QvFuzz::Require(std::memcmp(copy.block.get(), record, Qvpf::kFaxRecordHeadBytes) == 0);
    for (size_t i = 1; i < strings.size(); ++i) {
        const std::u16string expected =
            (given & (1u << i)) != 0 ? Expected(stored[i], false) : std::u16string();
        QvFuzz::Require(copy.Text(kPointerAt[i]) == expected);
    }
    const std::vector<std::u16string> list = copy.List();
    if ((given & 1u) == 0) {
        QvFuzz::Require(list.empty());
    } else {
        QvFuzz::Require(list == Qvpf::SplitFaxMultiString(Expected(stored[0], true)));
        for (const std::u16string& entry : list)
            QvFuzz::Require(!entry.empty() && entry.find(u'\0') == std::u16string::npos);
    }
    return 0;
}
