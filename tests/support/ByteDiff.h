// Compares two byte strings and, when they differ, names the first offset where they do.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace QvTest {

// Success when equal; else the first differing offset with up to 16 bytes of each from there,
// or the two lengths when one is a prefix of the other.
[[nodiscard]] inline testing::AssertionResult SameBytes(std::span<const uint8_t> expected,
                                                        std::span<const uint8_t> actual)
{
    const size_t common = std::min(expected.size(), actual.size());
    const size_t at = static_cast<size_t>(
        std::mismatch(expected.begin(), expected.begin() + common, actual.begin()).first -
        expected.begin());
    if (at == common && expected.size() == actual.size())
        return testing::AssertionSuccess();
    auto from = [at](std::span<const uint8_t> bytes) {
        const auto rest = bytes.subspan(std::min(at, bytes.size()));
        return testing::PrintToString(
            std::string(rest.begin(), rest.begin() + std::min<size_t>(rest.size(), 16)));
    };
    if (at == common)
        return testing::AssertionFailure()
               << "expected " << expected.size() << " bytes, got " << actual.size()
               << " (the first " << common << " agree)";
    return testing::AssertionFailure()
           << "first difference at offset " << at << ": expected " << int(expected[at]) << ", got "
           << int(actual[at]) << "\n  expected from there: " << from(expected)
           << "\n  actual from there:   " << from(actual);
}

[[nodiscard]] inline testing::AssertionResult SameBytes(std::string_view expected,
                                                        std::string_view actual)
{
    return SameBytes(std::span(reinterpret_cast<const uint8_t*>(expected.data()), expected.size()),
                     std::span(reinterpret_cast<const uint8_t*>(actual.data()), actual.size()));
}

} // namespace QvTest
