// Number scanning of the value text forms.
#include "devmgmt/snmp/internal/PmsText.h"

namespace NPms {

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digit_value(char c, int base)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < base ? d : -1;
}

// One number at p; false when no digit follows. width 0: unlimited.
bool scan_number(const char*& p, int base, int width, int64_t& out)
{
    while (is_space(*p))
        ++p;
    const char* q = p;
    // -1 stands for no limit: counting down from it moves away from 0, so the loop ends at the
    // first non-digit instead. With a width the sign uses up one place: "%2x" on "-12" gives -1
    // and leaves the "2".
    int left = width > 0 ? width : -1;
    bool negative = false;
    if ((*q == '+' || *q == '-') && left != 0) {
        negative = *q == '-';
        ++q;
        --left;
    }
    // The prefix is skipped when a hexadecimal digit follows it: "0x1F" gives 31, while "0xg"
    // gives 0 and leaves p at the "x".
    if (base == 16 && width == 0 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X') &&
        digit_value(q[2], 16) >= 0)
        q += 2;
    constexpr int64_t kSaturated = int64_t{1} << 40;
    int64_t value = 0;
    bool any = false;
    while (left != 0) {
        const int d = digit_value(*q, base);
        if (d < 0)
            break;
        // A value below 2^40 times 16 still fits 64 bits, so no step overflows; later digits are
        // still consumed.
        value = value < kSaturated ? value * base + d : kSaturated;
        any = true;
        ++q;
        --left;
    }
    if (!any)
        return false;
    out = negative ? -value : value;
    p = q;
    return true;
}

} // namespace

// "4294967297" wraps to 1, and "-1" gives 4294967295.
uint32_t parse_decimal_wrapping(const char* text)
{
    const char* p = text;
    while (is_space(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    return negative ? 0u - value : value;
}

int scan_fields(const char* text, const char* format, int64_t* values, int max_values)
{
    const char* p = text;
    int count = 0;
    for (const char* f = format; *f != 0;) {
        // Unlike in sscanf a blank in the format is no wildcard: it matches exactly one blank.
        if (*f != '%') {
            if (*p != *f)
                break;
            ++p;
            ++f;
            continue;
        }
        ++f;
        int width = 0;
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        const int base = *f == 'x' ? 16 : 10;
        ++f;
        if (count >= max_values || !scan_number(p, base, width, values[count]))
            break;
        ++count;
    }
    return count;
}

} // namespace NPms
