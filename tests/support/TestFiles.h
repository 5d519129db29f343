// Small file helpers for tests: host files inside the emulated machine.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace QvTest {

// The host path of a Windows path on the current machine (parent folders created).
std::filesystem::path HostPath(std::u16string_view windowsPath);

// Writes bytes to the file at the Windows path, creating its folders.
void WriteHostFile(std::u16string_view windowsPath, std::string_view bytes);

// The whole content of the file at the Windows path; empty when missing.
std::string ReadHostFile(std::u16string_view windowsPath);

// The project's source folder and its test-data folder.
std::filesystem::path SourceDir();
std::filesystem::path TestDataDir();

} // namespace QvTest
