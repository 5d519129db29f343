// The makers' small tables from an option keyword to the device word it stands for.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace Qvpf {

struct OptionWord
{
    std::string_view option;
    std::string_view word;
};

// The word of the first row of the option, compared exactly; none for an option without a row.
[[nodiscard]] inline std::optional<std::string_view> WordOf(std::span<const OptionWord> rows,
                                                            std::string_view option)
{
    for (const OptionWord& row : rows)
        if (row.option == option)
            return row.word;
    return std::nullopt;
}

} // namespace Qvpf
