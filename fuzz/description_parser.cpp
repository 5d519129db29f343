// Fuzz target: a small set of description files, text or compiled, through the parser and the
// image builder. The input holds the files one after another, each after a line "=====" (the
// first file needs none): input.dxd, then a.dxdi, b.dxdi and c.dxdi, which the others may include.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string_view>

#include "core/description/CDxdTree.h"
#include "core/description/DxdImage.h"
#include "core/util/CQvFile.h"
#include "fuzz/FuzzSetUp.h"
#include "platform/WinFile.h"
#include "platform/emu/EmuMachine.h"

namespace {

constexpr std::array<const char16_t*, 4> kPaths = {
    u"C:\\fuzz\\input.dxd",
    u"C:\\fuzz\\a.dxdi",
    u"C:\\fuzz\\b.dxdi",
    u"C:\\fuzz\\c.dxdi",
};
constexpr std::string_view kSeparator = "\n=====\n";

void WriteFile(const char16_t* path, std::string_view bytes)
{
    Qvpf::CQvFile file;
    if (!file.Open(path, Qvpf::CQvFile::kModeWrite))
        std::abort();
    if (file.Write(std::as_bytes(std::span(bytes.data(), bytes.size()))) != bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    const int made = SHCreateDirectoryExW(nullptr, u"C:\\fuzz", nullptr);
    QvFuzz::RequireSetUp(made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS,
                         "the input's folder cannot be made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Files the input does not hold are missing, so includes of them fail as not found.
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < kPaths.size(); ++i) {
        if (i > 0 && rest.data() == nullptr) {
            (void)DeleteFileW(kPaths[i]);
            continue;
        }
        const size_t end = i + 1 < kPaths.size() ? rest.find(kSeparator) : std::string_view::npos;
        WriteFile(kPaths[i], rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view()
                                             : rest.substr(end + kSeparator.size());
    }

    Qvpf::CDxdTree tree;
    try {
        tree.Load(kPaths[0]);
    } catch (const std::invalid_argument&) {
        // Parse errors stop the parse; what was merged stays and still compiles.
    }
    try {
        const std::unique_ptr<Qvpf::DxdImage> image = Qvpf::BuildDxdImage(tree);
        // Whatever the builder makes must pass the loader's validation.
        if (!image->HasTables() || !Qvpf::LoadDxdImageBuffer(image->Bytes())->HasTables())
            std::abort();
    } catch (const std::invalid_argument&) {
        // More distinct strings than an image can index.
    }
    return 0;
}
