// The device's tray numbering per tray composition.
#include "core/util/TrayNumbers.h"

#include <array>

namespace Qvpf {

namespace {

constexpr size_t kListedIndexes = 6;

// The tray numbers of indexes 0-5 for one composition, and what is added to any larger index.
struct CTrayComposition
{
    std::string_view name;
    std::array<uint32_t, kListedIndexes> numbers;
    uint32_t addedAbove;
};

// With a high-capacity unit trays 4 and 5 both feed from device tray 6; "5Tray" numbers its
// fifth tray 9.
constexpr CTrayComposition kCompositions[] = {
    {"4TrayHC", {1, 1, 2, 5, 6, 6}, 1},
    {"5Tray", {0, 1, 2, 3, 4, 9}, 0},
};
constexpr CTrayComposition kOtherComposition = {"", {1, 1, 2, 3, 4, 6}, 1};

} // namespace

uint32_t MapTrayNumber(std::string_view composition, uint32_t index)
{
    const CTrayComposition* column = &kOtherComposition;
    for (const CTrayComposition& row : kCompositions) {
        if (row.name == composition)
            column = &row;
    }
    if (index < kListedIndexes)
        return column->numbers[index];
    return index + column->addedAbove;
}

} // namespace Qvpf
