// The canonical composition table and its look-ups.
#include "platform/kernel/internal/CodePageCompose.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace QvPlatform {
namespace {

// Finds the composed character of a base and mark by binary search over the sorted rows, while a
// flag array made from the same rows answers whether a unit is a mark at all.
struct CCompositionRow
{
    char16_t base, mark, composed;
};

constexpr CCompositionRow kCompositions[] = {
#include "platform/kernel/internal/CodePageCompose.inc"
};

// The composed field takes no part in the order, so a search key can leave it 0.
constexpr bool Before(const CCompositionRow& a, const CCompositionRow& b)
{
    return a.base != b.base ? a.base < b.base : a.mark < b.mark;
}
static_assert(std::is_sorted(std::begin(kCompositions), std::end(kCompositions), Before));

constexpr auto kMarks = [] {
    std::array<bool, 0x10000> marks{};
    for (const auto& row : kCompositions)
        marks[row.mark] = true;
    return marks;
}();

} // namespace

bool IsComposingMark(char16_t c)
{
    return kMarks[c];
}

char16_t ComposeWithMark(char16_t base, char16_t mark)
{
    const auto* it = std::lower_bound(std::begin(kCompositions), std::end(kCompositions),
                                      CCompositionRow{base, mark, 0}, Before);
    // The search stops at the first row not before the key, which may hold another pair.
    return it != std::end(kCompositions) && it->base == base && it->mark == mark ? it->composed : 0;
}

} // namespace QvPlatform
