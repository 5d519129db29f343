// Code-page conversions over MultiByteToWideChar and WideCharToMultiByte.
#include "core/util/TextConvert.h"

#include <algorithm>
#include <string_view>

#include "platform/WinNls.h"

namespace Qvpf {

// Converts text between code pages and UTF-16 with two system calls, one for the size and one for
// the conversion. MultiByteToWideAlloc and WideToMultiByteString do that work; the other functions
// choose a code page and pass the text on, and the UTF-8 pair first tries a plain copy for ASCII
// text. An empty string can mean empty input or a failed conversion.
int32_t MultiByteToWideAlloc(std::string text, UINT codePage, std::unique_ptr<char16_t[]>& buffer)
{
    buffer.reset();
    // The length -1 converts the whole NUL-terminated text, the NUL included.
    const int units = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
    if (units <= 0)
        return 0;
    auto converted = std::make_unique<char16_t[]>(static_cast<size_t>(units));
    if (MultiByteToWideChar(codePage, 0, text.c_str(), -1, converted.get(), units) <= 0)
        return 0;
    // Handed over only after the conversion has succeeded, so a failure leaves the caller's
    // pointer null.
    buffer = std::move(converted);
    return units;
}

std::u16string MultiByteToWideString(std::string text, UINT codePage)
{
    std::unique_ptr<char16_t[]> buffer;
    const int32_t units = MultiByteToWideAlloc(std::move(text), codePage, buffer);
    if (units <= 0)
        return {};
    // The constructor reads up to the NUL, so the terminator counted in units does not become part
    // of the string.
    return std::u16string(buffer.get());
}

std::string WideToMultiByteString(std::u16string text, UINT codePage)
{
    const int bytes =
        WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    // The size includes the NUL, so "abc" takes 4 bytes here; the copy through c_str() at the end
    // drops it again.
    std::string converted(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(codePage, 0, text.c_str(), -1, converted.data(), bytes, nullptr,
                            nullptr) <= 0)
        return {};
    return std::string(converted.c_str());
}

std::u16string Utf8ToWide(std::string text)
{
    // Keywords and most stored values are ASCII, which converts unit for unit; like the
    // conversion, the text ends at its first NUL.
    const std::string_view ascii(text.c_str());
    // The cast matters where char is signed: byte 0xC3 would be negative there and pass as less
    // than 0x80.
    if (std::all_of(ascii.begin(), ascii.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::u16string(ascii.begin(), ascii.end());
    return MultiByteToWideString(std::move(text), CP_UTF8);
}

std::string WideToUtf8(std::u16string text)
{
    const std::u16string_view ascii(text.c_str());
    if (std::all_of(ascii.begin(), ascii.end(), [](char16_t c) { return c < 0x80; }))
        return std::string(ascii.begin(), ascii.end());
    return WideToMultiByteString(std::move(text), CP_UTF8);
}

std::u16string AnsiToWide(std::string text)
{
    return MultiByteToWideString(std::move(text), CP_ACP);
}

std::string WideToAnsi(std::u16string text)
{
    return WideToMultiByteString(std::move(text), CP_ACP);
}

std::string AnsiToUtf8(std::string text)
{
    return WideToUtf8(AnsiToWide(std::move(text)));
}

} // namespace Qvpf
