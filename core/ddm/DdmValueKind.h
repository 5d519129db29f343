// How an adapter reads and writes a data item's value.
#pragma once

#include <cstdint>

namespace Qvpf {

// Enumerated: a small number standing for one option of a feature; Integer: a signed 32-bit
// number; String: wide text with a maximum size in bytes, terminator included; Font: a LOGFONT;
// PerItem: only as an adapter's construction kind, for an adapter that reports each item's kind.
enum class DdmValueKind : uint32_t
{
    Enumerated = 0,
    Integer = 1,
    String = 2,
    Font = 3,
    PerItem = 4,
};

} // namespace Qvpf
