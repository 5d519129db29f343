// Fuzz target: the document-monitor client's two id fields into the job client identifier, and a
// web-page setting through the address check and the user name's form encoding. The identifier
// must come from inside the fields and stay within 127 bytes; an address that passes must be an
// http or https address with a host and no byte the shell could take for a separator.
//
// Input: 64 bytes of client id field, 64 bytes of job id field, then the setting's text (the
// user name is the text's first half).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/FuzzFile.h"
#include "ui/docevent/DocMonJobData.h"
#include "ui/docevent/WebPageLaunch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kField = Qvpf::kDocMonIdField;
    if (size < 2 * kField || size > 2 * kField + 4096)
        return 0;
    const std::span<const BYTE, kField> client(data, kField);
    const std::span<const BYTE, kField> job(data + kField, kField);
    const std::string entry = Qvpf::DocMonJobClientId(client, job);
    if (!entry.empty()) {
        QvFuzz::Require(entry.size() <= 127);
        QvFuzz::Require(entry.find('\0') == std::string::npos);
        // The client id, a full stop and the job id, each as far as its field's first NUL.
        const size_t clientLength = strnlen(reinterpret_cast<const char*>(data), kField);
        const size_t jobLength = strnlen(reinterpret_cast<const char*>(data + kField), kField);
        QvFuzz::Require(entry.size() == clientLength + 1 + jobLength);
        QvFuzz::Require(std::memcmp(entry.data(), data, clientLength) == 0);
        QvFuzz::Require(entry[clientLength] == '.');
        QvFuzz::Require(std::memcmp(entry.data() + clientLength + 1, data + kField, jobLength) ==
                        0);
    }

    const std::string_view text(reinterpret_cast<const char*>(data + 2 * kField),
                                size - 2 * kField);
    if (Qvpf::IsWebPageAddress(text)) {
        std::string scheme(text.substr(0, 8));
        for (char& c : scheme)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        QvFuzz::Require(scheme.starts_with("http://") || scheme.starts_with("https://"));
        const size_t start = text.find("://") + 3;
        QvFuzz::Require(start < text.size() && text[start] != '/' && text[start] != '?' &&
                        text[start] != '#');
        for (const char c : text)
            QvFuzz::Require(static_cast<unsigned char>(c) > 0x20 && c != 0x7F);
    }
    const std::string encoded = Qvpf::UrlFormEncode(text.substr(0, text.size() / 2));
    QvFuzz::Require(encoded.size() <= 3 * (text.size() / 2));
    for (const char c : encoded) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                           (c >= 'a' && c <= 'z') || c == '+' || c == '%';
        QvFuzz::Require(plain);
    }
    return 0;
}
