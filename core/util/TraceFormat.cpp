// The command traces' bounded formatting.
#include "core/util/TraceFormat.h"

#include <string>

namespace Qvpf {

namespace {

// Expands a trace format into a string that is dropped on return, so the caller learns only
// whether it was short enough. TraceFormat walks the format once and takes the inserts in order;
// AppendNumber writes the numeric ones. The loop stops once the text holds 264 units, and the cut
// to 263 still leaves it over the limit of 260, so a long text answers false.
void AppendNumber(std::u16string& out, int64_t value, int base, bool upper, bool asUnsigned)
{
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (!asUnsigned && value < 0) {
        out.push_back(u'-');
        // Unsigned subtraction gives the right magnitude even for INT64_MIN, whose negation does
        // not fit in int64_t.
        magnitude = 0 - magnitude;
    } else if (asUnsigned) {
        // Keeps the low 32 bits, so -1 with "%x" gives ffffffff.
        magnitude = static_cast<uint32_t>(value);
    }
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char16_t reversed[24];
    size_t count = 0;
    do {
        reversed[count++] = static_cast<char16_t>(digits[magnitude % base]);
        magnitude /= base;
    } while (magnitude != 0);
    while (count > 0)
        out.push_back(reversed[--count]);
}

} // namespace

bool TraceFormat(std::u16string_view format, std::initializer_list<TraceArg> args)
{
    std::u16string text;
    const TraceArg* next = args.begin();
    for (size_t i = 0; i < format.size() && text.size() < kTraceBufferUnits; ++i) {
        const char16_t unit = format[i];
        if (unit != u'%' || i + 1 == format.size()) {
            text.push_back(unit);
            continue;
        }
        const char16_t kind = format[++i];
        if (kind == u'%') {
            text.push_back(u'%');
            continue;
        }
        if (kind != u's' && kind != u'd' && kind != u'u' && kind != u'x' && kind != u'X') {
            text.push_back(u'%');
            text.push_back(kind);
            continue;
        }
        if (next == args.end())
            continue;
        // The insert is used up even when its type does not suit the letter, so later inserts keep
        // their places.
        const TraceArg& arg = *next++;
        if (kind == u's') {
            if (const auto* s = std::get_if<std::u16string_view>(&arg))
                text.append(*s);
        } else if (const auto* n = std::get_if<int64_t>(&arg)) {
            const bool hex = kind == u'x' || kind == u'X';
            AppendNumber(text, *n, hex ? 16 : 10, kind == u'X', kind != u'd');
        }
    }
    if (text.size() > kTraceBufferUnits - 1)
        text.resize(kTraceBufferUnits - 1);
    return text.size() < kTraceTextLimit;
}

} // namespace Qvpf
