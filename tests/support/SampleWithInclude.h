// A copy of the sample driver's files whose description includes one more file, appended after
// everything it holds: tests and benchmarks add what the sample lacks without changing it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

#include "tools/sample/SamplePrinter.h"

namespace QvTest {

// The copy's folder (`folder`, emptied first) with `text` as "QVVantorC7_More.dxdi".
inline std::filesystem::path SampleWithInclude(const std::filesystem::path& folder,
                                               std::string_view text)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::copy(QvSample::DefaultSamplesDir(), folder, fs::copy_options::recursive, ec);
    std::ofstream(folder / "QVVantorC7_More.dxdi", std::ios::binary) << text;
    std::ofstream(folder / "QVVantorC7.dxd", std::ios::binary | std::ios::app)
        << "\n#INCLUDE \"QVVantorC7_More.dxdi\"\n";
    return folder;
}

} // namespace QvTest
