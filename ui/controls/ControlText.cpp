// The controls' text helpers.
#include "ui/controls/ControlText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/WinSystem.h"

namespace Qvpf {

// Prepares UTF-16 text for the controls: one helper puts a CR before each LF, the other is a small
// printf. The formatter walks the format once, gathers flags, width and length of each conversion
// in a CConversion, turns the argument into text and pads it onto a growing string. Only at the
// end is that string copied into the fixed buffer, so length is checked in one place. Arguments
// are taken strictly in format order, and their types must match the conversions.
std::u16string ExpandLineBreaks(std::u16string_view text)
{
    std::u16string expanded;
    expanded.reserve(text.size());
    for (const char16_t c : text) {
        if (c == u'\n')
            expanded += u'\r';
        expanded += c;
    }
    return expanded;
}

namespace {

// One conversion of the format with its flags and width.
struct CConversion
{
    bool left = false;
    bool zero = false;
    size_t width = 0;
    int length = 0; // -1 h, 0 none, 1 l, 2 ll
};

// Left alignment wins over zero fill, and zeros apply to numbers only. With "%05d" and -42 the
// field has 3 units and the fill is 2, giving "-0042"; a field wider than the width is kept whole.
void Pad(std::u16string& out, const std::u16string& field, const CConversion& c, bool numeric)
{
    const size_t fill = c.width > field.size() ? c.width - field.size() : 0;
    if (c.left) {
        out += field;
        out.append(fill, u' ');
        return;
    }
    if (c.zero && numeric) {
        // Zeros go after a sign.
        size_t sign = !field.empty() && field.front() == u'-' ? 1 : 0;
        out.append(field, 0, sign);
        out.append(fill, u'0');
        out.append(field, sign, std::u16string::npos);
        return;
    }
    out.append(fill, u' ');
    out += field;
}

std::u16string Widen(const char* text)
{
    // The bytes are ASCII digits, letters or a sign from snprintf, so each one maps to a single
    // UTF-16 unit.
    std::u16string wide;
    for (; *text != '\0'; ++text)
        wide += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return wide;
}

// The argument list comes by reference so that the caller's position moves on past the value read
// here.
std::u16string Number(char kind, const CConversion& c, va_list& arguments)
{
    // The longest 64-bit result has 20 characters, so 32 leaves room for the terminator.
    char text[32];
    if (kind == 'd' || kind == 'i') {
        const long long value = c.length == 2   ? va_arg(arguments, long long)
                                : c.length == 1 ? va_arg(arguments, long)
                                                : va_arg(arguments, int);
        (void)std::snprintf(text, sizeof text, "%lld", value);
    } else {
        unsigned long long value = c.length == 2   ? va_arg(arguments, unsigned long long)
                                   : c.length == 1 ? va_arg(arguments, unsigned long)
                                                   : va_arg(arguments, unsigned int);
        // A short reaches a variadic call widened to int; the mask makes -1 under "%hX" print
        // FFFF, not FFFFFFFF.
        if (c.length == -1)
            value &= 0xFFFF;
        (void)std::snprintf(text, sizeof text,
                            kind == 'u'   ? "%llu"
                            : kind == 'x' ? "%llx"
                                          : "%llX",
                            value);
    }
    return Widen(text);
}

} // namespace

int FormatText256(char16_t (&buffer)[kFormatText256Size], const char16_t* format, ...)
{
    if (format == nullptr)
        return -1;
    va_list arguments;
    va_start(arguments, format);
    std::u16string out;
    for (const char16_t* p = format; *p != u'\0'; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        const char16_t* start = p++;
        CConversion c;
        for (; *p == u'-' || *p == u'0'; ++p)
            (*p == u'-' ? c.left : c.zero) = true;
        // The clamp stops a long digit run from overflowing the width. At 256 it still exceeds the
        // 255 units of room, so such a field is reported as cut.
        for (; *p >= u'0' && *p <= u'9'; ++p)
            c.width = std::min<size_t>(c.width * 10 + (*p - u'0'), kFormatText256Size);
        if (*p == u'h') {
            c.length = -1;
            ++p;
        } else if (*p == u'l') {
            c.length = p[1] == u'l' ? 2 : 1;
            p += c.length;
        }
        switch (*p) {
        case u'%':
            out += u'%';
            break;
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
            Pad(out, Number(static_cast<char>(*p), c, arguments), c, true);
            break;
        case u'c':
            Pad(out, std::u16string(1, static_cast<char16_t>(va_arg(arguments, int))), c, false);
            break;
        case u's': {
            const auto* text = va_arg(arguments, const char16_t*);
            Pad(out, text != nullptr ? std::u16string(text) : std::u16string(u"(null)"), c, false);
            break;
        }
        default:
            // Not a conversion of ours: copied, its argument left alone.
            out.append(start, p + (*p != u'\0' ? 1 : 0));
            break;
        }
        // A format that ends inside a conversion leaves p on the terminator; without this break
        // the loop's increment would step past it.
        if (*p == u'\0')
            break;
    }
    va_end(arguments);

    const size_t room = kFormatText256Size - 1;
    const bool cut = out.size() > room;
    const size_t length = cut ? room : out.size();
    out.copy(buffer, length);
    buffer[length] = u'\0';
    // A text of 300 units leaves its first 255 and a NUL in the buffer, yet the result is -1, so
    // callers can tell a cut text from a complete one.
    if (cut) {
        const std::string line = "FormatText256: text of " + std::to_string(out.size()) +
                                 " characters cut at " + std::to_string(room) + "\n";
        OutputDebugStringA(line.c_str());
        return -1;
    }
    return static_cast<int>(length);
}

} // namespace Qvpf
