// Small file helpers for tests.
#include "tests/support/TestFiles.h"

#include <fstream>
#include <iterator>

#include "platform/emu/EmuMachine.h"

namespace QvTest {

std::filesystem::path HostPath(std::u16string_view windowsPath)
{
    auto host = QvEmu::HostPathOf(windowsPath);
    // A path without a host counterpart gives an empty path, and no folder is created.
    if (!host)
        return {};
    std::filesystem::create_directories(host->parent_path());
    return *host;
}

void WriteHostFile(std::u16string_view windowsPath, std::string_view bytes)
{
    // Earlier content is dropped, and binary mode writes the bytes unchanged.
    std::ofstream out(HostPath(windowsPath), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadHostFile(std::u16string_view windowsPath)
{
    // HostPath creates the parent folders for a read too. A file that cannot be opened gives an
    // iterator already at its end, hence an empty string.
    std::ifstream in(HostPath(windowsPath), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path SourceDir()
{
    return QVPF_SOURCE_DIR;
}
std::filesystem::path TestDataDir()
{
    return QVPF_TEST_DATA_DIR;
}

} // namespace QvTest
